// The highway's road furniture from a small catalogue: guard rails, barriers and posts ("ROBJ",
// "ROBJ_S", "ROBJ_M"; 10 variants), gantries ("POLE"; 3) and chasing arrow boards ("ARROW",
// "ARROWH3"; 2). The variant is the SET rotation x low byte modulo the kind's count; each variant
// has its texture list, model and collision shapes. The objects only count frames for their lamps.
#pragma once
#include "src/gametypes.h"

struct Task;
struct ColliShape;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;
struct DataExportCache;

struct Stg14RoadObjKind {
    s32 count; // variants
    KZS_TEXTURE_LIST* const* texLists;
    const char* const* models;    // the variants' mesh model trees, by export name
    DataExportCache* modelCaches; // their lookups
    const ColliShape* const* shapes;
    const s32* shapeCounts;
};
extern const Stg14RoadObjKind Stg14RoadObjTable[3];

// Catalogue object: action 0 (ARROWH3 255); index = the kind's variant count; byte3 = kind; timer
// = lamp step (one every 6 frames); userWord = frame counter; the model in the 64-byte record
// word, the texture list in the 16-byte one (borrowed).
void Stg14RoadObjCreate(Task* task);  // ROBJ, ROBJ_S, ROBJ_M
void Stg14PoleCreate(Task* task);     // POLE
void Stg14ArrowCreate(Task* task);    // ARROW
void Stg14ArrowH3Create(Task* task);  // ARROWH3
void Stg14RoadObjExec(Task* task);
void Stg14ArrowH3Exec(Task* task);
void Stg14RoadObjDraw(Task* task);
void Stg14PoleDraw(Task* task);
void Stg14ArrowDraw(Task* task);
void Stg14RoadObjFree(Task* task);
// The variant a catalogue object of the kind takes from its SET rotation x.
s32 Stg14RoadObjVariant(s32 kind, s32 rotationX);

// "RBLK": a road block whose three lamps light in turn (a new one every 32 frames; index = the
// lit lamp, byte3 = frame counter).
void RoadBlockCreate(Task* task);
void RoadBlockExec(Task* task);
// The body with its lit lamp; the lit lamp's glow in the third pass.
void RoadBlockDraw(Task* task);
void RoadBlockGlowDraw(Task* task);
// "RLIGHT": a revolving warning lamp (timer = its angle, +384 a frame, held in a time stop),
// drawn as the street's lamp (Stg17RLightDisplay).
void Stg14RLightCreate(Task* task);
void Stg14RLightExec(Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg14RoadObjTextureLists[];
