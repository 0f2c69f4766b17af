// The kindergarten's rooms, hall, corridor, doors, cameras and staff figures (see the header).
#include "src/Pemu/stg_kinder/kinder_room.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/Text.h"
#include "src/datalib.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/stage_frame.h"
#include "src/stage_play.h"
#include "src/task.h"

// Runs the kindergarten one room at a time. KinderRoomSwitch releases the master's children,
// records the requested room and value, loads the room's land table and spawns its exec from
// kRoomExecs. An exec builds its record on its first run, steps it each frame and ends by
// requesting another room; KinderRoomValue tells the hall and the corridor where the player comes
// from. The hall and the service rooms share one camera slot, g_cameraLevel, so a new camera is
// pushed after the old one is released. Doors and staff figures are child tasks of their room and
// go away with it.
s32 KinderRoom = -1;
s32 KinderRoomValue = 0;
Task* KinderRoomTask = nullptr;
Task* KinderHeldPemu = nullptr;
KinderCameraSetup KinderCamera = {};

// The index here is the spot number, which also indexes KinderDoorLabels and the corridor's doors
// array, so the three must keep the same order. The hall's door carries value 1, which
// KinderHallExec reads as the way out; the others carry 0.
const KinderDoor KinderDoors[KINDER_DOORS] = {
    {KINDER_PRINCIPAL, 0, 6, 0.0f, 0.0f, 88.3f, 0},     {KINDER_HEALTH, 0, 4, -57.0f, 0.0f, 67.6f, 25486},
    {KINDER_CLASSROOM, 0, 3, 57.0f, 0.0f, 67.6f, 40050}, {KINDER_SHOP, 0, 2, 78.2f, 0.0f, -24.5f, 0},
    {KINDER_NAMING, 0, 8, -87.0f, 0.0f, 15.3f, 18204},   {KINDER_HALL, 1, 1, 0.0f, 0.0f, -24.0f, 0},
};

// Indexed by the value of the corridor request, not by spot number, and the two orders differ:
// entry 1 faces the shop door, 2 the board, 3 the classroom, 4 the principal, 5 the health centre
// and 6 the naming room. Entry 0 is the arrival from the hall, facing +z.
const KinderRoomEntry KinderRoomEntries[7] = {
    {0.0f, 0.0f, 0x4000},   {77.0f, -9.0f, 0xC000}, {78.0f, 17.0f, 0},       {55.0f, 60.0f, 0x2000},
    {0.0f, 80.0f, 0x4000},  {-55.0f, 60.0f, 0x6000}, {-78.0f, 17.0f, 0x8000},
};

// Entries 0 to 5 belong to the doors in KinderDoors order and entry 6 to the board. The message
// number indexes the corridor's own message table.
const KinderDoorLabel KinderDoorLabels[7] = {
    {0, 0x00922DFFu}, {1, 0x3252C4FFu}, {2, 0xF21E03FFu}, {3, 0x99282FFFu},
    {4, 0xE017B1FFu}, {5, 0x1E447FFFu}, {6, 0xE97900FFu},
};

