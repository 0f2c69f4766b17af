// The creature's moods: yawning, dozing, sleeping and waking grumpy; naps, rests and going after
// a wanted fruit; ailments; fright, crying, tantrums and joy.
#include <cmath>

#include "src/OBJECT/ef_spark.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_math.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
// n + int(rand x (m - n + 1)): a whole number from n to m.

s32 ClampNeed(s32 v) {
    return v < 0 ? 0 : v > 10000 ? 10000 : v;
}

// The sum is formed in s32 before narrowing, so a negative delta can't wrap the u16: 1000 - 1500
// is stored as 0, and 9000 + 1500 as 10000.
void NeedAdd(u16& need, s32 delta) {
    need = static_cast<u16>(ClampNeed(need + delta));
}

// Same scheme for the u8 emotions, whose ceiling is 200: 195 + 10 gives 200, 5 - 10 gives 0.
void EmotionAdd(u8& e, s32 delta) {
    const s32 v = e + delta;
    e = static_cast<u8>(v < 0 ? 0 : v > 200 ? 200 : v);
}

// Tears and sleep bubbles: in the frames whose count modulo 8 is below 4, one drop from each side
// point, 0.2 below it, moving off with a tenth of the point's direction and 0.1 upward.
void SideDrops(Task* task, s32 count) {
    if ((count & 7) >= 4) return;
    const PemuLook* l = PemuLookOf(task);
    for (s32 i = 0; i < 2; ++i) {
        const KZS_VECTOR& p = l->sidePoint[i];
        const KZS_VECTOR& d = l->sideDir[i];
        const KZS_VECTOR at = {p.x, p.y - 0.2f, p.z};
        const KZS_VECTOR v = {d.x * 0.1f, d.y * 0.1f + 0.1f, d.z * 0.1f};
        DropParticleSpawn(&v, &at, 0.3f);
    }
}

} // namespace

// Both ends can be drawn, hence the + 1. For 3 and 12 the span is 10, so a draw of 0.95 adds 9 and
// gives 12. The result stays within m as long as PemuRand stays below 1.
s32 PemuRandRange(s32 n, s32 m) {
    return n + static_cast<s32>(PemuRand() * static_cast<f32>(m - n + 1));
}

void PemuFollowUpClear(PemuWork* w) {
    w->followUp = 0;
    w->followUpArg = 0;
}

// The shared last step of a contest: a PemuCand routine works out its score, compares it with
// *best and calls this when it is higher, so a later winner replaces an earlier one. Callers that
// want a second behaviour append it after this call, not before.
void PemuCandWin(Task* task, PemuBhvRoutine routine, f32 score, f32* best) {
    PemuBehaviorSet(task, routine, -1);
    *best = score;
    PemuFollowUpClear(PemuWorkOf(task));
}

// Sets the horizontal push along the facing direction and leaves push.y alone. Off the ground, or
// without move work, nothing is written. Yaw 0 pushes along +z.
void PemuPushAlongYaw(Task* task, f32 speed) {
    MoveWork* m = MoveWorkOf(task);
    if (!m || !(m->flags & MOVE_ON_GROUND)) return;
    const s32 yaw = PemuWorkOf(task)->common.ang[1];
    m->push.x = AlSin16(yaw) * speed;
    m->push.z = AlCos16(yaw) * speed;
}

namespace {
// Null when the player task or its data1 is missing, so callers must test the result before
// reading a position.
const KZS_VECTOR* PlayerPos() {
    Task* p = PlayerTaskTbl[0];
    return p && p->data1 ? &p->data1->pos : nullptr;
}
} // namespace

// ---- Sleep, yawning and grumpiness ----
void PemuCandYawn(Task* task, f32* best) {
    // The score is a peak: it climbs from 0 at 6000 to 1 at 8000, then falls back to 0 at 9000.
    // Needs of 7000 and 8500 both give 0.5 before the 0.99 factor and the jitter. PemuCandSleep
    // starts at 8000, so sleep comes in as yawning fades.
    PemuWork* w = PemuWorkOf(task);
    const f32 n = w->slot->needs[0];
    f32 score = 0.0f;
    if (w->cooldowns[15] == 0 && n > 6000.0f) {
        if (n < 8000.0f) {
            score = (n - 6000.0f) / 2000.0f;
        } else if (n < 9000.0f) {
            score = 1.0f - (n - 8000.0f) / 1000.0f;
        }
        if (score != 0.0f) score = PemuScoreJitter(score * 0.99f);
    }
    // The higher the need, the shorter the wait. With n = 7000 and a draw of 0.5 this is 600 +
    // (0.5 + 0.3) * 1200 = 1560; the bounds are 600 and 3000.
    w->cooldowns[15] = 600 + static_cast<s32>((PemuRand() + (10000.0f - n) / 10000.0f) * 2400.0f * 0.5f);
    if (*best < score) PemuCandWin(task, PemuBhvYawn, score, best);
}

// Need 1 is what PemuSleepNeedStep builds up early in sleep and takes down at its end, so sleep
// broken off midway can leave it above 500 and make this candidate run.
void PemuCandGrumpy(Task* task, f32* best) {
    const f32 d = PemuSlotOf(task)->needs[1];
    f32 score = 0.0f;
    // The ramp fills the upper half of the score: a ramp value of 0.2 gives 0.6 before jitter.
    if (d > 500.0f) score = PemuScoreJitter(PemuScoreRamp(d, 500.0f) * 0.5f + 0.5f);
    if (*best < score) PemuCandWin(task, PemuBhvGrumpy, score, best);
}

void PemuCandSleep(Task* task, f32* best) {
    PemuWork* w = PemuWorkOf(task);
    // A creature below the water surface doesn't fall asleep. Without move work there is no water
    // height to compare with, and the test is skipped.
    if (MoveWork* m = MoveWorkOf(task); m && w->common.pos.y < m->waterHeight) return;
    const f32 n = w->slot->needs[0];
    if (!(n > 8000.0f)) return;
    const f32 score = PemuScoreJitter(PemuScoreRamp(n, 8000.0f) * 0.99f);
    if (*best < score) PemuCandWin(task, PemuBhvSleepStart, score, best);
}

