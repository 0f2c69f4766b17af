// The rail scenery of stage 6 (see o_railobj.h).
#include "src/stg06_mountain/o_railobj.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Each kind's land node template (none for the spinning and swinging kinds without land), display
// object (a root model whose children are the moving parts) and texture list, from the data module.
struct RailKind {
    // Null for kinds without land; KindLand then skips the look-up.
    const char* land;
    const char* display;
    const char* texList;
    const char* user;
};
// Indexes both kKinds and g_cache, so the order here must match the rows of kKinds.
enum : s32 { KIND_A, KIND_ASIBA, KIND_TOOL, KIND_BL, KIND_BR, KIND_VENT, KIND_CL, KIND_CR, KIND_COUNT };
const RailKind kKinds[KIND_COUNT] = {
    {"object_stg06_cl_railobja", "meshobject_stg06_railobja", "texlist_stg06_railobja", "RAILOBJA"},
    {"object_stg06_cl_moasiba", "meshobject_stg06_moasiba", "texlist_stg06_moasiba", "MOASIBA"},
    {"object_stg06_cl_motool", "meshobject_stg06_motool", "texlist_stg06_motool", "MOTOOL"},
    {nullptr, "meshobject_stg06_railobjbl", "texlist_stg06_railobjbl", "RAILOBJBL"},
    {nullptr, "meshobject_stg06_railobjbr", "texlist_stg06_railobjbr", "RAILOBJBR"},
    {"object_stg06_cl_movent", "meshobject_stg06_movent", "texlist_stg06_movent", "MOVENT"},
    {nullptr, "meshobject_stg06_railobjcl", "texlist_stg06_railobjcl", "RAILOBJCL"},
    {nullptr, "meshobject_stg06_railobjcr", "texlist_stg06_railobjcr", "RAILOBJCR"},
};
// Columns are land, display object and texture list; each look-up of a kind keeps its own cache
// entry.
DataExportCache g_cache[KIND_COUNT][3];

const KZS_OBJECT* KindLand(s32 k) {
    return kKinds[k].land ? DataTreeOnce(&g_cache[k][0], kKinds[k].land, kKinds[k].user)
                          : nullptr;
}
KZS_OBJECT* KindDisplay(s32 k) {
    return DataTreeOnce(&g_cache[k][1], kKinds[k].display, kKinds[k].user);
}
KZS_TEXTURE_LIST* KindTexList(s32 k) {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_cache[k][2], kKinds[k].texList, kKinds[k].user));
}

