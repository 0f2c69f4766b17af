// Villain on foot: drawing. The body is posed by the current motion and drawn with a node hook
// that records the world points and axes of marked nodes (hands, feet, head) for the attack
// shapes and effects; the silhouette pass draws the body into the player's square render target
// and lights it; the held object is put between the hands. The fox's display shares the pose,
// the state handling and the held-object placement.
#include <cmath>

#include "port/render_glue.h"
#include "src/Event/event_mode.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/drumlow/foot_draw.h"
#include "src/figure/figure_model.h"
#include "src/player_action.h"
#include "src/player_contact.h"
#include "src/player_file.h"
#include "src/player_item.h"
#include "src/player_local.h"
#include "src/player_request.h"
#include "src/stagelight.h"
#include "src/task.h"

// Carries the drawing context to the node hook, which receives only the node. FootStateBegin saves
// the render state, FootViewStore fills in the player and inverse view, the hook reads them during
// the draw, and FootStateEnd restores the state and clears the pointers.
FootDrawState FootDraw;

namespace {

// The held object's swing angle (thirteenth word of its 64-byte record), 0 when none.
KZS_ANGLE HeldAngle(const PlayerWork* pw) {
    return pw->held && pw->held->work64 ? (KZS_ANGLE)pw->held->work64->word[12] : 0;
}

// The marked nodes of the villain's body.
const FootMark kMarks[] = {
    {240, 0, 0, FOOT_AXIS_Z, 2, FOOT_AXIS_NEG_Y},
    {241, 1, 1, FOOT_AXIS_NEG_Z, 3, FOOT_AXIS_NEG_Y},
    {238, 2, 4, FOOT_AXIS_NEG_Y, -1, 0},
    {239, 3, 5, FOOT_AXIS_NEG_Y, -1, 0},
    {233, 4, 6, FOOT_AXIS_X, -1, 0},
    {237, 5, 7, FOOT_AXIS_X, -1, 0},
    {231, 6, 8, FOOT_AXIS_X, -1, 0},
};

} // namespace

void FootNodeAxis(s32 axis, KZS_VECTOR* out) {
    const KZS_MATRIX* m = kzMatrixStack.current;
    KZS_VECTOR a = {0.0f, 0.0f, 0.0f};
    // The sign of the axis code gives the direction and its absolute value the axis; anything
    // other than X or Y is treated as Z.
    const f32 sign = axis < 0 ? -1.0f : 1.0f;
    switch (axis < 0 ? -axis : axis) {
    case FOOT_AXIS_X:
        a.x = sign;
        break;
    case FOOT_AXIS_Y:
        a.y = sign;
        break;
    default:
        a.z = sign;
        break;
    }
    KZS_VECTOR v;
    // The last argument is 1 for directions and 0 for the points in FootNodeRecord. The stack
    // matrix includes the view, so the inverse view then brings the result back to world space,
    // and normalising removes any body scale.
    kzCalcPoint(m, &v, &a, 1);
    kzCalcPoint(&FootDraw.inverseView, out, &v, 1);
    kzUnitVector(out);
}

void FootNodeRecord(KZS_OBJECT* node, const FootMark* marks, s32 count) {
    PlayerWork* pw = FootDraw.pw;
    // The pointer is null outside a body display, so nothing is recorded then.
    if (!pw) return;
    for (s32 i = 0; i < count; ++i) {
        const FootMark& k = marks[i];
        if (!FigureIsModel(node, k.model)) continue;
        // A node's world point is its local origin carried through the current matrix.
        const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
        KZS_VECTOR v;
        kzCalcPoint(kzMatrixStack.current, &v, &zero, 0);
        kzCalcPoint(&FootDraw.inverseView, &pw->nodePos[k.pos], &v, 0);
        FootNodeAxis(k.axisA, &pw->nodeDir[k.dirA]);
        // A negative dirB marks a node with one axis only. Node 240, for example, stores point 0
        // with directions 0 and 2, while 238 stores point 2 and direction 4 alone.
        if (k.dirB >= 0) FootNodeAxis(k.axisB, &pw->nodeDir[k.dirB]);
    }
}

