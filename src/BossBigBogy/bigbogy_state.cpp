// The ghost boss's states while it is big and cannot be hurt (0 appear, 1 circle, 2 chase,
// 3 guard the minion, 4 fire-bowl volley, 5 taunt, 6 fire breath, 7 close attack, 8 sand-glass
// dropped, 9 recover) and the state dispatch; the shrunk states 10-12 are in bigbogy_shadow.cpp.
#include <cmath>

#include "src/BossBigBogy/bigbogy.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/motionctrl.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
MoveWork* Move(Task* t) {
    return BossWorkOf(t)->moveWork;
}
MotionCtrl* Motion(Task* t) {
    return BossWorkOf(t)->motion;
}
void Hum(Task* t) {
    SeKeepOwned(16, t, &t->data1->pos, 1, 0, 5);
}
void Cap(Task* t, f32 factor) {
    *BogyMove(Move(t)).speedCap = BogyPlayerCap(factor);
}
// Null both when there is no carrier and when the carrier has no minion to give, so callers test
// the result before reading its data.
Task* MinionOf(Task* t) {
    BogyWork* w = BogyWorkOf(t);
    return w->carrier ? BogyMinion(w->carrier) : nullptr;
}
// A missing sand-glass counts as not running, so Recover can finish without one while Dropped
// stays in its first step.
bool Running(Task* t) {
    BogyWork* w = BogyWorkOf(t);
    return w->sandglass && w->sandglass->data1 && w->sandglass->data1->action == SANDGLASS_RUNNING;
}
// Keeps the stored value and the light in step, because Dropped and Recover work out each fade
// step from w->ambient.
void SetAmbient(BogyWork* w, f32 a) {
    w->ambient = a;
    LightSetAmbient(2, a);
}
KZS_VECTOR Flat(const KZS_VECTOR& v, f32 y) {
    return {v.x, y, v.z};
}
KZS_VECTOR DirTo(const KZS_VECTOR& from, const KZS_VECTOR& to) {
    const f32 dx = to.x - from.x, dz = to.z - from.z;
    const f32 len = std::sqrt(dx * dx + dz * dz);
    return len > 0.0f ? KZS_VECTOR{dx / len, 0.0f, dz / len} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

// The tail of states 1, 2 and 4.
void SteerToPlayer(Task* t) {
    f32 dist = 0.0f;
    if (BogyPlayerInFront(t, &dist)) {
        BogyTurnToPlayer(t, 256, 0x3000);
        // This can change the state in the middle of the caller's frame, so callers compare
        // d->action afterwards and stop if it is no longer their own.
        if (dist < 100.0f) BogySetState(t, BOGY_CLOSE);
    } else {
        BogyTurnToHeading(t, 256);
    }
}

// The setup step falls through into the countdown in the same frame. The pad is given back only
// when the countdown of 360 frames has run out.
void Appear(Task* t) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    BogyWork* w = BogyWorkOf(t);
    if (d->index == 0) {
        w->moveMode = 0;
        d->timer = 360;
        BossGaugeCreate(t, &b->health);
        b->point = {d->pos.x, d->pos.y + 60.0f, d->pos.z};
        Task* minion = MinionOf(t);
        static KZS_VECTOR target;
        target = minion ? minion->data1->pos : d->pos;
        const BogyIntroDesc intro = {1,      20,   50,   &target, d->ang[1] + 0x8000, 1.0f, d->ang[1] - 0xA000,
                                     &b->point, 220.0f, 130.0f, 0x6000};
        w->camera = BogyCameraIntroCreate(t, &intro);
        VoiceStartDefault(2190);
        d->index = 1;
    }
    if (d->index == 1) {
        ColliShapeDisable(t, 8);
        ColliShapeDisable(t, 9);
        ColliShapeDisable(t, 10);
        if (d->timer == 0) {
            // The intro camera is retired before the fight camera is pushed, because IntroDestroy
            // pops a level only if BOSSINIT is on top of the stack.
            BogyCameraRetire(w);
            PadControlOn(0);
            const CameraBossPointRequest r = {&b->point, 60.0f, 0.0f, 10, 1, 1, {0, 0}, 1.0f, 0.0f, 0, 0.0f, 0.0f,
                                              0.0f, 0};
            CameraPushBossPoint(0, &r);
            BossHintShow(3, 0, t);
            BogySetState(t, BOGY_CIRCLE);
        } else {
            d->timer--;
        }
    }
    Hum(t);
    BogyHover(t, 0.02f, 0.1f);
    BogyWobble(t);
}

