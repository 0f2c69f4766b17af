// Road objects of the city street (see o_ms_robj.h).
#include "src/stg17_mission/o_ms_robj.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stg17_mission/ef_ms_paper.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Angle units per degree: a full turn is 65536 units, and 65536 / 360 = 182.04445, so 25 degrees
// come to about 4551 units.
constexpr f32 kDeg = 182.04445f;

f32 R() {
    return (f32)GameRandom() / 32768.0f;
}

// ---- stage data ----
KZS_TEXTURE_NAME g_robjNames[4] = {{"nox128_ce002", 0, nullptr}, {"nox128_ce008", 0, nullptr},
                                   {"nox64_ce041", 0, nullptr},  {"nox64_rh001", 0, nullptr}};
KZS_TEXTURE_LIST g_robjTex = {g_robjNames, 4};
KZS_TEXTURE_NAME g_paperNames[1] = {{"nox128_ce007", 0, nullptr}};
KZS_TEXTURE_LIST g_paperTex = {g_paperNames, 1};
KZS_TEXTURE_NAME g_glowNames[1] = {{"nox64_rh019", 0, nullptr}};
KZS_TEXTURE_LIST g_glowTex = {g_glowNames, 1};
DataExportCache g_paperModel;

// The catalogues' model trees, stub and pieces come from the data module: each creation points
// the records' nodes at the module's trees (a node stays without a model where the module lacks
// one, and draws nothing), and the breaks take their pieces from the pieces tree.
enum : s32 { ROBJ_NODES = 21, POLE_NODES = 3, NODE_COUNT = ROBJ_NODES + POLE_NODES + 1 };
// Must keep the same order as g_nodes, because NodesFromModule pairs name i with node i; swapping
// two names would give two records each other's model.
const char* const kNodeNames[NODE_COUNT] = {
    "meshobject_stg17_robj00",   "meshobject_stg17_robj01",   "meshobject_stg17_robj02",
    "meshobject_stg17_robj03",   "meshobject_stg17_robj04",   "meshobject_stg17_robj05",
    "meshobject_stg17_robj06",   "meshobject_stg17_robj07",   "meshobject_stg17_robj08",
    "meshobject_stg17_robj09",   "meshobject_stg17_robj10",   "meshobject_stg17_robj11",
    "meshobject_stg17_robj12",   "meshobject_stg17_robj13",   "meshobject_stg17_robj14",
    "meshobject_stg17_robj15",   "meshobject_stg17_robj16",   "meshobject_stg17_robj17",
    "meshobject_stg17_robj18",   "meshobject_stg17_robj19",   "meshobject_stg17_robj20",
    "meshobject_stg17_poleobj0", "meshobject_stg17_poleobj1", "meshobject_stg17_poleobj2",
    "meshobject_stg17_polelamp"};
DataExportTable<NODE_COUNT> g_trees = {kNodeNames, "stage 17 road object"};
DataExportCache g_stubCache, g_piecesCache;
// Shared by every object of these catalogues. The records hold addresses into this array, so its
// elements may be refilled but must not move.
KZS_OBJECT g_nodes[NODE_COUNT] = {};
// The break records' stub mark: a stub stays (its model is the module's "mesh_stg17_robj_stub").
u8 g_stubStays = 1;

KZS_MESH_MODEL* StubModel() {
    return static_cast<KZS_MESH_MODEL*>(
        DataExportOnce(&g_stubCache, "mesh_stg17_robj_stub", "stage 17 road object"));
}

constexpr ColliShape Sphere(f32 x, f32 y, f32 z, f32 r) {
    return {0, COLLI_FORM_SPHERE, 0, 0, 0, {x, y, z}, r, 0.0f, 0.0f, 0, {0, 0, 0}};
}
constexpr ColliShape Shape(u8 form, f32 x, f32 y, f32 z, f32 a, f32 b, f32 c) {
    return {0, form, 0, 0, 0, {x, y, z}, a, b, c, 0, {0, 0, 0}};
}
// Point i of 0..6 on a straight slope from (-82.5, 38.5, -155.5) to (156, 0.5, 83). For i = 3, t
// is 0.5 and the sphere sits at (36.75, 19.5, -36.25). The mirrored form swaps x and z, giving
// (-36.25, 19.5, 36.75).
constexpr ColliShape CurvePoint(s32 i, bool mirrored) {
    const f32 t = (f32)i / 6.0f;
    const f32 x = -82.5f + (156.0f + 82.5f) * t, y = 38.5f + (0.5f - 38.5f) * t, z = -155.5f + (83.0f + 155.5f) * t;
    return mirrored ? Sphere(z, y, x, 13.0f) : Sphere(x, y, z, 13.0f);
}
const ColliShape kCurve[7] = {CurvePoint(0, false), CurvePoint(1, false), CurvePoint(2, false), CurvePoint(3, false),
                              CurvePoint(4, false), CurvePoint(5, false), CurvePoint(6, false)};
