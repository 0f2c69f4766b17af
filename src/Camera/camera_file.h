// Camera files and placements: the stage's camera-set records (a mode, an adjust, a stack
// level and an area each) and the camera-line networks, loaded at stage init; when a screen's
// player enters an area the record's mode is set at its level of that screen's camera stack,
// and leaving a sphere or box area releases it again.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmath.h"

struct CameraSetRecord {
    s32 mode;   // camera mode id; 0 = empty; 17 and 27 are collision volumes
    s32 adjust; // adjust id set with the mode
    s32 level;  // stack level; records added at run time carry 1
    s32 area;   // 1 sphere, 2 gate, 3 box; others never trigger
    KZS_VECTOR centre;
    s32 ang[3];
    KZS_VECTOR size; // box half extents; gate half width and height; sphere: z = squared radius
    KZS_VECTOR camPos;
    u32 unused64[2];
    s32 roll;
    KZS_VECTOR point; // target or reference point
    s32 fov;          // ASHLAND field of view in degrees; SPACE flags
    s32 fovSpeed;     // ASHLAND field-of-view speed; SPACE collision switch
    u32 unused96[6];
    f32 dist;
    f32 height;
    u32 unused128[6];
};
static_assert(sizeof(CameraSetRecord) == 152);
static_assert(offsetof(CameraSetRecord, centre) == 16 && offsetof(CameraSetRecord, size) == 40);
static_assert(offsetof(CameraSetRecord, roll) == 72 && offsetof(CameraSetRecord, dist) == 120);

struct CameraLineRecord {
    KZS_VECTOR point;  // where the player is
    f32 capture;       // how far from a segment the player may be
    KZS_VECTOR camPos; // camera position for this node
    f32 spare;
    s16 links[6]; // neighbouring nodes, -1 none
    s16 next;     // following node of the chain, -1 end
    u8 active;    // 0: the network ignores this node
    u8 offset;    // add the player's offset from the network
};
static_assert(sizeof(CameraLineRecord) == 48);
static_assert(offsetof(CameraLineRecord, links) == 32 && offsetof(CameraLineRecord, active) == 46);

enum : u32 {
    CAMERA_SET_COMMON_BYTES = 65536,
    CAMERA_SET_CHAR_BYTES = 16384,
    CAMERA_LINE_BYTES = 16384,
    CAMERA_PACK_HEADER_BYTES = 32,
};
enum : s32 {
    CAMERA_SET_REGIONS = 3,
    CAMERA_AREA_SPHERE = 1,
    CAMERA_AREA_GATE = 2,
    CAMERA_AREA_BOX = 3,
};

// Region boundaries: start of region 0, 1, 2 and the end of region 2.
extern CameraSetRecord* CameraSetRegion[CAMERA_SET_REGIONS + 1];
extern u8 CameraLineBuf[2][CAMERA_LINE_BYTES];
extern s32 CameraLineSize[2]; // loaded bytes of each line buffer, -1 when none

void CameraFilesLoad();
void CameraSetSwap(s32 region);
void CameraLineSwap(void* buffer, s32 size);
CameraSetRecord* CameraSetFreeEntry();
CameraSetRecord* CameraSetAddCollision(const s32* words10);
void CameraSetClearAdded();
void CameraPlacementScan();
void CameraPlacementLeave(s32 s);
void CameraPlacementRegion(s32 region, s32 s);
s32 CameraAreaSphere(const CameraSetRecord* record, const KZS_VECTOR* player);
s32 CameraAreaGate(const CameraSetRecord* record, const KZS_VECTOR* prev, const KZS_VECTOR* player);
s32 CameraAreaBox(const CameraSetRecord* record, const KZS_VECTOR* player);
// Records of a region (0 when the region is not loaded).
s32 CameraSetRegionCount(s32 region);
// The box frame of an area (world from local) and its inverse; either may be null.
void CameraAreaFrame(const CameraSetRecord* record, KZS_MATRIX* frame, KZS_MATRIX* inv);
