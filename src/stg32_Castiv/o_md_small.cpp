// Stage 32's remaining objects (see o_md_small.h).
#include "src/stg32_Castiv/o_md_small.h"
#include "src/stage_draw.h"

#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_shakerad.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/utility.h"

namespace stg32 {
namespace {
ColliShape g_poleShape = {0,        COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 40.0f, 0.0f, 0,
                          {0, 0, 0}};
ColliShape g_fenceShape = {0,     COLLI_FORM_BOX, 0x77, 0, 0,        {0.0f, 15.0f, 0.0f},
                           30.0f, 15.0f,          2.0f, 0, {0, 0, 0}};
const ColliShape kBombShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 8.0f, 0.0f, 0.0f,
                               0, {0, 0, 0}};
// The models and texture lists are the data module's.
DataExportCache g_pole, g_poleHead, g_poleLamp, g_fence, g_fenceLamp, g_dmark[2], g_dmarkLamp, g_bline, g_boringFrame,
    g_boringHammer, g_stage[2], g_bar, g_airCont, g_airLamp, g_bomb, g_list, g_lightList;

// The cache remembers the result for one name, so each model needs a cache of its own; sharing one
// between two names would hand back the wrong model.
KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 32 object"));
}
constexpr const char* kListName = "texlist_stg32_obj";
KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_list, kListName, "stage 32 object"));
}
// The objects' list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_list, kListName, "stage 32 object");
}
// The model where the list was made current, else null (nothing drawn); looked up either way.
KZS_MESH_MODEL* IfListed(bool listed, KZS_MESH_MODEL* model) {
    return listed ? model : nullptr;
}

// The collision models are the data module's, each looked up once by name.
DataExportCache g_dmarkLand, g_stageLandA, g_stageLandB, g_barLand, g_airContLand;
const KZS_OBJECT* Land(DataExportCache* cache, const char* name) {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, "stage 32 object"));
}
const KZS_OBJECT* DmarkLand() {
    return Land(&g_dmarkLand, "object_stg32_cl_dmark");
}
const KZS_OBJECT* StageLandA() {
    return Land(&g_stageLandA, "object_stg32_cl_stage");
}
const KZS_OBJECT* StageLandB() {
    return Land(&g_stageLandB, "object_stg32_cl_stage_under");
}
const KZS_OBJECT* BarLand() {
    return Land(&g_barLand, "object_stg32_cl_bar");
}
const KZS_OBJECT* AirContLand() {
    return Land(&g_airContLand, "object_stg32_cl_aircont");
}

// Uses the low 15 bits, giving 0 up to 32767/32768 and never 1. LightEffExec relies on this: 100
// times the result stays below 100.
f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

// The shared entry test of the create functions. When it is false the caller must return without
// installing anything, as the task may have just been culled.
bool Start(Task* task) {
    return task && task->data1 && !ComObjCull(task);
}

// The sine is moved from -1..1 to 0..1 to serve as the blend: white at -1, halfway at 0, dark grey
// at 1. Nothing of the object goes into it, so the lamps of poles, fences and air containers pulse
// together.
u32 Pulse() {
    return ArgbLerp(0xFFFFFFFFu, 0xFF101010u, (kzSin(FrameTurn(768)) + 1.0f) * 0.5f);
}

// On true the caller owes one kzPopMatrix; on false nothing was pushed and the caller must not
// pop.
bool PushYaw(const TaskData1* d, f32 lift = 0.0f) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + lift, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    return true;
}

// Same contract as PushYaw, with all three angles. The rotations are issued Z, Y, X, so a model's
// points are turned about X first and about Z last; another order would tilt objects differently
// once two angles are set.
bool PushZYX(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)d->ang[2]);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
    return true;
}

