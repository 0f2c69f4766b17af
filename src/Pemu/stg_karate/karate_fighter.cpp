// Karate fighters: creation from a creature record or an opponent row, the values derived from
// the skills, the fight states, the hit test and damage, spirit, dizziness, the ring edge, the
// result poses and the introduction.
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "src/Pemu/al_joyinput.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_task.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_karate/karate.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/sound.h"

namespace {
// Kind byte of each look record (2, a child, for looks 0-7 and 23; grown kinds for the rest).
const u8 kLookKind[KARATE_LOOKS] = {2, 2, 2, 2, 2, 2, 2, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                    15, 16, 17, 18, 19, 2, 20, 21, 22, 10};

// Entry 0 follows handL and entry 1 follows handR, a pairing KaratePemuExec relies on when it
// rewrites the centres. Both carry the world attribute, so a centre is a stage position and not an
// offset from the fighter.
const ColliShape kHandShapes[2] = {
    {0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_WORLD | COLLI_ATTR_NO_GIVE | COLLI_ATTR_NO_TAKE, {0, 0, 0}, 1.0f, 0, 0, 0, {0, 0, 0}},
    {1, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_WORLD | COLLI_ATTR_NO_GIVE | COLLI_ATTR_NO_TAKE, {0, 0, 0}, 1.0f, 0, 0, 0, {0, 0, 0}},
};

constexpr u32 PAD_DECIDE = 0x4; // the decide button of a controller's record

KarateWork* K() {
    return KarateWorkPtr;
}

// Sides are 0 and 1, so 1 - side picks the other entry. The result is null without a karate work,
// for a side outside 0..1, or while the other entry is empty, so callers have to test it.
Task* Opponent(const KarateFighter* f) {
    KarateWork* k = K();
    if (!k || f->side < 0 || f->side > 1) return nullptr;
    return k->fighter[1 - f->side];
}

TaskData1* D(Task* t) {
    return t->data1;
}

// Enters a fight state from its beginning: the handlers take index 0 as "just entered" and start
// their action there. A caller that wants to skip that first step, as KaratePemuResultPose does,
// must write index after this call.
void State(Task* t, u8 s) {
    D(t)->action = s;
    D(t)->index = 0;
}

bool Finished(Task* t) {
    return (D(t)->status & KARATE_ST_FINISHED) != 0;
}

// Installed as the task's destructor before the creature and the action record exist, so it also
// has to clean up a half-built fighter. The work's entries are cleared where they still name this
// task; the health and spirit pointers go with them because they point into this record.
void FighterFree(Task* task) {
    KarateFighter* f = KarateFighterOf(task);
    if (!f) return;
    if (f->pemu) TaskRelease(f->pemu);
    f->pemu = nullptr;
    if (f->action) MEM_FREE(f->action);
    f->action = nullptr;
    KarateWork* k = K();
    if (k) {
        for (s32 i = 0; i < 2; ++i) {
            if (k->fighter[i] != task) continue;
            k->fighter[i] = nullptr;
            k->health[i] = k->spirit[i] = nullptr;
        }
    }
}

void TurnToOpponent(Task* t, KarateFighter* f) {
    Task* o = Opponent(f);
    MoveWork* mw = MoveWorkOf(t);
    if (!o) return;
    if (mw) mw->goal = D(o)->pos;
    const s32 to = KarateAngleTo(f->common.pos, D(o)->pos);
    // The casts wrap the difference to the shorter way round on a 65536-unit circle. From 32000 to
    // -32000 the raw difference is -64000, which wraps to +1536; the clamp then turns the fighter
    // by 256, so a half turn takes 128 steps.
    s32 d = static_cast<s16>(static_cast<u16>(to - f->common.ang[1]));
    if (d > 256) d = 256;
    if (d < -256) d = -256;
    f->common.ang[1] += d;
}

void Charge(KarateFighter* f, f32 gain) {
    f->charge += gain;
}

// Charge a watching fighter needs before it approaches. Strength is skill 3 plus 1200, so a skill
// of 400 or more reaches the lower limit of 348 and attacks sooner at the same speed.
f32 ChargeLimit(const KarateFighter* f) {
    return f->strength >= 1600.0f ? 348.0f : 400.0f;
}

// Actions 4 and 5 are the blows without a kick, 7 and 8 the kicks, with the higher number of a
// pair for strength above 1600. Hit reads the same numbers back to choose its impact sound.
void AttackChoice(Task* t, KarateFighter* f) {
    const bool kick = (f->flags & KARATE_KICKER) || PemuRand() < 0.5f;
    const bool strong = f->strength > 1600.0f;
    KarateActionSet(t, kick ? (strong ? 8 : 7) : (strong ? 5 : 4));
}

void StanceByNerve(Task* t, const KarateFighter* f, f32 low, f32 high) {
    KarateActionSet(t, f->nerve < low ? 0 : (f->nerve < high ? 1 : 2));
}

// Holds the opening stance until the bout begins. Styles 1 to 3 share action 45 and differ in the
// row, which is stored before the action is set, as in the introduction and the result pose.
void Wait(Task* t, KarateFighter* f) {
    if (D(t)->index == 0) {
        if (f->flags & KARATE_WEAK) {
            KarateActionSet(t, 36);
            f->flags |= KARATE_FLOORED;
        } else if (f->style >= 1 && f->style <= 3) {
            static const s32 kRow[3] = {43, 47, 46};
            f->action->row = kRow[f->style - 1];
            KarateActionSet(t, 45);
        } else if (f->style == 4) {
            KarateActionSet(t, 1);
        } else {
            StanceByNerve(t, f, 300.0f, 500.0f);
        }
        D(t)->index = 1;
    }
    // The flow shows phase 4 for a single step, between the announcement and its next run. The
    // state change made here is what keeps that signal.
    if (K() && K()->phase == 4) State(t, KARATE_FS_WATCH);
}

void Watch(Task* t, KarateFighter* f) {
    TurnToOpponent(t, f);
    if (D(t)->index == 0) {
        if (f->flags & KARATE_WEAK) {
            KarateActionSet(t, 36);
            f->flags |= KARATE_FLOORED;
        } else {
            KarateActionSet(t, f->nerve < 500.0f ? 1 : 2);
        }
        D(t)->index = 1;
    }
    // With speed 1.0 the gain is 0.7 to 0.85 a step, so a limit of 400 is reached after roughly
    // 470 to 570 steps. Speed comes from skill 2: a skill of 400 gives 1.6 and shortens the wait
    // accordingly.
    Charge(f, (0.7f + 0.15f * PemuRand()) * f->speed);
    if (f->charge >= ChargeLimit(f)) State(t, KARATE_FS_APPROACH);
}

// Walks, or crawls when weak, towards the opponent by refreshing the movement goal on each step.
// The attack starts when the action reports its end, not at a measured distance; whether the blow
// can reach is left to KarateHitTest.
void Approach(Task* t, KarateFighter* f) {
    if (D(t)->index == 0) {
        KarateActionSet(t, (f->flags & KARATE_WEAK) ? 37 : 3);
        D(t)->index = 1;
    }
    if (Task* o = Opponent(f)) {
        if (MoveWork* mw = MoveWorkOf(t)) mw->goal = D(o)->pos;
    }
    // A weak child's crawl ends by getting up (action 39), which finishes in its turn.
    if (Finished(t) && f->action->action != 37) {
        AttackChoice(t, f);
        State(t, KARATE_FS_ATTACK);
    }
}

// Lands a blow in two beats. At the action's hit moment, index 0 to 1, the hit test marks the
// opponent as attacked and this side remembers the outcome; at the recovery moment, index 1 to 2,
// a connected blow sets STRUCK on the opponent, which makes it react. The end of the action
// settles spirit and returns to watching.
void Attack(Task* t, KarateFighter* f) {
    KarateAction* a = f->action;
    Task* o = Opponent(f);
    if (D(t)->index == 0 && (a->flags & KARATE_ACT_HIT)) {
        if (o && KarateHitTest(t, o)) D(t)->status |= KARATE_ST_CONNECTED;
        else D(t)->status &= static_cast<u16>(~KARATE_ST_CONNECTED);
        D(t)->index = 1;
    }
    if (D(t)->index == 1 && (a->flags & KARATE_ACT_RECOVER)) {
        f->charge = 0.0f;
        if ((D(t)->status & KARATE_ST_CONNECTED) && o) D(o)->status |= KARATE_ST_STRUCK;
        D(t)->timer = 30;
        D(t)->index = 2;
    }
    if (Finished(t)) {
        // An index of 0 here means the action ended without reaching its hit moment, so no blow
        // was tried and no spirit changes hands.
        if (D(t)->index >= 1) KarateExchangeSpirit(f, (D(t)->status & KARATE_ST_CONNECTED) != 0);
        D(t)->status &= static_cast<u16>(~KARATE_ST_CONNECTED);
        f->charge = 0.0f;
        State(t, KARATE_FS_WATCH);
    }
}

void Dodge(Task* t, KarateFighter* f) {
    MoveWork* mw = MoveWorkOf(t);
    if (D(t)->index == 0) {
        KarateActionSet(t, (f->flags & KARATE_FLOORED) ? 38 : 12);
        D(t)->timer = 120;
        D(t)->index = 1;
    }
    if (mw) {
        // Keeps a fifth of the sideways speed each step, so a speed of 1 falls to 0.2 and then
        // 0.04 and the dodge stays almost on the spot. Height speed is left alone.
        mw->velocity.x *= 0.2f;
        mw->velocity.z *= 0.2f;
    }
    if (Finished(t)) {
        if (mw) mw->velocity = {0.0f, 0.0f, 0.0f};
        f->common.pos.y = 8.0f;
        State(t, KARATE_FS_WATCH);
    }
}

// Takes the blow on the first step, then waits for the reaction to finish while charge builds at
// about half the watching rate. A fighter that gathered enough charge meanwhile goes straight to
// the approach instead of watching again.
void Hit(Task* t, KarateFighter* f) {
    Task* o = Opponent(f);
    KarateFighter* of = KarateFighterOf(o);
    if (D(t)->index == 0) {
        const f32 damage = of ? KarateDamage(of, f, PemuRand(), PemuRand(), PemuRand()) : 0.0f;
        f->health -= damage;
        if (f->health <= 0.0f) { // a blow that takes the health exactly to 0 knocks down too
            f->health = 0.0f;
            KarateWork* k = K();
            // A knock-down counts while the fight is running, boutState 2. Setting busy to 2 tells
            // the flow's Fight step to end the bout, and DOWN tells KarateDecide which side fell.
            if (k && k->boutState == 2) {
                k->busy = 2;
                D(t)->status |= KARATE_ST_DOWN;
            }
        }
        f->spirit -= damage / 3.0f;
        if (f->spirit < 0.0f) f->spirit = 0.0f;
        // Must be read before the two flags are cleared below. A tired or floored fighter uses the
        // reaction 20 higher: damage 500 gives action 10, or 30 when weakened.
        const bool weakened = (D(t)->status & KARATE_ST_TIRED) || (f->flags & KARATE_FLOORED);
        s32 reaction = damage < 300.0f ? 9 : (damage < 700.0f ? 10 : 11);
        if (weakened) reaction += 20;
        f->flags &= static_cast<u16>(~KARATE_FLOORED);
        KarateActionSet(t, reaction);
        if (o) {
            KZS_VECTOR dir;
            VecDiffLength(&D(o)->pos, &dir, &f->common.pos);
            VecScaleTo(&dir, &dir, 1.0f);
            f->action->dirX = dir.x;
            f->action->dirY = dir.y;
            f->action->dirZ = dir.z;
            const s32 act = of && of->action ? of->action->action : 0;
            SeStart(act == 4 || act == 5 ? 0 : 2, t, 0, 0);
        }
        D(t)->status &= static_cast<u16>(~KARATE_ST_TIRED);
        D(t)->index = 1;
        return;
    }
    Charge(f, (0.8f + 0.1f * PemuRand()) * f->speed * 0.5f);
    if (!Finished(t)) return;
    // A strength below 1600 skips the spirit test here and leaves dizziness to KarateSpiritStep; a
    // stronger fighter with no spirit left goes dizzy as soon as the reaction ends.
    if (f->strength < 1600.0f) {
        State(t, f->charge >= 400.0f ? KARATE_FS_APPROACH : KARATE_FS_WATCH);
    } else if (f->spirit <= 0.0f) {
        State(t, KARATE_FS_DIZZY);
    } else {
        State(t, f->charge >= 348.0f ? KARATE_FS_APPROACH : KARATE_FS_WATCH);
    }
}

// Starts with action 20 for 60 to 120 steps, then picks one dizzy action and stays in it until
// spirit climbs above 980. KarateSpiritStep does the refilling, so this handler just watches the
// value.
void Dizzy(Task* t, KarateFighter* f) {
    TaskData1* d = D(t);
    switch (d->index) {
    case 0:
        KarateActionSet(t, 20);
        f->charge = 0.0f;
        d->timer = static_cast<s16>(60.0f * (1.0f + PemuRand()));
        d->index = 1;
        break;
    case 1: {
        if (--d->timer > 0) break;
        s32 act;
        const f32 r = PemuRand();
        // Style 1 has a fixed action. For the others one random number is cut into bands: 28 comes
        // up in 40 of 100 cases and 21 in 20, while a weak child takes 21 for everything from 0.6
        // up, 60 of 100 in total.
        if (f->style == 1) act = 25;
        else if (r < 0.2f) act = 21;
        else if (r < 0.4f) act = 28;
        else if (r < 0.5f) act = 24;
        else if (r < 0.6f) act = 26;
        else if (f->flags & KARATE_WEAK) act = 21;
        else if (r < 0.7f) act = 23;
        else if (r < 0.8f) act = 27;
        else act = 28;
        KarateActionSet(t, act);
        d->index = 2;
        break;
    }
    default: {
        static const struct {
            u8 act;
            SeId se;
            s16 hold;
        } kLoop[] = {{21, 24584, 160}, {22, 24623, 160}, {23, 24708, 160}, {25, 24600, 160}, {26, 24636, 160}, {24, 24695, 180}};
        for (const auto& l : kLoop)
            if (l.act == f->action->action) SeStartOnce(l.se, t, l.hold);
        if (f->spirit > 980.0f) {
            SeStopId(24584);
            f->charge = 0.0f;
            d->status &= static_cast<u16>(~(KARATE_ST_TIRED | KARATE_ST_MASHED));
            State(t, KARATE_FS_WATCH);
        }
        break;
    }
    }
}

// Index 0 holds the pose for good; the result pose sets index 1 to arm this sequence. Phase 8,
// shown once a class has been won, starts a wait of 204 steps, the same count the flow's Champion
// step uses before its banner.
void Result(Task* t, KarateFighter* f) {
    TaskData1* d = D(t);
    if (d->index == 0) return;
    if (d->index == 1) {
        if (K() && K()->phase == 8) {
            d->timer = 204;
            d->index = 2;
        }
    } else if (d->index == 2 && --d->timer <= 0) {
        KarateActionSet(t, (f->flags & KARATE_WEAK) ? 42 : 41);
        d->index = 3;
    }
}

s32 MashPressed(const KarateFighter* f) {
    KarateWork* k = K();
    if (!k) return 0;
    if (!k->twoPlayer) return (PadPress[0] & MENU_CONFIRM) != 0;
    // Two players: each side's own controller from the pad history.
    return (PadHistoryPress(f->side == 1 ? 1 : 0) & PAD_DECIDE) != 0;
}
} // namespace

