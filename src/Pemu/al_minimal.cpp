// Small animals in the garden (freed in the action stages, brought along by the player) and the
// bring-in manager that releases the collected animals and drives and the carried-in items when
// the player enters a garden.
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_task.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_shop.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/player.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Runs small garden animals as tasks with a two-level state: action picks free, carried, held or
// leaving, and index is the step inside it, set to 0 on a change among the first three so that the
// new state's entry code runs. The executor steps the state, then the item and motion work, then
// collision and shadow. The display draws the animal and also decides when one marked leaveUnseen
// has been out of view long enough to leave. The manager tasks at the end throw out the collected
// animals first and the carried items after them, one at a time from the end of each list.
enum : u8 {
    ANIMAL_FREE = 0,
    ANIMAL_CARRIED = 1,
    ANIMAL_HELD = 2,
    ANIMAL_LEAVING = 3,
};

// The species' models of the data module (a missing one is logged once and the animal is not drawn).
const char* const kSpeciesNames[AL_SPECIES_COUNT] = {
    "object_al_animal00", "object_al_animal01", "object_al_animal02", "object_al_animal03", "object_al_animal04",
    "object_al_animal05", "object_al_animal06", "object_al_animal07", "object_al_animal08", "object_al_animal09",
    "object_al_animal10", "object_al_animal11", "object_al_animal12", "object_al_animal13", "object_al_animal14",
    "object_al_animal15", "object_al_animal16", "object_al_animal17", "object_al_animal18", "object_al_animal19",
    "object_al_animal20",
};
DataExportCache g_speciesModels[AL_SPECIES_COUNT] = {};
// An unknown species falls back to 0, so neither table is read out of range. The result can still
// be null, which the display checks before it draws.
KZS_OBJECT* SpeciesModel(s32 species) {
    const s32 k = species >= 0 && species < AL_SPECIES_COUNT ? species : 0;
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_speciesModels[k], kSpeciesNames[k], "garden animals"));
}

// The species' motions of the data module: idle, walk and struggle.
const char* const kSpeciesMotionNames[AL_SPECIES_COUNT][3] = {
    {"motion_al_animal00_idle", "motion_al_animal00_walk", "motion_al_animal00_struggle"},
    {"motion_al_animal01_idle", "motion_al_animal01_walk", "motion_al_animal01_struggle"},
    {"motion_al_animal02_idle", "motion_al_animal02_walk", "motion_al_animal02_struggle"},
    {"motion_al_animal03_idle", "motion_al_animal03_walk", "motion_al_animal03_struggle"},
    {"motion_al_animal04_idle", "motion_al_animal04_walk", "motion_al_animal04_struggle"},
    {"motion_al_animal05_idle", "motion_al_animal05_walk", "motion_al_animal05_struggle"},
    {"motion_al_animal06_idle", "motion_al_animal06_walk", "motion_al_animal06_struggle"},
    {"motion_al_animal07_idle", "motion_al_animal07_walk", "motion_al_animal07_struggle"},
    {"motion_al_animal08_idle", "motion_al_animal08_walk", "motion_al_animal08_struggle"},
    {"motion_al_animal09_idle", "motion_al_animal09_walk", "motion_al_animal09_struggle"},
    {"motion_al_animal10_idle", "motion_al_animal10_walk", "motion_al_animal10_struggle"},
    {"motion_al_animal11_idle", "motion_al_animal11_walk", "motion_al_animal11_struggle"},
    {"motion_al_animal12_idle", "motion_al_animal12_walk", "motion_al_animal12_struggle"},
    {"motion_al_animal13_idle", "motion_al_animal13_walk", "motion_al_animal13_struggle"},
    {"motion_al_animal14_idle", "motion_al_animal14_walk", "motion_al_animal14_struggle"},
    {"motion_al_animal15_idle", "motion_al_animal15_walk", "motion_al_animal15_struggle"},
    {"motion_al_animal16_idle", "motion_al_animal16_walk", "motion_al_animal16_struggle"},
    {"motion_al_animal17_idle", "motion_al_animal17_walk", "motion_al_animal17_struggle"},
    {"motion_al_animal18_idle", "motion_al_animal18_walk", "motion_al_animal18_struggle"},
    {"motion_al_animal19_idle", "motion_al_animal19_walk", "motion_al_animal19_struggle"},
    {"motion_al_animal20_idle", "motion_al_animal20_walk", "motion_al_animal20_struggle"},
};
DataExportCache g_speciesMotions[AL_SPECIES_COUNT][3] = {};