const ColliShape kCurveMirror[7] = {CurvePoint(0, true), CurvePoint(1, true), CurvePoint(2, true), CurvePoint(3, true),
                                    CurvePoint(4, true), CurvePoint(5, true), CurvePoint(6, true)};
const ColliShape kPost15 = Shape(COLLI_FORM_CAPSULE, 0.0f, 15.0f, 0.0f, 8.0f, 15.0f, 0.0f);
const ColliShape kPost25 = Shape(COLLI_FORM_CAPSULE, 0.0f, 25.0f, 0.0f, 8.0f, 25.0f, 0.0f);
const ColliShape kPost35 = Shape(COLLI_FORM_CAPSULE, 0.0f, 35.0f, 0.0f, 8.0f, 35.0f, 0.0f);
const ColliShape kPostLow = Shape(COLLI_FORM_CAPSULE, 0.0f, 3.75f, 0.0f, 10.0f, 15.0f, 0.0f);
const ColliShape kBoard = Shape(COLLI_FORM_SLOPE, 0.0f, 17.5f, 0.0f, 30.0f, 17.5f, 5.0f);
const ColliShape kBoardSmall = Shape(COLLI_FORM_SLOPE, 0.0f, 0.0f, 0.0f, 10.0f, 20.0f, 5.0f);
const ColliShape kBin = Shape(COLLI_FORM_BOX, 0.0f, 10.0f, 0.0f, 7.0f, 10.0f, 7.0f);
const ColliShape kBox9 = Shape(COLLI_FORM_BOX, 0.0f, 9.0f, 0.0f, 5.0f, 9.0f, 5.0f);
const ColliShape kRail = Shape(COLLI_FORM_BOX, 0.0f, 9.0f, 0.0f, 10.0f, 9.0f, 50.0f);
const ColliShape kGantry0[4] = {Shape(COLLI_FORM_CAPSULE, -55.0f, 53.0f, 0.0f, 5.0f, 38.0f, 0.0f),
                                Shape(COLLI_FORM_CAPSULE, 55.0f, 53.0f, 0.0f, 5.0f, 38.0f, 0.0f),
                                Shape(COLLI_FORM_BOX, -30.0f, 75.0f, 0.0f, 20.0f, 15.0f, 1.0f),
                                Shape(COLLI_FORM_BOX, -30.0f, 57.5f, 0.0f, 20.0f, 2.5f, 3.5f)};
const ColliShape kGantry1[5] = {Shape(COLLI_FORM_CAPSULE, -105.0f, 53.0f, 0.0f, 5.0f, 38.0f, 0.0f),
                                Shape(COLLI_FORM_CAPSULE, 105.0f, 53.0f, 0.0f, 5.0f, 38.0f, 0.0f),
                                Shape(COLLI_FORM_BOX, -65.0f, 77.5f, 0.0f, 35.0f, 15.0f, 3.0f),
                                Shape(COLLI_FORM_BOX, 75.0f, 77.5f, 0.0f, 35.0f, 15.0f, 3.0f),
                                Shape(COLLI_FORM_BOX, -65.0f, 60.0f, 0.0f, 35.0f, 2.5f, 11.0f)};
const ColliShape kGantry2[3] = {Shape(COLLI_FORM_CAPSULE, -55.0f, 53.0f, 0.0f, 5.0f, 38.0f, 0.0f),
                                Shape(COLLI_FORM_CAPSULE, 55.0f, 53.0f, 0.0f, 5.0f, 38.0f, 0.0f),
                                Shape(COLLI_FORM_BOX, 0.0f, 57.5f, 0.0f, 55.0f, 2.5f, 9.0f)};
const ColliShape kLampBox = Shape(COLLI_FORM_BOX, 0.0f, 15.0f, 0.0f, 25.0f, 15.0f, 3.0f);

// One pool for all break records: each takes the first pieceCount entries, so a 4-piece break uses
// the same leading pieces as the 12-piece one.
CrashPart g_pieces[12] = {}; // filled from the module's pieces tree at each creation

// Runs at the start of each creation, before the records are used. The piece texture list is
// decided anew each time: if g_robjTex does not hold its textures now, the pieces get a null list
// until a later creation finds it loaded.
void NodesFromModule() {
    for (s32 i = 0; i < NODE_COUNT; i++)
        StageNodeFromTree(&g_nodes[i], g_trees.Object(i));
    StagePartsFromTree(g_pieces, 12,
                       static_cast<const KZS_OBJECT*>(DataExportOnce(
                           &g_piecesCache, "meshobject_stg17_robj_pieces", "stage 17 road object")),
                       TexListHoldsTexture(&g_robjTex) ? &g_robjTex : nullptr); // pieces drawn only with it
}

