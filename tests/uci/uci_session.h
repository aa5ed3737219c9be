// A UCI conversation with the built engine, as a UCI GUI holds it: the
// engine starts in its own scratch folder (removed afterwards) with small
// tables and no book, the mode line "uci" is sent and the handshake waited
// for; then lines go in one at a time and the test waits for the lines
// that come back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/xb_session.h"

namespace vendolino::testing {

// Settings for a UCI test engine: tables of a few megabytes, no book and
// no tablebases unless the test sets them.
inline const char* const UciIni =
    "[ENGINE]\nHashSize=16\nPawnHashSize=4\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n";

// A scratch folder that is removed with the object.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& ini = UciIni) : path_(makeScratchDir()) {
        if (!ini.empty()) writeFile(path_, "vendolino.ini", ini);
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Line patterns of the protocol.
inline const char* const BestMoveRe = "^bestmove ([a-h][1-8][a-h][1-8][nbrq]?|0000)( ponder [a-h][1-8][a-h][1-8][nbrq]?)?$";
inline const char* const InfoRe =
    "^info depth [0-9]+ seldepth [0-9]+( multipv [0-9]+)? score (cp -?[0-9]+|mate -?[0-9]+)"
    "( lowerbound| upperbound)?( wdl [0-9]+ [0-9]+ [0-9]+)? nodes [0-9]+ nps [0-9]+ hashfull [0-9]+ tbhits [0-9]+ time [0-9]+"
    "( pv( [a-h][1-8][a-h][1-8][nbrq]?)+)?$";

// The blank-separated words of a line.
inline std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// The moves after "pv" of an info line.
inline std::vector<std::string> pvOf(const std::string& info) {
    const std::size_t at = info.find(" pv ");
    return at == std::string::npos ? std::vector<std::string>{} : words(info.substr(at + 4));
}

// The number after the word name in an info line, -1 when it is not there.
inline long long fieldOf(const std::string& info, const std::string& name) {
    const std::vector<std::string> w = words(info);
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == name) return std::atoll(w[i + 1].c_str());
    return -1;
}

// The scored info lines among lines.
inline std::vector<std::string> infoLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind("info depth", 0) == 0) out.push_back(l);
    return out;
}

inline int countMatching(const std::vector<std::string>& lines, const std::string& re) {
    const std::regex pattern(re);
    int n = 0;
    for (const auto& l : lines) n += std::regex_search(l, pattern) ? 1 : 0;
    return n;
}

class UciSession {
public:
    // Starts the engine and completes the uci handshake (check ready()).
    explicit UciSession(const std::string& ini = UciIni) : dir_(ini), session_(dir_.path()) {
        session_.send("uci");
        ready_ = !session_.expect("^uciok$", 10).empty();
    }

    bool ready() const { return ready_; }
    void send(const std::string& line) { session_.send(line); }
    std::string expect(const std::string& re, double seconds = 10) {
        return session_.expect(re, seconds);
    }
    std::vector<std::string> collect(double seconds) { return session_.collect(seconds); }
    void closeInput() { session_.closeInput(); }
    int waitExit(double seconds) { return session_.waitExit(seconds); }
    const std::string& transcript() const { return session_.transcript(); }
    const std::string& dir() const { return dir_.path(); }

    // Every line up to and including the next bestmove (empty when none
    // came in time): the search's info lines and its answer.
    std::vector<std::string> untilBestMove(double seconds = 30) {
        std::vector<std::string> lines;
        const std::regex best("^bestmove ");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string line = session_.expect(".", 0.05);
            if (line.empty()) continue;
            lines.push_back(line);
            if (std::regex_search(line, best)) return lines;
        }
        return {};
    }

    // The move of a bestmove line.
    static std::string moveOf(const std::string& bestmove) {
        std::smatch m;
        static const std::regex re("^bestmove (\\S+)");
        return std::regex_search(bestmove, m, re) ? m[1].str() : "";
    }

private:
    ScratchDir dir_;
    XbSession session_;
    bool ready_ = false;
};

}  // namespace vendolino::testing