namespace {
constexpr f32 kBoardX = 85.6f, kBoardZ = 14.62f;
// Contains the two bits of kDoorConfirm plus 0x400, so a press that opens a door also skips the
// hall walk.
constexpr u32 kSkipMask = 0x406;
constexpr u32 kDoorConfirm = 0x6;
// The pushed camera level of the hall or of a service room, -1 when there is none.
// KinderCameraRelease sets it back to -1, which makes a second release harmless.
s32 g_cameraLevel = -1;

// Indexed by room number. The null entries 5 and 7 are what KinderRoomValid refuses, and
// kLandTables has its gaps at the same places.
const TaskRoutine kRoomExecs[KINDER_ROOM_COUNT] = {
    KinderHallExec, KinderCorridorExec, KinderShopExec, KinderClassExec, KinderHealthExec,
    nullptr,        KinderPrincipalExec, nullptr,       KinderNamingExec,
};

const char* const kLandTables[KINDER_ROOM_COUNT] = {
    "objLandTableKinderHo", "objLandTableKinderCo", "objLandTableKinderBl", "objLandTableKinderCl",
    "objLandTableKinderHe", nullptr,                "objLandTableKinderPr", nullptr,
    "objLandTableKinderFo",
};

void KinderRoomCamera(CameraScreen*, CameraSlot*) {
    // The set-up is taken over when it changed; afterwards the camera stays where it was put.
    static KinderCameraSetup kept = {};
    // Writes to KinderCamera have no effect until changed is set. Clearing it here means each
    // set-up is copied once, while the camera work below is rewritten from the kept copy on each
    // call.
    if (KinderCamera.changed) {
        kept = KinderCamera;
        KinderCamera.changed = 0;
    }
    CameraWork.pos = {kept.x, kept.y, kept.z};
    CameraWork.ang[0] = kept.angX;
    CameraWork.ang[1] = kept.angY;
    CameraWork.ang[2] = 0;
    CameraWork.resolve = 1;
    CameraWork.colli = 0;
    CameraWork.look = 0;
}

void KinderHallCamera(CameraScreen* s, CameraSlot* slot) {
    // KinderCamera.z is both the input and the result, so the easing carries on from the previous
    // frame. changed has to be set again each time, or KinderRoomCamera would go on showing the
    // kept depth.
    if (const TaskData1* p = PlayerData1Tbl[0]) KinderCamera.z = KinderHallCameraZ(KinderCamera.z, p->pos.z);
    KinderCamera.changed = 1;
    KinderRoomCamera(s, slot);
}

void PlayerPlace(f32 x, f32 z, s32 yaw) {
    PlayerSetPosition(0, x, 0.0f, z);
    if (TaskData1* p = PlayerData1Tbl[0]) p->ang[1] = yaw;
}

// A spot in reach (below 20 on the ground plane) and within a quarter turn of the player's
// facing: a player of heading h faces along (cos h, sin h), so the way to the spot is atan2(dz, dx).
s32 SpotTest(f32 px, f32 pz, s32 yaw, f32 x, f32 z, bool* inReach) {
    const f32 dx = x - px, dz = z - pz;
    *inReach = dx * dx + dz * dz < 400.0f;
    if (!*inReach) return 0;
    // Converts radians to the 65536-per-turn angles used for yaw. The s16 cast below wraps the
    // difference into half a turn either way. At corridor entry 1, (77, -9) with yaw 0xC000, the
    // shop door lies 1.2 and -15.5 away: the angle is about -15578, minus 49152 gives -64730,
    // which wraps to 806, well inside 0x3FFF, so the door is faced.
    const s32 angle = kzDoubleToInt(std::atan2(dz, dx) * (65536.0 / (2.0 * 3.14159265358979)));
    const s16 diff = static_cast<s16>(angle - yaw);
    return diff >= -0x3FFF && diff <= 0x3FFF;
}

bool Pressed(u32 mask) {
    return (PadPress[0] & mask) != 0;
}
} // namespace

// The range test comes first because the number is then used as an index into the exec table.
s32 KinderRoomValid(s32 room) {
    return room >= 0 && room < KINDER_ROOM_COUNT && kRoomExecs[room] != nullptr;
}

void KinderRoomSwitch() {
    if (KinderMaster) TaskReleaseChildren(KinderMaster);
    KinderRoomTask = nullptr;
    // Local copies, so that falling back to the corridor leaves the request itself as it was.
    s32 room = KinderRoomNext, value = KinderRoomNextValue;
    if (!KinderRoomValid(room)) {
        // No room of that number: back to the corridor rather than an empty room.
        GameLogWarn("kindergarten: no room %d, back to the corridor", room);
        room = KINDER_CORRIDOR;
        value = 0;
    }
    // Set before the spawn because the new exec reads KinderRoomValue on its first run to choose
    // where the player stands.
    KinderRoom = room;
    KinderRoomValue = value;
    if (kLandTables[room]) LandManagerCreateSorted(static_cast<LandTable*>(StageExportNamed(kLandTables[room])));
    if (!KinderMaster) return;
    KinderRoomTask = TaskSpawnChild(TASK_DATA1, kRoomExecs[room], KinderMaster);
}

