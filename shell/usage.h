// The command line: usage text, version and the bench command.
#pragma once

namespace vendolino {

// The short usage text, on standard output (--help, and help at the
// first prompt).
void printUsage();

// The one-line usage, on standard error, for an argument not understood.
void printUsageLine();

// vendolino bench: the search benchmark's lines, then
// "<nodes> nodes <nps> nps". Returns the exit status.
int runBenchCommand();

// The program entry behind main: no argument starts the engine.
int commandLineMain(int argc, char** argv);

}  // namespace vendolino
