// The transporter machine "ALO_OdekakeMachine".
#include "src/Pemu/stg_odekake/odekake_machine.h"

#include <cstring>

#include "port/port_model.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_odekake/odekake_menu.h"
#include "src/Pemu/stg_stadium/ring_counter.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/player.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

// Runs the transporter machine as a state machine: the task's action byte holds the state and its
// timer counts the frames spent in it, while one shared work record holds the button and lid
// positions. A frame moves the button and lid first, then draws player 1 towards the machine if
// the machine has hold of it, and then runs the current state. The start state chooses between
// waiting and delivering. Waiting leads to the menu wait, the white fade and one area change
// request, by way of the lid when a creature is carried. Delivering hands out creatures, eggs,
// fruit and rings in that order, then returns to the start state.
Task* OdekakeMachine = nullptr;
OdekakeMachineWork* OdekakeMachineData = nullptr;
s32 OdekakePlayerInMachine = 0;
s32 OdekakeFreeCamera = 1;
s32 OdekakePlacePlayer = 0;
s32 OdekakeCarriedCategory = -1;
GardenItemRecord* OdekakeCarriedRecord = nullptr;

namespace {
constexpr SeId SE_MACHINE_BUTTON = 32782;
constexpr SeId SE_MACHINE_LID = 0;
constexpr SeId SE_MACHINE_OUT = 4121;
// The lowest point of the button's travel. From 0, at 0.04 a frame, a steady touch passes it on
// the 13th frame (-0.52) and is held at -0.49.
constexpr f32 DEPTH_DOWN = -0.49f;
constexpr u8 PUT_IN_ACTION = 44;    // the player's held throw ...
constexpr s16 PUT_IN_MOTION = 73;   // ... with its throwing motion
constexpr f32 WALK_OUT = 12.0f;     // how far a delivered creature walks out

// The button (0), the opening (1) and the body; all are touched, none pushes.
const ColliShape kMachineShapes[9] = {
    {0, COLLI_FORM_SPHERE, 0xF0, 0, 0, {-9.0f, 2.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0xF0, 0, COLLI_ATTR_DISABLED, {-12.0f, 6.0f, 0.0f}, 3.0f, 3.0f, 6.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0xF0, 0, 0, {0.0f, 0.5f, 0.0f}, 8.0f, 0.5f, 8.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0xF0, 0, 0, {8.0f, 0.0f, 8.0f}, 1.0f, 12.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0xF0, 0, 0, {8.0f, 0.0f, -8.0f}, 1.0f, 12.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0xF0, 0, 0, {-8.0f, 0.0f, 8.0f}, 1.0f, 12.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0xF0, 0, 0, {-8.0f, 0.0f, -8.0f}, 1.0f, 12.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0xF0, 0, 0, {8.0f, 6.0f, 0.0f}, 0.5f, 6.0f, 8.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0xF0, 0, 0, {0.0f, 12.5f, 0.0f}, 8.0f, 0.5f, 8.0f, 0, {0, 0, 0}},
};

PortModel* g_cube = nullptr;

// Works on the task's own attached shapes, so the constant table keeps its values. n indexes that
// table and must not be negative; a task without collision data, or an n past the shape count,
// changes nothing.
void ShapeOn(Task* task, s32 n, bool on) {
    TaskData1* d = task->data1;
    if (!d || !d->colli || !d->colli->shapes || n >= d->colli->shapeCount) return;
    u32& attr = d->colli->shapes[n].attr;
    attr = on ? (attr & ~static_cast<u32>(COLLI_ATTR_DISABLED)) : (attr | COLLI_ATTR_DISABLED);
}

// Every change of state must go through here: clearing the timer is what makes After count from
// the new state's first frame.
void StateSet(TaskData1* d, s32 state) {
    d->action = static_cast<u8>(state);
    d->index = 0;
    d->timer = 0;
    d->byte3 = 0;
}

// Counts the state's frames; true on the frame the count reaches n.
bool After(TaskData1* d, s32 n) {
    // Counts before comparing, so with n = 30 the 30th call in a state is the first to return
    // true. It does not clear the timer; the StateSet that follows does.
    return ++d->timer >= n;
}

// Angles run 65536 to the turn, so 0x4000 is a quarter. With a yaw of 0 the sine is 1 and the
// cosine 0, which gives x - 13.3 and an unchanged z: the side of the button and the lid, just
// beyond the opening shape's centre at -12.
KZS_VECTOR SpawnPoint(const TaskData1* d) {
    const s32 a = d->ang[1] + 0x4000;
    return {d->pos.x - 13.3f * kzSin(a), d->pos.y, d->pos.z - 13.3f * kzCos(a)};
}

// A PemuRand value of 0 turns the heading by -5 degrees (about -910 units) and 0.5 leaves it
// straight. Each call draws a new number, so callers keep the result and use the same heading for
// the creation and the launch.
s32 SpawnHeading(const TaskData1* d) {
    return d->ang[1] + 0x4000 + static_cast<s32>((PemuRand() * 10.0f - 5.0f) * 65536.0f / 360.0f);
}

KZS_VECTOR LaunchVelocity(s32 heading) {
    return {kzSin(heading) * 0.5f, 1.5f, kzCos(heading) * 0.5f};
}

// A task without move work is left as it was created, with no launch.
void Launch(Task* t, s32 heading) {
    if (MoveWork* m = MoveWorkOf(t)) m->velocity = LaunchVelocity(heading);
}

// A delivered creature walks out of the machine: once its launch has set it down (or after two
// seconds in the air), it walks on along its heading to a point 12 units further, then goes on
// with its own life. Its phase is in bhvState2 (the walk keeps bhvState and counter A).
s32 WalkOutBehavior(Task* task) {
    // Phase 0 waits for the landing and sets the goal once; later calls only run the walk.
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (w->bhvState2 == 0) {
        // The air counter goes up only while the creature is off the ground, and its 120th frame
        // ends the wait, so one that never lands still moves on. Without move work there is no
        // wait and no goal is set.
        if (m && !(m->flags & MOVE_ON_GROUND) && ++w->bhvCountB < 120) return 0;
        const s32 yaw = w->common.ang[1];
        if (m)
            m->goal = {w->common.pos.x + WALK_OUT * kzSin(yaw), w->common.pos.y,
                       w->common.pos.z + WALK_OUT * kzCos(yaw)};
        // The phase is marked before the walk first runs, so the goal is not worked out again from
        // a moving position. The walk's own state and counter are zeroed here because it shares
        // them with whatever behaviour ran before.
        w->bhvState2 = 1;
        w->bhvState = 0;
        w->bhvCountA = 0;
    }
    return PemuBhvWalkToGoal(task);
}

// The pressed flag changes only at the two ends of the travel. After a full press it stays 1 while
// the button rises, 0.08 a frame, and clears on the 7th untouched frame; a foot that slips off for
// a moment therefore does not count as a new press.
void ButtonStep(Task* task, OdekakeMachineWork* w, bool touched) {
    (void)task;
    if (touched) {
        w->depth -= 0.04f;
        if (w->depth < DEPTH_DOWN) {
            w->depth = DEPTH_DOWN;
            w->pressed = 1;
        }
    } else {
        w->depth += 0.08f;
        if (w->depth > 0.0f) {
            w->depth = 0.0f;
            w->pressed = 0;
        }
    }
}

// A full swing takes 42 frames either way, since 41 steps of 0.024 make 0.984 and the 42nd passes
// the end. Other code starts a swing by setting state 0 or 2 and then waits for 1 or 3; in those
// two end states the lid rests.
void LidStep(OdekakeMachineWork* w) {
    if (w->lidState == 0) {
        w->lid -= 0.024f;
        if (w->lid <= 0.0f) {
            w->lid = 0.0f;
            w->lidState = 1;
        }
    } else if (w->lidState == 2) {
        w->lid += 0.024f;
        if (w->lid > 1.0f) {
            w->lid = 1.0f;
            w->lidState = 3;
        }
    }
}

void FirstExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    ColliAttach(task, kMachineShapes, 9, 4);
    auto* w = static_cast<OdekakeMachineWork*>(MEM_ALLOC(sizeof(OdekakeMachineWork)));
    // Without a work record the task retires before it is published as the machine, so
    // OdekakeMachineDestruct has no record to free for it.
    if (!w) {
        TaskRetire(task);
        return;
    }
    std::memset(w, 0, sizeof *w);
    // The button starts at its lowest point with pressed still 0, so left untouched it rises to
    // the top in the first seven frames.
    w->depth = DEPTH_DOWN;
    // The cleared record would read as state 0, closing, so the closed state is set by hand.
    w->lidState = 1;
    OdekakeMachineData = w;
    task->exec = OdekakeMachineExec;
    task->disp = OdekakeMachineDisplay;
    task->dest = OdekakeMachineDestruct;
    OdekakeMachine = task;
    OdekakePlayerInMachine = 0;
}

// The waiting state: the button, or something carried to the machine.
void WaitStep(Task* task, TaskData1* d, OdekakeMachineWork* w, bool touched, bool wasPressed) {
    // A touch counts on its first frame, before the button is fully down. While pressed stays set
    // from an earlier full press, touches are ignored.
    const bool press = touched && !wasPressed;
    if (press) {
        if (!GardenAreaChanging()) SeStart(SE_MACHINE_BUTTON, nullptr, 0, 0);
        OdekakeFreeCamera = 0;
        // Forgets what an earlier visit noted; the code below fills these in again if player 1
        // still holds an item at this press.
        OdekakeCarriedCategory = -1;
        OdekakeCarriedRecord = nullptr;
        StateSet(d, ODEKAKE_MENU_WAIT);
    }
    // Only what player 1 carries into the machine (onto its floor, 8 from its centre) or to its
    // button counts: a creature lifted elsewhere in the garden stays in the hands. What is carried
    // at the press is noted for the transporter's menu.
    PlayerWork* pw = PlayerWorkTbl[0];
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    // Compares squares, and height plays no part: offsets of 5 and 6 give 61 and count as inside,
    // 6 and 6 give 72 and do not. A press skips the test, because the button lies 9 from the
    // centre.
    if (!press &&
        (p->pos.x - d->pos.x) * (p->pos.x - d->pos.x) + (p->pos.z - d->pos.z) * (p->pos.z - d->pos.z) >= 64.0f)
        return;
    Task* held = pw ? pw->held : nullptr;
    ALW_Entry* e = held ? ALW_EntryOf(held) : nullptr;
    if (!e) return;
    // The creature case comes after the press case and replaces the state set there, so pressing
    // the button with a creature in the hands still takes it in through the lid first.
    if (e->category == ALW_CAT_PEMU) {
        ShapeOn(task, 1, true);
        w->lidState = 2;
        SeStart(SE_MACHINE_LID, task, 0, -20);
        // The cast holds only because the category was tested: an entry's data is a creature slot
        // here and an item record in the branch below.
        if (LinkManager) LinkManager->transferSlot = static_cast<PemuSlot*>(e->data);
        StateSet(d, ODEKAKE_LID_OPENING);
    } else {
        // This branch leaves the state alone. Standing inside with an item only refreshes the note
        // each frame; the button press is what moves on to the menu wait.
        OdekakeCarriedCategory = e->category;
        OdekakeCarriedRecord = static_cast<GardenItemRecord*>(e->data);
    }
}

// Player 1 puts the creature in: its put-in action (the held throw of its motion 73) sends the
// creature out of its hands into the open machine; the creature's slot stays with the link record
// for the transporter area.
void PutInStart() {
    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* p = PlayerData1Tbl[0];
    if (!pw || !p) return;
    p->action = PUT_IN_ACTION;
    pw->motion.request = PUT_IN_MOTION;
    p->status &= static_cast<u16>(~0x2500u);
}

// When the lid closes on a creature still in player 1's hands (the put-in motion never reached
// its throw), the creature is taken from the hands and out of the garden, so that it comes back
// only through the machine.
void PutInEnd() {
    PlayerWork* pw = PlayerWorkTbl[0];
    if (!pw || !pw->held) return;
    Task* held = pw->held;
    ALW_Entry* e = ALW_EntryOf(held);
    // Only the creature noted when the lid began to open is taken. Anything else in the hands by
    // now stays there.
    if (!e || e->category != ALW_CAT_PEMU || e->data != LinkTransferSlot()) return;
    GameLogWarn("transporter: the creature never left the hands (no put-in throw); it is taken into the machine");
    // The hands and the holding flag are cleared before the task is released, so the player keeps
    // no pointer to a creature that is gone.
    pw->held = nullptr;
    if (PlayerData1Tbl[0]) PlayerData1Tbl[0]->status &= (u16)~PLST_HOLDING;
    TaskRelease(held);
}

// Each kind of gift has a state that takes one item from the link and a following state that waits
// 30 frames before going back for the next. When nothing more comes, the first state passes on to
// the next kind.
void DeliverStep(Task* task, TaskData1* d, OdekakeMachineWork* w) {
    switch (d->action) {
    case ODEKAKE_DELIVER:
        OdekakeFreeCamera = 0;
        // The timer is not touched until the lid is fully open, so the 30 frames run from then and
        // not from the start of the swing.
        if (w->lidState == 3 && After(d, 30)) StateSet(d, ODEKAKE_CREATURES);
        break;
    case ODEKAKE_CREATURES: {
        const KZS_VECTOR at = SpawnPoint(d);
        const s32 heading = SpawnHeading(d);
        const f32 p[3] = {at.x, at.y, at.z};
        Task* t = nullptr;
        if (PemuSlot* s = LinkTransferSlot()) {
            t = CreatePemu(s, 0, nullptr, p, heading);
            // The slot is handed over once. Left set, it would be found again on the next round
            // and the same creature made a second time.
            LinkManager->transferSlot = nullptr;
        } else if (PemuSlot* s2 = LinkTakeSlot()) {
            t = CreatePemu(s2, 0, nullptr, p, heading);
        }
        // No task made ends the creatures' turn, and the eggs follow.
        if (!t) {
            StateSet(d, ODEKAKE_EGGS);
            break;
        }
        PemuBehaviorSet(t, WalkOutBehavior, 0);
        Launch(t, heading);
        SeStart(SE_MACHINE_OUT, task, 0, 0);
        StateSet(d, ODEKAKE_CREATURES + 1);
        break;
    }
    case ODEKAKE_CREATURES + 1:
        if (After(d, 30)) StateSet(d, ODEKAKE_CREATURES);
        break;
    case ODEKAKE_EGGS: {
        const s32 colour = LinkTakeValueA();
        // Colour 0 is passed on as 53 and any higher number unchanged, so 7 stays 7. A negative
        // value makes no slot, which ends the eggs' turn.
        PemuSlot* s = colour >= 0 ? GardenEggSlotNew(colour == 0 ? 53 : colour) : nullptr;
        Task* t = nullptr;
        if (s) {
            const KZS_VECTOR at = SpawnPoint(d);
            const f32 p[3] = {at.x, at.y, at.z};
            const s32 heading = SpawnHeading(d);
            t = CreatePemu(s, 0, nullptr, p, heading);
            if (t) Launch(t, heading);
        }
        if (!t) {
            StateSet(d, ODEKAKE_FRUIT);
            break;
        }
        SeStart(SE_MACHINE_OUT, task, 0, 0);
        StateSet(d, ODEKAKE_EGGS + 1);
        break;
    }
    case ODEKAKE_EGGS + 1:
        if (After(d, 30)) StateSet(d, ODEKAKE_EGGS);
        break;
    case ODEKAKE_FRUIT: {
        const s32 code = LinkTakeItems();
        // 0xF0 marks the end of the fruit. It must be tested before the range check below, which
        // would drop 240 as out of range and keep the machine in this state.
        if (code == 0xF0) {
            StateSet(d, ODEKAKE_RINGS);
            break;
        }
        if (code < 0 || code > 6) break; // dropped; the next one on the next frame
        const KZS_VECTOR at = SpawnPoint(d);
        const s32 heading = SpawnHeading(d);
        const KZS_VECTOR launch = LaunchVelocity(heading);
        // Codes 0 to 6 become fruit kinds 13 to 19.
        FruitCreate(code + 13, &at, heading, &launch, GardenItemRecordFree(3));
        SeStart(SE_MACHINE_OUT, task, 0, 0);
        StateSet(d, ODEKAKE_FRUIT + 1);
        break;
    }
    case ODEKAKE_FRUIT + 1:
        if (After(d, 30)) StateSet(d, ODEKAKE_FRUIT);
        break;
    case ODEKAKE_RINGS:
        // The ring display comes back to this state, so each amount is shown and added by itself
        // until a value of zero or less ends the deliveries.
        w->rings = LinkTakeValueB();
        if (w->rings <= 0) {
            StateSet(d, ODEKAKE_DONE_WAIT);
        } else {
            RingCounterShow(48.0f, 32.0f, 0);
            StateSet(d, ODEKAKE_RINGS_ADD);
        }
        break;
    case ODEKAKE_RINGS_ADD:
        if (After(d, 30)) {
            // The total changes 30 frames after the counter appears, so the old number is seen
            // first; the new one then stays for 180 frames.
            RingStoreSet(static_cast<s32>(RingStore) + w->rings);
            StateSet(d, ODEKAKE_RINGS_SHOW);
        }
        break;
    case ODEKAKE_RINGS_SHOW:
        if (After(d, 180)) {
            RingCounterHide();
            StateSet(d, ODEKAKE_RINGS);
        }
        break;
    case ODEKAKE_DONE_WAIT:
        if (After(d, 90)) StateSet(d, ODEKAKE_DONE);
        break;
    // Reached by the done state. It lets go of player 1 and goes back to the start state, which
    // looks at the link again before it waits for the button.
    default:
        StateSet(d, ODEKAKE_START);
        OdekakePlayerInMachine = 0;
        OdekakeFreeCamera = 1;
        break;
    }
}
} // namespace

