// Fuzz target: the UCI loop, entered from the first prompt with "uci" and
// then fed arbitrary lines: positions, searches on the search thread with
// every kind of go, stop, ponderhit and isready while they run, options,
// perft. Each input ends with the end of input, which must end a running
// search and the session with status 0. Perft depths and table sizes are
// cut back so that one input stays fast; searches need no cut, since the
// end of the input stops them.
#include <unistd.h>

#include <cctype>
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

using namespace vendolino;
using vendolino::fuzz::check;

namespace {

constexpr int MAX_LINES = 64;

bool startsWith(const std::string& line, const char* word) {
    return line.compare(0, std::strlen(word), word) == 0;
}

// The input the loop sees: "uci" first, at most MAX_LINES lines, perft
// no deeper than 3 and no table above 8 MB.
std::string tame(const std::string& in) {
    std::string out = "uci\n";
    std::size_t start = 0;
    for (int n = 0; n < MAX_LINES && start < in.size(); ++n) {
        std::size_t end = in.find('\n', start);
        if (end == std::string::npos) end = in.size();
        std::string line = in.substr(start, end - start);
        start = end + 1;
        if (startsWith(line, "go") && line.find("perft") != std::string::npos) line = "go perft 3";
        // Option names match in any case: "HAsh" is the Hash option too.
        std::string lower = line;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (startsWith(line, "setoption") && lower.find("ash") != std::string::npos &&
            lower.find("value") != std::string::npos)
            line = "setoption name Hash value 4";
        out += line;
        out += '\n';
    }
    return out;
}

// Small tables, no book and no tablebases until the input's options name
// them.
constexpr char IniText[] = "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initAttackTables();
    std::freopen("/dev/null", "w", stdout);
    unsetenv("RTBWDIR");
    unsetenv("RTBZDIR");
    // Only the scratch folder's settings, and no fallback book.
    setenv("VENDOLINO_CONFIG_DIRS", "", 1);
    setenv("VENDOLINO_FALLBACK_BOOK", "", 1);
    vendolino::fuzz::writeScratch("vendolino.ini", reinterpret_cast<const std::uint8_t*>(IniText),
                                  sizeof IniText - 1);
    check(chdir(vendolino::fuzz::scratchDir().c_str()) == 0, "cannot enter the scratch folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::string input = tame(std::string(reinterpret_cast<const char*>(data), size));

    searchInfo.stop = 0;
    timeControl.movesPlayed = 0;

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
