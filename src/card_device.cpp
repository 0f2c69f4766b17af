// Save device: the progress save file (title line, icon area, save image), immediate and
// queued writes, reads, the per-slot operation state, the busy state other code waits on and
// the save-access indicator.
#include <cstdio>
#include <cstring>

#include "port/achievements.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzfile.h"
#include "src/OBJECT/ef_message.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_save.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/task.h"

CardSlot CardSlots[2];
s32 CardSlotStatus[2];
u8 CardBusy = CARD_IDLE;
u8 CardBusyEnded;
Task* CardCurrentTask;
// The save-access indicator task: made by the session start, the menu mode, the cut-scene mode
// and the memory-card warning when it does not exist; its destructor clears this.
Task* CardIndicatorTask = nullptr;
CardIndicatorView CardIndicator;

namespace {

f64 TimerMs() {
    Timer* timer = Timer::Instance();
    return timer ? timer->ElapsedMs() : 0.0;
}

s32 CardStatusWord;       // the card layer's status word
bool InTaskRelease;       // a write task's destructor is running: no new task is made
char SlotFileName[2][64]; // file a queued write goes to (fixed when it was queued)

const char kTitleWest[] = "ZELVARO 2 BATTLE";
// Full-width "ZELVARO2BATTLE", a full-width space, "emblem count" and padding: 48 bytes.
const u8 kTitleJapanese[48] = {0x82, 0x79, 0x82, 0x64, 0x82, 0x6B, 0x82, 0x75, 0x82, 0x60, 0x82, 0x71,
                               0x82, 0x6E, 0x82, 0x51, 0x82, 0x61, 0x82, 0x60, 0x82, 0x73, 0x82, 0x73,
                               0x82, 0x6B, 0x82, 0x64, 0x81, 0x40, 0x83, 0x47, 0x83, 0x93, 0x83, 0x75,
                               0x83, 0x8C, 0x83, 0x80, 0x90, 0x94, 0x81, 0x40, 0x81, 0x40, 0x81, 0x40};

// Full-width "Saving" and an ellipsis.
const char kSavingJapanese[] = "\x82\x72\x82\x81\x82\x96\x82\x89\x82\x8e\x82\x87\x81\x63";
constexpr f32 kIndicatorScale = 0.7f;
constexpr u32 kIndicatorTextColour = 0xffb0b0ffu;
constexpr u32 kIndicatorBackingColour = 0xff204f60u;

const char* const kIndicatorTexts[6] = {kSavingJapanese, "Saving...",    "Sauvegarde en cours...",
                                        "Guardando...",  "Speichern...", "Salvataggio..."};

bool SlotValid(s32 slot) {
    return slot == 0 || slot == 1;
}

void BlockFree(CardSlot& s, s32 line) {
    if (s.block) MemFreeG(s.block, "card", line);
    s.block = nullptr;
}

// Checks shared by both writes: the file exists or can be made; the slot's block is made anew.
s32 WritePrepare(const char* fileName, const SaveImage* image, s32 slot, s32 line) {
    if (!fileName || !image || !SlotValid(slot)) return -1;
    if (kzFileCheck(fileName) == KZ_FILE_ERR_OPEN && kzFileCheck3(fileName) != KZ_FILE_OK) {
        GameLogWarn("save %s: the file cannot be made", fileName);
        return -1;
    }
    CardSlot& s = CardSlots[slot];
    s.status = 0; // a slot is 1 only from its reset to its next operation
    BlockFree(s, line);
    s.block = static_cast<u8*>(MemCallocG(1, CARD_BLOCK_SIZE, "card", line));
    if (!s.block) {
        GameLogWarn("save %s: no memory for the file image", fileName);
        CardBusy = CARD_ENDED_WRITE;
        return -2;
    }
    CardFileImageFill(s.block, *image);
    return 0;
}

// The write of a queued save: writes the slot's block to the file it was queued for and closes
// the operation. Nothing is written when the operation was closed meanwhile.
void WriteTaskWrite(Task* task) {
    TaskWork16* w = task->work16;
    const s32 slot = static_cast<s32>(w->word[1]) & 1;
    const s32 size = static_cast<s32>(w->word[2]);
    CardSlot& s = CardSlots[slot];
    if (s.block) {
        const s32 result = kzWriteFile(SlotFileName[slot], s.block, size);
        CardCloseOperation(slot, result != KZ_FILE_OK);
        if (result == KZ_FILE_OK) {
            s.state = CARD_STATE_WRITTEN;
        } else {
            BlockFree(s, 1081);
            s.state = CARD_STATE_IDLE;
            CardBusy = CARD_ENDED_WRITE;
        }
    }
    const SaveImage& im = SaveImageBuf;
    if ((im.twoPlayerPlayed[0] & 0x11) == 0x11 && (im.twoPlayerPlayed[1] & 0x11) == 0x11 &&
        (im.twoPlayerPlayed[2] & 0x11) == 0x11)
        AchievementQueueUnlock(0, 13 - 1, QELWAchievement::Instance());
    if (CardCurrentTask == task) CardCurrentTask = nullptr;
    task->dest = nullptr;
}

void WriteTaskExec(Task* task) {
    TaskWork16* w = task->work16;
    if (w->word[0]++ <= 60) return;
    WriteTaskWrite(task);
    TaskRetire(task);
}

//! A write task removed before it wrote (a session end, a shutdown) writes its save at once
//! rather than dropping it.
void WriteTaskDestructor(Task* task) {
    if (task->work16 && CardSlots[task->work16->word[1] & 1].block) {
        InTaskRelease = true;
        WriteTaskWrite(task);
        InTaskRelease = false;
        return;
    }
    if (CardCurrentTask == task) CardCurrentTask = nullptr;
    CardBusy = CARD_IDLE;
}

//! An operation that would free a slot's block while its queued write still waits (a read, a
//! reset by the memory-card screens or the pause menu's slot check) first writes it, so that
//! the save is not lost and a read sees it.
void PendingWriteFinish(s32 slot) {
    Task* task = CardCurrentTask;
    if (!task || !task->work16 || (static_cast<s32>(task->work16->word[1]) & 1) != slot) return;
    if (CardSlots[slot].state != CARD_STATE_QUEUED || !CardSlots[slot].block) return;
    WriteTaskWrite(task);
    TaskRetire(task);
}

void CloseExec(Task* task) {
    TaskRetire(task);
}

// Moves CardBusy to the ended form of its access kind.
void BusyEnd(bool markEnded) {
    switch (CardBusy) {
    case CARD_WRITING:
    case CARD_ENDED_WRITE:
        CardBusy = CARD_ENDED_WRITE;
        break;
    case CARD_READING:
    case CARD_ENDED_READ:
        CardBusy = CARD_ENDED_READ;
        break;
    case CARD_OTHER:
    case CARD_ENDED_OTHER:
        CardBusy = CARD_ENDED_OTHER;
        break;
    default:
        CardBusy = CARD_IDLE;
        if (markEnded) CardBusyEnded = 1;
        break;
    }
}

void SlotFinish(s32 slot, bool markEnded, s32 line) {
    CardSlot& s = CardSlots[slot];
    s.counter[0] = s.counter[1] = 0;
    BlockFree(s, line);
    if (slot == SaveSlot) BusyEnd(markEnded);
}

void IndicatorDraw() {
    const f64 now = CardClockMs ? CardClockMs() : 0.0;
    if (CardBusy == CARD_WRITING && !CardIndicator.shown) {
        CardIndicator.startMs = now;
        CardIndicator.shown = 1;
    } else if (now - CardIndicator.startMs >= 1000.0) {
        CardIndicator.shown = 0;
        CardBusy = CARD_IDLE;
        return;
    }
    if (!CardIndicator.shown) return;
    // Right edge at 608 + 2, top at 50: the backing colour first, the text 2 units up-left.
    CardIndicator.right = 610.0f;
    CardIndicator.top = 50.0f;
    CardIndicator.drawCount++;
    if (MsgCanvas* canvas = CardIndicator.canvas) {
        const f32 left = CardIndicator.right - canvas->width * kIndicatorScale;
        MsgCanvasDraw(canvas, &canvas->shadowColour, left, CardIndicator.top, kIndicatorScale,
                      kIndicatorScale);
        MsgCanvasDraw(canvas, &canvas->textColour, left - 2.0f, CardIndicator.top - 2.0f, kIndicatorScale,
                      kIndicatorScale);
    }
}

void IndicatorDisplay(Task*) {
    if (CardBusy >= 128) return;
    bool active = false;
    for (const CardSlot& s : CardSlots)
        if (s.state >= 1 && s.state <= 4) active = true;
    if (active) IndicatorDraw();
}

} // namespace

