// Console checks of the tablebase code: a batch run over a file of known
// answers and a report of the probes on the current position.
#pragma once

namespace vendolino {

// Probe every position of "TestSyzygy/TestCase_09.txt" (lines "FEN,dtz,wdl")
// and append the lines that disagree to "TestSyzygy/Error.txt", those whose
// FEN is rejected to "TestSyzygy/BadFEN.txt". When a file cannot be opened
// it prints "File non trovato" and returns with the position untouched;
// otherwise it leaves the last loaded position on the board.
void tablebaseTest();

// Print the root filter's outcome, both probes and the kept root moves with
// their tablebase values for the current position.
void probeReport();

}  // namespace vendolino
