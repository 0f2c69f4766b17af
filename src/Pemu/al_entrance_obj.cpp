// The race entrance's objects: the lamp wall and its texture animation, the elevator that lifts
// the race entrants, and the gate that opens onto the race and starts it. Each draws the data
// module's models of the entrance.
#include "src/Pemu/al_entrance_obj.h"

#include <cmath>


#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Pemu/al_look.h"
#include "src/datalib.h"

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/adx.h"
#include "src/Pemu/stg_entrance/al_ent_menu.h"
#include "src/OBJECT/comobj_block.h"
#include "src/land.h"
#include "src/move.h"
#include "src/particlecore.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/task.h"

// Plays out the race entrance, from the elevator's rise to the request for the race.
// EntranceElevatorStart sets the elevator off; it rises, shakes, lets the entrants walk off,
// waits, and then writes the opening state into the gate's work. The gate plays its motion, waits
// in turn and calls RaceStartNow. The elevator reaches the gate through the global EntranceGate,
// so the destructors clear these globals when their tasks go. The lamps share one model, whose
// texture a manager task keeps changing.
Task* EntranceGate = nullptr;
Task* EntranceElevator = nullptr;
Task* EntranceLampManager = nullptr;
s32 EntranceLampTexId = 16;

namespace {
// Null passes through, so a global task pointer can be handed in untested, as
// EntranceElevatorStart does with LiftWork.
EntranceGateWork* GateWork(Task* t) {
    return t ? reinterpret_cast<EntranceGateWork*>(t->work56) : nullptr;
}
EntranceElevatorWork* LiftWork(Task* t) {
    return t ? reinterpret_cast<EntranceElevatorWork*>(t->work56) : nullptr;
}

// ---- The entrance's models ----
enum Name : s32 { N_LAMP, N_GATE, M_GATE_OPEN, N_LIFT, N_DOOR_L, N_DOOR_R, N_FLOOR, N_COUNT };
// The order must match the Name enum, since Ex uses one index for both the name and its cache
// slot. The compiler would not notice a swap, and a motion could then be cast to a model.
const char* const kNames[N_COUNT] = {
    "object_al_entrance_lamp",        "object_al_entrance_gate",         "motion_al_entrance_gate_open",
    "object_al_entrance_elevator",    "object_al_entrance_elevator_door_l", "object_al_entrance_elevator_door_r",
    "object_al_entrance_elevator_floor",
};
DataExportCache g_cache[N_COUNT] = {};
void* Ex(s32 n) {
    return DataExportOnce(&g_cache[n], kNames[n], "race entrance objects");
}
KZS_OBJECT* Model(s32 n) {
    return static_cast<KZS_OBJECT*>(Ex(n));
}

// Pushes a matrix at the task's place; false (nothing pushed) without a record.
bool At(const Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    return true;
}

void LampDisplay(Task* task) {
    KZS_OBJECT* lamp = Model(N_LAMP);
    // At comes last in this test because it pushes a matrix: a missing model leaves before the
    // push, so the pop below keeps its match.
    if (!lamp || !At(task)) return;
    AlChunkObjectDrawTop(lamp);
    kzPopMatrix();
}

void GateDisplay(Task* task);
void LiftDisplay(Task* task);

void GateExec(Task* task) {
    EntranceGateWork* w = GateWork(task);
    if (!w || !task->data1) return;
    if (w->state == 1) {
        // At 0.1 a frame the opening takes about 70 frames to reach 7; the clamp below keeps the
        // motion from being drawn past that frame.
        w->openFrame += 0.1f;
        if (!GardenAreaChanging()) SeKeepOwned(3, task, &task->data1->pos, 1, 0, 10);
        if (w->openFrame >= ENTRANCE_GATE_OPEN_FRAME) {
            w->openFrame = ENTRANCE_GATE_OPEN_FRAME;
            w->state = 2;
            w->frames = 0;
        }
    } else if (w->state == 2) {
        // The test is for equality because frames keeps counting in this state: the race is
        // started once, on the 240th frame.
        if (++w->frames == ENTRANCE_GATE_RACE_FRAMES) RaceStartNow();
    }
}

void GateDestruct(Task* task) {
    // The comparison leaves the global alone if another gate has taken it in the meantime.
    if (task == EntranceGate) EntranceGate = nullptr;
}

// The elevator's platform as dynamic land: a block 12 wide whose top is the platform, moved to
// the platform's height every frame.
ComObjBlock g_platform;
KZS_OBJECT g_liftFloor;

void LiftFloorFollow(Task* task, const EntranceElevatorWork* w) {
    const f32 height = task->data1->pos.y + w->offset;
    g_liftFloor.pos[1] = height;
    // Until state 3 the platform is still rising or shaking, and the entrants' heights are left
    // alone.
    if (w->state < 3) return;
    // Entrants that slipped below the risen platform stand on it again.
    for (Task* t : EntrantTasks) {
        TaskData1* d = t ? t->data1 : nullptr;
        // The -0.1 is a world height, not one relative to the platform. It fits because
        // EntranceElevatorCreate puts the elevator at y 0; placing it at another height means
        // changing this too.
        if (!d || d->pos.y >= -0.1f) continue;
        d->pos.y = height;
        d->status |= 0x1;
        if (MoveWork* m = MoveWorkOf(t)) m->flags |= MOVE_ON_GROUND;
    }
}

void LiftExec(Task* task) {
    EntranceElevatorWork* w = LiftWork(task);
    if (!w || !task->data1) return;
    switch (w->state) {
    case 1:
        // From -6 in steps of 0.06 the rise takes about 100 frames. In that time the doors, at
        // 0.12 a frame, part by about 12, so their limit of 24 is not reached.
        w->offset += 0.06f;
        // The doors part while the platform rises, and stay where the rise left them.
        w->liftFrame = std::fmin(w->liftFrame + 0.12f, 24.0f);
        if (!GardenAreaChanging()) SeKeepOwned(0, task, &task->data1->pos, 1, 30, 10);
        if (w->offset > 0.0f) {
            w->offset = 0.0f;
            w->timer = 0;
            w->state = 2;
            if (!GardenAreaChanging()) SeStart(1, task, 0, 0);
        }
        break;
    case 2:
        // The timer is read before it is raised, so 0 to 6 give seven shaking frames. The eighth
        // sets the platform level and sends the entrants off.
        if (w->timer++ < 7) {
            // A draw of 0 gives -0.05 and one of 16384 gives 0, so the shake is centred on the
            // final height.
            w->offset = (static_cast<f32>(GameRandom()) / 32768.0f - 0.5f) * 0.1f;
        } else {
            w->offset = 0.0f;
            w->timer = 0;
            w->state = 3;
            EntrantsWalkOff();
        }
        break;
    case 3:
        if (++w->timer >= ENTRANCE_GATE_WAIT_FRAMES) {
            // Without a gate the jingle still plays and the elevator still goes to state 4, but
            // this sequence then starts no race.
            if (EntranceGate && GateWork(EntranceGate)) GateWork(EntranceGate)->state = 1;
            JingleStart("pemu_r_gate_open.adx");
            w->state = 4;
        }
        break;
    default:
        break;
    }
    // Called after the switch so that the land gets this frame's offset; before it, the land would
    // lag a frame behind the drawn platform.
    LiftFloorFollow(task, w);
}

void LiftDestruct(Task* task) {
    // The floor object is static and outlives the task, so its collision entry has to be taken out
    // here.
    DynColliRemove(task, &g_liftFloor);
    if (task == EntranceElevator) EntranceElevator = nullptr;
}

void LampManagerExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // The low bit of the old timer value lets the id move on every second frame, so textures 16 to
    // 31 take 32 frames to go round.
    if (d->timer++ & 1) {
        EntranceLampTexId++;
        if (EntranceLampTexId > 31) EntranceLampTexId = 16;
    }
    // The id is written into the very model that LampDisplay draws, so one manager animates all
    // the lamps.
    if (KZS_OBJECT* lamp = Model(N_LAMP))
        ChunkModelTexSet(kzNodeChunkModel(lamp, "garden entrance"), EntranceLampTexId, nullptr);
}

