// Walker drawing: the body posed by its motion, with the node callbacks that turn the marked
// nodes' points and directions into world terms for the rest of the module (fist, cockpit,
// launcher, muzzle, eye and sight, nozzles, beam, side vector, salvo points) and keep the
// matrices of the mount nodes; the parts drawn from those mounts (launcher, gun, punch arm,
// nozzles, cannon, armour, glow); the translucent pass (hover flames, barrel heat, glass); the
// body into the silhouette target; the life gauge on the screen; and the lock-on marks.
#include "port/render_glue.h"
#include "src/Camera/camera.h"
#include "src/Event/event_mode.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/drumlow/foot_draw.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/figure_model.h"
#include "src/player_action.h"
#include "src/player_file.h"
#include "src/player_item.h"
#include "src/player_local.h"
#include "src/player_request.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/task_disp.h"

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
    OUT_GUN, // the gun mount, which also serves as the muzzle until a barrel says better
    OUT_GUN_MOUNT,
    OUT_GUN_BARREL,
    OUT_EYE,
    OUT_NOZZLE_A,
    OUT_NOZZLE_B,
    OUT_LAUNCHER_MOUNT,  // saves the matrix the launcher part is drawn from
    OUT_LAUNCHER_MUZZLE, // a muzzle node of the launcher part
    OUT_GLASS,           // the first child of the entry: the glass part's matrix
    OUT_HEAD,            // turned about x by the body lean while the walker runs
};

struct MarkedNode {
    s16 model; // model-table entry of the node
    Out out;
};

// Marked nodes of the four variants (E, T, C, D).
constexpr MarkedNode kNodesE[] = {{249, OUT_ARM},
                                  {250, OUT_HEAD},
                                  {251, OUT_BODY},
                                  {253, OUT_SECOND},
                                  {254, OUT_THIRD},
                                  {269, OUT_FIST},
                                  {256, OUT_LAUNCHER_MOUNT},
                                  {261, OUT_GUN},
                                  {264, OUT_GUN},
                                  {262, OUT_GUN_BARREL},
                                  {265, OUT_GUN_BARREL},
                                  {271, OUT_EYE},
                                  {273, OUT_NOZZLE_A},
                                  {275, OUT_NOZZLE_B},
                                  {257, OUT_LAUNCHER_MUZZLE},
                                  {259, OUT_LAUNCHER_MUZZLE}};
constexpr MarkedNode kNodesT[] = {{294, OUT_ARM},
                                  {295, OUT_HEAD},
                                  {296, OUT_BODY},
                                  {298, OUT_SECOND},
                                  {299, OUT_THIRD},
                                  {314, OUT_FIST},
                                  {302, OUT_LAUNCHER_MOUNT},
                                  {310, OUT_GUN_MOUNT},
                                  {311, OUT_GUN_BARREL},
                                  {316, OUT_EYE},
                                  {318, OUT_NOZZLE_A},
                                  {320, OUT_NOZZLE_B},
                                  {303, OUT_LAUNCHER_MUZZLE},
                                  {305, OUT_LAUNCHER_MUZZLE}};
constexpr MarkedNode kNodesC[] = {{442, OUT_ARM},      {444, OUT_BODY}, {445, OUT_SECOND},
                                  {446, OUT_THIRD},    {452, OUT_FIST}, {447, OUT_LAUNCHER},
                                  {448, OUT_GUN},      {449, OUT_EYE},  {453, OUT_NOZZLE_A},
                                  {454, OUT_NOZZLE_B}, {442, OUT_GLASS}, {443, OUT_HEAD}};
constexpr MarkedNode kNodesD[] = {{465, OUT_ARM},      {467, OUT_BODY}, {468, OUT_SECOND},
                                  {469, OUT_THIRD},    {475, OUT_FIST}, {470, OUT_LAUNCHER},
                                  {471, OUT_GUN},      {472, OUT_EYE},  {476, OUT_NOZZLE_A},
                                  {477, OUT_NOZZLE_B}, {465, OUT_GLASS}, {466, OUT_HEAD}};

// The node matrices (view space) a walker's parts and translucent pass are drawn from, kept by
// the node callback while its body draws; a mount is kept only in a frame whose body was drawn.
enum Mount : s32 {
    MOUNT_ARM,      // punch arm, cannon and the stage-27 arm part
    MOUNT_BODY,     // glow parts, armour, salvo points
    MOUNT_LAUNCHER, // launcher part
    MOUNT_GUN,      // gun and barrel heat
    MOUNT_NOZZLE_A,
    MOUNT_NOZZLE_B,
    MOUNT_GLASS, // the translucent glass of walkers C and D
    MOUNT_COUNT
};
struct Mounts {
    KZS_MATRIX m[MOUNT_COUNT];
    bool kept[MOUNT_COUNT];
};
Mounts g_mounts[PLAYER_MAX];

