// The garden save file "./resource/gd_PC/SAVEDATA/TARVO2B__ALF": a title (in full-width
// characters for the Japanese language setting), an icon block and the garden record, rounded up to whole 8192-byte sectors; and the record's integrity check.
#pragma once
#include "src/gametypes.h"

struct GardenRecord;
struct Task;

enum : s32 {
    GARDEN_IMAGE_RECORD_OFFSET = 12352,
    GARDEN_IMAGE_END = 64172, // zeros from here to the written size
    GARDEN_SECTOR_SIZE = 8192,
    GARDEN_IMAGE_SIZE = GARDEN_SECTOR_SIZE * ((64171 / GARDEN_SECTOR_SIZE) + 1), // 65,536
    GARDEN_READ_SIZE = 0xFC00,
};

extern const char GardenSaveFileName[];
// Set when the garden was read and passed its check, or a new file was written; the visit's save
// is written only then.
extern s32 GardenLoadedSuccessfully;

u32 GardenCheckCompute(const GardenRecord* record);
void GardenCheckMake(GardenRecord* record);
s32 GardenCheckTest(GardenRecord* record);
// buffer: GARDEN_IMAGE_SIZE bytes, zeroed by the caller.
void GardenSaveImageBuild(u8* buffer, const GardenRecord* record);
s32 GardenSaveWrite(s32 slot, GardenRecord* record);
// 1 when the whole record was read (the check is the caller's); 0 and the record untouched else.
s32 GardenSaveRead(s32 slot, GardenRecord* record);

// The garden's quick save (stage hook 7): the live objects stored, then the record of the card
// slot written. 1 on success.
s32 GardenQuickSave(s32 slot);

// The confirmations: tasks "FExec" that read the garden at the start of a visit and write it at
// its end, telling the player through the warning window. The load: a missing file is created
// with a new garden (message 54); a short, unreadable or damaged file gives messages 59 and 61,
// waits for a button and leaves a new garden that is not saved at the end of the visit. The save
// (only after a good load): message 54 while the file is written, 58 when it fails; then the
// progress save; the window closes once it has shown everything and 1000 ms have passed.
// Each start does nothing while the same confirmation is busy.
extern s32 GardenLoadConfirmBusy;
extern s32 GardenSaveConfirmBusy;
extern s32 GardenSaveOtherGarden; // set by a caller after the start: the other record is written
extern s32 GardenSaveDone;        // the garden file was written
extern s32 GardenProgressSaved;   // the progress save was written after it
Task* GardenLoadConfirmStart();
Task* GardenSaveConfirmStart();
void GardenLoadConfirmExec(Task* task);
void GardenSaveConfirmExec(Task* task);

// The warning-window helpers of both confirmations: the window opened once per confirmation
// (*opened notes it) with a show item, optionally a clear item; a text; a wait for a button.
void GardenWarnOpen(s32* opened);
void GardenWarnOpenClear(s32* opened);
void GardenWarnText(const char* text);
void GardenWarnWaitButton();
void GardenWarnClose();
// A card operation's end: the slot's result stored, its busy flag and CardBusy cleared.
void GardenCardReadFinish(s32 slot, s32 result);
void GardenCardWriteFinish(s32 slot, s32 result);

// Garden system message n queued in the warning window when it is open (also logged and noted).
void GardenWarnMessage(s32 n);
// The two card slot records of the visit (both read and write the one garden file of this
// platform): the last operation's busy flag and result, sector size, mounted flag and record.
struct GardenCardSlotRec {
    s32 busy;
    s32 result;
    s32 sectorSize;
    s32 mounted;
    GardenRecord* record;
};
extern GardenCardSlotRec GardenCardSlot[2];
void GardenCardSlotsClear();
void GardenCardMount(s32 slot);
void GardenCardUnmount(s32 slot);
void GardenCardSlotReset(s32 slot);
void GardenCardExit();
// Reads a slot's garden into its record (zeroed first); the other garden's read is marked for
// the other-garden check. 1 on success; a failed read unmounts the slot.
s32 GardenCardLoad(s32 slot);
extern s32 GardenWarnLast[4]; // the last messages shown, newest first
