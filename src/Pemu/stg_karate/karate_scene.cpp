// The karate hall's scenery that follows the flow: the judge, the four drummers and the karate
// camera with its framings.
#include <cmath>
#include <initializer_list>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/datalib.h"
#include "src/stagelight.h"
#include "src/Pemu/stg_karate/karate.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/sound.h"

namespace {
TaskData1* D(Task* t) {
    return t->data1;
}

KarateWork* K() {
    return KarateWorkPtr;
}

// Gives 0 while the main task or its data is absent, so the state machines below can poll it
// without a check of their own.
u8 Flow() {
    return KarateMainTask && KarateMainTask->data1 ? KarateMainTask->data1->action : 0;
}

// ---- Judge ----
// Judge work (work56): motion in use, its frame, x offset, bob angle, smoothed x.
struct Judge {
    s32 motion;
    f32 frame; // advances a frame a step but for a frozen pose
    // Stops the frame from advancing. JudgeMotion clears it, so it has to be set after that call,
    // as the drawn bout does.
    s32 frozen;
    f32 offset;
    s32 bob;
    f32 smoothX;
};
// The struct is laid straight over the bytes of work56, so a new field must still fit there.
static_assert(sizeof(Judge) <= sizeof(TaskWork56));

Judge* JudgeOf(Task* t) {
    return t ? reinterpret_cast<Judge*>(t->work56) : nullptr;
}

// Every motion change goes through here, so the frame and the frozen flag restart together. A
// motion outside 0 to 6 is still stored but not counted.
void JudgeMotion(Judge* j, s32 motion, f32 frame) {
    j->motion = motion;
    j->frame = frame;
    j->frozen = 0;
    if (motion >= 0 && motion < 7) ++KarateShown.judgeSignal[motion];
}

// Actions run 0 reset, 1 wait for the announcement, 2 wait for the fight, 3 hold the start signal
// for 120 steps, 4 follow the fighters, 5 wait for the result, 6 wait for phase 7 and start over.
// Nothing moves while time is stopped.
void JudgeExec(Task* t) {
    Judge* j = JudgeOf(t);
    KarateWork* k = K();
    if (TimeStopMask || !j || !k) return;
    TaskData1* d = D(t);
    // Done before the switch, so a motion chosen in this step is drawn from its own first frame.
    if (!j->frozen) j->frame += 1.0f;
    switch (d->action) {
    case 0:
        j->offset = 0.0f;
        j->bob = 0;
        j->smoothX = 0.0f;
        JudgeMotion(j, 2, 0.0f);
        d->action = 1;
        break;
    case 1:
        if (Flow() == KARATE_FLOW_ANNOUNCE) {
            JudgeMotion(j, 0, 0.0f);
            d->action = 2;
        }
        break;
    case 2:
        if (Flow() == KARATE_FLOW_FIGHT) {
            JudgeMotion(j, 1, 0.0f);
            d->timer = 120;
            d->action = 3;
        }
        break;
    case 3:
        if (--d->timer <= 0) {
            JudgeMotion(j, 2, 0.0f);
            d->action = 4;
        }
        break;
    case 4: {
        KZS_VECTOR m;
        KarateFighterMidpoint(&m);
        const f32 dx = m.x - j->smoothX;
        // Moves at most 0.5 a step and lands exactly once that close, which avoids swinging around
        // the goal. From 0 towards 1.2 the values are 0.5, 1.0, 1.2.
        j->smoothX = std::fabs(dx) <= 0.5f ? m.x : j->smoothX + (dx > 0.0f ? 0.5f : -0.5f);
        // Angles count 65536 to the turn, so 512 a step makes one sway in 128 steps. After 32
        // steps the angle is 16384 and the judge stands 2 units beyond smoothX.
        j->bob = (j->bob + 512) & 0xFFFF;
        j->offset = j->smoothX + 2.0f * std::sin(static_cast<f32>(j->bob) * (3.14159265f / 32768.0f));
        if (k->boutState == 3) {
            JudgeMotion(j, KarateDecide() == 1 ? 4 : 3, 0.0f);
            d->action = 5;
        } else if (k->boutState == 4) {
            // This branch goes directly to action 6, past action 5, so the result flow does not
            // start the motion a second time.
            const s32 r = KarateDecide();
            if (r == 2) {
                JudgeMotion(j, 1, 10.9f);
                j->frozen = 1; // the start signal held at its frame
            }
            else JudgeMotion(j, r == 1 ? 6 : 5, 0.0f);
            j->offset = 0.0f;
            d->action = 6;
        }
        break;
    }
    case 5:
        if (Flow() == KARATE_FLOW_RESULT) {
            // Result 2 keeps whatever motion is running; the judge still returns to the centre.
            if (k->result != 2) JudgeMotion(j, k->result == 1 ? 6 : 5, 0.0f);
            j->offset = 0.0f;
            d->action = 6;
        }
        break;
    // Action 6 rests here. The reset itself happens in the next step, through action 0.
    default:
        if (k->phase == 7) d->action = 0;
        break;
    }
    d->pos = {j->offset, 7.5f, 4.0f};
}

void JudgeDisplay(Task* t) {
    static DataExportCache tree, motions[7];
    static const char* const kMotions[7] = {"motion_karate_judge0", "motion_karate_judge1", "motion_karate_judge2",
                                            "motion_karate_judge3", "motion_karate_judge4", "motion_karate_judge5",
                                            "motion_karate_judge6"};
    Judge* j = JudgeOf(t);
    if (!j || !t->data1) return;
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&tree, "object_karate_judge", "karate judge"));
    // The motion is -1 until JudgeExec has run once; motion 2 stands in so that the table index
    // stays valid.
    const s32 m = j->motion >= 0 && j->motion < 7 ? j->motion : 2;
    auto* motion = static_cast<KZS_MOTION*>(DataExportOnce(&motions[m], kMotions[m], "karate judge"));
    PemuPosedDraw(t->data1, model, motion, j->frame, KarateObjTexList());
}

