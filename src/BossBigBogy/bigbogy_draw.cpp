// How the ghost boss looks: its body drawn with a slow wobble about a pivot 55 above its position
// (not at all while it is a shadow), the shadow pass, its two wandering eyes and the pulsing glow
// of one material colour. The node points (mouth, eyes, hands) are captured from the model's
// nodes while it is drawn; without the model they follow the body's pose from fixed offsets.
#include <cmath>

#include "src/BossBigBogy/bigbogy.h"
#include "src/BossCommon/boss_nodes.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/motionctrl.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

Task* BogyGlowTask = nullptr;

namespace {
// The body and its shadow, looked up again for each loaded data module.
DataExportCache g_modelCache = {nullptr, 0};
DataExportCache g_shadowCache = {nullptr, 0};
DataExportCache g_shadowMotionCache = {nullptr, 0};

// Node offsets of the points in the body's space, used while the model is missing.
const KZS_VECTOR kMouth = {0.0f, 50.0f, 30.0f};
const KZS_VECTOR kEyeLeft = {12.0f, 68.0f, 28.0f};
const KZS_VECTOR kEyeRight = {-12.0f, 68.0f, 28.0f};
const KZS_VECTOR kHandA = {45.0f, 35.0f, 20.0f};
const KZS_VECTOR kHandB = {-45.0f, 35.0f, 20.0f};

KZS_OBJECT* Model() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_modelCache, "object_bossbogy", "ghost boss"));
}

KZS_OBJECT* Shadow() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_shadowCache, "object_bossbogy_shadow", "ghost boss"));
}

const KZS_MOTION* ShadowMotion() {
    return static_cast<const KZS_MOTION*>(
        DataExportOnce(&g_shadowMotionCache, "motion_bossbogy_shadow", "ghost boss"));
}

// The captured nodes: their origins become the five points.
BossNodeTrack g_captured[5];
KZS_VECTOR* const kCapturedPoints[5] = {&BogyMouthPoint, &BogyEyeLeftPoint, &BogyEyeRightPoint, &BogyHandPointA,
                                        &BogyHandPointB};

KZS_VECTOR NodePoint(const TaskData1* d, const KZS_VECTOR& local) {
    const f32 s = d->scale.x;
    const f32 sn = kzSin(d->ang[1]), cs = kzCos(d->ang[1]);
    return {d->pos.x + s * (local.x * cs + local.z * sn), d->pos.y + s * local.y,
            d->pos.z + s * (local.z * cs - local.x * sn)};
}

struct EyeWork {
    u8 kind, mode, target;
    s32 rest, angle, radius, targetRadius, targetAngle, phase;
    KZS_ANGLE ang[3];
    KZS_OBJECT* node;     // the eye node, or null
    KZS_ANGLE saved[3];   // the node's own angles, given back at the end
};

EyeWork* Eye(Task* t) {
    return reinterpret_cast<EyeWork*>(t->work64);
}

s32 RadiusOf(u8 mode) {
    static const s32 kRadius[4] = {6144, 8192, 0, 4096};
    return mode < 4 ? kRadius[mode] : 0;
}

void EyeStart(Task* t, EyeWork* e, u8 mode) {
    const TaskData1* p = PlayerData1Tbl[0];
    const KZS_VECTOR& at = e->kind == 0 ? BogyEyeLeftPoint : BogyEyeRightPoint;
    e->target = mode;
    e->targetRadius = RadiusOf(mode);
    if (mode == 0) {
        e->targetAngle = e->rest;
        e->phase = 0;
    } else if (mode == 1) {
        e->targetAngle = p && BogyTask ? BogyDir(at, p->pos) - BogyTask->data1->ang[1] : 0;
    } else {
        e->targetAngle = 0;
        if (mode == 3) e->phase = 0;
    }
    e->mode = 5;
    (void)t;
}

