// The garden save file and the record's check.
#include "src/Pemu/al_save.h"

#include <cstring>

#include "src/Kzutil/kzfile.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/random.h"

const char GardenSaveFileName[] = "./resource/gd_PC/SAVEDATA/TARVO2B__ALF";
s32 GardenLoadedSuccessfully = 0;
s32 GardenWarnLast[4] = {0, 0, 0, 0};

namespace {
// The check: a reflected 32-bit cyclic check (polynomial 0xEDB88320) from 0xFFFFFFFF, inverted
// at the end. Its four bytes sit at block bytes 0, 2, 5 and 7 (low byte first); bytes 1, 3, 4
// and 6 are random filler.
constexpr s32 kCheckPos[4] = {0, 2, 5, 7};
constexpr s32 kFillPos[4] = {1, 3, 4, 6};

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

void PadText(char* out, const char* text) {
    std::memset(out, ' ', 32);
    std::memcpy(out, text, std::strlen(text));
}

// The icon block: a fixed 12,288-byte picture of the program's own (a garden-green field with a
// lighter band), 64 x 96 at 16 bits.
void IconBuild(u8* out) {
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

s32 GardenCardLoad(s32 slot) {
    if (slot < 0 || slot > 1) {
        GameLogWarn("garden card: slot %d does not exist; nothing is read", static_cast<int>(slot));
        return 0;
    }
    GardenCardSlotRec& c = GardenCardSlot[slot];
    GardenRecord* record = &GardenRecords[slot];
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

u32 GardenCheckCompute(const GardenRecord* record) {
    const auto* p = reinterpret_cast<const u8*>(record);
    u32 c = 0xFFFFFFFFu;
    for (s32 i = 0; i < GARDEN_RECORD_SIZE; ++i) c = kTable.v[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

void GardenCheckMake(GardenRecord* record) {
    std::memset(record->check, 0, sizeof record->check);
    const u32 v = GardenCheckCompute(record);
    for (s32 i = 0; i < 4; ++i) {
        record->check[kFillPos[i]] = static_cast<u8>(GameRandom());
        record->check[kCheckPos[i]] = static_cast<u8>(v >> (8 * i));
    }
}

s32 GardenCheckTest(GardenRecord* record) {
    u32 stored = 0;
    for (s32 i = 0; i < 4; ++i) stored |= static_cast<u32>(record->check[kCheckPos[i]]) << (8 * i);
    std::memset(record->check, 0, sizeof record->check);
    return GardenCheckCompute(record) == stored ? 1 : 0;
}

void GardenSaveImageBuild(u8* buffer, const GardenRecord* record) {
    PadText(reinterpret_cast<char*>(buffer), "ZELVARO 2 BATTLE");
    PadText(reinterpret_cast<char*>(buffer) + 32, "PEMU GARDEN DATA");
    IconBuild(buffer + 64);
    std::memcpy(buffer + GARDEN_IMAGE_RECORD_OFFSET, record, GARDEN_RECORD_SIZE);
}

s32 GardenSaveWrite(s32, GardenRecord* record) {
    CardBusy = 1;
    if (kzFileCheck(GardenSaveFileName) != KZ_FILE_OK && kzFileCheck3(GardenSaveFileName) != KZ_FILE_OK) {
        GameLogWarn("garden save: \"%s\" cannot be created", GardenSaveFileName);
        CardBusy = 0;
        return 0;
    }
    u8* image = static_cast<u8*>(MEM_CALLOC(1, GARDEN_IMAGE_SIZE));
    if (!image) {
        CardBusy = 0;
        return 0;
    }
    GardenSaveImageBuild(image, record);
    const s32 result = kzWriteFile(GardenSaveFileName, image, GARDEN_IMAGE_SIZE);
    MEM_FREE(image);
    CardBusy = 0;
    if (result != KZ_FILE_OK) {
        GameLogWarn("garden save: writing \"%s\" failed", GardenSaveFileName);
        return 0;
    }
    return 1;
}

s32 GardenSaveRead(s32, GardenRecord* record) {
    CardBusy = 1;
    if (kzFileCheck(GardenSaveFileName) != KZ_FILE_OK) {
        CardBusy = 0;
        return 0;
    }
    u8* buffer = static_cast<u8*>(MEM_CALLOC(1, GARDEN_READ_SIZE));
    if (!buffer) {
        CardBusy = 0;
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
    CardBusy = 0;
    return ok ? 1 : 0;
}

s32 GardenQuickSave(s32 slot) {
    GardenObjectsStore();
    GardenRecord* record = &GardenRecords[slot == 1 ? 1 : 0];
    GardenCheckMake(record);
    return GardenSaveWrite(slot, record);
}

void GardenLoadConfirm() {
    GardenLoadedSuccessfully = 0;
    GardenRecordNew();
    GardenRecord* record = GardenRecordCurrent();
    const s32 slot = SelectedCardSlot;
    if (kzFileCheck(GardenSaveFileName) != KZ_FILE_OK) {
        // Missing: created at once with the new garden.
        GardenWarnMessage(54);
        GardenCheckMake(record);
        if (GardenSaveWrite(slot, record)) {
            GardenLoadedSuccessfully = 1;
        } else {
            GardenWarnMessage(58);
        }
        return;
    }
    GardenRecord* read = static_cast<GardenRecord*>(MEM_CALLOC(1, sizeof(GardenRecord)));
    if (!read) return;
    s32 ok = GardenSaveRead(slot, read);
    if (ok && !GardenCheckTest(read)) {
        GameLogWarn("garden save: the check of \"%s\" failed", GardenSaveFileName);
        ok = 0;
    }
    if (ok) {
        std::memcpy(record, read, sizeof *record);
        GardenRecordRepair(record);
        GardenLoadedSuccessfully = 1;
    } else {
        GardenWarnMessage(59);
        GardenWarnMessage(61);
        GardenRecordNew(); // the garden is played as a new one and not saved
    }
    MEM_FREE(read);
}

s32 GardenSaveConfirm() {
    if (!GardenLoadedSuccessfully) {
        GameLogWarn("garden save: skipped, the garden was not loaded");
        return 0;
    }
    GardenRecord* record = GardenRecordCurrent();
    GardenCheckMake(record);
    if (!GardenSaveWrite(SelectedCardSlot, record)) {
        GardenWarnMessage(58);
        return 0;
    }
    return 1;
}
