/*
 * Formats the game's warnings and hands them to the engine log under one module name, either
 * directly or through the engine's refusal call.
 */
#include "src/gamelog.h"

#include <cstdarg>
#include <cstdio>

#include "engine/log.h"

void GameLogWarn(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // Text beyond 1023 characters is cut; going through "%s" keeps a percent sign in the finished
    // text from being read as a format.
    EngineLogWrite(LOG_WARNING_1, "Game", "%s", text);
}

void GameLogRefuse(const char* file, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    EngineLogRefusalV(LOG_WARNING_1, "Game", file, fmt, args);
    va_end(args);
}