// A connected blow returns 50 spirit, up to 1000. A missed one costs 100 plus a twentieth of
// nerve, so nerve 500 loses 125; the result stops at 0.
void KarateExchangeSpirit(KarateFighter* f, s32 connected) {
    if (connected) {
        f->spirit += 50.0f;
        if (f->spirit > 1000.0f) f->spirit = 1000.0f;
        return;
    }
    f32 cost = 100.0f + f->nerve / 20.0f;
    if (cost < 0.0f) cost = 0.0f;
    f->spirit -= cost;
    if (f->spirit < 0.0f) f->spirit = 0.0f;
}

// The strong blow needs r1 below 0.1 and r2 above 0.9, about 1 in 100, and uses 1.3 times the
// strength; otherwise the factor is 0.9 to 1.1. Strength 1600 against guard 1200 gives 240 to 560,
// or 880 for the strong blow. At least a twentieth of the defender's full health is lost, except
// by style 6, whose minimum is 0.
f32 KarateDamage(const KarateFighter* attacker, const KarateFighter* defender, f32 r1, f32 r2, f32 r3) {
    const f32 base = (r1 < 0.1f && r2 > 0.9f) ? attacker->strength * 1.3f : attacker->strength * (1.1f - 0.2f * r3);
    f32 damage = base - defender->guard;
    const f32 floor = defender->style == 6 ? 0.0f : 0.05f * defender->healthMax;
    if (damage < floor) damage = floor;
    return damage;
}

