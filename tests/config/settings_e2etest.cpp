// Where the engine finds vendolino.ini: the working folder first, then the
// user's configuration folder, then the system's; what start-up says about
// it; relative paths taken from the file's folder; the fallback book.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace vendolino {
namespace {

namespace fs = std::filesystem;
using vendolino::testing::EngineRun;
using vendolino::testing::makeScratchDir;
using vendolino::testing::runEngine;
using vendolino::testing::writeFile;

// Small tables, and a hash size that tells which file was read; book and
// tablebase are lines of those sections (a second section would not count).
std::string iniWithHash(int megabytes, const std::string& book = "",
                        const std::string& tablebase = "") {
    return "[ENGINE]\nHashSize=" + std::to_string(megabytes) + "\nPawnHashSize=1\n[BOOK]\n" +
           book + "[TABLEBASE]\nSyzygy=0\n" + tablebase;
}

// A working folder, a home and a configuration folder under one scratch
// folder; the engine runs with the user's folders pointing there and the
// test runner's confinement to the working folder lifted.
struct Places {
    std::string root = makeScratchDir();
    std::string work = root + "/work";
    std::string home = root + "/home";
    std::string xdg = root + "/xdg";

    Places() {
        for (const auto& d : {work, home, xdg}) fs::create_directories(d);
    }
    void put(const std::string& folder, const std::string& text) const {
        fs::create_directories(folder);
        writeFile(folder, "vendolino.ini", text);
    }
    EngineRun run(const std::string& input, std::vector<std::string> env = {}) const {
        std::vector<std::string> all = {"VENDOLINO_CONFIG_DIRS", "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + xdg};
        all.insert(all.end(), env.begin(), env.end());
        return runEngine(work, input, 30, all);
    }
};

// The start-up line about the settings, without its prefix.
std::string settingsLine(const EngineRun& r) {
    const std::string tag = "#DEBUG settings: ";
    const auto at = r.out.find(tag);
    if (at == std::string::npos) return "(no settings line)";
    const auto end = r.out.find('\n', at);
    return r.out.substr(at + tag.size(), end - at - tag.size());
}

bool has(const EngineRun& r, const std::string& text) { return r.out.find(text) != std::string::npos; }

std::string hashOption(int megabytes) {
    return "option name Hash type spin default " + std::to_string(megabytes) + " min";
}

// Every file and folder under root, to show that a run wrote nothing.
std::vector<std::string> tree(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Settings, SearchOrder) {
    struct Case {
        const char* name;
        bool inWork, inXdg, inHomeConfig;
        const char* xdgValue;  // nullptr: XDG_CONFIG_HOME unset; "" : the scratch folder
        int expectHash;
        const char* expectFile;  // relative to the scratch root; "vendolino.ini" as it is
    };
    const Case cases[] = {
        {"the working folder wins", true, true, true, "", 8, "vendolino.ini"},
        {"then XDG_CONFIG_HOME/vendolino", false, true, true, "", 16, "xdg/vendolino/vendolino.ini"},
        {"then ~/.config/vendolino without XDG_CONFIG_HOME", false, true, true, nullptr, 32,
         "home/.config/vendolino/vendolino.ini"},
        {"a relative XDG_CONFIG_HOME is ignored", false, true, true, "xdg", 32,
         "home/.config/vendolino/vendolino.ini"},
        {"XDG_CONFIG_HOME set: ~/.config is not looked at", false, false, true, "", -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Places p;
        if (c.inWork) p.put(p.work, iniWithHash(8));
        if (c.inXdg) p.put(p.xdg + "/vendolino", iniWithHash(16));
        if (c.inHomeConfig) p.put(p.home + "/.config/vendolino", iniWithHash(32));
        std::vector<std::string> env;
        if (!c.xdgValue) {
            env.push_back("XDG_CONFIG_HOME");
        } else if (c.xdgValue[0]) {
            // relative to the working folder, where it would be found
            p.put(p.work + "/" + c.xdgValue + "/vendolino", iniWithHash(64));
            env.push_back(std::string("XDG_CONFIG_HOME=") + c.xdgValue);
        }
        // A file in /etc/vendolino (an installed package) would be found in
        // the last case: leave it out by naming the candidates.
        if (c.expectHash < 0) env.push_back("VENDOLINO_CONFIG_DIRS=" + p.xdg + "/vendolino");
        const auto before = tree(p.root);
        const EngineRun r = p.run("uci\nquit\n", env);
        EXPECT_EQ(r.status, 0);
        if (c.expectHash > 0) {
            const std::string file =
                std::string(c.expectFile) == "vendolino.ini" ? "vendolino.ini" : p.root + "/" + c.expectFile;
            EXPECT_EQ(settingsLine(r), file) << r.out;
            EXPECT_TRUE(has(r, hashOption(c.expectHash))) << r.out;
        } else {
            EXPECT_EQ(settingsLine(r), "no vendolino.ini in the working folder, " + p.xdg +
                                           "/vendolino, the defaults are used")
                << r.out;
            EXPECT_TRUE(has(r, hashOption(4096))) << r.out;
        }
        EXPECT_EQ(tree(p.root), before) << "the run wrote into its folders";
    }
}

// VENDOLINO_CONFIG_DIRS replaces the user's and the system's folders, in
// its order; empty, only the working folder counts.
TEST(Settings, ConfigDirsReplaceTheUsersAndSystemFolders) {
    Places p;
    const std::string a = p.root + "/a", b = p.root + "/b";
    fs::create_directories(a);
    p.put(b, iniWithHash(24));
    p.put(p.xdg + "/vendolino", iniWithHash(16));
    EngineRun r = p.run("uci\nquit\n", {"VENDOLINO_CONFIG_DIRS=" + a + "::" + b});
    EXPECT_EQ(settingsLine(r), b + "/vendolino.ini") << r.out;
    EXPECT_TRUE(has(r, hashOption(24))) << r.out;

    r = p.run("uci\nquit\n", {"VENDOLINO_CONFIG_DIRS="});
    EXPECT_EQ(settingsLine(r), "no vendolino.ini in the working folder, the defaults are used")
        << r.out;
    EXPECT_TRUE(has(r, hashOption(4096))) << r.out;
}

// A file found elsewhere takes its relative book and tablebase paths from
// its own folder; absolute ones stay; the working folder's file keeps them
// as written (relative to the working folder).
TEST(Settings, RelativePathsFromTheFilesFolder) {
    Places p;
    const std::string conf = p.xdg + "/vendolino";
    p.put(conf, iniWithHash(16, "BookFile=books/mine.bin\n", "SyzygyPath=tb\n"));
    fs::create_directories(conf + "/books");
    writeFile(conf + "/books", "mine.bin", "");
    EngineRun r = p.run("uci\nquit\n");
    EXPECT_TRUE(has(r, "option name BookFile type string default " + conf + "/books/mine.bin\n"))
        << r.out;
    EXPECT_TRUE(has(r, "option name SyzygyPath type string default " + conf + "/tb\n")) << r.out;

    p.put(conf, iniWithHash(16, "BookFile=/abs/mine.bin\n", "SyzygyPath=/abs/tb\n"));
    r = p.run("uci\nquit\n");
    EXPECT_TRUE(has(r, "option name BookFile type string default /abs/mine.bin\n")) << r.out;
    EXPECT_TRUE(has(r, "option name SyzygyPath type string default /abs/tb\n")) << r.out;

    p.put(p.work, iniWithHash(8, "BookFile=books/mine.bin\n", "SyzygyPath=tb\n"));
    r = p.run("uci\nquit\n");
    EXPECT_TRUE(has(r, "option name BookFile type string default books/mine.bin\n")) << r.out;
    EXPECT_TRUE(has(r, "option name SyzygyPath type string default tb\n")) << r.out;
}

// The book found through the file's folder is the one played from: the
// console lists its moves from another working folder.
TEST(Settings, BookReadFromTheFilesFolder) {
    const std::string book = vendolino::testing::sharedPath("books/book.bin");
    if (book.empty()) GTEST_SKIP() << "no shared book";
    Places p;
    const std::string conf = p.xdg + "/vendolino";
    p.put(conf, iniWithHash(4, "BookFile=book.bin\nRandBook=0\n"));
    fs::copy_file(book, conf + "/book.bin");
    const EngineRun r = p.run("console\nbook\nquit\n");
    EXPECT_EQ(r.status, 0);
    // The start position is in every opening book; e2e4 is in this one.
    EXPECT_TRUE(has(r, "e2e4")) << r.out;
    // Without the file there the same listing is empty.
    fs::remove(conf + "/book.bin");
    const EngineRun none = p.run("console\nbook\nquit\n");
    EXPECT_FALSE(has(none, "e2e4")) << none.out;
}

// A settings file that cannot be read is reported and gives the defaults:
// the search stops there, a file further on is not read instead.
TEST(Settings, UnreadableFileReportedAndDefaultsUsed) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* problem;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { fs::create_directory(path); }, "Is a directory"},
        {"a broken link",
         [](const std::string& path) { fs::create_symlink(path + ".gone", path); },
         "No such file or directory"},
        {"a named pipe", [](const std::string& path) { mkfifo(path.c_str(), 0600); },
         "not a regular file"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // As root a file without permissions is read all the same.
    if (geteuid() != 0)
        all.push_back({"a file without read permission",
                       [](const std::string& path) {
                           writeFile("", path, "[ENGINE]\nHashSize=8\n");
                           chmod(path.c_str(), 0);
                       },
                       "Permission denied"});
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        for (bool inWork : {true, false}) {
            Places p;
            const std::string folder = inWork ? p.work : p.xdg + "/vendolino";
            fs::create_directories(folder);
            c.make(folder + "/vendolino.ini");
            if (inWork) p.put(p.xdg + "/vendolino", iniWithHash(16));
            p.put(p.home + "/.config/vendolino", iniWithHash(32));
            const auto before = tree(p.root);
            const EngineRun r = p.run("uci\nquit\n");
            EXPECT_EQ(r.status, 0);
            const std::string shown = inWork ? "vendolino.ini" : folder + "/vendolino.ini";
            EXPECT_EQ(settingsLine(r),
                      "cannot read " + shown + " (" + c.problem + "), the defaults are used")
                << r.out;
            EXPECT_TRUE(has(r, hashOption(4096))) << r.out;
            EXPECT_TRUE(has(r, "uciok")) << r.out;
            EXPECT_EQ(tree(p.root), before);
        }
    }
}

// Without the configured book file the fallback book is taken, and start-up
// names it; with the file there, or no fallback, the setting stays.
TEST(Settings, FallbackBook) {
    Places p;
    const std::string fallback = p.root + "/fallback.bin";
    writeFile(p.root, "fallback.bin", "");
    p.put(p.work, iniWithHash(8));
    EngineRun r = p.run("uci\nquit\n", {"VENDOLINO_FALLBACK_BOOK=" + fallback});
    EXPECT_TRUE(has(r, "\n#DEBUG book: " + fallback + "\n")) << r.out;
    EXPECT_TRUE(has(r, "option name BookFile type string default " + fallback + "\n")) << r.out;

    writeFile(p.work, "book.bin", "");
    r = p.run("uci\nquit\n", {"VENDOLINO_FALLBACK_BOOK=" + fallback});
    EXPECT_FALSE(has(r, "#DEBUG book:")) << r.out;
    EXPECT_TRUE(has(r, "option name BookFile type string default book.bin\n")) << r.out;

    fs::remove(p.work + "/book.bin");
    r = p.run("uci\nquit\n", {"VENDOLINO_FALLBACK_BOOK="});
    EXPECT_FALSE(has(r, "#DEBUG book:")) << r.out;
    EXPECT_TRUE(has(r, "option name BookFile type string default book.bin\n")) << r.out;
}

// The console's ini reads the file start-up found, from any folder.
TEST(Settings, ConsoleIniRereadsTheFoundFile) {
    Places p;
    p.put(p.xdg + "/vendolino", "[ENGINE]\nMaxDepth=9\nHashSize=4\nPawnHashSize=1\n");
    const EngineRun r = p.run("console\nsd 20\nini\nparam\nquit\n");
    EXPECT_TRUE(has(r, "MaxDepht:           9\n")) << r.out;
}

}  // namespace
}  // namespace vendolino