// In the break records the address of g_stubStays only serves as a non-null mark; Broken and
// DrawStub test the pointer, while the mesh that is drawn comes from StubModel.
const RoadObjBreak kBreak12 = {&g_robjTex, &g_stubStays, g_pieces, 12, 0};
const RoadObjBreak kBreak6 = {&g_robjTex, &g_stubStays, g_pieces, 6, 0};
const RoadObjBreak kBreak1 = {&g_robjTex, &g_stubStays, g_pieces, 1, 0};
const RoadObjBreak kBreak5 = {&g_robjTex, &g_stubStays, g_pieces, 5, 0};
const RoadObjBreak kBreak4 = {&g_robjTex, &g_stubStays, g_pieces, 4, 0};
// The null stub mark makes Broken retire the object once its timer has run out, instead of leaving
// a stub behind.
const RoadObjBreak kBreakNoStub = {&g_robjTex, nullptr, g_pieces, 12, 0};
const RoadObjBreak kBreakLamp = {&g_robjTex, &g_stubStays, g_pieces, 8, 0};

bool Place(Task* task, const RoadObjRecord* r, KZS_ANGLE extraY);
void DrawMesh(const KZS_OBJECT* node);
void DrawAtNode(const KZS_OBJECT* node, u32 colour);
// Bundles this street's placing and drawing functions so that RoadObjShowPost and RoadObjShowSign
// can run with another set. Place must leave one matrix pushed when it returns true, and
// drawTinted must accept a null node.
const RoadObjLook kLook = {Place, DrawMesh, DrawAtNode};
constexpr TaskRoutine DisplayP = RoadObjPostDisplay<kLook, true>;
constexpr TaskRoutine DisplayP2 = RoadObjPostDisplay<kLook, false>;
constexpr TaskRoutine DisplayS = RoadObjSignDisplay<kLook>;
void DisplayL(Task* task);
void DisplayBR(Task* task);
void DisplayCH(Task* task);

// The row is picked by the object's scale.x. The update routine decides how the break pointer is
// read: as a RoadObjBreak for C, D and E, as child rows for F. A row without an update routine
// just enlists its collision each frame.
const RoadObjRecord kRobj[21] = {
    {0x01, &g_robjTex, &g_nodes[0], kCurve, 7, DisplayS, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[1], kCurveMirror, 7, DisplayS, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[2], kCurveMirror, 7, DisplayS, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[3], kCurve, 7, DisplayS, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[4], nullptr, 0, DisplayP, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[5], &kPost15, 1, DisplayS, RoadObjUpdateB, nullptr, 0, 0},
    {0x00, &g_robjTex, &g_nodes[6], &kPost15, 1, DisplayS, RoadObjUpdateB, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[7], &kBoard, 1, DisplayL, RoadObjUpdateC, &kBreak12, 1, 0},
    {0x01, &g_robjTex, &g_nodes[8], &kBoardSmall, 1, DisplayL, RoadObjUpdateC, &kBreak6, 1, 0},
    {0x0D, &g_robjTex, &g_nodes[9], &kBin, 1, DisplayBR, RoadObjUpdateD, &kBreak1, 1, 0},
    {0x01, &g_robjTex, &g_nodes[10], &kPost35, 1, DisplayP, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[11], &kPostLow, 1, DisplayBR, RoadObjUpdateD, &kBreak5, 1, 0},
    {0x09, &g_robjTex, &g_nodes[12], &kBox9, 1, DisplayBR, RoadObjUpdateC, &kBreak4, 1, 0},
    {0x09, &g_robjTex, &g_nodes[13], &kBox9, 1, DisplayBR, RoadObjUpdateC, &kBreak4, 1, 0},
    {0x11, &g_robjTex, &g_nodes[14], &kRail, 1, DisplayL, RoadObjUpdateD, &kBreakNoStub, 1, 0},
    {0x01, &g_robjTex, &g_nodes[15], &kPost25, 1, DisplayS, RoadObjUpdateB, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[16], &kPost25, 1, DisplayS, RoadObjUpdateB, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[17], nullptr, 0, DisplayS, RoadObjUpdateB, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[18], nullptr, 0, DisplayP, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[19], nullptr, 0, DisplayP2, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[20], &kPost25, 1, DisplayP, nullptr, nullptr, 0, 0},
};

