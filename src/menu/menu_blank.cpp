// The screen table's rows without a screen (see menu_blank.h).
#include "src/menu/menu_blank.h"

#include <cstring>

#include "src/task.h"

namespace {
// Indexed by the flow-record row itself, so only the elements of the blank rows are ever used.
MenuBlankScreen g_records[MENU_FLOW_RECORDS];

// Guards each index into g_records: a row not listed here never reaches the table.
bool IsBlank(s32 row) {
    switch (row) {
    case ROW_MAIN_MENU:
    case ROW_TGS_TITLE:
        return true;
    default:
        return false;
    }
}

} // namespace

void* MenuBlankRecord(s32 row) {
    return IsBlank(row) ? &g_records[row] : nullptr;
}

void MenuBlankScreenCreate(s32 row, const char* name) {
    if (row < 0 || row >= MENU_FLOW_RECORDS) return;
    if (IsBlank(row)) {
        MenuRecordClear(g_records[row]);
    }
    // Reached for any row in range, blank or not.
    MenuScreenTaskCreate(name, static_cast<TaskRoutine>(NullRoutine), nullptr, nullptr);
}

void MenuBlankLoad(s32 row) {
    if (IsBlank(row)) g_records[row].h.loaded = 1;
}

// The rest of the record stays until MenuBlankScreenCreate clears it.
void MenuBlankUnload(s32 row) {
    if (IsBlank(row)) g_records[row].h.loaded = 0;
}
