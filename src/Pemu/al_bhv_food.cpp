// What a creature does with food: the approach and take of a touched object, fetching a fruit it
// has seen, picking an item up, eating fruit bite by bite (or refusing it), and absorbing drives
// and small animals, which lend it their traits.
#include <cmath>

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/datalib.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/Kzutil/kzmath.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
s32 RandRange(s32 a, s32 b) {
    return a + static_cast<s32>(PemuRand() * static_cast<f32>(b - a + 1));
}

// The touching object of the tag, or null.
Task* Touching(Task* task, u8 tag) {
    ColliHitCursorReset();
    if (!task->data1 || !task->data1->colli) return nullptr;
    const ColliHit* h = ColliHitByTag(task, tag);
    return h ? h->other : nullptr;
}

// Drops the registry pairing and both hand flags together, so neither outlasts the other. A caller
// that still needs the held object has to fetch it first, since ALW_PartnerTask looks it up
// through that pairing.
void LetGo(Task* task) {
    ALW_Unpair(task);
    PemuWorkOf(task)->flags &= ~(PEMU_FLAG_HAND_A | PEMU_FLAG_HAND_B);
}

// The difference is taken in s32 and clamped to 0..10000 before the cast, because a negative value
// would wrap round in the u16: 1500 less 2400 gives 0, not a huge need.
void NeedLower(PemuSlot* s, s32 i, s32 n) {
    const s32 v = s->needs[i] - n;
    s->needs[i] = static_cast<u16>(v < 0 ? 0 : v > 10000 ? 10000 : v);
}

// Whether the creature refuses a fruit of this kind.
bool Refuses(Task* task, s32 kind) {
    // Kinds 7, 8 and 9 split the tastes 0 to 5 into three pairs, so a creature with one of these
    // tastes refuses exactly one of the three. Kinds 5 and 6 go by the creature's own kind
    // instead, and the rest are accepted.
    const s32 taste = PemuSlotOf(task)->tastes[0];
    switch (kind) {
    case 5:
        return PemuIsDarkKind(task) != 0;
    case 6:
        return PemuIsHeroKind(task) != 0;
    case 7:
        return taste == 2 || taste == 4;
    case 8:
        return taste == 0 || taste == 5;
    case 9:
        return taste == 1 || taste == 3;
    default:
        return false;
    }
}

// Three times in ten a short chew of 10 frames, otherwise 40 to 239. PemuBhvFruitEat starts
// counting these when the chewing motion first ends, not when it begins.
void ChewCount(PemuWork* w) {
    w->bhvCountB = PemuRand() < 0.3f ? 10 : RandRange(40, 239);
}
} // namespace

// Copies the object's position into the movement goal once. PemuApproachStep turns towards that
// point and does not refresh it, so an object that moves on is found again by touch alone. Returns
// 1 when the approach was started, 0 when the object is absent or already held.
s32 PemuApproachStart(Task* task, u8 tag, PemuBhvRoutine approach) {
    Task* o = Touching(task, tag);
    if (!o || !o->data1 || AlItemIsHeld(o)) return 0;
    if (MoveWork* m = MoveWorkOf(task)) m->goal = o->data1->pos;
    PemuBehaviorSet(task, approach, -1);
    return 1;
}

// Shared by fruit, seeds and animals. It first turns to the goal, then looks for a touching object
// of the tag and takes it. With giveUp set it waits up to 60 frames for the touch, counted from
// when it faces the goal; otherwise a missing or held object ends it at once with 1.
s32 PemuApproachStep(Task* task, const PemuApproachSpec& s) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 202, 15);
        if (s.giveUp) w->bhvCountA = 60;
        w->bhvState = 1;
    }
    if (MoveWorkTurnToGoal(task, 1536) >= s.facing) return 0; // still turning
    Task* o = Touching(task, s.tag);
    if (o) {
        if (AlItemIsHeld(o)) return s.giveUp ? 0 : 1;
        if (PlayerData1Tbl[0]) PlayerDropHeld(0, PlayerData1Tbl[0]);
        PemuHoldTake(o, task);
        // The successful take switches the behavior here and still returns 0, so a caller that has
        // to know about it must ask which behavior is running, as PemuBhvFruitApproach does.
        PemuBehaviorSet(task, s.next, -1);
        return 0;
    }
    if (!s.giveUp) return 1;
    if (--w->bhvCountA <= 0) {
        if (s.giveUpSound) PemuSound(task, s.giveUpSound);
        return 1;
    }
    return 0;
}

// ---- Fruit ----

s32 PemuCheckFruit(Task* task) {
    // A creature already eating or on its way is left alone, since a new start would throw away
    // the progress of the running behavior. Deep sleep is not broken by a touching fruit either.
    const PemuBhvRoutine r = PemuBehaviorRunning(task);
    if (r == PemuBhvFruitEat || r == PemuBhvFruitApproach || r == PemuBhvSleepDeep) return 0;
    return PemuApproachStart(task, AL_TAG_FRUIT, PemuBhvFruitApproach);
}