// Beyond a distance of 5 nothing is marked and the defender does not react at all. Within reach
// ATTACKED is set before the draw, so a blow that fails to connect still makes the defender dodge.
s32 KarateHitTest(Task* attacker, Task* defender) {
    KarateFighter* a = KarateFighterOf(attacker);
    KarateFighter* d = KarateFighterOf(defender);
    if (!a || !d) return 0;
    const f32 dist = VecDiffLength(&a->common.pos, nullptr, &d->common.pos);
    if (dist > 5.0f) return 0;
    d->common.status |= KARATE_ST_ATTACKED;
    f32 chance;
    if (d->common.action == KARATE_FS_ATTACK || d->common.action == KARATE_FS_DIZZY) {
        chance = 1.0f;
    } else {
        const f32 x = a->hitValue;
        // Guards the division when both values add up to 0. With hit value and defence both 1100
        // the share is 0.5, giving a chance of 0.85, or 0.35 against style 5.
        const f32 q = x + d->defence != 0.0f ? x / (x + d->defence) : 0.0f;
        chance = d->style == 5 ? q * 0.6f + 0.05f : q * 1.5f + 0.1f;
        if (chance > 1.0f) chance = 1.0f;
    }
    if (chance >= PemuRand()) {
        d->common.status |= KARATE_ST_CONNECTS;
        return 1;
    }
    return 0;
}