// A whole number from 0 to n, both included. The factor n + 1 gives n its own share, and the clamp
// covers a draw of exactly 1: with n = 30, 0.5 gives 15 and 1.0 gives 31, cut to 30.
s32 RandInt(s32 n) {
    const s32 v = static_cast<s32>(PemuRand() * static_cast<f32>(n + 1));
    return v > n ? n : v;
}

}  // namespace

s32 AlSpeciesCry(s32 species) {
    switch (species) {
    case 0:
    case 1:
    case 2:
    case 15:
        return 4142;
    case 4:
    case 5:
    case 6:
    case 7:
    case 18:
        return 4140;
    case 8:
        return 4141;
    case 9:
    case 10:
    case 11:
    case 20:
        return 4143;
    case 13:
        return 4144;
    case 17:
        return 4145;
    default:
        return 0; // 3, 12, 14, 16, 19
    }
}

namespace {

// A small animal's sounds play 20 below the usual volume; id 0 (a species without a cry) plays
// nothing.
void Sound(Task* task, s32 id) {
    if (id) PemuSoundVol(task, id, -20);
}

// Fades over 15 frames into an entry of the table that MinimalMotionTableBuild fills. The number
// is a table entry, not a column of the motion names, so 1 and 2 both give the walk.
void Motion(AlAnimalWork* w, s32 entry) {
    MotionCtrlBlendToFrames(&w->motion, entry, 15);
}

void MoveStep(Task* task) {
    MoveWorkApply(task);
    MoveWorkLandStep(task);
}

// Steps 8 and 9 turn 546 units a frame in opposite directions, so 30 to 60 frames make about a
// quarter to a half turn (30 * 546 = 16380 of 65536).
void TurnStart(AlAnimalWork* w) {
    w->common.timer = static_cast<s16>(30 + RandInt(30));
    w->common.index = PemuRand() < 0.5f ? 8 : 9;
}

// The velocity is replaced, not added to, so the hop starts straight up and steps 6 and 7 supply
// the way forward. Those steps leave the timer alone: the 30 to 60 set here are the frames of
// walking left after landing.
void HopOut(Task* task, AlAnimalWork* w, MoveWork* m) {
    w->common.timer = static_cast<s16>(30 + RandInt(30));
    m->velocity = {0.0f, 1.0f, 0.0f};
    Sound(task, 4112);
    w->common.index = 6;
}

// A goal in the garden's water.
void SwimGoal(MoveWork* m) {
    // Outside areas 1 to 3 the goal stays as it was.
    if (GardenArea >= 1 && GardenArea <= 3) PemuAreaMapRegion(PEMU_REGION_WATER, &m->goal);
}

// Steps: 0 entry, 1 settle after a throw or push, 2 walk, 3 slow down, 4 rest, 5 swim, 6 and 7 hop
// out of the water, 8 and 9 turn. The tests after the switch can replace the step it chose, and
// the pick-up test comes last so that it wins over them.
void Free(Task* task, AlAnimalWork* w) {
    TaskData1* d = &w->common;
    MoveWork* m = MoveWorkOf(task);
    AlItemWork* iw = AlItemWorkOf(task);
    const f32 W = m->waterHeight;
    switch (d->index) {
    case 0: {
        u32 mask = 2;
        if (!w->leaveUnseen) mask |= 1;
        AlItemShapesSet(task, mask);
        MotionCtrlSet(&w->motion, 0);
        d->index = 1;
        [[fallthrough]];
    }
    case 1: {
        MoveStep(task);
        // Only the level speed counts. The animal must have nearly stopped sliding on the ground
        // before it goes over to the idle motion.
        const f32 speed = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z);
        if ((m->flags & MOVE_ON_GROUND) && speed < 0.05f) {
            d->timer = static_cast<s16>(60 + RandInt(300));
            Motion(w, 0);
            d->index = 4;
        }
        break;
    }
    case 2: {
        // Gains 0.01 a frame up to 0.15, so a standing start takes about 15 frames to reach full
        // speed.
        w->walkSpeed = w->walkSpeed + 0.01f > 0.15f ? 0.15f : w->walkSpeed + 0.01f;
        if (d->timer != 0) {
            AlStepForward(task, w->walkSpeed);
            MoveStep(task);
            if (--d->timer == 0) d->index = 3;
        } else {
            d->index = 3;
        }
        // These tests also run in the frame that chose step 3, so a wall or border overrides the
        // slowing down. A wall met with the water surface above the animal's position means a bank
        // to hop over; any other wall turns it round.
        if ((m->flags & MOVE_FACING_WALL) && W > d->pos.y) {
            HopOut(task, w, m);
        } else {
            const KZS_VECTOR ahead = {d->pos.x + kzSin(d->ang[1]) * 10.0f, d->pos.y,
                                      d->pos.z + kzCos(d->ang[1]) * 10.0f};
            const s32 region = PemuAreaMapRegionAt(&ahead);
            // The map is probed 10 units ahead. Region 9 turns the animal back at any height,
            // region 8 only while it is above the water height.
            if ((m->flags & MOVE_FACING_WALL) || region == 9 || (region == 8 && W < d->pos.y)) TurnStart(w);
        }
        break;
    }
    case 3:
        // Loses 0.015 a frame, so full speed is gone after about ten frames; falling below zero is
        // what ends the step.
        w->walkSpeed -= 0.015f;
        if (w->walkSpeed < 0.0f) {
            w->walkSpeed = 0.0f;
            d->timer = static_cast<s16>(60 + RandInt(300));
            Motion(w, 0);
            d->index = 4;
        } else {
            AlStepForward(task, w->walkSpeed);
        }
        break;
    case 4:
        // A rest of 60 to 360 frames ends in a short turn of 15 to 25 frames, about 45 to 75
        // degrees, and then a walk in the new direction.
        if (--d->timer <= 0) {
            d->timer = static_cast<s16>(15 + RandInt(10));
            Motion(w, 1);
            d->index = PemuRand() < 0.5f ? 8 : 9;
        }
        break;
    case 5: {
        MoveWorkTurnToGoal(task, 512);
        if (!GardenAreaChanging()) SeKeepOwned(4127, task, &d->pos, 1, -25, 90);
        // Buoyancy grows with depth below W - 1. With gravity -0.05 the push is 0 at W - 1, 0.05
        // (the size of gravity) at W - 2 and 0.10 at W - 3. Deeper than that it stays at 0.10, so
        // the two branches meet without a jump.
        if (d->pos.y + 1.0f > W - 2.0f) {
            m->push.y += (W - 1.0f - d->pos.y) * -m->gravity;
        } else {
            m->push.y += -2.0f * m->gravity;
        }
        // Drag takes a tenth of the velocity each frame, which damps the bobbing that the buoyancy
        // would otherwise keep up.
        m->velocity = {m->velocity.x * 0.9f, m->velocity.y * 0.9f, m->velocity.z * 0.9f};
        w->walkSpeed = w->walkSpeed + 0.01f > 0.15f ? 0.15f : w->walkSpeed + 0.01f;
        // The countdown stops at 1, where a new goal and a new time are drawn; the animal makes no
        // stroke in that frame.
        if (d->timer == 1) {
            d->timer = static_cast<s16>(1200 + RandInt(500));
            SwimGoal(m);
        } else {
            if (d->timer > 0) --d->timer;
            AlStepForward(task, w->walkSpeed);
            MoveStep(task);
        }
        if (m->flags & MOVE_FACING_WALL) HopOut(task, w, m);
        break;
    }
    case 6:
        // Rises until the upward speed is below 0.2, then step 7 carries it forward until it
        // lands. The push of 0.015 offsets part of the gravity of -0.05 and so stretches the arc.
        if (m->velocity.y < 0.2f) d->index = 7;
        m->push.y += 0.015f;
        AlStepForward(task, 0.2f);
        MoveStep(task);
        break;
    case 7:
        AlStepForward(task, 0.25f);
        m->push.y += 0.015f;
        MoveStep(task);
        if (m->flags & MOVE_ON_GROUND) d->index = 2;
        break;
    case 8:
    case 9:
        if (d->timer > 0) {
            d->ang[1] += d->index == 8 ? 546 : -546;
            --d->timer;
        } else {
            d->timer = static_cast<s16>(120 + RandInt(180));
            Motion(w, 1);
            d->index = 2;
        }
        break;
    default:
        d->index = 0;
        break;
    }
    // One chance in twenty every 120 frames, so on average a cry in 2400 frames. A species without
    // a cry passes 0, which Sound ignores.
    if (iw->count++ % 120 == 0 && PemuRand() < 0.05f) {
        Sound(task, AlSpeciesCry(d->byte3));
    }
    // Going under starts the swim from whatever step was running. Step 6 is exempt, or the hop
    // would be cancelled while it still rises through the water; step 7 is not, so a hop that
    // falls back in becomes a swim again.
    if (d->index != 5 && d->index != 6 && d->pos.y + 1.0f < W) {
        d->timer = static_cast<s16>(1200 + RandInt(500));
        SwimGoal(m);
        Motion(w, 1);
        Sound(task, 4128);
        d->index = 5;
    }
    // The resting and turning steps do not call MoveStep, so an animal that has been shifted would
    // stay where it is. More than 0.02 from prevPos sends it to step 1, which moves it until it
    // settles.
    if (d->index == 4 || d->index == 8 || d->index == 9) {
        const f32 dx = d->pos.x - iw->prevPos.x, dy = d->pos.y - iw->prevPos.y, dz = d->pos.z - iw->prevPos.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0.02f) d->index = 1;
    }
    if (AlItemCarried(task)) {
        d->action = ANIMAL_CARRIED;
        d->index = 0;
    }
}

