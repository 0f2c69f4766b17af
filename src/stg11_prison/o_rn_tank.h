// The tank ("TANK") with its two lock-on valves, which smokes and flashes red once hit and
// explodes when both are shot, and the security camera ("CAM") whose head follows a nearby
// walker and flies off when its target is shot.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    TANK_TARGETS = 2,
    TANK_PIECES = 6, // records of the pieces list it bursts into
    SE_TANK_HIT = 4113,
    SE_TANK_BURST = 4130,
    CAM_TURN_MAX = 128, // pan step a frame
    CAM_WATCH_RANGE = 300,
};

// The tank's record (in its 64-byte record slot).
struct TankWork {
    KZS_VECTOR vel;
    KZS_VECTOR off; // wobble of the tank's top
};
static_assert(sizeof(TankWork) == 24);
static_assert(offsetof(TankWork, off) == 12);

struct DataExportCache;
struct KZS_TEXTURE_LIST;

// What a prison stage draws its tank and camera with. Each texture list is a fixed list, or (null)
// the data module's list by its name; the models come from the data module by name: the tank's
// body and top (mesh models, late), its piece tree, the camera's mount (an object tree, or with
// mountMesh a mesh model drawn late) and its head (a node: its place on the mount and its model).
struct PrisonDeviceLook {
    const char* user; // named in the log when something is missing
    KZS_TEXTURE_LIST* tankTex;
    KZS_TEXTURE_LIST* camTex;
    const char* names[7]; // PRISON_LOOK_* order
    u8 mountMesh;
    u8 enlistOnBreak;       // the camera is enlisted also in the frame its head flies off
    u8 soundAtMount;        // the head's break sound plays at the mount (else at the falling head)
    DataExportCache* cache; // one entry per name
};
enum : s32 {
    PRISON_LOOK_TANK_TEX,
    PRISON_LOOK_TANK_BODY,
    PRISON_LOOK_TANK_TOP,
    PRISON_LOOK_TANK_PIECES,
    PRISON_LOOK_CAM_TEX,
    PRISON_LOOK_CAM_MOUNT,
    PRISON_LOOK_CAM_HEAD,
};
// Stage 11's look (also stage 58's, which places stage 11's objects).
extern const PrisonDeviceLook Stage11DeviceLook;
// The look a tank or camera task draws with: the one its stage's create routine gave it (kept in
// the task's last word), stage 11's without.
const PrisonDeviceLook* PrisonLookOf(const Task* task);
void PrisonLookSet(Task* task, const PrisonDeviceLook* look);

void TankCreate(Task* task);
void TankExec(Task* task);
void TankDisplay(Task* task);
void TankDestroy(Task* task);
void TankTargetExec(Task* task);
TankWork* TankWorkOf(const Task* task);
// The world point of tank target i.
KZS_VECTOR TankTargetPoint(const Task* tank, s32 i);

void CamCreate(Task* task);
void CamExec(Task* task);
void CamDisplay(Task* task);
void CamDestroy(Task* task);
// The head target's exec (stage 9's camera uses it too): a hit sets bit (byte 3) of the parent's
// index byte.
void CamHeadTargetExec(Task* task);
