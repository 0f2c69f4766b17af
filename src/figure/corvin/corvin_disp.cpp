// Fox on foot: drawing and the tail animation. The body is drawn as the villain's (shared pose,
// state and silhouette pass) with a squash in one ground motion and the flight tilt; the two
// deformable tail copies follow from the tail-root node turned by the spin and tilt. The tail
// update spins the pair in flight and fast runs, turns it in the tail spin, settles it after a
// spin and otherwise wags it.
#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/deform.h"
#include "src/figure/corvin/corvin.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/drumlow/foot_draw.h"
#include "src/figure/figure_model.h"
#include "src/figure/figure_rules.h"
#include "src/player_action.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/random.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

// The tail-root node's matrix of the body draw under way, and whether that draw has met the node:
// a body without it (its model missing) leaves the tails undrawn, not drawn at the matrix of an
// earlier draw (the other pass or the other player).
KZS_MATRIX TailRoot;
bool TailRootMet = false;

const FootMark kMarks[] = {
    {218, 0, 0, FOOT_AXIS_Z, 2, FOOT_AXIS_NEG_Y},
    {219, 1, 1, FOOT_AXIS_NEG_Z, 3, FOOT_AXIS_NEG_Y},
    {216, 2, 4, FOOT_AXIS_NEG_Y, -1, 0},
    {217, 3, 5, FOOT_AXIS_NEG_Y, -1, 0},
    {211, 4, 6, FOOT_AXIS_X, -1, 0},
    {215, 5, 7, FOOT_AXIS_X, -1, 0},
    {209, 6, 8, FOOT_AXIS_X, -1, 0},
    {223, 7, 9, FOOT_AXIS_NEG_Y, -1, 0},
};

s32 BodyHook(KZS_OBJECT* node) {
    CorvinNodeCallback(node);
    return 0;
}

s32 SilhouetteHook(KZS_OBJECT* node) {
    CorvinSilhouetteNodeCallback(node);
    return 0;
}

using figrule::OnGround;

// The body pose: the villain's with the squash of entry 11 on the ground and the flight tilt.
void Pose(TaskData1* d, PlayerWork* pw, KZS_OBJECT* object) {
    CorvinWork* cw = reinterpret_cast<CorvinWork*>(pw);
    TailRootMet = false;
    FootPoseBase(d);
    KZS_MATRIX* m = kzMatrixStack.current;
    if (pw->motion.cur == 11 && OnGround(d)) {
        kzTranslate(m, 0.0f, -1.0f, 0.0f);
        kzRotateZ(m, 0x2000);
        kzScale(0.7f, 1.1f, 0.8f);
    }
    kzScale(d->scale.x, d->scale.y, d->scale.z);
    if (d->action == 59) {
        if (cw->flightPitch & 0xFFFF) kzRotateZ(m, cw->flightPitch);
        if (cw->flightRoll & 0xFFFF) kzRotateX(m, cw->flightRoll);
    }
    FootPoseDraw(d, pw, object);
}

void TailsDraw(CorvinWork* cw) {
    if (!TailRootMet) return;
    TailRootMet = false; // each body draw gives the root of its own tails
    for (ModelDeform* tail : {cw->tailA, cw->tailB}) {
        if (!tail || !tail->copy) continue;
        if (!kzPushMatrix()) break;
        *kzMatrixStack.current = TailRoot;
        if (cw->tailTilt & 0xFFFF) kzRotateZ(kzMatrixStack.current, cw->tailTilt);
        if (cw->spinAngle & 0xFFFF) kzRotateX(kzMatrixStack.current, cw->spinAngle);
        kzSetDrawMatrices();
        kzDrawObjectCallback(tail->copy, kzChunkNodeDraw);
        kzPopMatrix();
    }
}

void SilhouettePose(TaskData1* d, PlayerWork* pw) {
    kzSetNodeHook(SilhouetteHook);
    FootDraw.motionCount = CORVIN_MOTION_COUNT;
    Pose(d, pw, PlayerModelTbl[528].model);
    kzSetNodeHook(nullptr);
    TailsDraw(reinterpret_cast<CorvinWork*>(pw));
}

