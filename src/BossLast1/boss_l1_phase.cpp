// The first final boss's phases one by one (see last1.h): appearance, walk, bite, energy shots,
// inhale, bubbles, hurt, bump pause and defeat.
#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/BossLast1/last1.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/motionctrl.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/vibration.h"

// Steps the boss by one frame: LastBoss1PhaseRun gathers the task's data into a Ctx and picks one
// handler from data1->action. Apart from the bump pause, the handlers keep their place in
// data1->index, where 0 means just entered, and they leave through LastBoss1SetPhase. Motion
// changes go through the small Set and Blend helpers, and steps advance when the motion ends, a
// blend finishes or a timer runs out. The attackTask and glideChain handles sit in the boss state
// rather than in a handler, so an attack cut short by a bump can be picked up again when its phase
// returns.
void LastBoss1TitleShow(Task* task); // boss_l1.cpp

namespace {
// Pointers for one call, rebuilt by LastBoss1PhaseRun. The handlers use d, s, w, b and m without
// null tests because that function returns early when one is missing; handles held inside s still
// need their own tests.
struct Ctx {
    Task* t;
    TaskData1* d;
    LastBoss1State* s;
    LastBoss1Work* w;
    BossWork* b;
    MotionCtrl* m;
};

bool Right(const Ctx& c) {
    return (c.d->status & L1_ST_RIGHT) != 0;
}
bool Blending(const Ctx& c) {
    return (c.m->flags & MOTION_CTRL_BLEND) != 0;
}
bool EndReached(const Ctx& c) {
    return MotionCtrlEndReached(c.m) != 0;
}
// Entry numbers are checked against the table's count.
void Set(const Ctx& c, s32 n) {
    if (n >= 0 && n < LAST1_MOTION_COUNT) MotionCtrlSet(c.m, n);
}
void Blend(const Ctx& c, s32 n) {
    if (n >= 0 && n < LAST1_MOTION_COUNT) MotionCtrlBlendTo(c.m, n);
}
void BlendFrames(const Ctx& c, s32 n, u16 frames) {
    if (n >= 0 && n < LAST1_MOTION_COUNT) MotionCtrlBlendToFrames(c.m, n, frames);
}

// Maps the player's distance to 0..1 on a straight line: 200 or less gives 0, 400 or more gives 1,
// and 300 gives (300 - 200) * 0.005 = 0.5. With no player it gives 0.
f32 TargetFactor() {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return 0.0f;
    const f32 dist = LastBoss1CentreDist(&p->pos, nullptr);
    return dist < 200.0f ? 0.0f : dist > 400.0f ? 1.0f : (dist - 200.0f) * 0.005f;
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Camera(const Ctx& c, u8 side) {
    if (!c.s->camera) return;
    if (side == 0 || side == 2)
        LastBoss1CameraWalkA(c.s->camera);
    else
        LastBoss1CameraWalkB(c.s->camera);
}

// Sides 0 and 3 turn by +turnStep, the others by -turnStep. The mask keeps the angle in 0..0xFFFF,
// so 0x0010 less a step of 0x20 wraps to 0xFFF0 instead of going negative.
void Turn(const Ctx& c) {
    const s32 step = c.w->turnStep;
    const s32 dir = (c.s->side == 0 || c.s->side == 3) ? step : -step;
    c.d->ang[1] = (c.d->ang[1] + dir) & 0xFFFF;
}

void Quake(s32 frames, f32 strength) {
    CameraScreens[0].shakeState = 1;
    CameraScreens[0].shakeCount = frames;
    CameraScreens[0].shakeAmp = strength;
}

// Both handles must be cleared as well as retired. Energy and Bubbles read a non-null attackTask
// as an attack to resume, so a stale pointer would send them to a task that has ended.
void RetireAttack(const Ctx& c) {
    if (c.s->attackTask) TaskRetire(c.s->attackTask);
    c.s->attackTask = nullptr;
    if (c.s->glideChain) TaskRetire(c.s->glideChain);
    c.s->glideChain = nullptr;
}

// The player thrown away from the boss in heading h.
void Throw(s32 h, f32 up) {
    // The speed is given in local axes and turned by the yaw h, so one fixed -10 along z serves
    // every heading.
    const KZS_VECTOR speed = {0.0f, up, -10.0f};
    const KZS_ANGLE angles[3] = {0, h, 0};
    PlayerLaunchLocal(0, &speed, angles, 60);
}

// Thrown back while beyond 300 of the world origin and below 10; else the pad comes back.
void Rethrow(const Ctx& c) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (p && std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z) > 300.0f && p->pos.y < 10.0f)
        Throw(c.w->launchHeading, 1.0f);
    else
        PlayerPadOn[0] = 1;
}

