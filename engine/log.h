// The engine's log line: "[hh:mm:ss][module.platform][level]" followed by the text, written
// to the debug output (standard error on this build).
#pragma once
#include <cstdarg>

enum EngineLogLevel {
    LOG_TRACE = 0,
    LOG_WARNING_1 = 1,
    LOG_WARNING_2 = 2,
    LOG_WARNING_3 = 3,
    LOG_WARNING_4 = 4,
    LOG_ERROR = 5,
};

// Size of the header buffer EngineLog fills, and of the text part of a line.
constexpr int kEngineLogPartSize = 1024;

// Lines below this level are dropped (0: every level passes).
extern int EngineLogMinLevel;

// Writes the header of a log line into buffer (kEngineLogPartSize bytes, cut to fit): the local
// hour, minute and second, the module name, the platform name "PC" and the level name ("?" for
// a level outside 0-5).
void EngineLog(char* buffer, const char* module, int level);

// Hands text to the debug output as it stands (no header, no line end).
void EngineDebugOutput(const char* text);

// One log line: the header, the text and a line end, as three debug outputs. The text is
// formatted into a bounded buffer and cut at kEngineLogPartSize - 1 bytes. Formats are always
// the program's own constants; text from files goes in as an argument.
void EngineLogWrite(int level, const char* module, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// A loader's refusal of bad data (a file, or a record kind where the file is not known): written
// as EngineLogWrite does, but at most once a second for each file and reason (the format), so a
// bad data set read again and again cannot flood the log. Every loader's refusal lines go through
// here. True when the line was written. The second is the platform clock's (tests make it fake).
bool EngineLogRefusal(int level, const char* module, const char* file, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
bool EngineLogRefusalV(int level, const char* module, const char* file, const char* fmt, va_list args);
// Forgets every refusal, so that the next line of each is written (the test runner calls it
// before each test).
void EngineLogRefusalReset();
