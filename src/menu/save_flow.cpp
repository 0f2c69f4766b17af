// Save-file flow (menu ids 9 from the title and 24 from the options): lists the progress save
// files of slots 0 to 10 on the file select screen, loads, deletes or formats one, or starts a
// new file in the first free slot 1 to 10, each after at least a second with the save
// indicator, and hands back to the caller. The scans only read: the live progress is kept aside
// around them and put back.
#include <cstring>

#include "port/timer.h"
#include "src/Kzutil/kzfile.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/menu/menu_cursor.h"
#include "src/score.h"
#include "src/uvanim.h"

s32 FileSelectCaller = 0;
s32 FileFlowEntered = 1;
FileScanRecord FileScan;
f64 FileOpStart = 0.0;
s32 FileErrorWait = 0;
s32 FileCheckCount = 0;

namespace {
enum : s32 { SCAN_SLOTS = 11, NEW_SLOT_FIRST = 1, NEW_SLOT_LAST = 10, ERROR_FRAMES = 60, CHECK_EVERY = 10 };
enum : s32 {
    PROMPT_CARD = 23,
    PROMPT_FILE = 25,
    PROMPT_LOAD = 27,
    PROMPT_DELETE = 28,
    PROMPT_FULL = 705,
    PROMPT_DAMAGED = 707
};
constexpr f64 OPERATION_MS = 1000.0;

f64 NowMs() {
    Timer* t = Timer::Instance();
    return t ? t->ElapsedMs() : 0.0;
}

bool Waiting() {
    return NowMs() - FileOpStart <= OPERATION_MS;
}

// The path of a slot as the save layer's current file.
void PathUse(s32 slot) {
    SavePathSlot(slot);
    SaveFileName = SavePathS;
}

// The save file in use when a file operation starts: slot, path and name.
struct FileInUse {
    s32 slot;
    char path[sizeof(SavePathS)];
    char* name;
};

FileInUse FileInUseNow(s32 slot) {
    FileInUse f;
    f.slot = slot;
    std::memcpy(f.path, SavePathS, sizeof(f.path));
    f.name = SaveFileName;
    return f;
}

// After a file operation that did not happen: the file in use before it stays in use, so that a
// game loaded earlier goes on saving to its own file; with none in use the slot is -2 and the
// path slot 0's.
void FileInUseBack(const FileInUse& f) {
    if (f.slot < 0) {
        SaveSlot = -2;
        PathUse(0);
        return;
    }
    SaveSlot = f.slot;
    std::memcpy(SavePathS, f.path, sizeof(f.path));
    SaveFileName = f.name;
}

const FileEntry& Selected() {
    const FileSelectRecord& r = FileSelectRec;
    const s32 i = r.cursor >= 0 && r.cursor < FILE_LIST_ENTRIES ? r.cursor : 0;
    return r.entries[i];
}

void ErrorPause() {
    MenuStep = 14;
    FileErrorWait = ERROR_FRAMES;
}

void PanelsClear() {
    FileSelectRecord& r = FileSelectRec;
    r.panel.target = 0;
    r.listShown = 0;
    r.listFocus = 0;
    r.dialogShown = 0;
    r.dialogMode2 = 0;
}

void DialogClose(bool sound) {
    FileSelectRecord& r = FileSelectRec;
    r.listFocus = 1;
    r.dialogShown = 0;
    MenuStep = 3;
    if (sound) MenuSe(0x8009);
}

void ListStep(u32 press) {
    FileSelectRecord& r = FileSelectRec;
    if (r.prompt != PROMPT_FULL) r.prompt = PROMPT_FILE;
    if (FileListChanged()) {
        MenuStep = 16;
        return;
    }
    if (press & MENU_BACK) {
        if (FileSelectCaller != 6) return;
        r.listFocus = 0;
        MenuSe(0x8009);
        FileFlowEntered = 0;
        MenuStep = 1;
        r.prompt = PROMPT_CARD;
    } else if (press & MENU_UP) {
        if (r.onNewRow) {
            if (r.count > 0) {
                r.onNewRow = 0;
                r.cursor = static_cast<s8>(r.count - 1);
                MenuSe(0x8000);
            }
        } else if (r.cursor > 0) {
            r.cursor--;
            MenuSe(0x8000);
        }
    } else if (press & MENU_DOWN) {
        if (r.onNewRow) return;
        if (r.cursor >= r.count - 1) {
            r.onNewRow = 1;
        } else {
            r.cursor++;
        }
        MenuSe(0x8000);
    } else if (press & MENU_CONFIRM) {
        if (!r.onNewRow) {
            r.listFocus = 0;
            r.dialogShown = 1;
            r.choice = 1;
            const bool damaged = Selected().damaged != 0;
            r.twoChoices = damaged ? 1 : 0;
            MenuStep = damaged ? 6 : 5;
            MenuSe(0x8001);
            r.prompt = -1;
            VoiceByCharacter(16);
            return;
        }
        FileFlowEntered = 1;
        if (r.canCreate) {
            FileOpStart = NowMs();
            VoiceLanguage = TextLanguage == 0 ? 0 : 1;
            MenuStep = 12;
            r.prompt = -1;
        } else {
            if (FileScan.tenUsed) r.prompt = PROMPT_FULL;
            MenuSe(0x800A);
        }
    }
}

void FileMenuStep(u32 press) {
    FileSelectRecord& r = FileSelectRec;
    r.prompt = PROMPT_LOAD;
    if (FileListChanged()) {
        MenuStep = 1;
        return;
    }
    if (press & MENU_LEFT) {
        MenuCursorBack(r.choice);
    } else if (press & MENU_RIGHT) {
        MenuCursorOn(r.choice, 2);
    } else if (press & MENU_CONFIRM) {
        r.prompt = -1;
        if (r.choice == 0) {
            MenuSe(0x8001);
            FileOpStart = NowMs();
            MenuStep = 13;
        } else if (r.choice == 1) {
            DialogClose(true);
        } else {
            MenuStep = 6;
            r.twoChoices = 1;
            r.choice = 1;
        }
    } else if (press & MENU_BACK) {
        r.prompt = -1;
        DialogClose(false);
    }
}

void QuestionStep(u32 press) {
    FileSelectRecord& r = FileSelectRec;
    r.prompt = Selected().damaged ? PROMPT_DAMAGED : PROMPT_DELETE;
    if (press & MENU_LEFT) {
        MenuCursorBack(r.choice);
    } else if (press & MENU_RIGHT) {
        MenuCursorOn(r.choice, 1);
    } else if (press & MENU_CONFIRM) {
        if (r.choice == 0) {
            MenuSe(0x8001);
            FileOpStart = NowMs();
            MenuStep = 15;
        } else {
            DialogClose(true);
        }
    } else if (press & MENU_BACK) {
        DialogClose(false);
    }
}

// After a file operation has replaced or reset the live progress.
void AfterOperation() {
    AnimalStripsReset();
    MenuRecordsReset();
    FileFlowToOptions();
}

void NewFileStep() {
    FileSelectRecord& r = FileSelectRec;
    if (Waiting()) {
        CardIndicatorSet(1);
        return;
    }
    const s32 slotInUse = SaveSlot;
    SaveSlot = r.device;
    MenuSe(0x8001);
    if (FileCreateNew(slotInUse) != 1) {
        ErrorPause();
        return;
    }
    MenuStep = 10;
    MenuRecordsReset();
    FileFlowToOptions();
    if (FileSelectCaller != 0) r.listShown = r.dialogShown = 0;
}

void LoadStep() {
    FileSelectRecord& r = FileSelectRec;
    if (Waiting()) {
        CardIndicatorSet(2);
        return;
    }
    const FileInUse before = FileInUseNow(SaveSlot);
    SaveSlot = r.device;
    PathUse(Selected().slot);
    // A file that no longer reads as a good save leaves the live state and the file in use.
    SaveImageFromState();
    const s32 read = SaveRead(0);
    if (read != 1) {
        SaveImageToState();
        GameLogWarn("file select: save file %d could not be loaded (%s)", Selected().slot,
                    read == 2 ? "damaged" : read == 3 ? "unreadable" : "missing");
        FileInUseBack(before);
        ErrorPause();
        return;
    }
    SaveAchievementsCheck();
    MenuStep = 10;
    if (FileSelectCaller != 0) r.listShown = r.dialogShown = 0;
    AfterOperation();
}

void DeleteStep() {
    FileSelectRecord& r = FileSelectRec;
    if (Waiting()) {
        CardIndicatorSet(1);
        return;
    }
    const FileInUse before = FileInUseNow(SaveSlot);
    SaveSlot = r.device;
    PathUse(Selected().slot);
    if (kzFileDelete(SavePathS) != KZ_FILE_OK) {
        GameLogWarn("file select: save file %d could not be deleted", Selected().slot);
        FileInUseBack(before); // later saves must not go to the file that was to be deleted
        ErrorPause();
        return;
    }
    CardBusy = CARD_IDLE;
    MenuStep = 9;
    if (before.slot >= 0 && std::strcmp(before.path, SavePathS) != 0) {
        FileInUseBack(before); // another file went: the game in play and its own file stay
    } else {
        ProgressReset();
        SaveSlot = -2;
        PathUse(0);
    }
    AfterOperation();
    r.h.show = 0;
}
} // namespace