struct NodeSet;

// The walker being drawn and the inverse of the view the node callback turns points back with.
WalkerWork* g_drawn = nullptr;
const TaskData1* g_drawnData = nullptr; // the common record of the walker being drawn
const NodeSet* g_set = nullptr;
Mounts* g_drawnMounts = nullptr;
KZS_MATRIX g_viewInverse;
f32 g_barrelLift = 0.0f; // y shift of the gun barrel node while the power gun is drawn

// The launcher's pulsing light: the node drawn right after the second muzzle node, with the
// draw state it replaced while it draws.
const KZS_OBJECT* g_pulseNode = nullptr;
bool g_pulseOn = false;
bool g_pulseFog = false; // fog was on and is turned on again after the node
u32 g_pulseFlags = 0;
KzColourF g_pulseColour = {};

// Fog off for a scope, when it is on: a draw that already runs without fog keeps it off.
struct NoFog {
    bool was = KzFogEnable != 0;
    NoFog() {
        if (was) EffFogOff();
    }
    ~NoFog() {
        if (was) EffFogRestore();
    }
    NoFog(const NoFog&) = delete;
    NoFog& operator=(const NoFog&) = delete;
};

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

void Keep(s32 mount) {
    if (!g_drawnMounts) return;
    g_drawnMounts->m[mount] = *kzMatrixStack.current;
    g_drawnMounts->kept[mount] = true;
}

void PulseEnd() {
    if (!g_pulseOn) return;
    g_pulseOn = false;
    DrawCtrlFlags = g_pulseFlags;
    ConstMaterialColour = g_pulseColour;
    if (g_pulseFog) EffFogRestore();
}

// The pulse: fog off, the constant material off and the colour offset's alpha
// cos(radarSpin) / 2 - 1/2 for the one node's model.
void PulseBegin(const WalkerWork* ww) {
    g_pulseOn = true;
    g_pulseFlags = DrawCtrlFlags;
    g_pulseColour = ConstMaterialColour;
    g_pulseFog = KzFogEnable != 0;
    if (g_pulseFog) EffFogOff();
    DrawCtrlFlags = (DrawCtrlFlags & ~DRAWCTRL_CONST_MATERIAL) | DRAWCTRL_ADD_MATERIAL;
    ConstMaterialColour = {kzCos(ww->radarSpin) / 2.0f - 0.5f, 0.0f, 0.0f, 0.0f};
}

struct NodeSet {
    const MarkedNode* nodes;
    s32 count;
    f32 beamX; // local x of the beam origin at the body node
    // The launcher part drawn from the launcher mount (-1: the launcher is part of the body): its
    // model, the model with the laser-blast upgrade, that upgrade's bit and the rest X offset.
    s16 launcher, launcherBlast;
    u32 blastBit;
    f32 launcherX;
    s16 pulseAfter; // the muzzle node whose following node pulses (-1 none)
    void (*parts)(WalkerWork* ww, Mounts& mt);
    bool fox; // salvo points of the fox's walker
};