s32 PemuBhvFruitApproach(Task* task) {
    static const PemuApproachSpec kSpec = {AL_TAG_FRUIT, 182, true, 24631, PemuBhvFruitEat};
    const s32 r = PemuApproachStep(task, kSpec);
    // The running behavior has changed to eating only if the step just took the fruit, so the
    // popup opens in that one frame.
    if (PemuBehaviorRunning(task) == PemuBhvFruitEat) PemuParamPopupOpen(task); // taken
    return r;
}

s32 PemuBhvFruitSeek(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    const PemuPerceptList& list = w->percept[2];
    // The list may be empty or carry no nearest index, so the index is checked against both bounds
    // before it picks an entry.
    if (!list.found || list.nearestIndex < 0 || list.nearestIndex >= PEMU_PERCEPT_MAX) return 1;
    ALW_Entry* e = list.entries[list.nearestIndex].registryEntry;
    if (!e || !e->task) return 1;
    // A fruit paired with this same creature passes, which lets it go on with one it already has.
    if (e->partner && e->partner != ALW_EntryOf(task)) return 1; // another creature's fruit
    PemuNoticeThen(task, e->task, {PemuBhvWalkToTarget, PemuBhvItemPickUp, PemuBhvFruitEat});
    return 0;
}

// Picks up the creature's registry target, not whatever it touches. A finished motion ends it with
// 1 whether or not the item could be taken, while running out of the 1800 frames answers 3.
s32 PemuBhvItemPickUp(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 188, 0);
        PemuSound(task, 4097);
        w->bhvLongTimer = 1800;
        w->bhvState = 1;
    }
    if (--w->bhvLongTimer <= 0) return 3;
    if (w->bhvState == 1 && PemuMotionEnded(task)) {
        const ALW_Entry* self = ALW_EntryOf(task);
        Task* item = self && self->target ? self->target->task : nullptr;
        const ALW_Entry* e = item ? ALW_EntryOf(item) : nullptr;
        // Checked again at the end of the motion, because somebody else may have taken the item
        // while the creature was bending down.
        if (e && (!e->partner || e->partner == self)) {
            PemuHoldTake(item, task);
            w->bhvState = 2;
        }
        return 1;
    }
    if (w->bhvState == 2) {
        PemuHeldPosUpdate(task);
        if (PemuMotionEnded(task)) return 1;
    }
    return 0;
}

