// A live conversation with the engine for the protocol tests: lines are
// sent one at a time and the test waits (with a time limit) for the lines
// the engine prints, as a GUI does. Standard error shares the pipe of
// standard output, as under xboard.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/spawn.h"

namespace vendolino::testing {

// The move of an engine line such as "move e2e4 " or "Hint: e7e5": the text
// after the first blank, without the blanks that end it.
inline std::string moveOf(const std::string& line) {
    std::string m = line.substr(line.find(' ') + 1);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

class XbSession {
public:
    explicit XbSession(const std::string& dir) { pid_ = spawnEngine(VENDOLINO_BINARY, dir.c_str(), in_, out_); }

    ~XbSession() {
        if (in_ >= 0) close(in_);
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    XbSession(const XbSession&) = delete;
    XbSession& operator=(const XbSession&) = delete;

    void send(const std::string& line) {
        const std::string s = line + "\n";
        transcript_ += "> " + line + "\n";
        if (in_ >= 0 && write(in_, s.data(), s.size()) < 0) closeInput();
    }

    void closeInput() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    void signalEngine(int sig) {
        if (pid_ > 0) kill(pid_, sig);
    }

    // The first unread line matching re, within seconds; lines before it are
    // consumed. "" when none came in time.
    std::string expect(const std::string& re, double seconds = 10) {
        const std::regex pattern(re);
        const auto deadline = clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        for (;;) {
            while (next_ < lines_.size()) {
                const std::string& l = lines_[next_++];
                if (std::regex_search(l, pattern)) return l;
            }
            if (!readMore(deadline)) return "";
        }
    }

    // Every line that arrives within seconds (consumed).
    std::vector<std::string> collect(double seconds) {
        const auto deadline = clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (readMore(deadline)) {
        }
        std::vector<std::string> got(lines_.begin() + long(next_), lines_.end());
        next_ = lines_.size();
        return got;
    }

    // True when no line matching re arrives within seconds, nor before the
    // answer to a ping sent after them: the engine answers a ping only once
    // it has dealt with every line before it (a move it was about to print
    // comes first), so a late line cannot slip past the window.
    bool absent(const std::string& re, double seconds) {
        const std::regex pattern(re);
        std::vector<std::string> seen = collect(seconds);
        const std::string pong = "pong " + std::to_string(++barrier_);
        send("ping " + std::to_string(barrier_));
        const size_t from = next_;
        const std::string answer = expect("^" + pong + "$", 30);
        seen.insert(seen.end(), lines_.begin() + long(from), lines_.begin() + long(next_));
        if (answer.empty()) return false;
        for (const auto& l : seen)
            if (l != pong && std::regex_search(l, pattern)) return false;
        return true;
    }

    // Exit status (128 + signal when killed), or -1 when the engine is
    // still running after seconds.
    int waitExit(double seconds) {
        const auto deadline = clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (status_ < 0 && clock::now() < deadline) {
            readMore(clock::now() + std::chrono::milliseconds(20));
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_)
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        return status_;
    }

    // Everything seen so far, for failure messages.
    const std::string& transcript() const { return transcript_; }

private:
    using clock = std::chrono::steady_clock;

    // Read what is there until the deadline; false when nothing more came.
    bool readMore(clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0 || out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) return false;
        char buf[4096];
        const ssize_t r = read(out_, buf, sizeof buf);
        if (r <= 0) {
            close(out_);
            out_ = -1;
            return false;
        }
        partial_.append(buf, size_t(r));
        size_t nl;
        while ((nl = partial_.find('\n')) != std::string::npos) {
            lines_.push_back(partial_.substr(0, nl));
            transcript_ += "< " + lines_.back() + "\n";
            partial_.erase(0, nl + 1);
        }
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int status_ = -1;
    std::string partial_, transcript_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
    int barrier_ = 1000;  // ping numbers of absent(), apart from the tests' own
};

}  // namespace vendolino::testing