void KarateSpiritStep(Task* task) {
    KarateFighter* f = KarateFighterOf(task);
    TaskData1* d = D(task);
    if (!f || d->action == KARATE_FS_WAIT || d->action == KARATE_FS_DEFEATED || d->action == KARATE_FS_RESULT) return;
    // Steady drain per step, slowed by endurance: about 0.56 at endurance 0, which empties 1000 in
    // 1800 steps, and half of that at endurance 1000. It also runs while dizzy, so recovery has to
    // outpace it.
    f->spirit -= 1000.0f / (1800.0f * (1.0f + f->endurance / 1000.0f));
    KarateWork* k = K();
    if (d->action == KARATE_FS_DIZZY && f->action && (f->action->flags & KARATE_ACT_RECOVER) && k) {
        // Nerve 0 gives 100 and nerve 500 gives 250, which the cap below cuts to 200. A player
        // earns this at count 5 of the byte3 cycle if a press was noted since the last payment, so
        // faster pressing within one cycle adds nothing; the computer is paid at count 30 with 60
        // to 100 percent of it.
        const f32 gain = f->nerve / 1000.0f * 300.0f + 100.0f;
        if (!(f->flags & KARATE_COMPUTER)) {
            if (MashPressed(f)) {
                d->status |= KARATE_ST_MASHED;
                const f32 r = PemuRand();
                SeId shout;
                if (k->twoPlayer) shout = f->side == 1 ? 16402 : 16401;
                else shout = r < 0.25f ? 16401 : (r < 0.5f ? 16393 : (r < 0.75f ? 16402 : 16392));
                KarateSeRepeat(task, shout, 20);
            }
            if (d->byte3 == 5 && (d->status & KARATE_ST_MASHED)) {
                f->spirit += gain < 200.0f ? gain : 200.0f;
                SeId shout;
                if (k->twoPlayer) shout = f->side == 1 ? 16400 : 16391;
                else shout = PemuRand() < 0.5f ? 16391 : 16400;
                KarateSeRepeat(task, shout, 8);
                d->status &= static_cast<u16>(~KARATE_ST_MASHED);
            }
        } else if (d->byte3 == 30) {
            const f32 g = (0.6f + 0.4f * PemuRand()) * gain;
            f->spirit += g < 200.0f ? g : 200.0f;
        }
    }
    if (f->spirit > 1000.0f) f->spirit = 1000.0f;
    if (f->spirit < 0.0f) {
        f->spirit = 0.0f;
        d->status |= KARATE_ST_TIRED;
    }
    if (d->action == KARATE_FS_WATCH && d->byte3 == 0 && f->spirit < 500.0f) {
        // Drawn once per cycle of 61 steps, when byte3 is 0. The side that leads on health tires
        // twice as easily: at spirit 300 its chance is 0.1, against 0.05 for the other side or at
        // equal health.
        const f32 p = KarateHealthCompare() == f->side ? (500.0f - f->spirit) / 2000.0f : (500.0f - f->spirit) / 4000.0f;
        if (PemuRand() < p) d->status |= KARATE_ST_TIRED;
    }
    if (d->action == KARATE_FS_WATCH && (d->status & KARATE_ST_TIRED)) State(task, KARATE_FS_DIZZY);
}

