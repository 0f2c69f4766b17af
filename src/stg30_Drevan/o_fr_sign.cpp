// Stage 30's signs and the light bar (see o_fr_small.h).
#include "src/Kzutil/kzlatedraw.h"
#include "src/stage_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/task.h"

namespace stg30 {
namespace {
// The signs, lamps and arrows are the data module's: a sign with parts is a tree whose children
// are the parts, each drawn at its node's place.
DataExportCache g_trick, g_endE[2], g_ship, g_shipLamp, g_shipScreen, g_end[2], g_bar;
// Index 0 goes with the first variant of a sign and index 1 with the second; List picks between
// them.
DataExportCache g_list[2];

KZS_OBJECT* Tree(DataExportCache* cache, const char* name) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "stage 30 sign"));
}
KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 30 sign"));
}
KZS_MESH_MODEL* Model(const KZS_OBJECT* node) {
    return node ? static_cast<KZS_MESH_MODEL*>(node->model) : nullptr;
}
// Makes the sign's texture list current (the second one for a second variant); false, with the
// list left as it was, where the data module lacks it.
bool List(s32 variant) {
    return variant ? DataTextureListSetOnce(&g_list[1], "texlist_stg30_sign_b", "stage 30 sign")
                   : DataTextureListSetOnce(&g_list[0], "texlist_stg30_sign", "stage 30 sign");
}
// A part at its node's place, tinted (or plain with colour 0).
void PartDraw(const KZS_OBJECT* node, u32 colour) {
    // All the tests come before the push takes effect, so the single pop below stays balanced. The
    // node's position is added to the caller's current matrix and so counts from the sign's own
    // origin.
    if (!node || !node->model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
    // Colour 0 is the mark for "plain", so it cannot be used as a tint.
    if (colour)
        LateDrawModelParam(Model(node), colour);
    else
        LateDrawModel(Model(node));
    kzPopMatrix();
}
const ColliShape kShipShape = {0,     COLLI_FORM_BOX, 0x77, 0, 0,        {0.0f, 30.0f, 0.0f},
                               40.0f, 30.0f,          5.0f, 0, {0, 0, 0}};
const ColliShape kEndShape = {0,     COLLI_FORM_BOX, 0x77, 0, 0,        {0.0f, 20.0f, 0.0f},
                              30.0f, 20.0f,          5.0f, 0, {0, 0, 0}};
const ColliShape kBarShape = {0,     COLLI_FORM_BOX, 0x77, 0, 0,        {0.0f, 19.5f, 0.0f},
                              60.0f, 3.0f,           3.0f, 0, {0, 0, 0}};
// This is both the modulus of the running light and the limit of the drawing loop, so a bar with
// more child nodes would show only its first seven.
constexpr s32 kLamps = 7; // the light bar's lamps: its child nodes

// The two readings differ between 0 and 1: a scale x of 0.5 gives variant 1 when strict and
// variant 0 otherwise. Only SignEndDisplay asks for the strict one.
s32 Variant(const TaskData1* d, bool strict) {
    return strict ? (d->scale.x > 0.0f ? 1 : 0) : (d->scale.x >= 1.0f ? 1 : 0);
}

u16 Scroll(s32 rate) {
    return FrameScroll(rate);
}

// On true the caller owes one kzPopMatrix; on false nothing was pushed and it must not pop. The
// turns are given as Z, Y, X after the move, so the model is turned about X first and moved last.
bool Push(const TaskData1* d, f32 lift = 0.0f) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + lift, d->pos.z);
    kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)d->ang[2]);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
    return true;
}

// The sine keeps this within -5 to 5. The light bar's display and its exec both take their height
// from here, which keeps the collision shape level with the drawn bar.
f32 Bob() {
    return 5.0f * kzSin(FrameTurn(384));
}

