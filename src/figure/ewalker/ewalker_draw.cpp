// Walker drawing: the body posed by its motion, with the node callbacks that turn the marked
// nodes' points and directions into world terms for the rest of the module (fist, cockpit,
// launcher, muzzle, eye and sight, nozzles, beam, side vector, salvo points); the body into the
// silhouette target; the life gauge on the screen; and the lock-on marks.
#include "port/render_glue.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/player_file.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

void (*WalkerMarkerDrawHook)(Task* task) = nullptr;

namespace {

// What a marked node writes: a point slot and a direction slot (-1 none), in model space. The
// body faces -x in model space.
enum Out : s8 {
    OUT_NONE = -1,
    OUT_FIST,
    OUT_BODY,
    OUT_SECOND,
    OUT_THIRD,
    OUT_ARM,
    OUT_LAUNCHER,
    OUT_GUN,
    OUT_EYE,
    OUT_NOZZLE_A,
    OUT_NOZZLE_B,
    OUT_LAUNCHER_MOUNT,  // saves the matrix the launcher part is drawn from
    OUT_LAUNCHER_MUZZLE, // a muzzle node of the launcher part
};

struct MarkedNode {
    s16 model; // model-table entry of the node
    Out out;
};

// Marked nodes of the four variants (E, T, C, D).
constexpr MarkedNode kNodesE[] = {{249, OUT_ARM},
                                  {251, OUT_BODY},
                                  {253, OUT_SECOND},
                                  {254, OUT_THIRD},
                                  {269, OUT_FIST},
                                  {256, OUT_LAUNCHER_MOUNT},
                                  {261, OUT_GUN},
                                  {264, OUT_GUN},
                                  {271, OUT_EYE},
                                  {273, OUT_NOZZLE_A},
                                  {275, OUT_NOZZLE_B},
                                  {257, OUT_LAUNCHER_MUZZLE},
                                  {259, OUT_LAUNCHER_MUZZLE}};
constexpr MarkedNode kNodesT[] = {{294, OUT_ARM},
                                  {296, OUT_BODY},
                                  {298, OUT_SECOND},
                                  {299, OUT_THIRD},
                                  {314, OUT_FIST},
                                  {302, OUT_LAUNCHER_MOUNT},
                                  {311, OUT_GUN},
                                  {316, OUT_EYE},
                                  {318, OUT_NOZZLE_A},
                                  {320, OUT_NOZZLE_B},
                                  {303, OUT_LAUNCHER_MUZZLE},
                                  {305, OUT_LAUNCHER_MUZZLE}};
constexpr MarkedNode kNodesC[] = {
    {442, OUT_ARM},      {444, OUT_BODY}, {445, OUT_SECOND}, {446, OUT_THIRD},    {452, OUT_FIST},
    {447, OUT_LAUNCHER}, {448, OUT_GUN},  {449, OUT_EYE},    {453, OUT_NOZZLE_A}, {454, OUT_NOZZLE_B}};
constexpr MarkedNode kNodesD[] = {
    {465, OUT_ARM},      {467, OUT_BODY}, {468, OUT_SECOND}, {469, OUT_THIRD},    {475, OUT_FIST},
    {470, OUT_LAUNCHER}, {471, OUT_GUN},  {472, OUT_EYE},    {476, OUT_NOZZLE_A}, {477, OUT_NOZZLE_B}};

struct NodeSet {
    const MarkedNode* nodes;
    s32 count;
    f32 beamX; // local x of the beam origin at the body node
    // The launcher part drawn from the launcher mount (-1: the launcher is part of the body): its
    // model, the model with the laser-blast upgrade, that upgrade's bit and the rest X offset.
    s16 launcher, launcherBlast;
    u32 blastBit;
    f32 launcherX;
};

// The walker being drawn and the inverse of the view the node callback turns points back with.
WalkerWork* g_drawn = nullptr;
const NodeSet* g_set = nullptr;
KZS_MATRIX g_viewInverse;
KZS_MATRIX g_glowMatrix; // the body node's matrix (world), for the salvo points
bool g_glowValid = false;
KZS_MATRIX g_launcherMount; // the launcher mount's current matrix, for the launcher part
bool g_launcherMountValid = false;

KZS_VECTOR World(const KZS_VECTOR& local, bool vector) {
    KZS_VECTOR v;
    kzCalcPoint(kzMatrixStack.current, &v, &local, vector ? 1 : 0);
    KZS_VECTOR w;
    kzCalcPoint(&g_viewInverse, &w, &v, vector ? 1 : 0);
    return w;
}

void Store(KZS_VECTOR* point, KZS_VECTOR* dir, const KZS_VECTOR& lp, const KZS_VECTOR& ld) {
    if (point) *point = World(lp, false);
    if (dir) *dir = World(ld, true);
}

s32 NodeCallback(KZS_OBJECT* node) {
    WalkerWork* ww = g_drawn;
    if (!ww || !g_set || !node) return 0;
    PlayerWork* pw = &ww->head;
    const KZS_VECTOR o = {0.0f, 0.0f, 0.0f};
    const KZS_VECTOR fwd = {-1.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < g_set->count; i++) {
        const MarkedNode& m = g_set->nodes[i];
        if (m.model < 0 || m.model >= PLAYER_MODEL_MAX || PlayerModelTbl[m.model].model != node) continue;
        switch (m.out) {
        case OUT_FIST:
            Store(&pw->nodePos[WALKER_FIST], &pw->nodeDir[0], o, fwd);
            break;
        case OUT_BODY: {
            if (ww->upperYaw) kzRotateY(kzMatrixStack.current, ww->upperYaw);
            Store(&pw->nodePos[WALKER_BODY], &pw->nodeDir[WALKER_JET_DIR], o, fwd);
            Store(&pw->nodePos[WALKER_BEAM], &pw->walkerVec[WALKER_BEAM_DIR], {g_set->beamX, 0.0f, 0.0f},
                  fwd);
            kzMultiplyMatrix(&g_viewInverse, &g_glowMatrix, kzMatrixStack.current);
            g_glowValid = true;
            break;
        }
        case OUT_SECOND:
            Store(&pw->nodePos[2], &pw->nodeDir[4], o, fwd);
            break;
        case OUT_THIRD:
            Store(&pw->nodePos[3], &pw->nodeDir[5], o, fwd);
            break;
        case OUT_ARM:
            Store(&pw->nodePos[6], &pw->nodeDir[8], o, fwd);
            break;
        case OUT_LAUNCHER:
        case OUT_LAUNCHER_MUZZLE:
            Store(&pw->nodePos[WALKER_LAUNCHER], &pw->nodeDir[WALKER_LAUNCHER_DIR], o, fwd);
            ww->nudgeDir = World({0.0f, -1.0f, 0.0f}, true);
            break;
        case OUT_LAUNCHER_MOUNT: // the mount serves as launch point until the part's muzzle says better
            Store(&pw->nodePos[WALKER_LAUNCHER], &pw->nodeDir[WALKER_LAUNCHER_DIR], o, fwd);
            ww->nudgeDir = World({0.0f, -1.0f, 0.0f}, true);
            g_launcherMount = *kzMatrixStack.current;
            g_launcherMountValid = true;
            break;
        case OUT_GUN:
            Store(&pw->nodePos[WALKER_MUZZLE], &pw->nodeDir[WALKER_GUN_DIR], o, fwd);
            break;
        case OUT_EYE:
            Store(&pw->nodePos[WALKER_EYE], &pw->walkerVec[WALKER_SIGHT], o, {-800.0f, 0.0f, 0.0f});
            break;
        case OUT_NOZZLE_A:
            Store(&ww->nozzlePointA, &ww->nozzleDirA, o, {0.0f, -1.0f, 0.0f});
            break;
        case OUT_NOZZLE_B:
            Store(&ww->nozzlePointB, &ww->nozzleDirB, o, {0.0f, -1.0f, 0.0f});
            break;
        default:
            break;
        }
    }
    return 0;
}

constexpr NodeSet kSetE = {kNodesE, sizeof(kNodesE) / sizeof(kNodesE[0]), -10.0f, 258, 260, 0x400000, 3.0f};
constexpr NodeSet kSetT = {kNodesT, sizeof(kNodesT) / sizeof(kNodesT[0]), -20.0f, 304, 306, 0x100, 7.5f};
constexpr NodeSet kSetC = {kNodesC, sizeof(kNodesC) / sizeof(kNodesC[0]), -10.0f, -1, -1, 0, 0.0f};
constexpr NodeSet kSetD = {kNodesD, sizeof(kNodesD) / sizeof(kNodesD[0]), -10.0f, -1, -1, 0, 0.0f};

// The launcher part at the saved mount, turned by turretYaw and pushed back by its recoil; the
// node callback stores the launch point and directions at its muzzle nodes. The villain's walker
// in costume 1 has none.
void LauncherDraw(WalkerWork* ww, const NodeSet& set) {
    const PlayerWork* pw = &ww->head;
    if (set.launcher < 0 || !g_launcherMountValid) return;
    if (pw->charId == DRU_WALKER_ID && pw->costume == 1) return;
    const s16 entry = (pw->upgrades & set.blastBit) ? set.launcherBlast : set.launcher;
    KZS_OBJECT* model = PlayerModelTbl[entry].model;
    if (!model || !kzPushMatrix()) return; // a missing part leaves the launch point as it was
    *kzMatrixStack.current = g_launcherMount;
    f32 x = set.launcherX - (1.0f - kzCos(ww->launcherSpin)) / 2.0f;
    if (pw->charId == DRU_WALKER_ID && (pw->upgrades & set.blastBit)) x -= 0.3f;
    kzTranslate(kzMatrixStack.current, x, 0.0f, 0.0f);
    kzRotateY(kzMatrixStack.current, ww->turretYaw);
    kzDrawMotion(nullptr, model, 0.0f);
    kzPopMatrix();
}

// The salvo's launch points in the body node's frame.
constexpr KZS_VECTOR kSalvoE[6] = {{14.37f, 6.92f, -0.7f}, {14.37f, 6.92f, 0.7f}, {13.4f, 5.77f, -0.7f},
                                   {13.4f, 5.77f, 0.7f},   {12.4f, 4.62f, -0.7f}, {12.4f, 4.62f, 0.7f}};
constexpr KZS_VECTOR kSalvoT[6] = {{3.19f, 0.87f, -6.5f},  {2.48f, 0.18f, -5.53f}, {3.19f, 0.87f, -4.56f},
                                   {2.48f, 0.18f, -4.56f}, {3.19f, 0.87f, -5.53f}, {2.48f, 0.18f, -6.5f}};

void SalvoPoints(WalkerWork* ww, bool fox) {
    if (!g_glowValid || ww->glowLevel2 <= 0.0f) return;
    const KZS_VECTOR* pts = fox ? kSalvoT : kSalvoE;
    for (s32 i = 0; i < 6; i++)
        kzCalcPoint(&g_glowMatrix, &ww->salvoPoints[i], &pts[i], 0);
    const KZS_VECTOR dir = fox ? KZS_VECTOR{-0.6947f, 0.7193f, 0.0f} : KZS_VECTOR{-0.766f, 0.6428f, 0.0f};
    kzCalcPoint(&g_glowMatrix, &ww->salvoDir, &dir, 1);
}

// The model and motion of the current entry; false when the model is missing.
bool CurrentPose(const PlayerWork* pw, KZS_OBJECT** model, const KZS_MOTION** motion) {
    const PlayerMotionCtrl& mc = pw->motion;
    if (!mc.entries || mc.cur < 0 || mc.cur >= WalkerMotionCount(pw->charId)) return false;
    const PlayerMotionEntry& e = mc.entries[mc.cur];
    *model = e.model >= 0 && e.model < PLAYER_MODEL_MAX ? PlayerModelTbl[e.model].model : nullptr;
    *motion = e.motion >= 0 && e.motion < PLAYER_MOTION_MAX ? PlayerMotionTbl[e.motion].motion : nullptr;
    return *model != nullptr;
}

// The body at the walker's place, turned and scaled, posed by the current entry (under a pushed
// matrix); the node callback of set records the marked nodes when set is given.
void BodyDraw(TaskData1* d, WalkerWork* ww, const NodeSet* set) {
    PlayerWork* pw = &ww->head;
    KZS_OBJECT* model = nullptr;
    const KZS_MOTION* motion = nullptr;
    if (!CurrentPose(pw, &model, &motion)) return; // a missing model leaves the node points as they were
    if (ww->texList) kzSetTextureList(ww->texList);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    if (FrozenPlayer != pw->pl + 1) kzRotateX(m, d->ang[0]);
    kzRotateY(m, 0x8000 - d->ang[1]);
    kzScaleOpt(m, d->scale.x, d->scale.y, d->scale.z);
    const KzNodeHookFn saved = kzNodeHook;
    g_drawn = set ? ww : nullptr;
    g_set = set;
    g_glowValid = false;
    g_launcherMountValid = false;
    kzSetNodeHook(set ? NodeCallback : nullptr);
    kzDrawMotion(motion, model, pw->motion.mode == PLMOT_BLEND ? 0.0f : pw->motion.frame);
    if (set) LauncherDraw(ww, *set);
    kzSetNodeHook(saved);
    g_drawn = nullptr;
    g_set = nullptr;
    kzPopMatrix();
}

// Blinking while invulnerable: hidden every other pair of frames unless play is held.
bool Blinking(const TaskData1* d) {
    return (d->timer & 2) && !FrozenPlayer;
}

void BodyDisplay(Task* task, const NodeSet& set) {
    TaskData1* d = task ? task->data1 : nullptr;
    WalkerWork* ww = reinterpret_cast<WalkerWork*>(PlayerWorkOfTask(task));
    if (!d || !ww) return;
    if (FrozenPlayer && FrozenPlayer != ww->head.pl + 1) return;
    if (Blinking(d) || !kzInvertMatrix(kzMatrixStack.base, &g_viewInverse)) return;
    BodyDraw(d, ww, &set);
    SalvoPoints(ww, &set == &kSetT);
}

// The number-font pictures: digits 0-9 at their own entries, the number frame at entry 11.
constexpr KZS_SPRITE_FRAME kNumberFrames[12] = {
    {16, 16, 8, 8, 0, 0, 255, 255, 0, 0},  {16, 16, 8, 8, 0, 0, 255, 255, 1, 0},
    {16, 16, 8, 8, 0, 0, 255, 255, 2, 0},  {16, 16, 8, 8, 0, 0, 255, 255, 3, 0},
    {16, 16, 8, 8, 0, 0, 255, 255, 4, 0},  {16, 16, 8, 8, 0, 0, 255, 255, 5, 0},
    {16, 16, 8, 8, 0, 0, 255, 255, 6, 0},  {16, 16, 8, 8, 0, 0, 255, 255, 7, 0},
    {16, 16, 8, 8, 0, 0, 255, 255, 8, 0},  {16, 16, 8, 8, 0, 0, 255, 255, 9, 0},
    {16, 16, 8, 8, 0, 0, 255, 255, 10, 0}, {32, 16, 16, 8, 0, 0, 255, 255, 11, 0}};
enum : s32 { NUMBER_FRAME = 11 };

// The lock number right of a mark on the screen: the frame, then one or two digits.
void LockNumberDraw(const Task* task, f32 x, f32 y, f32 depth) {
    const s32 n = WalkerLockNumber(task);
    KZS_TEXTURE_LIST* font = HudTexListGet();
    if (n <= 0 || !font) return;
    KZS_SPRITE sprite = {{x + 32.0f, y, depth}, 1.0f, 1.0f, 0, font, kNumberFrames};
    kzDrawSprite2D(NUMBER_FRAME, &sprite, depth, SPRITE_BLEND_2D);
    sprite.pos.x = x + 16.0f;
    if (n >= 10) {
        kzDrawSprite2D((n / 10) % 10, &sprite, depth, SPRITE_BLEND_2D);
        sprite.pos.x = x + 24.0f;
    }
    kzDrawSprite2D(n % 10, &sprite, depth, SPRITE_BLEND_2D);
}

} // namespace

