// The creature and the player: it answers the call, greets, sulks at, seeks and pesters the
// player's character; it is held, set down, dropped, stroked and struck, and startled by the
// garden's objects.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
s32 Clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
// The routine now at the head of the behaviour queue, or null when the index lies outside the 16
// entries. Callers compare the result with a routine, so a queue with nothing running simply
// matches none of them.
PemuBhvRoutine Running(Task* task) {
    const PemuWork* w = PemuWorkOf(task);
    return w->queue.index >= 0 && w->queue.index < 16 ? w->queue.routines[w->queue.index] : nullptr;
}
TaskData1* Player1() {
    return PlayerData1Tbl[0];
}
// Squared distance, so callers compare it with the square of a radius: 10000 means 100 units, 25
// means 5. Without a player it gives 1.0e12, which fails each nearness test here without a
// separate null check.
f32 PlayerDistance2(Task* task) {
    const TaskData1* p = Player1();
    if (!p) return 1.0e12f;
    const KZS_VECTOR& a = PemuWorkOf(task)->common.pos;
    const f32 dx = p->pos.x - a.x, dy = p->pos.y - a.y, dz = p->pos.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}
// Byte 0 of the record for the current character, read as signed: a stored 200 comes out as -56.
// The thresholds below (50, -20, -60) rely on that sign.
s8 Like(const PemuSlot* s) {
    return static_cast<s8>(s->charMemory[PemuCharIndex()][0]);
}
// Two bytes put together low byte first, whatever the alignment of the record: 0x2C followed by
// 0x01 gives 300.
u16 CharWord(const PemuSlot* s, s32 offset) {
    const u8* r = s->charMemory[PemuCharIndex()];
    return static_cast<u16>(r[offset] | (r[offset + 1] << 8));
}
// Walks toward player 1: turn step 288, push 0.055; 1 within `near` units.
bool WalkToPlayer(Task* task, f32 near) {
    if (!Player1()) return false;
    MoveWorkTurnToPlayer(task, 0, 288);
    PemuPushAlongYaw(task, 0.055f);
    return PlayerDistance2(task) < near * near;
}
void MoveStill(Task* task) {
    if (MoveWork* m = MoveWorkOf(task)) {
        m->velocity = {0.0f, 0.0f, 0.0f};
        m->push = {0.0f, 0.0f, 0.0f};
    }
}
// The mocking mouth: 9 when the mouth now shown is 1, else 4.
s32 MockMouthOf(Task* task) {
    return PemuFaceOf(task)->mouthIndex == 1 ? 9 : 4;
}
// Raises emotions 1 to 5, each by its own random amount, and leaves 0 (joy) and 6 alone. The sum
// is clamped before the cast to u8, so 120 + 140 gives 200 and does not wrap to 4.
void EmotionsUp(PemuSlot* s) {
    for (s32 i = 1; i <= 5; ++i) s->emotions[i] = static_cast<u8>(Clamp(s->emotions[i] + PemuRandRange(50, 149), 0, 200));
}
} // namespace

// ---- The call ----
s32 PemuCheckPlayerCall(Task* task) {
    const PemuBhvRoutine r = Running(task);
    if (r == PemuBhvCallAnswer || r == PemuBhvRunToPlayer) return 0;
    const TaskData1* p = Player1();
    if (!p || p->action != 42 || !(PlayerDistance2(task) < 10000.0f)) return 0;
    if (Like(PemuSlotOf(task)) > 50) PemuBehaviorSet(task, PemuBhvCallAnswer, -1);
    return 1;
}

// Steps through states 0 to 5: a pause, a gesture with an emote, a turn toward the player, in 70%
// of cases a greeting motion, and a last short wait. It never returns 1; it leaves by setting
// PemuBhvRunToPlayer in its own place.
s32 PemuBhvCallAnswer(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        w->bhvCountA = PemuRandRange(20, 59);
        PemuMotionTo(task, 0, 10);
        w->bhvState = 1;
        return 0;
    case 1:
        if (--w->bhvCountA <= 0) {
            PemuMotionTo(task, PemuRand() < 0.5f ? 238 : 3, 10);
            PemuEmoteSet(task, 3, 180);
            w->bhvCountA = PemuRandRange(20, 79);
            w->bhvState = 2;
        }
        return 0;
    case 2:
        if (--w->bhvCountA <= 0) {
            PemuMotionTo(task, 100, 10);
            w->bhvState = 3;
        }
        return 0;
    case 3:
        w->motion.stepScale = 1.5f;
        // State 3 repeats until the value returned by the turn is below 256, about 1.4 degrees if
        // 65536 is a full circle. The count set here is not used by state 4; it is the wait that
        // state 5 runs down, with or without the greeting between.
        if (MoveWorkTurnToPlayer(task, 0, 768) < 256) {
            PemuEmoteSet(task, 1, 60);
            w->bhvCountA = PemuRandRange(20, 39);
            if (PemuRand() < 0.7f) {
                PemuMotionTo(task, 492, 10);
                PemuEyes(task, 4);
                PemuSound(task, 24601);
                w->bhvState = 4;
            } else {
                w->bhvState = 5;
            }
        }
        return 0;
    case 4:
        if (PemuMotionEnded(task)) w->bhvState = 5;
        return 0;
    default:
        if (--w->bhvCountA <= 0) PemuBehaviorSet(task, PemuBhvRunToPlayer, -1);
        return 0;
    }
}