// A one-frame chooser: it hands over to another behaviour and returns 0, because 1 is how these
// routines report that they are finished.
s32 PemuBhvSleepStart(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // Deep sleep on the spot is set first as the default, so the early returns below need no
    // further work. The walk to a rest place replaces it when all three tests pass.
    PemuBehaviorSet(task, PemuBhvSleepDeep, -1);
    const PemuPerceptEntry* near = PemuNearestSeen(task, 3, 30.0f);
    if (!near) return 0;
    // The chance of walking there falls as personality[2] rises: 50% at 0, 20% at 100.
    if (!(PemuRand() > 0.5f + 0.003f * static_cast<f32>(w->slot->personality[2]))) return 0;
    if (!PemuIsRestPlace(near->registryEntry)) return 0;
    PemuWalkToTargetThen(task, near->registryEntry->task, PemuBhvTurnAroundC, PemuBhvSleepDeep);
    return 0;
}

// Works once per need tick, in three phases kept in bhvState2. Need 1 first climbs to 10000, then
// need 0 sinks to 0, then both sink. Starting with need 1 at 0 and need 0 at 9000, that takes 7
// ticks, 6 ticks, and then 3 ticks (6500, 3000, 0) until PemuRested can hold.
void PemuSleepNeedStep(Task* task) {
    if (!PemuNeedTickTake(task)) return;
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    switch (w->bhvState2) {
    case 0:
        NeedAdd(s->needs[1], 1500);
        if (s->needs[1] >= 10000) w->bhvState2 = 1;
        break;
    case 1:
        NeedAdd(s->needs[0], -1500);
        // Multiplying before dividing keeps the integer result exact: personality[7] of 0 gives
        // -300, and 100 gives -400.
        NeedAdd(s->needs[6], -300 * (300 + s->personality[7]) / 300);
        if (s->needs[0] == 0) w->bhvState2 = 2;
        break;
    default:
        NeedAdd(s->needs[0], -1500);
        NeedAdd(s->needs[1], -3500);
        break;
    }
}

// Both needs must be low. During the middle phase of PemuSleepNeedStep need 1 stands at 10000, so
// a low need 0 alone doesn't wake the creature.
s32 PemuRested(Task* task) {
    const PemuSlot* s = PemuSlotOf(task);
    return s->needs[0] < 1000 && s->needs[1] < 2000 ? 1 : 0;
}

namespace {
// States 0 and 1 get the creature down, 2 picks the sleeping motion, and 3 is the long quiet
// stretch. The even states 4 to 12 are interludes, and the odd state after each plays its closing
// motion and leads back to 2. States 15 and 16 wake it.
s32 SleepDeepStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0: {
        const s32 p = PemuPosture(task);
        w->bhvWord = 0;
        if (p == 0) {
            PemuMotionTo(task, 37, 0);
            w->bhvState = 1;
        } else if (p == 1 && w->slot->needs[6] > 7000 && PemuRand() < 0.5f) {
            PemuBehaviorSet(task, PemuBhvSleepDoze, -1);
            return 0;
        } else {
            w->bhvState = 2;
        }
        return 0;
    }
    case 1:
        if (PemuMotionEnded(task)) w->bhvState = 2;
        return 0;
    case 2:
        // bhvWord remembers the sleeping style: 0 is not chosen yet, 1 and 2 are the two styles.
        // The first pass draws it, with personality[2] as the percentage for style 1; later
        // returns from an interlude keep the style and use its other motion, 28 or 19.
        if (w->bhvWord == 0) {
            if (static_cast<f32>(w->slot->personality[2]) > PemuRand() * 100.0f) {
                PemuMotionTo(task, 27, 40);
                w->bhvWord = 1;
            } else {
                PemuMotionTo(task, 18, 40);
                w->bhvWord = 2;
            }
        } else {
            PemuMotionTo(task, w->bhvWord == 1 ? 28 : 19, 40);
        }
        w->bhvCountA = 1000;
        PemuEyes(task, 7);
        w->bhvState = 3;
        [[fallthrough]];
    case 3:
        // The count runs down from 1000, so a full stretch has eight chances for a sound, at 960,
        // 840 and so on to 120. Each style has its own pair of sounds.
        if (w->bhvCountA % 120 == 0) {
            if (w->bhvWord == 1 && PemuRand() < 0.5f) PemuSound(task, PemuRand() < 0.8f ? 24584 : 24585);
            if (w->bhvWord == 2 && PemuRand() < 0.4f) PemuSound(task, PemuRand() < 0.8f ? 24587 : 24586);
        }
        // When the stretch is over, 30% go to state 4, 30% to 6 or 8, 30% to 10 or 12, and the
        // last 10% stay here for another 1000 frames.
        if (--w->bhvCountA <= 0) {
            const f32 r = PemuRand();
            if (r < 0.3f) {
                w->bhvCountA = 1000;
                PemuMotionTo(task, 24, 0);
                w->bhvState = 4;
            } else if (r < 0.6f) {
                w->bhvCountA = 1000;
                const bool first = PemuRand() < 0.5f;
                PemuMotionTo(task, first ? 52 : 55, 0);
                w->bhvState = first ? 6 : 8;
            } else if (r < 0.9f) {
                const bool first = PemuRand() < 0.5f;
                PemuMotionTo(task, first ? 34 : 31, 0);
                w->bhvState = first ? 10 : 12;
                // In states 10 and 12 the count means repeats of the motion, not frames, so the
                // 1000 used by the other interludes would hold the creature here far too long.
                w->bhvCountA = PemuRandRange(2, 5);
            } else {
                w->bhvCountA = 1000;
            }
            if (PemuRand() < 0.25f) PemuSound(task, PemuRand() < 0.5f ? 24591 : 24593);
        }
        // The state is tested again because the block above may just have begun an interlude.
        // Overwriting that with 15 would skip its closing motion; the interlude checks PemuRested
        // itself and comes back here by way of state 2.
        if (w->bhvState == 3 && PemuRested(task)) w->bhvState = 15;
        return 0;
    case 4:
    case 6:
    case 8:
        // Being rested cuts the interlude short but still goes through the closing motion: 26 for
        // state 4, 54 for 6, 57 for 8. The next odd state waits for it to end.
        if (--w->bhvCountA <= 0 || PemuRested(task)) {
            const s32 s = w->bhvState;
            PemuMotionTo(task, s == 4 ? 26 : s == 6 ? 54 : 57, 0);
            w->bhvState = static_cast<s16>(s + 1);
        }
        return 0;
    case 5:
    case 7:
    case 9:
    case 11:
    case 13:
        if (PemuMotionEnded(task)) w->bhvState = 2;
        return 0;
    case 10:
    case 12:
        // One repeat is counted off whenever the motion ends, while the rested test runs on every
        // frame and can stop it in mid-repeat.
        if (PemuMotionEnded(task)) --w->bhvCountA;
        if (w->bhvCountA <= 0 || PemuRested(task)) {
            PemuMotionTo(task, w->bhvState == 10 ? 36 : 33, 0);
            w->bhvState = static_cast<s16>(w->bhvState + 1);
        }
        return 0;
    case 15:
        PemuMotionFace(task, 30, 40, 1, 3);
        w->bhvState = 16;
        return 0;
    default:
        if (PemuMotionStopped(task)) {
            PemuFollowUpClear(w);
            return 1;
        }
        return 0;
    }
}
} // namespace

