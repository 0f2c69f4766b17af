// Stage 5's field props: timber, grass, scarecrows, fences, dead trees and pumpkins that shake
// when a treasure hunter strikes them (one exec and one display for all), the liftable pumpkin
// PICPUM1 that may free a small animal, and the gravestones that join the level geometry.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;

// Prop models of the stage's prop table.
enum : s32 {
    PROP_TIM = 0,
    PROP_KUSA = 1,
    PROP_KAKASI = 2,
    PROP_FENCES = 3,
    PROP_FENCE = 4,
    PROP_WOODEAD = 5,
    PROP_PPK_SM = 6,
    PROP_PPK_BG = 7,
    PROP_COUNT = 8,
};
// Breathing kinds (common record action byte).
enum : u8 { PROP_BREATH_NONE = 0, PROP_BREATH_PUMPKIN = 1, PROP_BREATH_TREE = 2 };

void PropTimberCreate(Task* task);
void PropGrassCreate(Task* task);
void PropScarecrowCreate(Task* task);
void PropFenceShortCreate(Task* task);
void PropFenceCreate(Task* task);
void PropDeadTreeCreate(Task* task);
void PropPumpkinSmallCreate(Task* task);
void PropPumpkinBigCreate(Task* task);
void ShakePropExec(Task* task);
void ShakePropDisplay(Task* task);
void ShakePropDestroy(Task* task);
// The prop's model number and shake offset.
s32 ShakePropModel(const Task* task);
f32 ShakePropOffset(const Task* task);

void PickPumpkinCreate(Task* task);
void PickPumpkinDisplay(Task* task);
void PickPumpkinDestroy(Task* task);

void GraveStoneCreate(Task* task);
void GraveStoneExec(Task* task);
void GraveStoneDisplay(Task* task);
void GraveStoneDestroy(Task* task);

// The angle frame x rate turns through, wrapped to 16 bits without overflowing however long the
// stage has run.
inline KZS_ANGLE FrameAngle(s32 frame, s32 rate) {
    return (KZS_ANGLE)(((u32)frame * (u32)rate) & 0xFFFFu);
}

// The land flags of the stage's dynamic land by the collision model's reach r (radius + margin):
// none above 20, 0x20000000 above 10, 0x40000000 above 3, else 0x60000000.
u32 Stage05SizeClass(f32 r);
// DynColliAdd with one log line when the list refuses the node; true when it was taken.
bool Stage05LandAdd(u32 flags, KZS_OBJECT* node, Task* owner);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* PumpkinPropTextureLists[];
// Those of the grave stone and of the liftable pumpkin.
extern KZS_TEXTURE_LIST* PumpkinGraveTextureLists[];
extern KZS_TEXTURE_LIST* PumpkinPickTextureLists[];