void FileSelectEnter() {
    MenuId = FileSelectCaller == 6 ? MENU_FILE_FROM_OPTIONS : MENU_FILE;
    MenuStep = 0;
}

s32 FileListScan(FileScanRecord* record, s32 device) {
    const s32 slotBefore = SaveSlot;
    char pathBefore[sizeof(SavePathS)];
    std::memcpy(pathBefore, SavePathS, sizeof(pathBefore));
    char* const nameBefore = SaveFileName;
    std::memset(record, 0, sizeof(*record));
    record->totalBlocks = 299;
    record->freeBlocks = 225;
    record->scanKind = 9;
    SaveSlot = device;
    s32 good = 0;
    for (s32 slot = 0; slot < SCAN_SLOTS; slot++) {
        PathUse(slot);
        const s32 r = SaveRead(7);
        if (r == 0 || r == 3) continue; // an unreadable file is not offered for formatting
        FileEntry& e = record->list[record->entries++];
        e.slot = static_cast<u8>(slot);
        if (r != 1) {
            e.damaged = 1;
            continue;
        }
        const SaveImage& im = SaveImageBuf;
        e.lastStage = im.lastStage;
        e.character = im.lastChar;
        e.emblems = im.emblemCount;
        const u32 frames = im.playFramesTotal;
        PlayTimeSplit(frames, &e.hours, &e.minutes, &e.seconds);
        e.checksum = im.checksum;
        good++;
    }
    record->tenUsed = good == 10 ? 1 : 0;
    record->deviceState = 1;
    SaveSlot = slotBefore;
    std::memcpy(SavePathS, pathBefore, sizeof(pathBefore));
    SaveFileName = nameBefore;
    return 1;
}