// States 0 to 3 lead in, with an optional show of joy in 2 and 3. Then 4 (start of a bite), 6
// (eating), 5 or 7 (chewing) and 8 go round until the fruit is gone or the hunger is. States 9 and
// 10 throw the fruit away, 11 and 12 are the rest after the meal, and 13 waits for the last
// motion. States 11 to 13 return early because nothing is held by then.
s32 PemuBhvFruitEat(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = PemuSlotOf(task);
    Task* fruit = ALW_PartnerTask(task);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 169, 0);
        w->bhvCountB = RandRange(100, 399);
        w->bhvState = 1;
        break;
    case 1:
        if (PemuMotionEnded(task)) {
            if ((s->personality[6] >= 0 || s->personality[0] >= 0 || s->needs[2] > 5000) && PemuRand() > 0.5f) {
                PemuMotionTo(task, 180, 0);
                w->bhvCountB = 120;
                w->bhvState = 2;
            } else {
                w->bhvState = 4;
            }
        }
        // Stands after the motion check so that a refusal overrides a state 2 or 4 chosen in the
        // same frame. The fruit's kind is kept in ang[0] of its data.
        if (fruit && fruit->data1 && Refuses(task, fruit->data1->ang[0])) {
            w->bhvState = 9;
            PemuAttachmentAdd(task, -1, -0.1f);
            PemuSound(task, 24634);
        }
        break;
    case 2:
        --w->bhvCountB;
        if (PemuMotionEnded(task)) {
            w->bhvCountB = 60;
            PemuMotionTo(task, 182, 0);
            PemuEyeSet(-1, 4, task);
            PemuSound(task, 24633);
            w->bhvState = 3;
        }
        break;
    case 3:
        --w->bhvCountB;
        if (PemuMotionEnded(task)) w->bhvState = 4;
        break;
    case 4:
        // The manner of eating is picked at the first bite and kept in bhvWord, where 0 means not
        // yet chosen. Later bites reuse it even though needs[2] has fallen below 8000 meanwhile.
        if (w->bhvWord == 0) w->bhvWord = s->personality[6] > 50 || s->needs[2] > 8000 ? 1 : 2;
        PemuMotionTo(task, w->bhvWord == 1 ? 179 : 175, 0);
        PemuSound(task, w->bhvWord == 1 ? 24636 : 24635);
        PemuEyeSet(-1, 4, task);
        w->bhvState = 6;
        break;
    case 6: {
        // Sent in each frame of this state to tell the fruit that it is being eaten. The fruit
        // answers with command 4 once it is used up.
        ALW_SendCommand(task, 2);
        // Only the eaten-up answer is this state's to take: any other command (the fruit taken
        // away) stays for the check after the step.
        const ALW_Entry* self = ALW_EntryOf(task);
        if (self && self->command == 4 && ALW_TakeCommand(task) == 4) {
            w->bhvCountB = RandRange(180, 379);
            PemuMotionTo(task, 165, 60);
            w->bhvState = 11;
            LetGo(task);
            PemuParamPopupCloseLater(task);
            PemuEyeSet(-1, 4, task);
            PemuMouthSet(-1, task, 2);
            PemuSound(task, 24642);
            return 0; // eaten up: nothing more is held
        }
        // The bite is over when the count left by an earlier state runs out. That is 100 to 399
        // for a direct start, what remains of 60 after the show of joy, and 180 to 579 from state
        // 8 on.
        if (--w->bhvCountB <= 0) {
            if (s->personality[6] > 50 && PemuRand() < 0.4f) {
                PemuMotionTo(task, 183, 0);
                w->bhvCountB = RandRange(2, 6);
                PemuSound(task, 24637);
                PemuEyeSet(-1, 1, task);
                w->bhvState = 5;
            } else {
                PemuMotionTo(task, PemuRand() < 0.5f ? 176 : 177, 0);
                ChewCount(w);
                PemuEyeSet(-1, 0, task);
                w->bhvState = 7;
            }
        }
        // Eating lowers both needs in steps, one per need tick and not per frame. A needs[2] of
        // 6000 goes to 3600, 1200 and then 0, so it is filled on the third tick.
        if (PemuNeedTickTake(task)) {
            NeedLower(s, 2, 2400);
            NeedLower(s, 6, 2400);
        }
        // A full creature throws the rest away. The test comes last so that it overrides a chewing
        // state chosen just above.
        if (s->needs[2] == 0) w->bhvState = 9;
        break;
    }
    case 5:
        // bhvCountA latches the first end of the motion, after which the count falls once a frame
        // whatever the motion does. With a count of 2 the state is left one frame after that first
        // end. State 7 works the same way.
        if (PemuMotionEnded(task) || w->bhvCountA) {
            w->bhvCountA = 1;
            if (--w->bhvCountB <= 0) {
                PemuMotionTo(task, 173, 0);
                w->bhvCountA = 0;
                w->bhvState = 8;
            }
        }
        break;
    case 7:
        if (PemuMotionEnded(task) || w->bhvCountA) {
            w->bhvCountA = 1;
            if (--w->bhvCountB <= 0) {
                w->bhvCountA = 0;
                if (PemuRand() < 0.65f) {
                    PemuMotionTo(task, 173, 0);
                    w->bhvState = 8;
                } else {
                    // In about a third of the cases the chewing goes on with the other of the two
                    // motions. bhvCountA was cleared above, so the new count waits until this
                    // motion has ended too.
                    PemuMotionTo(task, w->motion.entry == 176 ? 177 : 176, 25);
                    ChewCount(w);
                }
            }
        }
        break;
    case 8:
        if (PemuMotionEnded(task)) {
            w->bhvState = 4;
            w->bhvCountB = RandRange(180, 579);
        }
        break;
    case 9:
        PemuMotionTo(task, 186, 0);
        w->bhvState = 10;
        break;
    case 10:
        // The throw (at once without a motion table).
        if ((w->motion.entry == 186 && w->motion.frame > 4.0f) || !w->motion.table) {
            if (fruit) {
                if (MoveWork* m = MoveWorkOf(fruit)) {
                    // With 65536 to a full turn, 29127 is about 160 degrees, so the fruit flies
                    // off behind the creature and a little to one side.
                    const s32 a = w->common.ang[1] + 29127;
                    m->velocity = {kzSin(a) * 0.3f, 0.7f, kzCos(a) * 0.3f};
                }
            }
            PemuParamPopupClose(task);
            LetGo(task);
            w->bhvState = 13;
            // Returns past the check after the switch: the pairing has just been let go, and that
            // check would end the behavior before the throwing motion is over.
            return 0;
        }
        break;
    case 11:
        if (w->bhvCountB-- <= 0) {
            // Of ten draws about six play motion 166 and come back here through state 12, two play
            // motion 82 and finish in state 13, and two finish at once. Both endings clear the
            // follow-up so that no older plan is picked up afterwards.
            const f32 r = PemuRand();
            if (r < 0.6f) {
                PemuMotionTo(task, 166, 0);
                w->bhvCountA = w->bhvCountB = 0;
                PemuEyeSet(-1, 4, task);
                PemuMouthSet(-1, task, 2);
                w->bhvState = 12;
            } else if (r < 0.8f) {
                PemuMotionTo(task, 82, 0);
                w->bhvState = 13;
            } else {
                w->followUp = w->followUpArg = 0;
                return 1;
            }
        }
        return 0;
    case 12:
        if (PemuMotionEnded(task)) {
            PemuMotionTo(task, 165, 0);
            w->bhvCountB = RandRange(60, 159);
            PemuEyeSet(-1, 0, task);
            PemuMouthSet(-1, task, 3);
            w->bhvState = 11;
        }
        return 0;
    case 13:
        if (PemuMotionStopped(task)) {
            w->followUp = w->followUpArg = 0;
            return 1;
        }
        return 0;
    default:
        w->bhvState = 0;
        break;
    }
    // Reached from the states that still hold the fruit. While the pairing stands the meal goes
    // on; once it is gone the behavior ends, and command 6 makes the loss cost attachment and set
    // two emotions.
    if (ALW_PartnerTask(task)) return 0;
    if (ALW_TakeCommand(task) == 6) {
        PemuAttachmentAdd(task, -1, -0.1f);
        s->emotions[1] = s->emotions[2] = 200;
        PemuParamPopupClose(task);
    }
    return 1;
}