// ---- Drummers ----
struct DrummerRow {
    KZS_VECTOR pos;
    // Must agree with the motion names in DrummerDisplay: a row with 1 has no second name there.
    s32 motions;
};
const DrummerRow kDrummers[4] = {{{-6.4f, 10.4f, 108.4f}, 2},
                                 {{6.4f, 10.4f, 108.4f}, 2},
                                 {{4.997f, 14.7822f, 94.5035f}, 1},
                                 {{-5.0043f, 14.7822f, 94.5035f}, 1}};

// A drummer: its tree posed by the motion in use (the second once switched), frame 0 while a
// one-motion drummer waits for the roll, under light 4, with its shadow.
void DrummerDisplay(Task* t) {
    static DataExportCache trees[4], motions[4][2];
    static const char* const kTrees[4] = {"object_karate_drummer0", "object_karate_drummer1", "object_karate_drummer2",
                                          "object_karate_drummer3"};
    static const char* const kMotions[4][2] = {{"motion_karate_drummer0_a", "motion_karate_drummer0_b"},
                                               {"motion_karate_drummer1_a", "motion_karate_drummer1_b"},
                                               {"motion_karate_drummer2_a", nullptr},
                                               {"motion_karate_drummer3_a", nullptr}};
    TaskData1* d = t->data1;
    if (!d) return;
    // ang[0] carries the drummer's number, set at creation; the mask keeps it inside the
    // four-entry tables.
    const s32 i = d->ang[0] & 3;
    // Asking for byte3 == 2 keeps the null names of the one-motion drummers from being looked up.
    const s32 which = d->byte3 == 2 && d->timer == 1 ? 1 : 0;
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&trees[i], kTrees[i], "karate drummer"));
    auto* motion = static_cast<KZS_MOTION*>(DataExportOnce(&motions[i][which], kMotions[i][which], "karate drummer"));
    if (!model) return;
    const f32 frame = d->byte3 == 1 && d->action <= 2 ? 0.0f : d->scale.x;
    StageLightSet(4);
    PemuPosedDraw(d, model, motion, frame, KarateObjTexList());
    // Light 4 is meant for the drummer alone, so the player light is set again before anything
    // else draws.
    StageLightSetForPlayer(0);
    ShadowAdd(&d->pos, 3.0f);
}

