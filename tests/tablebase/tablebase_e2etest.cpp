// The engine with incomplete or damaged table sets: it says so once and
// goes on playing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::makeScratchDir;
using vendolino::testing::runEngine;
using vendolino::testing::sharedDir;
using vendolino::testing::writeFile;

namespace fs = std::filesystem;

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A table folder of links to the shared files, leaving out the DTZ files
// or replacing the KQvK WDL file by a damaged copy.
std::string tableFolder(const std::string& shared, bool withDtz, bool damageKQvK) {
    const std::string dir = makeScratchDir() + "/tb";
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(shared + "/syzygy")) {
        const std::string name = e.path().filename().string();
        if (!withDtz && e.path().extension() == ".rtbz") continue;
        if (damageKQvK && name == "KQvK.rtbw") {
            std::ifstream in(e.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes[0] ^= 0x20;
            writeFile(dir, name, bytes);
            continue;
        }
        fs::create_symlink(e.path(), dir + "/" + name);
    }
    return dir;
}

std::string run(const std::string& tables, const std::string& input) {
    const std::string dir = makeScratchDir();
    writeFile(dir, "vendolino.ini",
              "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=1\nSyzygyPath=" +
                  tables + "\nSyzygyMen=5\n");
    const auto r = runEngine(dir, input, 60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    return r.out;
}

// Two searches of a KQvK position: the root filter cannot read the DTZ
// table, reports it the first time, and the search plays anyway.
TEST(TablebaseEngine, MissingDtzFilesLeaveTheEngineRunning) {
    const std::string shared = sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder with tablebases";
    const std::string tables = tableFolder(shared, false, false);
    const std::string out =
        run(tables, "console\nsetboard 8/8/8/4k3/8/8/8/K6Q w - - 0 1\nsd 4\ngo\ngo\nquit\n");
    EXPECT_NE(out.find("Found 46 tablebases.\n"), std::string::npos);
    EXPECT_EQ(occurrences(out, "Could not open " + tables + "/KQvK.rtbz for reading.\n"), 1) << out;
    EXPECT_EQ(occurrences(out, "\nmove "), 2) << out;
}

TEST(TablebaseEngine, CorruptedWdlFileLeavesTheEngineRunning) {
    const std::string shared = sharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder with tablebases";
    const std::string tables = tableFolder(shared, true, true);
    const std::string out =
        run(tables, "console\nsetboard 8/8/8/4k3/8/8/8/K6Q w - - 0 1\nsd 4\ngo\ngo\nquit\n");
    EXPECT_EQ(occurrences(out, "Corrupted table.\n"), 1) << out;
    EXPECT_EQ(occurrences(out, "\nmove "), 2) << out;
}

}  // namespace
}  // namespace vendolino