void EyeExec(Task* t) {
    if (TimeStopMask || GameHoldFlag || !BogyTask) return;
    EyeWork* e = Eye(t);
    const TaskData1* b = BogyTask->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    s32 rollRadius = e->radius; // the radius of the z part: while looking, no more than the pitch
    switch (e->mode) {
    case 0:
        e->angle = e->rest + (s32)(6144.0f * kzSin(e->phase));
        e->phase += 768;
        break;
    case 1:
        if (p) {
            const KZS_VECTOR& at = e->kind == 0 ? BogyEyeLeftPoint : BogyEyeRightPoint;
            e->angle = AngleApproach(e->angle, BogyDir(at, p->pos) - b->ang[1], 128);
            const f32 pitch = std::atan2(p->pos.y - at.y, BogyFlat(at, p->pos)) * 10430.38f;
            if (pitch < (f32)rollRadius) rollRadius = (s32)pitch;
        }
        break;
    case 2:
        e->ang[0] = e->ang[2] = 0;
        e->angle = 0;
        break;
    case 3:
        e->angle = e->phase;
        e->phase += e->kind == 0 ? -1024 : 1024;
        break;
    case 5:
        e->radius += e->targetRadius > e->radius ? 128 : (e->targetRadius < e->radius ? -128 : 0);
        if (std::abs(e->targetRadius - e->radius) < 128) e->radius = e->targetRadius;
        e->angle = AngleApproach(e->angle, e->targetAngle, 128);
        if (e->radius == e->targetRadius) e->mode = e->target;
        break;
    default:
        break;
    }
    if (e->mode == 0 || e->mode == 1 || e->mode == 3) {
        e->ang[0] = (KZS_ANGLE)(kzSin(e->angle) * (f32)e->radius);
        e->ang[2] = (KZS_ANGLE)(kzCos(e->angle) * (f32)rollRadius);
    }
    // The mode the boss's state asks for.
    u8 want = 2;
    const u8 s = b->action;
    if (s >= 1 && s <= 3) {
        want = e->mode == 5 ? e->target : e->mode;
        const f32 flat = p ? BogyFlat(b->pos, p->pos) : 100000.0f;
        if (want == 1 && flat > 300.0f) want = 0;
        if (want != 1 && p && flat < 200.0f && AngleDistance(b->ang[1], BogyDir(b->pos, p->pos)) < 0x3000)
            want = 1;
        if (want != 0 && want != 1) want = 0;
    } else if (s == 0) {
        want = 0;
    } else if (s == 4) {
        want = 1;
    } else if (s == 5 || s == 11) {
        want = 3;
    }
    const u8 current = e->mode == 5 ? e->target : e->mode;
    if (want != current) EyeStart(t, e, want);
    if (e->node) {
        for (s32 i = 0; i < 3; ++i)
            e->node->ang[i] = e->ang[i];
    }
}

void EyeDestruct(Task* t) {
    EyeWork* e = Eye(t);
    if (e && e->node) {
        for (s32 i = 0; i < 3; ++i)
            e->node->ang[i] = e->saved[i];
    }
}
} // namespace

// ---- Display ----
KZS_OBJECT* BogyModelNode(s32 number) {
    return BossModelNode(Model(), number);
}

void BogyNodeCaptureBegin(Task*) {
    static const s32 kNodes[5] = {BOGY_NODE_MOUTH, BOGY_NODE_EYE_LEFT, BOGY_NODE_EYE_RIGHT, BOGY_NODE_HAND_A,
                                  BOGY_NODE_HAND_B};
    for (s32 i = 0; i < 5; ++i)
        g_captured[i] = {BogyModelNode(kNodes[i]), {0.0f, 0.0f, 0.0f}, kCapturedPoints[i], nullptr};
    BossNodeCaptureBegin(g_captured, 5);
}

s32 BogyNodeCapture(KZS_OBJECT* node) {
    return BossNodeCapture(node);
}

void BogyNodeRefresh(Task* task) {
    if (Model()) return; // the draw captures them
    const TaskData1* d = task->data1;
    BogyMouthPoint = NodePoint(d, kMouth);
    BogyEyeLeftPoint = NodePoint(d, kEyeLeft);
    BogyEyeRightPoint = NodePoint(d, kEyeRight);
    BogyHandPointA = NodePoint(d, kHandA);
    BogyHandPointB = NodePoint(d, kHandB);
}

