// The street furniture of the city stage: model props (SBLG, GREEN_B, PALM, SLIDER, BAR, FENCES,
// FENCEL, LAMP, SIGNBOARD) and the table-driven road objects (ROADOBJ, SIGNS, SIGNS_F) whose kind
// the SET record chooses. The road-object tables are also where the wreck pieces that rammed cars
// throw off come from.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct ColliShape;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

// One road-object kind (44 bytes).
struct RoadObjKind {
    u32 flags; // ROADOBJ_*
    KZS_TEXTURE_LIST* texList;
    KZS_OBJECT* object;
    const ColliShape* shapes; // null: no collision
    s32 shapeCount;
    TaskRoutine display; // null: not drawn
    u32 word;
    TaskRoutine execHook; // called every frame when set
    u32 words[3];
};
static_assert(sizeof(RoadObjKind) == 44);
enum : u32 {
    ROADOBJ_KEEP_TRANSFORM = 0x2, // the transform is computed once at creation and kept
    ROADOBJ_EFFECT_STATE = 0x20,  // the renderer's extra state 0x2400 while drawn
    ROADOBJ_HIDDEN = 0x8000,      // not drawn
};
enum : s32 { ROADOBJ_KIND_COUNT = 17, ROADSIGN_KIND_COUNT = 8, ROADDEBRIS_KIND_COUNT = 9 };
// The tables' numbers; their texture lists and objects are empty (they come from the data module:
// RoadObjKindModels).
extern const RoadObjKind RoadObjKinds[ROADOBJ_KIND_COUNT];
extern const RoadObjKind RoadSignKinds[ROADSIGN_KIND_COUNT];
extern const RoadObjKind RoadDebrisKinds[ROADDEBRIS_KIND_COUNT];

// Model props: SBLG, PALM, SLIDER, BAR, FENCES, FENCEL (the model follows the SET name).
void PropCreate(Task* task);
void GreenBCreate(Task* task);
void LampCreate(Task* task);
void LampDraw(Task* task);
void SignboardCreate(Task* task);
void SignboardDraw(Task* task);
// The texture a signboard shows: (rotation x low byte modulo 5) + 5.
s32 SignboardTexture(const Task* task);
// The texture number the signboard's model took at the last SignboardDraw.
u16 SignboardTextureWord();

void RoadObjectCreate(Task* task);
void RoadSignCreate(Task* task);
void RoadObjectExec(Task* task);
void RoadObjectFree(Task* task);
void RoadObjectDraw(Task* task);
void RoadObjectDrawOffset(Task* task);
void RoadObjectDrawStretched(Task* task);
// A record of one of the three tables with its object and texture list from the data module by
// name (a missing one logged once and left empty); other records are given back as they are.
const RoadObjKind* RoadObjKindModels(const RoadObjKind* kind);
// The kind record of a road object (null when it has none).
const RoadObjKind* RoadObjectKindOf(const Task* task);
