// The race camera: eight camera records, one per race slot, each moved by its own routine (the
// introduction over the start line, the follow camera on the course's camera cells, the results
// camera), the course's race camera file of cells, and the camera-cell editor (a debug tool).
#pragma once
#include <cstddef>

#include "src/Camera/camera.h"
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    RACE_CAMERA_RECORDS = 8,
    RACE_CAMERA_CELLS = 160,
    RACE_CAMERA_CELL_BYTES = 96,
    RACE_CAMERA_POS_CELLS = 64,
    RACE_CAMERA_POS_CELL_BYTES = 116,
    RACE_CAMERA_BUFFER = RACE_CAMERA_CELLS * RACE_CAMERA_CELL_BYTES + RACE_CAMERA_POS_CELLS * RACE_CAMERA_POS_CELL_BYTES,
};

struct RaceCameraRecord;
typedef void (*RaceCameraRoutine)(s32 index);

struct RaceCameraRecord {
    CameraWorkRec view; // handed to the screen that shows the record
    RaceCameraRoutine routine;
    u8 index;
    u8 pad;
    s16 cell; // current camera cell, -1 before the first
    f32 t;    // stage parameter
    u16 stage;
    u16 stage2;
    u16 lookMode;
    s16 lookFrames;
    KZS_VECTOR look;
    KZS_VECTOR lookVel;
    u16 posMode;
    s16 posFrames;
    KZS_VECTOR pos;
    KZS_VECTOR posVel;
    KZS_VECTOR posOffset;
};

// One camera cell as the race reads it (the file's 96-byte record).
struct RaceCameraCell {
    u8 valid; // 0 ends the list
    u8 lookMode; // 0 fixed, 1 move, 2 chase
    u8 posMode;  // 0 fixed, 1 move, 2 parallel
    u8 unused3[5];
    KZS_VECTOR look;
    u32 unused20[5];
    KZS_VECTOR pos;
    KZS_VECTOR vel; // move: velocity; parallel: offset from the look-at point
    s32 frames;     // move frames
    u32 unused68;
    u32 unused72[4];
    u32 unused88;
    f32 trigger; // course progress at which the cell takes over
};
static_assert(sizeof(RaceCameraCell) == RACE_CAMERA_CELL_BYTES);
static_assert(offsetof(RaceCameraCell, look) == 8 && offsetof(RaceCameraCell, pos) == 40);
static_assert(offsetof(RaceCameraCell, frames) == 64 && offsetof(RaceCameraCell, trigger) == 92);

extern RaceCameraRecord RaceCameraRecords[RACE_CAMERA_RECORDS];
extern s16 RaceCameraShown[4];   // the record each screen shows
extern s32 RaceCameraRequest;    // a cheering player's record, -1 none
extern Task* RaceCameraManager;  // "ALR_CameraManager", or null
extern u8 RaceCameraBuffer[RACE_CAMERA_BUFFER];

// Once per race: the manager, the screens' user camera, the records and the course's file.
void RaceCameraManagerCreate(s32 camera);
// Reads "PemuRaceCam" + stem + ".bin" into the buffer (at most its size) and converts the cells;
// the number of valid cells before the first invalid one.
s32 LoadRaceCameraFile(s32 camera);
const RaceCameraCell* RaceCameraCellAt(s32 index); // null past the list
void RaceCameraFollow(s32 index);
// One follow step of record index (the move-mode velocity only when asked); false without a
// creature in the record's slot.
bool RaceCameraFollowStep(s32 index, bool velocity);
// Hands the record's look-at point and position to its game camera part.
void RaceCameraWrite(RaceCameraRecord& r);
void RaceCameraResults(s32 index);

// ---- The camera-cell editor ----
// A debug tool: with the in-game debug switch on, player 1 holding button bit 0x200 as the race
// camera is made gives record 0 the editor's follow routine and opens the "FREE MOVE" menu. Player
// 2's pad moves the free camera; player 1's menu input walks the menus.
struct RaceCamEditMenu;
typedef void (*RaceCamEditRoutine)(s32 item);
struct RaceCamEditItem {
    const char* label;
    const RaceCamEditMenu* submenu;
    RaceCamEditRoutine routine;
};
struct RaceCamEditMenu {
    const char* title;
    const RaceCamEditMenu* parent;
    RaceCamEditRoutine open;
    const RaceCamEditItem* items;
    s32 count;
};
extern const RaceCamEditMenu RaceCamMenuFreeMove, RaceCamMenuEditData, RaceCamMenuEditCell, RaceCamMenuCamPos,
    RaceCamMenuTarget;

enum : s32 {
    RACE_CAMEDIT_MENU = 0,       // walking the menus
    RACE_CAMEDIT_CHOOSE_PATH = 1, // stepping through the cells
    RACE_CAMEDIT_CHOOSE_POS = 2,  // stepping through the position cells
    RACE_CAMEDIT_TRIGGER = 3,     // editing the current cell's trigger
};

struct RaceCamEditor {
    Task* task; // "ALR_CameraEditor" while the editor is open
    const RaceCamEditMenu* menu;
    s32 cursor;
    s32 mode;   // RACE_CAMEDIT_*
    s32 kind;   // the current cell's list: 0 cells, 1 position cells
    s32 current; // the current cell, -1 none
    s32 camera;  // the course's camera file index
    KZS_VECTOR pos; // the free camera
    s32 pitch, yaw;
    RaceCameraCell cells[RACE_CAMERA_CELLS];
    s32 cellCount;
    u8 posCells[RACE_CAMERA_POS_CELLS][RACE_CAMERA_POS_CELL_BYTES];
    s32 posCellCount;
};
extern RaceCamEditor RaceCamEdit;
extern s32 RaceCamMenuResult; // the editor's menu result word

void RaceCamEditListsClear();
// The cell list (up to the first invalid cell) and the position-cell list from the buffer.
void RaceCamEditListsBuild();
// Sorts the cell list by trigger and writes both lists back into the buffer.
void RaceCamEditSortSave();
void RaceCamEditOpen();
void RaceCamEditClose();
// The follow routine without the move-mode velocity; while the editor is open the record shows
// the free camera, or the cell being chosen.
void RaceCamEditFollow(s32 index);
// The look-at point of the free camera (10 ahead along its heading).
KZS_VECTOR RaceCamEditLook();