s32 FileListRefresh() {
    FileSelectRecord& r = FileSelectRec;
    SaveImageFromState();
    FileListScan(&FileScan, r.device);
    r.cursor = 0;
    r.onNewRow = 0;
    r.count = FileScan.entries;
    r.freeBlocks = static_cast<u16>(FileScan.freeBlocks);
    r.totalBlocks = static_cast<u16>(FileScan.totalBlocks);
    std::memcpy(r.entries, FileScan.list, sizeof(r.entries));
    if (r.count == FILE_LIST_ENTRIES) {
        r.canCreate = r.allUsed = 0;
    } else if (FileScan.tenUsed) {
        r.canCreate = 0;
        r.allUsed = 1;
    } else {
        r.canCreate = 1;
        r.allUsed = 0;
    }
    r.listShown = 1;
    SaveImageToState();
    return 1;
}

s32 FileListChanged() {
    if (FileCheckCount++ % CHECK_EVERY != 0) return 0;
    const FileSelectRecord& r = FileSelectRec;
    SaveImageFromState();
    FileListScan(&FileScan, r.device);
    SaveImageToState();
    for (s32 i = 0; i < FILE_LIST_ENTRIES; i++)
        if (FileScan.list[i].damaged != r.entries[i].damaged ||
            FileScan.list[i].checksum != r.entries[i].checksum)
            return 1;
    return 0;
}