void PoleDisplay(Task* task) {
    const bool listed = ListSet();
    if (!PushYaw(task->data1)) return;
    LateDrawModel(IfListed(listed, Mesh(&g_pole, "mesh_stg32_pole")));
    // The turn comes after the pole is drawn, so the pole stands still while the head and its lamp
    // spin together.
    kzRotateY(kzMatrixStack.current, FrameTurn(256));
    LateDrawModel(IfListed(listed, Mesh(&g_poleHead, "mesh_stg32_pole_head")));
    LateDrawModelParam(IfListed(listed, Mesh(&g_poleLamp, "mesh_stg32_pole_lamp")), Pulse());
    kzPopMatrix();
}

void FenceDisplay(Task* task) {
    const bool listed = ListSet();
    if (!PushYaw(task->data1)) return;
    LateDrawModel(IfListed(listed, Mesh(&g_fence, "mesh_stg32_fence")));
    LateDrawModelParam(IfListed(listed, Mesh(&g_fenceLamp, "mesh_stg32_fence_lamp")), Pulse());
    kzPopMatrix();
}

void DmarkDisplay(Task* task) {
    const bool listed = ListSet();
    if (!PushYaw(task->data1)) return;
    // scale.x is a choice of model here, not a size: 1 or more takes the second model, anything
    // less the first.
    LateDrawModel(IfListed(listed, task->data1->scale.x >= 1.0f ? Mesh(&g_dmark[1], "mesh_stg32_dmark1")
                                                                : Mesh(&g_dmark[0], "mesh_stg32_dmark0")));
    LateDrawModelParam(IfListed(listed, Mesh(&g_dmarkLamp, "mesh_stg32_dmark_lamp")),
                       ArgbLerp(0xFFFFFFFFu, 0xFF101010u, FrameBlinkFactor(12, 16, 3)));
    kzPopMatrix();
}

void BlineDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* light = Mesh(&g_bline, "mesh_stg32_bline");
    // The model is tested first because its centre is read below, and the push comes last so that
    // no early exit leaves a matrix behind.
    if (!light || !ListSet() || !PushZYX(d)) return;
    // Comes after the rotation, so the light runs along the object's own x axis, whichever way it
    // is turned.
    kzTranslate(kzMatrixStack.current, BlineOffset(d->scale.x, d->scale.y, GameFrameCount), 0.0f, 0.0f);
    // scale.z is the extra stretch, 0 meaning natural size. The centre is taken off after this
    // call, so the model stretches about its own middle and that middle sits on the moving point.
    kzScale(1.0f, 1.0f, d->scale.z + 1.0f);
    kzTranslate(kzMatrixStack.current, -light->center[0], -light->center[1], -light->center[2]);
    LateDrawModel(light);
    kzPopMatrix();
}

void BoringDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = ListSet();
    if (!PushYaw(d)) return;
    LateDrawModel(IfListed(listed, Mesh(&g_boringFrame, "mesh_stg32_boring_frame")));
    // The hammer model is placed for the top position: at h = BORING_TOP it is drawn unmoved, and
    // at h = 0 it is lowered by the whole BORING_TOP.
    kzTranslate(kzMatrixStack.current, 0.0f, -((f32)BORING_TOP - d->scale.y), 0.0f);
    LateDrawModel(IfListed(listed, Mesh(&g_boringHammer, "mesh_stg32_boring_hammer")));
    kzPopMatrix();
}

