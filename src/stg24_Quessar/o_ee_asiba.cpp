// The floating platforms (see o_ee_asiba.h).
#include "src/stg24_Quessar/o_ee_asiba.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg24_Quessar/o_ee_drr.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// The platforms' models, the clamp, their texture list and the land templates come from the data
// module (a missing model is not drawn; without its template a platform carries nobody).
enum : s32 { M_STEP, M_STEPB, M_LAST, M_CLAMP, M_TEX, M_LAND_STEP, M_LAND_LAST, M_COUNT };
const char* const kModelNames[M_COUNT] = {
    "mesh_stg24_step",    "mesh_stg24_stepb",     "mesh_stg24_laststep",     "mesh_stg24_step_clamp",
    "texlist_stg24_step", "object_stg24_cl_step", "object_stg24_cl_laststep"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 24 platforms"};
const ColliShape kRails[2] = {
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {19.0f, 5.5f, 0.0f}, 2.5f, 5.5f, 21.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {-19.0f, 5.5f, 0.0f}, 2.5f, 5.5f, 21.0f, 0, {0, 0, 0}}};

enum Kind { KIND_STEP, KIND_STEPB, KIND_LAST };

} // namespace

// Turns a frame number into a 0 to 1 position on a there-and-back trip of 2 * C frames. Each half
// waits W frames at its end and travels during the other C - W. With C = 100 and W = 20, frame 10
// gives 0, frame 60 gives 0.5, frame 110 gives 1 and frame 160 gives 0.5 again.
f32 StepPeriodRatio(s32 f, s32 C, s32 W) {
    //! a period of 0 would divide by zero: it is at least one frame
    if (C < 1) C = 1;
    // The cap keeps 2 * C within a signed 32-bit number.
    if (C > 0x3FFFFFFF) C = 0x3FFFFFFF;
    const s32 d = (s32)((u32)f % (u32)(2 * C));
    // The wait comes from the SET data: the differences are taken in 64 bits, where a wait near
    // the lowest whole number cannot wrap them.
    const f32 span = (f32)((s64)C - W);
    f32 ratio;
    if (d < C) {
        // When W is C or more, d is always below it, so a span of 0 is never divided by: the
        // platform jumps between its two ends.
        ratio = d < W ? 0.0f : (f32)((s64)d - W) / span;
    } else {
        const s32 e = d - C;
        ratio = e < W ? 1.0f : 1.0f - (f32)((s64)e - W) / span;
    }
    // Written as a negated comparison so that a NaN also becomes 0.
    if (!(ratio >= 0.0f)) ratio = 0.0f;
    if (ratio > 1.0f) ratio = 1.0f;
    return ratio;
}

namespace {
f32 ModelRadius(const KZS_OBJECT& node) {
    const auto* m = static_cast<const LandColliModel*>(node.model);
    return m ? m->radius : 0.0f;
}

} // namespace

// Heading 0 points along +X, and the turn is about Y, so the height of from is kept.
KZS_VECTOR StepAlongHeading(const KZS_VECTOR& from, f32 dist, KZS_ANGLE heading) {
    KZS_MATRIX m = ComObjIdentity;
    if (heading) kzRotateY(&m, heading);
    const KZS_VECTOR v = {dist, 0.0f, 0.0f};
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, 1);
    return {from.x + out.x, from.y + out.y, from.z + out.z};
}