// The needs move after the state step, so a rested check sees the needs as the previous frame left
// them. The step also runs on the frame that ends or replaces the sleep.
s32 PemuBhvSleepDeep(Task* task) {
    const s32 r = SleepDeepStep(task);
    PemuSleepNeedStep(task);
    return r;
}

s32 PemuBhvSleepDoze(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    s32 result = 0;
    switch (w->bhvState) {
    case 0:
        // Need 6 sets the odds directly: at 7500, 75% take the steady pose that is held until
        // rested, and the others take the pose broken up by motion 23.
        if (PemuRand() < static_cast<f32>(w->slot->needs[6]) * 0.0001f) {
            PemuMotionTo(task, 20, 0);
            w->bhvState = 1;
        } else {
            PemuMotionTo(task, 22, 0);
            w->bhvState = 2;
            w->bhvCountA = PemuRandRange(3, 12);
        }
        PemuEyes(task, 7);
        break;
    case 1:
        if (PemuRested(task)) {
            PemuMotionTo(task, 62, 0);
            result = 1;
        }
        break;
    default:
        // bhvCountA counts motion ends, not frames. After 3 to 12 of them motion 23 is played and
        // a new number is drawn.
        if (PemuMotionEnded(task) && --w->bhvCountA <= 0) {
            PemuMotionTo(task, 23, 0);
            w->bhvCountA = PemuRandRange(3, 12);
        }
        if (PemuRested(task)) {
            PemuMotionTo(task, 62, 0);
            PemuFollowUpClear(w);
            result = 1;
        }
        break;
    }
    PemuSleepNeedStep(task);
    return result;
}

namespace {
// The yawns: the motion, the range of its repeats (none when 0), the state it goes on in, its
// sound (0: none), eyes and mouth. Rows 0-2 sitting or lying (30%, 30%, 40%), 3-4 standing (half).
struct YawnRow {
    s16 motion;
    s8 repeatsMin, repeatsMax;
    s16 state;
    SeId sound;
    s8 eyes, mouth;
};
// States 1 and 4 repeat the motion and then play a closing one; 3, 6 and 7 have no case of their
// own in PemuBhvYawn and simply wait for the motion to end.
constexpr YawnRow kYawns[5] = {
    {15, 2, 7, 4, 24581, 3, 2}, {30, 0, 0, 6, 24590, 1, 2}, {21, 0, 0, 7, 0, 3, 8},
    {39, 3, 8, 1, 24581, 3, 2}, {84, 0, 0, 3, 24590, 1, 2},
};
} // namespace

s32 PemuBhvYawn(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0: {
        s32 row = 0;
        if (PemuPosture(task) != 0) {
            const f32 r = PemuRand();
            row = r < 0.3f ? 0 : r < 0.6f ? 1 : 2;
        } else {
            row = PemuRand() < 0.5f ? 3 : 4;
        }
        const YawnRow& y = kYawns[row];
        PemuMotionTo(task, y.motion, 0);
        if (y.repeatsMax) w->bhvCountA = PemuRandRange(y.repeatsMin, y.repeatsMax);
        w->bhvState = y.state;
        if (y.sound) PemuSound(task, y.sound);
        PemuEyes(task, y.eyes);
        PemuMouth(task, y.mouth);
        return 0;
    }
    case 1:
    case 4:
        // Repeats are counted at motion ends. The closing motion is 41 after state 1 and 17 after
        // state 4, and the following state, 2 or 5, waits for it in the default case.
        if (PemuMotionEnded(task) && --w->bhvCountA <= 0) {
            PemuMotionTo(task, w->bhvState == 1 ? 41 : 17, 0);
            w->bhvState = static_cast<s16>(w->bhvState + 1);
        }
        return 0;
    case 8:
        PemuFollowUpClear(w);
        return 1;
    default:
        if (PemuMotionEnded(task)) w->bhvState = 8;
        return 0;
    }
}

// The mood wears itself out: need 1 loses 2 on every call, without waiting for a need tick, and
// the behaviour ends when it reaches 0. A full 10000 therefore lasts 5000 calls.
s32 PemuBhvGrumpy(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        const s32 p = PemuPosture(task);
        PemuMotionTo(task, p == 1 ? 63 : p == 2 ? 18 : 0, 0);
        PemuEyes(task, 9);
        if (PemuRand() < 0.3f) PemuMouth(task, 8);
        PemuEmoteSet(task, 5, 360);
        w->bhvState = 1;
    } else if (++w->bhvCountA > 400) {
        PemuEmoteSet(task, 5, 360);
        w->bhvCountA = 0;
    }
    s32 d = w->slot->needs[1];
    if (d > 10002) d = 10000;
    d -= 2;
    if (d <= 1) d = 0;
    w->slot->needs[1] = static_cast<u16>(d);
    return d == 0 ? 1 : 0;
}