// ---- Cameras ----
f32 KinderHallCameraZ(f32 cameraZ, f32 playerZ) {
    // The camera aims 40 behind the player on the z axis but never nearer than z = 40, so it stays
    // on the hall side of the door at z = 4 while the player walks through. With the camera at 40
    // and the player at 50 the target is 90 and the next depth is 45.
    const f32 target = playerZ > 0.0f ? playerZ + 40.0f : 40.0f;
    return cameraZ + (target - cameraZ) / 10.0f;
}

s32 KinderCameraPush(f32 x, f32 y, f32 z, s32 hall) {
    // The last value sets changed, so the routine takes this set-up over on its first call. The
    // set-up is written even when no level is free and -1 is returned.
    KinderCamera = {x, y, z, 0, 0, 1};
    const s32 level = CameraGetLevel(0) + 1;
    if (level >= CAMERA_LEVELS) return -1;
    return CameraPushUser(0, level, hall ? KinderHallCamera : KinderRoomCamera) ? level : -1;
}

void KinderCameraRelease(s32* level) {
    if (level && *level >= 0) CameraReleaseLevel(0, *level);
    if (level) *level = -1;
}

// ---- Doors ----
void KinderDoorExec(Task* task) {
    // Opening adds 0.3 a frame up to 7, which takes 24 frames, and closing takes as long from
    // fully open. States 0 and 2 stay put until another task writes action; the frame is kept
    // between, so a door told to close halfway runs back from where it is.
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == 1) {
        d->scale.x += 0.3f;
        if (d->scale.x >= 7.0f) {
            d->scale.x = 7.0f;
            d->action = 2;
        }
    } else if (d->action == 3) {
        d->scale.x -= 0.3f;
        if (d->scale.x <= 0.0f) {
            d->scale.x = 0.0f;
            d->action = 0;
        }
    }
}

// A door: the model of its model number posed by the opening motion at the door's frame. The
// hall's door is model 0, the corridor's doors 1, 2, 3, 4, 6 and 8 (the rooms' numbers); 5 and 7
// name no door.
void KinderDoorDisplay(Task* task) {
    enum { MODELS = 9, OPENING = MODELS };
    static const char* const kNames[MODELS + 1] = {
        "object_kinder_door0", "object_kinder_door1", "object_kinder_door2", "object_kinder_door3",
        "object_kinder_door4", nullptr,               "object_kinder_door6", nullptr,
        "object_kinder_door8", "motion_kinder_door_open"};
    static DataExportTable<MODELS + 1> exports = {kNames, "kindergarten door"};
    static u16 refused; // the model numbers already said to have no door, bit n for n
    TaskData1* d = task->data1;
    if (!d) return;
    const s32 m = d->index;
    if (m >= MODELS || !kNames[m]) {
        // Model numbers from 15 up share the last bit, so the warning comes once for each lower
        // number and once for that whole group, instead of on each frame drawn.
        const u16 bit = static_cast<u16>(1u << (m < 15 ? m : 15));
        if (!(refused & bit)) GameLogWarn("kindergarten door: model %d names no door; it is not drawn", m);
        refused |= bit;
        return;
    }
    PemuPosedDraw(d, exports.Object(m), exports.As<KZS_MOTION>(OPENING), d->scale.x, KinderObjTexList());
}

Task* KinderDoorCreate(Task* parent, s32 model, f32 x, f32 y, f32 z, s32 yaw) {
    if (!parent) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, KinderDoorExec, parent);
    if (!t || !t->data1) return t;
    t->disp = KinderDoorDisplay;
    t->data1->pos = {x, y, z};
    t->data1->ang[1] = yaw;
    t->data1->index = static_cast<u8>(model);
    return t;
}

s32 KinderSpotSelect(f32 x, f32 z, s32 yaw) {
    bool reach = false;
    for (const KinderDoor& d : KinderDoors) {
        // The first door in reach decides alone; turned away from it, no door is selected.
        const s32 facing = SpotTest(x, z, yaw, d.x, d.z, &reach);
        if (reach && facing) return static_cast<s32>(&d - KinderDoors);
        if (reach) break;
    }
    // Reached when no door is in reach and also when the one in reach is not faced, so the board
    // is still tried in both cases.
    return SpotTest(x, z, yaw, kBoardX, kBoardZ, &reach) ? KINDER_SPOT_BOARD : -1;
}

