// The highway's road furniture (see o_rh_roadobj.h).
#include "src/stg14_highway/o_rh_roadobj.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/stage_frame.h"
#include "src/stage_object_start.h"
#include "src/stg13_brisvale/o_scenery.h"
#include "src/stg17_mission/o_ms_fixtures.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Places and draws fixed props beside the road, most of them from constant tables indexed by kind
// and then by variant. Setup copies the chosen row's model tree and texture list into the task's
// work slots and attaches its collision shapes. After that the exec functions enlist the shapes
// and step a lamp counter, while DrawCatalogue reads the slots back and places the model and its
// lamps. The road block and the revolving lamp stand outside the tables. The block's exec function
// steps the number of its lit lamp, and its two draw passes both read that number.
constexpr u8 R = 0x77;
constexpr ColliShape Sphere(f32 x, f32 y, f32 z, KZS_ANGLE az) {
    return {0, COLLI_FORM_SPHERE, R, 0, 0, {x, y, z}, 13.0f, 0.0f, 0.0f, 0, {0, 0, az}};
}
// The meaning of a, b and c depends on the form, so they are passed through unnamed. The two
// angles default to zero because few shapes need a turn.
constexpr ColliShape Shape(u8 form, f32 x, f32 y, f32 z, f32 a, f32 b, f32 c, KZS_ANGLE ay = 0, KZS_ANGLE az = 0) {
    return {0, form, R, 0, 0, {x, y, z}, a, b, c, 0, {0, ay, az}};
}

// ---- Kind 0: ROBJ ----------------------------------------------------------------------------
const ColliShape kSign[1] = {Shape(COLLI_FORM_SLOPE, 0, 25, 0, 10, 10, 1, 0, 0x2000)};
const ColliShape kRail[7] = {Sphere(-65.5f, 32, -98.5f, 0x2E38), Sphere(-82.5f, 38.5f, -155.5f, 0x2AAA),
                             Sphere(-37, 26, -46, 0x31C7),        Sphere(0, 20, 0, 0x3555),
                             Sphere(47, 13, 38, 0x38E3),          Sphere(99, 7, 66, 0x3C71),
                             Sphere(156, 0.5f, 83, 0x4000)};
// The same rail with x and z exchanged: the sphere at (-65.5, 32, -98.5) becomes (-98.5, 32,
// -65.5). Each z angle follows as -(angle + 0x4000), so 0x2E38 turns into -0x6E38. A change to one
// sphere of kRail needs the same change here.
const ColliShape kRailMirror[7] = {Sphere(-98.5f, 32, -65.5f, -0x6E38), Sphere(-155.5f, 38.5f, -82.5f, -0x6AAA),
                                   Sphere(-46, 26, -37, -0x71C7),        Sphere(0, 20, 0, -0x7555),
                                   Sphere(38, 13, 47, -0x78E3),          Sphere(66, 7, 99, -0x7C71),
                                   Sphere(83, 0.5f, 156, -0x8000)};
// One tall panel, then two low boxes running back at x 20 and x -20, and a last low box joining
// them at z 27.
const ColliShape kBarrier[4] = {Shape(COLLI_FORM_BOX, 0, 40, 0, 30, 40, 7), Shape(COLLI_FORM_BOX, 20, 4, 10, 2, 4, 17),
                                Shape(COLLI_FORM_BOX, -20, 4, 10, 2, 4, 17), Shape(COLLI_FORM_BOX, 0, 4, 27, 20, 4, 2)};
const ColliShape kPost[1] = {Shape(COLLI_FORM_CAPSULE, 0, 20, 0, 10, 20, 1)};
// Two separate capsules at x -55 and x 55; the middle carries no shape.
const ColliShape kGate[2] = {Shape(COLLI_FORM_CAPSULE, -55, 30, 0, 8, 15, 0), Shape(COLLI_FORM_CAPSULE, 55, 30, 0, 8, 15, 0)};
// Serves variants 8 and 9 alike. Variant 8 has no model, so this capsule is all there is of it.
const ColliShape kStub[1] = {Shape(COLLI_FORM_CAPSULE, 0, 5, 0, 5, 15, 0, 0x4000)};