// ---- Drives and small animals ----

s32 PemuCheckAnimal(Task* task) {
    // Both drives and small animals come in under the one tag; PemuAbsorb tells them apart later
    // by the kind in byte3.
    const PemuBhvRoutine r = PemuBehaviorRunning(task);
    if (r == PemuBhvAnimalApproach || r == PemuBhvAnimalAbsorb) return 0;
    return PemuApproachStart(task, AL_TAG_DRIVE, PemuBhvAnimalApproach);
}

s32 PemuBhvAnimalApproach(Task* task) {
    // The facing limit is ten times wider than for fruit, and there is no waiting: if nothing free
    // is touching once the creature faces the goal, the approach ends.
    static const PemuApproachSpec kSpec = {AL_TAG_DRIVE, 1820, false, 0, PemuBhvAnimalAbsorb};
    return PemuApproachStep(task, kSpec);
}

// Two glitter sparks a frame circling up around the creature, at the angles a and -a, for 80
// frames: index is the started flag, timer the frame count, ang[1] the angle, scale.y the height.
void PemuAbsorbGlitterExec(Task* task) {
    TaskData1* d = task->data1;
    // The sparks follow the creature's current position, so the task retires as soon as its parent
    // or the parent's data is gone.
    const Task* parent = task->parent;
    if (!d || !parent || !parent->data1) {
        TaskRetire(task);
        return;
    }
    if (!d->index) {
        d->index = 1;
        d->scale.y = 0.0f;
    }
    ++d->timer;
    const KZS_VECTOR& at = parent->data1->pos;
    const f32 s = kzSin(d->ang[1]) * 2.3f, c = kzCos(d->ang[1]) * 2.3f;
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
    const KZS_VECTOR p0 = {at.x + s, at.y + d->scale.y, at.z + c};
    const KZS_VECTOR p1 = {at.x - s, at.y + d->scale.y, at.z + c};
    GlitterSpawn(&p0, &still, 1.0f);
    GlitterSpawn(&p1, &still, 1.0f);
    if (d->timer >= 80) {
        TaskRetire(task);
        return;
    }
    // About 30 degrees a frame, so a circle takes 12 frames. The height grows after the sparks are
    // placed: the first pair appears at 0 and the 80th at 79 * 0.06 = 4.74.
    d->ang[1] += 5461;
    d->scale.y += 0.06f;
}

// The ring of 40 glitter sparks bursting out of the creature when it takes the object in.
static void PemuAbsorbGlitterRing(Task* task) {
    const KZS_VECTOR& at = task->data1->pos;
    for (s32 j = 0; j < 40; ++j) {
        // 40 steps of 1638 make 65520, just short of the full 65536, which spaces the sparks
        // evenly at about 9 degrees.
        const KZS_ANGLE a = j * 1638;
        const KZS_VECTOR p = {at.x, at.y + 0.5f + 0.3f * PemuRand(), at.z};
        const KZS_VECTOR v = {0.5f * kzSin(a), 0.2f + 0.5f * PemuRand(), 0.5f * kzCos(a)};
        GlitterSpawn(&p, &v, 1.0f);
    }
}