// The sine's range of -1 to 1 is brought to 0 to 1 for the blend between white and dark grey. Both
// ends have alpha FF, so the pulse changes brightness and not opacity.
u32 Pulse16() {
    return ArgbLerp(0xFFFFFFFFu, 0xFF101010u, (kzSin(FrameTurn(4096)) + 1.0f) * 0.5f);
}

void SignTrickDisplay(Task* task) {
    KZS_MESH_MODEL* sign = Mesh(&g_trick, "mesh_stg30_signtrick");
    // Push stands last in the chain, so an early return for a missing mesh or list leaves the
    // matrix stack as it was. The other sign displays keep the same order.
    if (!sign || !List(0) || !Push(task->data1)) return;
    LateDrawModelParam2(sign, Scroll(8), 0);
    kzPopMatrix();
}

void SignEndEDisplay(Task* task) {
    // One variant number picks both the mesh and the texture list, so the two cannot get out of
    // step.
    const s32 v = Variant(task->data1, false);
    KZS_MESH_MODEL* sign = v ? Mesh(&g_endE[1], "mesh_stg30_signende1") : Mesh(&g_endE[0], "mesh_stg30_signende0");
    if (!sign || !List(v) || !Push(task->data1)) return;
    LateDrawModelParam2(sign, Scroll(8), 0);
    kzPopMatrix();
}

void SignShipDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* ship = Mesh(&g_ship, "mesh_stg30_signship");
    // The body, lamp and screen share one matrix and one texture list, so a single push serves all
    // three draws.
    if (!ship || !List(0) || !kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    LateDrawModel(ship);
    LateDrawModelParam(Mesh(&g_shipLamp, "mesh_stg30_signship_lamp"), Pulse16());
    LateDrawModelParam2(Mesh(&g_shipScreen, "mesh_stg30_signship_screen"), 0, Scroll(5));
    kzPopMatrix();
}

void SignEndDisplay(Task* task) {
    const s32 v = Variant(task->data1, true);
    const KZS_OBJECT* sign =
        v ? Tree(&g_end[1], "meshobject_stg30_signend1") : Tree(&g_end[0], "meshobject_stg30_signend0");
    // The bob lifts the drawing only; SignEndExec enlists the collision shape without moving it.
    if (!sign || !List(v) || !Push(task->data1, Bob())) return;
    LateDrawModel(Model(sign));
    PartDraw(sign->child, Pulse16());
    kzPopMatrix();
}

// ArrowDraw relies on this order: trees at 0 and 1, texture lists at 2 and 3, so that variant v
// finds its list at 2 + v.
const char* const kArrowNames[4] = {"meshobject_stg30_arrow0", "meshobject_stg30_arrow1",
                                     "texlist_stg30_sign", "texlist_stg30_sign_b"};
DataExportTable<4> g_arrows = {kArrowNames, "stage 30 sign"};

void ArrowDisplay(Task* task) {
    ArrowDraw(task->data1, &g_arrows);
}

void LightBarDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_OBJECT* bar = Tree(&g_bar, "meshobject_stg30_lightbar");
    if (!bar || !List(0) || !kzPushMatrix()) return;
    // Only the y turn is applied, so Push, which turns about all three axes, is not used here.
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + Bob(), d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    LateDrawModel(Model(bar));
    s32 lit = 0, next = 0;
    LightBarLamps(GameFrameCount, d->scale.x >= 1.0f, &lit, &next);
    const s32 phase = ClockStep(GameFrameCount, 1, 16);
    // The lit lamp starts white and fades over the first half of the 16 steps: phase 0 gives 1,
    // phase 4 gives 0.5, and phase 8 to 15 give 0, the same dark grey as the resting lamps.
    const f32 b = phase < 8 ? 1.0f - (f32)phase / 8.0f : 0.0f;
    s32 i = 0;
    // A lamp's number is its place in the sibling chain, so the order of the nodes in the model
    // sets the direction in which the light runs.
    for (const KZS_OBJECT* lamp = bar->child; lamp && i < kLamps; lamp = lamp->sibling, i++) {
        if (i == lit)
            PartDraw(lamp, ArgbLerp(0xFF303030u, 0xFFFFFFFFu, b));
        else if (i == next)
            PartDraw(lamp, 0);
        else
            PartDraw(lamp, 0xFF303030u);
    }
    kzPopMatrix();
}

