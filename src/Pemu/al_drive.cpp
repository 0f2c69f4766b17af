// Drives in the garden: the glowing capsules brought from the action stages, hovering over the
// ground until a creature takes one and absorbs it.
#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_task.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/vendradrive/vendradrive.h"

namespace {
// Runs a garden drive from its making to its absorption. VendraDriveCreate builds the task, ties
// it to its saved record and starts it moving; the executor then acts on the state in the task's
// data each frame, with StateSet and First giving a state its entry step. A drive that is picked
// up goes to carried, and from there back to moving or on to held. When the hold ends, the record
// is cleared and the drive shrinks away. The display routines read the position, angle and scale
// the executor leaves, and the destructor gives back the trails.
enum : u8 {
    DRIVE_WAITING = 0,
    DRIVE_MOVING = 1,
    DRIVE_CARRIED = 2,
    DRIVE_HELD = 3,
    DRIVE_TAKEN = 4,
};

// Clearing index makes First answer true once in the new state. A state change made without it
// would skip the new state's entry step, such as its AlItemShapesSet.
void StateSet(TaskData1* d, s32 state) {
    d->action = static_cast<u8>(state);
    d->index = 0;
}

bool First(TaskData1* d) {
    if (d->index) return false;
    d->index = 1;
    return true;
}

bool Pushed(const TaskData1* d) {
    return d->colli && (d->colli->flags & COLLI_PUSHED);
}

void Moving(Task* task, AlDriveWork* w) {
    TaskData1* d = &w->common;
    MoveWork* m = MoveWorkOf(task);
    if (First(d)) {
        AlItemShapesSet(task, 3);
        w->settleCount = 0;
    }
    MoveWorkApply(task);
    AlItemFrameEnd(task);
    if (!w->settled && !(m->flags & MOVE_RESTING)) MoveWorkLandStep(task);
    // Hover, weaker with height over the water. Under the surface the height counts as 0 (a drive
    // 0.85 under would divide by zero, deeper ones be pushed down). On dry land the full push
    // (eight times gravity) would lift the drive without end: there the height is taken above the
    // floor the probe found, and a resting drive is not woken by it.
    f32 h = 0.0f;
    if (m->waterHeight == MOVE_NO_WATER) {
        m->flags |= 0x408;
        m->flags &= ~MOVE_AT_WALL;
        if (m->probe.yBelow.hit) h = d->pos.y - m->probe.yBelow.height;
    } else {
        h = d->pos.y - m->waterHeight;
    }
    if (h < 0.0f) h = 0.0f;
    if (!(m->flags & MOVE_RESTING)) {
        // At h = 0 the push is 0.21 / 0.85, about 0.247. At h = 6.15 it is 0.21 / 7 = 0.03, the
        // size of the gravity set in VendraDriveCreate, so the drive hovers near that height.
        m->push.y += 0.21f / (h + 0.85f);
        // The sine lies between -1 and 1, so the bob adds 0 to 0.003 and never pulls down.
        m->push.y += (kzSin(w->bob) + 1.0f) * 0.0015f;
    }
    m->velocity.x *= 0.98f;
    m->velocity.y *= 0.97f;
    m->velocity.z *= 0.98f;
    if (AlItemCarried(task)) {
        StateSet(d, DRIVE_CARRIED);
        return;
    }
    AlItemPushFollow(task, 1.1f);
    const f32 speed = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z);
    // While unsettled, settleCount rises on slow frames and a fast frame does not reset it, so the
    // slow frames need not be in a row. The count is read before it is raised: 0 to 120 fail, and
    // the 122nd slow frame settles the drive.
    if (w->settled) {
        if (speed > 0.0f) {
            w->settled = 0;
            w->settleCount = 0;
        }
    } else if (speed < 0.01f && w->settleCount++ > 120) {
        w->settled = 1;
    }
}
} // namespace

// The executor's address marks a task as a drive, so data1 is cast for drives alone; callers must
// expect null for other tasks.
AlDriveWork* AlDriveWorkOf(Task* task) {
    return task && task->data1 && task->exec == ALO_VendraDriveExecutor ? reinterpret_cast<AlDriveWork*>(task->data1)
                                                                         : nullptr;
}