// The wag of one copy: its drive and turn, a new step when the count has run down, the phase.
void Wag(ModelDeform* t, const KZS_VECTOR& m, s32 turn, const ModelDeform* other) {
    t->motion[0] = m.x;
    t->motion[1] = m.y;
    t->motion[2] = m.z;
    t->spare = (u32)turn;
    const s32 before = t->phase;
    t->phase = before - 1;
    if (before < 1) {
        t->speed = 448 + (s32)(GameRandom() / 32768.0f * 128.0f);
        t->phase = 0;
    }
    //! The second copy slows a little while the two wag close together.
    if (other && AngleDistance(t->frequency, other->frequency) < 0x6000) t->speed = (s32)(t->speed * 0.98f);
    if (t->speed != 0) {
        t->frequency += t->speed;
        t->motion[1] = kzSin(t->frequency) * -0.08f;
    }
}

bool WagAction(u8 a) {
    switch (a) {
    case 0:
    case 11:
    case 14:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 32:
    case 34:
    case 35:
    case 39:
    case 43:
        return true;
    default:
        return false;
    }
}

void Drive(ModelDeform* t, f32 x, f32 y, f32 z) {
    t->motion[0] = x;
    t->motion[1] = y;
    t->motion[2] = z;
}

} // namespace

void CorvinNodeCallback(KZS_OBJECT* object) {
    FootNodeRecord(object, kMarks, (s32)(sizeof(kMarks) / sizeof(kMarks[0])));
    PlayerWork* pw = FootDraw.pw;
    const TaskData1* d = FootDraw.data1;
    if (!pw || !d) return;
    if (FigureIsModel(object, 223)) {
        TailRoot = *kzMatrixStack.current;
        TailRootMet = true;
    }
    if (FigureIsModel(object, 210) && d->action == PLACT_RUN && pw->lean != 0)
        kzRotateX(kzMatrixStack.current, pw->lean);
    if ((d->status & PLST_HOLDING) && (FigureIsModel(object, 220) || FigureIsModel(object, 221)) &&
        pw->held && pw->held->work64) {
        const KZS_ANGLE a = (KZS_ANGLE)pw->held->work64->word[12];
        if (a != 0) kzRotateZ(kzMatrixStack.current, -a);
    }
}

void CorvinSilhouetteNodeCallback(KZS_OBJECT* object) {
    if (FigureIsModel(object, 529)) {
        TailRoot = *kzMatrixStack.current;
        TailRootMet = true;
    }
}

namespace {
// After the body: the hook off and the two tails.
void AfterBody(PlayerWork* pw) {
    kzSetNodeHook(nullptr);
    TailsDraw(reinterpret_cast<CorvinWork*>(pw));
}
} // namespace

void CorvinDisplay(Task* task) {
    TaskData1* d = task->data1;
    CorvinWork* cw = reinterpret_cast<CorvinWork*>(PlayerWorkOfTask(task));
    if (!d || !cw) return;
    static const FootDisplayRules kRules = {CORVIN_MOTION_COUNT, BodyHook, 208, Pose, AfterBody};
    FootBodyDisplay(d, &cw->head, cw->texList, kRules);
}

void CorvinSilhouetteDraw(Task* task) {
    TaskData1* d = task->data1;
    CorvinWork* cw = reinterpret_cast<CorvinWork*>(PlayerWorkOfTask(task));
    if (!d || !cw) return;
    FootSilhouette(d, &cw->head, cw->texList, SilhouettePose);
}

