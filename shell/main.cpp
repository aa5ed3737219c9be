// Program entry.
#include "board/attacks.h"
#include "shell/usage.h"

// Sets up the attack tables before any command runs, then returns commandLineMain's status.
int main(int argc, char** argv) {
    vendolino::initAttackTables();
    return vendolino::commandLineMain(argc, argv);
}
