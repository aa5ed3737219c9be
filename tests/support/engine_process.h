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

// A fresh, empty folder under the system's temporary folder.
std::string makeScratchDir();

// Write a file (relative names are taken inside dir).
void writeFile(const std::string& dir, const std::string& name, const std::string& text);

// Start the engine in dir, feed it input (then end of input), wait at most
// timeoutSeconds. env entries are "NAME=value" added to the environment.
EngineRun runEngine(const std::string& dir, const std::string& input,
                    double timeoutSeconds = 30, const std::vector<std::string>& env = {});

// Path of the shared test data folder, or "" when it is not there.
std::string sharedDir();

}  // namespace vendolino::testing