f64 (*CardClockMs)() = TimerMs;

void CardTitleFill(char* out, s32 count, s32 languageGroup) {
    if (count < 0) count = 0;
    if (count > 999) count = 999;
    if (languageGroup == 0) {
        std::memcpy(out, kTitleJapanese, 48);
        std::memset(out + 48, ' ', 16);
        char digits[8];
        std::snprintf(digits, sizeof(digits), "%3d", count);
        std::memcpy(out + 48, digits, 3);
        out[51] = static_cast<char>(0x96);
        out[52] = static_cast<char>(0x87);
        out[53] = '\0';
        return;
    }
    std::memset(out, ' ', CARD_TITLE_SIZE);
    std::memcpy(out, kTitleWest, sizeof(kTitleWest) - 1);
    std::memcpy(out + 32, "EMBLEM:", 7);
    char text[16];
    const s32 n = std::snprintf(text, sizeof(text), count > 1 ? "%3d Emblems" : "%3d Emblem", count);
    std::memcpy(out + 39, text, n + 1);
}

void CardFileImageFill(u8* block, const SaveImage& image) {
    CardTitleFill(reinterpret_cast<char*>(block), image.emblemCount, RegionCode);
    std::memcpy(block + CARD_IMAGE_OFFSET, &image, SAVE_IMAGE_SIZE);
}