// ---- Kind 1: POLE ----------------------------------------------------------------------------
const ColliShape kPole0[4] = {Shape(COLLI_FORM_CAPSULE, 55, 53, 0, 5, 38, 1), Shape(COLLI_FORM_CAPSULE, -55, 53, 0, 5, 38, 1),
                              Shape(COLLI_FORM_BOX, -30, 75, 0, 20, 15, 1), Shape(COLLI_FORM_BOX, -30, 57.5f, 0, 20, 2.5f, 3.5f)};
const ColliShape kPole1[5] = {Shape(COLLI_FORM_CAPSULE, 105, 53, 0, 5, 38, 1), Shape(COLLI_FORM_CAPSULE, -105, 53, 0, 5, 38, 1),
                              Shape(COLLI_FORM_BOX, -65, 77.5f, 0, 35, 15, 3), Shape(COLLI_FORM_BOX, -65, 60, 0, 35, 2.5f, 11),
                              Shape(COLLI_FORM_BOX, 75, 77.5f, 0, 35, 15, 3)};
const ColliShape kPole2[5] = {Shape(COLLI_FORM_CAPSULE, 55, 53, 0, 5, 38, 1), Shape(COLLI_FORM_CAPSULE, -55, 53, 0, 5, 38, 1),
                              Shape(COLLI_FORM_BOX, -27, 75, 0, 28, 15, 3), Shape(COLLI_FORM_BOX, 32, 75, 0, 23, 15, 3),
                              Shape(COLLI_FORM_BOX, 0, 57.5f, 0, 55, 2.5f, 9)};

// ---- Kind 2: ARROW ---------------------------------------------------------------------------
const ColliShape kArrow1[1] = {Shape(COLLI_FORM_SLOPE, 0, 0, 0, 10, 20, 5)};

// Texture lists (the names of each variant); the models (mesh model trees) come from the data
// module.
KZS_TEXTURE_NAME g_signNames[2] = {{"nox128_rh002", 0, nullptr}, {"nox128_rh005", 0, nullptr}};
KZS_TEXTURE_NAME g_railNames[3] = {{"nox128_rh002", 0, nullptr}, {"nox32_rh005", 0, nullptr}, {"nox64_rh012", 0, nullptr}};
KZS_TEXTURE_NAME g_barrierNames[9] = {{"nox128_rh002", 0, nullptr}, {"nox128_rh006", 0, nullptr}, {"nox256_rh001", 0, nullptr},
                                      {"nox32_rh006", 0, nullptr},  {"nox32_rh007", 0, nullptr},  {"nox32_rh008", 0, nullptr},
                                      {"nox32_rh010", 0, nullptr},  {"nox64_rh014", 0, nullptr},  {"nox64_rh015", 0, nullptr}};
KZS_TEXTURE_NAME g_postNames[4] = {{"nox128_rh002", 0, nullptr}, {"nox32_rh001", 0, nullptr}, {"nox64_rh002", 0, nullptr},
                                   {"nox64_rh018", 0, nullptr}};
KZS_TEXTURE_NAME g_stubNames[2] = {{"nox64_rh022", 0, nullptr}, {"shcity128_16", 0, nullptr}};
KZS_TEXTURE_NAME g_pole0Names[7] = {{"nox128_ce002", 0, nullptr}, {"nox128_rh002", 0, nullptr}, {"nox128_rh003", 0, nullptr},
                                    {"nox128_rh008", 0, nullptr}, {"nox64_rh001", 0, nullptr},  {"nox64_rh020", 0, nullptr},
                                    {"shcity128_8", 0, nullptr}};
KZS_TEXTURE_NAME g_pole1Names[8] = {{"nox128_rh009", 0, nullptr}, {"nox128_ce002", 0, nullptr}, {"nox128_rh002", 0, nullptr},
                                    {"nox128_rh003", 0, nullptr}, {"nox128_rh008", 0, nullptr}, {"nox64_rh001", 0, nullptr},
                                    {"nox64_rh020", 0, nullptr},  {"shcity128_8", 0, nullptr}};