void WalkerDisplayE(Task* task) {
    BodyDisplay(task, kSetE);
}
void WalkerDisplayT(Task* task) {
    BodyDisplay(task, kSetT);
}
void WalkerDisplayC(Task* task) {
    BodyDisplay(task, kSetC);
}
void WalkerDisplayD(Task* task) {
    BodyDisplay(task, kSetD);
}

WalkerGaugeBar WalkerGaugeBarOf(f32 life, bool armour) {
    const f32 full = armour ? 12.0f : 10.0f;
    if (life <= 0.0f) return {0.0f, 0xFF000000u};
    const u32 colour = life <= 2.0f   ? 0xFFFF0000u
                       : life <= 6.0f ? 0xFFFFFF00u
                       : life <= full ? 0xFF00FFFFu
                                      : 0xFF2244FFu;
    return {life / full * 152.0f, colour};
}

void WalkerScreenDisplay(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    WalkerWork* ww = reinterpret_cast<WalkerWork*>(PlayerWorkOfTask(task));
    if (!d || !ww || !HudShown || StageCleared || FrozenPlayer || MiniEventActive || d->kind != 1) return;
    if (TwoPlayerMode && BattleKind == 1) return;
    const PlayerWork* pw = &ww->head;
    const f32 x0 = !TwoPlayerMode ? 244.0f : pw->pl == 0 ? 100.0f : 388.0f;
    const WalkerGaugeBar bar = WalkerGaugeBarOf(pw->life, (pw->upgrades & 0x800000) != 0);
    const f32 whole = (f32)(s32)pw->life;
    const f32 fraction = (pw->life - whole) * 152.0f;
    const f32 z = HudDepth;
    auto quad = [&](f32 xa, f32 xb, f32 ya, f32 yb, u32 colour) {
        if (xb <= xa) return;
        const KzScreenColVertex v[4] = {
            {xa, ya, z, colour}, {xb, ya, z, colour}, {xa, yb, z, colour}, {xb, yb, z, colour}};
        kzDrawPolygon2D(1, 4, v);
    };
    quad(x0, x0 + fraction, 419.0f, 424.0f, 0xFFFFFFFFu);
    quad(x0, x0 + bar.length, 426.0f, 436.0f, bar.colour);
}

