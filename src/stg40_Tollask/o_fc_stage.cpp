// Stage 40's remaining pieces (see o_fc_stage.h).
#include "src/stg40_Tollask/o_fc_stage.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/BossCommon/boss_draw.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/o_modmod.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/stg43_Ferrun/o_cw_stage.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The pieces' models from the data module (a missing one is logged once and not drawn).
enum Mesh : s32 {
    // The order must match kMeshNames. The two signs, and likewise their two lights, stand next to
    // each other because the sign's display adds 0 or 1 to the first of each pair.
    M_RING,
    M_WIND,
    M_SIGN1,
    M_SIGN2,
    M_SIGN1_LIGHT,
    M_SIGN2_LIGHT,
    M_PIC,
    M_PIC_LIGHT,
    M_PIC_GLOW,
    M_COUNT
};
const char* const kMeshNames[M_COUNT] = {
    "mesh_stg40_ringkaz",  "mesh_stg40_wind",   "mesh_stg40_signend1",
    "mesh_stg40_signend2", "mesh_stg40_signend1_light", "mesh_stg40_signend2_light",
    "mesh_stg40_pic",      "mesh_stg40_pic_light",      "mesh_stg40_pic_glow",
};
DataExportCache g_meshCache[M_COUNT] = {};
// Each mesh has its own cache slot, so n must stay below M_COUNT; a null result means that the
// caller has to leave that piece out.
KZS_MESH_MODEL* MeshOf(s32 n) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_meshCache[n], kMeshNames[n], "stage 40 piece"));
}

const ColliShape kSignShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 20.0f, 0.0f, 0.0f,
                               0, {0, 0x4000, 0}};
const ColliShape kPicShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 20.0f, 40.0f, 0.0f,
                              0, {0, 0x4000, 0}};

// The spin is applied after the placement and therefore turns the piece about its own z axis. True
// leaves one matrix pushed for the caller to pop.
bool PlaceZYX(const TaskData1* d, KZS_ANGLE spinZ = 0) {
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    // The stack top is read after the push, so the placement changes the new matrix and not the
    // caller's.
    JunglePlacedMatrix(d, m, true);
    kzRotateZ(m, spinZ);
    return true;
}

// The sine is moved from -1..1 to 0..1, which gives white at its lowest and dim at its highest. A
// rate of 4096 repeats every 16 frames, 768 about every 85. The phase comes from the global frame
// counter, so pieces with the same rate blink together.
u32 SlowBlink(s32 rate, u32 dim) {
    return ArgbLerp(0xFFFFFFFFu, dim, (kzSin((KZS_ANGLE)((GameFrameCount * rate) & 0xFFFF)) + 1.0f) * 0.5f);
}
} // namespace

// ---- RINGKAZ ----------------------------------------------------------------------------------

void RingKazCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, RingKazExec, RingKazDisplay);
    // A count of 0 lets the first player who enters set off the sound.
    task->data1->byte3 = 0;
}

void RingKazExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // 144 units a frame make a full turn in about 455 frames. The wrap of the 16-bit timer does no
    // harm, since the display reads it as an angle.
    if (!TimeStopMask) d->timer = (s16)(d->timer + RINGKAZ_SPIN);
    // Every frame with a player inside sets the count back to 3, and the sound starts only from 0.
    // A ring therefore sounds again only after three frames without a player: 3, 2, 1, 0. During a
    // time stop this test fails and the count runs down even with a player inside.
    if (!TimeStopMask && PlayerInSphere(&d->pos, 30.0f)) {
        if (d->byte3 == 0) SeStart(8, nullptr, 0, 0);
        d->byte3 = RINGKAZ_COOLDOWN;
    } else if (d->byte3 > 0) {
        d->byte3--;
    }
    if (!TimeStopMask && PlayerInSphere(&d->pos, 300.0f)) {
        // The routine's address is the key, so all rings share one owner for the wind sound, and
        // the position call moves that sound to the ring handled last.
        void* key = reinterpret_cast<void*>(&RingKazExec);
        SeKeepOwned(7, key, &d->pos, 1, 80, 120);
        SeSetPosition(key, 7, &d->pos);
    }
}

void RingKazDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* ring = MeshOf(M_RING);
    KZS_MESH_MODEL* wind = MeshOf(M_WIND);
    // Either mesh may be missing alone. The test for both comes before the push, so no matrix is
    // left behind when there is nothing to draw.
    if ((!ring && !wind) || !PlaceZYX(d, (KZS_ANGLE)(u16)d->timer)) return;
    if (ring) LateDrawModel(ring);
    // The two scroll values wrap at 512, after about 85 and 73 frames, so the pattern does not
    // repeat with either one alone.
    if (wind) LateDrawModelParam2(wind, (u16)((GameFrameCount * 6) % 512), (u16)((GameFrameCount * 7) % 512));
    kzPopMatrix();
}

// ---- SE_TUNNEL --------------------------------------------------------------------------------