// The offset is in the pole's own space and turns with its heading. The zero parameters become the
// lamp's scale, so the lamp picks record 0 of its table.
const RoadObjChildRow kPoleChildren[1] = {{{6.8f, 59.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, Stg17PoleLampCreate}};

const RoadObjRecord kPole[3] = {
    {0x01, &g_robjTex, &g_nodes[21], kGantry0, 4, DisplayP, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[22], kGantry1, 5, DisplayP, nullptr, nullptr, 0, 0},
    {0x01, &g_robjTex, &g_nodes[23], kGantry2, 3, DisplayP, RoadObjUpdateF, kPoleChildren, 1, 0},
};

const RoadObjRecord kPoleLamp[1] = {
    {0x01, &g_robjTex, &g_nodes[24], &kLampBox, 1, DisplayCH, RoadObjUpdateE, &kBreakLamp, 1, 0},
};

// ---- the three borrowed task words ----
void TableSet(Task* task, const RoadObjTable* table) {
    // The table pointer in work16 is what RoadObjRecordOf starts from on every update and draw, so
    // it has to be stored before either runs.
    SlotSet(task->work16, table);
}
void LeanSet(Task* task, f32 v) {
    SlotSet(task->work56, v);
}
f32 LeanSpeed(const Task* task) {
    // The lean speed lives in the spare word and the lean itself in work56; RoadObjUpdateB changes
    // both together.
    return SlotAs<f32>(task->spare);
}
void LeanSpeedSet(Task* task, f32 v) {
    SlotSet(task->spare, v);
}
KZS_MATRIX* Matrix(const Task* task) {
    return SlotAs<KZS_MATRIX*>(task->work64);
}

// The street's records carry mesh models, the arena twins' chunk models.
f32 ModelRadius(const RoadObjRecord* r) {
    // A missing record, node or model yields 0, so a hit part or paper sheet is then placed at the
    // object's base height.
    if (!r || !r->node || !r->node->model) return 0.0f;
    // The arena bit decides which model type the untyped pointer is cast to; with the wrong bit
    // the radius would be read from the wrong structure.
    if (r->spare & ROBJ_ARENA) return static_cast<const KZS_CHUNK_MODEL*>(r->node->model)->radius;
    return static_cast<const KZS_MESH_MODEL*>(r->node->model)->radius;
}

void Enlist(Task* task) {
    // Records without shapes get no collision attached in Setup, so such objects may pass through
    // here with nothing to enlist.
    if (task->data1 && task->data1->colli) ColliEnlist(task);
}

bool AttackHit(Task* task) {
    if (!task->data1 || !task->data1->colli) return false;
    ColliHitCursorReset();
    const ColliHit* h = ColliHitByAttack(task);
    // A hit entry without a counterpart does not count as an attack.
    return h && h->other;
}

// Shared by all creations. It stores the table, fixes the record index, attaches collision, builds
// the optional matrix and restores the saved state; Stg17RoadObjFree undoes the matrix and saves
// the state again.
void Setup(Task* task, const RoadObjTable* table) {
    TaskData1* d = task->data1;
    TableSet(task, table);
    task->dest = Stg17RoadObjFree;
    const s32 i = RoadObjIndexClamp(d->scale.x, table->count);
    // The clamped index is written back so that scale.x names a valid row from now on: with 21
    // records, a parameter of 40 becomes 20.
    d->scale.x = (f32)i;
    const RoadObjRecord* r = &table->records[i];
    if (r->shapes && r->shapeCount > 0) ColliAttach(task, r->shapes, r->shapeCount, 4);
    task->disp = r->display;
    // The matrix is built once from position and heading, and Place then uses it in place of
    // data1, so moving such an object later would not move its drawing. If the allocation fails no
    // matrix is stored and Place works from position and heading.
    if (r->flags & ROBJ_F_MATRIX) {
        auto* m = static_cast<KZS_MATRIX*>(MEM_ALLOC(sizeof(KZS_MATRIX)));
        if (m) {
            *m = kzUnitMatrix;
            kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
            if (d->ang[1]) kzRotateY(m, d->ang[1]);
            SlotSet(task->work64, m);
        }
    }
    // Takes back the state that Stg17RoadObjFree saved, so an object broken earlier comes back
    // with a nonzero index and is not scored again.
    if (task->setStatus) d->index = task->setStatus->userByte;
}

// Effects and end of a broken C, D or E object.
void Broken(Task* task, TaskData1* d, const RoadObjRecord* r, char kind) {
    const auto* b = static_cast<const RoadObjBreak*>(r->breakRecord);
    // The first 8 calls only count the timer up, with the effects fired on the first of them; from
    // the ninth call on the object becomes a stub or is retired.
    if (d->timer < 8) {
        // The done bit lets score, sounds and pieces happen once. An object that arrives with it
        // already set, from its saved state or from RoadObjUpdateE, goes through the countdown
        // silently.
        if (!(d->index & ROBJ_DONE)) {
            // Score and sounds need the hit bit; an index that is nonzero for another reason still
            // throws its pieces, but without points or sound.
            if (d->index & ROBJ_HIT) {
                ScoreAdd(ROBJ_POINTS);
                if (!(kind == 'C' && (r->spare & ROBJ_ARENA))) SeStart(8, nullptr, 0, 0);
                if (kind == 'D' && (r->flags & ROBJ_F_EXTRA)) SeStart(10, nullptr, 0, 0);
                if (kind == 'E') SeStart(11, nullptr, 0, 0);
            }
            if (b) {
                KZS_ANGLE rot[3] = {0, 0, 0};
                // The height is sampled from 1 unit above the base, and the pieces get it as their
                // ground level. The angles the call takes along are not used afterwards.
                const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, rot);
                KZS_VECTOR v = {0.0f, 0.8f, 0.0f};
                // C and E pieces fly towards the player chosen by the P2 bit, D pieces straight
                // up. With the player 30 units away along +x at equal height, the direction is (1,
                // 0, 0) and the velocity (0.6, 0.8, 0).
                if (kind != 'D') {
                    const TaskData1* p = PlayerData1Tbl[(d->index & ROBJ_HIT_P2) ? 1 : 0];
                    if (p) {
                        KZS_VECTOR to = {p->pos.x - d->pos.x, p->pos.y - d->pos.y, p->pos.z - d->pos.z};
                        const f32 len = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
                        // A player exactly at the object's position has no direction; the test
                        // avoids dividing by zero and keeps the plain upward velocity.
                        if (len > 0.0f) v = {to.x / len * 0.6f, to.y / len * 0.6f + 0.8f, to.z / len * 0.6f};
                    }
                }
                CrashPiecesBlast(&d->pos, 0, b->pieces, b->pieceCount, 0.7f, 1.0f, &v, ground, 0x8070, 0.0f);
                if (r->flags & ROBJ_F_PAPER) {
                    const f32 rad = ModelRadius(r);
                    for (s32 n = 0; n < ROBJ_PAPER_SHEETS; n++) {
                        // Sideways speed lies within 0.19 either way and upward speed between 1.01
                        // and 1.39.
                        const KZS_VECTOR pv = {(R() - 0.5f) * 0.38f, (R() - 0.5f) * 0.38f + 1.2f,
                                               (R() - 0.5f) * 0.38f};
                        s32 spin[3];
                        // Each spin is at most 0.085 degrees either way, which is about 15 angle
                        // units after truncation.
                        for (s32& s : spin)
                            s = (s32)((R() - 0.5f) * 0.17f * kDeg);
                        // Starting at 3 times the sideways velocity puts each sheet already out on
                        // the side it will fly to, up to 0.57 units from the centre.
                        const KZS_VECTOR at = {d->pos.x + 3.0f * pv.x, d->pos.y + 0.38f * rad, d->pos.z + 3.0f * pv.z};
                        const KZS_ANGLE ang[3] = {0, 0, 0};
                        PaperSheetSpawn(
                            &at, ang, d->pos.y, &pv, spin, &g_paperTex,
                            DataChunkModelOnce(&g_paperModel, "object_stg17_paper", "paper sheet"));
                    }
                }
            }
            d->index |= ROBJ_DONE;
            // Records the broken lamp in its pole's index, one bit per child row: row 0 sets 0x01.
            // The bound of 8 keeps the bit inside a byte. RoadObjUpdateE reads the same bit when a
            // lamp is made again for that pole.
            if (kind == 'E' && task->parent && task->parent->data1 && d->byte3 < 8)
                task->parent->data1->index |= (u8)(1u << d->byte3);
        }
        d->timer++;
        return;
    }
    // The stub enlists its collision here on each call, because the callers enlist only while the
    // timer is below 8; this way it is not entered twice in a frame.
    if (b && b->stubModel) {
        d->index |= ROBJ_STUB;
        Enlist(task);
        return;
    }
    SetObjectRetireNoRespawn(task);
}

} // namespace