// Runs from point 6 to point 7 with the height dropped, so puffs leave level however the head is
// tilted. The result isn't scaled to unit length.
KZS_VECTOR BreathDir() {
    const KZS_VECTOR& a = LastBoss1Points[7];
    const KZS_VECTOR& b = LastBoss1Points[6];
    return {a.x - b.x, 0.0f, a.z - b.z};
}

// ---- Phase 1 ----
void Appear(const Ctx& c) {
    if (c.d->index == 0) {
        PlayerPadOn[0] = 0;
        Set(c, MTN_APPEAR);
        // The count starts in this same call, so it reads 489 when the first frame ends. The code
        // below the timer block runs once, on the frame after it reaches 0.
        c.d->timer = 490;
        BossGaugeCreate(c.t, &c.b->health);
        LastBoss1TitleShow(c.t);
        c.d->index = 1;
    }
    // The motion's own frame is tested rather than the timer, which ties the sound to the pose.
    // The request repeats on each call inside the window.
    if (c.m->frame > 150.0f && c.m->frame < 160.0f) {
        SeKeep(16, c.t, 1, 0, 150);
        SeSetVolume(c.t, 16, 127);
    }
    if (c.d->timer > 0) {
        c.d->timer--;
        return;
    }
    // Control comes back in the same frame as the first pattern phase is set, which ends the lock
    // made at index 0.
    PlayerPadOn[0] = 1;
    LastBoss1SetPhase(c.t, LastBoss1PatternFirst(c.t));
    BossHintShow(5, 0, c.t);
    if (BossTitleCurrent) BossTitleClose(0.05f);
    SeKeep(3, c.t, 1, 0, 150);
    SeSetVolume(c.t, 3, 120);
}

// ---- Phase 4 ----
void WalkStep(const Ctx& c) {
    // No side is chosen during a blend. Without this return, a new choice could restart the motion
    // before the last change had settled.
    if (Blending(c)) {
        c.s->flags |= L1_FL_HOLD;
        return;
    }
    c.s->flags &= (u8)~L1_FL_HOLD;
    c.s->flags |= L1_FL_CHANGED;
    u8 out = 0;
    // The result decides how the side changes: 0 keeps the side and only turns, 1 cuts straight to
    // the new motion, and anything else blends to it. The chosen side comes back in out.
    const s32 r = LastBoss1ChooseSide(c.t, &out, 0);
    if (r == 0) {
        Turn(c);
        return;
    }
    if (r == 1) {
        // The cut enters the new walk at the mirrored point of a 64-frame cycle: leaving at frame
        // 20 enters at 64 - 20 = 44.
        const f32 f = c.m->frame == 64.0f ? 0.0f : 64.0f - c.m->frame;
        // The walk motions follow one another in the table from entry 3, so side 2 plays entry 5.
        // Reordering the table would break this sum.
        Set(c, out + 3);
        MotionCtrlSetFrame(c.m, f);
    } else {
        Blend(c, out + 3);
    }
    c.s->side = out;
    Camera(c, out);
}

