// Enemy motion player: one step of an enemy's EnemyMotion over its type's static entry table,
// and the draw of the running entry or of the blend between two entries.
#include "src/Enemy/enemy_motion.h"

#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/stagelight.h"

namespace {
// Yields null for a negative index or an enemy without a table, so callers test the result instead
// of the index. Only the lower bound is checked: the caller keeps i below the table's row count.
const EnemyMotionEntry* Entry(const EnemyMotion* m, s8 i) {
    return m->table && i >= 0 ? &m->table[i] : nullptr;
}

// A missing entry or motion counts as length 0, which Wrap turns into a frame parked at 0.
f32 Length(const EnemyMotionEntry* e) {
    return e && e->motion ? (f32)e->motion->frameCount : 0.0f;
}

// Wraps the frame into 0..n; a motion without frames stays at 0.
void Wrap(EnemyMotion* m, f32 n) {
    if (n <= 0.0f) {
        m->frame = 0.0f;
        return;
    }
    // Loops instead of subtracting once, because a fast or scaled step can pass the end more than
    // once: with n 30, frame 65 becomes 35 and then 5.
    while (m->frame >= n)
        m->frame -= n;
    // Needed when speedScale is negative and a scaled loop runs backwards.
    while (m->frame < 0.0f)
        m->frame += n;
}

void ClearBlend(EnemyMotion* m) {
    m->blendFrom = m->blendTo = nullptr;
    m->blendFromFrame = m->blendToFrame = 0.0f;
}

// The running entry starts: backward modes at the last frame, loops at the resume frame.
void EntryStart(EnemyMotion* m) {
    // Callers set cur and mode first, since both decide where the entry starts.
    const EnemyMotionEntry* e = Entry(m, m->cur);
    m->following = e ? e->following : -1;
    switch (m->mode) {
    case EMOT_BACK_NEXT:
    case EMOT_BACK_HOLD:
        // Frames count from 0, so a motion of 30 frames starts at 29.
        m->frame = Length(e) - 1.0f;
        break;
    case EMOT_LOOP:
    case EMOT_LOOP_SCALED:
    case EMOT_OWNER_FRAME:
        m->frame = m->resumeFrame;
        // The resume frame serves one start only; without the reset the next loop would begin
        // there too. The other modes leave it untouched.
        m->resumeFrame = 0.0f;
        break;
    default:
        m->frame = 0.0f;
        break;
    }
}

// The running entry chains into its following entry.
void FollowingStart(EnemyMotion* m) {
    const EnemyMotionEntry* e = Entry(m, m->cur);
    const s8 next = e ? e->following : -1;
    const EnemyMotionEntry* n = Entry(m, next);
    if (!n) return; // a table without a following entry holds where it is
    // Setting req along with cur keeps the next step from seeing the chained entry as a fresh
    // request. The chain does not blend: the new entry starts within this step.
    m->cur = m->req = next;
    m->mode = n->mode;
    m->events |= EMOT_EVENT_END;
    EntryStart(m);
}

void LastFrameAhead(EnemyMotion* m, f32 step, f32 n) {
    // Expects the frame already advanced and looks one more step ahead. EMOT_LOOP calls it before
    // Wrap, so a 30-frame loop at speed 1 sets the bit on frames 28 and 29 and on the step that
    // wraps to 0.
    if (m->frame + step >= n - 1.0f) m->events |= EMOT_EVENT_LAST;
}
} // namespace

// A request is taken only between entries: not before the first step, nor while a blend runs.
static bool Switchable(const EnemyMotion* m) {
    return m->mode != EMOT_INIT && m->mode != EMOT_BLEND && m->mode != 11;
}

