// Menu screens and flows of the other front-end share. Minimal stand-ins until those screens are
// built: zeroed records and tasks that draw nothing.
#include "src/menu/menu_standins.h"

#include <cstring>

#include "src/task.h"

namespace {
MenuStandinScreen g_records[MENU_FLOW_RECORDS];

bool IsStandin(s32 row) {
    switch (row) {
    case ROW_MAIN_MENU:
    case ROW_TGS_TITLE:
        return true;
    default:
        return false;
    }
}

} // namespace

void* MenuStandinRecord(s32 row) {
    return IsStandin(row) ? &g_records[row] : nullptr;
}

void MenuStandinScreenCreate(s32 row, const char* name) {
    if (row < 0 || row >= MENU_FLOW_RECORDS) return;
    if (IsStandin(row)) {
        const s32 loaded = g_records[row].h.loaded;
        std::memset(&g_records[row], 0, sizeof(g_records[row]));
        g_records[row].h.loaded = loaded;
    }
    MenuScreenTaskCreate(name, static_cast<TaskRoutine>(NullRoutine), nullptr, nullptr);
}

void MenuStandinLoad(s32 row) {
    if (IsStandin(row)) g_records[row].h.loaded = 1;
}

void MenuStandinUnload(s32 row) {
    if (IsStandin(row)) g_records[row].h.loaded = 0;
}