void SeTunnelCreate(Task* task) {
    if (ComObjCull(task)) return;
    // The object has no picture, so its display is NullRoutine.
    StageObjectStart(task, SeTunnelExec, NullRoutine);
    task->data1->action = 0;
}

// Either player whose body is in the sphere and falling starts the sound (stage 30's trigger
// asks both players too): one rising through it beside a falling one does not silence it.
void SeTunnelExec(Task* task) {
    if (ComObjCull(task) || TimeStopMask) return;
    for (s32 i = 0; i < 2; i++) {
        // The work pointer is tested before the velocity is read through it; a player without one
        // is passed over.
        if (!PlayerNInSphere(i, &task->data1->pos, 15.0f) || !PlayerWork64Tbl[i]) continue;
        if (PlayerMove(PlayerWork64Tbl[i])->velocity.y < 0.0f) {
            SeKeep(9, reinterpret_cast<void*>(&SeTunnelExec), 1, 0, 70);
            // One falling player is enough, and leaving here keeps the sound from being asked for
            // twice in a frame.
            return;
        }
    }
}

// ---- SIGNEND ----------------------------------------------------------------------------------

s32 Stage40SignEndSound(f32 param1) {
    // This threshold differs from that of the model set: a parameter of 0.5 gives sound 10 with
    // set 2, while 1 gives sound 11 with set 2.
    return SetParamFloat(param1) >= 1.0f ? 11 : 10;
}

s32 Stage40SignEndModelSet(f32 param1) {
    return SetParamFloat(param1) > 0.0f ? 2 : 1;
}

void Stage40SignEndCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectShapeStart(task, Stage40SignEndExec, Stage40SignEndDisplay, &kSignShape);
    task->data1->timer = 0;
}

void Stage40SignEndExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    ColliEnlist(task);
    const s16 before = d->timer;
    d->timer = (s16)(before + 1);
    // The timer runs from 0 to 31, so the beep comes on every 32nd exec. No time stop is tested
    // here, and the count goes on through one.
    if (before >= SIGNEND_BEEP - 1) {
        // The sign's own data serves as the key, which keeps the beeps of several signs apart.
        SeKeepOwned(Stage40SignEndSound(d->scale.x), d, &d->pos, 1, 0, 20);
        d->timer = 0;
    }
}

void Stage40SignEndDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // Sets 1 and 2 become offsets 0 and 1 from the first sign and the first light.
    const s32 set = Stage40SignEndModelSet(d->scale.x) - 1;
    KZS_MESH_MODEL* sign = MeshOf(M_SIGN1 + set);
    KZS_MESH_MODEL* light = MeshOf(M_SIGN1_LIGHT + set);
    if (!sign) return;
    // The bobbing is done on a copy, so the collision and the sound stay at the placed height. The
    // sign moves 5 units up and down in about 171 frames.
    TaskData1 raised = *d;
    raised.pos.y += kzSin((KZS_ANGLE)((GameFrameCount * 384) & 0xFFFF)) * 5.0f;
    if (!PlaceZYX(&raised)) return;
    LateDrawModel(sign);
    if (light) LateDrawModelParam(light, SlowBlink(4096, 0xFF101010u));
    kzPopMatrix();
}

// ---- PIC --------------------------------------------------------------------------------------

void Stage40PicCreate(Task* task) {
    if (ComObjCull(task)) return;
    // The picture never changes by itself, so the general cull and enlist exec is enough.
    StageObjectShapeStart(task, ObjCullEnlistExec, Stage40PicDisplay, &kPicShape);
}

void Stage40PicDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* const pic[3] = {MeshOf(M_PIC), MeshOf(M_PIC_LIGHT), MeshOf(M_PIC_GLOW)};
    // Only the base picture is required; the light and the glow are each left out when missing.
    if (!pic[0] || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    LateDrawModel(pic[0]);
    if (pic[1]) LateDrawModelParam(pic[1], SlowBlink(4096, 0xFF101010u));
    // The second scroll value moves 5 a frame and wraps at 512, about every 102 frames.
    if (pic[2]) LateDrawModelParam2(pic[2], 0, (u16)((GameFrameCount * 5) % 512));
    kzPopMatrix();
}


// ---- ARROW ------------------------------------------------------------------------------------

namespace {
// The table goes whole to stg30::ArrowDraw, so this order, two models and then two lists, is
// shared with that routine.
const char* const kArrowNames[4] = {"meshobject_stg40_arrow1", "meshobject_stg40_arrow2",
                                    "texlist_stg40_arrow1", "texlist_stg40_arrow2"};
DataExportTable<4> g_arrows = {kArrowNames, "stage 40 arrow"};
} // namespace

void Stage40ArrowCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, Stage40ArrowDisplay);
}

void Stage40ArrowDisplay(Task* task) {
    stg30::ArrowDraw(task->data1, &g_arrows);
}

// ---- FRSTAGE ----------------------------------------------------------------------------------

