// Menu screens and flows of the other front-end share. Minimal stand-ins until those screens are
// built: zeroed records, tasks that draw nothing, and a file select that picks a save at once.
#include "src/menu/menu_standins.h"

#include <cstdio>
#include <cstring>

#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/task.h"

s32 FileSelectCaller = 0;

namespace {
MenuStandinScreen g_records[MENU_FLOW_RECORDS];

bool IsStandin(s32 row) {
    switch (row) {
    case ROW_MAIN_MENU:
    case ROW_TWO_PVS:
    case ROW_SYNOPSIS:
    case ROW_TV:
    case ROW_SOUND_TEST:
    case ROW_FILE:
    case ROW_KART:
    case ROW_DOWNLOAD:
    case ROW_TUTORIAL:
    case ROW_EMBLEMS:
    case ROW_BATTLE_A:
    case ROW_TGS_TITLE:
    case ROW_BATTLE_B:
        return true;
    default:
        return false;
    }
}

enum : s32 { SAVE_SLOTS_TRIED = 20 };

// Loads the save file of the lowest slot number that reads; when none does, creates slot 1 from
// the live progress. Either way the program saves into that file from now on.
void SaveChooseOrCreate() {
    SaveSlot = 0;
    for (s32 n = 1; n <= SAVE_SLOTS_TRIED; n++) {
        SavePathSlot(n);
        SaveFileName = SavePathS;
        if (SaveRead(0) == 1) {
            if (MenuOptionByte > 10) MenuOptionByte = 0;
            MenuRecordsReset();
            return;
        }
    }
    SavePathSlot(1);
    SaveFileName = SavePathS;
    if (!SaveImageBuild()) GameLogWarn("file select: the new save file could not be written");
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

void FileSelectEnter() {
    MenuId = FileSelectCaller == 6 ? MENU_FILE_FROM_OPTIONS : MENU_FILE;
    MenuStep = 0;
}

s32 SaveFlowHandler() {
    SaveChooseOrCreate();
    FileFlowLeave();
    return 0;
}

void FileFlowLeave() {
    AdxTaskCreate();
    g_records[ROW_FILE].h.show = 0;
    g_records[ROW_FILE].h.active = 0;
    TextFilesLoad();
    if (FileSelectCaller == 6) {
        MenuId = MENU_OPTIONS;
        MenuStep = 1;
        OptionsRec.reentry = 1;
        MusicSelect("advsng_3.adx");
        MusicStart();
    } else if (FileSelectCaller == 0) {
        ScreenEffectLoad(2);
        MenuId = MENU_TITLE;
        MenuStep = 4;
    }
}

void SynopsisEnter() {
    static const s32 kRows[] = {ROW_STORY, ROW_SYNOPSIS, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuEnter(kRows, 4, nullptr, 0);
}