namespace {
// The first frame of a run: motion 118 (below sprint), 119 (below 0.6) or 106, eyes 4, mouth 1
// (40%) or 3, the mark for 120 frames.
void RunStart(Task* task, f32 sprint, s32 mark) {
    // One roll is cut at two bounds, so 106 always keeps 40% and `sprint` only divides the rest.
    // With 0.2 it is 20% for 118 and 40% for 119; with 0.15 it is 15% and 45%.
    const f32 r = PemuRand();
    PemuMotionFace(task, r < sprint ? 118 : r < 0.6f ? 119 : 106, 10, 4, PemuRand() < 0.4f ? 1 : 3);
    PemuEmoteSet(task, mark, 120);
}
} // namespace

s32 PemuBhvRunToPlayer(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (w->bhvState == 0) {
        RunStart(task, 0.2f, 4);
        w->bhvState = 1;
    }
    const TaskData1* p = Player1();
    if (!p || !m) return 1;
    // The goal is copied again on each frame, so the run follows a player who keeps moving.
    m->goal = p->pos;
    // The count is raised before the test, so the first chance to stumble comes on frame 100 and
    // not at once. It is a 10% chance on every 100th frame.
    if (++w->bhvCountA % 100 == 0 && PemuRand() < 0.1f) {
        PemuBehaviorSet(task, PemuBhvStumble, -1);
        return 0;
    }
    if (MoveWorkGoalDistance(task) < 8.0f) return 1;
    MoveWorkTurnToGoal(task, 256);
    // The stat adds a hundredth of a percent of speed per point: 0 pushes by 0.05, 1000 by 0.055
    // and 2000 by 0.06.
    PemuPushAlongYaw(task, 0.05f * (1.0f + 0.0001f * static_cast<f32>(PemuStatEffective(task, 2))));
    return 0;
}

// ---- The ball ----
s32 PemuCheckBall(Task* task) {
    PemuSlot* s = PemuSlotOf(task);
    Task* ball = AlBallTask;
    if (!AlBallMoving || !ball || !s || s->needs[4] <= 4000 || Running(task) == PemuBhvBallChase) return 0;
    const KZS_VECTOR& a = ball->data1->pos;
    const KZS_VECTOR& b = task->data1->pos;
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    if (!(dx * dx + dy * dy + dz * dz < 2500.0f)) return 0;
    s->needs[4] -= 2000;
    PemuBehaviorSet(task, PemuBhvBallChase, -1);
    return 1;
}

// Chases until one of several ends: the ball is gone, has status bit 0x8000 or lies in water, the
// time is up, or the needs say stop. Each test is skipped once `end` is set, so all of these reach
// the common clean-up of the world entry at the bottom.
s32 PemuBhvBallChase(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    PemuSlot* s = w->slot;
    if (w->bhvState == 0) {
        RunStart(task, 0.15f, 1);
        w->bhvCountA = 0;
        w->bhvState = 1;
    }
    bool end = !m || !AlBallTask;
    if (!end) {
        const TaskData1* b = AlBallTask->data1;
        // Aims slightly past the ball as seen from the garden's origin: a ball at x = 100 gives a
        // goal at 102. The shift shrinks to nothing near the origin.
        m->goal = {b->pos.x * 1.02f, b->pos.y, b->pos.z * 1.02f};
        end = (b->status & 0x8000) != 0;
    }
    if (!end) {
        if (++w->bhvCountA % 100 == 0 && PemuRand() < 0.15f) {
            PemuBehaviorSet(task, PemuBhvStumble, -1);
            return 0;
        }
        if (AlBallInWater) {
            PemuEmoteSet(task, 5, 240);
            end = true;
        }
    }
    if (!end) {
        MoveWorkTurnToGoal(task, 384);
        PemuPushAlongYaw(task, 0.028f + 0.000007f * static_cast<f32>(PemuStatEffective(task, 2)));
        // The needs move only on a need tick: need 6 rises by 300 up to 10000 and need 4 falls by
        // 100 down to 0. The limits are applied before the values go back into 16 bits.
        if (PemuNeedTickTake(task)) {
            s->needs[6] = static_cast<u16>(s->needs[6] + 300 > 10000 ? 10000 : s->needs[6] + 300);
            s->needs[4] = static_cast<u16>(s->needs[4] < 100 ? 0 : s->needs[4] - 100);
        }
        // Goes on only while all three hold. With need 4 at 3000, for example, 20 ticks leave 1000
        // and the chase continues, while the 21st leaves 900 and ends it, unless need 6 has passed
        // 7000 first.
        end = !(w->bhvCountA <= 3000 && s->needs[4] > 999 && s->needs[6] <= 7000);
    }
    if (!end) return 0;
    if (ALW_Entry* e = ALW_EntryOf(task)) {
        e->state = 0;
        e->partner = nullptr;
        e->linkId = -1;
    }
    return 1;
}