// Circles for at least 180 frames, then waits until the boss is moving fast enough, plays motion
// 12 to its end and hands over to BogyEnterPhase.
void Circle(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    if (d->index == 0) {
        Cap(t, 0.8f);
        mw->gravity = -0.05f;
        MotionCtrlBlendTo(Motion(t), 11);
        d->timer = 180;
        // Kind 1 makes the next BogyAttackDispatch start a fresh, timed chase.
        w->attackKind = 1;
        VoiceStartDefault(2179);
        d->index = 1;
    }
    if (d->index <= 1) {
        if (d->timer > 0) {
            // The speed test starts only once the timer is at 0, and it is relative to the cap set
            // on entry: with a cap of 2.0 the boss must exceed 1.8.
            d->timer--;
        } else if (BogyHSpeed(mw) > 0.9f * *BogyMove(mw).speedCap) {
            MotionCtrlSet(Motion(t), 12);
            d->index = 2;
        }
    } else if (d->index == 2 && MotionCtrlEndReached(Motion(t))) {
        BogyEnterPhase(t);
        return;
    }
    BogyTrackHeight(t);
    BogySetAccel(t, 0.09f);
    BogyHover(t, 0.7f, 0.3f);
    SteerToPlayer(t);
    // SteerToPlayer may have switched to the close attack. Going on would let BogyMinionCheck
    // overwrite that new state.
    if (d->action != BOGY_CIRCLE) return;
    BogyWobble(t);
    BogyMinionCheck(t);
}

// The chase length is not set here: the kind 1 branch of BogyAttackDispatch loads d->timer, and
// when it runs out the volley follows.
void Chase(Task* t) {
    TaskData1* d = t->data1;
    if (d->index == 0) {
        Cap(t, 1.5f);
        Move(t)->gravity = -0.05f;
        d->index = 1;
    }
    BogyHover(t, 0.7f, 0.4f);
    BogySetAccel(t, 0.18f);
    SteerToPlayer(t);
    if (d->action != BOGY_CHASE) return;
    BogyTrackHeight(t);
    BogyWobble(t);
    if (BogyTimerOut(d)) {
        BogyEnterVolley(t);
        return;
    }
    Hum(t);
    if (Motion(t)->entry == 19) {
        const u32 f = GameFrameCount;
        // While motion 19 plays, each multiple of 15 starts the sound, and other multiples of 7 do
        // so only on a draw below 0.2. Frame 30 sounds, frame 14 depends on the draw and frame 16
        // is silent.
        if (f % 15 == 0 || (f % 7 == 0 && BogyRandom() < 0.2f)) SeStartAt(10, &d->pos, nullptr, 0, 30);
    }
    BogyMinionCheck(t);
}

// Kicks the boss upwards when it is below -34 and still falling. The velocity test keeps the kick
// from repeating while it rises, and clearing the fall speed lets the push act in full.
void Bounce(Task* t, f32 base) {
    MoveWork* mw = Move(t);
    if (t->data1->pos.y < -34.0f && mw->velocity.y < 0.0f) {
        mw->push.y += base + BogyRandom() * 0.5f;
        mw->velocity.y = 0.0f;
    }
}