s32 NodeCallback(KZS_OBJECT* node) {
    PulseEnd(); // the pulsing node's model has been drawn
    WalkerWork* ww = g_drawn;
    if (!ww || !g_set || !node) return 0;
    PlayerWork* pw = &ww->head;
    if (node == g_pulseNode) {
        g_pulseNode = nullptr;
        PulseBegin(ww);
    }
    const KZS_VECTOR o = {0.0f, 0.0f, 0.0f};
    const KZS_VECTOR fwd = {-1.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < g_set->count; i++) {
        const MarkedNode& m = g_set->nodes[i];
        const KZS_OBJECT* marked = FigureModel(m.model);
        if (m.out == OUT_GLASS) {
            if (marked && marked->child == node) Keep(MOUNT_GLASS);
            continue;
        }
        if (!marked || marked != node) continue;
        switch (m.out) {
        case OUT_HEAD:
            if (g_drawnData && g_drawnData->action == PLACT_RUN && pw->lean)
                kzRotateX(kzMatrixStack.current, pw->lean);
            break;
        case OUT_FIST:
            Store(&pw->nodePos[WALKER_FIST], &pw->nodeDir[0], o, fwd);
            break;
        case OUT_BODY: {
            if (ww->upperYaw) kzRotateY(kzMatrixStack.current, ww->upperYaw);
            Store(&pw->nodePos[WALKER_BODY], &pw->nodeDir[WALKER_JET_DIR], o, fwd);
            Store(&pw->nodePos[WALKER_BEAM], &pw->walkerVec[WALKER_BEAM_DIR], {g_set->beamX, 0.0f, 0.0f},
                  fwd);
            Keep(MOUNT_BODY);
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
            Keep(MOUNT_ARM);
            break;
        case OUT_LAUNCHER:
        case OUT_LAUNCHER_MUZZLE:
            Store(&pw->nodePos[WALKER_LAUNCHER], &pw->nodeDir[WALKER_LAUNCHER_DIR], o, fwd);
            ww->nudgeDir = World({0.0f, -1.0f, 0.0f}, true);
            if (m.model == g_set->pulseAfter) g_pulseNode = node->child ? node->child : node->sibling;
            break;
        case OUT_LAUNCHER_MOUNT: // the mount serves as launch point until the part's muzzle says better
            Store(&pw->nodePos[WALKER_LAUNCHER], &pw->nodeDir[WALKER_LAUNCHER_DIR], o, fwd);
            ww->nudgeDir = World({0.0f, -1.0f, 0.0f}, true);
            Keep(MOUNT_LAUNCHER);
            break;
        case OUT_GUN:
            Store(&pw->nodePos[WALKER_MUZZLE], &pw->nodeDir[WALKER_GUN_DIR], o, fwd);
            Keep(MOUNT_GUN);
            break;
        case OUT_GUN_MOUNT:
            Keep(MOUNT_GUN);
            break;
        case OUT_GUN_BARREL:
            if (g_barrelLift != 0.0f) kzTranslate(kzMatrixStack.current, 0.0f, g_barrelLift, 0.0f);
            Store(&pw->nodePos[WALKER_MUZZLE], &pw->nodeDir[WALKER_GUN_DIR], o, fwd);
            break;
        case OUT_EYE:
            Store(&pw->nodePos[WALKER_EYE], &pw->walkerVec[WALKER_SIGHT], o, {-800.0f, 0.0f, 0.0f});
            break;
        case OUT_NOZZLE_A:
            Store(&ww->nozzlePointA, &ww->nozzleDirA, o, {0.0f, -1.0f, 0.0f});
            Keep(MOUNT_NOZZLE_A);
            break;
        case OUT_NOZZLE_B:
            Store(&ww->nozzlePointB, &ww->nozzleDirB, o, {0.0f, -1.0f, 0.0f});
            Keep(MOUNT_NOZZLE_B);
            break;
        default:
            break;
        }
    }
    return 0;
}

// The motion that entry n of the walker's action-motion table names, or null.
const KZS_MOTION* EntryMotion(const PlayerWork* pw, s32 entry) {
    const PlayerMotionCtrl& mc = pw->motion;
    if (!mc.entries || entry < 0 || entry >= WalkerMotionCount(pw->charId)) return nullptr;
    const s16 n = mc.entries[entry].motion;
    return n >= 0 && n < PLAYER_MOTION_MAX ? PlayerMotionTbl[n].motion : nullptr;
}

// Draws model entry n posed by motion at frame (null: its own pose) from a kept mount, moved by
// (dx, 0, 0) first; the node callback stays installed, so marked nodes inside the part record
// their points. A missing model or mount draws nothing.
void PartDraw(const Mounts& mt, s32 mount, s32 n, const KZS_MOTION* motion = nullptr, f32 frame = 0.0f,
              f32 dx = 0.0f) {
    KZS_OBJECT* model = FigureModel(n);
    if (!model || !mt.kept[mount] || !kzPushMatrix()) return;
    *kzMatrixStack.current = mt.m[mount];
    if (dx != 0.0f) kzTranslate(kzMatrixStack.current, dx, 0.0f, 0.0f);
    kzDrawMotion(motion, model, frame);
    PulseEnd();
    kzPopMatrix();
}

// The launcher part at the saved mount, turned by turretYaw and pushed back by its recoil; the
// node callback stores the launch point and directions at its muzzle nodes and pulses the node
// after the second muzzle. The villain's walker in costume 1 has none.
void LauncherDraw(WalkerWork* ww, const NodeSet& set, const Mounts& mt) {
    const PlayerWork* pw = &ww->head;
    if (set.launcher < 0 || !mt.kept[MOUNT_LAUNCHER]) return;
    if (pw->charId == DRU_WALKER_ID && pw->costume == 1) return;
    const s16 entry = (pw->upgrades & set.blastBit) ? set.launcherBlast : set.launcher;
    KZS_OBJECT* model = FigureModel(entry);
    if (!model || !kzPushMatrix()) return; // a missing part leaves the launch point as it was
    *kzMatrixStack.current = mt.m[MOUNT_LAUNCHER];
    f32 x = set.launcherX - (1.0f - kzCos(ww->launcherSpin)) / 2.0f;
    if (pw->charId == DRU_WALKER_ID && (pw->upgrades & set.blastBit)) x -= 0.3f;
    kzTranslate(kzMatrixStack.current, x, 0.0f, 0.0f);
    kzRotateY(kzMatrixStack.current, ww->turretYaw);
    kzDrawMotion(nullptr, model, 0.0f);
    PulseEnd();
    g_pulseNode = nullptr;
    kzPopMatrix();
}

// The punch arm while the current entry is armEntry: the model posed by the motion of
// poseEntry at the controller frame times rate, from the arm mount.
void PunchArmDraw(const PlayerWork* pw, const Mounts& mt, s32 armEntry, s32 model, s32 poseEntry, f32 rate) {
    if (pw->motion.cur != armEntry) return;
    PartDraw(mt, MOUNT_ARM, model, EntryMotion(pw, poseEntry), pw->motion.frame * rate);
}

// The salvo's launch points in the body node's frame.
constexpr KZS_VECTOR kSalvoE[6] = {{14.37f, 6.92f, -0.7f}, {14.37f, 6.92f, 0.7f}, {13.4f, 5.77f, -0.7f},
                                   {13.4f, 5.77f, 0.7f},   {12.4f, 4.62f, -0.7f}, {12.4f, 4.62f, 0.7f}};
constexpr KZS_VECTOR kSalvoT[6] = {{3.19f, 0.87f, -6.5f},  {2.48f, 0.18f, -5.53f}, {3.19f, 0.87f, -4.56f},
                                   {2.48f, 0.18f, -4.56f}, {3.19f, 0.87f, -5.53f}, {2.48f, 0.18f, -6.5f}};

// While the second special level glows: the glow model at the body mount, additive and white
// with the glow as its alpha (translucent while below 1), then the salvo's launch points from
// the same matrix. Without the glow the points keep their last values.
void GlowDraw(WalkerWork* ww, const Mounts& mt, s32 model, bool fox) {
    const f32 glow = ww->glowLevel2;
    if (glow <= 0.0f || !mt.kept[MOUNT_BODY]) return;
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    const KzColourF colour = ConstMaterialColour;
    const u32 attribute = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    ConstMaterialColour = {glow, 1.0f, 1.0f, 1.0f};
    DrawCtrlFlags = (flags | DRAWCTRL_STRIP_MASKS | DRAWCTRL_CONST_MATERIAL) & ~0x4u;
    StripFlagAndMask = 0xFFFF;
    StripFlagOrMask = glow < 1.0f ? 0x800 : 0;
    EffBlendAdd();
    PartDraw(mt, MOUNT_BODY, model);
    if (kzCurrentTexState) kzCurrentTexState->attribute = attribute;
    DrawCtrlFlags = flags;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
    ConstMaterialColour = colour;
    KZS_MATRIX world;
    kzMultiplyMatrix(&g_viewInverse, &world, &mt.m[MOUNT_BODY]);
    const KZS_VECTOR* pts = fox ? kSalvoT : kSalvoE;
    for (s32 i = 0; i < 6; i++)
        kzCalcPoint(&world, &ww->salvoPoints[i], &pts[i], 0);
    const KZS_VECTOR dir = fox ? KZS_VECTOR{-0.6947f, 0.7193f, 0.0f} : KZS_VECTOR{-0.766f, 0.6428f, 0.0f};
    kzCalcPoint(&world, &ww->salvoDir, &dir, 1);
}

// The villain's walker's parts: gun (the power gun pushed back by its spin), punch arm, hover
// nozzles, cannon, armour and glow.
void PartsE(WalkerWork* ww, Mounts& mt) {
    const PlayerWork* pw = &ww->head;
    const bool power = (pw->upgrades & 0x200000) && pw->charId == DRU_WALKER_ID;
    const f32 recoil = power ? 1.0f - kzCos(ww->gunSpin) : 0.0f;
    PartDraw(mt, MOUNT_GUN, power ? 263 : 266, nullptr, 0.0f, recoil);
    PartDraw(mt, MOUNT_GUN, power ? 262 : 265, nullptr, 0.0f, recoil);
    if (pw->motion.mode != PLMOT_BLEND) PunchArmDraw(pw, mt, 128, 268, 129, 1.0f);
    if (pw->upgrades & 0x100000) {
        PartDraw(mt, MOUNT_NOZZLE_A, 274);
        PartDraw(mt, MOUNT_NOZZLE_B, 276);
    }
    // The cannon unfolds by the shared motion 130; without it nothing is drawn.
    const KZS_MOTION* unfold = PlayerMotionTbl[130].motion;
    if (ww->cannonFrame > 0.0f && unfold) {
        const f32 last = unfold->frameCount > 0 ? (f32)(unfold->frameCount - 1) : 0.0f;
        PartDraw(mt, MOUNT_ARM, 287, unfold, ww->cannonFrame < last ? ww->cannonFrame : last);
    }
    if (pw->upgrades & 0x800000) PartDraw(mt, MOUNT_BODY, 278);
    GlowDraw(ww, mt, 291, false);
}

// The fox's walker's parts: gun (the power gun's barrel moved by its spin), punch arm, hover
// nozzles and glow.
void PartsT(WalkerWork* ww, Mounts& mt) {
    const PlayerWork* pw = &ww->head;
    const bool power = (pw->upgrades & 0x80) != 0;
    g_barrelLift = power ? 1.25f * (kzCos(ww->gunSpin) - 1.0f) : 0.0f;
    PartDraw(mt, MOUNT_GUN, power ? 309 : 312);
    g_barrelLift = 0.0f;
    PunchArmDraw(pw, mt, 180, 313, 181, 2.0f);
    if (pw->upgrades & 0x40) {
        PartDraw(mt, MOUNT_NOZZLE_A, 319);
        PartDraw(mt, MOUNT_NOZZLE_B, 321);
    }
    GlowDraw(ww, mt, 325, true);
}

void PartsC(WalkerWork* ww, Mounts& mt) {
    PunchArmDraw(&ww->head, mt, 180, 451, 193, 2.0f);
    GlowDraw(ww, mt, 458, false);
}

void PartsD(WalkerWork* ww, Mounts& mt) {
    PunchArmDraw(&ww->head, mt, 180, 474, 193, 2.0f);
    GlowDraw(ww, mt, 481, false);
}

constexpr NodeSet kSetE = {
    kNodesE, sizeof(kNodesE) / sizeof(kNodesE[0]), -10.0f, 258, 260, 0x400000, 3.0f, 259, PartsE, false};
constexpr NodeSet kSetT = {
    kNodesT, sizeof(kNodesT) / sizeof(kNodesT[0]), -20.0f, 304, 306, 0x100, 7.5f, 305, PartsT, true};
constexpr NodeSet kSetC = {kNodesC, sizeof(kNodesC) / sizeof(kNodesC[0]), -10.0f, -1, -1, 0, 0.0f, -1, PartsC,
                           false};
constexpr NodeSet kSetD = {kNodesD, sizeof(kNodesD) / sizeof(kNodesD[0]), -10.0f, -1, -1, 0, 0.0f, -1, PartsD,
                           false};

// The body model and its pose: in a cut-scene pose with a parts record, the model of entry 0
// posed by the record's first motion at the cut-scene's pose frame; while blending, the current
// entry's model posed by the blend motion; else the current entry's model and motion at the
// controller frame. False when the model is missing.
bool CurrentPose(const TaskData1* d, const PlayerWork* pw, KZS_OBJECT** model, const KZS_MOTION** motion,
                 f32* frame) {
    const PlayerMotionCtrl& mc = pw->motion;
    const s32 count = WalkerMotionCount(pw->charId);
    if (!mc.entries || mc.cur < 0 || mc.cur >= count) return false;
    *frame = mc.frame;
    if (PlayerPoseMotion(d, pw, motion)) {
        *model = FigureModel(mc.entries[0].model);
        *frame = PoseFrame;
        return *model != nullptr;
    }
    const PlayerMotionEntry& e = mc.entries[mc.cur];
    *model = FigureModel(e.model);
    *motion = EntryMotion(pw, mc.cur);
    if (mc.mode == PLMOT_BLEND) {
        if (mc.keys)
            *motion = mc.keys;
        else
            *frame = 0.0f;
    }
    return *model != nullptr;
}

// The body's place: the position (in action 51 the centre of shape 0 lowered by half the height
// along the body's up), turned about z, x (not while this player's frame is frozen) and y.
void BodyPlace(const TaskData1* d, const PlayerWork* pw) {
    KZS_MATRIX* m = kzMatrixStack.current;
    KZS_VECTOR at = d->pos;
    if (d->action == 51 && d->colli && d->colli->shapes) {
        KZS_VECTOR down = {0.0f, -pw->phys.height / 2.0f, 0.0f};
        VecLocalToWorld(&down, d);
        const KZS_VECTOR& c = d->colli->shapes[0].centre;
        at = {c.x + down.x, c.y + down.y, c.z + down.z};
    }
    kzTranslate(m, at.x, at.y, at.z);
    kzRotateZ(m, d->ang[2]);
    if (FrozenPlayer != pw->pl + 1) kzRotateX(m, d->ang[0]);
    kzRotateY(m, 0x8000 - d->ang[1]);
    kzScaleOpt(m, d->scale.x, d->scale.y, d->scale.z);
}

// The body at the walker's place, posed (under a pushed matrix); with a node set, its node
// callback records the marked nodes and the mounts, and the launcher and the variant's parts
// follow.
void BodyDraw(TaskData1* d, WalkerWork* ww, const NodeSet* set) {
    PlayerWork* pw = &ww->head;
    KZS_OBJECT* model = nullptr;
    const KZS_MOTION* motion = nullptr;
    f32 frame = 0.0f;
    if (!CurrentPose(d, pw, &model, &motion, &frame))
        return; // a missing model leaves the node points as they were
    if (ww->texList) kzSetTextureList(ww->texList);
    if (!kzPushMatrix()) return;
    BodyPlace(d, pw);
    const KzNodeHookFn saved = kzNodeHook;
    Mounts& mt = g_mounts[pw->pl >= 0 && pw->pl < PLAYER_MAX ? pw->pl : 0];
    g_drawn = set ? ww : nullptr;
    g_drawnData = set ? d : nullptr;
    g_set = set;
    g_drawnMounts = set ? &mt : nullptr;
    kzSetNodeHook(set ? NodeCallback : nullptr);
    const bool pose = PlayerPoseMotion(d, pw, nullptr);
    if (pose) PlayerPartsHide(pw->pl);
    kzDrawMotion(motion, model, frame);
    if (pose) PlayerPartsDraw(pw->pl);
    PulseEnd();
    if (set) {
        LauncherDraw(ww, *set, mt);
        if (set->parts) set->parts(ww, mt);
    }
    kzSetNodeHook(saved);
    g_drawn = nullptr;
    g_drawnData = nullptr;
    g_set = nullptr;
    g_drawnMounts = nullptr;
    kzPopMatrix();
}

// Blinking while invulnerable: hidden every other pair of frames unless play is held.
bool Blinking(const TaskData1* d) {
    return (d->timer & 2) && !FrozenPlayer;
}

// The walker record of a display's task with its mounts cleared, or null when there is nothing
// to draw for it (no record, or play frozen for another player).
WalkerWork* DrawnWalker(Task* task, bool clearMounts) {
    TaskData1* d = task ? task->data1 : nullptr;
    WalkerWork* ww = reinterpret_cast<WalkerWork*>(PlayerWorkOfTask(task));
    if (!d || !ww) return nullptr;
    const s32 pl = ww->head.pl;
    if (clearMounts && pl >= 0 && pl < PLAYER_MAX)
        for (bool& k : g_mounts[pl].kept)
            k = false;
    if (FrozenPlayer && FrozenPlayer != pl + 1) return nullptr;
    return ww;
}

// The draw state around a walker's draws: lighting flags by the player's light mode (on stage 27
// in light mode 3 the villain's walker draws without fog instead), the player's stage light;
// WalkerStateEnd restores both and the fog.
bool g_stateFogOff = false;
void WalkerStateBegin(const PlayerWork* pw, bool stage27) {
    FootStateBegin(pw);
    const u8 mode = pw->pl >= 0 && pw->pl < 2 ? StageLightPlayer[pw->pl] : 0;
    g_stateFogOff = false;
    if (stage27 && StageNumber == 27 && mode == 3) {
        DrawCtrlFlags = (DrawCtrlFlags & ~0x2400u) | (FootDraw.savedFlags & 0x2400u);
        g_stateFogOff = KzFogEnable != 0;
        if (g_stateFogOff) EffFogOff();
    }
    StageLightSetForPlayer(pw->pl);
}

void WalkerStateEnd() {
    const KzNodeHookFn hook = kzNodeHook;
    FootStateEnd();
    kzSetNodeHook(hook);
    if (g_stateFogOff) EffFogRestore();
    g_stateFogOff = false;
}

void BodyDisplay(Task* task, const NodeSet& set) {
    WalkerWork* ww = DrawnWalker(task, true);
    if (!ww) return;
    TaskData1* d = task->data1;
    WalkerStateBegin(&ww->head, &set == &kSetE);
    if (!Blinking(d) && kzInvertMatrix(kzMatrixStack.base, &g_viewInverse)) BodyDraw(d, ww, &set);
    WalkerStateEnd();
}

// The hover flame: the first child node of the flame model (and, when asked, that node's next
// sibling) at both nozzle mounts without fog, scaled by the table at the frame count.
void FlameDraw(const Mounts& mt, s32 flame, bool withSibling, const f32 (&t)[8]) {
    const KZS_OBJECT* root = FigureModel(flame);
    const KZS_OBJECT* first = root ? root->child : nullptr;
    if (!first) return;
    const s32 f = GameFrameCount;
    const NoFog noFog;
    for (const KZS_OBJECT* node = first; node; node = withSibling && node == first ? node->sibling : nullptr)
        for (s32 mount : {MOUNT_NOZZLE_A, MOUNT_NOZZLE_B}) {
            if (!mt.kept[mount] || !node->model || !kzPushMatrix()) continue;
            *kzMatrixStack.current = mt.m[mount];
            kzScaleOpt(kzMatrixStack.current, t[(f + 3) & 7], t[f & 7], 1.0f);
            kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(node->model));
            kzPopMatrix();
        }
}