// ---- Greeting, sulking, seeking, pestering and mischief ----
void PemuCandPlayerMood(Task* task, f32* best) {
    if (!PemuSeenPlayer(task)) return;
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    const s32 l = Like(s);
    const s32 a = CharWord(s, 2);
    const s32 m = CharWord(s, 4);
    const f32 v = s->needs[5];
    if (w->cooldowns[2] == 0) {
        if (l >= 0 && (m < 2 || a > 300)) {
            const f32 score = PemuScoreJitter(PemuScoreRamp(v, 1000.0f) * 0.99f);
            if (score > *best) {
                PemuCandWin(task, PemuBhvCheer, score, best);
                PemuBehaviorAppend(task, PemuBhvMeetPlayer);
            }
        } else if (l < -20 && a > 300) {
            const f32 score = PemuScoreJitter(PemuScoreRamp(v, 1000.0f) * 0.99f);
            if (score > *best) {
                PemuCandWin(task, PemuBhvSulkAtPlayer, score, best);
                PemuBehaviorAppend(task, PemuBhvMeetPlayer);
            }
        }
    }
    if (w->cooldowns[0] == 0) {
        if (l > 60 && a > 100) {
            const f32 score = PemuScoreJitter(PemuScoreRamp(v, 5000.0f) * 0.99f);
            if (score > *best) PemuCandWin(task, PemuBhvSeekPlayer, score, best);
        } else if (PemuIsDarkKind(task) && l < -60 && a > 100 && s->personality[2] > 30) {
            const f32 score = PemuScoreJitter(PemuScoreRamp(v, 5000.0f) * 0.99f);
            if (score > *best) {
                // Pestering spends this value by 10 a kick and stops below 10, so filling it to
                // 200 pays for 20 kicks.
                s->emotions[1] = 200;
                PemuCandWin(task, PemuBhvPester, score, best);
            }
        }
    }
}

// For the dark kind only, and only with personality 1 at 30 or less and emotion 1 above 80. If a
// disliked player is in sight, the choice is between snickering followed by pestering, and
// sulking; the function then returns, so the general snicker below is for when no such player is
// seen.
void PemuCandMischief(Task* task, f32* best) {
    if (!PemuIsDarkKind(task)) return;
    PemuSlot* s = PemuSlotOf(task);
    if (s->personality[1] > 30 || s->emotions[1] <= 80) return;
    const f32 e = s->emotions[1];
    const s32 k = s->personality[2];
    if (PemuSeenPlayer(task) && Like(s) < 0) {
        if (k > 30 && PemuRand() < 0.7f) {
            const f32 score = PemuScoreJitter(PemuScoreRamp200(e, 80.0f) * 0.99f);
            if (score > *best) {
                PemuCandWin(task, PemuBhvSnicker, score, best);
                PemuBehaviorAppend(task, PemuBhvPester);
            }
        } else if (k > -50) {
            const f32 score = PemuScoreJitter(PemuScoreRamp200(e, 80.0f) * 0.99f);
            if (score > *best) PemuCandWin(task, PemuBhvSulkAtPlayer, score, best);
        }
        return;
    }
    // A straight line over personality 2: k = 100 scores 1.0, k = 0 scores 0.85 and k = -100
    // scores 0.7.
    const f32 score = 1.0f - static_cast<f32>(100 - k) * 0.005f * (1.0f - 0.7f);
    if (score > *best) PemuCandWin(task, PemuBhvSnicker, score, best);
}

s32 PemuBhvCheer(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        if (w->slot->alignment > 0.5f) {
            PemuMotionTo(task, 396, 20);
            PemuSound(task, 24721);
        } else {
            PemuMotionTo(task, 397, 20);
        }
        PemuEyes(task, 4);
        PemuMouth(task, 3);
        w->bhvState = 1;
    }
    return ++w->bhvCountA >= 200 ? 1 : 0;
}

// Done in a single frame. As a routine of its own it can be queued behind the cheer or the sulk,
// so that the meeting is recorded after the reaction and not when the candidate wins.
s32 PemuBhvMeetPlayer(Task* task) {
    PemuCharMeet(task);
    return 1;
}

s32 PemuBhvSulkAtPlayer(Task* task) {
    if (!PemuPoseOpen(task, 447, 20, 1, 4)) return PemuMotionEnded(task);
    PemuSound(task, 24681);
    return 0;
}

namespace {
// The player's company cheers the creature: joy up by 10 (200 at most).
void Cheer(PemuSlot* s) {
    s->emotions[0] = static_cast<u8>(Clamp(s->emotions[0] + 10, 0, 200));
}

// Above `bound` joy the want of the player falls by 6000: 1 (the seeking is over).
bool Satisfied(PemuSlot* s, s32 bound) {
    if (s->emotions[0] <= bound) return false;
    s->needs[5] = static_cast<u16>(Clamp(s->needs[5] - 6000, 0, 10000));
    return true;
}
} // namespace