// Places the boss between minion and player: index 0 picks the spot, 1 travels there, 2 brakes and
// waits for the carrier to settle. The attack that was interrupted then resumes through
// attackKind.
void Guard(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    if (d->index == 0) {
        Task* minion = MinionOf(t);
        const TaskData1* p = PlayerData1Tbl[0];
        if (!minion || !p) {
            // Without a minion or a player there is no line to stand on, so the state gives way to
            // the dropped sand-glass.
            BogySetState(t, BOGY_DROPPED);
            return;
        }
        mw->velocity.y = 0.0f;
        mw->push.y = 5.9f;
        mw->gravity = -0.08f;
        Cap(t, 1.2f);
        BogyOrbitReverse(t);
        // This m is the minion's position and hides the outer m, so the motion controller is
        // reached through Motion(t) in this block.
        const KZS_VECTOR& m = minion->data1->pos;
        // The goal lies a fraction k of the way from minion to player, before the ring snap. With
        // the minion at x 0, a player at x 100 gives x 80, while one at x 20 is under 25 away and
        // gives x 10.
        const f32 k = BogyFlat(m, p->pos) < 25.0f ? 0.5f : 0.8f;
        KZS_VECTOR g = {m.x + k * (p->pos.x - m.x), 0.0f, m.z + k * (p->pos.z - m.z)};
        g = ArenaSnapRing(g);
        g.y = *BogyMove(mw).goalHeight;
        mw->goal = g;
        MotionCtrlBlendTo(Motion(t), 0);
        d->index = 1;
    }
    if (d->index == 1) {
        MoveWorkTurnToPlayer(t, 0, 512);
        BogySetAccel(t, 0.15f);
        Bounce(t, 0.8f);
        if (BogyFlat(d->pos, mw->goal) < 100.0f) d->index = 2;
    } else if (d->index == 2) {
        BogyHalveVelocity(mw);
        MoveWorkTurnToPlayer(t, 0, 1024);
        if (BogyHSpeed(mw) < 0.1f) {
            mw->gravity = -0.05f;
            BogyHover(t, 0.7f, 0.4f);
        } else {
            Bounce(t, 0.5f);
        }
        // The boss leaves only when it is below its goal height and the carrier has settled, so a
        // bounce is not cut off near its top.
        if (*BogyMove(mw).goalHeight > d->pos.y && w->carrier && BogyCarrierSettled(w->carrier)) {
            BogyAttackDispatch(t);
            return;
        }
    }
    if (d->pos.y > 0.0f) d->pos.y = 0.0f;
    BogyWobble(t);
    if (BogyPlayerFlat(t) < 100.0f) {
        BogySetState(t, BOGY_CLOSE);
        return;
    }
    Hum(t);
    // Kind 2 means a chase was under way, so its countdown goes on while the boss guards.
    if (w->attackKind == 2 && d->timer > 0) d->timer--;
}

// One pass through indices 1 to 3 raises, creates and throws one bowl. The state repeats from
// index 1 while bowls remain, then moves on to the fire breath.
void Volley(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    if (d->index == 0) {
        Cap(t, 1.2f);
        w->attackKind = 3;
        d->index = 1;
    }
    if (d->index == 1) {
        MotionCtrlBlendToFrames(m, 3, 30);
        mw->gravity = -0.02f;
        mw->push.y += 1.15f;
        mw->velocity.y = 0.0f;
        d->index = 2;
    }
    if (d->index == 2) {
        mw->velocity.x *= 0.96f;
        mw->velocity.z *= 0.96f;
        BogySetAccel(t, 0.14f);
        BogyHover(t, 0.4f, 0.2f);
        if (MotionCtrlIsStopped(m)) {
            // The count drops when a bowl is created, not when it is thrown, so the test at the
            // end of the throw already sees what is left.
            BogyBowls(t)--;
            w->attack = FireBowlCreate(t, &BogyHandPointA);
            MotionCtrlBlendTo(m, 5);
            mw->gravity = -0.06f;
            d->index = 3;
        }
    } else if (d->index == 3) {
        // Only the guard answer is handled early here. The answer that the minion is gone is left
        // to BogyMinionCheck at the end of the frame.
        if (w->carrier && BogyMinionPlayerCheck(w->carrier) == 1) {
            BogySetState(t, BOGY_GUARD);
            return;
        }
        BogySetAccel(t, 0.14f);
        BogyGoalLower(t, 0.05f);
        BogyHover(t, 0.08f, 0.05f);
        // The throw waits until motion frame 11 has passed. Clearing w->attack afterwards makes it
        // happen once per bowl and leaves no pointer to a bowl that has been let go.
        if (w->attack && m->frame > 11.0f) {
            FireBowlThrow(w->attack);
            VoiceStartDefault(2176);
            w->attack = nullptr;
        }
        if (MotionCtrlIsStopped(m)) {
            if (BogyBowls(t) > 0) {
                d->index = 1;
            } else {
                // Clearing this flag lets BreathCheck divert the coming breath to the minion once
                // more.
                d->status &= (u16)~BOGY_CHECKED;
                BogySetState(t, BOGY_BREATH);
                return;
            }
        }
    }
    BogyTrackHeight(t);
    BogyWobble(t);
    SteerToPlayer(t);
    if (d->action != BOGY_VOLLEY) return;
    Hum(t);
    BogyMinionCheck(t);
}

