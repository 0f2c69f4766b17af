// The messenger's text tables, spoken lines and speaker tasks.
#include "src/OBJECT/o_messenger.h"

#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/memmgr.h"
#include "src/random.h"

// Holds the stage and system text tables and opens message windows with lines from them.
// MessengerLoad fills both tables or neither, and MessengerFree has to run before another load.
// MessengerShow makes a small speaker task whose user word receives the window: the task ends
// itself when that word is null again, and ending the task early takes the window with it. The
// system lines need no speaker, as the caller passes its own slot.
MsgTableEntry* MessengerStageTable = nullptr;
s32 MessengerStageCount = -1;
MsgTableEntry* MessengerSysTable = nullptr;
s32 MessengerSysCount = -1;

const char MessengerOutOfRangeText[] = "「死」（メッセージ設定が範囲外なのだ）";
const char MessengerNoText[] = "むふふぅ\n（解説：\bff8080テ\bp0キ\bp1ス\bp2ト\brがない\b80ff80デ\brアル）";

namespace {
const char* const kMessengerFile = "..\\..\\src\\OBJECT\\o_messenger.c";

void TableFree(MsgTableEntry*& table, s32& count, s32 line) {
    if (table) MemFreeG(table, kMessengerFile, line);
    table = nullptr;
    count = -1;
}

//! an empty system entry still needs a text for the window: it shows as an empty page
const char* SysText(s32 index) {
    const char* t = MsgTableText(MessengerSysTable, MessengerSysCount, index);
    return t ? t : "";
}

// Slot of the speaker's window: the task's last record word holds the window task.
Task** OwnerSlot(Task* speaker) {
    return reinterpret_cast<Task**>(&speaker->userWord);
}
} // namespace

s32 MessengerLoad(const char* stageTableName) {
    if (MessengerStageTable || MessengerSysTable) return -1;
    MessengerStageTable = MsgFileLoadFolder(stageTableName, &MessengerStageCount);
    MessengerSysTable = MsgFileLoadFolder("mhsys", &MessengerSysCount);
    if (!MessengerStageTable || !MessengerSysTable) {
        MessengerFree();
        return -1;
    }
    return MessengerStageCount + MessengerSysCount;
}

void MessengerFree() {
    TableFree(MessengerStageTable, MessengerStageCount, 433);
    TableFree(MessengerSysTable, MessengerSysCount, 440);
}

const char* MessengerText(s32 index) {
    return MsgTableText(MessengerStageTable, MessengerStageCount, index);
}

void MsgerDmyTaskExec(Task* task) {
    if (!*OwnerSlot(task)) TaskRelease(task);
}

void MsgerDmyDestroy(Task* task) {
    Task* window = *OwnerSlot(task);
    *OwnerSlot(task) = nullptr;
    // A stored window that is no longer the current one is left alone.
    if (window && window == MsgWinCurrent) TaskRelease(window);
}

Task* MessengerShow(s32 kind, Task* parent, const f32* position, s32 value, s32 index) {
    if (kind == 2) return MessengerSpawn(parent, position, value, index);
    if (kind != 0 && kind != 1) return nullptr;
    Task* speaker = parent ? TaskSpawnChild(TASK_DATA1, MsgerDmyTaskExec, parent)
                           : TaskSpawn(TASK_DATA1, 2, MsgerDmyTaskExec, "MsgerDmyTaskExec");
    if (!speaker) return nullptr;
    speaker->dest = MsgerDmyDestroy;
    // Emptied before the window opens, since both speaker routines read this word as the window
    // pointer.
    speaker->userWord = 0;
    const char* text = MessengerText(index);
    if (!text) text = MessengerNoText;
    if (!MsgWinOpenEx(kind == 0 ? 5 : 1, text, 600, TextLanguage, OwnerSlot(speaker), 0)) {
        TaskRelease(speaker);
        return nullptr;
    }
    return speaker;
}

Task* MessengerSysShow(s32 index, Task** ownerSlot) {
    // Without a table the count is -1, so each index from 0 up lands here and shows the
    // out-of-range text instead of looking into a null table.
    if (index >= MessengerSysCount || index < 0)
        return MsgWinOpenEx(1, MessengerOutOfRangeText, 120, 0, ownerSlot, 0);
    return MsgWinOpenEx(5, SysText(index), 120, TextLanguage, ownerSlot, 0);
}

Task* MessengerSysShowRandom(Task** ownerSlot, s32 index) {
    // The draw is scaled to 0-99 and reduced to 0-3: 16384 gives 50, then 2. It happens before the
    // window test, so a refused call uses up a random number too.
    const s32 r = (s32)((f32)GameRandom() / 32768.0f * 100.0f) % 4;
    if (MsgWinCurrent && (!ownerSlot || !*ownerSlot)) return nullptr;
    if (index + r < MessengerSysCount && index + r >= 0)
        return MsgWinOpenEx(5, SysText(index + r), 120, TextLanguage, ownerSlot, 0);
    return MsgWinOpenEx(1, MessengerOutOfRangeText, 120, 0, ownerSlot, 0);
}