// The order matters: Beams selects entry 3 of this list by number, which is "nox256_rh002".
// Inserting a name before it would put another picture on the beams.
KZS_TEXTURE_NAME g_pole2Names[7] = {{"nox128_rh002", 0, nullptr}, {"nox128_rh003", 0, nullptr}, {"nox128_rh010", 0, nullptr},
                                    {"nox256_rh002", 0, nullptr}, {"nox64_rh001", 0, nullptr},  {"nox64_rh020", 0, nullptr},
                                    {"shcity128_8", 0, nullptr}};
KZS_TEXTURE_NAME g_arrowNames[2] = {{"nox128_rh012", 0, nullptr}, {"nox64_rh021", 0, nullptr}};
// The number beside each name array is its length and has to be changed together with the array.
KZS_TEXTURE_LIST g_signTex = {g_signNames, 2};
KZS_TEXTURE_LIST g_railTex = {g_railNames, 3};
KZS_TEXTURE_LIST g_barrierTex = {g_barrierNames, 9};
KZS_TEXTURE_LIST g_postTex = {g_postNames, 4};
KZS_TEXTURE_LIST g_stubTex = {g_stubNames, 2};
KZS_TEXTURE_LIST g_pole0Tex = {g_pole0Names, 7};
KZS_TEXTURE_LIST g_pole1Tex = {g_pole1Names, 8};
KZS_TEXTURE_LIST g_pole2Tex = {g_pole2Names, 7};
KZS_TEXTURE_LIST g_arrowTex = {g_arrowNames, 2};

// Indexed by variant. The four rails share one list, as do variants 6 and 7 and variants 8 and 9,
// so a list can be in use by several different models at once.
KZS_TEXTURE_LIST* const kRoadTex[10] = {&g_signTex, &g_railTex, &g_railTex, &g_railTex, &g_railTex,
                                        &g_barrierTex, &g_postTex, &g_postTex, &g_stubTex, &g_stubTex};
const char* const kRoadModels[10] = {
    "meshobject_stg14_robj_sign",    "meshobject_stg14_robj_rail0", "meshobject_stg14_robj_rail1",
    "meshobject_stg14_robj_rail2",   "meshobject_stg14_robj_rail3", "meshobject_stg14_robj_barrier",
    "meshobject_stg14_robj_post",    "meshobject_stg14_robj_gate",  nullptr, // variant 8 is invisible
    "meshobject_stg14_robj_stub1"};
// One cache entry per variant, at the same index as its name, so that objects of the same variant
// share a single lookup.
DataExportCache g_roadModels[10];
// The rails alternate as plain, mirrored, mirrored, plain for variants 1 to 4. This order has to
// agree with the rail models in kRoadModels, or a rail would collide along a line it isn't drawn
// on.
const ColliShape* const kRoadShapes[10] = {kSign, kRail, kRailMirror, kRailMirror, kRail, kBarrier, kPost, kGate, kStub, kStub};
// Lengths of the arrays in kRoadShapes at the same index. Setup hands them to ColliAttach
// unchecked, so a number larger than its array would read past the end.
const s32 kRoadCounts[10] = {1, 7, 7, 7, 7, 4, 1, 2, 1, 1};
KZS_TEXTURE_LIST* const kPoleTex[3] = {&g_pole0Tex, &g_pole1Tex, &g_pole2Tex};
const char* const kPoleModels[3] = {"meshobject_stg14_pole0", "meshobject_stg14_pole1", "meshobject_stg14_pole2"};
DataExportCache g_poleModels[3];
const ColliShape* const kPoleShapes[3] = {kPole0, kPole1, kPole2};
const s32 kPoleCounts[3] = {4, 5, 5};
KZS_TEXTURE_LIST* const kArrowTex[2] = {&g_arrowTex, &g_arrowTex};
const char* const kArrowModels[2] = {"meshobject_stg14_arrow", "meshobject_stg14_arrowh3"};
DataExportCache g_arrowModels[2];
// Variant 0 has no shape here, because its creators give it a dynamic-collision child through
// ArrowLandChild instead.
const ColliShape* const kArrowShapes[2] = {nullptr, kArrow1};
const s32 kArrowCounts[2] = {0, 1};