void DrumlowNodeCallback(KZS_OBJECT* object) {
    // Recording comes first, so a node's stored axes do not contain the lean or swing turn applied
    // to it below.
    FootNodeRecord(object, kMarks, (s32)(sizeof(kMarks) / sizeof(kMarks[0])));
    PlayerWork* pw = FootDraw.pw;
    const TaskData1* d = FootDraw.data1;
    if (!pw || !d) return;
    if (FigureIsModel(object, 232) && d->action == PLACT_RUN && pw->lean != 0)
        kzRotateX(kzMatrixStack.current, pw->lean);
    if (d->status & PLST_HOLDING) {
        const KZS_ANGLE a = HeldAngle(pw);
        // Nodes 242 and 243 turn by the same angle in opposite senses.
        if (a != 0 && FigureIsModel(object, 242)) kzRotateX(kzMatrixStack.current, a);
        if (a != 0 && FigureIsModel(object, 243)) kzRotateX(kzMatrixStack.current, -a);
    }
}

namespace {
s32 DrumlowHook(KZS_OBJECT* node) {
    DrumlowNodeCallback(node);
    return 0;
}
} // namespace

void FootPoseBase(const TaskData1* d) {
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZ(m, d->ang[2]);
    if (d->ang[0]) kzRotateX(m, d->ang[0]);
    // The model is turned by half a turn less the heading: heading 0 gives 0x8000, and heading
    // 0x8000 gives 0, for which the rotation is skipped. The mask ignores whole turns.
    const KZS_ANGLE y = 0x8000 - d->ang[1];
    if (y & 0xFFFF) kzRotateY(m, y);
}

// Chooses the motion source in order: a special pose with its own frame, then the blended keys,
// then the motion table. FootDraw.motionCount must be set beforehand, as the table lookup depends
// on it.
void FootPoseDraw(const TaskData1* d, const PlayerWork* pw, KZS_OBJECT* object) {
    if (!object) return;
    const PlayerMotionCtrl& mc = pw->motion;
    const KZS_MOTION* pose = nullptr;
    if (PlayerPoseMotion(d, pw, &pose)) {
        PlayerPartsHide(pw->pl);
        kzDrawMotion(pose, object, PoseFrame);
        PlayerPartsDraw(pw->pl);
        return;
    }
    if (mc.mode == PLMOT_BLEND) {
        kzDrawMotion(mc.keys, object, mc.frame);
        return;
    }
    const KZS_MOTION* motion = nullptr;
    if (mc.entries && mc.cur >= 0) {
        // If the current entry holds 12 and 12 is below the motion count, the motion number comes
        // from entry 12; an id outside the table is used as it stands.
        const s16 id = mc.entries[mc.cur].motion;
        // The motion id is looked up a second time as an entry, as the data expects.
        const s16 m = id >= 0 && id < FootDraw.motionCount ? mc.entries[id].motion : id;
        if (m >= 0 && m < PLAYER_MOTION_MAX) motion = PlayerMotionTbl[m].motion;
    }
    kzDrawMotion(motion, object, mc.frame);
}

void FootStateBegin(const PlayerWork* pw) {
    FootDraw.savedFlags = DrawCtrlFlags;
    FootDraw.savedAttr = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    // The texture attribute is changed only after being saved, and FootStateEnd puts it back, so
    // later drawing is unaffected. Light modes 1 and 5 do not receive the extra draw flags.
    if (kzCurrentTexState) kzCurrentTexState->attribute &= ~0x200u;
    const u8 mode = pw->pl >= 0 && pw->pl < 2 ? StageLightPlayer[pw->pl] : 0;
    if (mode != 1 && mode != 5) DrawCtrlFlags |= 0x2400;
}

