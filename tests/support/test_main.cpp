// Test runner: the attack tables are filled once, as in main.
#include <gtest/gtest.h>

#include "board/attacks.h"

int main(int argc, char** argv) {
    vendolino::initAttackTables();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