// A sign that tips over when hit instead of breaking. Index 0 means standing; the first hit sets
// it to 1 and gives the points, and since it does not go back to 0 here, later hits score nothing.
void RoadObjUpdateB(Task* task, TaskData1* d, const RoadObjRecord*) {
    if (d->index == 0) {
        if (AttackHit(task)) {
            d->index = 1;
            ScoreAdd(ROBJ_POINTS);
            SeStart(9, nullptr, 0, 0);
        }
    }
    if (d->index != 0) {
        // Speed decays by 1 percent and gains 0.008 per call. From rest the first call gives speed
        // 0.008 and lean 0.008, the second speed 0.01592 and lean 0.02392, so the fall
        // accelerates.
        f32 speed = LeanSpeed(task) * 0.99f + 0.008f;
        f32 lean = RoadObjLean(task) + speed;
        // Lean stays in 0..1. At either end the speed is turned back with 70 percent of its size,
        // and the steady 0.008 then pushes the sign towards 1 again, so the bounces die out at
        // full lean.
        if (lean > 1.0f) {
            lean = 1.0f;
            speed = -std::fabs(speed) * 0.7f;
        } else if (lean < 0.0f) {
            lean = 0.0f;
            speed = std::fabs(speed) * 0.7f;
        }
        LeanSet(task, lean);
        LeanSpeedSet(task, speed);
        // The index doubles as a dust timer: it climbs from 1 and stops at 60, with a 30 percent
        // chance of dust on each step. It must remain nonzero, as that is also what marks the sign
        // as knocked over.
        if (d->index < 60) {
            d->index++;
            if (R() < 0.3f) {
                const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
                const KZS_VECTOR at = {d->pos.x, d->pos.y + 26.0f, d->pos.z};
                DustSpawnE(&up, &at, 3.0f, 2.0f + 6.0f * R());
            }
        }
    }
    Enlist(task);
}