void BossBogyDisplay(Task* task) {
    BogyWork* w = BogyWorkOf(task);
    BossWork* b = BossWorkOf(task);
    if (!w || !b || w->moveMode == 2) return;
    KZS_OBJECT* model = Model();
    if (!model || !kzPushMatrix()) return;
    BogyNodeCaptureBegin(task);
    const TaskData1* d = task->data1;
    BogyMoveView v = BogyMove(b->moveWork);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzScaleOpt(m, d->scale.x, d->scale.y, d->scale.z);
    kzTranslate(m, 0.0f, 55.0f + 0.9f * kzSin(v.phase[1]), 0.0f);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, d->ang[1]);
    if (*v.pitchExtra) kzRotateX(m, *v.pitchExtra);
    kzRotateX(m, (KZS_ANGLE)(kzSin(v.phase[0]) * 3.0f * 182.04f));
    kzTranslate(m, 0.0f, -55.0f, 0.0f);
    kzRotateZ(m, (KZS_ANGLE)(kzSin(v.phase[2]) * 5.5f * 182.04f));
    kzRotateY(m, 0x4000);
    // Without the model archive's textures the body is posed and not drawn: the pose still
    // records the mouth, eye and hand points the fire, the eyes and the throws follow.
    if (!TexListSetIfLoaded(&BogyModelTex)) {
        MotionCtrlPose(b->motion, model);
        kzPopMatrix();
        BossNodeCaptureEnd();
        return;
    }
    // Faded: the draw-control and texture-attribute words are kept and given back after.
    const bool faded = (d->status & BOGY_FADED) != 0;
    const u32 savedCtrl = DrawCtrlFlags;
    const u32 savedAttr = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    if (faded) {
        DrawCtrlSet(0x820);
        if (kzCurrentTexState) kzCurrentTexState->attribute |= 0x800;
        ConstMaterialColour = {*v.fade, 0.0f, 0.0f, 0.0f};
    }
    const bool flash = d->action == BOGY_THROWN && d->index == 5 && ClockStep(GameFrameCount, 1, 20) < 10;
    StageLightSet(flash ? 4 : 3);
    MotionCtrlDraw(b->motion, model);
    StageLightSet(StageLightObjIndex);
    if (faded) {
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
        DrawCtrlFlags = savedCtrl;
        if (kzCurrentTexState) kzCurrentTexState->attribute = savedAttr;
    }
    kzPopMatrix();
    BossNodeCaptureEnd();
}

void BogyShadowPass(Task* task) {
    BogyWork* w = BogyWorkOf(task);
    if (!w || w->moveMode != 2 || !task->data1) return;
    KZS_OBJECT* shadow = Shadow();
    const KZS_MOTION* motion = ShadowMotion();
    BossWork* b = BossWorkOf(task);
    const TaskData1* d = task->data1;
    const KZS_VECTOR eye = {d->pos.x, d->pos.y + 2500.0f, d->pos.z};
    const KZS_VECTOR at = {eye.x, eye.y - 3000.0f, eye.z};
    if (BossShadowBegin(&w->shadow, eye, at, {0.0f, 0.0f, 1.0f})) {
        if (shadow && motion && b && kzMatrixStack.current) {
            KZS_MATRIX* m = kzMatrixStack.current;
            kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
            if (d->ang[0] == 0) kzRotateY(m, d->ang[2]);
            kzScaleOpt(m, d->scale.x, 0.1f, d->scale.x);
            kzDrawMotion(motion, shadow, *BogyMove(b->moveWork).shadowFrame);
        }
        BossShadowEnd();
    }
    BogyShadowProject(task, d->ang[0] != 0);
    BossShadowLight(&w->shadow, &d->pos, 1, 30.0f);
}

void BogyShadowProject(Task* task, bool wall) {
    BogyWork* w = BogyWorkOf(task);
    if (!w || !task->data1) return;
    const KZS_VECTOR& p = task->data1->pos;
    if (!wall) {
        BossShadowAim(&w->shadow, {p.x, p.y + 2500.0f, p.z}, {p.x, p.y - 500.0f, p.z}, {0.0f, 0.0f, 1.0f});
        return;
    }
    // The pillar stands at (200, 0); a boss right on its axis casts along x.
    f32 dx = p.x - 200.0f, dz = p.z;
    const f32 len = std::sqrt(dx * dx + dz * dz);
    if (len > 0.0001f) {
        dx /= len;
        dz /= len;
    } else {
        dx = 1.0f;
        dz = 0.0f;
    }
    const KZS_VECTOR centre = {200.0f, p.y, 0.0f};
    BossShadowAim(&w->shadow, {centre.x + dx * 2500.0f, p.y, centre.z + dz * 2500.0f}, centre, {0.0f, -1.0f, 0.0f});
}