// ---- The hall ----
namespace {
// The hall's record, allocated by the exec itself and hung in the task's work64 slot; HallDestruct
// frees it.
struct HallWork {
    s32 frames;
    s32 started;
    Task* door;
};

void HallDestruct(Task* task) {
    KinderCameraRelease(&g_cameraLevel);
    if (task->work64) MEM_FREE(task->work64);
    task->work64 = nullptr;
}
} // namespace

void KinderHallExec(Task* task) {
    auto* w = reinterpret_cast<HallWork*>(task->work64);
    // An empty slot marks the first run. If the allocation fails the exec returns with the slot
    // still empty and tries again on the next frame.
    if (!w) {
        w = static_cast<HallWork*>(MEM_ALLOC(sizeof(HallWork)));
        if (!w) return;
        std::memset(w, 0, sizeof *w);
        task->work64 = reinterpret_cast<TaskWork64*>(w);
        task->dest = HallDestruct;
        // Value 1 means coming back from the corridor: the player starts at z = 50 facing +z and
        // walks out. Otherwise the start is z = 200 facing -z, toward the door. The camera starts
        // 40 behind the player when entering, which is already its easing target.
        const bool back = KinderRoomValue == 1;
        PlayerPlace(0.0f, back ? 50.0f : 200.0f, back ? 0x4000 : 0xC000);
        KinderCameraRelease(&g_cameraLevel);
        g_cameraLevel = KinderCameraPush(0.0f, 8.0f, back ? 40.0f : 240.0f, 1);
        KinderPlayerResume();
        w->door = KinderDoorCreate(task, 0, 0.0f, 5.98f, 4.0f, 0);
    }
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    // The player's action is written on the first six frames and then left alone, while the
    // velocity below is set on each frame to keep the walk going.
    if (w->frames < 6) {
        p->action = (p->status & 0x800) ? 25 : 1;
        w->frames++;
    }
    TaskData1* door = w->door ? w->door->data1 : nullptr;
    if (KinderRoomValue != 1) {
        PlayerSetVelocity(0, 0.0f, 0.0f, -1.0f);
        // Opening starts only from the closed state, so a door already moving or open is not
        // started again. The corridor is requested once the player is past the door, below z =
        // -10.
        if (p->pos.z < 50.0f && door && door->action == 0) door->action = 1;
        if (p->pos.z < -10.0f) {
            if (door) door->action = 3;
            KinderRoomRequest(KINDER_CORRIDOR, 0);
        }
        if (Pressed(kSkipMask)) KinderRoomRequest(KINDER_CORRIDOR, 0);
    } else {
        PlayerSetVelocity(0, 0.0f, 0.0f, 1.0f);
        if (p->pos.z > 200.0f || Pressed(kSkipMask)) {
            KinderRoomFlags |= KINDER_LEAVE;
            PlayerPadOn[0] = 1;
        }
    }
}