const ColliShape kToolShape = {0, COLLI_FORM_CAPSULE, 0, 0, 0, {0.0f, 10.0f, 0.0f}, 6.0f, 10.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kLampShape = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, 20.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// Bit 0 is set whatever the radius; the lift's size class adds the rest.
u32 SizeClass(f32 r) {
    return 1u | ShoukouLiftSizeClass(r);
}

// A node without a model counts as radius 0.
f32 ModelRadius(const KZS_OBJECT& land) {
    const auto* m = static_cast<const LandColliModel*>(land.model);
    return m ? m->radius : 0.0f;
}

// Builds the world matrix from identity: translation first, then turns about z, y and x. LandUp
// puts the land and its sphere centre through it.
KZS_MATRIX Placement(const TaskData1* d) {
    KZS_MATRIX m = {};
    m.m[0] = m.m[5] = m.m[10] = 1.0f;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZ(&m, d->ang[2]);
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    if (d->ang[0]) kzRotateX(&m, d->ang[0]);
    return m;
}

// Land entry at the placement, registered; the sphere centre kept.
void LandUp(Task* task, PieceWork* w, const KZS_OBJECT* land, u32 extra, bool angles) {
    const TaskData1* d = task->data1;
    // Works on a copy in the piece's own block, so the shared template stays unchanged and each
    // piece can have its own place.
    LandNodeCopy(&w->land, land);
    w->land.evalFlags &= ~3u;
    const KZS_MATRIX m = Placement(d);
    const KZS_VECTOR at = {land->pos[0], land->pos[1], land->pos[2]};
    KZS_VECTOR p;
    kzCalcPoint(&m, &p, &at, 0);
    // With angles the land takes all three turns and the template's offset goes through the
    // placement. Without them it sits exactly at the task's position with no x turn, and the
    // template's offset is dropped.
    if (angles) {
        for (s32 i = 0; i < 3; i++)
            w->land.ang[i] = d->ang[i];
    } else {
        w->land.ang[0] = 0;
        w->land.ang[1] = d->ang[1];
        w->land.ang[2] = d->ang[2];
        p = d->pos;
    }
    w->land.pos[0] = p.x;
    w->land.pos[1] = p.y;
    w->land.pos[2] = p.z;
    // The entry's address is handed over here, so w->land must stay in place until DynColliRemove.
    // The margin of 15 is the same one the player test in Near uses.
    DynColliAdd(SizeClass(ModelRadius(w->land) + 15.0f) | extra, &w->land, task);
    const auto* model = static_cast<const LandColliModel*>(w->land.model);
    const KZS_VECTOR c = model ? model->centre : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    kzCalcPoint(&m, &w->centre, &c, 0);
}

// Sets or clears RAILPIECE_NEAR by whether a player is within the land's radius plus 15 of its
// centre. A piece without land keeps its status as it is.
void Near(Task* task, const PieceWork* w) {
    TaskData1* d = task->data1;
    if (!w->land.model) return;
    const f32 r = ModelRadius(w->land) + 15.0f;
    if (PlayerInSphere(&w->centre, r))
        d->status |= RAILPIECE_NEAR;
    else
        d->status &= (u16)~RAILPIECE_NEAR;
}

// The block comes zeroed, so land.model stays null until LandUp fills it; Near and
// RailPieceDestroy rely on that to know whether land exists.
PieceWork* Alloc(Task* task) {
    auto* w = static_cast<PieceWork*>(MEM_CALLOC(1, sizeof(PieceWork)));
    if (w) SlotSet(task->work64, w);
    return w;
}

// Shared creation for still and spinning pieces. With no memory it returns before setting exec,
// leaving the task as it was. Collision shapes are attached only to spinning pieces.
void PieceCreate(Task* task, const KZS_OBJECT* land, KZS_TEXTURE_LIST* texList, KZS_OBJECT* display,
                 const ColliShape* shapes, bool spin) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A nonzero index exempts the piece from the distance cull; the exec functions make the same
    // test.
    if (!d->index && SetObjectCullFarSet(task)) return;
    PieceWork* w = Alloc(task);
    if (!w) return; // tried again next frame
    w->texList = texList;
    w->display = display;
    task->exec = spin ? SpinPieceExec : RailPieceExec;
    task->dest = RailPieceDestroy;
    //! Every kind has a display object: the display runs without one (its data missing) and draws
    //! nothing.
    task->disp = spin ? SpinPieceDisplay : RailPieceDisplay;
    // Registered after the destroy function is set, so that ending the task also takes the land
    // out.
    if (land && land->model) LandUp(task, w, land, 0, true);
    if (spin && shapes) ColliAttach(task, shapes, 1, 4);
}

// The piece at its place with its own texture list; nothing is drawn without the list (the data
// module lacked it, named once at its look-up) or its textures (its archive did not load), nor is
// anything of the piece after it.
bool PlaceAndDraw(const TaskData1* d, KZS_TEXTURE_LIST* tex, KZS_OBJECT* obj) {
    if (!DataTextureListSetIfLoaded(tex, "stage 6 rail piece")) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    // Changes the current matrix and leaves it so: callers push beforehand and place the child
    // parts relative to it.
    JunglePlacedMatrix(d, m, true);
    if (obj && obj->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(obj->model));
    return true;
}

KZS_ANGLE RandomTurn() {
    // Doubles a 15-bit draw into an even angle from 0 to 65534. The largest product, 32767 * 65536
    // = 2147418112, still fits in a signed 32-bit value.
    return (KZS_ANGLE)((GameRandom() & 0x7FFF) * 65536 / 32768);
}
} // namespace

PieceWork* PieceWorkOf(const Task* task) {
    return SlotAs<PieceWork*>(task->work64);
}

void RailPieceCreate(Task* task, const KZS_OBJECT* land, KZS_TEXTURE_LIST* texList, KZS_OBJECT* display) {
    PieceCreate(task, land, texList, display, nullptr, false);
}