constexpr f32 kFlameE[8] = {1.0f, 1.38f, 0.95f, 1.25f, 1.05f, 0.85f, 1.15f, 0.7f};
constexpr f32 kFlameT[8] = {1.0f, 1.25f, 0.95f, 1.35f, 1.05f, 0.9f, 0.85f, 1.1f};

// A translucent model at a kept mount, drawn node by node through the library's chunk-model
// routine.
void GlassDraw(const Mounts& mt, s32 mount, s32 n, f32 dx = 0.0f) {
    KZS_OBJECT* model = FigureModel(n);
    if (!model || !mt.kept[mount] || !kzPushMatrix()) return;
    *kzMatrixStack.current = mt.m[mount];
    if (dx != 0.0f) kzTranslate(kzMatrixStack.current, dx, 0.0f, 0.0f);
    kzDrawObject(model);
    kzPopMatrix();
}

// The translucent parts are the walker's own models: they bind its texture list as the body does,
// since the pass runs after the other objects' displays, which leave their own lists current.
void WalkerListSet(const WalkerWork* ww) {
    if (ww->texList) kzSetTextureList(ww->texList);
}

// The translucent pass of the villain's walker and walkers C and D: the same frozen, light and
// blinking tests as the body, then the variant's parts.
void GlowPass(Task* task, bool stage27, void (*draw)(WalkerWork* ww, const Mounts& mt)) {
    WalkerWork* ww = DrawnWalker(task, false);
    if (!ww) return;
    const s32 pl = ww->head.pl;
    if (pl < 0 || pl >= PLAYER_MAX) return;
    WalkerListSet(ww);
    WalkerStateBegin(&ww->head, stage27);
    if (!Blinking(task->data1)) draw(ww, g_mounts[pl]);
    WalkerStateEnd();
}