// ---- The corridor ----
namespace {
// The windows and the label go before the message data they were filled from, and the record that
// holds the pointers goes last.
void CorridorDestruct(Task* task) {
    KinderCorridorWork* w = reinterpret_cast<KinderCorridorWork*>(task->work64);
    if (w) {
        for (AlMsgWindow*& win : w->windows)
            KinderWindowFree(&win);
        if (w->label) AlMsgTextFree(w->label);
        if (w->messages) FileFree(w->messages);
        MEM_FREE(w);
    }
    task->work64 = nullptr;
}

// The selected spot's label plate, growing 16 pixels a frame to the label's width plus 32, with
// the label on it once fully open.
void KinderDoorLabelDraw(const KinderCorridorWork* w) {
    if (w->spot < 0 || w->spot >= 7) return;
    const f32 textWidth = w->label ? static_cast<f32>(w->label->width) : 0.0f;
    f32 width = static_cast<f32>(w->plate) * 16.0f;
    // With a text 100 wide the full plate is 132: at plate 8 it is 128 wide and still empty, at 9
    // the 144 is cut to 132 and the text appears. Without a label the plate stops at 32. The text
    // starts at x = 80, half of the 32 margin in from the plate's edge at 64.
    const bool open = width >= textWidth + 32.0f;
    if (open) width = textWidth + 32.0f;
    if (width > 0.0f) {
        const KinderPanel plate = {64.0f, 60.0f, -1.1f, KinderDoorLabels[w->spot].colour, width, 40.0f, 0, {}, {}};
        KinderFrameDraw(plate, plate.colour, 1.0f, plate.depth);
    }
    if (open && w->label) AlMsgTextDrawClipped(w->label->count, w->label, 80.0f, 68.0f, -1.2f, 0.0f, 480.0f, 0.0f, 1.0f, 1.0f);
}

void CorridorDisplay(Task* task) {
    KinderCorridorWork* w = reinterpret_cast<KinderCorridorWork*>(task->work64);
    if (!w) return;
    KinderDoorLabelDraw(w);
    for (AlMsgWindow* win : w->windows)
        AlMsgWindowDraw(win);
}

// The information board's script, one step a frame. Step 0 opens the upper window with message 7,
// step 1 waits for it to empty and then queues messages 8 and 9 in the lower window with a wait
// after each, and the last step waits for both windows before freeing them and giving the pad
// back. It relies on KinderCorridorExec stepping the windows after each call.
void BoardStep(KinderCorridorWork* w) {
    switch (w->boardStep) {
    case 0:
        w->windows[0] = KinderWindowOpen(160.0f, 152.0f, 320.0f, 30.0f);
        KinderWindowMsg(w->windows[0], w->messages, 7);
        w->boardStep = 1;
        break;
    case 1:
        if (!KinderWindowEmpty(w->windows[0])) break;
        w->windows[1] = KinderWindowOpen(160.0f, 208.0f, 332.0f, 108.0f);
        KinderWindowMsg(w->windows[1], w->messages, 8);
        KinderWindowWait(w->windows[1]);
        KinderWindowMsg(w->windows[1], w->messages, 9);
        KinderWindowWait(w->windows[1]);
        w->boardStep = 2;
        break;
    default:
        if (!KinderWindowEmpty(w->windows[0]) || !KinderWindowEmpty(w->windows[1])) break;
        // Taken by reference so that KinderWindowFree gets the address of the record's own pointer
        // and not that of a loop copy.
        for (AlMsgWindow*& win : w->windows)
            KinderWindowFree(&win);
        PadInputOn = 1;
        w->boardStep = 0;
        w->state = 1;
        break;
    }
}
} // namespace