s32 FileCreateNew(s32 slotInUse) {
    const s32 device = SaveSlot;
    const FileInUse before = FileInUseNow(slotInUse);
    SaveImageFromState(); // the header reads replace the save image
    s32 slot = NEW_SLOT_FIRST;
    for (; slot <= NEW_SLOT_LAST; slot++) {
        PathUse(slot);
        if (SaveRead(7) == 0) break;
    }
    if (slot > NEW_SLOT_LAST) {
        // Nothing was made: the live progress and the file in use stay.
        SaveImageToState();
        FileInUseBack(before);
        GameLogWarn("file select: no free save slot for a new file; nothing was changed");
        return 0;
    }
    // The live state as it was, for a new file that cannot be written (the write keeps the image
    // it meant to write as the state's copy).
    static SaveImage kept;
    kept = SaveImageSpare;
    ProgressReset();
    SaveSlot = device;
    if (SaveImageBuild() == 1) {
        AnimalStripsReset();
        return 1;
    }
    // Nothing was made: the live progress and the file in use stay, as without a free slot.
    SaveImageSpare = kept;
    SaveImageToState();
    FileInUseBack(before);
    GameLogWarn("file select: the new save file could not be written; nothing was changed");
    return 0;
}

void FileFlowReset() {
    MenuStep = 0;
    PlaySubMode = 0;
    FileSelectRec.prompt = -1;
    MenuHintsOn = 1;
}

void FileFlowLeave() {
    VoiceStopAll();
    AdxTaskCreate();
    if (FileSelectCaller != 0 && FileSelectCaller != 6) return;
    FileSelectRec.h.show = 0;
    FileSelectRec.h.active = 0;
    TextFilesLoad();
    if (FileSelectCaller == 6) {
        MenuId = MENU_OPTIONS;
        MenuStep = 1;
        OptionsRec.reentry = 1;
        MusicSelect("advsng_3.adx");
        MusicStart();
    } else {
        ScreenEffectLoad(2);
        MenuId = MENU_TITLE;
        MenuStep = 4;
    }
}

void FileFlowToOptions() {
    if (FileSelectCaller != 6) return;
    OptionsRec.h.show = 1;
    OptionsThemesRefresh(); // the theme entries and their cursor from the loaded unlocks
    ScreenEffectLoad(2);
    ScreenEffectRec.h.show = 1;
}

s32 FileFlowStep() {
    FileSelectRecord& r = FileSelectRec;
    if (CardSlotsMarkUnread() && MenuStep != 0 && MenuStep != 14) {
        PanelsClear();
        FileFlowReset();
        FileListRefresh();
    }
    const u32 press = MenuInput();
    switch (MenuStep) {
    case 0:
        r.panel.target = 0;
        r.h.show = 1;
        r.cardsShown = 1;
        MenuStep = 1;
        break;
    case 1:
    case 2:
        if (MenuStep == 1) {
            r.dialogShown = r.dialogMode2 = 0;
            r.listShown = r.listFocus = 0;
            FileScan.deviceState = -1;
            MenuStep = 2;
        }
        r.devicePresent[0] = r.devicePresent[1] = 1;
        if (FileFlowEntered == 0) {
            FileFlowEntered = 1;
            r.prompt = -1;
            MenuSe(0x8009);
            if (FileSelectCaller == 0) {
                SaveSlot = -2;
                ProgressReset();
            }
            FileFlowLeave();
            break;
        }
        CardSlotReset(r.device);
        FileListRefresh();
        r.listShown = r.listFocus = 1;
        MenuSe(0x8001);
        VoiceByCharacter(12);
        r.cursor = 0;
        r.onNewRow = r.count == 0 ? 1 : 0;
        MenuStep = 3;
        break;
    case 3:
        ListStep(press);
        break;
    case 5:
        FileMenuStep(press);
        break;
    case 6:
        QuestionStep(press);
        break;
    case 9:
        r.listShown = r.listFocus = r.dialogShown = 0;
        MenuStep = 0;
        FileListRefresh();
        r.h.show = 0;
        break;
    case 10:
        FileFlowLeave();
        break;
    case 12:
        NewFileStep();
        break;
    case 13:
        LoadStep();
        break;
    case 14:
        if (--FileErrorWait <= 0) {
            CardBusy = CARD_IDLE;
            PanelsClear();
            FileFlowReset();
            FileListRefresh();
        }
        break;
    case 15:
        DeleteStep();
        break;
    case 16:
        r.prompt = -1;
        MenuStep = 0;
        break;
    default:
        break;
    }
    return 0;
}