// Applies what the object of kind k gives: body parts and looks for kinds below 21, then
// attachment, a shift on one of two axes, and the stats. Both tasks must have data1, which is read
// unchecked; PemuBhvAnimalAbsorb tests the object's before calling.
void PemuAbsorb(Task* task, Task* object) {
    PemuSlot* s = PemuSlotOf(task);
    TaskData1* od = object->data1;
    const s32 k = od->byte3;
    const bool child = s->kind == 2;
    const f32 c = child ? 0.1f : 0.05f;
    if (MoveWork* m = MoveWorkOf(object)) {
        f32 dx = od->pos.x - task->data1->pos.x, dz = od->pos.z - task->data1->pos.z;
        const f32 l = std::sqrt(dx * dx + dz * dz);
        // An object standing exactly on the creature has no direction to normalize, so the
        // division is skipped and it is thrown straight up.
        if (l > 0.0f) {
            dx /= l;
            dz /= l;
        }
        m->velocity = {dx * 0.4f, 0.85f, dz * 0.4f};
    }
    if (k < 21) {
        s->marks |= 1u << k;
        // Maps the eight part slots to the columns of the part table that PemuPartPresent looks
        // up.
        static const s32 kColumn[8] = {0, 2, 4, 5, 7, 9, 10, 12};
        for (s32 i = 0; i < 8; ++i) {
            // A part this kind has is taken over half the time. One it lacks clears the creature's
            // own part, written as 255, one time in five, so repeated absorbing of one kind slowly
            // draws the body towards it.
            if (PemuPartPresent(child, k, kColumn[i])) {
                if (PemuRand() < 0.5f) PemuPartSet(task, i, k);
            } else if (PemuRand() < 0.2f) {
                PemuPartSet(task, i, 255);
                if (i == 4 && k != 17) s->lookD[1] = 0;
            }
        }
        // Part 3 of kind 13 or 18 does not go together with a part 1. The rule is applied after
        // the loop because the loop may have changed either of them.
        if ((s->bodyParts[3] == 13 || s->bodyParts[3] == 18) && s->bodyParts[1] != 255) PemuPartSet(task, 1, 255);
        if (k != 15 && PemuRand() < 0.2f) s->lookC = 0;
        if (k == 15 && PemuRand() < 0.5f && s->kind < 20) s->lookC = 1;
        if (k == 17 && PemuRand() < 0.5f) s->lookD[1] = 1;
    }
    PemuAttachmentAdd(task, 1, child ? 0.025f : 0.01f);
    // Kinds 0 to 11 push one axis in groups of three, 12 to 20 pick one of the four directions
    // with equal chance, and 21 to 24 push half as far. Kind 22 moves axis A by -0.05 for a child
    // and by -0.025 for a grown creature.
    if (k <= 2) {
        PemuAxisBAdd(task, -c);
    } else if (k <= 5) {
        PemuAxisAAdd(task, -c);
    } else if (k <= 8) {
        PemuAxisAAdd(task, c);
    } else if (k <= 11) {
        PemuAxisBAdd(task, c);
    } else if (k <= 20) {
        const f32 r = PemuRand();
        if (r < 0.25f) {
            PemuAxisAAdd(task, c);
        } else if (r < 0.5f) {
            PemuAxisAAdd(task, -c);
        } else if (r < 0.75f) {
            PemuAxisBAdd(task, c);
        } else {
            PemuAxisBAdd(task, -c);
        }
    } else if (k == 21) {
        PemuAxisBAdd(task, -c / 2.0f);
    } else if (k == 22) {
        PemuAxisAAdd(task, -c / 2.0f);
    } else if (k == 23) {
        PemuAxisAAdd(task, c / 2.0f);
    } else if (k == 24) {
        PemuAxisBAdd(task, c / 2.0f);
    }
    PemuStatGain(task, k, 2, 0);
    PemuParamPopupCloseLater(task);
    // Comes last, after the object's data has been used. State 2 of PemuBhvAnimalAbsorb does not
    // look at the pairing, so the closing motion still plays to its end.
    LetGo(task);
}

s32 PemuBhvAnimalAbsorb(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 203, 0);
        w->bhvState = 1;
        w->bhvCountB = RandRange(90, 289);
        PemuSound(task, 4100);
        TaskSpawnChild(TASK_DATA1, PemuAbsorbGlitterExec, task);
        PemuParamPopupOpen(task);
        break;
    case 1: {
        Task* o = ALW_PartnerTask(task);
        // Losing the object before the motion is over ends the behavior with nothing absorbed.
        if (!o) return 1;
        if (PemuMotionEnded(task) || !w->motion.table) {
            PemuMotionTo(task, 204, 0);
            PemuSound(task, 4101);
            w->bhvState = 2;
            PemuAbsorbGlitterRing(task);
            if (o->data1) PemuAbsorb(task, o);
        }
        break;
    }
    case 2:
        if (PemuMotionStopped(task)) return 1;
        break;
    default:
        w->bhvState = 0;
        break;
    }
    return 0;
}