// Plays while the player has the animal in the arms. When he lets go, a valid held position hands
// it on to Held; otherwise it is free again with the speed it was given.
void Carried(Task* task, AlAnimalWork* w) {
    TaskData1* d = &w->common;
    AlItemWork* iw = AlItemWorkOf(task);
    const bool first = d->index == 0;
    if (first) {
        d->index = 1;
        AlItemShapesSet(task, 4);
        Motion(w, 2);
        AlItemCarryYaw(task, 1);
    }
    // The animal turns to face across the player's arms: 3072 a frame the shorter way while it is
    // outside 0x3400..0x4C00, then straight onto 0x4000.
    const s32 a = iw->carryYaw & 0xFFFF;
    // The cast to 16 bits wraps the difference to the shorter way round: from 0xF000 it gives
    // 0x5000, positive, so the yaw climbs through 0 instead of going down the long way.
    const s32 diff = static_cast<s16>(0x4000 - a);
    if (diff > 0xC00 || diff < -0xC00) {
        iw->carryYaw = a + (diff > 0 ? 3072 : -3072);
    } else {
        iw->carryYaw = 0x4000;
    }
    AlItemCarryYaw(task, 0);
    if (!AlItemCarried(task)) {
        if (ALW_HeldPosValid(task)) {
            d->action = ANIMAL_HELD;
            d->index = 0;
        } else {
            d->action = ANIMAL_FREE;
            d->index = 0;
            MoveWork* m = MoveWorkOf(task);
            // A throw keeps 40 percent of its level speed and half of its vertical speed, and any
            // push left over is dropped so that it does not add to the flight.
            m->velocity = {m->velocity.x * 0.4f, m->velocity.y * 0.5f, m->velocity.z * 0.4f};
            m->push = {0.0f, 0.0f, 0.0f};
        }
    }
}