void KarateRingStep(Task* task) {
    KarateFighter* f = KarateFighterOf(task);
    KarateWork* k = K();
    // From the result stage on, positions belong to the pose code, so leaving the ring no longer
    // matters.
    if (!f || !k || !KarateMainTask || KarateMainTask->data1->action >= KARATE_FLOW_RESULT) return;
    MoveWork* mw = MoveWorkOf(task);
    // The hand point is placed by the body's drawing; until it has been placed, the body's own x.
    const bool placed = f->handL && (f->handL[0] != 0.0f || f->handL[1] != 0.0f || f->handL[2] != 0.0f);
    const f32 handX = placed ? f->handL[0] : f->common.pos.x;
    if ((f->flags & KARATE_FLOORED) && std::fabs(handX) > 15.8f) {
        if (f->common.pos.y > 7.0f) {
            if (mw) {
                // Half a turn added to the heading points backwards. Sine for x and cosine for z
                // match KarateAngleTo, where angle 0 looks along +z, so a floored fighter over the
                // edge is nudged back first.
                const s32 back = f->common.ang[1] + 32768;
                const f32 a = static_cast<f32>(back) * (3.14159265f / 32768.0f);
                mw->push.x += std::sin(a) * 0.04f;
                mw->push.z += std::cos(a) * 0.04f;
            }
            return;
        }
        if (f->common.pos.y < 0.05f && mw) {
            for (f32* v : {&mw->velocity.x, &mw->velocity.y, &mw->velocity.z}) {
                if (*v > 0.05f) {
                    *v *= 0.5f;
                    if (*v <= 0.05f) *v = 0.0f;
                }
            }
        }
    }
    // Bouts start at height 8 and a finished dodge restores 8, so a height below 7 means the
    // fighter has left the ring floor. It ends the bout like a knock-down.
    if (k->boutState == 2 && f->common.pos.y < 7.0f) {
        k->busy = 2;
        f->common.status |= KARATE_ST_DOWN;
    }
}