// ---- Seeds, planting and tree care ----

namespace {
enum : u8 {
    TAG_PLANT_SPOT = 172,
    TAG_TREE_CARE = 174,
    TAG_CARE_FIELD = 173,
};

// Walking along the yaw on the ground, the motion keeping pace.
void Stride(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m) return;
    if (w->common.status & 1) {
        m->push.x += kzSin(w->common.ang[1]) * 0.8f * 0.055f;
        m->push.z += kzCos(w->common.ang[1]) * 0.8f * 0.055f;
    }
    const KZS_VECTOR& v = m->velocity;
    w->motion.stepScale = 18.0f * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The tools in hand at body node 11, the data module's models: 0 the digging trowel, 1 the
// watering can (a missing one is logged once and not drawn).
const char* const kToolNames[2] = {"object_al_tool_trowel", "object_al_tool_can"};
DataExportTable<2> g_tools = {kToolNames, "creature tools"};

void ToolHold(Task* task, s32 which) {
    const PemuAttachSpec spec = {g_tools.Object(which ? 1 : 0), AlTexList("AL_TOY"), 0.0f, 0.0f, 0.0f, 0, 0, 0};
    PemuNodeAttach(task, &spec, 11);
}

// Callers accept a distance only from 0 up, so a negative answer does not count as having arrived.
f32 TargetDistance(Task* task) {
    return ALW_TargetDistance(task, nullptr);
}

// The counterpart of NeedLower with the same clamp: 9000 raised by 2000 stays at 10000.
void NeedRaise(PemuSlot* s, s32 i, s32 n) {
    const s32 v = s->needs[i] + n;
    s->needs[i] = static_cast<u16>(v > 10000 ? 10000 : v < 0 ? 0 : v);
}

// Goes on returning true after the count has run out, so a state that uses it must leave or set a
// new count when it fires.
bool CountDown(PemuWork* w) {
    return --w->bhvCountA <= 0;
}
} // namespace

s32 PemuCheckSeed(Task* task) {
    const PemuBhvRoutine r = PemuBehaviorRunning(task);
    if (r == PemuBhvFruitEat || r == PemuBhvSeedApproach || r == PemuBhvSleepDeep) return 0;
    // Seeds need an effective stat 2 of at least 150 and a creature with no partner, since
    // carrying the seed uses that same pairing.
    if (PemuStatEffective(task, 2) < 150 || ALW_GetPartner(task)) return 0;
    return PemuApproachStart(task, AL_TAG_SEED, PemuBhvSeedApproach);
}

s32 PemuBhvSeedApproach(Task* task) {
    static const PemuApproachSpec kSpec = {AL_TAG_SEED, 182, true, 0, PemuBhvSeedHappy};
    return PemuApproachStep(task, kSpec);
}

// Alternates with PemuBhvSeedCarry: this one shows joy for 300 to 420 frames and hands over, and
// the walk may come back here when it reaches its goal. It ends as soon as the seed is gone.
s32 PemuBhvSeedHappy(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (!ALW_PartnerTask(task)) return 1;
    if (w->bhvState == 0) {
        PemuMotionTo(task, 3, 15);
        PemuEyeSet(-1, 0, task);
        PemuEmoteSet(task, 3, 300);
        PemuSound(task, 24604);
        w->flags = (w->flags & ~PEMU_FLAG_HAND_B) | PEMU_FLAG_HAND_A;
        w->bhvCountA = RandRange(300, 420);
        w->bhvState = 1;
    }
    if (CountDown(w)) PemuBehaviorSet(task, PemuBhvSeedCarry, -1);
    return 0;
}

