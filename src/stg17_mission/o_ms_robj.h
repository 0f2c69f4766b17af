// Road objects of the city street: one SET kind (ROBJ) for a catalogue of street furniture
// (signs, signals, barriers, railings, fences, posts), POLEOBJ for the gantries over the road, and
// the breakable lamp that one gantry carries as a child. Parameter 1 picks the record (clamped
// to the catalogue and stored back); the record brings model, textures, collision, display and an
// optional update that blinks, runs a three-lamp signal, leans over when hit (B), or breaks into
// flying pieces and paper (C toward the player through a hittable part, D by attack, E the pole
// lamp) and leaves a stub or is gone for good.
//
// TaskData1: index = hit mask and broken state (ROBJ_HIT, ROBJ_HIT_P2, ROBJ_DONE, ROBJ_STUB; for
// a pole: bit n = lamp n broken), kept in the SET status user byte across culling; timer =
// frames since the hit; byte3 = the lamp's row. The catalogue header rides in the TaskWork16 slot,
// the lean (0..1) in the TaskWork56 slot and the lean speed in the spare word; the optional
// placement matrix in the TaskWork64 slot. The destructor clears them all.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct ColliShape;
struct CrashPart;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

enum : u32 {
    ROBJ_F_TREE = 0x4,      // draw the whole model tree
    ROBJ_F_PAPER = 0x8,     // the break also throws paper
    ROBJ_F_EXTRA = 0x10,    // extra breaking sound (D) or glow on the signal lamps (L)
    ROBJ_F_MATRIX = 0x2,    // keep a precomputed placement matrix
    ROBJ_F_NODRAW = 0x8000,
};
enum : u8 {
    ROBJ_HIT = 0x01,
    ROBJ_HIT_P2 = 0x02,
    ROBJ_DONE = 0x40, // break effects done
    ROBJ_STUB = 0x80,
};

struct RoadObjRecord;
using RoadObjUpdate = void (*)(Task* task, TaskData1* d, const RoadObjRecord* record);

struct RoadObjRecord {
    u32 flags;
    KZS_TEXTURE_LIST* texList;
    KZS_OBJECT* node; // the model is the node's; its first child and that child's sibling are lamps
    const ColliShape* shapes;
    s32 shapeCount;
    void (*display)(Task* task);
    RoadObjUpdate update;
    const void* breakRecord; // RoadObjBreak, or the child table of the pole with a lamp
    s32 breakCount;
    u32 spare;
};
static_assert(sizeof(RoadObjRecord) == 40);

struct RoadObjBreak {
    KZS_TEXTURE_LIST* stubTexList;
    void* stubModel; // null: nothing stays
    const CrashPart* pieces;
    s32 pieceCount;
    u32 hideStub; // 0: draw the stub
};
static_assert(sizeof(RoadObjBreak) == 20);

struct RoadObjChildRow {
    f32 offset[3];
    f32 params[3];
    void (*create)(Task* task);
};
static_assert(sizeof(RoadObjChildRow) == 28);

struct RoadObjTable {
    const RoadObjRecord* records;
    u32 count;
};
static_assert(sizeof(RoadObjTable) == 8);

// The catalogues of the street: ROBJ (21 records), POLEOBJ (3) and the pole lamp (1).
extern const RoadObjTable Stg17RoadObjTable;
extern const RoadObjTable Stg17PoleObjTable;
extern const RoadObjTable Stg17PoleLampTable;

// Points for breaking or knocking over a road object.
inline constexpr s32 ROBJ_POINTS = 20;
inline constexpr s32 ROBJ_PAPER_SHEETS = 8;

// The record's spare word: ROBJ_ARENA marks the street arena's chunk-model twins (their C break
// is silent, their D break also takes the status hit bit).
enum : u32 { ROBJ_ARENA = 0x1 };

// The updates of the catalogues (B lean, C break through a hittable part, D break by attack, E
// the pole lamp, F the pole that carries lamps).
void RoadObjUpdateB(Task* task, TaskData1* d, const RoadObjRecord* r);
void RoadObjUpdateC(Task* task, TaskData1* d, const RoadObjRecord* r);
void RoadObjUpdateD(Task* task, TaskData1* d, const RoadObjRecord* r);
void RoadObjUpdateE(Task* task, TaskData1* d, const RoadObjRecord* r);
void RoadObjUpdateF(Task* task, TaskData1* d, const RoadObjRecord* r);
// The creation of a road object of a catalogue: the cull test, DecoObjExec and the set-up.
void RoadObjCreateFrom(Task* task, const RoadObjTable* table);
void Stg17RoadObjCreate(Task* task);
void Stg17PoleObjCreate(Task* task);
void Stg17PoleLampCreate(Task* task);
// The exec of table decorations (also stage 22's KAZ3 and stage 24's KAZOBJ): the cull test,
// then the record's update, or the collision enlisted when the record has none.
void DecoObjExec(Task* task);
// The same without the cull test (the pole lamp rides on its pole).
void DecoObjExecNoCull(Task* task);
void Stg17RoadObjFree(Task* task);

const RoadObjTable* RoadObjTableOf(const Task* task);
const RoadObjRecord* RoadObjRecordOf(const Task* task);
f32 RoadObjLean(const Task* task);
// The record index of a parameter: truncated, clamped to 0..count-1.
s32 RoadObjIndexClamp(f32 parameter, u32 count);

// How a road-object table draws (stage 17's meshes through the late list, the street arena's
// chunk models at once): its placement (the matrix pushed; false: nothing is drawn), a node's
// model (nothing without one) and a node's model at the node's offset in a colour.
struct RoadObjLook {
    bool (*place)(Task* task, const RoadObjRecord* r, KZS_ANGLE extraY);
    void (*draw)(const KZS_OBJECT* node);
    void (*drawTinted)(const KZS_OBJECT* node, u32 colour);
};
// A post, turned by its node's own yaw when nodeTurn (not drawn with ROBJ_F_NODRAW).
void RoadObjShowPost(Task* task, const RoadObjLook& look, bool nodeTurn);
// A sign: leaning while it is hit (index set); at rest its two lamp children blink in turn.
void RoadObjShowSign(Task* task, const RoadObjLook& look);
// The two as a record's display routine, in a table's look.
template <const RoadObjLook& L, bool NodeTurn>
void RoadObjPostDisplay(Task* task) {
    RoadObjShowPost(task, L, NodeTurn);
}
template <const RoadObjLook& L>
void RoadObjSignDisplay(Task* task) {
    RoadObjShowSign(task, L);
}

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg17RoadObjTextureLists[];