void GlowE(WalkerWork* ww, const Mounts& mt) {
    const PlayerWork* pw = &ww->head;
    GlassDraw(mt, MOUNT_BODY, 462);
    // Barrel heat of the power gun in the first half turn of its spin, alternating by frame.
    if ((pw->upgrades & 0x200000) && pw->charId == DRU_WALKER_ID && ww->gunSpin > 0 && ww->gunSpin < 0x8000) {
        const f32 recoil = 1.0f - kzCos(ww->gunSpin);
        const bool odd = (GameFrameCount & 1) != 0;
        const NoFog noFog;
        GlassDraw(mt, MOUNT_GUN, odd ? 281 : 282, recoil);
        GlassDraw(mt, MOUNT_GUN, odd ? 279 : 280, recoil);
    }
    if (pw->motion.cur == 127) FlameDraw(mt, 283, false, kFlameE);
    if (StageNumber == 27) {
        GlassDraw(mt, MOUNT_BODY, 284);
        GlassDraw(mt, MOUNT_BODY, 285);
        GlassDraw(mt, MOUNT_ARM, 286);
    }
}

// The glass of walker C or D without fog, then the hover flame while hoverEntry plays.
void GlowCD(WalkerWork* ww, const Mounts& mt, s32 glass, s32 hoverEntry) {
    {
        const NoFog noFog;
        GlassDraw(mt, MOUNT_GLASS, glass);
    }
    if (ww->head.motion.cur == hoverEntry) FlameDraw(mt, 283, false, kFlameE);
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

// The lock number right of a mark on the screen: the frame, then one or two digits. The digits
// are drawn at twice their size when counting marks come before this one; the first mark's
// digits have no size (only its frame shows).
void LockNumberDraw(const Task* task, f32 x, f32 y, f32 depth) {
    const s32 n = WalkerLockNumber(task);
    if (n <= 0 || !HudTexListSet()) return;
    KZS_TEXTURE_LIST* font = HudTexListGet();
    KZS_SPRITE sprite = {{x + 32.0f, y, depth}, 1.0f, 1.0f, 0, font, kNumberFrames};
    kzDrawSprite2D(NUMBER_FRAME, &sprite, depth, SPRITE_BLEND_2D);
    sprite.pos.x = x + 16.0f;
    sprite.scaleX = sprite.scaleY = n > 1 ? 2.0f : 0.0f;
    if (n >= 10) {
        kzDrawSprite2D((n / 10) % 10, &sprite, depth, SPRITE_BLEND_2D);
        sprite.pos.x = x + 24.0f;
    }
    kzDrawSprite2D(n % 10, &sprite, depth, SPRITE_BLEND_2D);
}

// Two screens are drawn side by side this frame (not the one screen of a special-move pose).
bool SplitShown() {
    return SplitScreen == 1 && !SplitDrawSingle;
}

// The player's screen-space marks and gauge belong to its own screen only: in split screen they
// are drawn in that screen's pass alone, with its viewport set for the draw and the one before put
// back after.
class OwnScreenViewport {
  public:
    explicit OwnScreenViewport(s32 pl) : split_(SplitShown()), shown_(!split_ || CameraCurScreen == pl) {
        if (!split_ || !shown_) return;
        ViewportSave();
        CameraViewportSet(pl);
    }
    ~OwnScreenViewport() {
        if (split_ && shown_) ViewportRestore();
    }
    OwnScreenViewport(const OwnScreenViewport&) = delete;
    OwnScreenViewport& operator=(const OwnScreenViewport&) = delete;
    bool Shown() const { return shown_; }

  private:
    bool split_, shown_;
};

// The gauge frame: the picture of this entry of the walker's effect textures, its lower part
// (v 0.3125 to 1) stretched over each of the two groups. The entry and the u range (the whole
// width, 0 to 1, for each group) are this system's choice.
enum : s32 { GAUGE_FRAME_TEXTURE = 1 };

void GaugeFrameDraw(const WalkerWork* ww, f32 inward, f32 depth) {
    if (!ww->walkTex) return;
    kzSetTextureList(ww->walkTex);
    kzSetTexture(GAUGE_FRAME_TEXTURE);
    HudQuad(96.0f + inward, 418.0f, 256.0f + inward, 440.0f, depth, 0.0f, 0.3125f, 1.0f, 1.0f, 0xFFFFFFFFu);
    HudQuad(384.0f - inward, 418.0f, 544.0f - inward, 440.0f, depth, 0.0f, 0.3125f, 1.0f, 1.0f, 0xFFFFFFFFu);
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

void WalkerGlowE(Task* task) {
    GlowPass(task, true, GlowE);
}

// The fox's walker makes none of the body's tests: its flames follow the nozzles of the last body
// drawn, which keeps no mount in a frame without a body.
void WalkerGlowT(Task* task) {
    const PlayerWork* pw = PlayerWorkOfTask(task);
    if (!pw || pw->pl < 0 || pw->pl >= PLAYER_MAX || pw->motion.cur != 179) return;
    WalkerListSet(reinterpret_cast<const WalkerWork*>(pw));
    FlameDraw(g_mounts[pw->pl], 317, true, kFlameT);
}

void WalkerGlowC(Task* task) {
    GlowPass(task, false, [](WalkerWork* ww, const Mounts& mt) { GlowCD(ww, mt, 460, 179); });
}

void WalkerGlowD(Task* task) {
    GlowPass(task, false, [](WalkerWork* ww, const Mounts& mt) { GlowCD(ww, mt, 461, 127); });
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
    const OwnScreenViewport screen(pw->pl);
    if (!screen.Shown()) return;
    // Narrower than 16:10, the frame's groups and the two players' bars move 30 toward the middle.
    const f32 inward = HudWindowAspect() < 1.6f ? 30.0f : 0.0f;
    const f32 x0 = !TwoPlayerMode ? 244.0f : pw->pl == 0 ? 100.0f + inward : 388.0f - inward;
    const WalkerGaugeBar bar = WalkerGaugeBarOf(pw->life, (pw->upgrades & 0x800000) != 0);
    const f32 whole = (f32)(s32)pw->life;
    const f32 fraction = (pw->life - whole) * 152.0f;
    const f32 z = 0.9995f; // the HUD's screen depth (a depth of 0 would put the quads at infinity)
    GaugeFrameDraw(ww, inward, z);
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
    if (!DrawToSquareTarget(256, &d->pos, &rt.lightMatrix, nullptr, nullptr, rt.binding.texture)) return;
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
    const OwnScreenViewport screen(m->pl);
    if (!screen.Shown()) return;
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
    // A boss stage may add its own glow to the marker.
    if (WalkerMarkerDrawHook) WalkerMarkerDrawHook(task);
}
