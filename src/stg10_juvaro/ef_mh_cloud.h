// The cloud layer of the rocket ride ("CloudExec"): 16 flat sheets and 80 puffs in a column
// around the camera, streaming down at a constant speed, fading in and out at the column's top
// and bottom; puffs near the centre are pushed aside. The rocket makes it once, 241 frames into
// its ride, and frees it with itself.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

struct MhCloudPuff {
    f32 x, y, z; // relative to the column's centre
    u32 colour;
    f32 width, height;
    f32 fade; // 0-1
};
static_assert(sizeof(MhCloudPuff) == 28);

struct MhCloudSheet {
    f32 x, y, z;
    s32 yaw;
    s32 spin; // added to yaw every frame
    u32 colour;
    s16 du, dv; // UV offset of the sheet's texture
};
static_assert(sizeof(MhCloudSheet) == 28);

struct MhCloudWork {
    MhCloudPuff* puffs;
    s32 puffCount;
    MhCloudSheet* sheets;
    s32 sheetCount;
    Task** owner; // the caller's pointer to this task (cleared by the destructor)
};

enum : s32 {
    MH_CLOUD_PUFFS = 80,
    MH_CLOUD_SHEETS = 16,
    MH_CLOUD_FLOOR = 2180, // the column's centre never goes below this height
    MH_CLOUD_HALF = 2500,  // half height of the column
};

// The layer around point (x and z kept; y follows screen 0's camera), stored into *owner; null
// without player 1 or when a record cannot be had.
Task* MhCloudCreate(const KZS_VECTOR* point, Task** owner);
// A puff somewhere in the column of radius r (top: at the top of it).
void MhCloudPuffInit(MhCloudPuff* puff, f32 r, s32 top);
void CloudExec(Task* task);
void MhCloudDisplay(Task* task);
void MhCloudDestroy(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* CloudTextureLists[];
