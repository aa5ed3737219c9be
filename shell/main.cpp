// Program entry.
#include "board/attacks.h"
#include "shell/startup.h"

int main() {
    vendolino::initAttackTables();
    return vendolino::engineMain();
}