// Takes the land before the task, unlike RailPieceCreate.
void SpinPieceCreate(const KZS_OBJECT* land, Task* task, KZS_TEXTURE_LIST* texList, KZS_OBJECT* display,
                     const ColliShape* shapes) {
    PieceCreate(task, land, texList, display, shapes, true);
}

void RailObjACreate(Task* task) {
    RailPieceCreate(task, KindLand(KIND_A), KindTexList(KIND_A), KindDisplay(KIND_A));
}
void MoAsibaCreate(Task* task) {
    RailPieceCreate(task, KindLand(KIND_ASIBA), KindTexList(KIND_ASIBA), KindDisplay(KIND_ASIBA));
}
// The one kind here that has both land and a capsule shape.
void MoToolCreate(Task* task) {
    SpinPieceCreate(KindLand(KIND_TOOL), task, KindTexList(KIND_TOOL), KindDisplay(KIND_TOOL), &kToolShape);
}
// Without land or shape the piece registers no collision, and Near leaves at once.
void RailObjBLCreate(Task* task) {
    SpinPieceCreate(nullptr, task, KindTexList(KIND_BL), KindDisplay(KIND_BL), nullptr);
}
void RailObjBRCreate(Task* task) {
    SpinPieceCreate(nullptr, task, KindTexList(KIND_BR), KindDisplay(KIND_BR), nullptr);
}

// Returns right after a successful cull, before the work block is used.
void RailPieceExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || (!d->index && SetObjectCullFarSet(task))) return;
    if (const PieceWork* w = PieceWorkOf(task)) Near(task, w);
    if (d->colli) ColliEnlist(task);
}

// The near test and collision go on during a time stop; only the turning is held.
void SpinPieceExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || (!d->index && SetObjectCullFarSet(task))) return;
    if (const PieceWork* w = PieceWorkOf(task)) Near(task, w);
    if (d->colli) ColliEnlist(task);
    // scale.x is in degrees a frame. A value of 2 adds 364 units, so a turn takes about 180
    // frames, and the s16 cast lets the angle wrap.
    if (TimeStopMask == 0) d->timer = (s16)(d->timer + kzFloatToInt(d->scale.x * 182.04445f));
}

void RailPieceDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const PieceWork* w = PieceWorkOf(task);
    if (!d || !w || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    PlaceAndDraw(d, w->texList, w->display);
    // Cleared whether or not the piece was drawn, so the setting does not reach later objects.
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void SpinPieceDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const PieceWork* w = PieceWorkOf(task);
    if (!d || !w || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    // The children are walked only when the body's texture list was set and the node check passed.
    const bool whole =
        PlaceAndDraw(d, w->texList, w->display) && DataTreeNodes(w->display, "stage 6 rail piece") > 0;
    // Each child starts again from the body's matrix, so siblings do not add up their offsets. All
    // of them turn about x by the one shared timer.
    for (const KZS_OBJECT* c = whole ? w->display->child : nullptr; c; c = c->sibling) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, c->pos[0], c->pos[1], c->pos[2]);
        kzRotateX(kzMatrixStack.current, d->timer);
        if (c->ang[1]) kzRotateY(kzMatrixStack.current, c->ang[1]);
        if (c->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(c->model));
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

// The land is unregistered before the block is freed, because the registered entry lies inside
// that block.
void RailPieceDestroy(Task* task) {
    PieceWork* w = PieceWorkOf(task);
    if (!w) return;
    if (w->land.model) DynColliRemove(task, &w->land);
    MEM_FREE(w);
    task->work64 = nullptr;
}

// Creates the piece whose first child turns about z. It gets a random start angle and speed, so
// that several of them do not turn in step.
void MoVentCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    PieceWork* w = Alloc(task);
    if (!w) return; // tried again next frame
    w->texList = KindTexList(KIND_VENT);
    w->display = KindDisplay(KIND_VENT);
    d->index = 0;
    d->timer = (s16)RandomTurn();
    // Gives 128 to about 401 units a frame, roughly 0.7 to 2.2 degrees.
    const s32 speed = kzFloatToInt(128.0f + (f32)(GameRandom() & 0x7FFF) / 32768.0f * 1.5f * 182.04445f);
    // The slot holds the number's bytes rather than an address, so it must be read back the same
    // way and not followed or freed.
    std::memcpy(&task->work16, &speed, sizeof(speed));
    StageObjectStart(task, TurnPieceExec, TurnPieceDisplay, TurnPieceDestroy);
    const KZS_OBJECT* land = KindLand(KIND_VENT);
    // The 0x80 is added to the size class, and the land is placed upright at the task's position
    // instead of taking its x turn.
    if (land && land->model) LandUp(task, w, land, 0x80, false);
}