// The cube model is loaded on first use and kept in g_cube. The destructor is set here as well as
// in FirstExec, so a task that ends before its first frame still frees the cube. A null position
// leaves the one the new task came with.
Task* OdekakeMachineCreate(const KZS_VECTOR* position, s32 yaw) {
    if (!g_cube) g_cube = PortModelLoad();
    Task* t = TaskSpawn(TASK_DATA1, 2, FirstExec, "ALO_OdekakeMachine");
    if (!t) return nullptr;
    if (position) t->data1->pos = *position;
    t->data1->ang[1] = yaw;
    t->dest = OdekakeMachineDestruct;
    return t;
}

void OdekakeMachineDestruct(Task* task) {
    // The work record belongs to the published machine only; another task of this kind must not
    // free it.
    if (OdekakeMachine == task) {
        OdekakeMachine = nullptr;
        if (OdekakeMachineData) MEM_FREE(OdekakeMachineData);
        OdekakeMachineData = nullptr;
    }
    if (g_cube) {
        PortModelFree(g_cube);
        delete g_cube;
        // Cleared so that the next OdekakeMachineCreate loads the model again.
        g_cube = nullptr;
    }
}

void OdekakeMachineExec(Task* task) {
    TaskData1* d = task->data1;
    OdekakeMachineWork* w = OdekakeMachineData;
    if (!d || !w) return;
    ColliHitCursorReset();
    const bool touched = ColliHitOnShapeByPlayer(task, 0) != nullptr;
    // Must be read before ButtonStep, which can set the flag in this very frame and so hide the
    // press from WaitStep.
    const bool wasPressed = w->pressed != 0;
    ButtonStep(task, w, touched);
    LidStep(w);
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    // Closes a fifth of the remaining distance each frame: 10 units off becomes 8, then 6.4. The
    // speed is zeroed so the player cannot walk against the pull; the height is left alone.
    if (!OdekakeFreeCamera && d->action != ODEKAKE_WAIT && p) {
        if (pw) pw->spd = {0.0f, 0.0f, 0.0f};
        p->pos.x += (d->pos.x - p->pos.x) * 0.2f;
        p->pos.z += (d->pos.z - p->pos.z) * 0.2f;
        p->ang[1] = AngleApproach(p->ang[1], 0x8000 - d->ang[1], 1280);
        OdekakePlayerInMachine = 1;
    }
    // A request good for one frame, raised by the menu on the way back. It comes after the pull so
    // that the placing has the last word, 5 units above the machine's floor.
    if (OdekakePlacePlayer) {
        OdekakePlacePlayer = 0;
        if (p) {
            p->pos = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
            p->ang[1] = 0x8000 - d->ang[1];
        }
        if (pw) pw->spd = {0.0f, 0.0f, 0.0f};
    }
    switch (d->action) {
    case ODEKAKE_START:
        ShapeOn(task, 1, false);
        OdekakeFreeCamera = 1;
        w->word[0] = w->word[1] = 0;
        // A creature still in the transfer slot, or anything waiting in the link, opens the lid
        // for a delivery instead of waiting for the button.
        if (LinkTransferSlot() || LinkPendingAny()) {
            StateSet(d, ODEKAKE_DELIVER);
            w->lidState = 2;
            OdekakeFreeCamera = 0;
            OdekakePlayerInMachine = 1;
        } else {
            StateSet(d, ODEKAKE_WAIT);
            OdekakePlayerInMachine = 0;
        }
        break;
    case ODEKAKE_WAIT:
        WaitStep(task, d, w, touched, wasPressed);
        break;
    case ODEKAKE_LID_OPENING:
        if (w->lidState == 3) {
            PutInStart();
            StateSet(d, ODEKAKE_PUT_IN);
        }
        break;
    case ODEKAKE_PUT_IN:
        // The throwing motion has 90 frames to send the creature off. PutInEnd then deals with one
        // still held, before the lid starts to close.
        if (After(d, 90)) {
            PutInEnd();
            ShapeOn(task, 1, false);
            w->lidState = 0;
            SeStart(SE_MACHINE_LID, task, 0, -20);
            StateSet(d, ODEKAKE_LID_CLOSING);
        }
        break;
    case ODEKAKE_LID_CLOSING:
        if (w->lidState == 1) StateSet(d, ODEKAKE_MENU_WAIT);
        break;
    case ODEKAKE_MENU_WAIT:
        // Without a menu the result is -1 and does not hold the machine up. While the menu is busy
        // the count of 30 stands still.
        if (OdekakeBusyGet() > 0) break;
        if (After(d, 30)) StateSet(d, ODEKAKE_FADE);
        break;
    case ODEKAKE_FADE:
        // Asked again each frame until the fade is done. The state then moves to one that does
        // nothing, so the area change is requested once.
        if (ScreenFadeToColor(255, 255, 255, 255)) {
            GardenAreaChangeRequest(GARDEN_AREA_ODEKAKE);
            StateSet(d, ODEKAKE_GONE);
        }
        break;
    case ODEKAKE_GONE:
        break;
    default:
        DeliverStep(task, d, w);
        break;
    }
    ColliEnlist(task);
}