void FootStateEnd() {
    DrawCtrlFlags &= ~0x2400u;
    kzSetNodeHook(nullptr);
    DrawCtrlFlags = FootDraw.savedFlags;
    if (kzCurrentTexState) kzCurrentTexState->attribute = FootDraw.savedAttr;
    // Returns to the stage's object light, since the body display switched to the player's.
    StageLightSet(StageLightObjIndex);
    FootDraw.pw = nullptr;
    FootDraw.data1 = nullptr;
}

// Must run while the matrix stack still holds the plain view, before the body's pose is applied;
// otherwise the recorded points would not come out in world space.
void FootViewStore(TaskData1* d, PlayerWork* pw, s32 motionCount) {
    KZS_MATRIX view;
    kzGetMatrix(&view);
    kzInvertMatrix(&view, &FootDraw.inverseView);
    FootDraw.pw = pw;
    FootDraw.data1 = d;
    FootDraw.motionCount = motionCount;
}

bool FootBlinkHidden(const TaskData1* d) {
    // Hides two counts out of four: timer values 2 and 3 are hidden, 0, 1, 4 and 5 are shown.
    return (d->timer & 0x2) != 0;
}

void FootBodyDisplay(TaskData1* d, PlayerWork* pw, KZS_TEXTURE_LIST* texList, const FootDisplayRules& r) {
    FootStateBegin(pw);
    StageLightSetForPlayer(pw->pl);
    FootViewStore(d, pw, r.motionCount);
    kzSetNodeHook(r.hook);
    if (!FootBlinkHidden(d)) {
        // A motion entry can name its own body model; the rule's bodyModel serves only when there
        // is no current entry.
        const s16 model = pw->motion.entries && pw->motion.cur >= 0 ? pw->motion.entries[pw->motion.cur].model
                                                                    : r.bodyModel;
        KZS_OBJECT* object = FigureModel(model);
        kzSetTextureList(texList);
        if (kzPushMatrix()) {
            r.pose(d, pw, object);
            kzPopMatrix();
        }
        if (r.after) r.after(pw);
    }
    FootStateEnd();
    // Comes after the body because it reads the hand points the draw has just recorded. While the
    // body is blinked out, the last recorded points are used.
    DrumlowHeldPlace(pw, d);
}

namespace {
void DrumlowPose(TaskData1* d, PlayerWork* pw, KZS_OBJECT* object) {
    FootPoseBase(d);
    kzScale(d->scale.x, d->scale.y, d->scale.z);
    FootPoseDraw(d, pw, object);
}
} // namespace

void DrumlowDisplay(Task* task) {
    TaskData1* d = task->data1;
    // The cast holds because PlayerWork is the first member of DrumlowWork.
    DrumlowWork* dw = reinterpret_cast<DrumlowWork*>(PlayerWorkOfTask(task));
    if (!d || !dw) return;
    static const FootDisplayRules kRules = {DRUMLOW_MOTION_COUNT, DrumlowHook, 230, DrumlowPose, nullptr};
    FootBodyDisplay(d, &dw->head, dw->texList, kRules);
}

void FootSilhouette(TaskData1* d, PlayerWork* pw, KZS_TEXTURE_LIST* texList,
                    void (*pose)(TaskData1*, PlayerWork*)) {
    FootSilhouetteWith(d, pw, texList, pose, {128, nullptr, nullptr, false, true});
}

void FootSilhouetteWith(TaskData1* d, PlayerWork* pw, KZS_TEXTURE_LIST* texList,
                        void (*pose)(TaskData1*, PlayerWork*), const FootSilhouetteOpts& o) {
    PlayerSilhouette& rt = pw->silhouetteRT;
    // Without its render target (its creation failed) the player has no silhouette.
    if (!rt.binding.texture) return;
    // On success a matrix is left pushed, which the kzPopMatrix after RenderTargetEnd takes off.
    // Both calls must therefore run even when blinking skips the body.
    if (!DrawToSquareTarget(o.side, &d->pos, &rt.lightMatrix, o.tiltX, o.tiltY, rt.binding.texture)) return;
    if (o.drawBlinking || !FootBlinkHidden(d)) {
        kzSetTextureList(texList);
        if (kzPushMatrix()) {
            pose(d, pw);
            kzPopMatrix();
        }
    }
    RenderTargetEnd();
    kzPopMatrix();
    if (o.light) PointLightAdd(&d->pos, 1, 50.0f, &rt.binding, (u32)(uintptr_t)rt.work, &rt.lightMatrix);
}