// Slides part of the way round the arena while taunting, then brakes to a stop. The timer of 180
// frames controls the exit, whatever index the movement has reached.
void Taunt(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    *v.heading = BogyOrbitHeading(t);
    if (d->index == 0) {
        d->timer = 180;
        d->status |= BOGY_STEER;
        mw->gravity = -0.05f;
        MotionCtrlSet(Motion(t), 20);
        // A full turn is 65536, so 0x1800 puts the goal 33.75 degrees round from the present
        // position.
        ArenaRotatePoint(&mw->goal, d->pos, 0x1800);
        mw->push.y += 0.1f;
        BogyWobble(t);
        VoiceStartDefault(2186);
        VoiceStartDefault(2187);
        d->index = 1;
    }
    if (d->index == 1) {
        mw->push.x = 0.13f;
        mw->velocity.x *= 0.9f;
        mw->velocity.z *= 0.9f;
        if (BogyFlat(d->pos, mw->goal) < 5.0f) d->index = 2;
    } else if (d->index == 2) {
        mw->velocity.x *= 0.8f;
        mw->velocity.z *= 0.8f;
        // Scaling by 0.8 only shrinks the speed by steps, so small remainders are set to zero to
        // bring the boss to rest.
        if (std::fabs(mw->velocity.x) < 0.1f) mw->velocity.x = 0.0f;
        if (std::fabs(mw->velocity.z) < 0.1f) mw->velocity.z = 0.0f;
    }
    BogyTurnToHeading(t, 256);
    BogyTrackHeight(t);
    if (d->timer == 60) {
        MotionCtrlBlendTo(Motion(t), 22);
        if (w->eyeLeft) BogyEyeReset(w->eyeLeft);
        if (w->eyeRight) BogyEyeReset(w->eyeRight);
    }
    if (BogyTimerOut(d)) {
        // A timer that has run out is not enough: the boss stays here until its motion entry is
        // back at 0.
        if (Motion(t)->entry == 0) {
            BogyAttackDispatch(t);
            return;
        }
    }
    Hum(t);
    // The minion is ignored until fewer than 60 frames are left, so the first part of the taunt
    // cannot be broken off for it.
    if (d->timer < 60) BogyMinionCheck(t);
}

// True means the state has already changed and the caller must return at once. The flag is set
// only when a check diverts the boss, so until then the test repeats each frame; at health 4 it is
// skipped altogether.
bool BreathCheck(Task* t) {
    TaskData1* d = t->data1;
    if (BogyHealthGet() != 4 && !(d->status & BOGY_CHECKED) && BogyMinionCheck(t)) {
        d->status |= BOGY_CHECKED;
        return true;
    }
    return false;
}