s32 CardSaveWriteQueued(const char* fileName, const SaveImage* image, s32 slot) {
    const s32 prepared = WritePrepare(fileName, image, slot, 1385);
    if (prepared == -2) return -1;
    if (prepared != 0) return -1;
    CardReadFaultNews(fileName, 0); // a file written afresh has its faults said again
    std::snprintf(SlotFileName[slot], sizeof(SlotFileName[slot]), "%s", fileName);
    if (WriteTaskWithWaiting(slot, CARD_FILE_SIZE, 0) != 0) {
        BlockFree(CardSlots[slot], 1385);
        CardBusy = CARD_ENDED_WRITE;
        return -1;
    }
    CardSlots[slot].state = CARD_STATE_QUEUED;
    CardBusy = CARD_WRITING;
    return 0;
}

s32 CardSaveWriteNow(const char* fileName, const SaveImage* image, s32 slot) {
    const s32 prepared = WritePrepare(fileName, image, slot, 1630);
    if (prepared != 0) return -1;
    CardReadFaultNews(fileName, 0);
    CardSlot& s = CardSlots[slot];
    s.state = CARD_STATE_WRITTEN;
    const s32 result = kzWriteFile(fileName, s.block, CARD_FILE_SIZE);
    BlockFree(s, 1630);
    s.state = CARD_STATE_IDLE;
    if (result != KZ_FILE_OK) {
        GameLogWarn("save %s: the write failed; the old file is kept", fileName);
        CardBusy = CARD_ENDED_WRITE;
        return -1;
    }
    CardBusy = CARD_IDLE;
    return 0;
}