s32 PemuBhvSeedCarry(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!ALW_PartnerTask(task) || !m) return 1;
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 191, 15);
        PemuEyeSet(-1, 0, task);
        w->flags |= PEMU_FLAG_HAND_A | PEMU_FLAG_HAND_B;
        w->bhvLongTimer = RandRange(1800, 2200);
        // A random walking goal, used until a planting spot comes within reach; coming back from
        // PemuBhvSeedHappy draws a new one.
        PemuAreaMapRegion(PEMU_REGION_WALK, &m->goal);
        w->bhvState = 1;
        break;
    case 1: {
        ColliHitCursorReset();
        const ColliHit* h = ColliHitOnShapeByTag(task, 1, TAG_PLANT_SPOT);
        Task* spot = h ? h->other : nullptr;
        if (spot && spot->data1) {
            // The reach grows slightly with stat 6: a value of 2000 gives 2 + 20 = 22. The
            // distance is measured on the ground plane, leaving height out.
            const f32 reach = static_cast<f32>(PemuStatEffective(task, 6)) * 0.001f + 20.0f;
            const f32 dx = spot->data1->pos.x - w->common.pos.x, dz = spot->data1->pos.z - w->common.pos.z;
            if (std::sqrt(dx * dx + dz * dz) <= reach) {
                ALW_SetTarget(task, spot);
                PemuSound(task, 24602);
                w->bhvState = 2;
                break;
            }
        }
        MoveWorkTurnToGoal(task, 256);
        // Near the goal the draw is repeated in each frame, so the creature usually stops within a
        // frame or two.
        if (MoveWorkGoalDistance(task) < 8.0f && PemuRand() < 0.7f) {
            PemuBehaviorSet(task, PemuBhvSeedHappy, -1);
            return 0;
        }
        break;
    }
    case 2:
        ALW_TurnToTarget(task, nullptr, 640);
        if (TargetDistance(task) >= 0.0f && TargetDistance(task) < 2.5f) {
            PemuBehaviorSet(task, PemuBhvSeedPlant, -1);
            return 0;
        }
        break;
    default:
        w->bhvState = 0;
        break;
    }
    // One limit of 1800 to 2200 frames covers both the search and the walk to the spot. The cases
    // that switch behavior have returned before this.
    if (--w->bhvLongTimer <= 0) return 1;
    Stride(task);
    return 0;
}

s32 PemuBhvSeedPlant(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // Fetched before the switch because LetGo in state 3 ends the pairing, while the seed is still
    // needed after it to clear its record and retire it.
    Task* seed = ALW_PartnerTask(task);
    if (seed) PemuHeldPosUpdate(task);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 0, 15);
        PemuEyeSet(-1, 4, task);
        PemuEmoteSet(task, 1, 180);
        w->flags = (w->flags & ~PEMU_FLAG_HAND_B) | PEMU_FLAG_HAND_A;
        PemuColliShape1Mark(task);
        w->bhvCountA = RandRange(120, 240);
        w->bhvState = 1;
        break;
    case 1:
        ALW_TurnToTarget(task, nullptr, 256);
        if (CountDown(w)) {
            // Asked after the creature has looked at the spot for a while, so one that lacks the
            // skill hesitates before it gives up.
            if (!PemuKnowsBit(task, 10)) {
                PemuEmoteSet(task, 5, 180); // does not know how: gives up, seed in hand
                return 1;
            }
            PemuMotionTo(task, 229, 15);
            ToolHold(task, 0);
            w->bhvCountA = RandRange(180, 300);
            w->bhvState = 2;
        }
        break;
    case 2:
        if (CountDown(w)) {
            PemuMotionTo(task, 231, 15);
            w->bhvCountA = w->bhvCountB = 0;
            w->bhvState = 3;
        }
        break;
    case 3:
        // The count starts at 0, so the digging sound comes in the first frame and then each 35
        // frames.
        if (w->bhvCountB++ % 35 == 0) PemuSoundVol(task, 4131, -10);
        if (PemuMotionEnded(task)) {
            ColliHitCursorReset();
            const ColliHit* h = ColliHitOnShapeByTag(task, 1, TAG_PLANT_SPOT);
            Task* spot = h ? h->other : nullptr;
            ALW_Entry* se = spot ? ALW_EntryOf(spot) : nullptr;
            if (se && seed && seed->data1) {
                // Command 5 and the seed's kind are written straight into the spot's entry. This
                // has to come before the seed is retired, as the kind is read from its data.
                se->command = 5;
                se->aux = static_cast<s16>(seed->data1->ang[0]);
            }
            LetGo(task);
            // The spot stays the target, because PemuBhvSoilPat turns towards the target once
            // planting is over.
            if (spot) ALW_SetTarget(task, spot);
            if (seed) {
                if (ALW_Entry* e = ALW_EntryOf(seed)) {
                    // The garden record is cleared and unlinked before the task goes, so that no
                    // record remains of a seed that is now in the ground.
                    GardenItemRecordClear(static_cast<GardenItemRecord*>(e->data));
                    e->data = nullptr;
                }
                TaskRetire(seed);
            }
            PemuMotionTo(task, 232, 15);
            w->bhvCountA = RandRange(180, 360);
            w->bhvCountB = 0;
            w->bhvState = 4;
        }
        break;
    case 4:
        if (w->bhvCountB % 35 == 0) PemuSound(task, 4132);
        if (w->bhvCountB % 60 == 0 && PemuRand() < 0.5f) PemuSoundVol(task, 24709, 100);
        ++w->bhvCountB;
        if (CountDown(w)) {
            PemuMotionTo(task, 234, 15);
            w->bhvState = 5;
        }
        break;
    case 5:
        if (PemuMotionStopped(task)) PemuBehaviorSet(task, PemuBhvSoilPat, -1);
        break;
    default:
        w->bhvState = 0;
        break;
    }
    return 0;
}