// Stops and lines up (1), winds up (2), breathes (3), then waits (4) before circling again. The
// minion can interrupt only steps 1 and 2; once the fire exists the attack runs to its end.
void Breath(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    const f32 base = *v.baseHeight;
    if (d->index == 0) {
        mw->gravity = -0.05f;
        w->attackKind = 4;
        d->index = 1;
    }
    switch (d->index) {
    case 1:
        BogyHalveVelocity(mw);
        BogyWobbleDecay(t, 256);
        if (BreathCheck(t)) return;
        Hum(t);
        // The turn sits last in the test, so the boss begins turning only when it has stopped and
        // sunk below its base height. A result of 0 from the turn lets the wind-up begin.
        if (mw->velocity.x == 0.0f && mw->velocity.z == 0.0f && d->pos.y < base && BogyTurnToHeading(t, 256) == 0) {
            d->pos.y = base;
            *BogyMove(mw).goalHeight = base;
            BogyWobbleZero(t);
            MotionCtrlBlendTo(m, 6);
            VoiceStartDefault(2188);
            d->index = 2;
        }
        break;
    case 2:
        SeKeep(13, t, 1, 20, 5);
        if (m->entry == 7) {
            w->attack = FireBreathCreate(t, &BogyMouthPoint);
            VoiceStartDefault(2189);
            VibStartRamp(0, 2, 10, 5);
            d->index = 3;
        } else if (BreathCheck(t)) {
            return;
        }
        break;
    case 3:
        SeKeep(14, t, 1, 20, 5);
        if (MotionCtrlIsStopped(m)) {
            // The row holds seconds and the timer counts frames, so a wait of 2 seconds becomes
            // 120.
            d->timer = (s16)(BogyPhaseRowOf(BogyHealthGet()).waitSeconds * 60);
            MotionCtrlBlendTo(m, 21);
            d->byte3 = 30;
            d->index = 4;
        }
        break;
    case 4:
        if (d->byte3 > 0) {
            // The level argument falls from the 20 used in step 3: byte3 at 30 gives 20, at 20
            // gives 0 and at 1 gives -38, after which the sound is no longer kept up.
            SeKeep(14, t, 1, (s8)(2 * d->byte3 - 40), 5);
            d->byte3--;
        }
        if (BogyTimerOut(d)) {
            // The breath task is kept in w->attack for the whole wait and retired here, then the
            // pointer is cleared.
            if (w->attack) TaskRetire(w->attack);
            w->attack = nullptr;
            BogySetState(t, BOGY_CIRCLE);
            w->attackKind = 1;
        }
        break;
    default:
        break;
    }
}

// Rushes the player, swings away round the arena, brakes and decides. Index 0 is entered again for
// each further round, so its setup has to be repeatable.
void Close(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    BogyTrackHeight(t);
    BogyTurnToPlayer(t, 256, 0);
    const f32 dist = BogyPlayerFlat(t);
    if (d->index == 0) {
        Cap(t, 1.7f);
        mw->gravity = -0.05f;
        BogyWobbleZero(t);
        MotionCtrlBlendTo(m, 16);
        d->status |= BOGY_STEER;
        d->index = 1;
    }
    switch (d->index) {
    case 1:
        BogySetAccel(t, 0.18f);
        // The goal follows the player only until the strike motion stops. The next step replaces
        // it with a point 45 degrees round from the boss.
        if (PlayerData1Tbl[0]) mw->goal = PlayerData1Tbl[0]->pos;
        if (m->entry == 16 && m->frame > 8.0f && m->frame < 10.0f) {
            SeKeep(10, t, 1, 100, 60);
            VibStart(0, 5, 0, 3);
        }
        if (MotionCtrlIsStopped(m)) {
            ArenaRotatePoint(&mw->goal, d->pos, 0x2000);
            d->index = 2;
        }
        break;
    case 2:
        BogySetAccel(t, 0.18f);
        if (BogyFlat(d->pos, mw->goal) < 50.0f) {
            mw->push.x = 0.0f;
            d->index = 3;
        }
        break;
    case 3:
        BogyHalveVelocity(mw);
        if (mw->velocity.x == 0.0f && mw->velocity.z == 0.0f) {
            // This uses the same limit of 100 as SteerToPlayer. A nearer player would only send
            // the boss back here, so it starts another round instead.
            if (dist > 100.0f) {
                MotionCtrlBlendTo(m, 0);
                BogyAttackDispatch(t);
                return;
            }
            MotionCtrlBlendTo(m, 16);
            d->index = 0;
        }
        break;
    default:
        break;
    }
    Hum(t);
}