// ---- Nap, rest and the wanted fruit ----
namespace {
// A higher need 2 brings the next nap sooner. At 8000 with a draw of 0.5 the wait is (0.5 + 0.2) *
// 5400 + 1200 = 4980; the bounds are 1200 and 12000.
void NapCooldownSet(PemuWork* w) {
    const f32 v = w->slot->needs[2];
    w->cooldowns[14] = static_cast<s32>((PemuRand() + (10000.0f - v) / 10000.0f) * 5400.0f + 1200.0f);
}

void LookAtPlayerFace(Task* task) {
    PemuEyes(task, 4);
    if (PemuFaceOf(task)->mouthIndex != 1) PemuMouth(task, PemuRand() < 0.5f ? 3 : 2);
}
} // namespace

// There are two separate routes. With the cooldown over, a 60% draw leads to the nap scores and
// returns, whether or not one wins; otherwise the nearest perceived fruit is considered.
void PemuCandNap(Task* task, f32* best) {
    PemuWork* w = PemuWorkOf(task);
    const f32 v = w->slot->needs[2];
    if (w->cooldowns[14] == 0 && PemuRand() < 0.6f) {
        f32 score = PemuScoreJitter(PemuScoreRamp(v, 5500.0f) * 0.85f);
        if (score > *best) PemuCandWin(task, PemuBhvNap, score, best);
        // This second contest runs after the nap's, so it has to beat the nap's score if that one
        // has just won. It then replaces the nap.
        if (v > 9900.0f) {
            score = PemuScoreJitter(1.0f);
            if (score > *best) PemuCandWin(task, PemuBhvSleep, score, best);
        }
        return;
    }
    const PemuPerceptList& l = w->percept[2];
    if (!l.found || l.nearestIndex < 0 || l.nearestIndex >= PEMU_PERCEPT_MAX) return;
    const ALW_Entry* fruit = l.entries[l.nearestIndex].registryEntry;
    if (!fruit || !fruit->task || !fruit->task->data1) return;
    // A fruit already partnered with another task is left alone; one with no partner, or partnered
    // with this creature, may be wanted.
    if (fruit->partner && fruit->partner->task != task) return;
    const f32 score = PemuScoreJitter(PemuScoreRamp(v, 5000.0f) * 0.99f);
    if (!(score > *best)) return;
    // The status bit decides who is approached. When it is set the creature goes to the player and
    // then looks up at them; when clear it seeks the fruit itself.
    if (fruit->task->data1->status & 0x8000) {
        PemuCandWin(task, PemuBhvGoToPlayer, score, best);
        PemuBehaviorAppend(task, PemuBhvLookUpAtPlayer);
    } else {
        PemuCandWin(task, PemuBhvFruitSeek, score, best);
    }
}

s32 PemuBhvNap(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        if (PemuPosture(task) == 1) {
            PemuMotionTo(task, 94, 0);
            w->bhvCountA = 180;
            w->bhvState = 2;
        } else {
            PemuMotionTo(task, 163, 0);
            w->bhvState = 1;
        }
        PemuEyes(task, 3);
        return 0;
    // State 2 holds for 180 frames and then drops into the motion test. If the motion is still
    // running the state becomes 1, so later frames wait for the motion without touching the count.
    case 2:
        if (--w->bhvCountA > 0) return 0;
        [[fallthrough]];
    case 1:
        if (PemuMotionEnded(task)) {
            w->bhvState = 3;
            w->bhvCountA = 0;
            w->bhvCountB = 0;
        } else {
            w->bhvState = 1;
        }
        return 0;
    default:
        // State 3 adds a pause of 60 frames after the motion, then sets the cooldown that keeps
        // PemuCandNap from choosing a nap again at once.
        if (++w->bhvCountA < 60) return 0;
        PemuFollowUpClear(w);
        NapCooldownSet(w);
        return 1;
    }
}

s32 PemuBhvSleep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuEyes(task, 1);
        PemuMouth(task, 6);
        PemuMotionTo(task, 476, 20);
        w->bhvCountA = PemuRandRange(240, 440);
        w->bhvState = 1;
    }
    // The count falls by one a frame, so the drops come in bursts of four frames with four frames
    // between them.
    SideDrops(task, w->bhvCountA);
    if (w->frameCount % 60 == 0 && PemuRand() < 0.5f) PemuSoundVol(task, 24579, 60);
    if (--w->bhvCountA > 0) return 0;
    NapCooldownSet(w);
    return 1;
}

s32 PemuBhvGoToPlayer(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 118, 10);
        LookAtPlayerFace(task);
        w->bhvState = 1;
    }
    const KZS_VECTOR* p = PlayerPos();
    // A missing player and a walk of over 1000 frames end this with the same 1 as arriving, so the
    // result doesn't tell whether the player was reached.
    if (!p || ++w->bhvCountA > 1000) return 1;
    MoveWorkTurnToPlayer(task, 0, 288);
    PemuPushAlongYaw(task, 0.055f);
    const f32 dx = p->x - w->common.pos.x, dz = p->z - w->common.pos.z;
    // Height is ignored and the distance is compared squared: arrival is anything closer than 10
    // units.
    return dx * dx + dz * dz < 100.0f ? 1 : 0;
}

s32 PemuBhvLookUpAtPlayer(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 398, 25);
        LookAtPlayerFace(task);
        w->bhvCountA = PemuRandRange(180, 300);
        w->bhvState = 1;
    }
    // Without a player the creature just stops turning; the countdown of 180 to 300 frames still
    // ends the behaviour.
    if (PlayerPos()) MoveWorkTurnToPlayer(task, 0, 288);
    return --w->bhvCountA <= 0 ? 1 : 0;
}

