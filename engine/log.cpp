// Engine log: header with the local time, module, platform and level name, then the text.
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/system.h"

int EngineLogMinLevel = 0;

namespace {
const char* const kLevelNames[] = {"Trace", "Warning_1", "Warning_2", "Warning_3", "Warning_4", "Error"};
const char* const kPlatformNames[] = {"None", "PS2", "GC", "XBOX", "PC", "PSP", "XBOX360", "PS3", "WII", "IOS"};
const int kThisPlatform = 4;
} // namespace

void EngineLog(char* buffer, const char* module, int level) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const char* levelName = (level >= 0 && level <= 5) ? kLevelNames[level] : "?";
    snprintf(buffer, 1024, "[%02d:%02d:%02d][%s.%s][%s]", local.tm_hour, local.tm_min, local.tm_sec,
             module ? module : "", kPlatformNames[kThisPlatform], levelName);
}

void EngineLogWrite(int level, const char* module, const char* fmt, ...) {
    if (level < EngineLogMinLevel) return;
    char buffer[2048];
    EngineLog(buffer, module, level);
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer + 1024, 1024, fmt, args);
    va_end(args);
    plat::DebugOutput(buffer);
    plat::DebugOutput(buffer + 1024);
    plat::DebugOutput("\n");
}