void KinderCorridorExec(Task* task) {
    auto* w = reinterpret_cast<KinderCorridorWork*>(task->work64);
    if (!w) {
        w = static_cast<KinderCorridorWork*>(MEM_ALLOC(sizeof(KinderCorridorWork)));
        if (!w) return;
        std::memset(w, 0, sizeof *w);
        task->work64 = reinterpret_cast<TaskWork64*>(w);
        task->dest = CorridorDestruct;
        task->disp = CorridorDisplay;
        // A value outside the entry table puts the player at entry 0.
        const s32 v = KinderRoomValue >= 0 && KinderRoomValue < 7 ? KinderRoomValue : 0;
        PlayerPlace(KinderRoomEntries[v].x, KinderRoomEntries[v].z, KinderRoomEntries[v].yaw);
        KinderPlayerResume();
        PadInputOn = 1;
        PlayEnded = 0;
        for (s32 i = 0; i < KINDER_DOORS; i++) {
            const KinderDoor& d = KinderDoors[i];
            w->doors[i] = KinderDoorCreate(task, d.model, d.x, d.y, d.z, d.yaw);
        }
        w->messages = KinderRoomMsgLoad("MsgAlKinderCo");
        // Zero is a real spot, the principal's door, so the cleared record has to be set to -1 to
        // mean that nothing is selected or shown.
        w->spot = -1;
        w->shown = -1;
        w->state = 1;
        if (KinderHeldPemu) PemuEmoteBallReset(KinderHeldPemu);
        return; // a press of the frame the room opened in does not open a door
    }
    // While the board is read the rest of the exec is skipped, so the selected spot and its label
    // stay as they were until BoardStep puts the state back to 1.
    if (w->state == 3) {
        BoardStep(w);
        for (AlMsgWindow* win : w->windows)
            AlMsgWindowStep(win);
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    if (w->state == 1 && p) {
        w->spot = KinderSpotSelect(p->pos.x, p->pos.z, p->ang[1]);
        if (w->spot >= 0 && w->spot < KINDER_DOORS && Pressed(kDoorConfirm)) {
            if (Task* door = w->doors[w->spot]) door->data1->action = 1;
            PadInputOn = 0;
            PlayEnded = 1;
            // Counted down from this same frame, so the room request follows 29 frames later,
            // which leaves time for the door's 24 opening frames.
            w->countdown = 30;
            // Any plate count this high is wider than the label needs, so the plate jumps to its
            // full width. If the spot was first selected on this very frame, the label code below
            // sets the count back to 0 and the plate grows as usual.
            w->plate = 1024;
            w->state = 2;
        } else if (w->spot == KINDER_SPOT_BOARD && Pressed(kDoorConfirm)) {
            PadInputOn = 0;
            w->boardStep = 0;
            w->state = 3;
        }
    }
    // The label is rebuilt only when the selection changes. Leaving a spot frees it and builds
    // none, and KinderDoorLabelDraw then draws nothing for spot -1.
    if (w->spot != w->shown) {
        if (w->label) AlMsgTextFree(w->label);
        w->label = nullptr;
        if (w->spot >= 0) {
            w->label = AlMsgTextBuild(AlMsgTableGet(w->messages, KinderDoorLabels[w->spot].message), TextLanguage == 0, 640);
            w->plate = 0;
        }
        w->shown = w->spot;
    } else if (w->plate < 1024) {
        w->plate++;
    }
    if (w->state == 2 && --w->countdown <= 0) {
        // The spot is not selected again after state 1, so shown still names the door that was
        // confirmed. The fallback, 5, is the door to the hall.
        const KinderDoor& d = KinderDoors[w->shown >= 0 && w->shown < KINDER_DOORS ? w->shown : 5];
        KinderRoomRequest(d.room, d.value);
        // No branch handles state 4, so the request is made once and the corridor idles until it
        // is replaced.
        w->state = 4;
    }
}

// ---- Staff figures ----
namespace {
// Frames advanced per step, and the motion frame past which the motion has ended.
struct MotionSpec {
    f32 speed, end;
};
// Indexed by figure kind, then by motion 0 to 2. The buyer's first motion, 0.2 a step up to 8,
// lasts about 40 steps.
constexpr MotionSpec kFigureMotions[4][3] = {
    {{0.2f, 8.0f}, {0.1f, 18.0f}, {0.35f, 16.0f}},
    {{0.3f, 16.0f}, {0.15f, 8.0f}, {0.1f, 16.0f}},
    {{0.2f, 8.0f}, {0.15f, 20.0f}, {0.1f, 20.0f}},
    {{0.3f, 8.0f}, {0.1f, 16.0f}, {0.3f, 16.0f}},
};

// Draws the next motion by the figure's kind, so kind must be set first. step and counter are
// cleared because a scripted sequence counts on starting from zero.
void FigureStart(KinderFigureWork* w) {
    w->motion = KinderFigureChoose(w->kind, PemuRand());
    w->frame = 0.0f;
    w->step = 0;
    w->counter = 0;
}

// The scripted sequences; 1 when the sequence has ended.
s32 SequenceStep(KinderFigureWork* w) {
    // The principal's frame runs to 9, swings between 9 and 8 three times, goes on to 13, holds
    // there for 90 steps and then plays out past 20. The counter first counts the swings and is
    // cleared in step 3 so that it can time the hold.
    if (w->kind == KINDER_FIGURE_PRINCIPAL) {
        switch (w->step) {
        case 0:
            if ((w->frame += 0.15f) >= 9.0f) w->frame = 9.0f, w->step = 1;
            break;
        case 1:
            if ((w->frame -= 0.05f) <= 8.0f) w->frame = 8.0f, w->step = 2;
            break;
        case 2:
            if ((w->frame += 0.05f) >= 9.0f) w->frame = 9.0f, w->step = ++w->counter < 3 ? 1 : 3;
            break;
        case 3:
            if ((w->frame += 0.15f) >= 13.0f) w->frame = 13.0f, w->step = 4, w->counter = 0;
            break;
        case 4:
            if (++w->counter >= 90) w->step = 5;
            break;
        default:
            if ((w->frame += 0.15f) > 20.0f) return 1;
            break;
        }
        return 0;
    }
    // The other sequence runs from 0 to 7 and back three times; on the fourth arrival at 7 the
    // counter is 3, so it goes on past 16 and ends.
    switch (w->step) {
    case 0:
        if ((w->frame += 0.1f) >= 7.0f) w->frame = 7.0f, w->step = w->counter < 3 ? 1 : 2;
        break;
    case 1:
        if ((w->frame -= 0.1f) <= 0.0f) w->frame = 0.0f, w->counter++, w->step = 0;
        break;
    default:
        if ((w->frame += 0.1f) > 16.0f) return 1;
        break;
    }
    return 0;
}

void FigureExec(Task* task) {
    auto* w = reinterpret_cast<KinderFigureWork*>(task->work64);
    if (w) KinderFigureStep(w);
}

void SwayExec(Task* task) {
    if (auto* w = reinterpret_cast<KinderSwayWork*>(task->work64)) KinderSwayStep(w);
}

// A staff figure: its kind's model posed by its current motion at its frame.
void FigureDisplay(Task* task) {
    // Static, so the figures share one lookup of each model and motion.
    static DataExportCache models[4], motions[4][3];
    static const char* const kModels[4] = {"object_kinder_buyer", "object_kinder_keeper", "object_kinder_principal",
                                           "object_kinder_doctor"};
    static const char* const kMotions[4][3] = {
        {"motion_kinder_buyer0", "motion_kinder_buyer1", "motion_kinder_buyer2"},
        {"motion_kinder_keeper0", "motion_kinder_keeper1", "motion_kinder_keeper2"},
        {"motion_kinder_principal0", "motion_kinder_principal1", "motion_kinder_principal2"},
        {"motion_kinder_doctor0", "motion_kinder_doctor1", "motion_kinder_doctor2"}};
    auto* w = reinterpret_cast<KinderFigureWork*>(task->work64);
    if (!w || !task->data1 || w->kind < 0 || w->kind > 3) return;
    TaskData1 at;
    // The pose is worked out in a local copy, so the keeper's shift is applied afresh for each
    // draw and does not add up in the task's own position.
    const s32 k = w->kind, m = KinderFigurePose(w, task->data1, &at);
    PemuPosedDraw(
        &at, static_cast<KZS_OBJECT*>(DataExportOnce(&models[k], kModels[k], "kindergarten staff")),
        static_cast<KZS_MOTION*>(DataExportOnce(&motions[k][m], kMotions[k][m], "kindergarten staff")),
        w->frame, KinderObjTexList());
}

// The swinging figure: the angle plus 0xC000 written as the turn of the model's first two nodes
// below its root (their flag 0x2, which would skip the turn, cleared), then the model drawn.
void SwayDisplay(Task* task) {
    static DataExportCache model;
    auto* w = reinterpret_cast<KinderSwayWork*>(task->work64);
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&model, "object_kinder_sway", "swinging figure"));
    if (!w || !task->data1 || !tree) return;
    // The two nodes each read (and written) only within the module's data.
    const KZS_OBJECT* first = DataChildFirst(tree, "swinging figure");
    KZS_OBJECT* nodes[2] = {const_cast<KZS_OBJECT*>(first),
                            first ? const_cast<KZS_OBJECT*>(DataSiblingNext(first, 1, "swinging figure")) : nullptr};
    for (KZS_OBJECT* n : nodes) {
        if (!n) continue;
        // This changes the shared model data and not a copy, so the angles are written again right
        // before each draw. Angle 0 gives 0xC000, a quarter turn one way, and 0x8000 gives
        // 0x14000, which wraps to 0x4000, a quarter turn the other way.
        n->evalFlags &= ~0x2u;
        n->ang[0] = w->angle + 0xC000;
    }
    PemuPosedDraw(task->data1, tree, nullptr, 0.0f, KinderObjTexList());
}
} // namespace