void PemuCandRest(Task* task, f32* best) {
    if (*best >= 1.0f) return;
    const PemuSlot* s = PemuSlotOf(task);
    const f32 v = s->needs[6];
    // The threshold runs from 2000 upward with personality[0] minus personality[11]. Equal values
    // give 4000, and a difference of 100 gives 300 / 400 * 4000 + 2000 = 5000.
    const f32 t = 2000.0f + static_cast<f32>(static_cast<s32>(
                                static_cast<f32>(s->personality[0] - s->personality[11] + 200) / 400.0f * 4000.0f));
    if (!(v > t)) return;
    const f32 score = PemuScoreJitter(PemuScoreRamp(v, t) * 0.99f);
    if (!(score > *best)) return;
    PemuCandWin(task, PemuBhvSitDown, score, best);
    PemuBehaviorAppend(task, PemuBhvRest);
}

s32 PemuBhvRest(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    s32 result = 0;
    if (w->bhvState == 0) {
        // A default length that most poses keep; the last two branches draw a shorter one over it.
        w->bhvCountA = PemuRandRange(120, 620);
        const f32 r = PemuRand();
        s32 motion = 71;
        if (r < 0.2f) {
            motion = 62;
        } else if (r < 0.3f) {
            motion = 65;
        } else if (r < 0.4f) {
            motion = 63;
        } else if (r < 0.5f) {
            motion = 64;
        } else if (r < 0.6f) {
            motion = 65;
        } else if (r < 0.7f) {
            motion = 66;
        } else if (r < 0.8f) {
            motion = PemuRand() < 0.5f ? 67 : 68;
            w->bhvCountA = PemuRandRange(120, 240);
        } else {
            w->bhvCountA = PemuRandRange(60, 180);
        }
        PemuMotionTo(task, motion, 40);
        w->bhvState = 1;
    } else if (--w->bhvCountA <= 0) {
        // When a pose runs out, a pressing need above 8000, a need 6 that is almost spent, or a
        // 30% draw ends the rest. Otherwise state 0 picks another pose on the next frame.
        if (s->needs[2] > 8000 || s->needs[0] > 8000 || s->needs[4] > 8000 || s->needs[5] > 8000 ||
            s->needs[6] < 100 || PemuRand() < 0.3f) {
            result = 1;
        } else {
            w->bhvState = 0;
        }
    }
    // Rest lowers need 6 and raises need 9 at the same pace: personality[7] of 0 gives -100 and
    // +30 a tick, 30 gives -110 and +33. PemuCandAilment becomes less likely as need 9 grows.
    if (PemuNeedTickTake(task)) {
        const s32 k = s->personality[7] + 300;
        NeedAdd(s->needs[6], -100 * k / 300);
        NeedAdd(s->needs[9], 30 * k / 300);
    }
    return result;
}

// ---- Ailments ----
namespace {
// A restart of the showing, or the end once the restarts are spent (limit + 1 restarts at most).
s32 AilmentRestart(PemuWork* w, s32 limit) {
    // bhvCountB has to survive from one showing to the next for this cap to work, which is why
    // AilmentOpen resets bhvCountA and leaves bhvCountB alone.
    if (w->bhvCountB++ > limit) return 1;
    w->bhvState = 0;
    return 0;
}

s32 StandingOr(Task* task, s32 standing, s32 other) {
    return PemuPosture(task) == 0 ? standing : other;
}

void EyesMostlyOpen(Task* task) {
    PemuEyes(task, PemuRand() < 0.7f ? 1 : 3);
}

// An ailment's first frame: the motion blended over 40 frames, the eyes mostly open and the mouth
// (a with the chance, else b; no draw for a chance of 1); the count starts at 0.
void AilmentOpen(Task* task, s32 motion, s32 a, f32 chance, s32 b) {
    PemuWork* w = PemuWorkOf(task);
    PemuMotionTo(task, motion, 40);
    EyesMostlyOpen(task);
    PemuMouth(task, chance >= 1.0f || PemuRand() < chance ? a : b);
    w->bhvState = 1;
    w->bhvCountA = 0;
}

// On a due frame, with the chance, the ailment ends (endChance: 1) or shows again.
s32 AilmentTurn(PemuWork* w, bool due, f32 chance, f32 endChance) {
    // Both draws are made only on a due frame. With a chance of 0.3 and an endChance of 0.4, 12%
    // of the due frames end the ailment and 18% ask for another showing.
    if (!due || !(PemuRand() < chance)) return 0;
    if (PemuRand() < endChance) return 1;
    return AilmentRestart(w, 10);
}
} // namespace

void PemuCandAilment(Task* task, f32* best) {
    if (*best >= 1.0f) return;
    static const PemuBhvRoutine kAilments[6] = {PemuBhvAilment0, PemuBhvAilment1, PemuBhvAilment2,
                                                PemuBhvAilment3, PemuBhvAilment4, PemuBhvAilment5};
    const PemuSlot* s = PemuSlotOf(task);
    for (s32 i = 0; i < 6; ++i) {
        // Negative entries are the ones that can show. There is no break, so when several pass
        // their draw the last one is the behaviour that stays set.
        if (s->ailments[i] >= 0) continue;
        const f32 r = PemuRand() * 30000.0f;
        // Need 9 guards against showing: at 0 about a third of the draws pass, at 4000 a fifth,
        // and at 10000 none while PemuRand stays below 1.
        if (r > static_cast<f32>(s->needs[9]) + 20000.0f) {
            PemuBehaviorSet(task, kAilments[i], -1);
            *best = 0.99f;
        }
    }
}