// Builds a fighter from a PemuSlot when fromSlot is set, otherwise from a KarateOpponent row; the
// flag must match the pointer, since source is cast unchecked. The destructor is set first, so a
// later failure can release the task and free what exists.
Task* KaratePemuCreate(const void* source, const KZS_VECTOR* position, s32 angle, s32 side, s32 fromSlot) {
    if (!source || !position) return nullptr;
    KarateFighter* f;
    Task* t = AlTaskWithRecord(2, KaratePemuExec, "KaratePemuExec", &f, __FILE__, __LINE__);
    if (!t) return nullptr;
    t->dest = FighterFree;
    f->common.ang[1] = angle;
    f->common.pos = *position;
    f->side = static_cast<s16>(side);
    MoveWork* mw = MoveWorkCreate(t);
    if (!mw) {
        TaskRelease(t);
        return nullptr;
    }
    mw->gravity = -0.05f;
    mw->groundBounce = 0.75f;
    mw->groundFriction = 0.65f;
    mw->probeHeight = 3.0f;
    mw->footOffset = -3.0f;
    const f32 at[3] = {position->x, position->y, position->z};
    if (fromSlot) {
        f->pemu = CreatePemu(static_cast<PemuSlot*>(const_cast<void*>(source)), 1, nullptr, at, angle);
        f->slot = static_cast<PemuSlot*>(const_cast<void*>(source));
    } else {
        const auto* row = static_cast<const KarateOpponent*>(source);
        static PemuSlot look;
        std::memset(&look, 0, sizeof look);
        const s32 lookIndex = row->look < KARATE_LOOKS ? row->look : 0;
        look.kind = kLookKind[lookIndex];
        std::memset(look.bodyParts, 255, sizeof look.bodyParts);
        look.growth = look.kind == 2 ? 0.5f : 1.0f;
        f->pemu = CreatePemu(&look, 1, nullptr, at, angle);
        if (f->pemu) {
            PemuSlot* s = PemuSlotOf(f->pemu);
            const s32 skillRow = row->skillRow < KARATE_SKILL_ROWS ? row->skillRow : 0;
            for (s32 i = 0; i < 7; ++i) {
                const f32 v = KarateSkillRows[skillRow][i];
                // Skills 0 to 5 vary between 95 and 105 percent of the table value, so the same
                // opponent differs a little from bout to bout; skill 6 is copied exactly. They
                // have to be stored before PemuStatEffective is asked for them below.
                s->statPoints[i] = static_cast<u16>(i < 6 ? static_cast<s32>(v * (1.05f - 0.1f * PemuRand())) : v);
            }
            std::memset(s->name, 0, sizeof s->name);
            s32 len = 0;
            if (const char* name = KarateNameGet(row->name, &len)) {
                for (s32 i = 0; i < 7 && name[i]; ++i)
                    s->name[i] = static_cast<u8>(name[i]);
            }
        }
        f->flags |= KARATE_COMPUTER;
        f->style = row->style == 65535 ? -1 : static_cast<s16>(row->style);
    }
    if (!f->pemu) {
        TaskRelease(t);
        return nullptr;
    }
    PemuWork* pw = PemuWorkOf(f->pemu);
    // Turns off the creature's own movement, AI and life handling and marks it as scripted,
    // because from here on the fighter task moves it.
    pw->flags &= ~(0x8u | PEMU_FLAG_MOVE | PEMU_FLAG_AI | PEMU_FLAG_LIFE);
    pw->flags |= PEMU_FLAG_SCRIPT;
    f32 skill[7];
    for (s32 i = 0; i < 7; ++i)
        skill[i] = static_cast<f32>(PemuStatEffective(f->pemu, i));
    const PemuSlot* s = PemuSlotOf(f->pemu);
    if (s->kind == 2 && skill[2] < 150.0f) f->flags |= KARATE_WEAK;
    if (reinterpret_cast<const u8*>(s)[214]) f->flags |= KARATE_KICKER;
    f->guard = skill[0] + 1000.0f;
    f->defence = skill[1] + 1000.0f;
    f->speed = (skill[2] * 1.5f + 1000.0f) / 1000.0f;
    f->strength = skill[3] + 1200.0f;
    // Skill 2 helps the aim and skill 3 lowers it: skills of 400 and 300 give 200 + 1000 - 100 =
    // 1100.
    f->hitValue = skill[2] * 0.5f + 1000.0f - skill[3] / 3.0f;
    f->endurance = skill[6];
    f->nerve = skill[5];
    f->spirit = 1000.0f;
    f->health = f->healthMax = skill[4] + 1000.0f;
    f->action = static_cast<KarateAction*>(MEM_CALLOC(1, sizeof(KarateAction)));
    if (!f->action) {
        TaskRelease(t);
        return nullptr;
    }
    KarateActionFaceInit(t);
    KarateActionSet(t, f->nerve < 1000.0f ? 0 : (f->nerve < 2000.0f ? 1 : 2));
    f->handL = &pw->handPoint[0].x;
    f->handR = &pw->handPoint[1].x;
    ColliAttach(t, kHandShapes, 2, 0);
    if (t->data1->colli) ColliSetRadius(t, t->data1->colli, 800.0f);
    return t;
}