// Works in turns with PemuBhvCuddle: reaching the player adds joy and queues a cuddle followed by
// another search. Joy is tested only on the opening frame, so a search already under way ends by
// arrival, by the limit of 1000 frames or by the loss of the player.
s32 PemuBhvSeekPlayer(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    if (PemuPoseOpen(task, 117, 10, 4, 3) && Satisfied(s, 180)) return 1;
    if (++w->bhvCountA > 1000 || !Player1()) return 1;
    if (WalkToPlayer(task, 5.0f)) {
        Cheer(s);
        PemuBehaviorSetList(task, {PemuBhvCuddle, PemuBhvSeekPlayer});
    }
    return 0;
}

// Each finished cuddle within 5 units adds 10 joy, and clearing bhvState opens the pose again for
// the next one. If joy is 110 on arrival, three cuddles bring it to 140, which is not yet above
// the bound, and the fourth ends the routine at 150. A player who has moved off is sought again.
s32 PemuBhvCuddle(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    if (PemuPoseOpen(task, 400, 20, 3, 3) || !PemuMotionEnded(task)) return 0;
    if (PlayerDistance2(task) < 25.0f) {
        Cheer(s);
        w->bhvState = 0;
        return Satisfied(s, 140) ? 1 : 0;
    }
    PemuBehaviorSet(task, PemuBhvSeekPlayer, -1);
    return 0;
}

s32 PemuBhvSnicker(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (PemuPoseOpen(task, 515, 20, 10, MockMouthOf(task))) w->bhvCountA = PemuRandRange(180, 480);
    // The count runs downward, so the sound has its 50% chance where it passes a multiple of 150:
    // a start of 320 gives one at 300 and one at 150.
    if (w->bhvCountA % 150 == 0 && PemuRand() < 0.5f) {
        const f32 r = PemuRand();
        PemuSound(task, r < 0.33f ? 24677 : r < 0.66f ? 24678 : 24680);
    }
    return --w->bhvCountA <= 0 ? 1 : 0;
}

// Follows the player and kicks on reaching 5 units, then queues itself again behind the kick, so
// the chain lasts until emotion 1 is below 10. Beyond 10 units it gives way to a snicker, and
// nothing is queued to bring the pestering back.
s32 PemuBhvPester(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    PemuPoseOpen(task, 125, 10, 10, MockMouthOf(task));
    if (s->emotions[1] < 10) return 1;
    PemuNeedTickTake(task);
    if (++w->bhvCountA > 1000 || !Player1()) return 1;
    if (WalkToPlayer(task, 5.0f)) {
        s->emotions[1] = static_cast<u8>(Clamp(s->emotions[1] - 10, 0, 200));
        const f32 r = PemuRand();
        // One roll picks the kick: 35% A, 35% D, 20% B and 10% C.
        PemuBehaviorSet(task, r < 0.35f ? PemuBhvKickA : r < 0.7f ? PemuBhvKickD : r < 0.9f ? PemuBhvKickB : PemuBhvKickC, -1);
        PemuBehaviorAppend(task, PemuBhvPester);
        if (PemuRand() < 0.6f) PemuSound(task, 24687 + (static_cast<s32>(PemuRand() * 4.0f) & 3));
        return 0;
    }
    if (PlayerDistance2(task) > 100.0f) PemuBehaviorSet(task, PemuBhvSnicker, -1);
    return 0;
}

namespace {
s32 Kick(Task* task, s32 motion) {
    // The opening frame returns 0 without asking whether the motion has ended; that question is
    // put only from the next frame on.
    if (PemuPoseOpen(task, motion, 20, 10, MockMouthOf(task))) return 0;
    return PemuMotionEnded(task);
}
} // namespace

s32 PemuBhvKickA(Task* task) {
    return Kick(task, 441);
}
s32 PemuBhvKickB(Task* task) {
    return Kick(task, 451);
}
s32 PemuBhvKickC(Task* task) {
    return Kick(task, 443);
}
s32 PemuBhvKickD(Task* task) {
    return Kick(task, 445);
}