// ---- Eyes ----
Task* BogyEyeCreate(Task* boss, u8 kind) {
    if (!boss) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, EyeExec, boss);
    if (!t) return nullptr;
    if (!t->work64) {
        TaskRelease(t);
        return nullptr;
    }
    static_assert(sizeof(EyeWork) <= sizeof(TaskWork64));
    EyeWork* e = Eye(t);
    e->kind = kind;
    e->rest = kind == 0 ? -2048 : 2048;
    e->radius = 6144;
    e->mode = 0;
    e->node = BogyModelNode(kind == 0 ? BOGY_NODE_EYE_LEFT : BOGY_NODE_EYE_RIGHT);
    if (e->node) {
        for (s32 i = 0; i < 3; ++i)
            e->saved[i] = e->node->ang[i];
        e->ang[0] = e->node->ang[0];
        e->ang[2] = e->node->ang[2];
    }
    t->dest = EyeDestruct;
    return t;
}

void BogyEyeReset(Task* eye) {
    if (!eye || eye->exec != EyeExec) return;
    EyeWork* e = Eye(eye);
    if (e->mode == 2 || e->mode == 5) return;
    EyeStart(eye, e, 2);
}

// ---- Glow ----
namespace {
struct GlowWork {
    u8 minimum, maximum, restore;
    u16 period;
    s32 step, phase;
    f32 value;
    KZS_OBJECT* target;
};
static_assert(sizeof(GlowWork) <= sizeof(TaskWork64));

GlowWork* Glow(Task* t) {
    return reinterpret_cast<GlowWork*>(t->work64);
}
// Byte 6 of the first chunk of the target's model: the red of its diffuse colour when that chunk
// is a material chunk carrying one (types 16-63, odd). A model whose list opens with anything else
// (a strip, whose byte 6 is its first strip's length) gets nothing written.
u8* MaterialByte(KZS_OBJECT* o) {
    // The model and its list only where the node and the model may lead.
    KZS_CHUNK_MODEL* model = kzNodeChunkModel(o, "ghost boss glow");
    const u32 room = kzModelPolyListRoom(model);
    if (!model || !model->polygonChunks || room == 0) return nullptr;
    auto* list = static_cast<u16*>(model->polygonChunks);
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, list, room, "ghost boss glow");
    KzPolyChunk first;
    if (kzPolyChunkNext(&walk, &first) <= 0 || first.type < 16 || first.type >= 64 || !(first.type & 1) ||
        first.size < 2)
        return nullptr;
    return reinterpret_cast<u8*>(list) + 6;
}

void GlowExec(Task* t) {
    if (TimeStopMask) return;
    GlowWork* g = Glow(t);
    g->phase = (g->phase + g->step) & 0xFFFF;
    const f32 mid = 0.5f * (f32)(g->minimum + g->maximum), half = 0.5f * (f32)(g->maximum - g->minimum);
    f32 v = mid + half * kzSin(g->phase);
    if (v < g->minimum) v = g->minimum;
    if (v > g->maximum) v = g->maximum;
    g->value = v;
    if (u8* b = MaterialByte(g->target)) *b = (u8)v;
}

void GlowDestroy(Task* t) {
    GlowFree(t);
}
} // namespace

Task* GlowCreate(Task* boss, const void* desc) {
    const auto* in = static_cast<const BogyGlowDesc*>(desc);
    BogyGlowDesc def = {64, 100, 64, 180, nullptr};
    if (!in) {
        KZS_OBJECT* model = Model();
        def.target = model ? model->child : nullptr;
        in = &def;
    }
    if (BogyGlowTask || !in->target || !boss) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, GlowExec, boss);
    if (!t) return nullptr;
    t->dest = GlowDestroy;
    GlowWork* g = Glow(t);
    g->minimum = in->minimum;
    g->maximum = in->maximum;
    g->restore = in->restore;
    g->period = in->period ? in->period : 1;
    g->step = 0x10000 / g->period;
    g->phase = -0x4000;
    g->value = in->minimum;
    g->target = in->target;
    if (!MaterialByte(g->target))
        GameLogWarn("ghost boss glow: the glowing node's model opens with no diffuse material; nothing pulses");
    BogyGlowTask = t;
    return t;
}

void GlowFree(Task* glow) {
    if (!glow || glow != BogyGlowTask) return;
    GlowWork* g = Glow(glow);
    if (u8* b = MaterialByte(g->target)) *b = g->restore;
    BogyGlowTask = nullptr;
}