s32 PemuBhvAilment0(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        const bool half = PemuRand() < 0.5f;
        AilmentOpen(task, StandingOr(task, half ? 246 : 247, half ? 244 : 245), 2, 0.7f, 4);
    }
    // A finished motion ends the ailment in 10% of cases; otherwise the state goes back to 0 and a
    // new motion is drawn on the next frame.
    if (w->bhvState == 1 && PemuMotionStopped(task)) {
        if (PemuRand() < 0.1f) return 1;
        if (AilmentRestart(w, 10)) return 1;
    }
    if (w->bhvCountA++ % 60 == 0 && PemuRand() < 0.4f) PemuSoundVol(task, 24682, 110);
    return 0;
}

s32 PemuBhvAilment1(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) AilmentOpen(task, StandingOr(task, 243, 242), 8, 1.0f, 8);
    const s32 before = w->bhvCountA++;
    // The count restarts with each showing, so the sound and the change of mouth come once per
    // showing, and only if it lasts this long.
    if (before == 180) {
        PemuSoundVol(task, 24683, 110);
        PemuMouth(task, 4);
    }
    // A turn needs the motion to have stopped and the count to be on a multiple of 60, so a
    // finished pose may be held for up to a second set of frames before anything is drawn.
    return AilmentTurn(w, PemuMotionStopped(task) && before % 60 == 0, 0.3f, 0.4f);
}

s32 PemuBhvAilment2(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        if (PemuRand() < 0.8f) {
            PemuMotionTo(task, 49, 40);
            w->bhvCountA = 60 + static_cast<s32>(PemuRand() * 61.0f);
            PemuSoundVol(task, 4117, 110);
        } else {
            PemuMotionTo(task, 0, 40);
        }
        if (PemuRand() < 0.1f) PemuSoundVol(task, 24620, 110);
        PemuEyes(task, 3);
        PemuMouth(task, 8);
        w->bhvState = 1;
    }
    // Either the time or the motion running out closes the showing. Then 20% end here, and the
    // rest restart until the cap of 14.
    if (w->bhvCountA-- <= 0 || PemuMotionStopped(task)) {
        if (PemuRand() < 0.2f) return 1;
        return AilmentRestart(w, 13);
    }
    return 0;
}

s32 PemuBhvAilment3(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionFace(task, StandingOr(task, 0, 81), 40, 9, PemuRand() < 0.4f ? 8 : 0);
        w->bhvState = 1;
        w->bhvCountA = 0;
    }
    // State 2 is a pause that keeps the current pose for 62 calls before state 0 opens the next
    // showing.
    if (w->bhvState == 2) {
        if (w->bhvCountA++ > 60) {
            w->bhvState = 0;
            w->bhvCountA = 0;
        }
        return 0;
    }
    if (w->bhvCountA++ % 60 == 0 && PemuRand() < 0.3f) {
        if (PemuRand() < 0.4f) return 1;
        // After three pauses the next one asked for ends the ailment instead.
        if (w->bhvCountB++ > 2) return 1;
        w->bhvState = 2;
        w->bhvCountA = 0;
        PemuSoundVol(task, 4112, 70);
    }
    return 0;
}

s32 PemuBhvAilment4(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) AilmentOpen(task, StandingOr(task, 249, 248), 4, 0.5f, 8);
    const s32 before = w->bhvCountA++;
    if (w->bhvCountA == 20) PemuSoundVol(task, 24686, 110);
    return AilmentTurn(w, PemuMotionStopped(task) && before % 60 == 0, 0.5f, 0.3f);
}

s32 PemuBhvAilment5(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        AilmentOpen(task, StandingOr(task, 163, 94), 8, 1.0f, 8);
        PemuSoundVol(task, PemuRand() < 0.3f ? 24610 : 24611, 110);
    }
    // Unlike ailments 1 and 4 this doesn't wait for the motion to stop. The count is 0 on the
    // opening frame, so that frame is already due.
    return AilmentTurn(w, w->bhvCountA++ % 60 == 0, 0.3f, 0.4f);
}

// ---- Fright, crying, tantrums and joy ----
namespace {
// The score falls as k rises, and a weight nearer 1 flattens the slope. With 0.7, k = -100 gives
// 1.0, 0 gives 0.85 and 100 gives 0.7.
f32 TemperScore(s32 k, f32 weight) {
    return 1.0f - static_cast<f32>(k + 100) * 0.005f * (1.0f - weight);
}
} // namespace

void PemuCandScared(Task* task, f32* best) {
    PemuSlot* s = PemuSlotOf(task);
    if (!(s->emotions[3] > 100)) return;
    f32 score = 0.0f;
    bool flee = false;
    // With the player in view, what counts is the fear remembered for the current character: above
    // 75 the creature cries and then flees, otherwise the score stays 0. With no player in view it
    // may cry without fleeing.
    if (PemuSeenPlayer(task)) {
        const s32 fear = s->charMemory[PemuCharIndex()][1];
        if (fear > 75) {
            score = PemuScoreJitter(PemuScoreRamp200(s->emotions[3], 75.0f) * 0.99f);
            flee = true;
        }
    } else {
        score = TemperScore(s->personality[2], 0.7f);
    }
    if (!(score > *best)) return;
    PemuCandWin(task, PemuBhvScaredCry, score, best);
    if (flee) PemuBehaviorAppend(task, PemuBhvFlee);
}

void PemuCandCry(Task* task, f32* best) {
    PemuSlot* s = PemuSlotOf(task);
    if (!(s->emotions[2] > 90)) return;
    const f32 score = TemperScore(s->personality[2], 0.7f);
    if (score > *best) PemuCandWin(task, PemuBhvCryStart, score, best);
}

void PemuCandTantrum(Task* task, f32* best) {
    PemuSlot* s = PemuSlotOf(task);
    if (!(s->emotions[5] > 150)) return;
    // Here personality[2] works the opposite way from crying: 100 gives 1.0, 0 gives 0.75 and -100
    // gives 0.5, before jitter.
    const f32 score = PemuScoreJitter(1.0f - static_cast<f32>(100 - s->personality[2]) * 0.005f * 0.5f);
    if (score > *best) PemuCandWin(task, PemuBhvTantrum, score, best);
}