// Actions 0 to 2 play a ten-frame loop, 3 waits for the setup flow, 4 plays once up to frame 49
// and 5 holds there. The data's scale.x and scale.y serve as frame and speed, so they are not free
// for sizing the drummer.
void DrummerExec(Task* t) {
    KarateWork* k = K();
    if (TimeStopMask || !k) return;
    TaskData1* d = D(t);
    f32& frame = d->scale.x;
    f32& speed = d->scale.y;
    const bool one = d->byte3 == 1;
    // Rewinds a drummer that has begun the long motion and lets it wait for the next setup. The
    // timer is left alone, so a two-motion drummer keeps its second motion.
    if (k->phase == 7 && d->action >= 4) {
        frame = 0.0f;
        speed = 0.3f;
        d->action = 3;
        return;
    }
    switch (d->action) {
    case 0:
        frame = 0.0f;
        speed = 0.14f;
        d->action = 1;
        break;
    case 1:
        frame += speed;
        // Subtracting the length instead of zeroing keeps the fraction and an even pace: 9.94 +
        // 0.14 gives 10.08, which becomes 0.08.
        if (frame >= 10.0f) frame -= 10.0f;
        if (k->phase == 3) {
            speed = 0.3f;
            d->action = 2;
        }
        break;
    // The faster loop runs to its end before the switch, so the motion does not change in
    // mid-beat.
    case 2:
        frame += speed;
        if (frame >= 10.0f) {
            frame -= 10.0f;
            if (!one) d->timer = 1; // the second motion
            d->action = 3;
        }
        break;
    case 3:
        if (Flow() == KARATE_FLOW_SETUP) {
            frame = 0.0f;
            d->action = 4;
        }
        break;
    case 4: {
        const f32 before = frame;
        frame += speed;
        if (frame > 49.0f) frame = 49.0f;
        if (one) {
            // Steps of 0.3 need not land on 29 or 31, so the crossing is tested. Going from 28.8
            // to 29.1 fires once, and 30.9 to 31.2 once more, giving two rolls per one-motion
            // drummer.
            if ((before < 29.0f && frame >= 29.0f) || (before < 31.0f && frame >= 31.0f)) {
                SeKeep(3, t, 1, 0, 120);
                SeSetVolume(t, 3, 0);
                ++KarateShown.drumRolls;
            }
        }
        if (frame >= 49.0f) d->action = 5;
        break;
    }
    default: break;
    }
}

// ---- Camera ----
struct Camera {
    // Camera level held by the karate camera; 0 means none. closeLevel follows the same rule for
    // the close-up.
    s32 level;
    f32 speed;
    KZS_VECTOR pos, posGoal, target, targetGoal, posStep, targetStep;
    s32 closeLevel;
};
Task* g_camera = nullptr;
Camera* g_cameraWork = nullptr; // the one camera's work (one karate camera at a time)

// Matches only the registered camera task, so any other task, or null, gets no work and its
// callers simply return.
Camera* CameraOf(Task* t) {
    return t && t == g_camera ? g_cameraWork : nullptr;
}

// The callback receives no task, so it finds the work through g_camera and copies the state
// KarateCameraStep left there.
void UserCamera(CameraScreen*, CameraSlot*) {
    Camera* c = CameraOf(g_camera);
    if (!c) return;
    CameraWork.pos = c->pos;
    CameraWork.target = c->target;
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.ang[2] = 0;
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return VecDiffLength(&a, nullptr, &b);
}

KZS_VECTOR StepTo(const KZS_VECTOR& from, const KZS_VECTOR& to, f32 k) {
    KZS_VECTOR v;
    VecDiffLength(&from, &v, &to);
    VecScaleTo(&v, &v, k);
    return v;
}

// The steps are worked out once from the present position and target, so both must hold their
// starting values before this call. The camera then travels in a straight line at constant speed.
void Goals(Camera* c, const KZS_VECTOR& pos, const KZS_VECTOR& target, f32 kp, f32 kt) {
    c->posGoal = pos;
    c->targetGoal = target;
    c->posStep = StepTo(c->pos, pos, kp);
    c->targetStep = StepTo(c->target, target, kt);
}

// Tests before moving and never snaps, so a finished move can rest up to reach away from its goal.
// With a fixed step, reach must not be much smaller than the step, or the point could pass the
// goal and keep going.
bool Advance(KZS_VECTOR& v, const KZS_VECTOR& goal, const KZS_VECTOR& step, f32 reach) {
    if (Dist(v, goal) <= reach) return true;
    v.x += step.x;
    v.y += step.y;
    v.z += step.z;
    return false;
}