// A scripted scene with the pad off: shows the sand-glass (1), brightens the stage (2), glides to
// the player's side while the boss shrinks (3), and waits for the last motion (4).
void Dropped(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    const f32 base = *v.baseHeight;
    if (d->index == 0) {
        mw->gravity = -0.05f;
        w->moveMode = 1;
        mw->velocity = {0.0f, 0.0f, 0.0f};
        if (w->sandglass && w->sandglass->data1) {
            static KZS_VECTOR eye;
            const KZS_VECTOR& s = w->sandglass->data1->pos;
            const KZS_VECTOR u = DirTo(d->pos, s);
            eye = {s.x + 100.0f * u.x, -30.0f, s.z + 100.0f * u.z};
            // The camera keeps the address of the sand-glass position but copies the eye, so the
            // sand-glass must exist until the release. The eye is 100 units past it as seen from
            // the boss: boss at x 0 and glass at x 50 give x 150.
            BogyCameraFollow(&s, &eye, 4);
        }
        // Both tests pass only for base character 4 in actions 71 to 76; base character 5 fails
        // the first, and actions 59, 77 and 78 fail the second.
        if (PlayerTaskTbl[0] && HunterActionTest(PlayerTaskTbl[0]) && HunterAttackTest(PlayerTaskTbl[0]))
            PlayerRequest(0, 15, 0);
        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
        if (PlayerData1Tbl[0] && PlayerWork64Tbl[0]) PlayerMove(PlayerWork64Tbl[0])->push = {0.0f, 0.0f, 0.0f};
        PadControlOff(0);
        BogyWobbleZero(t);
        MotionCtrlBlendTo(m, 8);
        VoiceStartDefault(2175);
        VoiceStartDefault(2185);
        d->index = 1;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    switch (d->index) {
    case 1:
        MoveWorkTurnToPlayer(t, 0, 512);
        if (Running(t) && p) {
            // The follow camera is released before the shot pushes its own level, because a
            // release works on whatever is on top of the stack.
            BogyCameraRelease(0);
            const KZS_VECTOR u = DirTo(d->pos, p->pos);
            const KZS_VECTOR n = w->circle[NearestPoint(8, w->circle, p->pos)];
            BogyShotDesc shot;
            shot.startTarget = n;
            shot.startPos = {n.x + 20.0f * u.x, base + 80.0f, n.z + 20.0f * u.z};
            // The shot ends 30 units behind the player as seen from the boss, snapped to the ring,
            // and looks back at the boss.
            shot.endPos = ArenaSnapRing({p->pos.x + 30.0f * u.x, -20.0f, p->pos.z + 30.0f * u.z});
            shot.endTarget = d->pos;
            BogyCameraRetire(w);
            w->camera = BogyCameraShotCreate(t, &shot);
            d->timer = 60;
            d->index = 2;
        }
        break;
    case 2:
        MoveWorkTurnToPlayer(t, 0, 512);
        BogyLandGroupSet(t, 1);
        // Climbs by 0.02 a frame and is held at 1.0. From 0.6 that takes about 20 frames, well
        // inside the 60 of this step.
        SetAmbient(w, w->ambient + 0.02f > 1.0f ? 1.0f : w->ambient + 0.02f);
        if (BogyTimerOut(d)) {
            SetAmbient(w, 1.0f);
            d->timer = 120;
            // Starting from the present angle lets AngleApproach turn towards the player without a
            // jump.
            mw->goalAngle = d->ang[1];
            if (w->camera) BogyCameraShotEnd(w->camera, 120);
            d->index = 3;
        }
        break;
    case 3:
    case 4:
        if (d->index == 3) {
            // Going from 1.0 to 0.3 takes about 140 frames, a little longer than the camera glide
            // of 120.
            if (d->scale.x > 0.3f) {
                d->scale.x -= 0.005f;
                d->scale.y = d->scale.z = d->scale.x;
                d->pos.y += 0.002f;
            } else {
                MotionCtrlBlendTo(m, 9);
                d->index = 4;
            }
        } else if (MotionCtrlIsStopped(m)) {
            // Sets the exact size, since repeated subtraction leaves a rounding error.
            d->scale = {0.3f, 0.3f, 0.3f};
            BogyCameraRetire(w);
            PadControlOn(0);
            BogySetState(t, BOGY_SHADOW);
            return;
        }
        if (p) mw->goalAngle = AngleApproach(mw->goalAngle, BogyDir(d->pos, p->pos), 512);
        BogySwayGoal(t, 48, 4096, 1024);
        break;
    default:
        break;
    }
}

// Brings the boss back to full size: waits for the sand-glass to stop (1), respawns the minion and
// grows (2), then pauses and returns to the fight (3). The pad stays off throughout.
void Recover(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    const f32 base = *v.baseHeight;
    if (d->index == 0) {
        PadControlOff(0);
        d->status &= (u16)~BOGY_HIT_GUARD;
        // Moves the boss a quarter turn round the arena from the player.
        if (const TaskData1* p = PlayerData1Tbl[0]) ArenaRotatePoint(&d->pos, p->pos, 0x4000);
        *v.heading = BogyOrbitHeading(t);
        d->ang[1] = *v.heading;
        d->scale.x = d->scale.y;
        MotionCtrlBlendTo(Motion(t), 15);
        w->moveMode = 4;
        const KZS_VECTOR h = {kzSin(*v.heading), 0.0f, kzCos(*v.heading)};
        // The camera ends 120 units in front of the boss, and starts from the circle point nearest
        // to that place.
        const KZS_VECTOR q = {d->pos.x + 120.0f * h.x, base, d->pos.z + 120.0f * h.z};
        const KZS_VECTOR n = w->circle[NearestPoint(8, w->circle, q)];
        BogyShotDesc shot;
        shot.startPos = {n.x + 20.0f * h.x, base + 80.0f, n.z + 20.0f * h.z};
        shot.endPos = Flat(q, base + 80.0f);
        shot.startTarget = n;
        shot.endTarget = {d->pos.x, d->pos.y + 60.0f, d->pos.z};
        BogyCameraRetire(w);
        w->camera = BogyCameraShotCreate(t, &shot);
        BogyLandGroupSet(t, 0);
        d->timer = 120;
        d->index = 1;
    }
    switch (d->index) {
    case 1: {
        if (w->ambient > 0.6f) SetAmbient(w, w->ambient - 0.02f < 0.6f ? 0.6f : w->ambient - 0.02f);
        const bool running = Running(t);
        if (!running) SeKeep(8, t, 1, 120, 180);
        if (d->timer > 0) d->timer--;
        // Both conditions are needed, so a sand-glass that is still running holds the scene past
        // the 120 frames.
        if (d->timer <= 0 && !running) {
            d->status &= (u16)~BOGY_FADED;
            *v.fade = 0.0f;
            SetAmbient(w, 0.6f);
            if (w->camera) BogyCameraShotEnd(w->camera, 60);
            VoiceStartDefault(2178);
            Task* minion = w->carrier ? BogyMinionSpawn(w->carrier) : nullptr;
            if (minion && w->sandglass) {
                minion->data1->pos.y += 10.0f;
                SandglassGrab(w->sandglass, &minion->data1->pos, minion->data1->ang[1]);
            }
            d->index = 2;
        }
        break;
    }
    case 2:
        // Only x is stepped and then copied, so the three axes stay equal. From 0.3 this takes
        // about 140 frames.
        d->scale.x += 0.005f;
        d->scale.y = d->scale.z = d->scale.x;
        if (w->sandglass) BogySandglassCarry(w->sandglass, w->carrier);
        if (d->scale.x >= 1.0f) {
            d->scale = {1.0f, 1.0f, 1.0f};
            d->timer = 60;
            d->index = 3;
        }
        break;
    case 3:
        if (w->sandglass) BogySandglassCarry(w->sandglass, w->carrier);
        if (--d->timer <= 0) {
            w->moveMode = 0;
            BogyCameraRetire(w);
            CameraBossPointParams(0, 0.0f, 60.0f, 1.0f);
            PadControlOn(0);
            // Shapes 0 to 7 come back for the fight while 8 to 10 stay off, which are the three
            // that Appear also disables.
            for (s32 i = 0; i <= 7; i++) {
                ColliShapeEnable(t, i);
                ColliShapeSetMode(t, i, 3);
            }
            ColliShapeDisable(t, 10);
            ColliShapeDisable(t, 8);
            ColliShapeDisable(t, 9);
            BogySetState(t, BOGY_CIRCLE);
        }
        break;
    default:
        break;
    }
}

// The action number is the index, so the order here must follow the state numbers. A new state
// changes the size here and the limit in BogyStateRun.
void (*const kStates[13])(Task*) = {Appear, Circle, Chase,   Guard, Volley, Taunt, Breath, Close, Dropped,
                                     Recover, BogyShadowState, BogyThrownState, BogyDeathState};
} // namespace

