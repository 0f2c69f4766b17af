// Small objects of the engine stage (see o_ee_cont.h).
#include "src/stg24_Quessar/o_ee_cont.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_models.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg14_highway/o_rh_wind.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg27_Nimbrel/o_nb_common.h"
#include "src/task.h"

namespace {
// The container's and the machine's models and texture lists come from the data module (a
// missing one is not drawn).
enum : s32 { M_CONT, M_CONT_FADED, M_CONT_TEX, M_GEAR, M_PISTON_A, M_PISTON_B, M_MACHINE_TEX, M_COUNT };
// Same order as the M_ values above.
const char* const kModelNames[M_COUNT] = {
    "mesh_stg24_cont",         "mesh_stg24_cont_faded",       "texlist_stg24_cont",
    "mesh_stg24_machine_gear", "meshobject_stg24_machine_piston_a",
    "meshobject_stg24_machine_piston_b", "texlist_stg24_machine"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 24 containers"};
// The decorations are drawn through the shared placed-object table, whose records point at the
// nodes and list below: each creation points them at the data module's trees and list (a node
// stays without a model where the module lacks one, and draws nothing).
const char* const kDecoNames[STAGE24_DECO_ENTRIES] = {
    "meshobject_stg24_deco0", "meshobject_stg24_deco1",      "meshobject_stg24_deco2",
    "meshobject_stg24_deco3", nullptr /* the empty entry */, "meshobject_stg24_deco5",
    "meshobject_stg24_deco6", "meshobject_stg24_deco7"};
DataExportTable<STAGE24_DECO_ENTRIES> g_decoTrees = {kDecoNames, "stage 24 decoration"};
DataExportCache g_decoList;
// The decoration records hold this list's address, so it is filled in place by KazObjCreate24.
KZS_TEXTURE_LIST g_decoTex = {nullptr, 0};
const ColliShape kCylinder = {0, COLLI_FORM_SEGMENT, 0x77, 0, 0, {0, 0, 0}, 50.0f, 85.0f, 0, 0, {0, 0, 0x4000}};

// ---- EECONT -----------------------------------------------------------------------------------
f32 FadeLength(const TaskData1* d) {
    return SetParamFloat(d->scale.x);
}
f32 Middle(const TaskData1* d) {
    return SetParamFloat(d->scale.y);
}
// The record is a single f32, the distance travelled; no other field of TaskWork64 may be used
// through this pointer.
f32* TravelOf(const Task* task) {
    return reinterpret_cast<f32*>(task->work64);
}
// The point at this distance along the container's own x axis, turned by its yaw.
KZS_VECTOR ContPoint(const TaskData1* d, f32 along) {
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    const KZS_VECTOR v = {along, 0.0f, 0.0f};
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, 0);
    return out;
}
// Stores the float's bits unchanged in the user word; EeContFade reads them back the same way.
void SetFade(Task* task, f32 f) {
    std::memcpy(&task->userWord, &f, sizeof f);
}

// ---- KAZOBJ -----------------------------------------------------------------------------------
KZS_OBJECT g_decoNodes[STAGE24_DECO_ENTRIES] = {};
const ColliShape kDecoBox = {0, COLLI_FORM_BOX, 0x77, 0, 0, {-15.0f, 75.0f, 0.0f}, 15.0f, 15.0f, 40.0f, 0, {0, 0, 0}};
#define ENTRY(i) {1, &g_decoTex, &g_decoNodes[i], nullptr, 1, KazObjDraw24, nullptr, nullptr, 0, 0}
const RoadObjRecord kDeco[8] = {ENTRY(0), ENTRY(1), ENTRY(2), ENTRY(3),
                                {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0},
                                ENTRY(5),
                                {1, &g_decoTex, &g_decoNodes[6], &kDecoBox, 1, KazObjDraw24, nullptr, nullptr, 0, 0},
                                ENTRY(7)};
#undef ENTRY

// ---- WIND -------------------------------------------------------------------------------------
void Push(TaskData1* d, s32 player, s32 counter, s32* out) {
    TaskData1* p = PlayerData1Tbl[player];
    if (!p) {
        *out = counter;
        return;
    }
    const TaskWork64* w64 = PlayerWork64Tbl[player];
    const f32 rise = w64 ? reinterpret_cast<const PlayerWork64*>(w64)->velocity.y : 0.0f;
    if (ZoneContains(d, &p->pos) && !(rise > 1.0f)) counter = WIND_PUSH_FRAMES;
    if (counter > 0) {
        PlayerRequestWithPush(player, 0.0f, 0.4f, 0.0f);
        counter--;
    }
    *out = counter;
}
} // namespace

const RoadObjTable Stage24DecoTable = {kDeco, STAGE24_DECO_ENTRIES};