void ALO_VendraDriveExecutor(Task* task) {
    AlDriveWork* w = AlDriveWorkOf(task);
    if (!w || !MoveWorkOf(task)) return;
    TaskData1* d = &w->common;
    switch (d->action) {
    case DRIVE_WAITING:
        if (First(d)) AlItemShapesSet(task, 3);
        if (AlItemCarried(task)) {
            StateSet(d, DRIVE_CARRIED);
        } else if (Pushed(d)) {
            StateSet(d, DRIVE_MOVING);
        }
        break;
    case DRIVE_MOVING:
        Moving(task, w);
        break;
    case DRIVE_CARRIED: {
        const bool first = First(d);
        if (first) AlItemShapesSet(task, 4);
        AlItemCarryYaw(task, first);
        if (!AlItemCarried(task)) {
            // A drive no longer carried is held if it has a valid held position. Otherwise it
            // moves again, with settled cleared so that Moving does not skip the landing step.
            if (ALW_HeldPosValid(task)) {
                StateSet(d, DRIVE_HELD);
            } else {
                w->settled = 0;
                StateSet(d, DRIVE_MOVING);
            }
        }
        break;
    }
    case DRIVE_HELD: {
        if (First(d)) {
            AlItemShapesSet(task, 0);
            d->timer = 0;
        }
        if (ALW_TakeCommand(task) == 2 && ++d->timer > 180) d->timer = 0;
        if (!AlHeldFollow(task)) {
            // Let go: the creature has absorbed it.
            ALW_Entry* e = ALW_EntryOf(task);
            // The record is cleared through the entry before the entry forgets it; in the other
            // order its address would be lost here and the saved item would stay.
            if (e) {
                GardenItemRecordClear(static_cast<GardenItemRecord*>(e->data));
                e->data = nullptr;
            }
            StateSet(d, DRIVE_TAKEN);
        }
        break;
    }
    case DRIVE_TAKEN:
        if (First(d)) AlItemShapesSet(task, 0);
        // From the starting 1.1 the scale falls below 0 after about a dozen frames, and then the
        // task retires. The display stops drawing a little sooner, at 0.05.
        d->scale.x -= 0.1f;
        if (d->scale.x < 0.0f) {
            d->scale.x = 0.0f;
            TaskRetire(task);
        }
        break;
    default:
        GameLogWarn("ALO_VendraDriveExecutor: state %d unknown, the drive moves", d->action);
        StateSet(d, DRIVE_MOVING);
        break;
    }
    // These steps stand outside the switch, so spin, bob phase, collision and shadow go on in all
    // the states.
    d->ang[1] += 640;
    w->bob += 384;
    ColliEnlist(task);
    ShadowAdd(&d->pos, 0.1f);
}