void BogyStateRun(Task* task) {
    const u8 s = task->data1->action;
    if (s < 13) kStates[s](task);
}

// Returns 1 when it has changed the state. Callers that ignore the result call it as their last
// step, so nothing of the old state runs afterwards.
s32 BogyMinionCheck(Task* task) {
    BogyWork* w = BogyWorkOf(task);
    const s32 r = w->carrier ? BogyMinionPlayerCheck(w->carrier) : -1;
    if (r == 1) {
        BogySetState(task, BOGY_GUARD);
        return 1;
    }
    if (r == -1) {
        BogySetState(task, BOGY_DROPPED);
        return 1;
    }
    return 0;
}

// Turns the stored kind into the next attack. Kind 3 is the volley: it goes on as 4 while bowls
// remain and becomes the breath, 6, when they are used up.
s32 BogyAttackKind(s32 kind) {
    switch (kind) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        if (!BogyTask) return -1;
        return BogyBowls(BogyTask) > 0 ? 4 : 6;
    case 4:
        return 6;
    default:
        return -1;
    }
}

void BogyAttackDispatch(Task* task) {
    TaskData1* d = task->data1;
    BogyWork* w = BogyWorkOf(task);
    MotionCtrl* m = Motion(task);
    switch (BogyAttackKind(w->attackKind)) {
    case 1: {
        MotionCtrlBlendTo(m, 18);
        w->moveMode = 0;
        // Moving on to kind 2 means that a chase resumed after guarding takes the branch below,
        // which does not load a new time.
        w->attackKind = 2;
        BogySetState(task, BOGY_CHASE);
        // Loaded after the state change, so this value is the one that Chase counts down.
        d->timer = (s16)(BogyPhaseRowOf(BogyHealthGet()).chaseSeconds * 60);
        break;
    }
    case 2:
        MotionCtrlBlendTo(m, 18);
        BogySetState(task, BOGY_CHASE);
        break;
    case 4:
        BogySetState(task, BOGY_VOLLEY);
        break;
    case 6:
        // The index still belongs to the state being left. Guard and Taunt dispatch at 1 or 2 and
        // go to the breath; Close dispatches at 3 and goes back to circling.
        BogySetState(task, d->index < 3 ? BOGY_BREATH : BOGY_CIRCLE);
        break;
    default:
        BogySetState(task, BOGY_CIRCLE);
        break;
    }
}

