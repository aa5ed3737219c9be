// Fuzz target: the whole engine from its first prompt, fed arbitrary lines
// on standard input: the mode choice, then the console or the xboard
// command loop (pondering and analysis threads included). The settings
// keep the searches small (depth 2, a short move time, tiny tables); lines
// that would raise the depth or the table size are cut back to those
// limits before the engine sees them, so that one input stays fast.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/position.h"
#include "config/params.h"
#include "search/think.h"
#include "search/timectl.h"
#include "shell/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "xboard/threads.h"

using namespace vendolino;
using vendolino::fuzz::check;

namespace {

constexpr int MAX_LINES = 64;
constexpr long DEPTH_LIMIT = 2;
constexpr long HASH_LIMIT_MB = 8;

// The number after the first word and its blanks, or -1 without digits.
long numberAfter(const std::string& line, std::size_t word) {
    std::size_t i = word;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    if (i >= line.size() || line[i] < '0' || line[i] > '9') return -1;
    return std::strtol(line.c_str() + i, nullptr, 10);
}

bool startsWith(const std::string& line, const char* word) {
    return line.compare(0, std::strlen(word), word) == 0;
}

// The input the engine sees: at most MAX_LINES lines, deep searches and
// big tables cut back.
std::string tame(const std::string& in) {
    std::string out;
    std::size_t start = 0;
    for (int n = 0; n < MAX_LINES && start < in.size(); ++n) {
        std::size_t end = in.find('\n', start);
        if (end == std::string::npos) end = in.size();
        std::string line = in.substr(start, end - start);
        start = end + 1;
        if (startsWith(line, "sd") && numberAfter(line, 2) > DEPTH_LIMIT) line = "sd 2";
        if (startsWith(line, "memory") && numberAfter(line, 6) > HASH_LIMIT_MB) line = "memory 8";
        // The same limits for the UCI loop, which a line beginning uci enters.
        if (startsWith(line, "go") && line.find("perft") != std::string::npos) line = "go perft 2";
        if (startsWith(line, "setoption") && line.find("ash") != std::string::npos) line = "setoption name Hash value 8";
        out += line;
        out += '\n';
    }
    return out;
}

std::string iniText() {
    std::string ini =
        "[ENGINE]\nMaxDepth=2\nMaxTime=20\nHashSize=1\nPawnHashSize=1\n[BOOK]\n";
    const std::string shared = vendolino::fuzz::sharedDir();
    if (!shared.empty() && access((shared + "/books/smallbook.bin").c_str(), R_OK) == 0)
        ini += "BookFile=" + shared + "/books/smallbook.bin\n";
    else
        ini += "Book=0\n";
    ini += "[TABLEBASE]\n";
    if (!shared.empty() && access((shared + "/syzygy").c_str(), R_OK) == 0)
        ini += "SyzygyPath=" + shared + "/syzygy\n";
    else
        ini += "Syzygy=0\n";
    return ini;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initAttackTables();
    std::freopen("/dev/null", "w", stdout);
    unsetenv("RTBWDIR");
    unsetenv("RTBZDIR");
    // Only the scratch folder's settings, and no fallback book.
    setenv("VENDOLINO_CONFIG_DIRS", "", 1);
    setenv("VENDOLINO_FALLBACK_BOOK", "", 1);
    const std::string ini = iniText();
    vendolino::fuzz::writeScratch("vendolino.ini", reinterpret_cast<const std::uint8_t*>(ini.data()),
                                  ini.size());
    check(chdir(vendolino::fuzz::scratchDir().c_str()) == 0, "cannot enter the scratch folder");
    // The console's tablebase test ends the program when its case file is
    // missing; a few real cases keep it running.
    mkdir("TestSyzygy", 0755);
    std::string cases = vendolino::fuzz::readWhole(vendolino::fuzz::sharedDir() +
                                                   "/TestSyzygy/TestCase_09.txt");
    std::size_t cut = 0;
    for (int n = 0; n < 12 && cut != std::string::npos; ++n) cut = cases.find('\n', cut + 1);
    cases = cut == std::string::npos ? cases : cases.substr(0, cut + 1);
    if (cases.empty()) cases = "8/8/8/8/8/8/8/KQ5k w - - 0 1,1,2\n";
    vendolino::fuzz::writeScratch("TestSyzygy/TestCase_09.txt",
                                  reinterpret_cast<const std::uint8_t*>(cases.data()), cases.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    std::string input = tame(std::string(reinterpret_cast<const char*>(data), size));

    // What one program run starts with, for the globals main leaves to
    // their static zero.
    // The xboard loop starts its own record afresh (resetXboardGame).
    searchInfo.stop = 0;
    ponderHit = 0;
    timeControl.movesPlayed = 0;

    // The test's logs grow by appending; each input starts them afresh.
    std::remove("TestSyzygy/Error.txt");
    std::remove("TestSyzygy/BadFEN.txt");

    std::FILE* in = fmemopen(input.data(), input.size(), "r");
    check(in != nullptr, "fmemopen failed");
    std::FILE* const saved = stdin;
    stdin = in;
    const int status = engineMain();
    stdin = saved;
    std::fclose(in);
    check(status == 0, "the engine ended with a status other than 0");
    check(currentPosition >= PositionStack && currentPosition < PositionStack + STACK_SIZE,
          "the position pointer left the stack");
    return 0;
}