// Follows both planting and PemuBhvTreeApproach, and relies on either having set the target. A
// creature with skill bit 11 goes on to the watering can; one without it stops after patting.
s32 PemuBhvSoilPat(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = PemuSlotOf(task);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 1, 15);
        w->bhvCountA = RandRange(60, 120);
        PemuColliShape1Mark(task);
        w->bhvState = 1;
        break;
    case 1:
        if (CountDown(w)) {
            PemuMotionTo(task, 13, 15);
            PemuEmoteSet(task, 1, 120);
            PemuEyeSet(-1, 4, task);
            PemuSound(task, 24602);
            w->bhvCountA = RandRange(60, 100);
            if (!PemuKnowsBit(task, 11)) {
                // Patting alone raises the need value as much as the full care in state 5 does, so
                // an unskilled creature is also satisfied for a while.
                NeedRaise(s, 10, 2000);
                return 1;
            }
            w->bhvState = 2;
        }
        break;
    case 2:
        if (CountDown(w)) {
            PemuMotionTo(task, 100, 15);
            w->bhvCountA = 150;
            w->bhvState = 3;
        }
        break;
    case 3:
        // Steps slowly backward for 150 frames while still facing the target, before the can comes
        // into the hand.
        AlStepForward(task, -0.015f);
        ALW_TurnToTarget(task, nullptr, 512);
        if (CountDown(w)) {
            PemuMotionTo(task, 235, 15);
            ToolHold(task, 1);
            w->bhvCountA = RandRange(240, 340);
            w->bhvState = 4;
        }
        break;
    case 4:
        if (CountDown(w)) {
            PemuMotionTo(task, 237, 15);
            w->bhvState = 5;
        }
        break;
    case 5:
        if (PemuMotionEnded(task)) {
            // From 5000 up PemuCandTree no longer offers tree care. Starting at 0 it takes three
            // rounds of 2000 to get there.
            NeedRaise(s, 10, 2000);
            PemuBehaviorSet(task, PemuBhvPlantDone, -1);
        }
        break;
    default:
        w->bhvState = 0;
        break;
    }
    return 0;
}

s32 PemuBhvPlantDone(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 219, 15);
        PemuColliShape1Mark(task);
        w->bhvState = 1;
        break;
    case 1:
        if (PemuMotionStopped(task)) {
            // Motion 219 is started a second time, and the care field appears after that one has
            // stopped too.
            PemuMotionTo(task, 219, 15);
            w->bhvState = 2;
        }
        break;
    default:
        if (PemuMotionStopped(task)) {
            // The care field is placed 4 units ahead along the yaw, at the creature's own height.
            const KZS_VECTOR at = {w->common.pos.x + kzSin(w->common.ang[1]) * 4.0f, w->common.pos.y,
                                   w->common.pos.z + kzCos(w->common.ang[1]) * 4.0f};
            AlFieldCreate(TAG_CARE_FIELD, &at, 5.0f, 10);
            return 1;
        }
        break;
    }
    return 0;
}

void PemuCandTree(Task* task, f32* best) {
    if (*best >= 1.0f) return;
    Task* tree = ColliFirstHitOnShapeByTag(task, 1, TAG_TREE_CARE);
    const s32 v = PemuSlotOf(task)->needs[10];
    if (!tree || v >= 5000) return;
    // A lower value means a stronger wish: with v at 1000 the score before jitter is 0.8 * 0.891 =
    // 0.7128. At 5000 it would be 0, which is why such creatures were turned away above.
    const f32 score = PemuScoreJitter(static_cast<f32>(5000 - v) / 5000.0f * 0.891f);
    if (!(score > *best)) return;
    PemuBehaviorSet(task, PemuBhvTreeApproach, -1);
    ALW_SetTarget(task, tree);
    *best = score;
    PemuWork* w = PemuWorkOf(task);
    // Drops a follow-up left by an earlier candidate, which would otherwise run after the tree
    // care.
    w->followUp = w->followUpArg = 0;
}

// Walks to the target for at most about 1920 frames, turning to it on the way. Within 4 units it
// hands over to PemuBhvSoilPat, which works on the same target.
s32 PemuBhvTreeApproach(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 100, 15);
        PemuEyeSet(-1, 0, task);
        PemuEmoteSet(task, 1, 300);
        w->bhvLongTimer = RandRange(1800, 1920);
        w->bhvState = 1;
    }
    if (--w->bhvLongTimer <= 0) return 1;
    ALW_TurnToTarget(task, nullptr, 640);
    const f32 d = TargetDistance(task);
    if (d >= 0.0f && d < 4.0f) {
        PemuBehaviorSet(task, PemuBhvSoilPat, -1);
        return 0;
    }
    Stride(task);
    return 0;
}
