// The garden save file and the record's check.
#include "src/Pemu/al_save.h"

#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
#include "src/Kzutil/kzfile.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu_main.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/stage_frame.h"
#include "src/task.h"

const char GardenSaveFileName[] = "./resource/gd_PC/SAVEDATA/TARVO2B__ALF";
// Also set when no save existed and a fresh one was written. LoadConfirmDestruct reads it: still 0
// means a new garden is started.
s32 GardenLoadedSuccessfully = 0;
s32 GardenWarnLast[4] = {0, 0, 0, 0};

namespace {
// The check: a reflected 32-bit cyclic check (polynomial 0xEDB88320) from 0xFFFFFFFF, inverted
// at the end. Its four bytes sit at block bytes 0, 2, 5 and 7 (low byte first); bytes 1, 3, 4
// and 6 are random filler.
constexpr s32 kCheckPos[4] = {0, 2, 5, 7};
constexpr s32 kFillPos[4] = {1, 3, 4, 6};

// Each entry is what eight shift steps make of one byte, worked out at compile time so
// GardenCheckCompute takes a byte per step. Entry 128 shifts down to 1 in seven steps and the
// eighth gives 0xEDB88320.
struct CheckTable {
    u32 v[256];
    constexpr CheckTable() : v() {
        for (u32 i = 0; i < 256; ++i) {
            u32 c = i;
            for (s32 k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            v[i] = c;
        }
    }
};
constexpr CheckTable kTable;

// Fills 32 bytes with blanks, then lays the text over them without a terminator. The copy is as
// long as the text, so the text must be no more than 32 bytes.
void PadText(char* out, const char* text) {
    std::memset(out, ' ', 32);
    std::memcpy(out, text, std::strlen(text));
}

// The same text in full-width Shift-JIS characters (letters, digits and blanks, two bytes each),
// padded with full-width blanks to 32 bytes.
void PadTextFullWidth(char* out, const char* text) {
    for (s32 i = 0; i < 32; i += 2) {
        out[i] = static_cast<char>(0x81);
        out[i + 1] = static_cast<char>(0x40);
    }
    // Two bytes a character, so 16 at most. B becomes 0x82 0x61 and 2 becomes 0x82 0x51; a
    // character other than a capital or digit becomes a blank.
    for (s32 i = 0; text[i] && 2 * i + 1 < 32; ++i) {
        const char c = text[i];
        u8 lead = 0x81, trail = 0x40;
        if (c >= 'A' && c <= 'Z') {
            lead = 0x82;
            trail = static_cast<u8>(0x60 + (c - 'A'));
        } else if (c >= '0' && c <= '9') {
            lead = 0x82;
            trail = static_cast<u8>(0x4F + (c - '0'));
        }
        out[2 * i] = static_cast<char>(lead);
        out[2 * i + 1] = static_cast<char>(trail);
    }
}

// The icon block: a fixed 12,288-byte picture of the program's own (a garden-green field with a
// lighter band), 64 x 96 at 16 bits.
void IconBuild(u8* out) {
    // 0x3000 / 2 is 6144 pixels, 64 x 96, each stored low byte first. Rows 0 to 3 of every 24
    // carry the band colour, which makes four bands.
    for (s32 i = 0; i < 0x3000 / 2; ++i) {
        const s32 row = i / 64;
        const u16 c = (row % 24) < 4 ? 0x87F0 : 0x8260;
        out[i * 2] = static_cast<u8>(c);
        out[i * 2 + 1] = static_cast<u8>(c >> 8);
    }
}
} // namespace

void GardenWarnMessage(s32 n) {
    GameLogWarn("garden message %d", static_cast<int>(n));
    AlWarnText(n);
    // Moves from the old end so that no number is overwritten before it is copied.
    for (s32 i = 3; i > 0; --i) GardenWarnLast[i] = GardenWarnLast[i - 1];
    GardenWarnLast[0] = n;
}

GardenCardSlotRec GardenCardSlot[2];

void GardenCardSlotsClear() {
    std::memset(GardenCardSlot, 0, sizeof GardenCardSlot);
    CardBusy = 0;
}

void GardenCardMount(s32 slot) {
    if (slot >= 0 && slot < 2) GardenCardSlot[slot].mounted = 1;
}

void GardenCardUnmount(s32 slot) {
    if (slot >= 0 && slot < 2) GardenCardSlot[slot].mounted = 0;
}

void GardenCardSlotReset(s32 slot) {
    GardenCardUnmount(slot);
}

void GardenCardExit() {
    for (s32 i = 0; i < 2; ++i)
        GardenCardUnmount(i);
    CardBusy = 0;
}

// Reads a slot's garden into its own record and keeps the slot mounted only on success. A 1 means
// the bytes were read; comparing the record's check is a separate step, GardenCheckTest.
s32 GardenCardLoad(s32 slot) {
    if (slot < 0 || slot > 1) {
        GameLogWarn("garden card: slot %d does not exist; nothing is read", static_cast<int>(slot));
        return 0;
    }
    GardenCardSlotRec& c = GardenCardSlot[slot];
    GardenRecord* record = &GardenRecords[slot];
    // Cleared first, so a failed read leaves zeros and not an earlier garden.
    std::memset(record, 0, sizeof *record);
    c.sectorSize = GARDEN_SECTOR_SIZE;
    c.record = record;
    GardenCardMount(slot);
    c.busy = 1;
    c.result = GardenSaveRead(slot, record);
    c.busy = 0;
    if (!c.result) {
        GardenCardUnmount(slot);
        return 0;
    }
    if (record != GardenRecordCurrent()) OtherGardenRead = 1;
    return 1;
}

// Runs over the whole record, the check block included, so that block must be zero at this time;
// otherwise the stored check would enter its own sum.
u32 GardenCheckCompute(const GardenRecord* record) {
    const auto* p = reinterpret_cast<const u8*>(record);
    u32 c = 0xFFFFFFFFu;
    for (s32 i = 0; i < GARDEN_RECORD_SIZE; ++i) c = kTable.v[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

// Must be the last change to a record before it is written, since a later change makes
// GardenCheckTest fail. The filler goes in after the sum and is not covered by it.
void GardenCheckMake(GardenRecord* record) {
    std::memset(record->check, 0, sizeof record->check);
    const u32 v = GardenCheckCompute(record);
    for (s32 i = 0; i < 4; ++i) {
        record->check[kFillPos[i]] = static_cast<u8>(GameRandom());
        // A sum of 0x12345678 puts 0x78 in byte 0, 0x56 in byte 2, 0x34 in byte 5 and 0x12 in byte
        // 7.
        record->check[kCheckPos[i]] = static_cast<u8>(v >> (8 * i));
    }
}

// Takes the stored sum out before zeroing the block as GardenCheckMake did. The block stays zero,
// so the record can be tested once; it needs GardenCheckMake before the next write.
s32 GardenCheckTest(GardenRecord* record) {
    u32 stored = 0;
    for (s32 i = 0; i < 4; ++i) stored |= static_cast<u32>(record->check[kCheckPos[i]]) << (8 * i);
    std::memset(record->check, 0, sizeof record->check);
    return GardenCheckCompute(record) == stored ? 1 : 0;
}

void GardenSaveImageBuild(u8* buffer, const GardenRecord* record) {
    // The Japanese language setting (region 0) gives the title in full-width characters.
    void (*pad)(char*, const char*) = RegionCode == 0 ? PadTextFullWidth : PadText;
    // The two titles fill bytes 0 to 63, the icon bytes 64 to 12351, and the record lies at its
    // fixed offset. Anything outside these is left as the buffer had it.
    pad(reinterpret_cast<char*>(buffer), "ZELVARO 2 BATTLE");
    pad(reinterpret_cast<char*>(buffer) + 32, "PEMU GARDEN DATA");
    IconBuild(buffer + 64);
    std::memcpy(buffer + GARDEN_IMAGE_RECORD_OFFSET, record, GARDEN_RECORD_SIZE);
}

// Writes the file in one call. The record's check must have been made already, as GardenQuickSave
// does. Each way out passes GardenCardWriteFinish, so neither the slot nor CardBusy stays busy.
s32 GardenSaveWrite(s32 slot, GardenRecord* record) {
    if (slot >= 0 && slot < 2) GardenCardSlot[slot].busy = 1;
    CardBusy = 1;
    if (kzFileCheck(GardenSaveFileName) != KZ_FILE_OK && kzFileCheck3(GardenSaveFileName) != KZ_FILE_OK) {
        GameLogWarn("garden save: \"%s\" cannot be created", GardenSaveFileName);
        GardenCardWriteFinish(slot, 0);
        return 0;
    }
    u8* image = static_cast<u8*>(MEM_CALLOC(1, GARDEN_IMAGE_SIZE));
    if (!image) {
        GardenCardWriteFinish(slot, 0);
        return 0;
    }
    GardenSaveImageBuild(image, record);
    const s32 result = kzWriteFile(GardenSaveFileName, image, GARDEN_IMAGE_SIZE);
    MEM_FREE(image);
    GardenCardWriteFinish(slot, result == KZ_FILE_OK ? 1 : 0);
    if (result != KZ_FILE_OK) {
        GameLogWarn("garden save: writing \"%s\" failed", GardenSaveFileName);
        return 0;
    }
    return 1;
}

// On a failure the record is left as it was, because the file goes through a buffer and is copied
// only when long enough.
s32 GardenSaveRead(s32 slot, GardenRecord* record) {
    if (slot >= 0 && slot < 2) GardenCardSlot[slot].busy = 1;
    CardBusy = 1;
    if (kzFileCheck(GardenSaveFileName) != KZ_FILE_OK) {
        GardenCardReadFinish(slot, 0);
        return 0;
    }
    u8* buffer = static_cast<u8*>(MEM_CALLOC(1, GARDEN_READ_SIZE));
    if (!buffer) {
        GardenCardReadFinish(slot, 0);
        return 0;
    }
    s32 got = 0;
    s32 ok = kzReadFileCount(GardenSaveFileName, buffer, GARDEN_READ_SIZE, &got, nullptr) == KZ_FILE_OK;
    if (ok && got < GARDEN_IMAGE_END) {
        GameLogWarn("garden save: \"%s\" holds %d bytes, %d needed", GardenSaveFileName, static_cast<int>(got),
                    static_cast<int>(GARDEN_IMAGE_END));
        ok = 0;
    }
    if (ok) std::memcpy(record, buffer + GARDEN_IMAGE_RECORD_OFFSET, GARDEN_RECORD_SIZE);
    MEM_FREE(buffer);
    GardenCardReadFinish(slot, ok ? 1 : 0);
    return ok ? 1 : 0;
}

s32 GardenQuickSave(s32 slot) {
    // Comes before GardenCheckMake, because a record changed after that call would no longer match
    // its check.
    GardenObjectsStore();
    GardenRecord* record = &GardenRecords[slot == 1 ? 1 : 0];
    if (slot == 0 || slot == 1) GardenCardSlot[slot].sectorSize = GARDEN_SECTOR_SIZE;
    GardenCardMount(slot);
    GardenCheckMake(record);
    const s32 ok = GardenSaveWrite(slot, record);
    if (!ok) GardenCardUnmount(slot);
    return ok;
}

// ---- The confirmations ----
s32 GardenLoadConfirmBusy = 0;
s32 GardenSaveConfirmBusy = 0;
// Asks for the other slot's garden. GardenSaveConfirmStart clears it, so it takes effect when set
// after that call and before the task's first step.
s32 GardenSaveOtherGarden = 0;
// Set once the garden is written, whether or not the progress save that follows succeeds.
s32 GardenSaveDone = 0;
s32 GardenProgressSaved = 0;

namespace {
// The work of a confirmation task; only one of each kind runs at a time.
struct ConfirmWork {
    s32 state;
    s32 windowOpen; // the warning window was opened by this confirmation
    s32 slot;
    u8* buffer;     // the read buffer or the image being written
    f64 notedMs;    // when the write was seen to succeed
    Task* task;
};
ConfirmWork g_load;
ConfirmWork g_save;

constexpr f32 kWarnX = 80.0f, kWarnY = 140.0f, kWarnW = 480.0f, kWarnH = 200.0f;

// Nulls the pointer as well, so the destructors can call it after a state has already freed the
// buffer.
void WorkBufferFree(ConfirmWork& w) {
    if (w.buffer) MEM_FREE(w.buffer);
    w.buffer = nullptr;
}

// Gives back a buffer already held whatever its size; the size counts only for a new one. A caller
// in need of another size frees the old buffer first.
u8* WorkBufferGet(ConfirmWork& w, s32 size) {
    if (!w.buffer) w.buffer = static_cast<u8*>(MEM_CALLOC(1, size));
    return w.buffer;
}

// The message of a failed write (58), then a button.
void WriteFailedWarn(ConfirmWork& w) {
    GardenWarnOpen(&w.windowOpen);
    GardenWarnMessage(58);
    GardenWarnWaitButton();
}

// Builds the record's save image and writes it: -1 while the write runs on, else its result
// (the buffer freed); a failed write is logged and warned of, the card no longer busy.
s32 ImageWrite(ConfirmWork& w, GardenRecord* record) {
    u8* image = WorkBufferGet(w, GARDEN_IMAGE_SIZE);
    // Stands when there is no buffer, so that a lack of memory takes the same path as a failed
    // write.
    s32 r = -4;
    if (image) {
        GardenCheckMake(record);
        GardenSaveImageBuild(image, record);
        r = kzWriteFile(GardenSaveFileName, image, GARDEN_IMAGE_SIZE);
    }
    if (r == -1) return r;
    WorkBufferFree(w);
    if (r != KZ_FILE_OK) {
        GameLogWarn("garden save: writing \"%s\" failed", GardenSaveFileName);
        CardBusy = 0;
        WriteFailedWarn(w);
    }
    return r;
}

// The messages of a failed load: 59 and 61, then a button.
void LoadFailed(ConfirmWork& w) {
    // GardenLoadedSuccessfully is still 0 here, so the task's destructor starts a new garden after
    // the messages.
    CardBusy = 0;
    GardenWarnOpen(&w.windowOpen);
    GardenWarnMessage(59);
    GardenWarnMessage(61);
    GardenWarnWaitButton();
    w.state = 15;
}

// The 15th state of both: wait until the window has shown every queued item.
bool WarnItemsLeft() {
    // A closed or missing window counts as nothing left, so a confirmation without messages is not
    // held up.
    const AlWarnSlot& s = AlWarnSlots[0];
    return s.open && s.window && s.window->itemCount > 0;
}

// Message n with the slot letter put for its %c or %s and the number for its %d. The text is data,
// so it is never used as a format of its own.
void WarnMessageFormatted(s32 n, s32 slot, s32 number) {
    const char* text = AlMsgTableGet(AlWarnTable, n);
    char line[256];
    size_t at = 0;
    // The 12 bytes kept free are the longest number, -2147483648 with its 11 characters, and the
    // closing zero.
    for (const char* p = text ? text : ""; *p && at + 12 < sizeof line; ++p) {
        if (p[0] == '%' && (p[1] == 'c' || p[1] == 's')) {
            line[at++] = slot == 1 ? 'B' : 'A';
            ++p;
        } else if (p[0] == '%' && p[1] == 'd') {
            at += static_cast<size_t>(std::snprintf(line + at, sizeof line - at, "%d", static_cast<int>(number)));
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            line[at++] = '%';
            ++p;
        } else {
            line[at++] = *p;
        }
    }
    line[at] = 0;
    GameLogWarn("garden message %d", static_cast<int>(n));
    GardenWarnText(line);
    for (s32 i = 3; i > 0; --i) GardenWarnLast[i] = GardenWarnLast[i - 1];
    GardenWarnLast[0] = n;
}

void LoadConfirmDestruct(Task* task) {
    AlWarnUsersRelease();
    WorkBufferFree(g_load);
    // Without a successful load the record may hold refused data, so a new garden replaces it
    // here.
    if (!GardenLoadedSuccessfully) GardenRecordNew();
    CardBusy = 0;
    GardenLoadConfirmBusy = 0;
    if (g_load.task == task) g_load.task = nullptr;
}

void SaveConfirmDestruct(Task* task) {
    GardenRunListRemove(task);
    AlWarnUsersRelease();
    WorkBufferFree(g_save);
    GardenSaveConfirmBusy = 0;
    if (g_save.task == task) g_save.task = nullptr;
}

void ConfirmResourcesOpen() {
    AlMsgColourTable[0] = 0xFFFFFFFFu; // the confirmations' texts are opaque white
    AlWarnUsersAdd();
}
} // namespace

void GardenWarnOpen(s32* opened) {
    // The flag belongs to the confirmation, so several messages share one window that is opened
    // once.
    if (!*opened) {
        AlWarnOpen(kWarnX, kWarnY, kWarnW, kWarnH);
        *opened = 1;
    }
    AlWarnShow();
}

void GardenWarnOpenClear(s32* opened) {
    GardenWarnOpen(opened);
    AlWarnClear();
}

void GardenWarnText(const char* text) {
    if (AlWarnSlots[0].open) AlMsgWindowAddText(text ? text : "", AlWarnSlots[0].window, TextLanguage == 0);
}

void GardenWarnWaitButton() {
    if (AlWarnSlots[0].open) AlMsgWindowWaitB(AlWarnSlots[0].window);
}

void GardenWarnClose() {
    AlWarnClose();
}

void GardenCardReadFinish(s32 slot, s32 result) {
    if (slot >= 0 && slot < 2) {
        GardenCardSlot[slot].result = result;
        GardenCardSlot[slot].busy = 0;
    }
    // Cleared even for a slot that does not exist, since GardenSaveRead and GardenSaveWrite raise
    // it for any slot.
    CardBusy = 0;
}

void GardenCardWriteFinish(s32 slot, s32 result) {
    GardenCardReadFinish(slot, result);
}

// An existing file goes through states 4, 5, 6 and 15; a missing one is created and filled by 7,
// 8, 13, 14 and 15. A file call that gives -1 is still running: the function returns with the
// state unchanged and the next call repeats it.
void GardenLoadConfirmExec(Task* task) {
    ConfirmWork& w = g_load;
    GardenRecord* record = GardenRecordCurrent();
    // Several states run in one frame until one waits.
    for (s32 guard = 0; guard < 32; ++guard) {
        switch (w.state) {
        case 0:
            // A new garden is ready before the file is looked at; state 13 writes it when the save
            // has to be created.
            GardenRecordNew();
            w.slot = SelectedCardSlot;
            w.state = (w.slot == 0 || w.slot == 1) ? 1 : 15;
            continue;
        case 1:
            GardenCardSlot[w.slot].sectorSize = GARDEN_SECTOR_SIZE;
            GardenCardMount(w.slot); // unmounted by the module when the first area starts
            w.state = 4;
            continue;
        case 4: {
            const s32 r = kzFileCheck(GardenSaveFileName);
            if (r == KZ_FILE_OK) {
                w.state = 5;
                continue;
            }
            if (r == KZ_FILE_ERR_OPEN) {
                w.state = 7;
                continue;
            }
            if (r == -1) return;
            LoadFailed(w);
            continue;
        }
        case 5: {
            u8* buffer = WorkBufferGet(w, GARDEN_READ_SIZE);
            if (!buffer) {
                LoadFailed(w);
                continue;
            }
            CardBusy = 1;
            s32 got = 0;
            const s32 r = kzReadFileCount(GardenSaveFileName, buffer, GARDEN_READ_SIZE, &got, nullptr);
            if (r == -1) return;
            if (r == KZ_FILE_ERR_OPEN) {
                GardenLoadedSuccessfully = 0;
                w.state = 7;
                continue;
            }
            if (r != KZ_FILE_OK) {
                LoadFailed(w);
                continue;
            }
            if (got < GARDEN_IMAGE_END) {
                // A short file cannot hold a whole garden: refused as a damaged one.
                GameLogWarn("garden save: \"%s\" holds %d bytes, %d needed", GardenSaveFileName,
                            static_cast<int>(got), static_cast<int>(GARDEN_IMAGE_END));
                LoadFailed(w);
                continue;
            }
            w.state = 6;
            continue;
        }
        case 6:
            // Copied before the check is known, since GardenCheckTest works on a record;
            // LoadConfirmDestruct replaces it if the test fails.
            std::memcpy(record, w.buffer + GARDEN_IMAGE_RECORD_OFFSET, GARDEN_RECORD_SIZE);
            GardenCardReadFinish(w.slot, 1);
            WorkBufferFree(w);
            if (GardenCheckTest(record)) {
                // Only after the test, as a repair may change bytes the check covers.
                GardenRecordRepair(record);
                GardenLoadedSuccessfully = 1;
                w.state = 15;
            } else {
                GameLogWarn("garden save: the check of \"%s\" failed", GardenSaveFileName);
                LoadFailed(w);
            }
            continue;
        case 7: {
            CardBusy = 1;
            const s32 r = kzFileCheck3(GardenSaveFileName);
            if (r == -1) return;
            if (r == KZ_FILE_OK) {
                GardenWarnOpen(&w.windowOpen);
                GardenWarnMessage(54); // the file is being created
                w.state = 8;
                continue;
            }
            CardBusy = 0;
            GardenWarnOpen(&w.windowOpen);
            if (r == -9) {
                WarnMessageFormatted(55, w.slot, GARDEN_IMAGE_SIZE / GARDEN_SECTOR_SIZE);
            } else if (r == -8) {
                WarnMessageFormatted(60, w.slot, 0);
            } else {
                GameLogWarn("garden save: \"%s\" cannot be created", GardenSaveFileName);
                GardenWarnMessage(59);
            }
            GardenWarnWaitButton();
            w.state = 15;
            continue;
        }
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            w.state = 13;
            continue;
        case 13: {
            CardBusy = 1;
            const s32 r = ImageWrite(w, record);
            if (r == -1) return;
            w.state = r == KZ_FILE_OK ? 14 : 15;
            continue;
        }
        case 14:
            CardBusy = 0;
            // Nothing was read, but the record in memory is now the one in the file, so the
            // destructor must keep it.
            GardenLoadedSuccessfully = 1;
            w.state = 15;
            continue;
        case 15:
            if (WarnItemsLeft()) return;
            GardenWarnClose();
            // 16 has no case, so a further call before the task is gone does nothing.
            w.state = 16;
            TaskRetire(task);
            return;
        default:
            return;
        }
    }
}

// Null means that a confirmation is already running or that no task could be made; in the second
// case a new garden is set up here, as no destructor will do it.
Task* GardenLoadConfirmStart() {
    if (GardenLoadConfirmBusy) return nullptr;
    GardenLoadConfirmBusy = 1;
    GardenLoadedSuccessfully = 0;
    g_load = {};
    Task* t = StageTaskCreate(2, GardenLoadConfirmExec, "FExec");
    if (!t) {
        GameLogWarn("garden load: no task for the confirmation; a new garden is played");
        GardenRecordNew();
        GardenLoadConfirmBusy = 0;
        return nullptr;
    }
    t->dest = LoadConfirmDestruct;
    g_load.task = t;
    ConfirmResourcesOpen();
    return t;
}

// After the garden is written (states 0, 1, 6, 12, 13, 14) the progress is saved in 16, 23 and 24,
// then 15 and 25 close the window. Saving the other garden skips the progress.
void GardenSaveConfirmExec(Task* task) {
    ConfirmWork& w = g_save;
    for (s32 guard = 0; guard < 32; ++guard) {
        switch (w.state) {
        case 0:
            w.slot = SelectedCardSlot;
            if (GardenSaveOtherGarden) w.slot = w.slot == 1 ? 0 : 1;
            GardenSaveDone = 0;
            GardenProgressSaved = 0;
            w.state = 1;
            continue;
        case 1:
            if (w.slot == 0 || w.slot == 1) GardenCardSlot[w.slot].sectorSize = GARDEN_SECTOR_SIZE;
            w.state = 6;
            continue;
        case 6:
            WorkBufferGet(w, 512);
            w.state = 12;
            continue;
        case 12: {
            CardBusy = 1;
            // State 6's 512 bytes have to go first, or WorkBufferGet would hand them back as the
            // image buffer.
            WorkBufferFree(w);
            const s32 r = ImageWrite(w, GardenSaveOtherGarden ? GardenRecordOther() : GardenRecordCurrent());
            if (r == -1) return;
            if (r != KZ_FILE_OK) {
                w.state = 15;
                continue;
            }
            GardenWarnOpenClear(&w.windowOpen);
            GardenWarnMessage(54);
            // State 25 counts from here, so message 54 stays up for at least 1000 ms.
            w.notedMs = CardClockMs();
            w.state = 13;
            continue;
        }
        case 13:
            w.state = 14;
            continue;
        case 14:
            GardenSaveDone = 1;
            w.state = GardenSaveOtherGarden ? 15 : 16;
            continue;
        case 16:
            CardBusy = 1;
            w.state = 23;
            continue;
        case 23:
            if (SaveWrite(0)) {
                GardenProgressSaved = 1;
                w.state = 24;
            } else {
                CardBusy = 0;
                w.state = 15;
            }
            // Starts the 1000 ms of state 25 anew, after a failed save too.
            w.notedMs = CardClockMs();
            continue;
        case 24:
            // Read before the next line clears it: a value other than 0 or 1 stands for a failed
            // write.
            if (CardBusy != 0 && CardBusy != 1) WriteFailedWarn(w);
            CardBusy = 0; // the progress save has ended (this platform's write does not run on)
            w.state = 15;
            continue;
        case 15:
            w.state = 25;
            continue;
        case 25:
            if (WarnItemsLeft()) return;
            if (CardClockMs() - w.notedMs < 1000.0) return;
            GardenWarnClose();
            w.state = 26;
            TaskRetire(task);
            return;
        default:
            return;
        }
    }
}

Task* GardenSaveConfirmStart() {
    if (GardenSaveConfirmBusy) return nullptr;
    GardenSaveOtherGarden = 0;
    GardenSaveConfirmBusy = 1;
    GardenSaveDone = 0;
    // Emptied before the task exists, so that its first step begins at state 0 with no buffer and
    // no window.
    g_save = {};
    Task* t = StageTaskCreate(2, GardenSaveConfirmExec, "FExec");
    if (!t) {
        GameLogWarn("garden save: no task for the confirmation; nothing is written");
        GardenSaveConfirmBusy = 0;
        return nullptr;
    }
    t->dest = SaveConfirmDestruct;
    g_save.task = t;
    GardenRunListAdd(t);
    ConfirmResourcesOpen();
    return t;
}