// ---- Held ----
namespace {
bool HeldFamily(PemuBhvRoutine r) {
    return r == PemuBhvHeldStart || r == PemuBhvHeldHappy || r == PemuBhvHeldCalm || r == PemuBhvHeldDislike ||
           r == PemuBhvHeldSleepy;
}
// Words 0 and 1 of the move work's owner32 carry the hold from frame to frame: this one the yaw,
// HeldAim the yaw it turns toward. Nothing else may use the two words while the creature is held.
s32& HeldYaw(MoveWork* m) {
    return reinterpret_cast<s32&>(m->owner32[0]);
}
s32& HeldAim(MoveWork* m) {
    return reinterpret_cast<s32&>(m->owner32[1]);
}
s32 AngleStep(s32 from, s32 to, s32 step) {
    // The cast to 16 bits takes the shorter way round the circle: from 0xF000 to 0x4000 the
    // difference becomes +0x5000, so the yaw climbs through zero. Within one step it lands exactly
    // on the target, so it cannot swing around it.
    const s16 d = static_cast<s16>(to - from);
    if (d > step) return from + step;
    if (d < -step) return from - step;
    return to;
}
bool OfferedStand() {
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (!pw) return false;
    // The count is limited to 0..8 before it is used as an index into the offers.
    const s32 n = pw->offerCount < 0 ? 0 : pw->offerCount > 8 ? 8 : pw->offerCount;
    for (s32 i = 0; i < n; ++i)
        if (pw->offer[i] == 20) return true;
    return false;
}
} // namespace

// Sets up a hold when status bit 0x8000 appears. The HeldFamily test keeps it from starting over
// while any of the held routines runs, which would reset the yaw and open the popup again.
s32 PemuCheckHeld(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (HeldFamily(Running(task)) || !(w->common.status & 0x8000) || !m) return 0;
    const TaskData1* p = Player1();
    const s32 py = p ? p->ang[1] : 0;
    // The player's yaw is added here and PemuHeldStep subtracts the current one again, so the
    // stored value must stay a sum of the two. If the player has not turned, the first step shows
    // the creature's own yaw less 4000.
    HeldYaw(m) = py + w->common.ang[1] - 4000;
    s32 toPlayer = w->common.ang[1];
    if (p)
        toPlayer = kzFloatToInt(std::atan2(p->pos.x - w->common.pos.x, p->pos.z - w->common.pos.z) *
                                (32768.0f / 3.14159265f));
    const s16 off = static_cast<s16>(w->common.ang[1] - toPlayer);
    // A creature facing within a quarter turn of the player gets 0xC000 as its aim, one facing
    // away gets 0x4000.
    HeldAim(m) = (off > -0x4000 && off < 0x4000) ? 0xC000 : 0x4000;
    MoveStill(task);
    PemuBehaviorSet(task, PemuBhvHeldStart, -1);
    PemuParamPopupOpenInGarden(task);
    return 1;
}

// Runs for one call and hands over to the real held routine. With need 1 at 501 or more that is
// the sleepy one; otherwise a liking above 50 is happy, -50 to 50 calm and lower dislike.
s32 PemuBhvHeldStart(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    PemuBhvRoutine next;
    if (s->needs[1] < 501) {
        const s32 l = Like(s);
        next = l > 50 ? PemuBhvHeldHappy : l >= -50 ? PemuBhvHeldCalm : PemuBhvHeldDislike;
        // Attachment is gained only when emotion 6 is below 10. PemuHeldStep keeps it at 200
        // during a hold, so picking the creature up again at once earns nothing.
        if (s->emotions[6] < 10) PemuAttachmentAdd(task, 1, 0.0333f);
    } else {
        next = PemuBhvHeldSleepy;
    }
    w->flags &= ~PEMU_FLAG_COLLI;
    // The queue entry is replaced without the behaviour-change clean-up (the hold goes on).
    w->queue.routines[w->queue.index & 15] = next;
    w->bhvState = 0;
    return PemuHeldStep(task);
}

// The shared frame of the held routines: it turns the creature while status bit 0x8000 is set and
// sorts out the release once it is clear. It may replace the running behaviour, so a caller must
// not assume that its own routine is still the current one afterwards.
s32 PemuHeldStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m) return 0;
    m->push.y -= m->gravity;
    w->slot->emotions[6] = 200;
    const TaskData1* p = Player1();
    if (w->common.status & 0x8000) {
        const s32 py = p ? p->ang[1] : 0;
        w->common.ang[1] = (HeldYaw(m) - py) & 0xFFFF;
        HeldYaw(m) = AngleStep(HeldYaw(m), HeldAim(m), 2048);
        MoveStill(task);
        // Counter B belongs to this step, while the held routines use counter A for their poses.
        // Roughly every 600 frames need 2 is compared and the mood drops by one stage at most: a
        // happy creature with need 2 at 10000 turns calm, then to dislike, and only at a third
        // check breaks free, and that in garden areas 1 to 3 alone.
        if (++w->bhvCountB > 600) {
            w->bhvCountB = 0;
            const s32 n = w->slot->needs[2];
            // A reference into the queue: assigning to r swaps the running routine in place, and
            // bhvState = 0 makes the new one open its pose.
            PemuBhvRoutine& r = w->queue.routines[w->queue.index & 15];
            if (n > 9999 && r == PemuBhvHeldDislike && GardenArea >= 1 && GardenArea <= 3) {
                if (p) PlayerDropHeld(0, PlayerData1Tbl[0]);
                PemuParamPopupClose(task);
                PemuBehaviorSet(task, PemuBhvIdle, -1);
            } else if (n > 8000 && r == PemuBhvHeldCalm) {
                r = PemuBhvHeldDislike;
                w->bhvState = 0;
            } else if (n > 5000 && r == PemuBhvHeldHappy) {
                r = PemuBhvHeldCalm;
                w->bhvState = 0;
            }
        }
        return 0;
    }
    PemuParamPopupClose(task);
    // With pad input on, the player let go: an offer of 20 means the creature is set down and
    // idles, anything else is a drop. With input off it gets a small hop instead.
    if (PadInputOn) {
        if (OfferedStand()) {
            PemuBehaviorSet(task, PemuBhvIdle, -1);
            MoveStill(task);
        } else {
            PemuBehaviorSet(task, PemuBhvDropped, -1);
        }
        HeldAim(m) = 0;
        w->flags |= PEMU_FLAG_COLLI;
        return 0;
    }
    w->common.pos.y += 2.0f;
    const f32 vx = m->velocity.x, vz = m->velocity.z;
    const f32 len = std::sqrt(vx * vx + vz * vz);
    // Keeps the direction of travel but fixes the speed at 0.2: a velocity of 3 and 4 becomes 0.12
    // and 0.16. The length test avoids dividing by zero for a creature at rest.
    m->velocity = {len > 0.0f ? 0.2f * vx / len : 0.0f, 0.87f, len > 0.0f ? 0.2f * vz / len : 0.0f};
    PemuBehaviorSet(task, PemuBhvPause, -1);
    return 0;
}