// Runs one step in a fixed order: fight state, body placement, reaction to an incoming blow,
// spirit, action, movement and ring edge. Blows come after the state handler, so a hit replaces
// whatever state that handler chose.
void KaratePemuExec(Task* task) {
    if (TimeStopMask) return;
    KarateFighter* f = KarateFighterOf(task);
    if (!f || !f->action) return;
    TaskData1* d = D(task);
    switch (d->action) {
    case KARATE_FS_START: State(task, KARATE_FS_WAIT); break;
    case KARATE_FS_WAIT: Wait(task, f); break;
    case KARATE_FS_WATCH: Watch(task, f); break;
    case KARATE_FS_APPROACH: Approach(task, f); break;
    case KARATE_FS_ATTACK: Attack(task, f); break;
    case KARATE_FS_DODGE: Dodge(task, f); break;
    case KARATE_FS_HIT: Hit(task, f); break;
    case KARATE_FS_DIZZY: Dizzy(task, f); break;
    case KARATE_FS_RESULT: Result(task, f); break;
    default: break;
    }
    if (f->pemu) {
        TaskData1* pd = f->pemu->data1;
        pd->pos = d->pos;
        pd->ang[0] = d->ang[0];
        pd->ang[1] = d->ang[1];
        pd->ang[2] = d->ang[2];
    }
    // The incoming attack of this exchange.
    if (d->status & KARATE_ST_ATTACKED) {
        const u8 s = d->action;
        // In these four states a blow takes effect. One that connects waits for STRUCK, so the
        // reaction falls on the attacker's recovery moment, while a miss starts the dodge at once.
        // Clearing CONNECTED also cancels a blow this fighter had landed itself.
        if (s == KARATE_FS_WATCH || s == KARATE_FS_APPROACH || s == KARATE_FS_ATTACK || s == KARATE_FS_DIZZY) {
            if (d->status & KARATE_ST_CONNECTS) {
                if (d->status & KARATE_ST_STRUCK) {
                    d->status &= static_cast<u16>(~(KARATE_ST_ATTACKED | KARATE_ST_CONNECTS | KARATE_ST_STRUCK | KARATE_ST_CONNECTED));
                    State(task, KARATE_FS_HIT);
                }
            } else {
                d->status &= static_cast<u16>(~(KARATE_ST_ATTACKED | KARATE_ST_CONNECTS | KARATE_ST_STRUCK | KARATE_ST_CONNECTED));
                State(task, KARATE_FS_DODGE);
            }
        } else {
            // A fighter already reeling, dodging or posing drops the blow, so reactions do not
            // chain. CONNECTED is kept here, unlike above.
            d->status &= static_cast<u16>(~(KARATE_ST_ATTACKED | KARATE_ST_CONNECTS | KARATE_ST_STRUCK));
        }
    }
    KarateSpiritStep(task);
    KarateActionStep(task);
    if (MoveWorkOf(task)) {
        MoveWorkApply(task);
        MoveWorkLandStep(task);
    }
    KarateRingStep(task);
    if (++d->byte3 > 60) d->byte3 = 0;
    // The two hand shapes (world space) follow the creature's hand points.
    if (ColliInfo* ci = d->colli; ci && ci->shapes && ci->shapeCount >= 2 && f->handL && f->handR) {
        ci->shapes[0].centre = {f->handL[0], f->handL[1], f->handL[2]};
        ci->shapes[1].centre = {f->handR[0], f->handR[1], f->handR[2]};
    }
    ColliEnlist(task);
}