// Fills the task from one table row. The row is read without a range check, so kind must be 0 to 2
// and variant below that kind's count; Stg14RoadObjVariant yields such a number. A null model name
// leaves a null model slot, which DrawCatalogue takes as nothing to draw, while the shapes are
// still attached.
void Setup(Task* task, s32 kind, s32 variant) {
    TaskData1* d = task->data1;
    const Stg14RoadObjKind& k = Stg14RoadObjTable[kind];
    // This holds the number of variants, not the chosen one. Code that needs the variant later has
    // to work it out again from ang[0], as DrawCatalogue does for variant 7.
    d->index = (u8)k.count;
    d->byte3 = (u8)kind;
    const char* name = k.models[variant];
    SlotSet(task->work64, name ? DataTreeOnce(&k.modelCaches[variant], name, "road object")
                               : nullptr);
    SlotSet(task->work16, k.texLists[variant]);
    // Both tests guard the arrow's variant 0, whose row has a null pointer and a count of 0. In
    // that case ColliAttach isn't called, and the exec function tests colli before it enlists.
    if (k.shapes[variant] && k.shapeCounts[variant] > 0) ColliAttach(task, k.shapes[variant], k.shapeCounts[variant], 4);
}

// The upright arrow board stands on a dynamic-collision child made from the board's land template.
DataExportCache g_arrowLand;
// Without the land template no child is made: the board is still drawn but has no collision from
// here.
void ArrowLandChild(Task* task) {
    const auto* land = DataTreeOnce(&g_arrowLand, "object_stg14_cl_arrow", "ARROW");
    if (land) ComObjDynColliChildCreate(1, task, land);
}

// The gate at the top of the create and exec functions. The null tests come first because the
// culling call needs a real task. When that call returns true, the caller leaves at once and does
// no more with the task this frame.
bool Begin(Task* task) {
    return task && task->data1 && !SetObjectCullFarSet(task);
}

// Advances the lamp step on every sixth call: userWord counts 1 to 5 without effect, and at 6 it
// goes back to 0 and timer moves on by one. The step wraps from 255 to 0. Beams divides it by 32,
// so the wrap falls on 256 / 32 = 8 whole picture lengths and a repeating picture shows no jump.
// During a time stop both counters hold.
void Count(Task* task) {
    if (TimeStopMask) return;
    if (++task->userWord > 5) {
        task->userWord = 0;
        task->data1->timer = (s16)((task->data1->timer + 1) & 0xFF);
    }
}
} // namespace

// The row number is the kind that the create functions pass to Setup: 0 for road objects, 1 for
// poles, 2 for arrows. CatalogueKind lists the kinds in the same order.
const Stg14RoadObjKind Stg14RoadObjTable[3] = {
    {10, kRoadTex, kRoadModels, g_roadModels, kRoadShapes, kRoadCounts},
    {3, kPoleTex, kPoleModels, g_poleModels, kPoleShapes, kPoleCounts},
    {2, kArrowTex, kArrowModels, g_arrowModels, kArrowShapes, kArrowCounts},
};

// The mask comes before the remainder so that a negative rotation can't give a negative index.
// With 10 variants, 0x0117 leaves 0x17 = 23 and gives variant 3, and -1 leaves 255 and gives
// variant 5. An unknown kind gives 0.
s32 Stg14RoadObjVariant(s32 kind, s32 rotationX) {
    if (kind < 0 || kind > 2) return 0;
    return (rotationX & 0xFF) % Stg14RoadObjTable[kind].count;
}

// The x angle is the selector here, not a turn, and it stays in ang[0] because the draw function
// reads it again to recognise variant 7.
void Stg14RoadObjCreate(Task* task) {
    if (!Begin(task)) return;
    StageObjectStart(task, Stg14RoadObjExec, Stg14RoadObjDraw, Stg14RoadObjFree);
    task->data1->action = 0;
    Setup(task, 0, Stg14RoadObjVariant(0, task->data1->ang[0]));
}