// The close-up lies above the karate camera, so it is given up first. Zeroing both levels makes a
// repeated call harmless and lets action 0 push the camera again.
void Release(Camera* c) {
    if (c->closeLevel > 0) CameraReleaseLevel(0, c->closeLevel);
    c->closeLevel = 0;
    if (c->level > 0) CameraReleaseLevel(0, c->level);
    c->level = 0;
}

// The introduction's close-up of one fighter: a fixed framing one level above the karate camera,
// blended in from the view on screen over 20 frames. The karate camera goes on moving beneath it.
constexpr s32 CLOSE_UP_BLEND = 20;
struct CloseUpView {
    s32 side;
    KZS_VECTOR fromPos, fromTarget; // the view on screen when the close-up was set
};
CloseUpView g_closeUp = {};

KZS_VECTOR Lerp(const KZS_VECTOR& a, const KZS_VECTOR& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

void CloseUpCamera(CameraScreen*, CameraSlot* slot) {
    static const KZS_VECTOR kPos[2] = {{-24.0f, 7.0f, 12.0f}, {24.0f, 7.0f, 12.0f}};
    static const KZS_VECTOR kTarget[2] = {{4.0f, 11.0f, 22.5f}, {-3.8f, 11.0f, 22.2f}};
    const s32 side = g_closeUp.side == 1 ? 1 : 0;
    // Counter 5 gives 5 / 20 = 0.25, a quarter of the way. Without a slot, or past the blend, the
    // final framing is used.
    f32 t = slot ? static_cast<f32>(slot->counter) / static_cast<f32>(CLOSE_UP_BLEND) : 1.0f;
    if (t > 1.0f || t < 0.0f) t = 1.0f;
    CameraWork.pos = Lerp(g_closeUp.fromPos, kPos[side], t);
    CameraWork.target = Lerp(g_closeUp.fromTarget, kTarget[side], t);
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.ang[2] = 0;
}

void CloseUp(Camera* c, s32 side) {
    if (c->closeLevel > 0) CameraReleaseLevel(0, c->closeLevel);
    c->closeLevel = 0;
    g_closeUp.side = side;
    // Starting from the view on screen avoids a jump; with no view, the karate camera's own state
    // serves.
    g_closeUp.fromPos = CameraViewPtr[0] ? CameraViewPtr[0]->pos : c->pos;
    g_closeUp.fromTarget = CameraViewPtr[0] ? CameraViewPtr[0]->target : c->target;
    const s32 level = CameraGetLevel(0) + 1;
    if (level < CAMERA_LEVELS && CameraPushUser(0, level, CloseUpCamera)) {
        CameraSetAdjust(0, level, CAMERA_ADJ_NONE);
        c->closeLevel = level;
    }
    // Runs even if no level could be had, so the introduction goes on without its close-up.
    KaratePemuIntro(side);
}

// Actions 0 to 4 cover the entrance and introduction, 6 the move into the fight and 7 the
// following of the fighters. Action 8 is entered from KarateCameraResultCut, and 9 and 10 are the
// result moves. From 7 on, phase 7 releases the levels and returns to 0.
void KarateCameraStep(Task* t) {
    Camera* c = CameraOf(t);
    KarateWork* k = K();
    if (TimeStopMask || !c || !k) return;
    TaskData1* d = D(t);
    const bool fade = k->phase == 7;
    switch (d->action) {
    case 0: {
        c->pos = {0.0f, 20.0f, 127.0f};
        c->target = {0.0f, 11.5f, 0.0f};
        const s32 level = CameraGetLevel(0) + 1;
        // Pushed only when no level is held. If that fails, level stays 0 and the actions still
        // run, without reaching the screen.
        if (c->level == 0 && level < CAMERA_LEVELS && CameraPushUser(0, level, UserCamera)) c->level = level;
        d->action = 1;
        break;
    }
    case 1:
        if (Flow() == KARATE_FLOW_SETUP) {
            d->timer = 170;
            d->action = 2;
        }
        break;
    case 2:
        if (--d->timer <= 0) {
            Goals(c, {0.0f, 15.0f, 35.0f}, {0.0f, 0.0f, -20.0f}, 0.8f, 0.8f);
            d->timer = 300;
            d->action = 3;
        }
        break;
    case 3:
        Advance(c->pos, c->posGoal, c->posStep, 1.0f);
        Advance(c->target, c->targetGoal, c->targetStep, 1.0f);
        --d->timer;
        // Counting down from 300, the close-ups come at steps 106 and 203 and last 97 steps each.
        if (d->timer == 194) CloseUp(c, 0);
        if (d->timer == 97) CloseUp(c, 1);
        if (d->timer <= 0) {
            if (c->closeLevel > 0) CameraReleaseLevel(0, c->closeLevel);
            c->closeLevel = 0;
            // Advance may have stopped up to 1 unit short, so the framing is set exactly.
            c->pos = c->posGoal;
            c->target = c->targetGoal;
            d->action = 4;
        }
        break;
    case 4:
        if (Flow() == KARATE_FLOW_FIGHT) {
            // The target has about 40.5 units to go, and 120 steps of 0.05 cover only 6; action 7
            // takes up the rest.
            Goals(c, {0.0f, 13.0f, 36.0f}, {0.0f, 11.0f, 19.0f}, 0.05f, 0.05f);
            d->timer = 120;
            d->action = 6;
        }
        break;
    case 6:
        Advance(c->pos, c->posGoal, c->posStep, 0.05f);
        Advance(c->target, c->targetGoal, c->targetStep, 0.05f);
        if (--d->timer <= 0) {
            c->speed = 0.0f;
            d->action = 7;
        }
        break;
    case 7: {
        if (fade) {
            Release(c);
            d->action = 0;
            break;
        }
        // The goals are refreshed every second step, while the movement below runs on each one.
        if ((++d->timer & 1) == 0) {
            KZS_VECTOR m, v;
            KarateFighterMidpoint(&m);
            m.y = 11.0f;
            KarateFighterDistanceVec(&v);
            const s32 a = kzFloatToInt(std::atan2(v.x, v.z) * (32768.0f / 3.14159265f));
            Task* f0 = k->fighter[0];
            // Twelve units plus the first fighter's distance from the midpoint, at most 35.
            // Fighters 10 apart give 12 + 5 = 17.
            f32 dist = 12.0f;
            if (f0) dist += std::sqrt((f0->data1->pos.x - m.x) * (f0->data1->pos.x - m.x) +
                                      (f0->data1->pos.z - m.z) * (f0->data1->pos.z - m.z));
            if (dist > 35.0f) dist = 35.0f;
            KZS_VECTOR best{};
            // A quarter turn to either side of the fighters' line gives two viewpoints, and the
            // one with the larger z wins. For a line along x, a is 16384; adding gives 32768,
            // behind the fighters, and subtracting gives 0, in front, which is taken.
            for (s32 s : {16384, -16384}) {
                const f32 ang = static_cast<f32>(a + s) * (3.14159265f / 32768.0f);
                const KZS_VECTOR p = {m.x + dist * std::sin(ang), 13.0f, m.z + dist * std::cos(ang)};
                // The first candidate is taken unconditionally, otherwise the zeroed best would
                // beat any point with negative z.
                if (s == 16384 || p.z > best.z) best = p;
            }
            if (best.x < -20.0f) best.x = -20.0f;
            if (best.x > 20.0f) best.x = 20.0f;
            if (best.z < 10.0f) best.z = 10.0f;
            c->posGoal = best;
            c->targetGoal = m;
        }
        const f32 td = Dist(c->target, c->targetGoal);
        // Far from its goal the target speeds up by 0.05 a step to 0.2; within 3 units it slows to
        // 0.03, so it settles gently.
        if (td > 3.0f) c->speed = c->speed + 0.05f > 0.2f ? 0.2f : c->speed + 0.05f;
        else if (td > 0.03f) c->speed = c->speed - 0.05f < 0.03f ? 0.03f : c->speed - 0.05f;
        if (td <= 0.03f) c->target = c->targetGoal;
        else Advance(c->target, c->targetGoal, StepTo(c->target, c->targetGoal, c->speed), 0.03f);
        if (Dist(c->pos, c->posGoal) <= 0.03f) c->pos = c->posGoal;
        else Advance(c->pos, c->posGoal, StepTo(c->pos, c->posGoal, 0.03f), 0.03f);
        break;
    }
    case 8:
        if (k->phase == 8) {
            Goals(c, {-7.0f, 13.0f, 28.0f}, {-7.0f, 9.0f, 15.0f}, 0.13f, 0.13f);
            d->timer = 240;
            d->action = 9;
        } else if (fade) {
            Release(c);
            d->action = 0;
        }
        break;
    case 9: {
        // Both results are stored first, since calling Advance inside the && would hold the target
        // still until the position had arrived.
        const bool a = Advance(c->pos, c->posGoal, c->posStep, 0.13f);
        const bool b = Advance(c->target, c->targetGoal, c->targetStep, 0.13f);
        if (a && b) {
            Goals(c, {-7.0f, 14.5f, 28.0f}, {-7.0f, 10.0f, 15.0f}, 0.02f, 0.1f);
            d->action = 10;
        }
        if (fade) {
            Release(c);
            d->action = 0;
        }
        break;
    }
    // Action 10 ends here: the target rises its 1 unit in about 10 steps, the position its 1.5
    // units in about 75.
    default:
        Advance(c->target, c->targetGoal, c->targetStep, 0.1f);
        Advance(c->pos, c->posGoal, c->posStep, 0.02f);
        if (fade) {
            Release(c);
            d->action = 0;
        }
        break;
    }
}

void CameraDestruct(Task* t) {
    // Has to be looked up before g_camera is cleared, or the levels and the work would not be
    // released.
    Camera* c = CameraOf(t);
    if (c) {
        Release(c);
        MEM_FREE(c);
        g_cameraWork = nullptr;
    }
    if (g_camera == t) g_camera = nullptr;
    if (K() && K()->cameraTask == t) K()->cameraTask = nullptr;
}
} // namespace