// Follows its holder until AlHeldFollow fails, then becomes a free animal that will leave the
// garden.
void Held(Task* task, AlAnimalWork* w) {
    TaskData1* d = &w->common;
    ALW_Entry* e = ALW_EntryOf(task);
    if (e) e->command = 0;
    if (d->index == 0) {
        d->index = 1;
        AlItemShapesSet(task, 0);
        Motion(w, 2);
        // A partner of category ALW_CAT_PEMU becomes the target, which the turn below works toward
        // by 512 a frame.
        ALW_Entry* p = ALW_GetPartner(task);
        if (p && p->category == ALW_CAT_PEMU && e) e->target = p;
    }
    ALW_TurnToTarget(task, nullptr, 512);
    if (!AlHeldFollow(task)) {
        // This lets the display count the animal out of the garden once it is off screen. Its
        // record is emptied while e->data still points to it and only then unlinked, so the animal
        // lives its remaining time without one.
        w->leaveUnseen = 1;
        if (e) {
            GardenItemRecordClear(static_cast<GardenItemRecord*>(e->data));
            e->data = nullptr;
        }
        d->status &= ~0x240;
        AlItemShapesSet(task, 5);
        d->action = ANIMAL_FREE;
        d->index = 0;
    }
}

// The launch point and vector of a released entry, outward in front of player 1.
void Launch(KZS_VECTOR* point, KZS_VECTOR* vector) {
    const TaskData1* p = PlayerData1Tbl[0];
    const KZS_VECTOR at = p ? p->pos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    *point = {at.x, at.y + 4.5f, at.z};
    const f32 r1 = PemuRand(), r2 = PemuRand(), r3 = PemuRand();
    // The upward part lies between 0.80 and 1.12 and the level part between 0.36 and 0.76. The
    // direction spreads 30 degrees to either side, 182.04445 being the angle units in a degree.
    const f32 y = 0.96f + (0.5f - r1) * 0.32f, z = 0.56f + (0.5f - r2) * 0.4f;
    const s32 a = 0x4000 - static_cast<s32>((0.5f - r3) * 60.0f * 182.04445f) - AlPlayer1Yaw();
    *vector = {z * kzSin(a), y, z * kzCos(a)};
}