namespace {
// A held reaction's first frame: the creature stops colliding and its count starts at 0.
void HeldOpen(PemuWork* w) {
    if (w->bhvState != 0) return;
    w->flags &= ~PEMU_FLAG_COLLI;
    w->bhvState = 1;
    w->bhvCountA = 0;
}

// 1 when the held reaction's count has run out (a new pose is due).
bool HeldTurn(PemuWork* w) {
    HeldOpen(w);
    return w->bhvCountA <= 0;
}

// The calm held pose with the creature's own face.
void HeldRest(Task* task) {
    PemuMotionTo(task, 257, 0);
    PemuMouthDefault(task);
    PemuEyes(task, PemuFaceOf(task)->eyeDefault);
}
} // namespace

// A new pose is drawn each time counter A runs out: 25% rest, 15% each for 258, 259 and 261, and
// 30% for 263. The resting pose comes after the happy face is set and replaces it with the
// creature's own.
s32 PemuBhvHeldHappy(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (HeldTurn(w)) {
        PemuEyes(task, 4);
        PemuMouth(task, PemuRand() < 0.5f ? 5 : 3);
        w->bhvCountA = PemuRandRange(140, 320);
        const f32 r = PemuRand();
        if (r < 0.25f) {
            HeldRest(task);
            w->bhvCountA = PemuRandRange(200, 380);
        } else {
            PemuMotionTo(task, r < 0.4f ? 258 : r < 0.55f ? 259 : r < 0.7f ? 261 : 263, 0);
        }
    }
    --w->bhvCountA;
    return PemuHeldStep(task);
}

s32 PemuBhvHeldCalm(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        w->flags &= ~PEMU_FLAG_COLLI;
        PemuMotionTo(task, 257, 0);
        w->bhvState = 1;
    }
    return PemuHeldStep(task);
}

s32 PemuBhvHeldDislike(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (HeldTurn(w)) {
        PemuEyes(task, 1);
        PemuMouth(task, 4);
        const f32 r = PemuRand();
        if (r < 0.3f) {
            HeldRest(task);
        } else {
            PemuMotionTo(task, r < 0.5f ? 265 : r < 0.6f ? 266 : r < 0.7f ? 267 : r < 0.8f ? 268 : r < 0.9f ? 269 : 270, 0);
        }
        w->bhvCountA = PemuRandRange(100, 240);
        if (PemuRand() < 0.4f) {
            const f32 c = PemuRand();
            PemuSound(task, c < 0.33f ? 24647 : c < 0.66f ? 24648 : 24649);
        }
    }
    --w->bhvCountA;
    return PemuHeldStep(task);
}

// Need 1 falls by 2 on each frame of the hold, so a creature that starts at 501 has slept it off
// after 251 frames.
s32 PemuBhvHeldSleepy(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    HeldOpen(w);
    if (w->bhvCountA-- <= 0) {
        PemuMotionTo(task, 257, 0);
        PemuEyes(task, 9);
        PemuEmoteSet(task, 5, 360);
        w->bhvCountA = 400;
    }
    s->needs[1] = static_cast<u16>(s->needs[1] > 2 ? s->needs[1] - 2 : 0);
    const s32 r = PemuHeldStep(task);
    // PemuHeldStep may just have switched to another behaviour. Returning 1 is therefore limited
    // to the case where this routine is still running, or the end would be reported for the new
    // one.
    return s->needs[1] == 0 && Running(task) == PemuBhvHeldSleepy ? 1 : r;
}