void FootSilhouetteLean(const TaskData1* d, bool bySine, KZS_ANGLE* x, KZS_ANGLE* y) {
    KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    // The body's up axis in the world gives the tilt: its horizontal part sets y, its height sets
    // x.
    VecLocalToWorld(&up, d);
    *y = kzAngleFromRadians(atan2f(up.x, up.z));
    if (up.y > 0.1f) {
        *x = 0;
        return;
    }
    // Maps a height of 0.1 to 1, -0.45 to 0 and -1 to -1. The arc cosine thus runs from 0 at the
    // threshold to half a turn upside down, and the arc sine from a quarter turn to minus a
    // quarter. Clamping keeps rounding errors inside the range both functions accept.
    f32 c = (up.y + 0.45f) / 0.55f;
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    *x = kzAngleFromRadians(bySine ? asinf(c) : acosf(c));
}

namespace {
void DrumlowSilhouettePose(TaskData1* d, PlayerWork* pw) {
    FootPoseBase(d);
    kzScale(d->scale.x, d->scale.y, d->scale.z);
    // The silhouette does not go through FootViewStore, so the count FootPoseDraw needs is set
    // here. The model is fixed and does not follow the motion entry.
    FootDraw.motionCount = DRUMLOW_MOTION_COUNT;
    FootPoseDraw(d, pw, PlayerModelTbl[527].model);
}
} // namespace

void DrumlowSilhouetteDraw(Task* task) {
    TaskData1* d = task->data1;
    DrumlowWork* dw = reinterpret_cast<DrumlowWork*>(PlayerWorkOfTask(task));
    if (!d || !dw) return;
    FootSilhouette(d, &dw->head, dw->texList, DrumlowSilhouettePose);
}

void DrumlowHeldPlace(PlayerWork* pw, TaskData1* d) {
    if (!(d->status & PLST_HOLDING) || !pw->held || !pw->held->data1) return;
    // Objects without the circle response are left where they are.
    if (!(PlayerHoldCheck(pw, d) & PLRESP_CIRCLE)) return;
    KZS_VECTOR& at = pw->held->data1->pos;
    const s16 r = pw->motion.request;
    // In the throws and motion 73 the object follows one hand, 2.5 along its first axis and 1.2
    // along its second. A hand at (0, 10, 0) with axes (0, 0, 1) and (0, -1, 0) puts it at (0,
    // 8.8, 2.5).
    if (r == 49 || r == 50 || r == 51 || r == 52 || r == 73) {
        const KZS_VECTOR &p = pw->nodePos[0], &a = pw->nodeDir[0], &b = pw->nodeDir[2];
        at = {p.x + 2.5f * a.x + 1.2f * b.x, p.y + 2.5f * a.y + 1.2f * b.y, p.z + 2.5f * a.z + 1.2f * b.z};
        return;
    }
    const KZS_VECTOR &p0 = pw->nodePos[0], &p1 = pw->nodePos[1];
    // Otherwise it sits midway between the hands, moved 1.2 along the average of their second
    // axes. The sum is normalised so that this distance does not depend on how far the hands are
    // turned apart.
    KZS_VECTOR n = {pw->nodeDir[2].x + pw->nodeDir[3].x, pw->nodeDir[2].y + pw->nodeDir[3].y,
                    pw->nodeDir[2].z + pw->nodeDir[3].z};
    kzUnitVector(&n);
    at = {(p0.x + p1.x) * 0.5f + 1.2f * n.x, (p0.y + p1.y) * 0.5f + 1.2f * n.y,
          (p0.z + p1.z) * 0.5f + 1.2f * n.z};
}