// True on every 17th call: sixteen calls see a timer of 0 to 15 and wait, the next sees 16 and
// starts over. This spaces the releases out.
bool ReleaseDue(TaskData1* d) {
    if (d->timer++ <= 15) return false;
    d->timer = 0;
    return true;
}

// The carried-items count of the shop block, a count outside the list taken as empty.
s32 CarriedCount(ShopBlock* b) {
    // The correction is written back to the block, so later readers can index carried[n - 1]
    // without another test.
    if (b->carriedCount < 0 || b->carriedCount > SHOP_CARRIED_MAX) {
        GameLogWarn("garden record: carried-items count %d, taken as empty", b->carriedCount);
        b->carriedCount = 0;
    }
    return b->carriedCount;
}
} // namespace

// The executor's address is what marks a task as an animal, so a task running anything else gives
// null. The cast relies on data1 being the start of the animal's work record.
AlAnimalWork* AlAnimalWorkOf(Task* task) {
    return task && task->data1 && task->exec == AL_MinimalExecutor ? reinterpret_cast<AlAnimalWork*>(task->data1)
                                                                    : nullptr;
}

void MinimalMotionTableBuild(MotionEntry* table, s32 species) {
    if (!table) return;
    // Entries 0 idle, 1 and 2 walk, 3 struggle, looping over the whole motion; a motion the data
    // module lacks is logged once and its entry plays none.
    const s32 k = species >= 0 && species < AL_SPECIES_COUNT ? species : 0;
    static const s32 kWhich[4] = {0, 1, 1, 2};
    for (s32 i = 0; i < 4; ++i) {
        const s32 n = kWhich[i];
        auto* m = static_cast<KZS_MOTION*>(
            DataExportOnce(&g_speciesMotions[k][n], kSpeciesMotionNames[k][n], "garden animals"));
        // The last frame is frameCount - 1, so a motion of 30 frames runs from 0 to 29; a missing
        // or empty one gets 0.
        const f32 end = m && m->frameCount > 0 ? static_cast<f32>(m->frameCount - 1) : 0.0f;
        table[i] = {m, MOTION_PLAY_LOOP, 0, -1, 15, 0.0f, end, 1.0f};
    }
}

// One frame of the free behaviour alone, without the motion, collision and shadow work that the
// executor does around it.
void MinimalFreeBehave(Task* task) {
    if (AlAnimalWork* w = AlAnimalWorkOf(task)) Free(task, w);
}

void AL_MinimalExecutor(Task* task) {
    AlAnimalWork* w = AlAnimalWorkOf(task);
    if (!w || !MoveWorkOf(task)) return;
    TaskData1* d = &w->common;
    switch (d->action) {
    case ANIMAL_FREE:
        Free(task, w);
        break;
    case ANIMAL_CARRIED:
        Carried(task, w);
        break;
    case ANIMAL_HELD:
        Held(task, w);
        break;
    case ANIMAL_LEAVING:
        break;
    default:
        GameLogWarn("AL_MinimalExecutor: state %d unknown, the animal runs free", d->action);
        d->action = ANIMAL_FREE;
        d->index = 0;
        break;
    }
    AlItemFrameEnd(task);
    MotionCtrlStep(&w->motion);
    // The display sets this action, so the task retires on its next run, before it is enlisted for
    // collision or given a shadow.
    if (d->action == ANIMAL_LEAVING) {
        TaskRetire(task);
        return;
    }
    // A held animal is taken out of the collision work; in the other states it is enlisted anew
    // each frame.
    if (d->action == ANIMAL_HELD) {
        ColliReset(task);
    } else {
        ColliEnlist(task);
    }
    ShadowAdd(&d->pos, 0.24f);
}

