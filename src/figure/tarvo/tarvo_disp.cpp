// Hero-type module: drawing. The body is posed by its motion (squashed while winding up the spin
// charge, the rolling body while curled, lower detail far from the camera) and drawn with a node
// hook that records the world points and axes of marked nodes for the effects, the held-object
// placement and the module's steps, and keeps four node matrices for the upgrade attachments.
// The silhouette pass, the power-upgrade shell and the rival's shoe flames are drawn here too.
// The pose, state handling, node recording and silhouette are shared with the on-foot modules.
#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/figure/figure_model.h"
#include "src/gamelog.h"
#include "src/menu/frontend.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/drumlow/foot_draw.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/playersub.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/uvanim.h"

namespace {

// Node matrices kept by the node hook for the attachments (slots A-D), drawn within the body's
// draw.
KZS_MATRIX SlotMatrix[4];
bool SlotKept[4];
// The rival's shoe and the metal double's jet matrices, drawn in a later display pass after every
// body: kept per player (the last set for a body drawn without a player).
struct LaterMatrices {
    KZS_MATRIX shoe[4];
    KZS_MATRIX jet[2];
    bool shoeKept[4];
    bool jetKept[2];
};
LaterMatrices Later[PLAYER_MAX + 1];
LaterMatrices& LaterOf(s32 player) {
    return Later[player >= 0 && player < PLAYER_MAX ? player : PLAYER_MAX];
}
// The set of the body being drawn.
LaterMatrices& LaterDrawn() {
    return LaterOf(FootDraw.pw ? FootDraw.pw->pl : -1);
}

// The metal double's hover jet: the two nodes of its body whose matrices carry the jet (entries
// 450 and 451 of its model file, after the 31 body entries from 419), the jet model with its UV
// animation and the flame's model tree with its motion.
constexpr s32 kMetalJetNode[2] = {450, 451};
DataExportCache g_jet = {};
DataExportCache g_jetUv = {};
DataExportCache g_jetFlame = {};
DataExportCache g_jetFlameMotion = {};

enum { SLOT_A = 0, SLOT_B, SLOT_C, SLOT_D };

// The body entries of a variant for the hero's entry n in detail level 0, 1 or 2.
struct NodeMap {
    s32 base[3];  // first entry of the body and its two lower-detail models
    s32 slotA[3]; // entries of the slot-A and slot-B nodes when they differ from base + n
    s32 slotB[3];
};

// The hero's node numbers in its three models.
constexpr s32 kHero[3] = {0, 31, 48};

s32 Entry(const NodeMap& m, s32 level, s32 n) {
    return m.base[level] + n - kHero[level];
}

// Marks of the hero's body (detail level 0 numbers), turned into the variant's entries.
void Record(KZS_OBJECT* node, const NodeMap& map) {
    struct Mark {
        s16 n[3]; // the hero's entries in the three models
        s8 pos, dirA;
        s32 axisA;
        s8 dirB;
        s32 axisB;
    };
    static const Mark kMarks[] = {
        {{1, 32, 49}, 6, 6, FOOT_AXIS_X, -1, 0},
        {{3, 34, 51}, 4, 4, FOOT_AXIS_X, -1, 0},
        {{8, 37, 54}, 5, 5, FOOT_AXIS_X, -1, 0},
        {{9, 38, 55}, 2, 2, FOOT_AXIS_NEG_X, -1, 0},
        {{10, 39, 56}, 3, 3, FOOT_AXIS_NEG_X, -1, 0},
        {{15, 42, 59}, 0, 0, FOOT_AXIS_Z, 2, FOOT_AXIS_NEG_Y},
        {{16, 43, 60}, 1, 1, FOOT_AXIS_NEG_Z, 3, FOOT_AXIS_NEG_Y},
    };
    for (const Mark& k : kMarks) {
        for (s32 level = 0; level < 3; level++) {
            const s32 e = Entry(map, level, k.n[level]);
            if (!FigureIsModel(node, e)) continue;
            const FootMark fm = {(s16)e, k.pos, k.dirA, k.axisA, k.dirB, k.axisB};
            FootNodeRecord(node, &fm, 1);
        }
    }
}

// The turns and saved matrices of the hook, for a variant's node map.
void Hook(KZS_OBJECT* node, const NodeMap& map) {
    Record(node, map);
    PlayerWork* pw = FootDraw.pw;
    const TaskData1* d = FootDraw.data1;
    if (!pw || !d) return;
    static const s16 kLean[3] = {2, 33, 50}, kArmL[3] = {17, 44, 61}, kArmR[3] = {18, 45, 62};
    static const s16 kSlot[4][3] = {{23, 46, 63}, {24, 47, 64}, {11, 40, 57}, {12, 41, 58}};
    for (s32 level = 0; level < 3; level++) {
        if (d->action == PLACT_RUN && FigureIsModel(node, Entry(map, level, kLean[level])))
            kzRotateX(kzMatrixStack.current, pw->lean);
        if ((d->status & PLST_HOLDING) && pw->held && pw->held->work64) {
            const KZS_ANGLE a = (KZS_ANGLE)pw->held->work64->word[12];
            if (FigureIsModel(node, Entry(map, level, kArmL[level]))) kzRotateX(kzMatrixStack.current, a);
            if (FigureIsModel(node, Entry(map, level, kArmR[level]))) kzRotateX(kzMatrixStack.current, -a);
        }
        for (s32 s = 0; s < 4; s++) {
            s32 e = Entry(map, level, kSlot[s][level]);
            if (s == SLOT_A && map.slotA[level] >= 0) e = map.slotA[level];
            if (s == SLOT_B && map.slotB[level] >= 0) e = map.slotB[level];
            if (!FigureIsModel(node, e)) continue;
            SlotMatrix[s] = *kzMatrixStack.current;
            SlotKept[s] = true;
        }
    }
}

constexpr NodeMap kHeroMap = {{0, 31, 48}, {-1, -1, -1}, {-1, -1, -1}};
constexpr NodeMap kLirraMap = {{395, 31, 48}, {416, -1, -1}, {417, -1, -1}};
constexpr NodeMap kDravikMap = {{65, 104, 123}, {-1, -1, -1}, {-1, -1, -1}};
constexpr NodeMap kMetalMap = {{419, -1000, -1000}, {-1, -1, -1}, {-1, -1, -1}};

s32 HookHero(KZS_OBJECT* node) {
    Hook(node, kHeroMap);
    return 0;
}
s32 HookLirra(KZS_OBJECT* node) {
    Hook(node, kLirraMap);
    return 0;
}
s32 HookDravik(KZS_OBJECT* node) {
    Hook(node, kDravikMap);
    // The shoe flames sit at two further nodes and at the two foot nodes (those that give the
    // foot points, in every detail level).
    const s32 shoes[4][3] = {{90, -1, -1},
                             {91, -1, -1},
                             {Entry(kDravikMap, 0, 9), Entry(kDravikMap, 1, 38), Entry(kDravikMap, 2, 55)},
                             {Entry(kDravikMap, 0, 10), Entry(kDravikMap, 1, 39), Entry(kDravikMap, 2, 56)}};
    LaterMatrices& later = LaterDrawn();
    for (s32 i = 0; i < 4; i++)
        for (s32 level = 0; level < 3; level++)
            if (shoes[i][level] >= 0 && FigureIsModel(node, shoes[i][level])) {
                later.shoe[i] = *kzMatrixStack.current;
                later.shoeKept[i] = true;
            }
    return 0;
}
s32 HookMetal(KZS_OBJECT* node) {
    Hook(node, kMetalMap);
    LaterMatrices& later = LaterDrawn();
    for (s32 i = 0; i < 2; i++)
        if (FigureIsModel(node, kMetalJetNode[i])) {
            later.jet[i] = *kzMatrixStack.current;
            later.jetKept[i] = true;
        }
    return 0;
}

// The frozen-frame mode of a special-move pose belongs to this player.
bool OwnFreeze(const PlayerWork* pw) {
    return FrozenPlayer != 0 && FrozenPlayer == pw->pl + 1;
}

// Skip rules shared by the display routines: on the other half of a split screen only in view,
// except while a pose draws the single screen (a stage-end pose as well as a special move).
bool Skip(const TaskData1* d, const PlayerWork* pw) {
    if (FrozenPlayer != 0 && FrozenPlayer != pw->pl + 1) return true;
    return !SplitDrawSingle && SplitScreen == 1 && CameraCurScreen != pw->pl &&
           PointOutOfCameraView(&d->pos, 50.0f);
}

bool Blinking(const TaskData1* d, const PlayerWork* pw) {
    return FootBlinkHidden(d) && !OwnFreeze(pw);
}

// The body model of the current entry, in lower detail far from the camera.
s32 BodyModel(const TaskData1* d, const PlayerWork* pw, bool lowest) {
    const PlayerMotionCtrl& m = pw->motion;
    s32 model = m.entries && m.cur >= 0 ? m.entries[m.cur].model : 0;
    if (OwnFreeze(pw) || (model != 0 && model != 65)) return model;
    const s32 mid = model == 0 ? 31 : 104, low = model == 0 ? 48 : 123;
    if (!FigureModel(mid) || !FigureModel(low)) return model;
    if (lowest) return low;
    f32 dist = 0.0f;
    if (!DemoKind) {
        const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
        KZS_VECTOR cam;
        kzCalcPoint(&FootDraw.inverseView, &cam, &zero, 0);
        dist = sqrtf((cam.x - d->pos.x) * (cam.x - d->pos.x) + (cam.y - d->pos.y) * (cam.y - d->pos.y) +
                     (cam.z - d->pos.z) * (cam.z - d->pos.z));
    }
    if (dist > 150.0f) return low;
    if (dist > 100.0f || TwoPlayerMode) return mid;
    return model;
}

void Pose(TaskData1* d, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    KZS_MATRIX* m = kzMatrixStack.current;
    if (d->action == 51 && d->colli && d->colli->shapes) {
        KZS_VECTOR down = {0.0f, -pw->phys.height * 0.5f, 0.0f};
        VecLocalToWorld(&down, d);
        const KZS_VECTOR& c = d->colli->shapes[0].centre;
        kzTranslate(m, c.x + down.x, c.y + down.y, c.z + down.z);
    } else {
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    }
    if (!OwnFreeze(pw)) {
        if (d->ang[2]) kzRotateZ(m, d->ang[2]);
        if (d->ang[0]) kzRotateX(m, d->ang[0]);
    }
    const KZS_ANGLE y = 0x8000 - d->ang[1];
    if (y & 0xFFFF) kzRotateY(m, y);
    if (pw->motion.cur == 11 && (d->status & (PLST_GROUND | PLST_GROUND2))) { // the charge squashes the body
        kzTranslate(m, 0.0f, -1.0f, 0.0f);
        kzTranslate(m, 0.0f, 5.0f, 0.0f);
        kzRotateZ(m, 0x2000);
        kzTranslate(m, 0.0f, -5.0f, 0.0f);
        kzScale(0.7f, 1.1f, 0.8f);
    }
    kzScale(d->scale.x, d->scale.y, d->scale.z);
}

// Draws the body; true when the normal body (not the rolling one) was drawn.
bool Body(TaskData1* d, TarvoWork* tw, bool lowest) {
    PlayerWork* pw = &tw->head;
    // The hero type's entries name their motions directly: no second lookup (its entries 131
    // and 132, 155 and 156 play each other's motions, which a second lookup would swap back).
    FootDraw.motionCount = 0;
    const PlayerMotionCtrl& mc = pw->motion;
    if (d->action == PLACT_SPECIAL_POSE && pw->parts) {
        FootPoseDraw(d, pw, FigureModel(mc.entries && mc.cur >= 0 ? mc.entries[mc.cur].model : 0));
        return true;
    }
    const bool curled = (d->status & PLST_FREE) && (tw->lockedFrames & 0x11) && pw->charId != METALTARVO_ID;
    if (curled && mc.entries && TarvoMotionCount(pw->charId) > 30) {
        const PlayerMotionEntry& e = mc.entries[30];
        const s16 mo = e.motion;
        kzDrawMotion(mo >= 0 && mo < PLAYER_MOTION_MAX ? PlayerMotionTbl[mo].motion : nullptr,
                     FigureModel(e.model), mc.frame);
        return false;
    }
    FootPoseDraw(d, pw, FigureModel(BodyModel(d, pw, lowest)));
    return true;
}

void DrawAt(s32 slot, s32 model, const KZS_MATRIX* matrices) {
    KZS_OBJECT* o = FigureModel(model);
    if (!o || slot < 0 || !SlotKept[slot]) return;
    if (!kzPushMatrix()) return;
    *kzMatrixStack.current = matrices[slot];
    kzDrawObject(o);
    kzPopMatrix();
}

// Lirra's hammer at slot A, at the size LirraHammerScale gives.
void Hammer(const PlayerWork* pw) {
    const PlayerMotionCtrl& mc = pw->motion;
    if (!mc.entries || mc.cur < 0 || mc.cur >= TARVO_ALT_MOTION_COUNT) return;
    const s16 id = mc.entries[mc.cur].motion;
    if (id < 0 || id >= PLAYER_MOTION_MAX) return;
    const KZS_MOTION* mo = PlayerMotionTbl[id].motion;
    const f32 scale = LirraHammerScale(id, mc.frame, mo ? (f32)mo->frameCount : 0.0f);
    KZS_OBJECT* o = FigureModel(506);
    if (scale < 0.0f || !o || !SlotKept[SLOT_A]) return;
    if (!kzPushMatrix()) return;
    *kzMatrixStack.current = SlotMatrix[SLOT_A];
    if (scale != 1.0f) kzScale(scale, scale, scale);
    kzDrawObject(o);
    kzPopMatrix();
}

// An attachment whose child glows: the model at the slot without its child, then the child at
// its own offset and angles from the slot, with the material colour offset (pulse, 0, 0, 0) and,
// when asked, additive blending (normal blending afterwards).
void DrawGlowing(s32 slot, s32 model, s32 phase, bool additive) {
    KZS_OBJECT* o = FigureModel(model);
    if (!o || !SlotKept[slot]) return;
    KZS_OBJECT* child = o->child;
    o->child = nullptr;
    DrawAt(slot, model, SlotMatrix);
    o->child = child;
    if (!child) return;
    const KzColourF kept = ConstMaterialColour;
    const u32 flags = DrawCtrlFlags;
    ConstMaterialColour = {-cosf((f32)(phase & 0xFFFF) * (6.2831855f / 65536.0f)), 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags = (DrawCtrlFlags & ~DRAWCTRL_CONST_MATERIAL) | DRAWCTRL_ADD_MATERIAL;
    if (additive) EffBlendAdd();
    if (kzPushMatrix()) {
        *kzMatrixStack.current = SlotMatrix[slot];
        kzDrawObject(child);
        kzPopMatrix();
    }
    if (additive) EffBlendNormal();
    DrawCtrlFlags = flags;
    ConstMaterialColour = kept;
}

void Attachments(const TarvoWork* tw) {
    const PlayerWork* pw = &tw->head;
    if (pw->charId == LIRRA_ID) Hammer(pw);
    const u32 up = pw->upgrades;
    const bool rival = pw->baseChar == PLBASE_RIVAL;
    if ((up & 0x8) && !rival) DrawGlowing(SLOT_B, 25, tw->phaseA, true);
    if ((up & 0x40000) && rival) DrawGlowing(SLOT_B, 100, tw->phaseA, true);
    if (up & 0x10) DrawGlowing(SLOT_A, 26, tw->phaseB, false);
    if (up & 0x4) DrawAt(SLOT_A, 27, SlotMatrix);
    if (up & 0x1) {
        DrawAt(SLOT_D, 14, SlotMatrix);
        DrawAt(SLOT_C, 13, SlotMatrix);
    }
    if (up & 0x10000) {
        DrawAt(SLOT_D, 79, SlotMatrix);
        DrawAt(SLOT_C, 78, SlotMatrix);
    }
}

// The child of the head node swapped for the deformed copy while the body draws.
KZS_OBJECT* HeadNode(const TarvoWork* tw) {
    if (!tw->deform) return nullptr;
    const s32 n = tw->head.charId == LIRRA_ID ? 414 : tw->head.baseChar == PLBASE_RIVAL ? 86 : 21;
    KZS_OBJECT* parent = FigureModel(n);
    return parent ? parent->child : nullptr;
}

// The body (Body) with the head node's child drawn from its deformed copy when there is one.
bool BodyWithHead(TaskData1* d, TarvoWork* tw, bool lowest) {
    KZS_OBJECT* head = HeadNode(tw);
    void* model = head ? head->model : nullptr;
    if (head && tw->deform->copy) head->model = tw->deform->copy->model;
    const bool body = Body(d, tw, lowest);
    if (head) head->model = model;
    return body;
}

TarvoWork* WorkOf(Task* task) {
    return reinterpret_cast<TarvoWork*>(PlayerWorkOfTask(task));
}

} // namespace

f32 LirraHammerScale(s32 motion, f32 frame, f32 frameCount) {
    if (motion == 228 || motion == 232) {
        const f32 span = frameCount > 2.0f ? frameCount - 2.0f : frameCount;
        f32 t = frame < 1.0f || span <= 0.0f ? 0.0f : (frame - 1.0f) / span;
        if (t > 1.0f) t = 1.0f;
        return motion == 228 ? t : 1.0f - t;
    }
    if (motion == 230 || (motion >= 240 && motion <= 242) || motion == 245) return 1.0f;
    return -1.0f;
}

KzNodeHookFn TarvoNodeHookOf(const PlayerWork* pw) {
    if (pw->charId == LIRRA_ID) return HookLirra;
    if (pw->charId == METALTARVO_ID) return HookMetal;
    if (pw->baseChar == PLBASE_RIVAL) return HookDravik;
    return HookHero;
}

void TarvoNodeMatricesForget(s32 player) {
    for (s32 i = 0; i < 4; i++)
        SlotKept[i] = false;
    LaterMatrices& later = LaterOf(player);
    for (bool& k : later.shoeKept)
        k = false;
    later.jetKept[0] = later.jetKept[1] = false;
}

bool TarvoShoePartsDraw(const s32 (*models)[2], s32 player) {
    const LaterMatrices& later = LaterOf(player);
    if (!later.shoeKept[0] && !later.shoeKept[1] && !later.shoeKept[2] && !later.shoeKept[3]) return false;
    const s32 pick = (GameFrameCount & 1) ? 0 : 1;
    for (s32 i = 0; i < 4; i++) {
        if (!later.shoeKept[i]) continue;
        if (!kzPushMatrix()) break;
        *kzMatrixStack.current = later.shoe[i];
        if (KZS_OBJECT* o = FigureModel(models[i][pick])) kzDrawObject(o);
        kzPopMatrix();
    }
    return true;
}

void TarvoDisplay(Task* task) {
    TaskData1* d = task->data1;
    TarvoWork* tw = WorkOf(task);
    if (!d || !tw) return;
    PlayerWork* pw = &tw->head;
    if (Skip(d, pw)) return;
    FootStateBegin(pw);
    PlayerDrawLightSet(pw->pl);
    FootViewStore(d, pw, 0);
    TarvoNodeMatricesForget(pw->pl);
    kzSetNodeHook(TarvoNodeHookOf(pw));
    if (!Blinking(d, pw)) {
        kzSetTextureList(tw->texList);
        if (kzPushMatrix()) {
            Pose(d, tw);
            if (BodyWithHead(d, tw, false)) Attachments(tw);
            kzPopMatrix();
        }
    }
    FootStateEnd();
    DrumlowHeldPlace(pw, d);
}

namespace {
// The hover jet at the two jet matrices the body's draw kept: the jet model with its UV animation
// at the first, the flame's tree at its motion's frame of the game frame count at the second; fog
// off for both, and the blend bits of the current state left at 0x94000000.
void MetalJetDraw(s32 player) {
    const LaterMatrices& later = LaterOf(player);
    auto* jet = static_cast<KZS_OBJECT*>(DataExportOnce(&g_jet, "object_metal_jet", "metal jet"));
    const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&g_jetUv, "metal_jet_uvcinfo", "metal jet"));
    auto* flame =
        static_cast<KZS_OBJECT*>(DataExportOnce(&g_jetFlame, "object_metal_jet_flame", "metal jet"));
    const auto* flameMotion = static_cast<const KZS_MOTION*>(
        DataExportOnce(&g_jetFlameMotion, "motion_metal_jet_flame", "metal jet"));
    if (!later.jetKept[0] && !later.jetKept[1]) {
        static bool told = false;
        if (!told)
            GameLogWarn("metal jet: the body has no jet nodes %d and %d; no jet is drawn", kMetalJetNode[0],
                        kMetalJetNode[1]);
        told = true;
    }
    EffFogOff();
    if (later.jetKept[0] && jet) {
        if (kzPushMatrix()) {
            *kzMatrixStack.current = later.jet[0];
            if (uv && jet->model) UvAnimApply(uv, static_cast<KZS_CHUNK_MODEL*>(jet->model), GameFrameCount);
            kzDrawObject(jet);
            kzPopMatrix();
        }
    }
    if (later.jetKept[1] && flame && flameMotion && flameMotion->frameCount > 0) {
        if (kzPushMatrix()) {
            *kzMatrixStack.current = later.jet[1];
            kzDrawMotion(flameMotion, flame, (f32)(GameFrameCount % flameMotion->frameCount));
            kzPopMatrix();
        }
    }
    EffFogRestore();
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
}