void WalkerSilhouetteDraw(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    WalkerWork* ww = reinterpret_cast<WalkerWork*>(PlayerWorkOfTask(task));
    if (!d || !ww) return;
    PlayerSilhouette& rt = ww->head.silhouetteRT;
    if (!rt.binding.texture) return; // no render target was made: no silhouette
    DrawToSquareTarget(256, &d->pos, &rt.lightMatrix, nullptr, nullptr, rt.binding.texture);
    if (!Blinking(d)) BodyDraw(d, ww, nullptr);
    RenderTargetEnd();
    kzPopMatrix();
    if (!FrozenPlayer || FrozenPlayer == ww->head.pl + 1)
        PointLightAdd(&d->pos, 1, 50.0f, &rt.binding, (u32)(uintptr_t)rt.work, &rt.lightMatrix);
}

void WalkerMarkDisplay(Task* task) {
    const WalkerMark* m = task ? SlotAs<WalkerMark*>(task->work16) : nullptr;
    if (!m || !HudShown || task->exec == TaskRelease || GameFrameCount < 5 || FrozenPlayer) return;
    const WalkerWork* ww = WalkerWorkOf(m->pl);
    if (!ww || !ww->walkTex) return;
    static const f32 kAgeScale[8] = {1.0f, 3.0f, 2.0f, 1.7f, 1.4f, 1.2f, 1.1f, 1.0f};
    f32 xy[2];
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &m->point, 0);
    if (view.z >= 0.0f) return; // behind the camera
    kzProjectPoint(xy, &m->point);
    static const KZS_SPRITE_FRAME kSight = {32, 32, 16, 16, 0, 0, 255, 255, 0, 0};
    const f32 s = kAgeScale[m->age < 0 ? 0 : m->age > 7 ? 7 : m->age];
    KZS_SPRITE sprite = {{xy[0], xy[1], view.z * 0.0001f - 3.0f}, s, s, 0, ww->walkTex, &kSight};
    kzDrawSprite2D(0, &sprite, sprite.pos.z, SPRITE_BLEND_2D);
    LockNumberDraw(task, xy[0], xy[1], sprite.pos.z);
}

void HomingLaserDisplay(Task* task) {
    WalkerMarkDisplay(task);
}

void LaserBlastDisplay(Task*) {}
