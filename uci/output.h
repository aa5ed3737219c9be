// Output of the UCI loop. While a session runs, everything the engine
// prints on standard output and standard error passes through a relay that keeps the stream
// a UCI stream: thinking lines in UCI form ("info ...") go out as they are,
// every other message of the engine (tables allocated, tablebases found,
// the time allocation, book errors) goes out behind "info string ".
#pragma once

namespace vendolino {

void beginOutputRelay();
// Passes on a last unterminated message and restores standard output.
void endOutputRelay();

// One protocol line, as formatted (the newline is added).
void sendLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One "info string" line; bytes outside printable ASCII are shown as '?'
// and very long texts are cut, so that echoed input cannot break the stream.
void sendInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vendolino