void PemuCandJoy(Task* task, f32* best) {
    PemuSlot* s = PemuSlotOf(task);
    if (!(s->emotions[0] > 100)) return;
    const f32 score = PemuScoreJitter(1.0f - static_cast<f32>(100 - s->personality[11]) * 0.005f * 0.4f);
    if (score > *best) PemuCandWin(task, PemuBhvJoy, score, best);
}

s32 PemuBhvScaredCry(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionFace(task, PemuRand() < 0.5f ? 497 : 498, 0, 1, 8);
        w->bhvCountA = PemuRandRange(180, 480);
        w->bhvState = 1;
    }
    if (w->bhvCountA % 150 == 0 && PemuRand() < 0.5f) PemuSound(task, 24621);
    return --w->bhvCountA <= 0 ? 1 : 0;
}

// Writes m->goal and returns 1, or returns 0 with the goal untouched. It tries a point 30 units
// straight away from the player, then one 30 units to a random side, then a point supplied for the
// creature's own region.
s32 PemuFleeGoalPick(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m) return 0;
    const KZS_VECTOR& at = w->common.pos;
    const s32 r = PemuAreaMapRegionAt(&at);
    KZS_VECTOR goal = at;
    if (r == 0) {
        //! An empty walk region has no point to flee to: the creature stays (0).
        if (!PemuAreaMapRegion(PEMU_REGION_WALK, &goal)) return 0;
        m->goal = goal;
        return 1;
    }
    f32 dx = 0.0f, dz = 0.0f;
    if (const KZS_VECTOR* p = PlayerPos()) {
        dx = at.x - p->x;
        dz = at.z - p->z;
    }
    f32 len = std::sqrt(dx * dx + dz * dz);
    // With no player, or one at the same x and z, there is no direction to take. Straight backward
    // is used instead, which also avoids dividing by zero.
    if (len <= 0.0f) {
        dx = -AlSin16(w->common.ang[1]);
        dz = -AlCos16(w->common.ang[1]);
        len = 1.0f;
    }
    // Scales the direction to 30 units: an offset of (-3, -4) has length 5 and becomes (-18, -24).
    dx = dx / len * 30.0f;
    dz = dz / len * 30.0f;
    KZS_VECTOR c = {at.x + dx, at.y, at.z + dz};
    if (PemuAreaMapRegionAt(&c) != r) {
        const f32 side = PemuRand() < 0.5f ? 1.0f : -1.0f;
        // Swapping the two parts and negating one turns the offset by a right angle and keeps its
        // length.
        c = {at.x + dz * side, at.y, at.z - dx * side};
        if (PemuAreaMapRegionAt(&c) != r) {
            // The lookup gets a copy, so if it fails the sideways point is kept as the goal.
            KZS_VECTOR cell = c;
            if (PemuAreaMapRegion(r, &cell)) c = cell;
        }
    }
    m->goal = c;
    return 1;
}

s32 PemuBhvFlee(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (w->bhvState == 0) {
        // Without a goal the creature can't run, so it cries in place. Past this point m is known
        // to be set, which the later states rely on.
        if (!m || !PemuFleeGoalPick(task)) {
            PemuBehaviorSet(task, PemuBhvScaredCry, -1);
            return 0;
        }
        PemuMotionFace(task, PemuRand() < 0.5f ? 118 : 106, 10, 1, 8);
        if (GardenArea == GardenAreaRequested) SeKeepOwned(24622, task, &w->common.pos, 1, 110, 121);
        w->bhvCountA = 0;
        w->bhvCountB = 0;
        w->bhvState = 1;
    }
    if (PemuNeedTickTake(task)) NeedAdd(w->slot->needs[6], 900);
    // The limit counts from the latest goal, since state 0 clears the count whenever a new one is
    // picked.
    if (++w->bhvCountA > 1000) return 1;
    if (w->bhvCountA % 100 == 0 && PemuRand() < 0.03f) {
        PemuBehaviorSet(task, PemuBhvStumble, -1);
        return 0;
    }
    // Near the goal, the flight ends if the player is gone or at least 50 units away (2500
    // squared). If the player is closer, state 0 picks another goal.
    if (MoveWorkGoalDistance(task) < 8.0f) {
        const KZS_VECTOR* p = PlayerPos();
        if (!p) return 1;
        const f32 dx = p->x - w->common.pos.x, dz = p->z - w->common.pos.z;
        if (!(dx * dx + dz * dz < 2500.0f)) return 1;
        w->bhvState = 0;
        return 0;
    }
    if (m->flags & MOVE_FACING_WALL) {
        w->bhvState = 0;
        return 0;
    }
    MoveWorkTurnToGoal(task, 288);
    PemuPushAlongYaw(task, 0.08f);
    const KZS_VECTOR& v = m->velocity;
    // Ties the pace of the steps to the real speed: 0.125 units a frame gives a scale of 1.
    w->motion.stepScale = 8.0f * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return 0;
}

s32 PemuBhvCryStart(Task* task) {
    if (PemuRand() < 0.5f) {
        PemuBehaviorSet(task, PemuBhvCry, -1);
    } else {
        // Half of the cries go to PemuBhvCry. The other half depend on emotion 2: up to 120 the
        // creature sulks, above that it wails.
        PemuBehaviorSet(task, PemuSlotOf(task)->emotions[2] < 121 ? PemuBhvSulk : PemuBhvWail, -1);
    }
    return 0;
}

s32 PemuBhvSulk(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        if (PemuPosture(task) == 0) {
            PemuMotionTo(task, 502, 30);
        } else {
            PemuMotionTo(task, 505, 35);
        }
        PemuEyes(task, 3);
        PemuMouth(task, 4);
        w->bhvCountA = PemuRandRange(180, 300);
        w->bhvState = 1;
    }
    // Ends by time alone; unlike PemuBhvCry and PemuBhvWail it doesn't lower emotion 2.
    return --w->bhvCountA <= 0 ? 1 : 0;
}