namespace {
void HitPartOnTop(Task* task, const TaskData1* d, const RoadObjRecord* r) {
    // An existing child means the hit part is already there, so it is created once although this
    // runs every frame while the object is whole.
    if (task->child) return;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + ModelRadius(r), d->pos.z};
    HitPartCreateDual(task, &at);
}
} // namespace

// Does not look for attacks itself. It keeps a hit part on top and waits for the index to become
// nonzero, then hands over to Broken.
void RoadObjUpdateC(Task* task, TaskData1* d, const RoadObjRecord* r) {
    if (d->index == 0) {
        HitPartOnTop(task, d, r);
        Enlist(task);
        return;
    }
    Broken(task, d, r, 'C');
    // Retiring can hand the task over to TaskRelease; in that case its collision must not be
    // enlisted again.
    if (task->exec == TaskRelease) return;
    // The intact shape stays solid through the first 7 calls of the break; on the eighth the timer
    // reaches 8 and nothing is enlisted until the stub branch takes over.
    if (d->timer < 8) Enlist(task);
}

void RoadObjUpdateD(Task* task, TaskData1* d, const RoadObjRecord* r) {
    if (d->index == 0) {
        // Finds its own attack hits, with no hit part needed. Arena records also break when status
        // bit 0x4 is set.
        if (AttackHit(task) || ((r->spare & ROBJ_ARENA) && (d->status & 0x4))) d->index |= ROBJ_HIT;
        if (d->index == 0) {
            Enlist(task);
            return;
        }
    }
    Broken(task, d, r, 'D');
    if (task->exec == TaskRelease) return;
    if (d->timer < 8) Enlist(task);
}

// The lamp on a pole. Before acting as a whole lamp it asks its parent whether this child was
// broken earlier; with byte3 = 2 it tests bit 0x04 of the pole's index.
void RoadObjUpdateE(Task* task, TaskData1* d, const RoadObjRecord* r) {
    if (d->index == 0) {
        const TaskData1* pole = task->parent ? task->parent->data1 : nullptr;
        if (pole && d->byte3 < 8 && (pole->index & (1u << d->byte3))) {
            d->index = ROBJ_HIT | ROBJ_DONE; // 0x41: shown broken, without effects
        } else {
            HitPartOnTop(task, d, r);
            Enlist(task);
            return;
        }
    }
    Broken(task, d, r, 'E');
    if (task->exec == TaskRelease) return;
    if (d->timer < 8) Enlist(task);
}

// Spawns the children of a pole when it has none, then only enlists collision. The pole's index is
// not a hit state here: it collects the bits of its broken lamps.
void RoadObjUpdateF(Task* task, TaskData1* d, const RoadObjRecord* r) {
    if (!task->child) {
        const auto* rows = static_cast<const RoadObjChildRow*>(r->breakRecord);
        // Turns each row's offset from pole space into the world. A pole at (100, 0, 50) with
        // heading 0 puts its lamp at (106.8, 59, 50).
        KZS_MATRIX m = kzUnitMatrix;
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateY(&m, d->ang[1]);
        for (s32 i = 0; rows && i < r->breakCount; i++) {
            Task* c = TaskSpawnChild(TASK_DATA1, rows[i].create, task);
            if (!c) continue;
            const KZS_VECTOR off = {rows[i].offset[0], rows[i].offset[1], rows[i].offset[2]};
            kzCalcPoint(&m, &c->data1->pos, &off, 0);
            for (s32 k = 0; k < 3; k++)
                c->data1->ang[k] = d->ang[k];
            c->data1->scale = {rows[i].params[0], rows[i].params[1], rows[i].params[2]};
            // The row number is the child's identity towards the pole: both the bit set in Broken
            // and the one tested in RoadObjUpdateE come from it.
            c->data1->byte3 = (u8)i;
        }
    }
    Enlist(task);
}