// Places both the fighter and its creature at the point, stops any movement and chooses a pose
// from the work's result: 2 is a draw, otherwise the number of the winning side. The result must
// be decided before this call.
void KaratePemuResultPose(Task* fighter, const KZS_VECTOR* point) {
    KarateFighter* f = KarateFighterOf(fighter);
    KarateWork* k = K();
    if (!f || !k || !point) return;
    f->common.pos = *point;
    if (f->pemu) {
        f->pemu->data1->pos = *point;
        PemuEmoteBallReset(f->pemu);
    }
    if (MoveWork* mw = MoveWorkOf(fighter)) mw->velocity = {0.0f, 0.0f, 0.0f};
    if (k->result == 2) {
        KarateActionSet(fighter, 44);
        State(fighter, KARATE_FS_RESULT);
        // Written after State, which resets it to 0; index 1 lets the Result handler wait for the
        // champion phase.
        f->common.index = 1;
        return;
    }
    const bool winner = k->result == f->side;
    bool plain = false;
    if (winner) {
        State(fighter, KARATE_FS_RESULT);
        f->common.index = 1;
        f->common.status &= static_cast<u16>(~KARATE_ST_DOWN);
        static const struct {
            s32 row;
            SeId se;
        } kWin[4] = {{50, 24630}, {47, 24632}, {45, 24717}, {52, 24697}};
        if (f->style >= 1 && f->style <= 4) {
            f->action->row = kWin[f->style - 1].row;
            KarateActionSet(fighter, 45);
            SeStart(kWin[f->style - 1].se, fighter, 0, 0);
        } else {
            plain = true;
            if (f->flags & KARATE_WEAK) KarateActionSet(fighter, 15);
            else KarateActionSet(fighter, PemuRand() < 0.5f ? 13 : 14);
        }
    } else {
        State(fighter, KARATE_FS_DEFEATED);
        f->common.status |= KARATE_ST_DOWN;
        if (f->style == 1) {
            f->action->row = 44;
            KarateActionSet(fighter, 45);
            if (f->pemu && !(f->action->flags & KARATE_ACT_FACE_FIXED)) {
                PemuEyeSet(-1, 10, f->pemu);
                PemuMouthSet(-1, f->pemu, 10);
            }
            SeStart(24679, fighter, 0, 0);
        } else if (f->style == 2) {
            f->action->row = 49;
            KarateActionSet(fighter, 45);
            if (f->pemu && !(f->action->flags & KARATE_ACT_FACE_FIXED)) {
                PemuEyeSet(-1, 7, f->pemu);
                PemuMouthSet(-1, f->pemu, 2);
            }
            SeKeep(24577, fighter, 1, 0, 120);
        } else {
            plain = true;
            KarateActionSet(fighter, PemuRand() < 0.5f ? 16 : 17);
        }
    }
    if (plain) {
        SeKeep(winner ? 24627 : 24577, fighter, 1, 0, 120);
        SeSetPan(fighter, -1, static_cast<s8>(f->side == 1 ? 64 : -64));
    }
}

// Styles 1 to 4 have a sound of their own, and 2 to 4 also a row of action 45. The rest draw one
// of three sounds, with chances 0.3, 0.3 and 0.4, from a set chosen by nerve above 500, above 300
// or lower.
void KaratePemuIntro(s32 side) {
    KarateWork* k = K();
    if (!k || side < 0 || side > 1 || !k->fighter[side]) return;
    Task* t = k->fighter[side];
    KarateFighter* f = KarateFighterOf(t);
    switch (f->style) {
    case 1: SeStart(24629, t, 0, 0); return;
    case 2: f->action->row = 48; KarateActionSet(t, 45); SeStart(24713, t, 0, 0); return;
    case 3: f->action->row = 45; KarateActionSet(t, 45); SeStart(24717, t, 0, 0); return;
    case 4: f->action->row = 51; KarateActionSet(t, 45); SeStart(24697, t, 0, 0); return;
    default: break;
    }
    const f32 r = PemuRand();
    const s32 pick = r < 0.3f ? 0 : (r < 0.6f ? 1 : 2);
    static const SeId kHigh[3] = {24678, 24656, 24630}, kMid[3] = {24647, 24652, 24580}, kLow[3] = {24590, 24591, 24653};
    const SeId* set = f->nerve > 500.0f ? kHigh : (f->nerve > 300.0f ? kMid : kLow);
    SeStart(set[pick], t, 0, 0);
}