void Walk(const Ctx& c) {
    if (c.d->index == 0) {
        c.s->distFactor = TargetFactor();
        u8 out = 0;
        LastBoss1ChooseSide(c.t, &out, 1);
        c.s->side = out;
        Camera(c, out);
        Blend(c, out + 3);
        c.d->index = 1;
    }
    // Written again on each frame of the phase, so the motion keeps the state's walking speed even
    // after WalkStep changes entry.
    c.m->stepScale = c.s->stepScale;
    WalkStep(c);
    if (GameFrameCount % 140 == 0) SeKeepOwned(19, c.t, &LastBoss1Points[6], 1, 25, 130);
    // The time also runs during blends, but its end is acted on only after the blend test below. A
    // walk whose time is up in mid-blend therefore lasts until the blend is over.
    if (c.d->timer > 0) c.d->timer--;
    if (LastBoss1StunRequest == 1) {
        LastBoss1SetPhase(c.t, L1_BUMP);
        return;
    }
    if (Blending(c)) return;
    const TaskData1* p = PlayerData1Tbl[0];
    if (p && Dist(p->pos, LastBoss1Points[7]) < 35.0f) LastBoss1SetPhase(c.t, L1_BITE);
    if (c.d->timer == 0) LastBoss1SetPhase(c.t, LastBoss1PatternNext(c.t));
}

// ---- Phase 6 ----
void Bite(const Ctx& c) {
    if (c.d->index == 0) {
        c.s->distFactor = TargetFactor();
        BlendFrames(c, Right(c) ? MTN_ATTACK_R : MTN_ATTACK_L, 15);
        SeStart(18, nullptr, 0, 0);
        SeSetVolume(nullptr, 18, 100);
        c.d->index = 1;
    }
    // The right-hand bite turns the boss for its whole length, while the left-hand one turns only
    // during the blend and up to frame 15.
    if (Blending(c) || c.m->entry == MTN_ATTACK_R || (c.m->entry == MTN_ATTACK_L && c.m->frame < 15.0f)) Turn(c);
    // The end of the motion is tested first, so a bite that finishes in the frame of a bump
    // request goes back to walking.
    if (MotionCtrlIsStopped(c.m))
        LastBoss1SetPhase(c.t, L1_WALK_RESUME);
    else if (LastBoss1StunRequest == 1)
        LastBoss1SetPhase(c.t, L1_BUMP);
}

// ---- Phase 7 ----
void Energy(const Ctx& c) {
    const s32 part0 = Right(c) ? MTN_ENERGY_R0 : MTN_ENERGY_L0;
    const s32 stand = Right(c) ? MTN_STAND_R : MTN_STAND_L;
    switch (c.d->index) {
    case 0:
        c.s->distFactor = TargetFactor();
        Blend(c, part0);
        // A controller that already exists means the phase was interrupted and has come back. Its
        // remaining shots are fired, or, with none left, the boss goes straight to the closing
        // stand.
        if (!c.s->attackTask) {
            const EnergyParams params = {8,    -1,      (u8)(c.s->code - 3), &LastBoss1Points[6], &LastBoss1Points[1],
                                         2.0f, nullptr, 8.0f,                17.0f};
            // Passed by address, so the controller may change it before it sets the motion speed.
            // 80 would give a scale of 1.0, and 88 gives 1.1.
            s16 n = 88;
            c.s->attackTask = EnergyCtlCreate(c.t, &params, &n);
            c.s->stepScale = (f32)n * 0.0125f;
        } else if (EnergyShotsLeft(c.s->attackTask) <= 0) {
            Blend(c, stand);
            c.d->index = 4;
            return;
        }
        c.d->index = 1;
        [[fallthrough]];
    case 1:
        c.m->stepScale = c.s->stepScale;
        if (LastBoss1StunRequest == 1) {
            LastBoss1SetPhase(c.t, L1_BUMP);
            return;
        }
        // The blend must be over too, because part0 was blended in and the shot may not be charged
        // before that motion has really played out.
        if (EndReached(c) && !Blending(c)) {
            c.d->status &= (u16)~L1_ST_HOLD;
            if (c.s->attackTask) EnergyCharge(c.s->attackTask);
            // The charge, release and recovery motions are consecutive entries, so each step moves
            // on with entry + 1. Both the left and right sets must keep that order.
            Set(c, c.m->entry + 1);
            c.d->index = 2;
        }
        break;
    // This step has no bump test, unlike steps 1 and 3, so a shot that has been charged is
    // released before a bump can stop the attack.
    case 2:
        c.m->stepScale = c.s->stepScale;
        if (EndReached(c)) {
            c.d->status |= L1_ST_HOLD;
            if (c.s->attackTask && c.s->attackTask->child) EnergyRelease(c.s->attackTask->child);
            SeStart(8, nullptr, 0, 0);
            SeSetVolume(nullptr, 8, 60);
            Set(c, c.m->entry + 1);
            const KZS_VECTOR dir = BreathDir();
            for (s32 i = 0; i < 15; i++)
                BreathPuffWide(&dir, &LastBoss1Points[7], 21.0f);
            c.d->index = 3;
        }
        break;
    case 3:
        c.m->stepScale = c.s->stepScale;
        if (LastBoss1StunRequest == 1) {
            LastBoss1SetPhase(c.t, L1_BUMP);
            return;
        }
        if (EndReached(c)) {
            // The cycle repeats from part0 while shots remain. It uses Set and not Blend, so step
            // 1 has no blend to wait for on later rounds.
            if (EnergyShotsLeft(c.s->attackTask) > 0) {
                Set(c, part0);
                c.d->index = 1;
            } else {
                c.d->status &= (u16)~L1_ST_HOLD;
                BlendFrames(c, stand, 30);
                c.d->index = 4;
            }
        }
        break;
    default:
        // Waits until the controller has no child shot left before retiring it, so the last shot
        // isn't cut off by the change of phase.
        if (!c.s->attackTask || !c.s->attackTask->child) {
            if (c.s->attackTask) TaskRetire(c.s->attackTask);
            c.s->attackTask = nullptr;
            LastBoss1SetPhase(c.t, LastBoss1PatternNext(c.t));
            c.d->status &= (u16)~L1_ST_HOLD;
        }
        break;
    }
}