void EnemyMotionStep(EnemyMotion* m) {
    if (!m || !m->table) return;
    m->prev = m->cur;
    // Events last for one step, so the owner must read them before the next one.
    m->events = 0;
    if (m->req != m->cur && Switchable(m)) {
        // Counts the steps since a request was last taken; chaining into a following entry does
        // not reset it.
        m->count = 0;
        const EnemyMotionEntry* r = Entry(m, m->req);
        const EnemyMotionEntry* c = Entry(m, m->cur);
        if (r && c && r->mode == EMOT_LOOP_SCALED && c->mode == EMOT_LOOP_SCALED) {
            // Carries the phase of one scaled loop over into the other.
            const f32 nReq = Length(r), nCur = Length(c);
            if (nCur > 0.0f) {
                // Uses the share of the running loop still left, plus a tenth of the new one. With
                // nReq 20, nCur 40 and frame 30 this gives 2 + 5 = 7; at frame 0 it gives 22,
                // which becomes 2. The result stays within 1.1 times nReq, so one subtraction is
                // enough.
                f32 f = nReq * 0.1f + nReq * (nCur - m->frame) / nCur;
                if (f >= nReq) f -= nReq;
                m->resumeFrame = f;
            }
        }
        m->mode = EMOT_SWITCH;
    } else {
        m->count++;
    }
    // Fetched before the switch below changes m->cur, so in EMOT_SWITCH it is still the outgoing
    // entry, whose motion the blend starts from.
    const EnemyMotionEntry* cur = Entry(m, m->cur);
    const f32 n = Length(cur);
    switch (m->mode) {
    // The first step only adopts the request; the switch itself follows on the next step.
    case EMOT_INIT:
        m->cur = m->req;
        m->mode = EMOT_SWITCH;
        m->resumeFrame = 0.0f;
        m->frame = 0.0f;
        return;
    case EMOT_SWITCH: {
        const EnemyMotionEntry* r = Entry(m, m->req);
        if (!r) return;
        if (r->blendStep == 1.0f) {
            // Already complete, so the fallthrough below ends the blend in this same step and no
            // blend pair is set.
            m->frame = 1.0f;
        } else {
            m->blendFrom = cur ? cur->motion : nullptr;
            m->blendTo = r->motion;
            m->blendFromFrame = m->frame;
            m->blendToFrame = m->resumeFrame;
            // From here until the blend ends, frame holds the blend's progress from 0 to 1, not a
            // motion frame; the outgoing frame has just been kept in blendFromFrame.
            m->frame = 0.0f;
        }
        m->cur = m->req;
        m->mode = EMOT_BLEND;
    }
        [[fallthrough]];
    case EMOT_BLEND: {
        const EnemyMotionEntry* c = Entry(m, m->cur);
        if (!c) return;
        // With blendStep 0.25 the progress runs 0.25, 0.5, 0.75, and the entry starts on the
        // fourth step. The value must be above 0 or the blend would not finish.
        m->frame += c->blendStep;
        if (m->frame < 1.0f) return;
        m->mode = c->mode;
        ClearBlend(m);
        EntryStart(m);
        return;
    }
    default:
        break;
    }
    if (!cur) return;
    switch (m->mode) {
    case EMOT_LOOP:
        m->frame += cur->speed;
        LastFrameAhead(m, cur->speed, n);
        Wrap(m, n);
        return;
    case EMOT_ONCE_NEXT:
        m->frame += cur->speed;
        if (m->frame >= n - 1.0f)
            FollowingStart(m);
        else
            LastFrameAhead(m, cur->speed, n);
        return;
    case EMOT_ONCE_HOLD:
        m->frame += cur->speed;
        if (m->frame >= n - 1.0f) {
            // The frame is pinned again on each later step, so EMOT_EVENT_END repeats for as long
            // as the pose is held.
            m->frame = n - 1.0f;
            m->events = EMOT_EVENT_END;
        } else {
            LastFrameAhead(m, cur->speed, n);
        }
        return;
    case EMOT_BACK_NEXT:
        m->frame -= cur->speed;
        // Frame 0 is still shown; the chain comes on the step that would go below it.
        if (m->frame < 0.0f) FollowingStart(m);
        return;
    case EMOT_BACK_HOLD:
        m->frame -= cur->speed;
        if (m->frame < 0.0f) {
            m->frame = 0.0f;
            m->events = EMOT_EVENT_END;
        }
        return;
    case EMOT_LOOP_SCALED:
        m->frame += cur->speed * m->speedScale;
        Wrap(m, n);
        return;
    case EMOT_ONCE_SCALED:
        // The table's speed plays no part here, unlike in the scaled loop.
        m->frame += m->speedScale;
        if (m->frame >= n - 1.0f) FollowingStart(m);
        return;
    case EMOT_OWNER_FRAME:
        // The owner writes the frame; the step only brings it back into range.
        Wrap(m, n);
        return;
    default:
        ClearBlend(m);
        return;
    }
}

