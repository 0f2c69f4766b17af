// The first final boss's body drawing (see last1.h): eight of its motions have a far partner of
// the same length, and the drawn pose blends the near motion with it by the boss's distance
// factor (the neck and limbs stretch further the further away the player runs); during a
// cross-fade both sides are posed that way and blended by the controller. All poses go into
// private copies of the model tree. After drawing, a walk over the posed tree gives the world
// positions of the 32 body points that the collision, weak point, watchers and attacks follow.
#include <cstring>

#include "src/BossCommon/boss.h"
#include "src/BossLast1/last1.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/motionctrl.h"
#include "src/stage_frame.h"

LastBoss1FarPair LastBoss1FarMotions[8] = {};
KZS_OBJECT* LastBoss1Model = nullptr;
KZS_OBJECT* LastBoss1PointNodes[LAST1_POINTS] = {};
s32 LastBoss1PointIndex[LAST1_POINTS] = {};
KZS_MATRIX LastBoss1InverseView = {};
s32 LastBoss1NodeCounter = 0;

namespace {
constexpr const char* kFile = "bl1_drawmotion";
constexpr s32 kNodes = 44;

// The model node of each point (-1: none) and its offset in the node's space.
const s8 kPointNode[LAST1_POINTS] = {8,  22, 40, 17, 13, -1, 8,  8,  3,  4,  4,  5,  5,  6,  6,  7,
                                     7,  7,  20, 21, 22, 23, 24, 25, 27, 27, 27, 31, 31, 34, 12, 16};
const f32 kPointOffsetX[LAST1_POINTS] = {0, 0, 0, 0, 0, 0, 20, 55, 0, 20, 70, 20, 20, 0,  17, 0,
                                         30, 60, 0, 0, 0, 0, 0, 0, 0, 50, 80, 0, 30, 0, 0, 0};

void Preorder(KZS_OBJECT* node, KZS_OBJECT** list, s32* n) {
    for (; node && *n < kNodes; node = node->sibling) {
        list[(*n)++] = node;
        Preorder(node->child, list, n);
    }
}

void PoseWalk(const KZS_OBJECT* model, KZS_OBJECT* out) {
    for (; model && out; model = model->sibling, out = out->sibling) {
        std::memcpy(out->pos, model->pos, sizeof out->pos);
        std::memcpy(out->ang, model->ang, sizeof out->ang);
        std::memcpy(out->scale, model->scale, sizeof out->scale);
        f32 quat[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        kzGetNodeTransform(model, out->pos, out->ang, quat, out->scale);
        LastBoss1NodeCounter++;
        if (model->child && out->child) PoseWalk(model->child, out->child);
    }
}

// The pose of motion m at frame n into target: near/far blended by f when m has a partner.
bool PoseOf(const KZS_MOTION* m, f32 n, f32 f, KZS_OBJECT* target) {
    const KZS_MOTION* p = LastBoss1FarMotion(m);
    if (!p) {
        BodyTreePose(m, n, target);
        return true;
    }
    KZS_OBJECT* a = BodyTreeCopy(LastBoss1Model);
    KZS_OBJECT* b = a ? BodyTreeCopy(LastBoss1Model) : nullptr;
    if (!b) { //! without room for the partner's pose the near motion alone is drawn
        BodyTreeFree(a);
        BodyTreePose(m, n, target);
        return false;
    }
    BodyTreePose(m, n, a);
    BodyTreePose(p, n, b);
    BodyTreeBlend(a, b, target, f);
    BodyTreeFree(a);
    BodyTreeFree(b);
    return true;
}

void PointAt(s32 k, const KZS_VECTOR& local) {
    KZS_VECTOR view;
    kzCalcPointCurrent(&local, &view);
    kzCalcPoint(&LastBoss1InverseView, &LastBoss1Points[k], &view, 0);
}
} // namespace

void LastBoss1ModelBind() {
    // Its tree is copied, posed and walked by hand, the weak point's model centre read: a damaged
    // one (a loop, too deep, a model where its node may not lead) is not taken.
    DataExportCache cache = {};
    LastBoss1Model = static_cast<KZS_OBJECT*>(DataExportOnce(&cache, "object_bosslast1", "boss_last1"));
    if (DataTreeNodes(LastBoss1Model, "boss_last1") < 0) LastBoss1Model = nullptr;
    const auto* pairs = static_cast<const LastBoss1FarPair*>(BossTableExport("BossLast1FarMotions", 8, sizeof(LastBoss1FarPair)));
    // A pair's motions are posed by hand: each is taken only where its row may lead.
    auto held = [](KZS_MOTION* m, const void* row) {
        return m && ConvertCountWithin(m, 1, sizeof(KZS_MOTION), "boss_last1: far motions", row) == 1 ? m : nullptr;
    };
    for (s32 i = 0; i < 8; i++)
        LastBoss1FarMotions[i] = pairs ? LastBoss1FarPair{held(pairs[i].nearMotion, &pairs[i]),
                                                          held(pairs[i].farMotion, &pairs[i])}
                                       : LastBoss1FarPair{nullptr, nullptr};
    KZS_OBJECT* list[kNodes] = {};
    s32 n = 0;
    Preorder(LastBoss1Model, list, &n);
    if (LastBoss1Model && n < kNodes) GameLogWarn("boss_last1: the model has %d nodes, not 44", n);
    for (s32 k = 0; k < LAST1_POINTS; k++) {
        const s32 node = kPointNode[k];
        LastBoss1PointNodes[k] = node >= 0 && node < n ? list[node] : nullptr;
        LastBoss1PointIndex[k] = 0;
    }
}

void LastBoss1MarkNodes(KZS_OBJECT* tree) {
    for (; tree; tree = tree->sibling) {
        for (s32 k = 0; k < LAST1_POINTS; k++)
            if (LastBoss1PointNodes[k] == tree) LastBoss1PointIndex[k] = LastBoss1NodeCounter;
        LastBoss1NodeCounter++;
        LastBoss1MarkNodes(tree->child);
    }
}

KZS_OBJECT* BodyTreeCopy(const KZS_OBJECT* tree) {
    if (!tree) return nullptr;
    auto* node = static_cast<KZS_OBJECT*>(MemAllocG(sizeof(KZS_OBJECT), kFile, 74));
    if (!node) return nullptr;
    *node = *tree;
    node->evalFlags &= ~3u;
    node->child = nullptr;
    node->sibling = nullptr;
    if (tree->child && !(node->child = BodyTreeCopy(tree->child))) {
        MemFreeG(node, kFile, 84);
        return nullptr;
    }
    if (tree->sibling && !(node->sibling = BodyTreeCopy(tree->sibling))) {
        BodyTreeFree(node->child);
        MemFreeG(node, kFile, 90);
        return nullptr;
    }
    return node;
}

void BodyTreeFree(KZS_OBJECT* copy) {
    while (copy) {
        KZS_OBJECT* next = copy->sibling;
        BodyTreeFree(copy->child);
        MemFreeG(copy, kFile, 101);
        copy = next;
    }
}

KZS_MOTION* LastBoss1FarMotion(const KZS_MOTION* motion) {
    if (!motion) return nullptr;
    for (const LastBoss1FarPair& r : LastBoss1FarMotions) {
        if (r.nearMotion == motion) return r.farMotion;
        if (r.farMotion == motion) return r.nearMotion;
    }
    return nullptr;
}

void BodyTreePose(const KZS_MOTION* motion, f32 frame, KZS_OBJECT* out) {
    if (!LastBoss1Model || !out) return;
    MotionStateCurrent = &MotionStateA;
    LastBoss1NodeCounter = 0;
    kzSetMotion(motion, frame);
    PoseWalk(LastBoss1Model, out);
}

void BodyTreeBlend(const KZS_OBJECT* a, const KZS_OBJECT* b, KZS_OBJECT* out, f32 t) {
    for (; a && b && out; a = a->sibling, b = b->sibling, out = out->sibling) {
        for (s32 i = 0; i < 3; i++) {
            out->pos[i] = (1.0f - t) * a->pos[i] + t * b->pos[i];
            out->ang[i] = kzFloatToInt((1.0f - t) * (f32)a->ang[i] + t * (f32)b->ang[i]);
            out->scale[i] = a->scale[i];
        }
        if (a->child && b->child && out->child) BodyTreeBlend(a->child, b->child, out->child, t);
    }
}

void LastBoss1DrawBody(const MotionCtrl* ctrl, f32 f, KZS_OBJECT* drawTree, bool drawn) {
    if (!ctrl || !drawTree || !LastBoss1Model) return;
    if (ctrl->flags & MOTION_CTRL_BLEND) {
        KZS_OBJECT* p1 = BodyTreeCopy(LastBoss1Model);
        KZS_OBJECT* p2 = p1 ? BodyTreeCopy(LastBoss1Model) : nullptr;
        if (p2) {
            PoseOf(ctrl->motion, ctrl->frame, f, p1);
            PoseOf(ctrl->targetMotion, ctrl->targetFrame, f, p2);
            BodyTreeBlend(p1, p2, drawTree, ctrl->blend);
        } else { //! no room for the cross-fade: the current motion alone
            PoseOf(ctrl->motion, ctrl->frame, f, drawTree);
        }
        BodyTreeFree(p1);
        BodyTreeFree(p2);
    } else {
        PoseOf(ctrl->motion, ctrl->frame, f, drawTree);
    }
    if (drawn) {
        kzSetDrawMatrices();
        kzDrawObjectCallback(drawTree, kzNodeDrawModel);
    }
    LastBoss1NodeCounter = 0;
    LastBoss1PointWalk(drawTree);
}

void LastBoss1PointWalk(KZS_OBJECT* tree) {
    for (; tree; tree = tree->sibling) {
        const s32 pushed = kzPushMatrix();
        kzTranslateOpt(nullptr, tree->pos[0], tree->pos[1], tree->pos[2]);
        if (tree->ang[2]) kzRotateZOpt(tree->ang[2], nullptr);
        if (tree->ang[1]) kzRotateYOpt(tree->ang[1], nullptr);
        if (tree->ang[0]) kzRotateXOpt(tree->ang[0], nullptr);
        kzScale(tree->scale[0], tree->scale[1], tree->scale[2]);
        const s32 n = LastBoss1NodeCounter;
        if (n == LastBoss1PointIndex[2] && LastBoss1PointNodes[2]) {
            const auto* model = static_cast<const KZS_CHUNK_MODEL*>(tree->model);
            const KZS_VECTOR c = model ? KZS_VECTOR{model->center[0], model->center[1], model->center[2]}
                                       : KZS_VECTOR{0.0f, 0.0f, 0.0f};
            PointAt(2, c);
        } else if (n != 0) {
            for (s32 k = 0; k < LAST1_POINTS; k++)
                if (LastBoss1PointIndex[k] == n) PointAt(k, {kPointOffsetX[k], 0.0f, 0.0f});
        }
        LastBoss1NodeCounter++;
        LastBoss1PointWalk(tree->child);
        if (pushed) kzPopMatrix();
    }
}