namespace {
// The machine's body, button and lid of the data module.
enum Name : s32 { N_BODY, N_BUTTON, N_LID, N_COUNT };
// Must stay in the order of Name: the same index picks the name here and the cache entry in
// g_models.
const char* const kNames[N_COUNT] = {"object_al_odekake_body", "object_al_odekake_button", "object_al_odekake_lid"};
DataExportCache g_models[N_COUNT] = {};
KZS_OBJECT* Model(s32 n) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_models[n], kNames[n], "transporter machine"));
}
} // namespace

// Draws the cube in world space, then the body, button and lid under one matrix placed at the
// machine. In the dark garden the light and the cube move to the opposite side. The draw flags set
// at the start are cleared at the end and the stage light is put back, so later drawing is not
// affected.
void OdekakeMachineDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const bool dark = GardenArea == GARDEN_AREA_DARK;
    // The machine's own light: white, from above its cube's side of the pad.
    kzSetLightVector(0, dark ? -0.6f : 0.6f, 0.5f, dark ? -0.6f : 0.6f);
    kzSetLightColor(0, 0.9f, 0.9f, 0.9f);
    kzSetAmbient(0.4f, 0.4f, 0.4f);
    kzApplyLight(0);
    DrawCtrlSet(0x2400);
    const f32 off = dark ? -12.0f : 12.0f;
    if (g_cube)
        PortModelDraw(g_cube, d->pos.x + off, d->pos.y + 20.5f, d->pos.z + off, 0, dark ? 41238 : 8470, 0, 9.5f, 9.5f,
                      9.5f, 1);
    const OdekakeMachineWork* w = OdekakeMachineData;
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateYOpt(d->ang[1], nullptr);
        if (KZS_OBJECT* body = Model(N_BODY)) AlChunkObjectDrawTop(body);
        // The button has a matrix level of its own, so its sinking does not move the lid drawn
        // after it.
        if (KZS_OBJECT* button = Model(N_BUTTON); button && kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 0.0f, w ? w->depth : 0.0f, 0.0f);
            AlChunkObjectDrawTop(button);
            kzPopMatrix();
        }
        if (KZS_OBJECT* lid = Model(N_LID)) {
            // The move comes before the turn, so the lid swings about this point. No extra matrix
            // level is needed, as the pop that follows drops both.
            kzTranslate(kzMatrixStack.current, -12.0f, 6.22f, 0.0f);
            // 182.04445 is 65536 / 360, angle units to a degree. A fully open lid (1) turns by -70
            // degrees, about -12743 units, and a half open one by about -6371.
            kzRotateZOpt(static_cast<s32>((w ? w->lid : 0.0f) * -70.0f * 182.04445f), nullptr);
            AlChunkObjectDrawTop(lid);
        }
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
    StageLightSet(StageLightObjIndex);
}
