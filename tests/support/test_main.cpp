// Test runner: the attack tables are filled once, as in main. The engines
// the tests start read settings from their scratch working folder only:
// never from the user's or the system's folder (an installed package puts
// one in /etc/vendolino), and they take no fallback book.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/attacks.h"

int main(int argc, char** argv) {
    vendolino::initAttackTables();
    setenv("VENDOLINO_CONFIG_DIRS", "", 1);
    setenv("VENDOLINO_FALLBACK_BOOK", "", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