namespace {
// The end of a crying cycle: e2 - 10; done below 10, else a new cycle.
s32 CryCycleEnd(PemuWork* w) {
    EmotionAdd(w->slot->emotions[2], -10);
    // If nothing else changes the emotion, crying from 120 takes 12 cycles: after the eleventh it
    // is 10, which is not yet below the limit.
    if (w->slot->emotions[2] < 10) return 1;
    w->bhvState = 0;
    return 0;
}
} // namespace

s32 PemuBhvCry(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        static const s32 kStanding[4] = {544, 546, 547, 548};
        static const s32 kOther[4] = {549, 551, 552, 553};
        const f32 r = PemuRand();
        const s32 i = r < 0.3f ? 0 : r < 0.6f ? 1 : r < 0.8f ? 2 : 3;
        PemuMotionTo(task, PemuPosture(task) == 0 ? kStanding[i] : kOther[i], 35);
        PemuEyes(task, PemuRand() < 0.5f ? 3 : 1);
        PemuMouth(task, PemuRand() < 0.5f ? 4 : 6);
        w->bhvCountA = PemuRandRange(100, 200);
        w->bhvState = 1;
    }
    if (--w->bhvCountA <= 0) return CryCycleEnd(w);
    return 0;
}

s32 PemuBhvWail(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        const f32 r = PemuRand();
        s32 motion;
        if (PemuPosture(task) == 0) {
            motion = r < 0.5f ? 523 : 525;
        } else {
            motion = r < 0.4f ? 528 : r < 0.8f ? 531 : 533;
        }
        PemuMotionTo(task, motion, 35);
        PemuEyes(task, PemuRand() < 0.5f ? 3 : 1);
        PemuMouth(task, PemuRand() < 0.4f ? 4 : 6);
        w->bhvCountA = PemuRandRange(100, 200);
        w->bhvState = 1;
        // Returning here means the new motion isn't asked whether it has stopped until the next
        // frame.
        return 0;
    }
    SideDrops(task, w->bhvCountA);
    if (w->frameCount % 180 == 0 && PemuRand() < 0.3f) PemuSound(task, 24577);
    // A motion that stops early also closes the cycle, so a cycle can be shorter than the 100 to
    // 200 frames drawn.
    if (--w->bhvCountA <= 0 || PemuMotionStopped(task)) return CryCycleEnd(w);
    return 0;
}

s32 PemuBhvTantrum(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    u8& e5 = w->slot->emotions[5];
    switch (w->bhvState) {
    case 0:
        // A milder tantrum skips the opening stage. The state is already 2 when the routine calls
        // itself, so it goes one level deep and starts the motion in this same frame.
        if (e5 <= 100) {
            w->bhvState = 2;
            return PemuBhvTantrum(task);
        }
        PemuMotionTo(task, 560, 35);
        if (PemuRand() < 0.5f) PemuEyes(task, 6);
        PemuMouth(task, PemuRand() < 0.5f ? 8 : 4);
        w->bhvCountA = PemuRandRange(240, 420);
        w->bhvState = 1;
        return 0;
    case 1:
        if (--w->bhvCountA <= 0) {
            EmotionAdd(e5, -10);
            w->bhvState = 2;
        }
        return 0;
    case 2: {
        const f32 r = PemuRand();
        PemuMotionFace(task, r < 0.33f ? 562 : r < 0.66f ? 563 : 564, 35, PemuRand() < 0.5f ? 3 : 1, 4);
        w->bhvCountA = PemuRandRange(120, 320);
        w->bhvState = 3;
        return 0;
    }
    default:
        if (--w->bhvCountA > 0) return 0;
        // Each round takes 20 off, and the tantrum ends at the fifth round or once the emotion is
        // below 10. From 160, the opening stage leaves 150 and the rounds leave 130, 110, 90, 70
        // and 50.
        if (++w->bhvCountB <= 5) {
            EmotionAdd(e5, -20);
            if (e5 > 9 && w->bhvCountB < 5) {
                w->bhvState = 2;
                return 0;
            }
        }
        return 1;
    }
}

s32 PemuBhvJoy(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0: {
        const f32 r = PemuRand();
        if (r < 0.2f) {
            PemuMotionTo(task, 468, 0);
            w->bhvState = 1;
        } else if (r < 0.6f) {
            PemuMotionTo(task, 463, 0);
            w->bhvState = 3;
        } else {
            PemuMotionTo(task, 492, 0);
            w->bhvState = 4;
        }
        PemuEyes(task, PemuRand() < 0.5f ? 1 : 4);
        const f32 m = PemuRand();
        PemuMouth(task, m < 0.4f ? 3 : m < 0.8f ? 5 : 2);
        // Picks one of five consecutive sounds; the modulo keeps the offset at 0 to 4 even for a
        // draw of exactly 1.
        if (PemuRand() < 0.7f) PemuSound(task, 24623 + (static_cast<s32>(PemuRand() * 5.0f) % 5));
        w->bhvCountA = PemuRandRange(120, 180);
        return 0;
    }
    case 1:
        if (--w->bhvCountA <= 0) {
            PemuMotionTo(task, 470, 0);
            w->bhvState = 2;
        }
        return 0;
    case 2:
        if (PemuMotionEnded(task)) w->bhvState = 5;
        return 0;
    case 3:
        if (--w->bhvCountA <= 0) w->bhvState = 5;
        return 0;
    case 4:
        // The motion is asked about only after the count has run out, so the creature finishes the
        // repeat it is in.
        if (--w->bhvCountA <= 0 && PemuMotionEnded(task)) w->bhvState = 5;
        return 0;
    default:
        // Up to nine rounds of 20 each. From 120 the sixth round reaches 0 and ends it; from 200
        // the ninth ends it with 20 left.
        if (++w->bhvCountB <= 9) {
            EmotionAdd(w->slot->emotions[0], -20);
            if (w->slot->emotions[0] > 9 && w->bhvCountB < 9) {
                w->bhvState = 0;
                return 0;
            }
        }
        return 1;
    }
}
