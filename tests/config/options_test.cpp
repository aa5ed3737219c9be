// The shipped vendolino.ini and the settings' table hold the same keys:
// every row with a key is in the file, in its section, and the file has no
// key that no row reads.
#include "config/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace vendolino {
namespace {

using Key = std::pair<std::string, std::string>;  // section, key

std::set<Key> keysOfFile(const std::string& path) {
    std::ifstream in(path);
    std::set<Key> keys;
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) keys.insert({section, line.substr(0, equals)});
    }
    return keys;
}

TEST(OptionRows, ShippedFileHoldsTheKeysOfTheTable) {
    const std::set<Key> file = keysOfFile(std::string(VENDOLINO_SOURCE) + "/vendolino.ini");
    ASSERT_FALSE(file.empty());
    std::set<Key> table;
    for (const OptionRow& r : OptionRows)
        if (r.key) table.insert({r.section, iniKey(r)});
    for (const Key& k : table) EXPECT_TRUE(file.count(k)) << "[" << k.first << "] " << k.second << " missing";
    for (const Key& k : file) EXPECT_TRUE(table.count(k)) << "[" << k.first << "] " << k.second << " read by no row";
}

// A name finds its row whatever the case of its letters, and only a whole
// name does.
TEST(OptionRows, NamesAreFoundInAnyCaseAndWhole) {
    for (const OptionRow& r : OptionRows) {
        for (const char* name : {r.uci, xboardName(r)}) {
            if (!name) continue;
            std::string upper = name;
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            const OptionRow* found =
                name == r.uci ? findUciOption(upper.c_str(), upper.size()) : findXboardOption(upper.c_str(), upper.size());
            EXPECT_EQ(found, &r) << name;
            const std::string cut(name, std::string(name).size() - 1);
            EXPECT_EQ(findUciOption(cut.c_str(), cut.size()), nullptr) << cut;
        }
    }
}

}  // namespace
}  // namespace vendolino