// ---- Phase 8 ----
bool PlayerOnStance(const Ctx& c) {
    // True when the two flags agree, both set or both clear. Inhale starts a turn when they differ
    // and the player is low enough.
    return Right(c) == ((c.s->flags & L1_FL_NEGSIDE) != 0);
}

void Inhale(const Ctx& c) {
    TaskData1* p = PlayerData1Tbl[0];
    switch (c.d->index) {
    case 0:
        Blend(c, Right(c) ? MTN_GLIDE_R : MTN_GLIDE_L);
        c.s->flags |= L1_FL_HOLD;
        c.s->savedSpeed = {0.0f, 0.0f, 0.0f};
        c.d->index = 1;
        break;
    case 1:
        if (Blending(c)) break;
        c.s->savedSpeed = {0.0f, 0.0f, 0.0f};
        // Loaded each time step 1 completes. A turn comes back through that step, so it also gives
        // the inhale a fresh 900 frames.
        c.d->timer = 900;
        c.s->glideChain =
            GlideChainCreate(Right(c) ? LastBoss1InhaleListR : LastBoss1InhaleListL, 1, (c.d->ang[1] + 0x4000) & 0xFFFF);
        c.s->flags &= (u8)~L1_FL_HOLD;
        c.d->index = 2;
        break;
    case 2: {
        if (p && p->action == 71) {
            KZS_VECTOR& v = c.s->savedSpeed;
            // A zero savedSpeed means nothing is captured yet. The velocity is taken once and then
            // reapplied each frame: (-3, 0.5, -4) becomes (5, 1.5, 4). The +2 keeps x above zero,
            // so the capture can't repeat until the player leaves action 71 and the speed is
            // cleared.
            if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && PlayerWork64Tbl[0]) {
                const KZS_VECTOR& vel = PlayerMove(PlayerWork64Tbl[0])->velocity;
                v = {std::fabs(vel.x) + 2.0f, vel.y + 1.0f, std::fabs(vel.z)};
            }
            PlayerSetSpeed(0, v.x, v.y, v.z);
            SeKeep(14, c.t, 1, 0, 5);
        } else {
            c.s->savedSpeed = {0.0f, 0.0f, 0.0f};
            SeKeepOwned(14, c.t, &LastBoss1Points[6], 1, 0, 5);
        }
        const f32 f = c.m->frame;
        // Puffs come in two windows of the motion, plus a chance of about 4 in 100 on other
        // frames.
        if ((f > 24.0f && f < 28.0f) || (f > 47.0f && f < 51.0f) || (f32)GameRandom() / 32768.0f * 100.0f < 4.0f) {
            const KZS_VECTOR dir = BreathDir();
            BreathPuffNarrow(&dir, &LastBoss1Points[7], 21.0f);
        }
        if (GameFrameCount % 215 == 0) SeKeepOwned(19, c.t, &LastBoss1Points[6], 1, 5, 130);
        // Only a player below 60 can start a turn, either by being on the other side or by an
        // angle gap under 160. The chain is retired first because its list and heading belong to
        // the old side.
        if (p && p->pos.y < 60.0f &&
            (!PlayerOnStance(c) || LastBoss1AngleGap(&LastBoss1Points[5], &p->pos) < 160)) {
            if (c.s->glideChain) TaskRetire(c.s->glideChain);
            c.s->glideChain = nullptr;
            BlendFrames(c, Right(c) ? MTN_RTOL : MTN_LTOR, 10);
            c.s->flags |= L1_FL_HOLD;
            c.d->index = 3;
        }
        // The time runs on in the frame a turn begins: ending then, it gives the next pattern.
        if (c.d->timer > 0) c.d->timer--;
        if (c.d->timer == 0) {
            // The timer stays at 0 while a player is still on the path, so this test repeats each
            // frame and the chain isn't removed from under them.
            if (c.s->glideChain && GlidePathFirst && PlayersOnPath(GlidePathFirst)) break;
            if (c.s->glideChain) TaskRetire(c.s->glideChain);
            c.s->glideChain = nullptr;
            LastBoss1SetPhase(c.t, LastBoss1PatternNext(c.t));
        }
        break;
    }
    default:
        c.s->flags |= L1_FL_HOLD;
        if (EndReached(c) && !Blending(c)) {
            if (c.m->entry == MTN_RTOL) {
                BlendFrames(c, MTN_GLIDE_L, 10);
                // The side is held in both status and flags, and the two must change together.
                // Right() reads only status, and step 1 uses it to pick the chain list for the new
                // side.
                c.d->status &= (u16)~L1_ST_RIGHT;
                c.s->flags &= (u8)~L1_FL_RIGHT;
            } else {
                BlendFrames(c, MTN_GLIDE_R, 10);
                c.d->status |= L1_ST_RIGHT;
                c.s->flags |= L1_FL_RIGHT;
            }
            c.d->index = 1;
        }
        break;
    }
}