namespace {
// On failure baseChar is left untouched, so callers preset it and test the returned number first.
s32 PlayerOf(Task* task, s32* baseChar) {
    const s32 n = TaskPlayerNumber(task);
    if (n < 0 || n >= PLAYER_MAX || !PlayerWorkTbl[n] || !PlayerData1Tbl[n]) return -1;
    *baseChar = PlayerWorkTbl[n]->baseChar;
    return n;
}
} // namespace

s32 HunterActionTest(Task* task) {
    s32 base = -1;
    const s32 n = PlayerOf(task, &base);
    if (n < 0 || base != 4) return 0;
    const u8 a = PlayerData1Tbl[n]->action;
    return a == 59 || (a >= 71 && a <= 78);
}

s32 HunterAttackTest(Task* task) {
    s32 base = -1;
    const s32 n = PlayerOf(task, &base);
    if (n < 0 || (base != 4 && base != 5)) return 0;
    const u8 a = PlayerData1Tbl[n]->action;
    return a >= 71 && a <= 76;
}

// On a tie the lower index wins. A count of 0 also returns 0, so callers that index the array with
// the result need at least one point.
s32 NearestPoint(s32 count, const KZS_VECTOR* points, const KZS_VECTOR& point) {
    s32 best = 0;
    f32 bestDist = 0.0f;
    for (s32 i = 0; i < count; i++) {
        const f32 dist = BogyFlat(points[i], point);
        if (i == 0 || dist < bestDist) {
            best = i;
            bestDist = dist;
        }
    }
    return best;
}
