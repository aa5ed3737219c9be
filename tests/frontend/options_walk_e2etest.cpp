// Every row of the settings' table walked through every front end that
// offers it, on the built engine: UCI lists it with its default and range,
// takes a value in range, clamps one outside and keeps what it took (a
// second uci listing shows the current values); xboard lists it among its
// features, acknowledges a value in range with its #DEBUG line and refuses
// one outside with the bound error; the console's command sets it and
// refuses a number outside the range, param showing what was kept; an INI
// file sets it, and a value outside the range gives the default. The rows
// are read from the table itself, so a new row is walked without a new
// test.
#include "config/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_process.h"

namespace vendolino {
namespace {

using vendolino::testing::EngineRun;
using vendolino::testing::makeScratchDir;
using vendolino::testing::runEngine;
using vendolino::testing::writeFile;

// No fallback book: the book setting stays what the file says.
const std::vector<std::string> Env = {"VENDOLINO_FALLBACK_BOOK=/nonexistent/book.bin"};

// Small tables, no probing: the rows the walk sets change these later.
const char* const BaseIni = "[ENGINE]\nHashSize=8\nPawnHashSize=1\n[TABLEBASE]\nSyzygy=0\n";

bool hasLowSide(const OptionRow& r) { return r.kind == OptionKind::SPIN && r.low > INT32_MIN; }
bool hasHighSide(const OptionRow& r) { return r.kind == OptionKind::SPIN && r.high < INT32_MAX; }

// A value in range other than the default (for a number, its low end when
// the default is not there).
std::int32_t walkValue(const OptionRow& r) {
    if (r.kind == OptionKind::CHECK) return r.def ? 0 : 1;
    if (r.low > INT32_MIN && r.low != r.def) return r.low;
    if (r.low > INT32_MIN && r.low < r.high) return r.low + 1;
    return r.def + 100;
}

const char* const WalkText = "walk.bin";

std::string format(const char* f, long long v) {
    char text[256];
    std::snprintf(text, sizeof text, f, int(v));
    return text;
}

std::string format(const char* f, const char* s) {
    char text[512];
    std::snprintf(text, sizeof text, f, s);
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// The option lines of each uci listing in a UCI run.
std::vector<std::vector<std::string>> uciListings(const std::string& out) {
    std::vector<std::vector<std::string>> listings;
    bool in = false;
    for (const std::string& l : lines(out)) {
        if (l.rfind("id name", 0) == 0) {
            listings.emplace_back();
            in = true;
        } else if (l == "uciok") {
            in = false;
        } else if (in && l.rfind("option name", 0) == 0) {
            listings.back().push_back(l);
        }
    }
    return listings;
}

// The UCI option line of r with value (text for a string option).
std::string uciLine(const OptionRow& r, std::int32_t value, const std::string& text = "") {
    const std::string head = std::string("option name ") + r.uci + " type ";
    switch (r.kind) {
        case OptionKind::BUTTON: return head + "button";
        case OptionKind::CHECK: return head + "check default " + (value ? "true" : "false");
        case OptionKind::TEXT: return head + "string default " + text;
        case OptionKind::SPIN: break;
    }
    return head + "spin default " + std::to_string(value) + " min " + std::to_string(r.low) + " max " +
           std::to_string(r.high);
}

bool contains(const std::vector<std::string>& list, const std::string& line) {
    for (const std::string& l : list)
        if (l == line) return true;
    return false;
}

// The line of a listing that names r, "" for none.
std::string lineOf(const std::vector<std::string>& listing, const OptionRow& r) {
    const std::string head = std::string("option name ") + r.uci + " type ";
    for (const std::string& l : listing)
        if (l.rfind(head, 0) == 0) return l;
    return "";
}

bool setByBaseIni(const OptionRow& r) {
    return r.key && std::string(BaseIni).find("\n" + std::string(iniKey(r)) + "=") != std::string::npos;
}

std::string setoption(const OptionRow& r, const std::string& value) {
    return "setoption name " + std::string(r.uci) + (value.empty() ? "" : " value " + value) + "\n";
}

EngineRun run(const std::string& ini, const std::string& input) {
    const std::string dir = makeScratchDir();
    writeFile(dir, "vendolino.ini", ini);
    EngineRun r = runEngine(dir, input, 60, Env);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
}

TEST(OptionsWalk, UciListsSetsClampsAndKeepsEveryRow) {
    // The walk value of every option, then a number below and one above
    // each range, then a check's value that is neither true nor false, with
    // a listing after each.
    std::string input = "uci\n";
    for (const OptionRow& r : OptionRows) {
        if (!r.uci) continue;
        std::string value = r.kind == OptionKind::TEXT ? WalkText : std::to_string(walkValue(r));
        if (r.kind == OptionKind::CHECK) value = walkValue(r) ? "true" : "false";
        input += setoption(r, r.kind == OptionKind::BUTTON ? "" : value);
    }
    input += "uci\n";
    for (const OptionRow& r : OptionRows)
        if (r.uci && hasLowSide(r)) input += setoption(r, std::to_string(r.low - 1LL));
    input += "uci\n";
    for (const OptionRow& r : OptionRows)
        if (r.uci && hasHighSide(r)) input += setoption(r, std::to_string(r.high + 1LL));
    for (const OptionRow& r : OptionRows)
        if (r.uci && r.kind == OptionKind::CHECK) input += setoption(r, "maybe");
    input += "uci\nquit\n";
    const EngineRun e = run(BaseIni, input);
    const auto listings = uciListings(e.out);
    ASSERT_EQ(listings.size(), 4u) << e.out;
    const std::vector<std::string> out = lines(e.out);
    for (const OptionRow& r : OptionRows) {
        if (!r.uci) continue;
        SCOPED_TRACE(r.uci);
        // Listed at the value it starts from: the file's, or the default.
        const std::string first = lineOf(listings[0], r);
        ASSERT_FALSE(first.empty()) << "not listed";
        if (r.kind == OptionKind::SPIN || r.kind == OptionKind::CHECK) {
            if (!setByBaseIni(r)) {
                EXPECT_EQ(first, uciLine(r, r.def));
            }
            // Its kind and range, whatever it starts from.
            const std::string shape = uciLine(r, 0);
            const std::size_t from = shape.find(" default"), to = shape.find(" min");
            EXPECT_EQ(first.substr(0, from), shape.substr(0, from));
            if (to != std::string::npos) {
                EXPECT_EQ(first.substr(first.find(" min")), shape.substr(to));
            }
        }
        if (r.kind == OptionKind::BUTTON) {
            EXPECT_EQ(first, uciLine(r, 0));
        }
        // In range: taken and kept.
        if (r.kind == OptionKind::TEXT) {
            const std::string kept = lineOf(listings[1], r);
            EXPECT_EQ(kept.substr(kept.size() - std::string(WalkText).size()), WalkText) << kept;
        } else if (r.kind != OptionKind::BUTTON) {
            EXPECT_TRUE(contains(listings[1], uciLine(r, walkValue(r)))) << lineOf(listings[1], r);
        }
        // Out of range: clamped, and said so.
        if (hasLowSide(r)) {
            EXPECT_TRUE(contains(listings[2], uciLine(r, r.low))) << lineOf(listings[2], r);
            EXPECT_TRUE(contains(out, "info string " + std::string(r.uci) + " " + std::to_string(r.low - 1LL) +
                                          " is out of range, set to " + std::to_string(r.low)));
        }
        if (hasHighSide(r)) {
            EXPECT_TRUE(contains(listings[3], uciLine(r, r.high))) << lineOf(listings[3], r);
            EXPECT_TRUE(contains(out, "info string " + std::string(r.uci) + " " + std::to_string(r.high + 1LL) +
                                          " is out of range, set to " + std::to_string(r.high)));
        }
        // A check takes true or false only, and keeps its value otherwise.
        if (r.kind == OptionKind::CHECK) {
            EXPECT_TRUE(contains(out, "info string " + std::string(r.uci) + " needs true or false"));
            EXPECT_TRUE(contains(listings[3], uciLine(r, walkValue(r))));
        }
    }
    EXPECT_EQ(e.out.find("unknown option"), std::string::npos) << e.out;
    // Nothing is listed that the table does not hold.
    int rows = 0;
    for (const OptionRow& r : OptionRows) rows += r.uci != nullptr;
    EXPECT_EQ(int(listings[0].size()), rows);
}

// xboard's feature text of r with value.
std::string featureOf(const OptionRow& r, std::int32_t value) {
    const std::string name = xboardName(r);
    if (r.kind == OptionKind::CHECK) return "option=\"" + name + " -check " + std::to_string(value) + "\"";
    return "option=\"" + name + " -spin " + std::to_string(value) + " " + std::to_string(r.low) + " " +
           std::to_string(r.high) + "\"";
}

// The feature lines of each protover answer.
std::vector<std::string> featureBlocks(const std::string& out) {
    std::vector<std::string> blocks(1);
    for (const std::string& l : lines(out)) {
        if (l.rfind("feature ", 0) != 0) continue;
        blocks.back() += l + "\n";
        if (l.find("done=1") != std::string::npos) blocks.emplace_back();
    }
    blocks.pop_back();
    return blocks;
}

TEST(OptionsWalk, XboardListsSetsRefusesAndKeepsEveryRow) {
    std::string input = "xboard\nprotover 2\n";
    for (const OptionRow& r : OptionRows)
        if (xboardName(r)) input += std::string("option ") + xboardName(r) + "=" + std::to_string(walkValue(r)) + "\n";
    input += "protover 2\n";
    for (const OptionRow& r : OptionRows) {
        if (!xboardName(r)) continue;
        input += std::string("option ") + xboardName(r) + "=" + std::to_string(r.low - 1LL) + "\n";
        if (r.high < INT32_MAX) input += std::string("option ") + xboardName(r) + "=" + std::to_string(r.high + 1LL) + "\n";
    }
    input += "protover 2\nquit\n";
    const EngineRun e = run(BaseIni, input);
    const auto blocks = featureBlocks(e.out);
    ASSERT_EQ(blocks.size(), 3u) << e.out;
    const std::vector<std::string> out = lines(e.out);
    for (const OptionRow& r : OptionRows) {
        if (!xboardName(r)) continue;
        SCOPED_TRACE(xboardName(r));
        if (!setByBaseIni(r)) {
            EXPECT_NE(blocks[0].find(featureOf(r, r.def)), std::string::npos) << blocks[0];
        }
        const std::int32_t v = walkValue(r);
        const std::string word = r.xboardWord ? r.xboardWord : std::string("option ") + xboardName(r);
        EXPECT_TRUE(contains(out, "#DEBUG " + word + ":" + std::to_string(v)));
        EXPECT_NE(blocks[1].find(featureOf(r, v)), std::string::npos) << blocks[1];
        const std::string bound = "Error (" + std::string(r.xboardWord ? r.xboardWord : "option") +
                                  " out of bound): Insert " + (r.xboardWord ? r.xboardWord : xboardName(r)) +
                                  " between " + std::to_string(r.low) + " and " + std::to_string(r.high);
        EXPECT_TRUE(contains(out, bound));
        EXPECT_TRUE(contains(out, "tellusererror " + bound));
        EXPECT_NE(blocks[2].find(featureOf(r, v)), std::string::npos) << blocks[2];
    }
}

// param's line of r holding value ("" when param does not show it).
std::string paramLine(const OptionRow& r, std::int32_t value) {
    if (!r.param || (r.shown == ParamShown::ABOVE_ONE && value <= 1)) return "";
    std::string l = format(r.param, value / r.paramUnit);
    l.pop_back();
    return l;
}

// The lines of the last param listing of a console run.
std::vector<std::string> lastParam(const std::string& out) {
    const std::size_t at = out.rfind("[ENGINE]");
    return at == std::string::npos ? std::vector<std::string>() : lines(out.substr(at));
}

TEST(OptionsWalk, ConsoleCommandsSetRefuseAndKeepEveryRow) {
    for (const OptionRow& r : OptionRows) {
        if (!r.console || r.kind != OptionKind::SPIN) continue;
        SCOPED_TRACE(r.console);
        const std::int32_t v = walkValue(r);
        const std::string word = r.console;
        std::string input = "console\n" + word + " " + std::to_string(v) + "\nparam\n";
        if (hasLowSide(r)) input += word + " " + std::to_string(r.low - 1LL) + "\n";
        if (hasHighSide(r)) input += word + " " + std::to_string(r.high + 1LL) + "\n";
        input += word + " many\nparam\nquit\n";
        const EngineRun e = run(BaseIni, input);
        const std::string set = e.out.substr(0, e.out.find("[ENGINE]"));
        EXPECT_EQ(set.find("Error"), std::string::npos) << set;
        // One refusal for each number out of range and the word that is none.
        std::size_t refusals = 0;
        for (const std::string& l : lines(e.out)) refusals += l.find("Error: insert a number") != std::string::npos;
        EXPECT_EQ(refusals, 1u + hasLowSide(r) + hasHighSide(r)) << e.out;
        const std::string shown = paramLine(r, v);
        if (!shown.empty()) {
            EXPECT_TRUE(contains(lastParam(e.out), shown)) << e.out;
        }
    }
}

TEST(OptionsWalk, IniKeysSetEveryRowAndOutOfRangeGivesTheDefault) {
    std::string ini, outside;
    std::set<std::string> outsideKeys;  // the keys the second file writes
    // One section at a time, as the file is written.
    for (const char* s : {"ENGINE", "BOOK", "TABLEBASE", "TIME"}) {
        ini += std::string("[") + s + "]\n";
        outside += std::string("[") + s + "]\n";
        for (const OptionRow& r : OptionRows) {
            if (!r.key || std::string(r.section) != s) continue;
            if (r.kind == OptionKind::TEXT) {
                ini += std::string(iniKey(r)) + "=" + WalkText + "\n";
                continue;
            }
            ini += std::string(iniKey(r)) + "=" + std::to_string(walkValue(r)) + "\n";
            if (r.rule == IniRule::RANGE && hasLowSide(r))
                outside += std::string(iniKey(r)) + "=" + std::to_string(r.low - 1LL) + "\n";
            else if (r.rule == IniRule::POSITIVE)
                outside += std::string(iniKey(r)) + "=0\n";
            else
                continue;
            outsideKeys.insert(iniKey(r));
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in range" : "out of range");
        const std::string& file = pass == 0 ? ini : outside;
        const std::vector<std::string> param = lastParam(run(file, "console\nparam\nquit\n").out);
        const auto listing = uciListings(run(file, "uci\nquit\n").out);
        ASSERT_EQ(listing.size(), 1u);
        for (const OptionRow& r : OptionRows) {
            if (!r.key) continue;
            SCOPED_TRACE(iniKey(r));
            if (r.kind == OptionKind::TEXT) {
                if (pass == 1) continue;
                const std::string shown = format(r.param, "");
                bool found = false;
                for (const std::string& l : param)
                    found |= l.rfind(shown.substr(0, shown.size() - 1), 0) == 0 &&
                             l.size() >= std::string(WalkText).size() &&
                             l.substr(l.size() - std::string(WalkText).size()) == WalkText;
                EXPECT_TRUE(found) << "param does not show it";
                continue;
            }
            if (pass == 1 && !outsideKeys.count(iniKey(r))) continue;
            const std::int32_t v = pass == 0 ? walkValue(r) : r.def;
            const std::string shown = paramLine(r, v);
            if (!shown.empty()) {
                EXPECT_TRUE(contains(param, shown)) << shown;
            }
            if (r.uci) {
                EXPECT_TRUE(contains(listing[0], uciLine(r, v))) << lineOf(listing[0], r);
            }
        }
    }
}

// BaseIni with r's key set to value: in place where BaseIni sets it (a
// second line or section of the same name would not count), else in a
// section of its own.
std::string withKey(const OptionRow& r, const std::string& value) {
    std::string ini = BaseIni;
    const std::string line = "\n" + std::string(iniKey(r)) + "=";
    const std::size_t at = ini.find(line);
    if (at == std::string::npos) return ini + "[" + r.section + "]" + line + value + "\n";
    const std::size_t end = ini.find('\n', at + 1);
    return ini.replace(at + line.size(), end - at - line.size(), value);
}

// A file may hold a number UCI's option could not be set to (HashSize takes
// any positive size): UCI starts from the nearer end of the row's range,
// lists that and sizes its table so, while the console keeps the number as
// the file wrote it.
TEST(OptionsWalk, IniNumberBeyondAUciRangeStartsUciAtTheNearerEnd) {
    bool walked = false;
    for (const OptionRow& r : OptionRows) {
        if (!r.uci || !r.key || r.kind != OptionKind::SPIN || r.rule == IniRule::RANGE) continue;
        SCOPED_TRACE(r.uci);
        std::vector<std::pair<long long, std::int32_t>> beyond;  // the file's number, UCI's start
        const long long lowest = r.rule == IniRule::POSITIVE ? 1 : INT32_MIN;
        if (r.low - 1LL >= lowest) beyond.push_back({r.low - 1LL, r.low});
        if (hasHighSide(r)) beyond.push_back({r.high + 1LL, r.high});
        for (const auto& [written, start] : beyond) {
            SCOPED_TRACE(written);
            walked = true;
            const std::string ini = withKey(r, std::to_string(written));
            const EngineRun uci = run(ini, "uci\nquit\n");
            const auto listings = uciListings(uci.out);
            ASSERT_EQ(listings.size(), 1u);
            EXPECT_EQ(lineOf(listings[0], r), uciLine(r, start));
            // Not only listed so: the table UCI searches with has that size.
            if (r.effect == OptionEffect::RESIZE_HASH) {
                const std::string allocated =
                    "info string Allocated " + std::to_string(start) + " MB for the Hash Table";
                EXPECT_TRUE(contains(lines(uci.out), allocated)) << uci.out;
            }
            if (r.param) {
                EXPECT_TRUE(contains(lastParam(run(ini, "console\nparam\nquit\n").out),
                                     paramLine(r, std::int32_t(written))));
            }
        }
    }
    EXPECT_TRUE(walked) << "no UCI number the file can set beyond its range";
}

}  // namespace
}  // namespace vendolino