namespace {
// ---- displays ----
bool Place(Task* task, const RoadObjRecord* r, KZS_ANGLE extraY) {
    const TaskData1* d = task->data1;
    // Nothing without the record's list holding its textures.
    if (!TexListSetIfLoaded(r->texList) || !kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    if (const KZS_MATRIX* pm = Matrix(task)) {
        kzMultiplyMatrix(m, m, pm);
        if (extraY) kzRotateY(m, extraY);
        return true;
    }
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // Without a stored matrix the extra turn is added to the heading, which equals the second
    // rotation of the matrix case because both are about y.
    const KZS_ANGLE y = (KZS_ANGLE)(d->ang[1] + extraY);
    if (y) kzRotateY(m, y);
    return true;
}

KZS_MESH_MODEL* Mesh(const KZS_OBJECT* node) {
    return node ? static_cast<KZS_MESH_MODEL*>(node->model) : nullptr;
}

void DrawModel(const RoadObjRecord* r) {
    // The no-draw flag comes first, then the tree flag draws the node with its children; otherwise
    // just the root mesh is drawn and children are left to the display routine.
    if (r->flags & ROBJ_F_NODRAW) return;
    if (r->flags & ROBJ_F_TREE)
        LateDrawObject(r->node);
    else if (KZS_MESH_MODEL* m = Mesh(r->node))
        LateDrawModel(m);
}

void DrawAtNode(const KZS_OBJECT* node, u32 colour) {
    // Accepts a null node or one without a model, so callers can pass a child's sibling unchecked.
    // Only the node's position is applied, not its rotation.
    if (!node || !node->model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
    LateDrawModelParam(Mesh(node), colour);
    kzPopMatrix();
}

u32 BlinkAlpha() {
    // Scaled to 0..255 and limited at both ends, since the result is shifted into the top byte of
    // a colour and must not spill over.
    f32 a = FrameBlinkFactor(25, 50, 5) * 255.0f;
    return a <= 0.0f ? 0u : (a >= 255.0f ? 255u : (u32)a);
}

// True means the object is a stub and the caller must not draw the whole model, even when the stub
// is hidden or its mesh or textures are not available.
bool DrawStub(const TaskData1* d, const RoadObjRecord* r) {
    const auto* b = static_cast<const RoadObjBreak*>(r->breakRecord);
    if (!(d->index & ROBJ_STUB) || !b || !b->stubModel) return false;
    if (!b->hideStub) {
        KZS_MESH_MODEL* stub = StubModel();
        if (stub && (!b->stubTexList || TexListSetIfLoaded(b->stubTexList))) LateDrawModel(stub);
    }
    return true;
}

void DrawMesh(const KZS_OBJECT* node) {
    if (KZS_MESH_MODEL* m = Mesh(node)) LateDrawModel(m);
}

// Draws the object and its three lamps, lit one after another in the order 2, 1, 0, each for 30
// frames of a 90-frame cycle.
void DisplayL(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    const TaskData1* d = task->data1;
    if (!r || !Place(task, r, 0)) return;
    if (!DrawStub(d, r)) {
        DrawModel(r);
        const KZS_OBJECT* lamp = r->node ? r->node->child : nullptr;
        const s32 f = (s32)((u32)GameFrameCount % 90u), phase = f / 30, t = f % 30;
        for (s32 i = 0; i < 3 && lamp; i++, lamp = lamp->sibling) {
            f32 level = 0.0f;
            // The current lamp rises over 8 frames while the previous one falls. At frame 34 the
            // phase is 1 and t is 4, so lamp 1 is at 0.5 and lamp 2 at 0.5; from t = 8 on only
            // lamp 1 is lit, at full level.
            if (i == 2 - phase) level = t >= 8 ? 1.0f : (f32)t * 0.125f;
            if (i == (3 - phase) % 3 && t < 8) level = (f32)(8 - t) * 0.125f;
            // An unlit lamp is skipped altogether rather than drawn in black.
            if (level <= 0.001f) continue;
            if (!(r->flags & ROBJ_F_EXTRA)) {
                DrawAtNode(lamp, ArgbLerp(0xFF000000u, 0xFFFFFFFFu, level));
                continue;
            }
            // With the extra flag the lamp model switches on at half level while the glow does the
            // smooth fading.
            if (level > 0.5f) DrawAtNode(lamp, 0xFFFFFFFFu);
            // The glow adds light, without fog.
            const KZS_VECTOR at = {lamp->pos[0], lamp->pos[1], lamp->pos[2]};
            const u8 fog = KzFogEnable; // given back as found after the glow
            KzFogEnable = 0;
            kzUpdateFog();
            // Additive blending makes the black end of the glow colour add nothing, so the halo
            // fades out with the level. Normal blending has to return before the next lamp's model
            // is drawn.
            EffBlendAdd();
            if (TexListSetIfLoaded(&g_glowTex))
                BillboardDrawIndexed(0, &at, 6.0f, 6.0f, 0, ArgbLerp(0xFF000000u, 0x90FFFFFFu, level), 1,
                                     8.0f);
            EffBlendNormal();
            KzFogEnable = fog;
            kzUpdateFog();
            // The next lamp's model draws with the record's list again, not the glow's.
            if (r->texList) kzSetTextureList(r->texList);
        }
    }
    kzPopMatrix();
}

void DisplayBR(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    if (!r || !Place(task, r, 0)) return;
    if (!DrawStub(task->data1, r)) DrawModel(r);
    kzPopMatrix();
}

} // namespace

// Draws a plain object through the given look. With nodeTurn set, the model node's own y angle is
// added to the placing, since the look's draw receives just the node.
void RoadObjShowPost(Task* task, const RoadObjLook& look, bool nodeTurn) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    if (!r || !look.place(task, r, nodeTurn && r->node ? r->node->ang[1] : 0)) return;
    if (!(r->flags & ROBJ_F_NODRAW)) look.draw(r->node);
    kzPopMatrix();
}

void RoadObjShowSign(Task* task, const RoadObjLook& look) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    const TaskData1* d = task->data1;
    if (!r || !look.place(task, r, 0)) return;
    if (d->index) {
        const f32 lean = RoadObjLean(task);
        // Full lean tips the sign by -25 degrees about x and -12.5 about z; at lean 0.5 that is
        // -2275 and -1137 units.
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(s32)(-25.0f * lean * kDeg));
        kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)(s32)(-12.5f * lean * kDeg));
    }
    look.draw(r->node);
    // Only a standing sign blinks. Its two lamps cross-fade, as their alphas add up to 255: 64 for
    // the first gives 191 for the second.
    if (!d->index && r->node && r->node->child) {
        const u32 a = BlinkAlpha();
        look.drawTinted(r->node->child, (a << 24) | 0xFFFFFFu);
        look.drawTinted(r->node->child->sibling, ((255u - a) << 24) | 0xFFFFFFu);
    }
    kzPopMatrix();
}

