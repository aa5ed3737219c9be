// Runs the built engine with lines on its standard input, in a scratch
// working directory, and collects what it prints.
#pragma once

#include <string>
#include <vector>

namespace vendolino::testing {

struct EngineRun {
    std::string out;     // standard output
    std::string err;     // standard error
    int status = -1;     // exit status, or 128 + signal
    bool timedOut = false;
};

// The engine started with command-line arguments in dir, input on its
// standard input, killed after seconds.
struct ProgramRun {
    std::string out, err;
    int status = -1;
};
ProgramRun runWithArgs(const std::string& dir, const std::vector<std::string>& args,
                       const std::string& input = "", double seconds = 120);

// A fresh, empty folder under the system's temporary folder ($TMPDIR or
// /tmp); it is removed with everything in it when the test program ends.
std::string makeScratchDir();

// Write a file (relative names are taken inside dir).
void writeFile(const std::string& dir, const std::string& name, const std::string& text);

// The whole content of a file, "" when it cannot be read.
std::string readFile(const std::string& path);

// Start the engine in dir, feed it input (then end of input), wait at most
// timeoutSeconds. env entries are "NAME=value" added to the environment,
// or a bare "NAME" taken out of it; args are the engine's command-line
// arguments.
EngineRun runEngine(const std::string& dir, const std::string& input,
                    double timeoutSeconds = 30, const std::vector<std::string>& env = {},
                    const std::vector<std::string>& args = {});

// Path of the shared test data folder, or "" when it is not there. A run
// that needs it (CI=true, or VENDOLINO_REQUIRE_SHARED=1 as the test command
// sets when the folder is expected) fails the calling test when it is
// missing, and its skip then counts as a failure.
std::string sharedDir();

bool sharedRequired();

// A file or folder inside the shared folder, or "" (with the same failure
// when the run needs it).
std::string sharedPath(const std::string& relative);

}  // namespace vendolino::testing