void Stg14PoleCreate(Task* task) {
    if (!Begin(task)) return;
    StageObjectStart(task, Stg14RoadObjExec, Stg14PoleDraw, Stg14RoadObjFree);
    task->data1->action = 0;
    Setup(task, 1, Stg14RoadObjVariant(1, task->data1->ang[0]));
}

void Stg14ArrowCreate(Task* task) {
    if (!Begin(task)) return;
    StageObjectStart(task, Stg14RoadObjExec, Stg14ArrowDraw, Stg14RoadObjFree);
    task->data1->action = 0;
    // Read before ang[0] is cleared below, since that field is where the variant comes from.
    // Clearing it for variant 0 doesn't change what a later reading would give, as 0 modulo 2 is
    // still 0.
    const s32 variant = Stg14RoadObjVariant(2, task->data1->ang[0]);
    // Variant 0 stands upright on its dynamic-collision child; variant 1 has a shape of its own.
    if (variant == 0) task->data1->ang[0] = 0;
    Setup(task, 2, variant);
    if (variant == 0) ArrowLandChild(task);
}

// Here the x angle is a real tilt, so it can't select the variant, which is fixed at 0. The action
// value 255 is what tells DrawCatalogue to apply that tilt.
void Stg14ArrowH3Create(Task* task) {
    if (!Begin(task)) return;
    StageObjectStart(task, Stg14ArrowH3Exec, Stg14ArrowDraw, Stg14RoadObjFree);
    task->data1->action = 255;
    Setup(task, 2, 0);
    ArrowLandChild(task);
}

// The shapes are enlisted before Count, which holds during a time stop, so the object stays solid
// while its lamp step stands still.
void Stg14RoadObjExec(Task* task) {
    if (!Begin(task)) return;
    if (task->data1->colli) ColliEnlist(task);
    Count(task);
}

// No shapes are enlisted because this board uses variant 0, which has none in the table; its
// collision is the child's.
void Stg14ArrowH3Exec(Task* task) {
    if (!Begin(task)) return;
    Count(task);
}