// Each create function calls this first and stops on false. The null tests must precede
// ComObjCull, and after a true answer from it the object is not set up.
bool Start(Task* task) {
    return task && task->data1 && !ComObjCull(task);
}
} // namespace

void SignTrickCreate(Task* task) {
    if (!Start(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, SignTrickDisplay);
}

void SignEndECreate(Task* task) {
    if (!Start(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, SignEndEDisplay);
}

void SignShipCreate(Task* task) {
    if (!Start(task)) return;
    StageObjectShapeStart(task, ObjCullEnlistExec, SignShipDisplay, &kShipShape);
}

void SignEndCreate(Task* task) {
    if (!Start(task)) return;
    StageObjectShapeStart(task, SignEndExec, SignEndDisplay, &kEndShape);
}

// The sign's sound, refreshed every 32 frames and held 20: it pulses.
void SignEndExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    ColliEnlist(task);
    // The shape is enlisted before this test, so the sign stays solid during a time stop while its
    // sound timer stands still.
    if (TimeStopMask) return;
    const s32 was = (u16)d->timer;
    d->timer = (s16)(was + 1);
    // The timer runs from 0 to 31: the frame that finds 31 resets it and renews the sound, so the
    // first sound comes on the 32nd counted frame.
    if (was > 30) {
        d->timer = 0;
        SeKeepOwned(d->scale.x >= 1.0f ? 3 : 2, d, &d->pos, 1, 0, 20);
    }
}

void ArrowDraw(const TaskData1* d, DataExportTable<4>* look) {
    const s32 v = Variant(d, false);
    const KZS_OBJECT* arrow = look->Object(v);
    if (!arrow || !look->SetList(2 + v) || !Push(d)) return;
    LateDrawModel(Model(arrow));
    // The same factor drives both parts with the colours swapped, so one brightens while the other
    // darkens.
    const f32 x = FrameBlinkFactor(25, 50, 8);
    // A tree without children still shows its base, and PartDraw accepts a missing sibling.
    if (const KZS_OBJECT* first = arrow->child) {
        PartDraw(first, ArgbLerp(0xFFFFFFFFu, 0xFF303030u, x));
        PartDraw(first->sibling, ArgbLerp(0xFF303030u, 0xFFFFFFFFu, x));
    }
    kzPopMatrix();
}

void ArrowCreate(Task* task) {
    if (!Start(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, ArrowDisplay);
}

void LightBarCreate(Task* task) {
    if (!Start(task)) return;
    StageObjectShapeStart(task, LightBarExec, LightBarDisplay, &kBarShape);
}

void LightBarExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // The shape has to be moved before ColliEnlist, or this frame's collision would be tested at
    // the last height. With the bob its centre lies between 14.5 and 24.5.
    if (d->colli && d->colli->shapes && d->colli->shapeCount > 0)
        d->colli->shapes[0].centre.y = Bob() + 19.5f;
    ColliEnlist(task);
}

void LightBarLamps(s32 frame, bool reversed, s32* lit, s32* next) {
    // The next lamp wraps round: step 6 has lamp 0 after it. Reversed, both are mirrored, so the
    // same step gives lit 0 and next 6. Either pointer may be null when the caller does not want
    // that result.
    const s32 w = ClockStep(frame, 16, kLamps), n = (w + 1) % kLamps;
    if (lit) *lit = reversed ? kLamps - 1 - w : w;
    if (next) *next = reversed ? kLamps - 1 - n : n;
}
} // namespace stg30