// ---- Phase 9 ----
void Bubbles(const Ctx& c) {
    switch (c.d->index) {
    case 0:
        // Rain left from before a bump pause is still running, so the opening motion, camera and
        // quake are skipped and only the wait for its end resumes.
        if (c.s->attackTask) {
            c.d->index = 4;
            break;
        }
        // Back from a bump pause with no rain: the pause began in the frame the rain finished,
        // and that frame's step went on to the stand and its wait, which is resumed here.
        if (c.s->returnPhase == L1_BUMP) {
            c.d->index = 5;
            break;
        }
        Blend(c, MTN_IKURA_0);
        c.d->index = 1;
        [[fallthrough]];
    case 1:
        if (Blending(c)) break;
        if (c.s->camera) LastBoss1CameraBubbleMotion(c.s->camera);
        // The pad stays off from here until step 3 gives it back, which covers the opening motion
        // and the quake.
        PlayerPadOn[0] = 0;
        c.d->index = 2;
        break;
    case 2:
        if (!EndReached(c)) break;
        c.s->attackTask = c.s->code == 7 ? RoeRainCreate(c.t, 0, 1, nullptr)
                                         : RoeRainCreate(c.t, 35, 0, LastBoss1ShapeAnchors);
        Quake(90, 10.0f);
        VibStart(0, 20, 4, 2);
        SeKeep(16, c.t, 1, 0, 150);
        SeSetVolume(c.t, 16, 127);
        SeKeep(13, c.t, 1, 0, 120);
        SeSetVolume(c.t, 13, 127);
        c.d->index = 3;
        break;
    case 3:
        if (!MotionCtrlIsStopped(c.m)) break;
        Blend(c, MTN_IKURA_2);
        if (Task* a = c.s->attackTask) {
            // The boss moves the rain task to its next stage by writing its fields directly. Index
            // goes back to 0 so that action 2 starts from its first step.
            a->data1->timer = 180;
            a->data1->action = 2;
            a->data1->index = 0;
        }
        if (c.s->code == 7) {
            UpdraftCreate(c.t);
            c.s->glideChain = GlideChainCreate(LastBoss1TopList, 4, (c.d->ang[1] + 0x4000) & 0xFFFF);
            c.s->perch = PerchCreate(c.t);
            if (ColliInfo* ci = c.d->colli)
                for (s32 i = 3; i <= 4; i++)
                    ci->shapes[i].attr |= COLLI_ATTR_DISABLED;
        }
        if (c.s->camera) LastBoss1CameraBubble(c.s->camera, c.s->code);
        PlayerPadOn[0] = 1;
        c.d->index = 4;
        break;
    case 4:
        if (LastBoss1StunRequest == 1) LastBoss1SetPhase(c.t, L1_BUMP); // the step goes on
        if (RoeRainDone(c.s->attackTask)) {
            // The handle is dropped without TaskRetire, whereas Energy retires its controller
            // itself. It must be null before the phase ends, or the next Bubbles would take it for
            // running rain.
            c.s->attackTask = nullptr;
            if (c.s->glideChain) TaskRetire(c.s->glideChain);
            c.s->glideChain = nullptr;
            Blend(c, MTN_STAND_L);
            c.d->timer = 180;
            c.d->index = 5;
        }
        break;
    default:
        if (c.d->timer > 0) {
            c.d->timer--;
            break;
        }
        LastBoss1SetPhase(c.t, LastBoss1PatternNext(c.t));
        break;
    }
}