namespace {

void Create(Task* task, Kind kind) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    const s32 line = kind == KIND_STEP ? 209 : kind == KIND_STEPB ? 314 : 162;
    auto* w = static_cast<StepWork*>(MemCallocG(1, sizeof(StepWork), kind == KIND_LAST ? "o_ee_lastasiba" : "o_ee_asiba", line));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->exec = kind == KIND_LAST ? LastStepExec : StepExec;
    task->disp = kind == KIND_LAST ? LastStepDraw : kind == KIND_STEPB ? StepBDraw : StepDraw;
    task->dest = StepFree;
    d->action = 0;
    w->start = d->pos;
    const f32 D = SetParamFloat(d->scale.x);
    // scale.x is the travel distance, scale.y the speed and scale.z the wait; ang[2] is the travel
    // heading, while ang[1] turns the platform itself. For the swinging type, end is the centre of
    // the arc.
    w->end = D < 0.1f ? w->start : StepAlongHeading(w->start, D, d->ang[2]);
    if (const KZS_OBJECT* land = g_models.Object(kind == KIND_LAST ? M_LAND_LAST : M_LAND_STEP);
        land && land->model)
        LandNodeCopy(&w->node, land);
    w->node.evalFlags &= ~0x3u;
    // STEP and STEPB use a single land node, so the links taken from the template are cut. The
    // last step keeps its own.
    if (kind != KIND_LAST) {
        w->node.evalFlags |= 0x10;
        w->node.child = w->node.sibling = nullptr;
    }
    w->node.ang[0] = 0, w->node.ang[1] = d->ang[1], w->node.ang[2] = 0;
    w->node.pos[0] = d->pos.x, w->node.pos[1] = d->pos.y, w->node.pos[2] = d->pos.z;
    // The registered node lives inside the work block, so StepFree must take it out before the
    // block is freed. The same test of node.model guards both sides.
    if (w->node.model) DynColliAdd(0x8000001u | LandSizeClass(ModelRadius(w->node) + 15.0f), &w->node, task);
    const s32 T = StepTravelType(d->ang[0]);
    // The off-platform counter starts above the 30 frames that Travel asks for, so a lift can
    // leave on the first step onto it. The last step counts in userWord and gets no such start.
    if (kind != KIND_LAST && (T == 4 || T == 5)) d->byte3 = 120;
    if (kind == KIND_STEP) {
        if (Task* rails = ComObjColliChildCreate(task, kRails, 2, 0)) {
            rails->data1->pos = d->pos;
            rails->data1->ang[0] = 0;
            rails->data1->ang[1] = d->ang[1];
            rails->data1->ang[2] = 0;
        }
    }
}

} // namespace

// Only player slot 0 is asked, although StepCarry moves both players.
bool StepStanding(const Task* task) {
    return PlayerWorkTbl[0] && PlayerWork64Tbl[0] && PlayerStandsOn(0, task);
}

f32 StepLiftStep(const TaskData1* d) {
    return SetParamSpeed(d->scale.y, 0.1f);
}

s32 StepWait(const TaskData1* d) {
    return SetParamInt(SetParamFloat(d->scale.z) + 0.1f);
}

// Position is worked out afresh from GameFrameCount and never accumulated, so platforms with equal
// settings stay in step and missed frames leave no drift.
void StepTravelPath(Task* task, StepWork* w) {
    TaskData1* d = task->data1;
    const f32 D = SetParamFloat(d->scale.x), S = SetParamFloat(d->scale.y);
    const s32 W = StepWait(d);
    const s32 f = GameFrameCount;
    switch (StepTravelType(d->ang[0])) {
    case 1:
        d->pos.y = w->start.y + D * StepTravelRatio(f, D, S, W);
        break;
    case 2:
        w->ratio = StepTravelRatio(f, D, S, W);
        d->pos = StepAlongHeading(w->start, w->ratio * D, d->ang[2]);
        break;
    case 3: {
        //! a zero distance does not swing (the speed would be divided by it)
        if (D == 0.0f) break;
        // Degrees per frame along a circle of radius D. With D = 50 and S = 0.9 this is 1 / 314 *
        // 360, about 1.15, so the quarter turn takes about 78 frames plus the wait. The floor of
        // 0.1 limits it to 900 frames.
        f32 u = (S + 0.1f) / (D * 2.0f * 3.14f) * 360.0f;
        if (!(u >= 0.1f)) u = 0.1f;
        const f32 ratio = StepPeriodRatio(f, SetParamInt(90.0f / u + (f32)W), W);
        w->swing = (s32)(ratio * 90.0f * 182.04445f);
        // The half turn 0x8000 points from the centre back to the start, so swing 0 gives the
        // start position and a full ratio gives 90 degrees, about 0x4000 units, further round.
        d->pos = StepAlongHeading(w->end, D, (KZS_ANGLE)(w->swing + d->ang[2] + 0x8000));
        break;
    }
    default:
        break;
    }
}