void GateDisplay(Task* task) {
    const EntranceGateWork* w = GateWork(task);
    KZS_OBJECT* gate = Model(N_GATE);
    if (!w || !gate || !At(task)) return;
    // If the motion cannot be found, the gate is still drawn, without its opening movement.
    const auto* motion = static_cast<const KZS_MOTION*>(Ex(M_GATE_OPEN));
    if (motion)
        AlObjectMotionDraw(gate, motion, w->openFrame);
    else
        AlChunkObjectDrawTop(gate);
    kzPopMatrix();
}

// The elevator's frame, its doors moved apart by the lift frame and its platform raised by the
// offset.
void LiftDisplay(Task* task) {
    const EntranceElevatorWork* w = LiftWork(task);
    KZS_OBJECT* frame = Model(N_LIFT);
    if (!w || !frame || !At(task)) return;
    AlChunkObjectDrawTop(frame);
    const struct {
        s32 model;
        f32 x, y;
    } parts[3] = {{N_DOOR_L, -w->liftFrame, 0.0f}, {N_DOOR_R, w->liftFrame, 0.0f}, {N_FLOOR, 0.0f, w->offset}};
    // A missing part is skipped before its push. A failed push ends the loop, and the elevator's
    // own matrix is still popped after it.
    for (const auto& p : parts) {
        KZS_OBJECT* m = Model(p.model);
        if (!m) continue;
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, p.x, p.y, 0.0f);
        AlChunkObjectDrawTop(m);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void LampManagerDestruct(Task* task) {
    if (task == EntranceLampManager) EntranceLampManager = nullptr;
}

Task* Worked(s32 level, TaskRoutine exec, const char* name, const KZS_VECTOR& at) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK56, level, exec, name);
    if (!t) return nullptr;
    t->data1->pos = at;
    return t;
}
} // namespace

