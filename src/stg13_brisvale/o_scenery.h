// Table-driven scenery of the city stage: SARROW, a sign whose three arrow lamps light in turn
// (drawn only while player 1 is near its front), and TRBACK, a backdrop panel scaled by SET
// parameters 2 and 3. Variant = low byte of rotation x, clamped to the object's table.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct ColliShape;
struct KZS_TEXTURE_LIST;
struct KZS_OBJECT;

// One variant of a scenery table.
struct SceneryVariant {
    u32 flags; // bit 1: own matrix; bit 2: late transform; bit 15: no model
    KZS_TEXTURE_LIST* texList;
    KZS_OBJECT* object;
    const ColliShape* shapes;
    s32 shapeCount;
    TaskRoutine display;
    TaskRoutine execHook;
    KZS_OBJECT* altObject;
};
static_assert(sizeof(SceneryVariant) == 32);

struct SceneryTable {
    const SceneryVariant* variants;
    s32 count;
};

enum : u32 { SCENERY_OWN_MATRIX = 0x2, SCENERY_LATE = 0x4, SCENERY_NO_MODEL = 0x8000 };

void ArrowSignCreate(Task* task);
void BackPanelCreate(Task* task);
void SceneryExec(Task* task);
void SceneryDestroy(Task* task);
void ArrowSignDisplay(Task* task);
void BackPanelDisplay(Task* task);
// Brightness of arrow lamp 0-2 at a frame count: the lit lamp (2 - (frame mod 90) / 30) fades
// in over its first 8 frames while the one after it (order 0, 1, 2, 0) fades out.
f32 ArrowLampBrightness(s32 lamp, u32 frame);