bool CardReadFaultNews(const char* fileName, s32 fault) {
    struct Said {
        char name[64];
        s32 fault;
    };
    static Said said[16];
    static s32 next = 0;
    if (!fileName) return fault != 0;
    Said* known = nullptr;
    for (Said& s : said)
        if (s.name[0] && std::strncmp(s.name, fileName, sizeof(s.name)) == 0) known = &s;
    if (fault == 0) {
        if (known) known->name[0] = 0;
        return false;
    }
    if (known && known->fault == fault) return false;
    if (!known) {
        known = &said[next];
        next = (next + 1) % 16;
        std::snprintf(known->name, sizeof(known->name), "%s", fileName);
    }
    known->fault = fault;
    return true;
}

s32 CardSaveRead(s32 slot, const char* fileName, SaveImage* destination) {
    if (!fileName || !destination || !SlotValid(slot)) return -1;
    if (kzFileCheck(fileName) != KZ_FILE_OK) {
        CardReadFaultNews(fileName, 0);
        return -1;
    }
    PendingWriteFinish(slot);
    CardSlot& s = CardSlots[slot];
    s.status = 0;
    BlockFree(s, 2108);
    s.block = static_cast<u8*>(MemCallocG(1, CARD_BLOCK_SIZE, "card", 2108));
    s32 got = 0, more = 0;
    if (!s.block || kzReadFileCount(fileName, s.block, CARD_FILE_SIZE, &got, &more) != KZ_FILE_OK) {
        if (CardReadFaultNews(fileName, 1)) GameLogWarn("save %s: cannot be read", fileName);
        BlockFree(s, 2239);
        CardBusy = CARD_ENDED_READ;
        return -3; // there, but not readable now: never taken for a free slot
    }
    if (got == 0) {
        BlockFree(s, 2239);
        CardReadFaultNews(fileName, 0);
        return -1; // an empty file is a save not made yet
    }
    if (got != static_cast<s32>(CARD_FILE_SIZE) || more) {
        if (CardReadFaultNews(fileName, more ? 3 : 2))
            GameLogWarn("save %s: %s; the file is damaged", fileName, more ? "too long" : "truncated");
        BlockFree(s, 2239);
        return -2;
    }
    s.state = CARD_STATE_READING;
    s.copySize = SAVE_IMAGE_SIZE;
    std::memcpy(destination, s.block + CARD_IMAGE_OFFSET, SAVE_IMAGE_SIZE);
    CardBusy = CARD_IDLE;
    s.state = CARD_STATE_IDLE;
    BlockFree(s, 2239);
    return 0;
}

s32 WriteTaskWithWaiting(s32 slot, s32 size, s32) {
    if (!SlotValid(slot) || size < 0 || size > static_cast<s32>(CARD_BLOCK_SIZE)) return -1;
    Task* task = TaskSpawn(TASK_WORK16, 0, WriteTaskExec, "WriteTaskWithWaiting");
    if (!task || !task->work16) {
        if (task) TaskRelease(task);
        return -1;
    }
    task->work16->word[0] = 0;
    task->work16->word[1] = static_cast<u32>(slot);
    task->work16->word[2] = static_cast<u32>(size);
    task->dest = WriteTaskDestructor;
    if (!CardCurrentTask) CardCurrentTask = task;
    return 0;
}

void CardCloseOperation(s32 slot, s32 failed) {
    if (!SlotValid(slot)) return;
    CardSlot& s = CardSlots[slot];
    s.counter[0] = s.counter[1] = 0;
    BlockFree(s, 1003);
    if (failed) {
        CardBusy = CARD_ENDED_WRITE;
        if (SaveWriteQueuedFlag) SaveImagePrev = SaveImagePrev2;
    } else {
        CardBusy = CARD_IDLE;
    }
    SaveWriteQueuedFlag = 0;
    s.state = CARD_STATE_IDLE;
    if (!InTaskRelease) TaskSpawn(0, 0, CloseExec, "CardCloseOperationExec");
}