// ---- Struck and dropped ----
namespace {
void HeadwearFallOff(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    const s32 kind = w->slot->lookD[0];
    if (kind == 0) return;
    // A free garden record is needed before anything is created; when there is none the headwear
    // stays on.
    GardenItemRecord* rec = GardenItemRecordFree(ALW_CAT_HEADWEAR);
    if (!rec) return;
    const MoveWork* m = MoveWorkOf(task);
    const KZS_VECTOR v = m ? m->velocity : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    // Worn until it lies in the garden: a headwear that cannot be made an object stays on.
    if (ALO_ObakeHeadCreate(kind, &w->common.pos, static_cast<s32>(PemuRand() * 65536.0f), &v, rec))
        w->slot->lookD[0] = 0;
}
// Turns the creature to face the way it flies: x = 1, z = 0 gives 16384, and x = -1 gives 49152
// after the mask. With no horizontal velocity there is no direction, so the old yaw stays.
void YawToVelocity(Task* task) {
    const MoveWork* m = MoveWorkOf(task);
    if (!m || (m->velocity.x == 0.0f && m->velocity.z == 0.0f)) return;
    PemuWorkOf(task)->common.ang[1] =
        kzFloatToInt(std::atan2(m->velocity.x, m->velocity.z) * (32768.0f / 3.14159265f)) & 0xFFFF;
}
// Shared by the knock-down and the drop. State 3 is in both the one that only counts the 180 to
// 300 frames on the ground before the routine ends.
void Landing(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuMotionTo(task, 159, 15);
    w->bhvCountA = PemuRandRange(180, 300);
    PemuEmoteSet(task, 5, 150);
    w->bhvState = 3;
}
} // namespace

s32 PemuCheckPlayerHit(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    const PemuBhvRoutine r = Running(task);
    if (r == PemuBhvKnockedDown || r == PemuBhvEvolve || r == PemuBhvDeath || !(w->common.status & 0x4)) return 0;
    // The hit bit is cleared before the hitter is looked up, so one hit is handled once even if no
    // hitter is found. During a knock-down, an evolution or a death the function returns earlier
    // and the bit stays set.
    w->common.status &= ~0x4;
    ColliHitCursorReset();
    const ColliHit* h = ColliHitOnShapeByPlayer(task, 1);
    Task* hitter = h ? h->other : nullptr;
    if (!hitter || !hitter->data1) return 0;
    f32 dx = w->common.pos.x - hitter->data1->pos.x, dz = w->common.pos.z - hitter->data1->pos.z;
    const f32 len = std::sqrt(dx * dx + dz * dz);
    dx = len > 0.0f ? dx / len : 0.0f;
    dz = len > 0.0f ? dz / len : 0.0f;
    // Thrown away from the hitter at 0.8 and up at 1.5: offsets of 3 and 4 give 0.48 and 0.64.
    // This has to come before HeadwearFallOff, which passes the velocity on to the headwear, and
    // the knock-down's first frame reads it to set the yaw.
    if (MoveWork* m = MoveWorkOf(task)) m->velocity = {0.8f * dx, 1.5f, 0.8f * dz};
    PemuBehaviorSet(task, PemuBhvKnockedDown, -1);
    HeadwearFallOff(task);
    return 1;
}

s32 PemuBhvKnockedDown(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        YawToVelocity(task);
        PemuEyes(task, 1);
        PemuEmoteSet(task, 5, 150);
        PemuAttachmentAdd(task, -30, -0.1f);
        PemuCharFearAdd(task, 50);
        EmotionsUp(w->slot);
        if (PemuRand() < 0.5f) {
            PemuMotionTo(task, 62, 15);
            w->bhvState = 1;
        } else {
            PemuMotionTo(task, 271, 15);
            w->bhvState = 2;
        }
        return 0;
    case 1:
        if (!(w->common.status & 0x1)) {
            // Tumbles forward by 1024 a frame, a full turn in 64 frames, until the ground bit 0x1
            // is set. The pitch is then zeroed so that the creature does not lie at a slant.
            w->common.ang[0] = (w->common.ang[0] + 1024) & 0xFFFF;
            return 0;
        }
        w->common.ang[0] = 0;
        Landing(task);
        w->bhvState = 2; // passes once more through the landing
        return 0;
    case 2:
        if (w->common.status & 0x1) Landing(task);
        return 0;
    default:
        return --w->bhvCountA <= 0 ? 1 : 0;
    }
}

// A milder knock-down: attachment falls by 5 instead of 30 and fear rises by 10 instead of 50. It
// goes straight to state 2, the falling state, so that Landing can move it on to 3.
s32 PemuBhvDropped(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        YawToVelocity(task);
        PemuEyes(task, 1);
        PemuEmoteSet(task, 5, 150);
        PemuMotionTo(task, 271, 15);
        PemuAttachmentAdd(task, -5, -0.0667f);
        PemuCharFearAdd(task, 10);
        EmotionsUp(w->slot);
        w->bhvState = 2;
        return 0;
    }
    if (w->bhvState == 2) {
        const MoveWork* m = MoveWorkOf(task);
        // Tested on each frame of the fall; once the headwear is off its kind is 0 and further
        // calls do nothing.
        if (m && (m->flags & 0x800)) HeadwearFallOff(task);
        if (w->common.status & 0x1) Landing(task);
        return 0;
    }
    return --w->bhvCountA <= 0 ? 1 : 0;
}