// Rises over L, holds for G and falls over L. With L = 20 and G = 60: s = 10 gives 0.5, s = 50
// gives 1, s = 90 gives 0.5 and s = 100 gives 0.
f32 EeContFadeAt(f32 s, f32 L, f32 G) {
    //! a fade length of 0 or less would divide by it: no fade then
    if (!(L > 0.0f)) return 1.0f;
    if (s < L) return s / L;
    if (s > L + G) return 1.0f - (s - (L + G)) / L;
    return 1.0f;
}

f32 EeContFade(const Task* task) {
    f32 f;
    std::memcpy(&f, &task->userWord, sizeof f);
    return f;
}

void EeContCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    auto* s = static_cast<f32*>(MemCallocG(1, sizeof(f32), "o_ee_cont", 104));
    if (!s) return;
    task->work64 = reinterpret_cast<TaskWork64*>(s);
    task->disp = EeContDraw;
    task->exec = EeContExec;
    task->dest = EeContFree;
    *s = 0.0f;
    SetFade(task, 0.0f);
    // The collision child may fail to be created; the container then travels without one, and
    // EeContExec tests for it.
    if (Task* c = ComObjColliChildCreate(task, &kCylinder, 1, 0)) {
        c->data1->pos = ContPoint(d, -*s);
        c->data1->ang[0] = 0, c->data1->ang[1] = d->ang[1], c->data1->ang[2] = 0;
    }
}

// Advances the travel, then derives the fade and the collision place from it. The place runs from
// half the span on one side to half on the other: with L = 20 and G = 60 from 50 to -50.
void EeContExec(Task* task) {
    TaskData1* d = task->data1;
    f32* s = TravelOf(task);
    if (SetObjectCullFarSet(task) || !s) return;
    const f32 L = FadeLength(d), G = Middle(d), span = 2.0f * L + G;
    *s += SetParamFloat(d->scale.z);
    // A negative speed wraps from 0 to the full span, a positive one from the span to 0. The value
    // set here is not above the span, so the next test leaves it. The fade is 0 at both ends,
    // which hides the jump.
    if (*s < 0.0f) *s = span;
    if (*s > span) *s = 0.0f;
    SetFade(task, EeContFadeAt(*s, L, G));
    if (task->child && task->child->data1) task->child->data1->pos = ContPoint(d, G * 0.5f + L - *s);
}

void EeContDraw(Task* task) {
    const TaskData1* d = task->data1;
    const f32* s = TravelOf(task);
    // Returns before the fog is touched, so there is nothing to give back on this path.
    if (!s || !g_models.SetListFor(M_CONT_TEX, {M_CONT, M_CONT_FADED})) return;
    const u8 fog = KzFogEnable; // given back as found after the container
    KzFogEnable = 0;
    kzUpdateFog();
    KZS_MESH_MODEL* cont = g_models.Mesh(M_CONT);
    KZS_MESH_MODEL* faded = g_models.Mesh(M_CONT_FADED);
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        // Must stay the same expression as in EeContExec, or the picture and its collision drift
        // apart.
        kzTranslate(m, Middle(d) * 0.5f + FadeLength(d) - *s, 0.0f, 0.0f);
        // 256 units a frame make a full turn in 256 frames, in step for all containers since it
        // comes from the game's frame count.
        const KZS_ANGLE roll = (KZS_ANGLE)(((u32)GameFrameCount * 256u) & 0xFFFFu);
        if (roll) kzRotateX(m, roll);
        const f32 f = EeContFade(task);
        // Nearly full strength uses the plain model. Below that the colour stays white and only
        // the alpha follows the fade, about half at 0.5.
        if (f > 0.99f) {
            if (cont) LateDrawModel(cont);
        } else if (faded) {
            LateDrawModelParam(faded, ArgbLerp(0x00FFFFFFu, 0xFFFFFFFFu, f));
        }
        kzPopMatrix();
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

void EeContFree(Task* task) {
    if (task->work64) MemFreeG(task->work64, "o_ee_cont", 149);
    task->work64 = nullptr;
}

// ---- MACHINE ----------------------------------------------------------------------------------

void MachineCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    task->disp = MachineDraw;
    task->exec = MachineExec;
    task->dest = NullRoutine;
    // The first two parameters become the pistons' positions, whatever the SET data held. The
    // third stays as the gear's speed.
    d->scale.x = 0.0f;
    d->scale.y = -12.0f;
}

namespace {
// Moves one piston by 12; its bit in index means on the way back up. From 0 with the bit clear the
// values are -12, -24, -36, -24, -12, 0 and again -12. A step past either end is replaced by the
// first step back, so v stays within -36 to 0. The limit of 0.1 lets it rest on 0 for one step.
void PistonStep(f32& v, TaskData1* d, u8 bit) {
    if (d->index & bit) {
        v += 12.0f;
        if (v > 0.1f) {
            v = -12.0f;
            d->index &= (u8)~bit;
        }
    } else {
        v -= 12.0f;
        if (v < -45.0f) {
            v = -24.0f;
            d->index |= bit;
        }
    }
}
} // namespace

