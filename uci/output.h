// Output of the UCI loop: protocol lines, info strings, and the engine's
// other messages (tables allocated, tablebases found, the time allocation,
// book errors), which while a session runs go out behind "info string ", so
// that the stream stays a UCI stream. Lines of the search thread and of the
// command loop never mix: each goes out whole under one lock.
#pragma once

namespace vendolino {

// While the session runs the engine's messages come here (setMessageSink).
void beginOutputRelay();
// Passes on a last unterminated message and restores the default sink.
void endOutputRelay();

// One protocol line, as formatted (the newline is added).
void sendLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One "info string" line; bytes outside printable ASCII are shown as '?'
// and very long texts are cut, so that echoed input cannot break the stream.
void sendInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text in the engine's message form, lines ended by newlines: each line
// goes out as an info string (blanks around it dropped, empty lines none).
void relayText(const char* text);

}  // namespace vendolino