void GardenMinimalDisplay(Task* task) {
    AlAnimalWork* w = AlAnimalWorkOf(task);
    if (!w) return;
    TaskData1* d = &w->common;
    if (!AlObjVisible(task, 3.0f, 3.0f, 2.0f)) {
        // Counts 200 displays in a row out of view, since being seen sets the count back to 200.
        // Animals without leaveUnseen stay however long they are unseen.
        if (w->leaveUnseen && --w->offScreen <= 0) {
            w->offScreen = 0;
            d->action = ANIMAL_LEAVING;
        }
        return;
    }
    w->offScreen = 200;
    StageLightSetForPlayer(0);
    if (kzPushMatrix()) {
        KZS_MATRIX* c = kzMatrixStack.current;
        kzTranslate(c, d->pos.x, d->pos.y - (AlItemCarried(task) ? 1.2f : 1.0f), d->pos.z);
        kzRotateYOpt(d->ang[1], nullptr);
        // Touching a shape tagged as canopy draws the animal with control bits 0x2400, cleared
        // again right after so that later models are unaffected.
        const bool shaded = ColliFirstHitOnShapeByTag(task, 1, AL_TAG_CANOPY) != nullptr;
        if (shaded) DrawCtrlSet(0x2400);
        if (KZS_OBJECT* o = SpeciesModel(d->byte3)) MotionCtrlDraw(&w->motion, o);
        if (shaded) DrawCtrlClear(0x2400);
        kzPopMatrix();
    }
    // Stands outside the matrix block so that the light is put back even when nothing could be
    // drawn.
    StageLightSet(StageLightObjIndex);
}

void MinimalDestruct(Task* task) {
    task->work16 = nullptr;
    ALW_Remove(task);
}

// Returns null for an unknown species or when the task or its move work cannot be made. Position,
// velocity and record may each be null. An animal whose registration fails is still returned, but
// without the hold settings.
Task* AL_MinimalCreate(s32 species, const KZS_VECTOR* position, s32 yaw, const KZS_VECTOR* velocity,
                       GardenItemRecord* record) {
    if (species < 0 || species >= AL_SPECIES_COUNT) {
        GameLogWarn("AL_MinimalCreate: species %d unknown, no animal is made", species);
        return nullptr;
    }
    AlAnimalWork* w;
    Task* task = AlTaskWithRecord(2, AL_MinimalExecutor, "AL_MinimalExecutor", &w, __FILE__, __LINE__);
    if (!task) return nullptr;
    task->disp = GardenMinimalDisplay;
    task->dest = MinimalDestruct;
    w->offScreen = 200;
    w->common.ang[1] = yaw;
    w->common.byte3 = static_cast<u8>(species);
    MinimalMotionTableBuild(w->table, species);
    MotionCtrlInit(&w->motion, w->table);
    MotionCtrlSet(&w->motion, 1);
    MoveWork* m = MoveWorkCreate(task);
    // The executor does nothing for a task without move work, so the half-made animal is released
    // here.
    if (!m) {
        TaskRelease(task);
        return nullptr;
    }
    if (velocity) m->velocity = *velocity;
    m->probeHeight = 0.5f;
    m->gravity = -0.05f;
    m->groundBounce = 0.65f;
    m->groundFriction = 0.85f;
    m->ownerParam180 = 1.5f;
    m->footOffset = -1.5f;
    if (position) w->common.pos = *position;
    AlItemFrameEnd(task);
    if (AlItemShapesAttach(task, 2.0f, -4.0f, 8.0f, AL_TAG_DRIVE)) {
        w->common.colli->shapes[1].attr |= COLLI_ATTR_UNROTATED;
        w->common.colli->shapes[2].attr |= COLLI_ATTR_UNROTATED;
    }
    if (record) record->kind = static_cast<s16>(species);
    if (ALW_Register(ALW_CAT_ANIMAL, task, species, record)) AlItemHoldSet(task, 1.3f, -0.5f);
    return task;
}

// ---- The bring-in manager ----