s32 KinderFigurePose(const KinderFigureWork* w, const TaskData1* at, TaskData1* out) {
    *out = *at;
    if (w->motion == 3) return 1;
    // Out-of-range motions count as 0 here and in KinderFigureStep alike, so the motion drawn is
    // the one being timed.
    const s32 m = w->motion >= 0 && w->motion < 3 ? w->motion : 0;
    if (w->kind == KINDER_FIGURE_KEEPER && m == 2) {
        out->pos.x += 0.2f;
        out->pos.z += 0.5f;
        // In a 65536 turn this is the same as turning back by 4552, about 25 degrees.
        out->ang[1] += 0xEE38;
    }
    return m;
}

// The thresholds are cumulative: for the buyer 0.03 gives motion 1, 0.07 gives 2 and 0.5 gives 0.
// The buyer and the keeper never get 3; for the principal and the doctor a draw from 0.9 up starts
// the scripted sequence.
s32 KinderFigureChoose(s32 kind, f32 r) {
    switch (kind) {
    case KINDER_FIGURE_BUYER:
        return r < 0.05f ? 1 : r < 0.1f ? 2 : 0;
    case KINDER_FIGURE_KEEPER:
        return r < 0.4f ? 0 : r < 0.8f ? 1 : 2;
    default:
        return r < 0.3f ? 0 : r < 0.6f ? 1 : r < 0.9f ? 2 : 3;
    }
}

