// The engine's log line: "[hh:mm:ss][module.platform][level]" followed by the text, written
// to the debug output (standard error on this build).
#pragma once

enum EngineLogLevel {
    LOG_TRACE = 0,
    LOG_WARNING_1 = 1,
    LOG_WARNING_2 = 2,
    LOG_WARNING_3 = 3,
    LOG_WARNING_4 = 4,
    LOG_ERROR = 5,
};

// Lines below this level are dropped (0: every level passes).
extern int EngineLogMinLevel;

// Writes the header of a log line into buffer (at least 1024 bytes).
void EngineLog(char* buffer, const char* module, int level);

// One log line. The text is formatted into a bounded buffer and cut at 1023 bytes.
void EngineLogWrite(int level, const char* module, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