s32 CardSlotReset(s32 slot) {
    if (!SlotValid(slot)) return -1;
    PendingWriteFinish(slot);
    SlotFinish(slot, true, 708);
    CardSlot& s = CardSlots[slot];
    s.status = 1;
    s.state = CARD_STATE_IDLE;
    s.counter[0] = s.counter[1] = 0;
    BlockFree(s, 791);
    CardBusyEnded = 0;
    return 0;
}

void CardSlotFinish(s32 slot) {
    if (!SlotValid(slot)) return;
    PendingWriteFinish(slot);
    SlotFinish(slot, false, 816);
}

s32 CardSlotQuery(CardSlotInfo* out, s32 slot) {
    if (!out || !SlotValid(slot)) return -1;
    const CardSlot& s = CardSlots[slot];
    *out = CardSlotInfo{0, 0, {s.counter[0], s.counter[1]}, s.status};
    return 0;
}

s32 CardSlotsMarkUnread() {
    const s32 changed = CardSlotStatus[0] != 1 || CardSlotStatus[1] != 1;
    CardSlotStatus[0] = CardSlotStatus[1] = 1;
    CardStatusWord = 0;
    return changed;
}

void CardRelease() {
    if (CardIndicatorTask) TaskRelease(CardIndicatorTask);
    CardIndicatorTask = nullptr;
    CardSlotStatus[0] = CardSlotStatus[1] = 0;
    MsgCanvasFree(CardIndicator.canvas);
    CardIndicator = CardIndicatorView{};
}

void CardIndicatorSet(u8 value) {
    if (!CardIndicatorTask) return;
    CardBusy = value;
    CardIndicatorTask->disp = nullptr;
    IndicatorDraw();
}

s32 GardenSaveListed(s32) {
    return 0;
}

// The garden save is usable when its file reads whole and its record passes the garden's check
// (a missing, short or damaged file would only give a new garden). The busy state is left as it
// was: the read marks it only for its own length.
s32 GardenSaveUsable(s32 slot) {
    GardenRecord* record = static_cast<GardenRecord*>(MEM_CALLOC(1, sizeof(GardenRecord)));
    if (!record) return 0;
    const u8 busy = CardBusy;
    const s32 usable = GardenSaveRead(slot, record) && GardenCheckTest(record) ? 1 : 0;
    CardBusy = busy;
    MEM_FREE(record);
    return usable;
}

const char* CardIndicatorText(s32 language) {
    if (language < 0 || language > 5) language = 1;
    return kIndicatorTexts[language];
}

void CardIndicatorExec(Task* task) {
    if (task->disp) return;
    // The text is rebuilt for the current language; its canvas lives in the 16-byte record.
    if (!task->work16) task->work16 = TaskWork16New();
    CardIndicator.text = CardIndicatorText(TextLanguage);
    MsgCanvasFree(CardIndicator.canvas);
    CardIndicator.canvas = MsgCanvasCreate(CardIndicator.text, TextLanguage, -1, -1);
    if (MsgCanvas* canvas = CardIndicator.canvas) {
        canvas->scaleX = canvas->scaleY = kIndicatorScale;
        canvas->textColour = kIndicatorTextColour;
        canvas->shadowColour = kIndicatorBackingColour;
    }
    task->disp = IndicatorDisplay;
}

void CardIndicatorDestructor(Task* task) {
    if (CardIndicatorTask == task) CardIndicatorTask = nullptr;
    CardIndicator.text = nullptr;
    MsgCanvasFree(CardIndicator.canvas);
    CardIndicator.canvas = nullptr;
}

void CardSaveFinish() {
    if (Task* task = CardCurrentTask) {
        WriteTaskWrite(task);
        TaskRetire(task);
    }
    if (CardBusy == CARD_WRITING) CardBusy = CARD_IDLE;
}