Task* KarateJudgeCreate(Task* main) {
    if (!main) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, JudgeExec, main);
    if (!t) return nullptr;
    t->work56 = TaskWork56New();
    if (!t->work56 || !t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    // Marks that no motion has been chosen; JudgeExec picks the first one in its action 0.
    JudgeOf(t)->motion = -1;
    t->data1->pos = {0.0f, 7.5f, 4.0f};
    t->disp = JudgeDisplay;
    return t;
}

Task* KarateDrummerMgrCreate() {
    Task* mgr = TaskSpawn(TASK_DATA1, 3, NullRoutine, "KarateDrummerMgrExec");
    if (!mgr) return nullptr;
    for (s32 i = 0; i < 4; ++i) {
        Task* t = TaskSpawnChild(TASK_DATA1, DrummerExec, mgr);
        if (!t || !t->data1) {
            // One failed drummer gives up the manager too, so the caller gets either all four or
            // null.
            TaskRelease(mgr);
            return nullptr;
        }
        t->data1->pos = kDrummers[i].pos;
        t->data1->ang[0] = i;
        t->data1->byte3 = static_cast<u8>(kDrummers[i].motions);
        t->disp = DrummerDisplay;
    }
    return mgr;
}

Task* KarateCameraCreate() {
    Task* t = TaskSpawn(TASK_DATA1, 2, KarateCameraStep, "KarateCameraExec");
    if (!t) return nullptr;
    // The zeroed memory matters: level and closeLevel at 0 mean nothing is held, which action 0
    // relies on.
    auto* c = static_cast<Camera*>(MEM_CALLOC(1, sizeof(Camera)));
    if (!c || !t->data1) {
        // The destructor is not attached yet, so the work is freed by hand here.
        if (c) MEM_FREE(c);
        TaskRelease(t);
        return nullptr;
    }
    // Must come before g_cameraWork is set, because CameraDestruct frees whatever that pointer
    // holds.
    if (g_camera) TaskRelease(g_camera); // one karate camera at a time
    g_cameraWork = c;
    t->dest = CameraDestruct;
    g_camera = t;
    return t;
}

// Cuts at once to the result framing. Goals equal to the present state leave nothing to move, and
// action 8 then waits for phase 8. The close-up level is dropped so it cannot cover the cut, while
// the camera's own level stays.
void KarateCameraResultCut(Task* camera) {
    Camera* c = CameraOf(camera);
    if (!c) return;
    if (c->closeLevel > 0) CameraReleaseLevel(0, c->closeLevel);
    c->closeLevel = 0;
    c->pos = {0.0f, 13.0f, 37.0f};
    c->target = {0.0f, 6.0f, -20.0f};
    c->posGoal = c->pos;
    c->targetGoal = c->target;
    camera->data1->action = 8;
}
