// Engine log: header with the local time, module, platform and level name, then the text.
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "engine/date_time.h"
#include "platform/system.h"

// EngineLogWrite and EngineLogRefusalV drop a level below this value: at 2, levels 0 and 1 are
// dropped and 2 passes. EngineDebugOutput does not look at it.
int EngineLogMinLevel = 0;

namespace {
// Indexed by level, so the order must follow EngineLogLevel, and the 0 to 5 check in EngineLog
// must change with the length.
const char* const kLevelNames[] = {"Trace", "Warning_1", "Warning_2", "Warning_3", "Warning_4", "Error"};
const char* const kPlatformNames[] = {"None", "PS2",     "GC",  "XBOX", "PC",
                                      "PSP",  "XBOX360", "PS3", "WII",  "IOS"};
const int kThisPlatform = 4;
} // namespace

void EngineLog(char* buffer, const char* module, int level) {
    // One reading of the clock for all three fields, so a line never mixes two seconds.
    DateTimeRecord now{};
    DateTimeNow(&now);
    const char* levelName = (level >= 0 && level <= 5) ? kLevelNames[level] : "?";
    std::snprintf(buffer, kEngineLogPartSize, "[%02d:%02d:%02d][%s.%s][%s]", now.hour, now.minute, now.second,
                  module ? module : "", kPlatformNames[kThisPlatform], levelName);
}

// One buffer holds two strings, the header from offset 0 and the text from offset 1024, each with
// its own terminator, so a long header cannot eat into the text.
static void WriteLineV(int level, const char* module, const char* fmt, va_list args) {
    char buffer[2 * kEngineLogPartSize];
    EngineLog(buffer, module, level);
    std::vsnprintf(buffer + kEngineLogPartSize, kEngineLogPartSize, fmt ? fmt : "", args);
    plat::DebugOutput(buffer);
    plat::DebugOutput(buffer + kEngineLogPartSize);
    plat::DebugOutput("\n");
}

void EngineLogWrite(int level, const char* module, const char* fmt, ...) {
    if (level < EngineLogMinLevel) return;
    va_list args;
    va_start(args, fmt);
    WriteLineV(level, module, fmt, args);
    va_end(args);
}

void EngineDebugOutput(const char* text) {
    if (text) plat::DebugOutput(text);
}

namespace {
// When each (file, reason) last had its line, in milliseconds of the platform clock.
std::mutex gRefusalLock;
std::map<std::pair<std::string, const char*>, uint64_t> gRefusalLast;
constexpr size_t kRefusalKeysMax = 4096; // forgotten all at once beyond this many
} // namespace

bool EngineLogRefusalV(int level, const char* module, const char* file, const char* fmt, va_list args) {
    if (level < EngineLogMinLevel) return false;
    const uint64_t frequency = plat::ClockFrequency(), counter = plat::ClockCounter();
    // Whole seconds and the remainder are converted apart, so the full counter is not multiplied
    // by 1000 and cannot overflow there. With frequency 10, counter 25 gives 2 * 1000 + 5 * 1000 /
    // 10 = 2500 ms.
    const uint64_t now = frequency ? counter / frequency * 1000 + counter % frequency * 1000 / frequency : 0;
    {
        // The lock covers only the map lookup and update; it is released before the line is
        // formatted and output.
        std::lock_guard<std::mutex> hold(gRefusalLock);
        if (gRefusalLast.size() >= kRefusalKeysMax) gRefusalLast.clear();
        // The format is compared by address, not by its text, while the file name is copied into
        // the key.
        auto key = std::make_pair(std::string(file ? file : ""), fmt);
        auto it = gRefusalLast.find(key);
        // A dropped line does not renew the stored time, so a steady stream still gets through
        // once a second: written at 0, dropped at 400 and 999, written at 1000.
        if (it != gRefusalLast.end() && now - it->second < 1000) return false;
        gRefusalLast[key] = now;
    }
    WriteLineV(level, module, fmt, args);
    return true;
}

bool EngineLogRefusal(int level, const char* module, const char* file, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const bool written = EngineLogRefusalV(level, module, file, fmt, args);
    va_end(args);
    return written;
}

void EngineLogRefusalReset() {
    std::lock_guard<std::mutex> hold(gRefusalLock);
    gRefusalLast.clear();
}
