/*
 * Feeds the game's random calls from one file-level list, which ScriptedRandom installs and its
 * destructor unhooks.
 */
#include "tests/support/scripted_random.h"

namespace {
std::vector<s32> g_values;
size_t g_next = 0;
s32 Next() {
    if (g_values.empty()) return 0;
    // Wraps around: {5, 9} gives 5, 9, 5, while g_next keeps counting for used().
    s32 v = g_values[g_next % g_values.size()];
    ++g_next;
    return v;
}
} // namespace

ScriptedRandom::ScriptedRandom(std::vector<s32> values) {
    g_values = std::move(values);
    g_next = 0;
    GameRandomHook = Next;
}

ScriptedRandom::~ScriptedRandom() {
    GameRandomHook = nullptr;
}

int ScriptedRandom::used() const {
    return static_cast<int>(g_next);
}