void GardenDriveDisplay(Task* task) {
    AlDriveWork* w = AlDriveWorkOf(task);
    if (!w) return;
    const TaskData1* d = &w->common;
    const bool carried = AlItemCarried(task) != 0;
    // The fog setting is saved here and put back at the end; under KzFogLock neither step touches
    // it. A failed matrix push skips just the drawing, so the restore is still reached.
    const u8 fog = KzFogEnable;
    if (!KzFogLock) {
        KzFogEnable = 0;
        kzUpdateFog();
    }
    StageLightSetForPlayer(0);
    if (kzPushMatrix()) {
        KZS_MATRIX* c = kzMatrixStack.current;
        kzTranslate(c, d->pos.x, d->pos.y + (carried ? 0.7f : 0.0f), d->pos.z);
        // The kind's model is the stage drives' own (of the data module).
        if (carried) {
            kzRotateY(c, d->ang[1]);
            // The fixed 1.1 equals the starting scale, so the size does not jump when the drive is
            // picked up or let go.
            kzScale(1.1f, 1.1f, 1.1f);
            VendraDriveModelDraw(w->kind);
        } else if (d->scale.x > 0.05f) {
            kzRotateY(c, d->ang[1]);
            // The half yaw inside this tilt spins the model about a leaning axis, while the full
            // yaw outside swings that axis round.
            kzRotateX(c, 5461);
            kzRotateY(c, d->ang[1] / 2);
            kzScale(d->scale.x, d->scale.x, d->scale.x);
            VendraDriveModelDraw(w->kind);
        }
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
    if (!KzFogLock) {
        KzFogEnable = fog;
        kzUpdateFog();
    }
}

void VendraDriveGlowDisplay(Task* task) {
    AlDriveWork* w = AlDriveWorkOf(task);
    const CameraView* v = CameraViewPtr[0];
    if (!w || !w->trail[0] || !v) return;
    const TaskData1* d = &w->common;
    const f32 dl = std::sqrt(v->dir.x * v->dir.x + v->dir.y * v->dir.y + v->dir.z * v->dir.z);
    // The depth is measured along the view direction. Dividing by its length means dir need not be
    // a unit vector, and a zero direction counts as depth 0.
    const f32 depth = dl > 0.0f ? ((d->pos.x - v->pos.x) * v->dir.x + (d->pos.y - v->pos.y) * v->dir.y +
                                   (d->pos.z - v->pos.z) * v->dir.z) /
                                      dl
                                : 0.0f;
    // Written as a negated less-than so that a NaN depth is turned away too. The limit holds in
    // front of the camera and behind it alike.
    if (!(std::fabs(depth) < 500.0f)) return;
    const u8 fog = KzFogEnable;
    if (!KzFogLock) {
        KzFogEnable = 0;
        kzUpdateFog();
    }
    const TrailStyle style = VendraDriveTrailStyle(w->kind);
    TrailDraw(&style, &d->pos, w->trail[0]);
    if (!KzFogLock) {
        KzFogEnable = fog;
        kzUpdateFog();
    }
}

void VendraDriveDestruct(Task* task) {
    // Read directly, not through AlDriveWorkOf: a drive that retired (taken by a creature, or
    // dropped from the player's hands) is released with its exec already gone.
    if (AlDriveWork* w = task && task->data1 ? reinterpret_cast<AlDriveWork*>(task->data1) : nullptr) {
        // The loop takes references so that the slots themselves become null and a second run
        // would not free a trail twice.
        for (TrailRec*& t : w->trail) {
            if (t) TrailBufFree(nullptr, t);
            t = nullptr;
        }
    }
    ALW_Remove(task);
}

Task* VendraDriveCreate(s32 kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, GardenItemRecord* record) {
    if (kind < 0 || kind > 3) {
        GameLogWarn("VendraDriveCreate: drive kind %d unknown, none is made", kind);
        return nullptr;
    }
    AlDriveWork* w;
    Task* task = AlTaskWithRecord(2, ALO_VendraDriveExecutor, "ALO_VendraDriveExecutor", &w, __FILE__, __LINE__);
    if (!task) return nullptr;
    task->disp = GardenDriveDisplay;
    task->disp2 = VendraDriveGlowDisplay;
    task->dest = VendraDriveDestruct;
    MoveWork* m = MoveWorkCreate(task);
    if (!m) {
        TaskRelease(task);
        return nullptr;
    }
    if (velocity) m->velocity = *velocity;
    m->gravity = -0.03f;
    m->probeHeight = 2.5f;
    m->sideRadius = 4.0f;
    if (position) w->common.pos = *position;
    w->common.scale.x = 1.1f;
    AlItemFrameEnd(task);
    AlItemShapesAttach(task, 2.0f, -4.0f, 8.0f, AL_TAG_DRIVE);
    StateSet(&w->common, DRIVE_MOVING);
    // Kinds 0-3 are saved as 21-24, so kind 2 is stored as 23; byte3 below gets the same number.
    // The record may be null, and ALW_Register is then given null.
    if (record) record->kind = static_cast<s16>(kind + 21);
    const s32 registered = ALW_Register(ALW_CAT_ANIMAL, task, 1, record);
    w->common.byte3 = static_cast<u8>(kind + 21);
    w->kind = static_cast<u8>(kind);
    for (TrailRec*& t : w->trail)
        t = TrailBufAlloc(nullptr, 8);
    // A drive that could not be registered gets no hold setting, but its task is still returned.
    if (registered) AlItemHoldSet(task, 1.3f, -0.3f);
    return task;
}