namespace {
// The cast is unchecked, so this is only for trees whose models are known to be mesh models. A
// null node or a node without a model gives null, and the callers test for that.
KZS_MESH_MODEL* Mesh(const KZS_OBJECT* node) {
    return node ? static_cast<KZS_MESH_MODEL*>(node->model) : nullptr;
}

// Whether the point lies more than margin behind the viewer.
bool Behind(const KZS_VECTOR* p, f32 margin) {
    // With no matrix there is nothing to draw against, so the point counts as hidden and the
    // callers skip the object.
    if (!kzMatrixStack.current) return true;
    KZS_VECTOR v;
    // The point is taken through the current matrix, so the test has to run before the caller
    // pushes and moves its own. In view space a larger z lies further behind the viewer. With a
    // radius of 40 and a margin of 50, a centre at z 45 is still drawn, because part of the body
    // may reach into view, and one at z 60 is not.
    kzCalcPoint(kzMatrixStack.current, &v, p, 0);
    return v.z > margin;
}

// The node's model drawn late at its node position, with the colour or (plain) as it is.
void LampAt(const KZS_OBJECT* node, u32 colour, bool plain = false) {
    // The lamp gets a matrix of its own, so its offset doesn't carry over to the next lamp or the
    // body. The tests stand before the push; an early return therefore leaves the stack level.
    // Only the node's position is applied, not its angles.
    if (!node || !node->model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
    if (plain)
        LateDrawModel(Mesh(node));
    else
        LateDrawModelParam(Mesh(node), colour);
    kzPopMatrix();
}

// Replaces the top six bits of the attribute word and keeps the other 26: 0x84012345 with
// 0x94000000 becomes 0x94012345. The argument must have nothing set below those six bits, or it
// would leak into the kept part. The drawers here finish with 0x94000000, so what follows doesn't
// inherit a lamp's setting.
void BlendBits(u32 top) {
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | top;
}


// The gantry's two scrolling light beams (variant 2).
void Beams(const TaskData1* d, KZS_TEXTURE_LIST* tex) {
    // One step of timer moves the picture by 1/32 of its length. At six frames a step, a full
    // length takes 32 * 6 = 192 frames.
    const f32 t = (f32)d->timer / 32.0f;
    const u8 fog = KzFogEnable; // given back as found after the beams
    StageFogSwitch(0);
    // Besides the top six bits this clears bits 15 to 18 for the strips. The matching write after
    // the loop sets bits 15 and 16 again and leaves 17 and 18 clear.
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = ((kzCurrentTexState->attribute & 0x03FFFFFFu) & ~0x78000u) | 0x84000000u;
    kzSetTextureList(tex);
    kzSetTexture(3);
    kzBeginTexturedPolygon3D(1);
    // Left and right edges of the two beams in the gantry's own space, each about 32.1 wide. They
    // are fixed numbers, so they have to be changed by hand if the model changes.
    const f32 x[2][2] = {{14.641949f, 46.753178f}, {-36.585518f, -4.474290f}};
    for (s32 k = 0; k < 2; k++) {
        // The second beam runs half a picture length ahead, so the two don't show the same pattern
        // side by side.
        const f32 v = t + (k ? 0.5f : 0.0f);
        // The lower edge takes v + 1 and the upper edge v, so one whole picture fills the height.
        // As v grows, a given point of the picture moves towards the upper edge.
        const KzWorldTexVertex strip[4] = {{x[k][0], 64.404922f, 1.700001f, 0xFFFFFFFFu, 0.0f, v + 1.0f},
                                           {x[k][0], 87.053627f, 1.700001f, 0xFFFFFFFFu, 0.0f, v},
                                           {x[k][1], 64.404922f, 1.700018f, 0xFFFFFFFFu, 1.0f, v + 1.0f},
                                           {x[k][1], 87.053627f, 1.700018f, 0xFFFFFFFFu, 1.0f, v}};
        kzDrawTexturedStrip3D(strip, 4);
    }
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FE7FFFu) | 0x94018000u;
    StageFogSwitch(fog);
}

enum CatalogueKind { ROAD, POLE, ARROW };

// Draws an object from the two slots that Setup filled. The tests run from cheap to costly, with
// the matrix push last, so no early return has to pop anything. The kind passed in must match the
// create function that started the task, because it decides what the angles and the model's child
// nodes mean.
void DrawCatalogue(Task* task, CatalogueKind kind) {
    const TaskData1* d = task ? task->data1 : nullptr;
    KZS_OBJECT* node = d ? SlotAs<KZS_OBJECT*>(task->work64) : nullptr;
    KZS_MESH_MODEL* body = Mesh(node);
    auto* tex = body ? SlotAs<KZS_TEXTURE_LIST*>(task->work16) : nullptr;
    // The object draws with its variant's list, and not without it.
    if (!body || Behind(&d->pos, body->radius + 10.0f) || !TexListSetIfLoaded(tex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (kind == ARROW) {
        kzRotateZ(m, (KZS_ANGLE)d->ang[2]);
        kzRotateY(m, (KZS_ANGLE)d->ang[1]);
        if (d->action == 255) kzRotateX(m, (KZS_ANGLE)d->ang[0]);
    } else if (kind == POLE) {
        // The pole's root node has a y angle of its own, which is added to the placed one; the
        // other kinds ignore the node's angle.
        kzRotateY(m, (KZS_ANGLE)(node->ang[1] + d->ang[1]));
    } else {
        kzRotateY(m, (KZS_ANGLE)d->ang[1]);
        // The gate's x angle is taken up by the variant number, so its tilt about x is stored in
        // ang[2] instead.
        if (Stg14RoadObjVariant(0, d->ang[0]) == 7) kzRotateX(m, (KZS_ANGLE)d->ang[2]);
    }
    LateDrawModel(body);
    // The lamps are children of the body's node, chained as siblings, and they are drawn inside
    // the matrix already set for the body.
    const KZS_OBJECT* lamp = node->child;
    if (kind == ROAD && lamp) {
        // Two lamps blinking in turn.
        f32 a = FrameBlinkFactor(25, 50, 5) * 255.0f;
        // Clamped before the conversion, because a float outside the range of the integer type has
        // no defined result. The two lamps take alpha and 255 - alpha: at 200 the first is drawn
        // with 0xC8FFFFFF and the second with 0x37FFFFFF.
        const u32 alpha = a <= 0.0f ? 0u : a >= 255.0f ? 255u : (u32)a;
        LampAt(lamp, alpha << 24 | 0xFFFFFFu);
        if (lamp->sibling) LampAt(lamp->sibling, (255u - alpha) << 24 | 0xFFFFFFu);
        BlendBits(0x94000000u);
    } else if (kind == POLE && lamp) {
        Beams(d, tex);
    } else if (kind == ARROW) {
        // Three lamps chasing.
        for (s32 i = 0; i < 3 && lamp; i++, lamp = lamp->sibling) {
            // The chase follows GameFrameCount and not the object's own timer, so boards in view
            // together run in step.
            const f32 level = ArrowLampBrightness(i, (u32)GameFrameCount);
            // The level fades the colour from opaque black to opaque white and leaves the alpha
            // alone. A lamp that is practically off is skipped.
            if (level > 0.001f) LampAt(lamp, ArgbLerp(0xFF000000u, 0xFFFFFFFFu, level));
        }
        BlendBits(0x94000000u);
    }
    kzPopMatrix();
}
} // namespace

void Stg14RoadObjDraw(Task* task) {
    DrawCatalogue(task, ROAD);
}
void Stg14PoleDraw(Task* task) {
    DrawCatalogue(task, POLE);
}
void Stg14ArrowDraw(Task* task) {
    DrawCatalogue(task, ARROW);
}

// Nothing is released, because the slots only borrow: the texture lists are static and the model
// trees stay in the shared caches for other objects.
void Stg14RoadObjFree(Task* task) {
    if (!task) return;
    task->work64 = nullptr;
    task->work16 = nullptr;
}

// ---- RBLK and RLIGHT -------------------------------------------------------------------------

namespace {
const ColliShape kBlock[1] = {Shape(COLLI_FORM_BOX, 0, 9, 0, 10, 9, 50)};

// The road block's body with its three lamp nodes (from the data module) and its glow.
KZS_TEXTURE_NAME g_blockNames[5] = {{"nox128_rh002", 0, nullptr}, {"nox128_rh003", 0, nullptr}, {"nox32_rh009", 0, nullptr},
                                    {"nox64_rh008", 0, nullptr},  {"nox64_rh010", 0, nullptr}};
KZS_TEXTURE_LIST g_blockTex = {g_blockNames, 5};
KZS_TEXTURE_NAME g_blockGlowNames[1] = {{"nox64_rh019", 0, nullptr}};
KZS_TEXTURE_LIST g_blockGlowTex = {g_blockGlowNames, 1};
DataExportCache g_blockBodyCache;
// Blocks share this one tree through the cache, so it must not be changed for a single block.
KZS_OBJECT* BlockBody() {
    return DataTreeOnce(&g_blockBodyCache, "meshobject_stg14_rblk", "RBLK");
}

// The lit lamp's node of the body, or null.
const KZS_OBJECT* LitLamp(const TaskData1* d) {
    // Walks index steps along the sibling chain: 0 gives the first child and 2 the third. The
    // limit of two steps holds even for a larger index, and a chain that ends early gives null,
    // which both draw passes take as no lamp.
    const KZS_OBJECT* body = BlockBody();
    const KZS_OBJECT* lamp = body ? body->child : nullptr;
    for (s32 i = 0; lamp && i < d->index && i < 2; i++) lamp = lamp->sibling;
    return lamp;
}
} // namespace

void RoadBlockCreate(Task* task) {
    if (!Begin(task)) return;
    StageObjectStart(task, RoadBlockExec, RoadBlockDraw);
    // The glow is a separate pass, so it has to repeat the visibility tests and the placement of
    // the body pass.
    task->disp3 = RoadBlockGlowDraw;
    ColliAttach(task, kBlock, 1, 4);
}

void RoadBlockDraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* body = Mesh(BlockBody());
    if (!body || Behind(&d->pos, body->radius + 3.0f) || !TexListSetIfLoaded(&g_blockTex) || !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    LateDrawModel(body);
    const u8 fog = KzFogEnable; // given back as found after the lamp
    StageFogSwitch(0);
    BlendBits(0x84000000u);
    // The lamp is drawn plain, so the 0 passed as its colour isn't used.
    if (const KZS_OBJECT* lamp = LitLamp(d)) LampAt(lamp, 0, true);
    BlendBits(0x94000000u);
    StageFogSwitch(fog);
    kzPopMatrix();
}

void RoadBlockGlowDraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* body = Mesh(BlockBody());
    const KZS_OBJECT* lamp = LitLamp(d);
    if (!body || !lamp || Behind(&d->pos, body->radius + 3.0f) || !kzMatrixStack.current) return;
    KZS_VECTOR v;
    kzCalcPoint(kzMatrixStack.current, &v, &d->pos, 0);
    // Distance of the block from the view axis, with depth counted at a thousandth. It only serves
    // to turn the glow, at 3 degrees a unit: 10 units to the side with little depth give 30
    // degrees, or 30 * 182.04445 = 5461 angle units. The glow therefore turns as the view moves
    // past the block.
    const f32 l = std::sqrt(v.x * v.x + v.y * v.y + (v.z * -0.001f) * (v.z * -0.001f));
    // The glow draws with its picture, and not without it.
    if (!TexListHoldsTexture(&g_blockGlowTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    // This offset comes after the turn about y because the lamp's position is given in the block's
    // own space.
    kzTranslate(kzMatrixStack.current, lamp->pos[0], lamp->pos[1], lamp->pos[2]);
    const u8 fog = KzFogEnable; // given back as found after the glow
    StageFogSwitch(0);
    BlendBits(0x84000000u);
    kzSetTextureList(&g_blockGlowTex);
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    BillboardDrawIndexed(0, &origin, 6.0f, 6.0f, (KZS_ANGLE)(s32)(l * 3.0f * 182.04445f), 0x80FFFFFFu, 1, 5.0f);
    BlendBits(0x94000000u);
    StageFogSwitch(fog);
    kzPopMatrix();
}

void RoadBlockExec(Task* task) {
    if (!Begin(task)) return;
    TaskData1* d = task->data1;
    if (d->colli) ColliEnlist(task);
    if (TimeStopMask) return;
    // The old value is compared, so values 0 to 30 pass 31 frames and the frame that finds 31
    // moves the lamp on. That makes 32 frames a lamp and 96 for the round of three.
    if (d->byte3++ > 30) {
        d->byte3 = 0;
        d->index = (u8)((d->index + 1) % 3);
    }
}

// This object has no data of its own to give back, so its dest is the empty routine.
void Stg14RLightCreate(Task* task) {
    if (!Begin(task)) return;
    task->exec = Stg14RLightExec;
    task->disp = Stg17RLightDisplay; // the street's revolving lamp: the same lamp and glow
    task->dest = NullRoutine;
}

void Stg14RLightExec(Task* task) {
    if (!Begin(task)) return;
    // A full turn is 65536 units, so 384 a frame takes about 171 frames. The cast to 16 bits wraps
    // the angle without a visible jump.
    if (!TimeStopMask) task->data1->timer = (s16)(task->data1->timer + 384);
}

// The named lists of the road objects, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg14RoadObjTextureLists[] = {&g_signTex, &g_railTex, &g_barrierTex, &g_postTex, &g_stubTex, &g_pole0Tex, &g_pole1Tex, &g_pole2Tex, &g_arrowTex, &g_blockTex, &g_blockGlowTex, nullptr};