TarvoWork* SilhouetteWork = nullptr;
void SilhouettePose(TaskData1* d, PlayerWork* pw) {
    (void)pw;
    Pose(d, SilhouetteWork);
    BodyWithHead(d, SilhouetteWork, true);
}

// The turn of the silhouette's view while the player moves (not in action 18): about y to the
// heading of the body's up axis, and about x once that axis has tipped to 0.1 or below.
bool SilhouetteTilt(const TaskData1* d, const PlayerWork* pw, KZS_ANGLE* x, KZS_ANGLE* y) {
    const KZS_VECTOR& v = pw->spd;
    if (sqrtf(v.x * v.x + v.y * v.y + v.z * v.z) <= 0.1f || d->action == 18) return false;
    FootSilhouetteLean(d, true, x, y);
    return true;
}
} // namespace

void TarvoSilhouetteDraw(Task* task) {
    TaskData1* d = task->data1;
    TarvoWork* tw = WorkOf(task);
    if (!d || !tw) return;
    PlayerWork* pw = &tw->head;
    KZS_ANGLE tx = 0, ty = 0;
    const bool tilt = SilhouetteTilt(d, pw, &tx, &ty);
    // In its own frozen frame the player shows even while blinking; another player's frozen
    // frame keeps this one's light out.
    const FootSilhouetteOpts o = {128, tilt ? &tx : nullptr, tilt ? &ty : nullptr, OwnFreeze(pw),
                                  FrozenPlayer == 0 || OwnFreeze(pw)};
    SilhouetteWork = tw;
    FootSilhouetteWith(d, pw, tw->texList, SilhouettePose, o);
    SilhouetteWork = nullptr;
}

void TarvoJetDisplay(Task* task) {
    TaskData1* d = task->data1;
    TarvoWork* tw = WorkOf(task);
    if (!d || !tw || Skip(d, &tw->head)) return;
    const u8 a = d->action;
    if ((tw->head.upgrades & 0x40008) && ((a >= 61 && a <= 63) || (a >= 66 && a <= 68)))
        UpgradeShellDraw(tw->head.pl);
    if (tw->head.charId == METALTARVO_ID && a == 87 && tw->head.motion.request == 244) MetalJetDraw(tw->head.pl);
}

void DravikShoeFlameDisplay(Task* task) {
    TaskData1* d = task->data1;
    TarvoWork* tw = WorkOf(task);
    if (!d || !tw || Skip(d, &tw->head)) return;
    const PlayerWork* pw = &tw->head;
    const s16 cur = pw->motion.cur;
    if (pw->charId == DRAVIK_ID && FigureModel(92) && (cur == 8 || cur == 9 || cur == 10)) {
        static const s32 kFlames[4][2] = {{92, 93}, {96, 97}, {94, 95}, {98, 99}};
        TarvoShoePartsDraw(kFlames, pw->pl);
    }
    TarvoJetDisplay(task);
}