void MachineExec(Task* task) {
    TaskData1* d = task->data1;
    if (SetObjectCullFarSet(task)) return;
    // The timer runs from 0 to MACHINE_STEP_FRAMES - 1, so both pistons step together once in that
    // many frames. The second starts 12 further along and keeps one step ahead.
    if (d->timer >= MACHINE_STEP_FRAMES - 1) {
        d->timer = 0;
        PistonStep(d->scale.x, d, 0x1);
        PistonStep(d->scale.y, d, 0x2);
    } else {
        d->timer++;
    }
}

void MachineDraw(Task* task) {
    const TaskData1* d = task->data1;
    // Full at a step and down to 0 five frames later: timer 2 gives 0.6. It fades piston A from
    // white to black with the alpha kept full.
    f32 k = 1.0f - (f32)d->timer / 10.0f * 2.0f;
    k = std::fmin(std::fmax(k, 0.0f), 1.0f);
    if (!g_models.SetListFor(M_MACHINE_TEX, {M_GEAR, M_PISTON_A, M_PISTON_B})) return;
    KZS_MESH_MODEL* gear = g_models.Mesh(M_GEAR);
    // The pistons are nodes of the data module: their model at their place in the machine.
    const KZS_OBJECT* pistonA = g_models.Object(M_PISTON_A);
    const KZS_OBJECT* pistonB = g_models.Object(M_PISTON_B);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, true);
    // The product is taken unsigned, so it may overflow harmlessly, and the mask wraps it to
    // 0..511: a speed of -1 at frame 1 gives 511. A negative speed therefore runs backwards.
    if (gear)
        LateDrawModelParam2(
            gear, (u16)(((u32)SetParamInt(d->scale.z) * (u32)(s32)(s16)GameFrameCount) & 0x1FFu), 0);
    // The inner push keeps this piston's shift away from the other one. The position is 0 or
    // below, so subtracting it moves the piston up to 36 along the machine's x.
    if (pistonB && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, pistonB->pos[0] - d->scale.y, pistonB->pos[1], pistonB->pos[2]);
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(pistonB->model));
        kzPopMatrix();
    }
    if (pistonA && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, pistonA->pos[0] - d->scale.x, pistonA->pos[1], pistonA->pos[2]);
        LateDrawModelParam(static_cast<KZS_MESH_MODEL*>(pistonA->model), ArgbLerp(0xFF000000u, 0xFFFFFFFFu, k));
        kzPopMatrix();
    }
    kzPopMatrix();
}

// ---- KAZOBJ -----------------------------------------------------------------------------------

void KazObjCreate24(Task* task) {
    if (!task || !task->data1 || SetObjectCullFarSet(task)) return;
    for (s32 i = 0; i < STAGE24_DECO_ENTRIES; i++) {
        if (!kDecoNames[i]) continue; // the table's empty entry
        StageNodeFromTree(&g_decoNodes[i], g_decoTrees.Object(i));
    }
    KazObjListTake(&g_decoTex, &g_decoList, "texlist_stg24_deco", "stage 24 decoration");
    KazObjSetup(task, &Stage24DecoTable);
}

void KazObjDraw24(Task* task) {
    const TaskData1* d = task->data1;
    const RoadObjRecord* r = RoadObjRecordOf(task);
    // The matrix push is the last test, so a record without a model or list leaves the stack as it
    // was.
    if (!r || !r->node || !r->node->model || !KazObjListSet(r) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(r->node->model));
    kzPopMatrix();
}

// ---- WIND -------------------------------------------------------------------------------------

void WindCreate24(Task* task) {
    if (!task || !task->data1 || SetObjectCullFarSet(task)) return;
    task->exec = WindExec24;
    task->dest = NullRoutine;
    task->data1->index = 0;
    // A damaged half extent is a zone of no size, not one that takes in the whole stage.
    SetParamScaleRead(task->data1, SET_XYZ);
}

// WindCreate24 may return early without setting the exec; comparing it tells whether the setup
// went through before index is marked.
void Wind2Create24(Task* task) {
    WindCreate24(task);
    if (task && task->data1 && task->exec == WindExec24) task->data1->index = 1;
}

// Player 1's count lives in the timer and player 2's in byte3, so WIND_PUSH_FRAMES has to fit a
// byte.
void WindExec24(Task* task) {
    TaskData1* d = task->data1;
    if (SetObjectCullFarSet(task)) return;
    s32 c = d->timer;
    Push(d, 0, c, &c);
    d->timer = (s16)c;
    c = d->byte3;
    Push(d, 1, c, &c);
    d->byte3 = (u8)c;
}