// Turns the moving part and refreshes RAILPIECE_NEAR. The sphere is centred on the land's
// position, not on the w->centre that Near uses.
void TurnPieceExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    s32 speed;
    std::memcpy(&speed, &task->work16, sizeof(speed));
    if (TimeStopMask == 0) d->timer = (s16)(d->timer + speed);
    PieceWork* w = PieceWorkOf(task);
    if (!w) return;
    const KZS_VECTOR at = {w->land.pos[0], w->land.pos[1], w->land.pos[2]};
    if (PlayerInSphere(&at, ModelRadius(w->land) + 15.0f))
        d->status |= RAILPIECE_NEAR;
    else
        d->status &= (u16)~RAILPIECE_NEAR;
}

void TurnPieceDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const PieceWork* w = PieceWorkOf(task);
    if (!d || !w || !kzPushMatrix()) return;
    const bool listed = PlaceAndDraw(d, w->texList, w->display);
    // Only the first child is drawn. It can turn the body's matrix directly because nothing else
    // is placed afterwards.
    if (const KZS_OBJECT* c = listed && w->display ? w->display->child : nullptr) {
        kzTranslate(kzMatrixStack.current, c->pos[0], c->pos[1], c->pos[2]);
        kzRotateZ(kzMatrixStack.current, d->timer);
        if (c->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(c->model));
    }
    kzPopMatrix();
}

// RailPieceDestroy handles the land and the block; the speed in work16 needs only clearing.
void TurnPieceDestroy(Task* task) {
    RailPieceDestroy(task);
    task->work16 = nullptr;
}

namespace {
// Lamps have no work block: work64 holds the display object and work56 the texture list. Both
// belong to the data look-up, so RailLampDestroy clears the slots and frees nothing.
void LampCreate(Task* task, s32 kind) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, RailLampExec, RailLampDisplay, RailLampDestroy);
    d->index = 0;
    SlotSet(task->work64, (void*)KindDisplay(kind));
    SlotSet(task->work56, (void*)KindTexList(kind));
    d->timer = (s16)RandomTurn();
    ColliAttach(task, &kLampShape, 1, 4);
}
} // namespace

void RailLampLCreate(Task* task) {
    LampCreate(task, KIND_CL);
}
void RailLampRCreate(Task* task) {
    LampCreate(task, KIND_CR);
}

void RailLampExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    // A full swing takes 65536 / 768, about 85 frames, and the s16 cast carries the phase over
    // without a jump.
    if (TimeStopMask == 0) d->timer = (s16)(d->timer + 768);
    ColliEnlist(task);
}

void RailLampDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* obj = SlotAs<KZS_OBJECT*>(task->work64);
    auto* tex = SlotAs<KZS_TEXTURE_LIST*>(task->work56);
    // The push comes last, so a return for lack of object or textures leaves the matrix stack
    // balanced.
    if (!d || !obj || !DataTextureListSetIfLoaded(tex, "stage 6 rail lamp") || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    if (obj->ang[1]) kzRotateY(m, obj->ang[1]);
    if (obj->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(obj->model));
    if (const KZS_OBJECT* c = obj->child) {
        kzTranslate(m, c->pos[0], c->pos[1], c->pos[2]);
        if (c->ang[1]) kzRotateY(m, c->ang[1]);
        // Swings between -55 and +55 degrees. At a timer of 0x4000 the sine is 1 and the angle is
        // about 10012 units. The child's y turn comes first, so it also turns the swing's axis.
        kzRotateX(m, (KZS_ANGLE)(kzSin(d->timer) * 55.0f * 182.04445f));
        if (c->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(c->model));
    }
    kzPopMatrix();
}

void RailLampDestroy(Task* task) {
    task->work64 = nullptr;
    task->work56 = nullptr;
}