Task* EntranceLampCreate(f32 x, f32 y, f32 z) {
    Task* lamp = StageTaskCreate(2, NullRoutine, "ALO_EntranceLampExecutor");
    if (lamp) {
        lamp->data1->pos = {x, y, z};
        lamp->disp = LampDisplay;
    }
    // The first lamp also makes the manager. Later lamps find it and leave the running texture id
    // alone; if making it failed, the next lamp tries again.
    if (!EntranceLampManager) {
        EntranceLampTexId = 16;
        EntranceLampManager = StageTaskCreate(2, LampManagerExec, "ALO_EntranceLampManager");
        if (EntranceLampManager) EntranceLampManager->dest = LampManagerDestruct;
    }
    return lamp;
}

Task* EntranceGateCreate() {
    Task* t = Worked(2, GateExec, "ALO_EntranceGateExecutor", {0.0f, 0.0f, -101.5f});
    if (!t) return nullptr;
    t->dest = GateDestruct;
    t->disp = GateDisplay;
    EntranceGate = t;
    return t;
}

KZS_OBJECT* EntranceLiftFloor() {
    return EntranceElevator ? &g_liftFloor : nullptr;
}

Task* EntranceElevatorCreate() {
    Task* t = Worked(2, LiftExec, "ALO_EntranceElevatorExecutor", {0.0f, 0.0f, -75.5f});
    if (!t) return nullptr;
    EntranceElevatorWork* w = LiftWork(t);
    w->width = 12.0f;
    w->offset = ENTRANCE_LIFT_START;
    t->dest = LiftDestruct;
    t->disp = LiftDisplay;
    ComObjBlockOnce(&g_platform, w->width * 0.5f, -1.0f, 0.0f, w->width * 0.5f);
    ComObjBlockRegister(&g_liftFloor, g_platform, t, 0x8000001u, 0.0f);
    // Puts the land at the lowered height at once, instead of leaving it for the first LiftExec.
    g_liftFloor.pos[1] = t->data1->pos.y + w->offset;
    EntranceElevator = t;
    return t;
}

void EntranceElevatorStart() {
    EntranceElevatorWork* w = LiftWork(EntranceElevator);
    if (!w) return;
    w->state = 1;
    if (!GardenAreaChanging()) SeStart(2, EntranceElevator, 0, 0);
}

void RaceStartNow() {
    // The entrants are those of the entrance's menus: the chosen creature in lane 0 and the
    // opponents placed on the elevator.
    GardenChangeSoundsStop();
    GardenCarriedSlot = nullptr;
    GardenObjectsStore();
    // If the race area is already the current one, GardenAreaPrevious keeps its value instead of
    // being overwritten with the race itself. The stage is ended either way.
    if (GardenArea != GARDEN_AREA_RACE) {
        GardenAreaPrevious = GardenArea;
        GardenAreaRequested = GARDEN_AREA_RACE;
    }
    StageEndCode = 4;
    ParticleKindsClear();
}