// ---- Phase 10 ----
void Hurt(const Ctx& c) {
    if (c.d->index == 0) {
        RetireAttack(c);
        c.b->health -= 1.0f;
        Blend(c, MTN_DAMAGE);
        const TaskData1* p = PlayerData1Tbl[0];
        s32 h = c.d->ang[1];
        // A negative difference flips the heading by half a turn, so the throw goes to the side
        // the player is on.
        if (p && LastBoss1AngleDiff(&LastBoss1Points[5], &p->pos) < 0) h -= 0x8000;
        h &= 0xFFFF;
        // Keeps the throw away from headings near 0x4000 and 0xC000. With the boss at 0xC000 and a
        // flip, h is 0x4000 and is pushed to 0x4800; 0x3800 stays as it is.
        if (h >= 0x3801 && h <= 0x47FF) h = 0x4800;
        if (h >= 0xB801 && h <= 0xC7FF) h = 0xC800;
        // Stored because Rethrow uses the same heading on later frames, when the boss or the
        // player may have moved.
        c.w->launchHeading = h;
        Throw(h, 1.0f);
        Quake(60, 15.0f);
        PlayerPadOn[0] = 0;
        VibStart(0, 25, 5, 3);
        SeStart(0, nullptr, 0, 0);
        SeSetVolume(nullptr, 0, 127);
        SeKeep(13, c.t, 1, 0, 100);
        SeSetVolume(c.t, 13, 127);
        c.d->index = 1;
    }
    Rethrow(c);
    SeKeep(17, c.t, 1, 0, 5);
    SeSetVolume(c.t, 17, 127);
    if (EndReached(c) && !Blending(c)) {
        // A hit restarts the pattern from its first entry instead of going on to the next one. The
        // hit flag and weak point are reset along with it.
        LastBoss1SetPhase(c.t, LastBoss1PatternFirst(c.t));
        c.d->status &= (u16)~L1_ST_HIT;
        LastBoss1WeakPointReset(c.s->weakPoint);
        PlayerPadOn[0] = 1;
    }
}

// ---- Phase 11 ----
void Bump(const Ctx& c) {
    if (c.s->stunTimer > 0) {
        c.s->stunTimer--;
        return;
    }
    LastBoss1SetPhase(c.t, c.s->returnPhase);
    // Cleared only when the pause ends. Walk, Bite, Energy and Bubbles start a pause whenever this
    // is 1, so leaving it set would send them straight back here.
    LastBoss1StunRequest = 0;
}