// ---- Stroked and startled ----
namespace {
bool HandTouches(Task* task) {
    return ColliFirstHitOnShapeByTag(task, 1, 2) != nullptr;
}
} // namespace

// Only a creature on the ground responds. The stroked routine and the grumpy one it can turn into
// are among those excluded, so a hand that keeps touching does not restart the reaction.
s32 PemuCheckStroked(Task* task) {
    const PemuBhvRoutine r = Running(task);
    if (r == PemuBhvStroked || r == PemuBhvGrumpy || r == PemuBhvWail || r == PemuBhvSulk || r == PemuBhvCry) return 0;
    if (!(PemuWorkOf(task)->common.status & 0x1) || !HandTouches(task)) return 0;
    PemuBehaviorSet(task, PemuBhvStroked, -1);
    return 1;
}

// States 0 and 1 bring the creature into position, 2 is the stroking itself, 3 a short tail of 12
// frames and 4 the fading after the hand has left. A creature with need 1 at 501 or more turns
// grumpy instead of going on to 2.
s32 PemuBhvStroked(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    switch (w->bhvState) {
    case 0: {
        PemuColliShape1Mark(task);
        const s32 p = PemuPosture(task);
        PemuMotionTo(task, p == 1 || p == 3 ? 62 : p == 2 ? 42 : 0, 20);
        if (s->emotions[6] < 10) PemuAttachmentAdd(task, 1, 0.05f);
        w->bhvState = 1;
        return 0;
    }
    case 1:
        if (!PemuMotionEnded(task)) return 0;
        if (s->needs[1] < 501) {
            const s32 p = PemuPosture(task);
            const bool half = PemuRand() < 0.5f;
            PemuMotionTo(task, p == 1 || p == 2 ? (half ? 65 : 66) : (half ? 250 : 252), 20);
            w->bhvState = 2;
            w->bhvCountA = 10;
            if (PemuRand() < 0.3f) PemuSound(task, PemuRand() < 0.5f ? 24692 : 24693);
        } else {
            PemuBehaviorSet(task, PemuBhvGrumpy, -1);
        }
        return 0;
    case 2:
        // Counter A falls only on frames where the motion has ended, so it counts ten ends of the
        // motion and not ten frames.
        if (PemuMotionEnded(task) && --w->bhvCountA <= 0) {
            PemuColliBodyOff(task);
            w->bhvState = 3;
            w->bhvCountA = 0;
            return 0;
        }
        if (s->emotions[6] > 100) {
            PemuEyes(task, 3);
            PemuMouth(task, 3);
        }
        // Emotion 6 starts to rise on the fourth frame, by 1 a frame up to 200. Above 100 the face
        // changes to the pleased one.
        if (++w->bhvCountB > 3 && s->emotions[6] < 200) ++s->emotions[6];
        if (!HandTouches(task)) {
            PemuMotionTo(task, PemuPosture(task) == 1 ? 12 : 1, 20);
            w->bhvCountA = 0;
            w->bhvCountB = 0;
            w->bhvState = 4;
        }
        return 0;
    case 3:
        return ++w->bhvCountA > 11 ? 1 : 0;
    default:
        // After 15 frames emotion 6 falls by 1 a frame, and the routine ends at 9: from 100 that
        // takes 106 frames. This also brings it below the 10 at which a new stroke or hold earns
        // attachment again.
        if (++w->bhvCountB > 15 && s->emotions[6] > 0) --s->emotions[6];
        return s->emotions[6] <= 9 ? 1 : 0;
    }
}

s32 PemuCheckStartle(Task* task) {
    if (Running(task) == PemuBhvStartled) return 0;
    ColliHitCursorReset();
    if (!ColliHitByTag(task, AL_FIELD_STARTLE)) return 0;
    // PemuBhvStartled returns 0 on all its paths and so never reports its own end; unlike the
    // other behaviours set in this code, it is given 500 here instead of -1.
    PemuBehaviorSet(task, PemuBhvStartled, 500);
    return 1;
}

s32 PemuBhvStartled(Task* task) {
    if (PemuPoseOpen(task, 568, 0, 1, 8)) {
        PemuEmoteSet(task, 5, 300);
        PemuSound(task, PemuRand() < 0.5f ? 24617 : 24685);
    }
    if (PemuOnGround(task)) {
        MoveWork* m = MoveWorkOf(task);
        // On the ground the speed loses a tenth each frame, so about 35% of it is left after ten
        // frames and the creature slides to a halt.
        m->velocity.x *= 0.9f;
        m->velocity.y *= 0.9f;
        m->velocity.z *= 0.9f;
    }
    return 0;
}