void StagePlatDisplay(Task* task) {
    const bool listed = ListSet();
    if (!PushYaw(task->data1)) return;
    DrawCtrlSet(0x2400);
    LateDrawModel(IfListed(listed, task->data1->scale.x >= 1.0f ? Mesh(&g_stage[1], "mesh_stg32_stage1")
                                                                : Mesh(&g_stage[0], "mesh_stg32_stage0")));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void AirContDisplay(Task* task) {
    const bool listed = ListSet();
    DrawCtrlSet(0x2400);
    if (PushZYX(task->data1)) {
        LateDrawModel(IfListed(listed, Mesh(&g_airCont, "mesh_stg32_aircont")));
        LateDrawModelParam(IfListed(listed, Mesh(&g_airLamp, "mesh_stg32_aircont_lamp")), Pulse());
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void AirContDestroy(Task* task) {
    DynLandRelease(task);
}

// A flat flickering quad drawn without fog, adding light (blend 0x84); the texture state's usual
// factors (0x94) come back after it.
void LightEffDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const f32 sx = d->scale.x, sy = d->scale.y;
    // The action and byte3 flags mirror the picture by swapping the texture coordinates left to
    // right and top to bottom. The scales are half sizes, so scale.x = 10 makes a quad 20 wide.
    const f32 u0 = d->action ? 1.0f : 0.0f, u1 = 1.0f - u0;
    const f32 v0 = d->byte3 ? 1.0f : 0.0f, v1 = 1.0f - v0;
    const KzWorldTexVertex v[4] = {{-sx, -sy, 0.0f, 0xFFFFFFFFu, u0, v0},
                                   {-sx, sy, 0.0f, 0xFFFFFFFFu, u0, v1},
                                   {sx, -sy, 0.0f, 0xFFFFFFFFu, u1, v0},
                                   {sx, sy, 0.0f, 0xFFFFFFFFu, u1, v1}};
    // Leaves before the fog is touched, so there is nothing to restore on this path.
    if (!DataTextureListSetOnce(&g_lightList, "texlist_stg32_light", "stage 32 light")) return;
    const u8 fog = KzFogEnable; // given back as found after the light
    KzFogEnable = 0;
    kzUpdateFog();
    kzSetTexture(d->index % 3);
    if (PushZYX(d)) {
        EffBlendAdd();
        kzBeginTexturedPolygon3D(1);
        kzDrawTexturedStrip3D(v, 4);
        EffBlendNormal();
        kzPopMatrix();
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

void HazBombDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = ListSet();
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    LateDrawModel(IfListed(listed, Mesh(&g_bomb, "mesh_stg32_bomb")));
    kzPopMatrix();
}
} // namespace

void PoleCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = ObjCullEnlistExec;
    task->disp = PoleDisplay;
    task->dest = NullRoutine;
    task->data1->action = 0;
    ColliAttachShared(4, task, &g_poleShape, 1);
}

void FenceCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = ObjCullEnlistExec;
    task->disp = FenceDisplay;
    task->dest = NullRoutine;
    task->data1->action = 0;
    ColliAttachShared(4, task, &g_fenceShape, 1);
}

void DmarkCreate(Task* task) {
    if (!Start(task)) return;
    // On success dest stays as the setup left it; a failed setup gets the empty routine instead.
    // exec and disp are assigned after the call so that they hold in either case.
    if (!ComObjDynColliSetupS(task, DmarkLand(), 0, 0)) task->dest = NullRoutine;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = DmarkDisplay;
}

// Turns the frame clock into a point on the line: the step c is |scaleY| + 0.1, the line holds n
// whole steps, and the light jumps back to the start after n frames. With scaleX 101 and scaleY
// 1.9, c is 2 and n is 50, so frame 123 gives step 23 and an offset of 46.
f32 BlineOffset(f32 scaleX, f32 scaleY, s32 frame) {
    // The added 0.1 keeps the step above zero, so the division by c below is defined even when
    // scaleY is 0.
    const f32 c = std::fabs(SetParamFloat(scaleY)) + 0.1f;
    const f32 len = std::fabs(SetParamFloat(scaleX));
    // 2147483520 is the largest float below 2^31, so the conversion to s32 cannot overflow. A
    // quotient that is not a number fails the comparison and takes the limit as well.
    s32 n = len / c < 2147483520.0f ? (s32)(len / c) : 2147483520;
    // A line shorter than one step would give n = 0 and a remainder by zero; with 1 the light
    // simply stays at the start.
    if (n < 1) n = 1;
    // The clock is counted as unsigned: one past the top of the integers goes on along the line.
    const s32 k = (s32)((u32)frame % (u32)n);
    return (f32)k * c;
}

void BlineCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = BlineDisplay;
    task->dest = NullRoutine;
    task->data1->action = 0;
}

void BoringCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = BoringExec;
    task->disp = BoringDisplay;
    task->dest = NullRoutine;
    task->data1->action = 0;
    // The hammer starts at the bottom at rest. The first run gives it a speed of -0.792, and the
    // second takes it below 0, which already counts as a landing.
    task->data1->scale.y = 0.0f;
    task->data1->scale.z = 0.0f;
}

// The hammer: h (scale y) above its bottom, v (scale z) its speed; the 16-bit word after the
// status counts the frames it spends at the bottom.
void BoringExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    f32& h = d->scale.y;
    f32& v = d->scale.z;
    h += v;
    // A landing: the height is held at 0 and the speed turns upwards at 38 percent, so arriving at
    // -20 gives 7.6, or 6.732 after this frame's gravity and drag. Frames spent in the air between
    // bounces are not counted by the timer.
    if (h < 0.0f) {
        h = 0.0f;
        v = 0.38f * std::fabs(v);
        // Only the first landing of a drop shakes and sounds. The later small bounces find the
        // timer above 0, and it returns to 0 only when the hammer is back at the top.
        if (d->timer == 0) {
            ShakeRadStart(&d->pos, 50.0f, 2.0f);
            if (PlayerInSphere(&d->pos, 500.0f)) SeKeepOwned(7, d, &d->pos, 1, 80, 80);
        }
        d->timer = (s16)(d->timer + 1);
    }
    // Gravity first, then one percent of drag, so a long fall levels out at a speed of -79.2.
    v = (v - 0.8f) * 0.99f;
    // Once the rest is over the speed is zeroed every frame, which cancels the gravity above, and
    // the hammer climbs 2 a frame. Clearing the timer at the top ends the climb, and the next drop
    // starts on the following run.
    if (d->timer >= BORING_REST) {
        v = 0.0f;
        h += 2.0f;
        if (h > (f32)BORING_TOP) {
            h = (f32)BORING_TOP;
            d->timer = 0;
        }
    }
}

void StagePlatCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = StagePlatExec;
    task->disp = StagePlatDisplay;
    task->dest = NullRoutine;
}

void StagePlatExec(Task* task) {
    if (ComObjCull(task)) return;
    if (PlayerInSphere(&task->data1->pos, (f32)STAGE_PLAT_NEAR)) {
        // The child pointer is the flag that the collision exists: both lands are created together
        // when a player comes near and released together when none is.
        if (!task->child) {
            ComObjDynColliChildCreateS(task, StageLandA(), 0);
            ComObjDynColliChildCreateS(task, StageLandB(), 0x20);
        }
    } else if (task->child) {
        TaskReleaseChildren(task);
    }
}

void BarCreate(Task* task) {
    if (!task || !task->data1) return;
    // Does not go through Start, as the culling is asked for with COMOBJ_CULL in the setup's
    // flags.
    ComObjDynColliSetup(task, List(), Mesh(&g_bar, "mesh_stg32_bar"), nullptr, 0, BarLand(), COMOBJ_CULL | COMOBJ_EFFECT_DRAW);
}

void AirContCreate(Task* task) {
    if (!Start(task)) return;
    TaskData1* d = task->data1;
    task->disp = AirContDisplay;
    task->exec = AirContExec;
    task->dest = AirContDestroy;
    d->action = 0;
    const KZS_OBJECT* land = AirContLand();
    // The size class of the collision model's radius (50 when the model is absent).
    const LandColliModel* lm = LandTemplateModel(land);
    const f32 r = lm ? lm->radius : 50.0f;
    // The land gets all three angles, to match PushZYX in the drawing. AirContExec never moves the
    // container, so the land needs no update afterwards. With the fallback radius the size class
    // is taken for 65.
    DynLandTake(task, land, 3u, nullptr, d->ang, 1u | LodFlagsForDistance(r + 15.0f));
}

void AirContExec(Task* task) {
    if (ComObjCull(task)) return;
    ComObjNearBit(task->data1, &task->data1->pos, 120.0f);
}

void LightEffCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = LightEffExec;
    task->disp3 = LightEffDisplay;
    task->dest = NullRoutine;
    task->data1->index = 0;
}

void LightEffExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // New values are picked on odd frames only, so each look lasts two frames.
    if (!(GameFrameCount & 1)) return;
    // A whole number from 0 to 99 is reduced to 0, 1 or 2; 0 comes up very slightly more often, 34
    // cases against 33. LightEffDisplay uses it as the texture number.
    d->index = (u8)((s32)(100.0f * Rand()) % 3);
    d->action = Rand() < 0.5f ? 1 : 0;
    d->byte3 = Rand() < 0.5f ? 1 : 0;
}

void HazBombCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = HazBombExec;
    task->disp = HazBombDisplay;
    task->dest = NullRoutine;
    ColliAttach(task, &kBombShape, 1, 4);
}

// Touched, it rises at 2.5 a frame slowing by 0.06, and at its top becomes an enemy bomb's blast.
void HazBombExec(Task* task) {
    TaskData1* d = task->data1;
    // Only a resting bomb is culled: a touched one rises and blasts for good whatever its distance
    // (culled, it would come back on the ground to be set off again).
    if (d->action == 0 && ComObjCull(task)) return;
    f32& speed = d->scale.y;
    if (d->action == 0) {
        ColliHitCursorReset();
        const ColliHit* hit = ColliHitByPlayer(task);
        if (hit && hit->other) {
            // The rise begins on the next run. From then on hits are no longer looked at, so
            // further touches neither restart nor speed up the rise.
            d->action = 1;
            speed = 2.5f;
        }
    } else {
        // scale.y holds the speed. Starting at 2.5 and losing 0.06 a frame, it first drops below 0
        // after 42 frames, about 53 units above the resting place.
        d->pos.y += speed;
        speed -= 0.06f;
        if (speed < 0.0f) {
            // The blast is created before the bomb is retired, because it takes its place from
            // this object's data. The return then keeps the retired bomb out of the collision
            // list.
            EnemyBombCreate(nullptr, &d->pos, 0, 1);
            SetObjectRetireOrRelease(task);
            return;
        }
    }
    ColliEnlist(task);
}
} // namespace stg32

namespace stg32 {
namespace {
DataExportCache g_pic, g_picLists[3];
const char* const kPicListNames[3] = {"texlist_stg32_pic0", "texlist_stg32_pic1", "texlist_stg32_pic2"};

KZS_TEXTURE_LIST* PicList(f32 scaleX) {
    // The look indexes both the cache and the name, so the two arrays must keep the same length
    // and order, and PicLook must stay within them.
    const s32 look = PicLook(scaleX);
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_picLists[look], kPicListNames[look], "stage 32 picture"));
}
} // namespace

s32 PicLook(f32 scaleX) {
    // The conversion to unsigned comes before the remainder, so a negative parameter still gives 0
    // to 2: -1 becomes 4294967295 and gives 0, where a signed remainder would give -1 and index
    // before the arrays. A parameter of 4 gives 1.
    return (s32)((u32)SetParamInt(scaleX) % 3u);
}

void PicCreate(Task* task) {
    if (!task || !task->data1) return;
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_pic, "mesh_stg32_pic", "stage 32 picture"));
    // The picture's own drawing replaces the common one only when the setup succeeded and really
    // installed HoldableExec; otherwise whatever draw routine the task has is left alone.
    if (ComObjHoldableSetup(task, PicList(task->data1->scale.x), model, 768, COMOBJ_CULL) &&
        task->exec == HoldableExec)
        task->disp = PicDisplay;
}

// The common liftable draw with the look's texture list.
void PicDisplay(Task* task) {
    // Puts this picture's list into the slot before every draw, since all three looks share one
    // model and differ only in their textures.
    SlotSet(task->userWord, PicList(task->data1->scale.x));
    HoldableDraw(task);
}
} // namespace stg32