// ---- Phase 12 ----
struct DeadSound {
    // Motion frames with both bounds excluded: the sound is requested only while the frame lies
    // strictly between them.
    f32 from, to;
    SeId id;
    s32 owner; // 0 the boss, 1 the boss + 1
    s8 volume;
    s16 pitch; // 0: none
    bool vib;
};
const DeadSound kDeadSounds[5] = {
    {18.0f, 19.0f, 17, 0, 127, 0, false},      {38.0f, 39.0f, 17, 1, 127, 0x2000, false},
    {58.0f, 59.0f, 17, 1, 127, 0x3FFF, false}, {118.0f, 119.0f, 15, 0, 127, 0x2000, true},
    {135.0f, 136.0f, 15, 1, 90, -0x3000, true},
};

void Defeat(const Ctx& c) {
    switch (c.d->index) {
    case 0: {
        RetireAttack(c);
        c.b->health -= 1.0f;
        Blend(c, MTN_DEAD);
        const TaskData1* p = PlayerData1Tbl[0];
        s32 h = c.d->ang[1];
        // The same flip as in Hurt, but without moving the heading off 0x4000 and 0xC000. Adding
        // or taking away 0x8000 gives the same angle after the mask.
        if (p && LastBoss1AngleDiff(&LastBoss1Points[5], &p->pos) < 0) h += 0x8000;
        c.w->launchHeading = h & 0xFFFF;
        Throw(c.w->launchHeading, 5.0f);
        Quake(120, 50.0f);
        PlayerPadOn[0] = 0;
        VibStart(0, 25, 7, 3);
        SeKeep(13, c.t, 1, 0, 300);
        SeSetVolume(c.t, 13, 127);
        if (PlayerData1Tbl[0]) PlayerData1Tbl[0]->timer = 300;
        c.d->index = 1;
    }
        [[fallthrough]];
    case 1: {
        Rethrow(c);
        // The boss is held on the water during the blend. The defeat camera starts once, when the
        // blend is over.
        if (Blending(c)) {
            LastBoss1HoldOnWater();
            break;
        }
        if (c.s->camera) LastBoss1CameraDefeat(c.s->camera);
        c.d->index = 2;
        break;
    }
    case 2: {
        if (GameFrameCount % 45 == 0) {
            SeStart(1, nullptr, 0, 0);
            SeSetVolume(nullptr, 1, 100);
        }
        // The sound windows are frames of the defeat motion, so they mean nothing for another
        // entry.
        if (c.m->entry == MTN_DEAD) {
            for (const DeadSound& s : kDeadSounds) {
                if (!(c.m->frame > s.from && c.m->frame < s.to)) continue;
                // Owner 1 is an address one byte past the task's start. It serves as a second key,
                // so the same sound can be requested under two owners, and it must never be used
                // as a Task.
                void* owner = reinterpret_cast<char*>(c.t) + s.owner;
                SeKeep(s.id, owner, 1, 0, 240);
                SeSetVolume(owner, s.id, s.volume);
                if (s.pitch) SeSetPitch(owner, s.id, s.pitch);
                if (s.vib) VibStart(0, 10, 1, 3);
            }
        }
        if (EndReached(c)) {
            // Runs once, since index 3 follows. Vibration is stopped here so that none started by
            // the sound table outlasts the motion.
            StageClearByPlayer(0);
            VibStopAll();
            c.d->index = 3;
        }
        break;
    }
    default:
        if (StageLost == 1) {
            c.d->ang[1] = 0;
            LastBoss1HoldOnWater();
        }
        break;
    }
}
} // namespace

// Motion is filled in after the guard because it is read through the boss work, which may be null.
// An action without a case leaves the boss untouched for that frame.
void LastBoss1PhaseRun(Task* task) {
    Ctx c = {task, task->data1, LastBoss1StateOf(task), LastBoss1WorkOf(task), BossWorkOf(task), nullptr};
    if (!c.d || !c.s || !c.w || !c.b || !c.b->motion) return;
    c.m = c.b->motion;
    switch (c.d->action) {
    case L1_APPEAR: Appear(c); break;
    case L1_WALK: Walk(c); break;
    case L1_BITE: Bite(c); break;
    case L1_ENERGY: Energy(c); break;
    case L1_INHALE: Inhale(c); break;
    case L1_BUBBLE: Bubbles(c); break;
    case L1_HURT: Hurt(c); break;
    case L1_BUMP: Bump(c); break;
    case L1_DEFEAT: Defeat(c); break;
    default: break;
    }
}