s32 KinderFigureStep(KinderFigureWork* w) {
    if (!w || w->kind < 0 || w->kind > 3) return 0;
    if (w->motion == 3) {
        if (!SequenceStep(w)) return 0;
        FigureStart(w);
        return 1;
    }
    const s32 m = w->motion >= 0 && w->motion < 3 ? w->motion : 0;
    const MotionSpec& s = kFigureMotions[w->kind][m];
    w->frame += s.speed;
    if (w->frame <= s.end) return 0;
    // The keeper repeats the motion already chosen instead of drawing another, so this function
    // never returns 1 for it while its motion is 0 to 2.
    if (w->kind == KINDER_FIGURE_KEEPER) {
        w->frame = 0.0f;
        return 0;
    }
    FigureStart(w);
    return 1;
}

Task* KinderStaffFigureCreate(Task* room, s32 kind, f32 x, f32 y, f32 z, s32 yaw) {
    if (!room) return nullptr;
    Task* t = TaskSpawnChild(TASK_WORK64 | TASK_DATA1, FigureExec, room);
    if (!t || !t->work64 || !t->data1) return t;
    t->data1->pos = {x, y, z};
    t->data1->ang[1] = yaw;
    auto* w = reinterpret_cast<KinderFigureWork*>(t->work64);
    w->kind = kind;
    FigureStart(w);
    t->disp = FigureDisplay;
    return t;
}

// Eight steps of 4096 take the angle up to 0x8000 and eight bring it back to 0. The rest that
// follows is 240 frames plus 480 times the draw, so a draw of 0.5 rests for 480 frames.
void KinderSwayStep(KinderSwayWork* w) {
    if (!w) return;
    switch (w->phase) {
    case 0:
        w->angle += 4096;
        if (w->angle >= 0x8000) w->angle = 0x8000, w->phase = 1;
        break;
    case 1:
        w->angle -= 4096;
        if (w->angle <= 0) {
            w->angle = 0;
            w->phase = 2;
            w->rest = 240 + static_cast<s32>(480.0f * PemuRand());
        }
        break;
    default:
        if (--w->rest <= 0) w->phase = 0;
        break;
    }
}

Task* KinderSwayFigureCreate(Task* room) {
    if (!room) return nullptr;
    Task* t = TaskSpawnChild(TASK_WORK64 | TASK_DATA1, SwayExec, room);
    if (!t || !t->data1) return t;
    t->data1->pos = {-13.9f, 7.6f, -20.0f};
    t->data1->ang[1] = 0x1111;
    t->disp = SwayDisplay;
    return t;
}

// Releasing first keeps an earlier level from being lost when its number is overwritten.
void KinderServiceBegin(f32 x, f32 y, f32 z) {
    KinderCameraRelease(&g_cameraLevel);
    g_cameraLevel = KinderCameraPush(x, y, z, 0);
    KinderPlayerSuspend();
}

// The player stays suspended here; KinderCorridorExec resumes it on its first run.
void KinderServiceEnd() {
    KinderCameraRelease(&g_cameraLevel);
}