void CorvinTailUpdate(TaskData1* d, PlayerWork* pw) {
    CorvinWork* cw = reinterpret_cast<CorvinWork*>(pw);
    ModelDeform* A = cw->tailA;
    ModelDeform* B = cw->tailB;
    // Without the tail model there are no copies: only the spin bookkeeping runs.
    const bool tails = A && B && A->copy && B->copy;
    if (tails) {
        const f32 level = d->pos.y + 2.5f - cw->tailProbe.floorHeight;
        A->amplitude = B->amplitude = level > 0.0f ? level : 0.0f;
    }
    const u8 a = d->action;
    if (a == 59 || (a == PLACT_RUN && pw->spd.x > pw->phys.jogSpeed)) {
        if (tails && A->mode != 8) A->mode = B->mode = 8;
        cw->spinRate = cw->spinRate + 128 > 4096 ? 4096 : cw->spinRate + 128;
        cw->spinAngle = (cw->spinAngle + cw->spinRate) & 0xFFFF;
        if (tails) {
            A->copy->ang[0] = AngleApproach(A->copy->ang[0], 0xC000, 2048);
            B->copy->ang[0] = AngleApproach(B->copy->ang[0], 0x4000, 2048);
            A->copy->ang[1] = AngleApproach(A->copy->ang[1], 0x4800, 2048);
            B->copy->ang[1] = AngleApproach(B->copy->ang[1], 0xB800, 2048);
        }
        cw->tailTilt = AngleApproach(cw->tailTilt, 0xB000, 2048);
    } else if (a == 60) {
        if (tails && A->mode != 9) A->mode = B->mode = 9;
        cw->spinAngle = (cw->spinAngle + cw->spinRate) & 0xFFFF;
        if (tails) {
            A->copy->ang[0] = AngleApproach(A->copy->ang[0], 0xC000, 4096);
            B->copy->ang[0] = AngleApproach(B->copy->ang[0], 0x4000, 4096);
            A->copy->ang[1] = AngleApproach(A->copy->ang[1], 0, 4096);
            B->copy->ang[1] = AngleApproach(B->copy->ang[1], 0, 4096);
        }
        cw->tailTilt = AngleApproach(cw->tailTilt, 0x1000, 0x2000);
    } else {
        if (tails && (A->mode == 8 || A->mode == 9)) {
            // A spin has just ended: the copies settle.
            for (ModelDeform* t : {A, B}) {
                t->mode = 12;
                t->phase = 0;
                Drive(t, 0.0f, 0.0f, 0.0f);
                t->spare = 0;
            }
        } else if (tails && B->mode == 12) {
            B->phase += 1;
            if (cw->spinAngle == 0) {
                for (ModelDeform* t : {A, B}) {
                    t->mode = 6;
                    t->speed = t->phase = t->frequency = 0;
                }
            }
        } else if (tails) {
            KZS_VECTOR m = {d->pos.x - cw->prevPos.x, d->pos.y - cw->prevPos.y, d->pos.z - cw->prevPos.z};
            VecWorldToLocal(&m, d);
            const s32 turn = (s16)(d->ang[1] - cw->prevHeading);
            if (WagAction(a) && sqrtf(m.x * m.x + m.y * m.y + m.z * m.z) < 0.01f) {
                Wag(A, m, turn, nullptr);
                Wag(B, m, turn, A);
            } else {
                for (ModelDeform* t : {A, B}) {
                    Drive(t, m.x, m.y, m.z);
                    t->spare = (u32)turn;
                }
            }
            if (OnGround(d)) {
                for (ModelDeform* t : {A, B}) {
                    if (t->mode != 7) Drive(t, 10.0f, 0.0f, 0.0f);
                    t->mode = 7;
                }
            } else {
                A->mode = B->mode = 6;
            }
            const s16 cur = pw->motion.cur;
            if (cur == 1 || cur == 16 || cur == 17)
                for (ModelDeform* t : {A, B})
                    if (t->chain[DEFORM_CHAIN_POINTS - 1].y < 8.0f) Drive(t, 2.0f, 0.4f, 0.0f);
        }
        cw->spinRate = cw->spinRate - 2048 < 0 ? 0 : cw->spinRate - 2048;
        cw->spinAngle = (cw->spinAngle + cw->spinRate) & 0xFFFF;
        if (cw->spinRate == 0) cw->spinAngle = AngleApproach(cw->spinAngle, 0, 2048);
        if (tails) {
            A->copy->ang[0] = 0xEE00;
            B->copy->ang[0] = 0x1200;
            A->copy->ang[1] = B->copy->ang[1] = 0;
        }
        cw->tailTilt = AngleApproach(cw->tailTilt, 0, 2048);
    }
    if (tails) {
        ModelDeformApply(A);
        ModelDeformApply(B);
    }
    cw->prevPos = d->pos;
    cw->prevHeading = d->ang[1];
}