void AL_MinimalCreateManagerExecutor(Task* task) {
    TaskData1* d = task->data1;
    AnimalStrip* s = StageCollectRecord(0);
    s->hold = 100;
    if (!ReleaseDue(d)) return;
    KZS_VECTOR point, vector;
    Launch(&point, &vector);
    // The count is clamped to 0 to 10 before it is used as an index. The list is emptied from its
    // end: with three left, entries[12] goes next.
    const s32 n = s->count < 0 ? 0 : s->count > 10 ? 10 : s->count;
    const s32 entry = n > 0 ? s->entries[10 + n - 1].value : -1;
    // An empty list or a negative entry ends the animals. The same task then goes on as
    // CarriedItemsRelease, with the timer just reset and ang[0] still holding the number of items.
    if (entry < 0) {
        s->count = 0;
        task->exec = CarriedItemsRelease;
        return;
    }
    s->count = n - 1;
    // Values 0 to 20 are species and 21 to 24 are drives, so 23 makes drive 2. The count is
    // already lowered, so an entry is used up whether or not the object could be made.
    if (entry <= 20) {
        AL_MinimalCreate(entry, &point, AlPlayer1Yaw(), &vector, GardenItemRecordFree(ALW_CAT_ANIMAL));
    } else if (entry <= 24) {
        VendraDriveCreate(entry - 21, &point, &vector, GardenItemRecordFree(ALW_CAT_ANIMAL));
    }
}

// Here ang[0] is the number of tries left, not an angle. An item that is kept back stays last in
// the list and is tried again, and the fixed number of tries makes the task end all the same.
void CarriedItemsRelease(Task* task) {
    TaskData1* d = task->data1;
    if (d->ang[0] <= 0) {
        TaskRetire(task);
        return;
    }
    if (!ReleaseDue(d)) return;
    KZS_VECTOR point, vector;
    Launch(&point, &vector);
    --d->ang[0];
    ShopBlock* b = ShopBlockCurrent();
    const s32 n = CarriedCount(b);
    if (n > 0) {
        u8* pair = b->carried[n - 1];
        const s32 category = pair[0], kind = pair[1];
        bool released = true;
        switch (category) {
        case ALW_CAT_EGG:
            if (GardenResidentCount(GardenArea) >= 8) {
                released = false; // stays in the list for a garden with room
            } else if (PemuSlot* slot = GardenEggSlotNew(kind)) {
                const f32 at[3] = {point.x, point.y, point.z};
                if (Task* ziv = CreatePemu(slot, 0, nullptr, at, AlPlayer1Yaw()))
                    if (MoveWork* m = MoveWorkOf(ziv)) m->velocity = vector;
            } else {
                // Every creature slot of the record is taken: the bought egg waits in the list.
                GameLogWarn("garden: no free creature slot; a carried egg stays carried");
                released = false;
            }
            break;
        // An item that cannot be made an object (no task or memory left) stays in the list, as
        // an egg without a slot does, rather than vanish.
        case ALW_CAT_FRUIT:
            released = FruitCreate(kind, &point, AlPlayer1Yaw(), &vector, GardenItemRecordFree(ALW_CAT_FRUIT));
            break;
        case ALW_CAT_SEED:
            released = SeedCreate(kind, &point, &vector, GardenItemRecordFree(ALW_CAT_SEED));
            break;
        case ALW_CAT_HEADWEAR:
            released = ALO_ObakeHeadCreate(kind, &point, AlPlayer1Yaw(), &vector,
                                           GardenItemRecordFree(ALW_CAT_HEADWEAR));
            break;
        default:
            GameLogWarn("garden: a carried item of category %d is dropped", category);
            break;
        }
        if (released) {
            // The pair is blanked and the count lowered only after a release, so a kept item
            // remains in the block for another visit.
            pair[0] = pair[1] = 255;
            b->carriedCount = n - 1;
        }
    }
    if (d->ang[0] <= 0) TaskRetire(task);
}

Task* MinimalCreateManagerStart() {
    Task* t = TaskSpawn(TASK_DATA1, 2, AL_MinimalCreateManagerExecutor, "AL_MinimalCreateManagerExecutor");
    if (!t) return nullptr;
    // The number of tries is fixed at the start, before the animals go out, and waits in ang[0]
    // until the executor is switched.
    t->data1->ang[0] = CarriedCount(ShopBlockCurrent());
    return t;
}