namespace {
// The platform's collision model and its four side parts' (each turned by its own y angle), the
// platform's models and its texture list.
enum FrStageExport : s32 {
    // The values are positions in kFrStageNames: collision 0, its parts 1 to 4, platform 5, light
    // 6, drawn parts 7 to 10 and the list 11. Part i of the collision and part i of the picture
    // belong together.
    F_CL,
    F_CL_PART0,
    F_PLATFORM = F_CL_PART0 + 4,
    F_LIGHT,
    F_PART0,
    F_LIST = F_PART0 + 4,
    F_COUNT
};
const char* const kFrStageNames[F_COUNT] = {
    "object_stg40_cl_frstage",       "object_stg40_cl_frstage_part0", "object_stg40_cl_frstage_part1",
    "object_stg40_cl_frstage_part2", "object_stg40_cl_frstage_part3", "mesh_stg40_frstage",
    "mesh_stg40_frstage_light",      "mesh_stg40_frstage_part0",      "mesh_stg40_frstage_part1",
    "mesh_stg40_frstage_part2",      "mesh_stg40_frstage_part3",      "texlist_stg40_frstage"};
DataExportTable<F_COUNT> g_frStage = {kFrStageNames, "stage 40 platform"};

// The drawn part takes its turn from the collision part, so that what is seen and what is solid
// agree; without a collision part it is drawn unturned.
KZS_ANGLE PartYaw(s32 i) {
    const KZS_OBJECT* part = g_frStage.Object(F_CL_PART0 + i);
    return part ? (KZS_ANGLE)part->ang[1] : 0;
}
} // namespace

u32 FrStageLandFlags(f32 modelRadius) {
    return 1u | LodFlagsForDistance(modelRadius + 15.0f);
}

void FrStageCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const KZS_OBJECT* tmpl = g_frStage.Object(F_CL);
    // Only the y angle is a turn. The x angle chooses the side parts through PlatformParts and
    // must not tilt the collision.
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    KZS_OBJECT* node = DynLandTake(task, tmpl, 3u, nullptr, ang, FrStageLandFlags(ComObjLandRadius(tmpl)));
    // No slot for the record: the same routine tries again at the next exec. (Without a collision
    // model in the data the platform stands as a picture only.)
    if (!node && tmpl && tmpl->model) return;
    if (node) node->evalFlags |= 0x10u;
    StageObjectStart(task, Stage43PieceExec, FrStageDisplay, FrStageFree);
    d->action = 0;
    const u32 parts = stg30::PlatformParts(d->ang[0]);
    for (s32 i = 0; i < 4; i++) {
        const KZS_OBJECT* part = g_frStage.Object(F_CL_PART0 + i);
        // Bit i stands for side i: a mask of 5 asks for sides 0 and 2. A side without collision
        // data is passed over.
        if (!(parts & (1u << i)) || !part) continue;
        // The two y angles are added and wrapped to 16 bits: 0xC000 + 0x8000 gives 0x4000.
        ComObjDynColliChildTurned(0, task, part, (KZS_ANGLE)(u16)(part->ang[1] + d->ang[1]));
    }
}

void FrStageDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* platform = g_frStage.Mesh(F_PLATFORM);
    if (!platform || !g_frStage.SetList(F_LIST) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    // These draw bits hold for the platform alone and are cleared again before the light and the
    // side parts.
    DrawCtrlSet(0x2400);
    LateDrawModel(platform);
    DrawCtrlClear(0x2400);
    if (KZS_MESH_MODEL* light = g_frStage.Mesh(F_LIGHT))
        LateDrawModelParam(light, SlowBlink(768, 0xFF101010u));
    const u32 parts = stg30::PlatformParts(d->ang[0]);
    for (s32 i = 0; i < 4; i++) {
        KZS_MESH_MODEL* part = (parts & (1u << i)) ? g_frStage.Mesh(F_PART0 + i) : nullptr;
        // Each side is drawn inside the platform's matrix and needs only its own turn; the pop
        // brings back the platform's matrix for the next side.
        if (!part || !kzPushMatrix()) continue;
        kzRotateY(kzMatrixStack.current, PartYaw(i));
        LateDrawModel(part);
        kzPopMatrix();
    }
    kzPopMatrix();
}

// Gives back the collision record that FrStageCreate took with DynLandTake.
void FrStageFree(Task* task) {
    DynLandRelease(task);
}

// ---- PIC (holdable) ---------------------------------------------------------------------------

void Stage40PicHoldCreate(Task* task) {
    if (!task || !task->data1) return;
    static const char* const kNames[2] = {"texlist_stg40_pic_hold", "mesh_stg40_pic_hold"};
    // The table is static, so it is set up once and shared by every holdable picture.
    static DataExportTable<2> picture = {kNames, "stage 40 picture"};
    ComObjHoldableSetup(task, picture.List(0), picture.Mesh(1), 512, COMOBJ_CULL);
}