namespace {
// Types 1-5. away: the off-platform counter (byte 3, or LASTSTEP's task word); lift effects
// (sounds, vibration, clunk) only for STEP and STEPB.
void Travel(Task* task, StepWork* w, s32 away, bool effects) {
    TaskData1* d = task->data1;
    const f32 D = SetParamFloat(d->scale.x);
    switch (StepTravelType(d->ang[0])) {
    case 1:
    case 2:
    case 3:
        StepTravelPath(task, w);
        break;
    case 4:
    case 5: {
        const bool up = StepTravelType(d->ang[0]) == 4;
        const f32 step = StepLiftStep(d);
        const f32 farY = up ? w->start.y + D : w->start.y - D;
        const bool on = StepStanding(task);
        // Byte 1 of ang[0] sets the call radius in steps of 20: 0 gives 20, 3 gives 80.
        const f32 trigger = ((f32)(((u32)d->ang[0] >> 8) & 0xFF) * 10.0f + 10.0f) * 2.0f;
        auto setOff = [&]() {
            d->index |= STEP_MOVING;
            if (effects) VibStart(0, 20, 0, 3);
        };
        // STEP_MOVING and STEP_AT_FAR together give four states: resting at the start, going out,
        // resting at the far end, coming back. AT_FAR changes on arrival only, so during a move it
        // still names the end that was left.
        if (!(d->index & STEP_MOVING)) {
            if (!(d->index & STEP_AT_FAR)) {
                // away is the count from before this frame, which is why callers update it after
                // Travel. A rider who stays on after arrival has a count near 0 and cannot set the
                // lift off again; they must first be off for more than 30 frames. At the far end,
                // a player near the start can also call it back.
                if (on && away > 30) setOff();
            } else if (away > 30 && (on || PlayerInSphere(&w->start, trigger))) {
                setOff();
            }
        } else if (!(d->index & STEP_AT_FAR)) {
            if (effects) SeKeepOwned(0x11, task, &d->pos, 1, 0, 5);
            d->pos.y += up ? step : -step;
            if (up ? d->pos.y > farY : d->pos.y < farY) {
                // Overshoot is cut to the exact end height, so repeated trips add no error.
                d->pos.y = farY;
                // The lift flags only: a last step's hold ends by its release alone.
                d->index = (u8)((d->index & ~(STEP_AT_FAR | STEP_MOVING)) | STEP_AT_FAR);
                if (effects) {
                    SeStart(0x14, nullptr, 0, 0);
                    w->clunk = 10;
                }
            }
        } else {
            if (effects) SeKeepOwned(0x11, task, &d->pos, 1, 0, 5);
            d->pos.y += up ? -step : step;
            if (up ? d->pos.y < w->start.y : d->pos.y > w->start.y) {
                d->pos.y = w->start.y;
                d->index &= (u8)~(STEP_AT_FAR | STEP_MOVING);
                if (effects) {
                    SeStart(0x14, nullptr, 0, 0);
                    // On the return trip only the type that comes back upward gets the delayed
                    // clunk; on the way out both types do.
                    if (!up) w->clunk = 10;
                }
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

// Runs last in an exec step, once d->pos is final. The callers save old and oldBob before
// travelling, because the carry needs the whole change of the frame, bobbing included.
void StepFinish(Task* task, StepWork* w, const KZS_VECTOR& old, f32 oldBob) {
    TaskData1* d = task->data1;
    const f32 len = std::sqrt(w->start.x * w->start.x + w->start.y * w->start.y + w->start.z * w->start.z);
    // 0x200 units a frame make one bob cycle in 128 frames. The start position's distance from the
    // origin shifts the phase, so platforms in different places need not rise together.
    w->phase = (s32)((((u32)SetParamInt(len) + (u32)GameFrameCount) * 0x200u) & 0xFFFFu);
    w->bob = kzSin((KZS_ANGLE)w->phase) * 3.0f;
    const KZS_VECTOR n = StepCarry(task, w, old, oldBob);
    ComObjNearBit(d, &n, ModelRadius(w->node) + 20.0f);
}

KZS_VECTOR StepCarry(Task* task, StepWork* w, const KZS_VECTOR& old, f32 oldBob) {
    const TaskData1* d = task->data1;
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        // Riders receive the platform's displacement for this frame, not its position. Leaving the
        // bob out would let them drift up to 3 units against the surface.
        const KZS_VECTOR move = {d->pos.x - old.x, (d->pos.y + w->bob) - (old.y + oldBob), d->pos.z - old.z};
        if (PlayerData1Tbl[0]) carry[0].move = move;
        if (PlayerData1Tbl[1]) carry[1].move = move;
    }
    // The land node gets the same bobbed height that Draw uses, which keeps the walkable surface
    // on the visible one.
    w->node.pos[0] = d->pos.x, w->node.pos[1] = d->pos.y + w->bob, w->node.pos[2] = d->pos.z;
    return {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
}

namespace {

void Draw(Task* task, s32 look, bool clamps) {
    const TaskData1* d = task->data1;
    const StepWork* w = StepWorkOf(task);
    if (!w) return;
    auto* model = g_models.As<KZS_MESH_MODEL>(look);
    auto* clamp = clamps && w->clamp > 0 ? g_models.As<KZS_MESH_MODEL>(M_CLAMP) : nullptr;
    // The platform and its clamps draw only with their own list (without it, whatever list an
    // earlier display left current).
    if (!g_models.SetList(M_TEX) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + w->bob, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    DrawCtrlSet(0x2400); // the platform and its clamps take the point lights
    if (model) LateDrawModel(model);
    if (clamp) {
        // The first 30 counts raise the clamps from 4 below to platform level, the next 30 slide
        // them in to the centre. At 45, t is 1.5 and they stand at x = -5.375 and 5.375. The
        // counter goes on to 65, so when it runs back they stay closed for a few frames.
        const f32 t = std::fmin((f32)w->clamp / 30.0f, 2.0f);
        KZS_VECTOR at[2];
        if (t <= 1.0f) {
            at[0] = {-10.75f, -4.0f + 4.0f * t, 0.0f};
            at[1] = {10.75f, -4.0f + 4.0f * t, 0.0f};
        } else {
            const f32 u = (t - 1.0f) * 10.75f;
            at[0] = {-10.75f + u, 0.0f, 0.0f};
            at[1] = {10.75f - u, 0.0f, 0.0f};
        }
        for (const KZS_VECTOR& a : at) {
            if (!kzPushMatrix()) break;
            kzTranslate(kzMatrixStack.current, a.x, a.y, a.z);
            LateDrawModel(clamp);
            kzPopMatrix();
        }
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace

s32 StepTravelType(s32 angleX) {
    // Values 0 to 15 fold onto six types: 10 becomes 4, for example. Type 0 stands still.
    return (angleX & 0xF) % 6;
}

// The half period is travel time plus wait: D = 100, S = 0.9 and W = 30 give 100 / 1.0 + 30 = 130
// frames. The floor on v prevents a division by zero or a negative speed.
f32 StepTravelRatio(s32 f, f32 D, f32 S, s32 W) {
    f32 v = S + 0.1f;
    if (!(v >= 0.01f)) v = 0.01f;
    return StepPeriodRatio(f, SetParamInt(D / v + (f32)W), W);
}

StepWork* StepWorkOf(const Task* task) {
    return task ? reinterpret_cast<StepWork*>(task->work64) : nullptr;
}

void StepCreate(Task* task) {
    Create(task, KIND_STEP);
}
void StepBCreate(Task* task) {
    Create(task, KIND_STEPB);
}
void LastStepCreate(Task* task) {
    Create(task, KIND_LAST);
}

void StepExec(Task* task) {
    TaskData1* d = task->data1;
    StepWork* w = StepWorkOf(task);
    if (SetObjectCullFarSet(task) || !w) return;
    SeKeepOwned(0x0A, task, &d->pos, 1, 0, 120);
    const bool on = StepStanding(task);
    const KZS_VECTOR old = d->pos;
    const f32 oldBob = w->bob;
    // Travel must see byte3 before the lines below clear it for a standing player, or the lift
    // would never see a count above 30 together with a rider.
    Travel(task, w, d->byte3, true);
    if (on)
        d->byte3 = 0;
    else if (d->byte3 < 125)
        d->byte3++;
    // The count drops for the first time in the frame of arrival, so a clunk of 10 sounds nine
    // frames later.
    if (w->clunk != 0 && --w->clunk == 0) SeStart(0x12, nullptr, 0, 0);
    StepFinish(task, w, old, oldBob);
    if (task->child && task->child->data1) { // STEP's rails
        // The rails follow the node's position, which already includes the bob, so this has to
        // come after StepFinish.
        task->child->data1->pos = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
        task->child->data1->ang[1] = d->ang[1];
    }
}

// A moving platform that can also seize the player. A hold begins when the player stands on it and
// the start condition is met, pulls them to the middle while the clamps close, and ends when the
// release condition and a minimum standing time are both reached.
void LastStepExec(Task* task) {
    TaskData1* d = task->data1;
    StepWork* w = StepWorkOf(task);
    if (SetObjectCullFarSet(task) || !w) return;
    const bool on = StepStanding(task);
    SeKeepOwned(0x0A, task, &d->pos, 1, 0, 120);
    if (CoreTask) {
        // The count lags behind CoreTask: after the task has gone it takes up to 50 frames to
        // reach 0, and only then may a hold without mode1 end.
        if (w->coreCount < 50) w->coreCount++;
    } else if (w->coreCount > 0) {
        w->coreCount--;
    }
    // With this bit the hold follows the lift's movement instead of CoreTask. It is also the
    // lowest bit of the call radius byte read in Travel, so setting it widens that radius by 20.
    const bool mode1 = (d->ang[0] & 0x100) != 0;
    if (!(d->index & STEP_HOLDING)) {
        if (w->clamp > 0) w->clamp--;
    } else {
        const bool release = mode1 ? !(d->index & STEP_MOVING) : w->coreCount == 0;
        TaskData1* p = PlayerData1Tbl[0];
        // holdTimer counts frames spent standing, including those before the hold, and stops at
        // 127. The player is kept until it reaches 121, even if the release condition came
        // earlier.
        if (w->holdTimer < 121 || !release) {
            if (p) {
                p->status |= 0x1000;
                p->index = 9;
                if (PlayerWork* pw = PlayerWorkTbl[0]) pw->requestArg = 0;
                const KZS_VECTOR c = {d->pos.x, d->pos.y + w->bob + 1.0f, d->pos.z};
                // Each frame keeps 35% of the remaining offset: 10 units become 3.5, then about
                // 1.2. The player glides to the centre instead of jumping there.
                PlayerSetPosition(0, c.x + 0.35f * (p->pos.x - c.x), c.y + 0.35f * (p->pos.y - c.y),
                                  c.z + 0.35f * (p->pos.z - c.z));
                // The s16 cast wraps the difference, so the turn takes the shorter way round. Each
                // frame covers 35% of what is left.
                p->ang[1] += (s16)((f32)(s16)(-0x4000 - p->ang[1] - d->ang[1]) * 0.35f);
            }
        } else {
            d->index &= ~STEP_HOLDING;
            // Whatever offset the easing left is removed, so the player is released exactly at the
            // centre, 1 unit above the platform's height.
            PlayerSetPosition(0, d->pos.x, d->pos.y + 1.0f + w->bob, d->pos.z);
            PlayerRequest(0, 15, 0);
        }
        if (w->clamp < 65) w->clamp++;
    }
    const KZS_VECTOR old = d->pos;
    const f32 oldBob = w->bob;
    Travel(task, w, (s32)task->userWord, false);
    if (!(d->index & STEP_HOLDING)) {
        if (!on) {
            w->holdTimer = 0;
            if (task->userWord < 125) task->userWord++;
        } else {
            // Checked after Travel, so a lift set off in this very frame already starts the hold
            // in mode1.
            const bool start = mode1 ? (d->index & STEP_MOVING) != 0 : w->coreCount != 0;
            if (start) {
                d->index |= STEP_HOLDING;
                PlayerRequest(0, 9, 0);
                SeStart(0x17, nullptr, 0, 127);
            }
        }
    }
    if (on) {
        // Cleared only after Travel has read it, for the same reason as byte3 in StepExec.
        task->userWord = 0;
        if (w->holdTimer < 127) w->holdTimer++;
    }
    StepFinish(task, w, old, oldBob);
}

void StepDraw(Task* task) {
    Draw(task, M_STEP, false);
}

void StepBDraw(Task* task) {
    Draw(task, M_STEPB, false);
}

void LastStepDraw(Task* task) {
    Draw(task, M_LAST, true);
}

void StepFree(Task* task) {
    StepWork* w = StepWorkOf(task);
    if (w && w->node.model) DynColliRemove(task, &w->node);
    // Create gives the last step its own draw handler, and that handler tells here which name the
    // block was allocated under.
    const bool last = task->disp == LastStepDraw;
    if (w) MemFreeG(w, last ? "o_ee_lastasiba" : "o_ee_asiba", last ? 244 : 406);
    task->work64 = nullptr;
}