namespace {
void DisplayCH(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    if (!r || !Place(task, r, 0)) return;
    if (!DrawStub(task->data1, r)) {
        if (Mesh(r->node)) LateDrawModel(Mesh(r->node));
        // The lamp mesh is drawn in the object's own space, without its node's position, unlike
        // the lamps that go through DrawAtNode.
        if (r->node && r->node->child && r->node->child->model)
            LateDrawModelParam(Mesh(r->node->child), (BlinkAlpha() << 24) | 0xFFFFFFu);
    }
    kzPopMatrix();
}

} // namespace

void RoadObjCreateFrom(Task* task, const RoadObjTable* table) {
    if (!task->data1 || !table) return;
    // An object culled at creation returns before anything is attached or allocated, so nothing
    // has to be undone.
    if (SetObjectCullFarSet(task)) return;
    task->exec = DecoObjExec;
    Setup(task, table);
}

// The counts must match the array lengths, because RoadObjIndexClamp limits the index by them and
// no other bound is checked.
const RoadObjTable Stg17RoadObjTable = {kRobj, 21};
const RoadObjTable Stg17PoleObjTable = {kPole, 3};
const RoadObjTable Stg17PoleLampTable = {kPoleLamp, 1};

// Turns the placement parameter into a valid row: with 3 records, -2 becomes 0 and 7 becomes 2. A
// count of 0 gives 0.
s32 RoadObjIndexClamp(f32 parameter, u32 count) {
    if (count == 0) return 0;
    s32 i = SetParamInt(parameter);
    if (i < 0) i = 0;
    if (i > (s32)count - 1) i = (s32)count - 1;
    return i;
}

const RoadObjTable* RoadObjTableOf(const Task* task) {
    return task ? SlotAs<const RoadObjTable*>(task->work16) : nullptr;
}

const RoadObjRecord* RoadObjRecordOf(const Task* task) {
    // Null when the task has no table, as after Stg17RoadObjFree has cleared work16; the update
    // and display routines here stop on that.
    const RoadObjTable* t = RoadObjTableOf(task);
    if (!t || !t->records || !task->data1) return nullptr;
    return &t->records[RoadObjIndexClamp(task->data1->scale.x, t->count)];
}

f32 RoadObjLean(const Task* task) {
    return SlotAs<f32>(task->work56);
}

void Stg17RoadObjCreate(Task* task) {
    NodesFromModule();
    RoadObjCreateFrom(task, &Stg17RoadObjTable);
}

void Stg17PoleObjCreate(Task* task) {
    NodesFromModule();
    RoadObjCreateFrom(task, &Stg17PoleObjTable);
}

void Stg17PoleLampCreate(Task* task) {
    if (!task->data1) {
        task->exec = TaskRelease;
        return;
    }
    // The lamp skips the distance test of its own, unlike the pole that spawns it, which runs
    // DecoObjExec.
    task->exec = DecoObjExecNoCull;
    NodesFromModule();
    Setup(task, &Stg17PoleLampTable);
}

void DecoObjExecNoCull(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    if (!r) return;
    if (r->update)
        r->update(task, task->data1, r);
    else
        Enlist(task);
}

void DecoObjExec(Task* task) {
    // The distance test comes before the update, so a culled object does no further work in that
    // frame.
    if (SetObjectCullFarSet(task)) return;
    DecoObjExecNoCull(task);
}

void Stg17RoadObjFree(Task* task) {
    // The matrix is owned by the task and freed here; clearing the slot afterwards keeps Place
    // from using it and a second call from freeing it again.
    if (KZS_MATRIX* m = Matrix(task)) MEM_FREE(m);
    task->work64 = nullptr;
    task->work56 = nullptr;
    task->work16 = nullptr;
    task->spare = 0;
    // Saves the index in the placement's status byte, the counterpart of the read in Setup: broken
    // states, fallen signs and a pole's lamp bits survive the task.
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
}

// The named lists of the road objects, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg17RoadObjTextureLists[] = {&g_robjTex, &g_paperTex, &g_glowTex, nullptr};