void EnemyMotionKeysTake(KZS_MOTION* record, const KZS_MOTION* from) {
    if (!record) return;
    // Only the pointer is taken, so the keys must stay loaded for as long as the record is drawn.
    record->data = from ? from->data : nullptr;
    record->type = from ? from->type : 0;
    record->channelInfo = from ? from->channelInfo : 0;
}

void EnemyMotionDraw(const EnemyMotion* m) {
    if (!m || !m->object) return;
    if (m->mode == EMOT_BLEND) {
        if (!m->blendFrom || !m->blendTo) return;
        KZS_MOTION_LINK link = {m->blendFrom, m->blendTo, m->blendFromFrame, m->blendToFrame};
        // During a blend, frame is passed as the progress between the two motions, each held at
        // its own fixed frame.
        kzDrawMotionLink(&link, m->object, m->frame, kzChunkNodeDraw);
        return;
    }
    const EnemyMotionEntry* e = Entry(m, m->cur);
    if (e && e->motion) kzDrawMotion(e->motion, m->object, m->frame);
}

void EnemyMotionPose(const EnemyMotion* m) {
    if (!m || !m->object) return;
    if (m->mode == EMOT_BLEND) {
        if (!m->blendFrom || !m->blendTo) return;
        // The node hook is saved and put back, so the caller's routine is still installed after
        // the linked walk.
        const KzNodeCallback routine = kzNodeDrawRoutine;
        KZS_MOTION_LINK link = {m->blendFrom, m->blendTo, m->blendFromFrame, m->blendToFrame};
        kzDrawMotionLink(&link, m->object, m->frame, nullptr); // no node routine: no draw
        kzNodeDrawRoutine = routine;
        return;
    }
    const EnemyMotionEntry* e = Entry(m, m->cur);
    if (e && e->motion) kzPoseMotion(e->motion, m->object, m->frame);
}

namespace {
// Under stage light 8: a matrix at the point, turned by turn(), and the motion drawn with the
// texture list (null: the current one); the stage's light again afterwards. A null motion, or a
// list that did not load, only sets the lights.
template <class Turn>
void DrawLit(const KZS_VECTOR* point, const EnemyMotion* m, KZS_TEXTURE_LIST* texList, Turn turn) {
    StageLightSet(8);
    // The push comes last in the condition, so a skipped draw leaves the matrix stack balanced.
    if (m && (!texList || EnemyTexReady(texList)) && kzPushMatrix()) {
        KZS_MATRIX* top = kzMatrixStack.current;
        kzTranslate(top, point->x, point->y, point->z);
        // Turned after the move, so the model rotates about the point and not about the origin.
        turn(top);
        kzSetTextureList(texList);
        EnemyMotionDraw(m);
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}
} // namespace

void EnemyMotionDrawAt(const KZS_VECTOR* point, KZS_ANGLE heading, KZS_ANGLE pitch, const EnemyMotion* m,
                       KZS_TEXTURE_LIST* texList) {
    if (!point || !m) return;
    DrawLit(point, m, texList, [heading, pitch](KZS_MATRIX* top) {
        // 0x4000 is a quarter turn, as 0x10000 units make a full one.
        kzRotateY(top, heading + 0x4000);
        if (pitch) kzRotateX(top, pitch);
    });
}

void EnemyMotionDrawTurned(const TaskData1* data1, const EnemyMotion* m, KZS_TEXTURE_LIST* texList) {
    if (!data1) return;
    DrawLit(&data1->pos, m, texList, [data1](KZS_MATRIX* top) {
        kzRotateZ(top, data1->ang[2]);
        kzRotateX(top, data1->ang[0]);
        kzRotateY(top, data1->ang[1] + 0x4000);
    });
}

bool EnemyMotionTakesRequest(const EnemyMotion* m) {
    // Shares Switchable with EnemyMotionStep so that the two cannot disagree. The time stop is
    // tested here because EnemyFrameEnd skips the step while one runs.
    return m && m->table && !TimeStopMask && Switchable(m);
}

void EnemyFrameEnd(Task* task, TaskData1* data1, EnemyWork* work, bool enlist) {
    if (!TimeStopMask && work) {
        EnemyPositionSave(work, data1);
        EnemyMotionStep(&work->motion);
    }
    // Kept outside the time-stop test, so a frozen enemy still enlists for collision.
    if (enlist) ColliEnlist(task);
}
