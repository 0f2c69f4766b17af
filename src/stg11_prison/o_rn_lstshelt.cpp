// Last shutters and their camera sweep (see o_rn_lstshelt.h).
#include "src/stg11_prison/o_rn_lstshelt.h"

#include <algorithm>
#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg11_prison/o_rn_shelt.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/task.h"

// Closes shutters in two steps and later breaks them when a linked blast arrives. Create restores
// the saved state and registers a link key, and Exec counts down to a blast and drives the states
// from open to broken. LastShutterStarted is shared, so one shutter that starts to close makes the
// other open ones follow. The first vertical one to start also spawns a child task that takes over
// the camera and the player's pad for the sweep and gives both back at its end.
s32 LastShutterStarted = 0;
// Stays set after the sweep has ended and is cleared only when the owning shutter is destroyed, so
// no second sweep starts while that shutter exists.
Task* LastShutterCamOwner = nullptr;

namespace {
const char kFile[] = "o_rn_lstshelt";
// Slide distances of the panel: 50 is fully open, 25 the half position and 0 closed.
constexpr f32 kOpen = 50.0f, kHalf = 25.0f;

// The sweep: camera position from A to B and target from C to D over 160 frames.
const KZS_VECTOR kCamA = {5985.0f, -1391.0f, -1232.0f}, kCamB = {5362.0f, -1404.0f, -1232.0f};
const KZS_VECTOR kCamC = {6305.0f, -1460.0f, -1232.0f}, kCamD = {6305.0f, -1306.0f, -1232.0f};

bool Vertical(const Task* task) {
    return (task->userWord & 1) != 0;
}

// Frame, panel and texture list of each kind.
DataExportCache g_frame[2], g_panel[2], g_texList[2];
KZS_OBJECT* Frame(bool vertical) {
    return static_cast<KZS_OBJECT*>(vertical
                                        ? DataExportOnce(&g_frame[1], "object_stg11_lsheltv_frame", "last shutter")
                                        : DataExportOnce(&g_frame[0], "object_stg11_lshelth_frame", "last shutter"));
}
KZS_OBJECT* Panel(bool vertical) {
    return static_cast<KZS_OBJECT*>(vertical
                                        ? DataExportOnce(&g_panel[1], "object_stg11_lsheltv_panel", "last shutter")
                                        : DataExportOnce(&g_panel[0], "object_stg11_lshelth_panel", "last shutter"));
}
KZS_TEXTURE_LIST* TexList(bool vertical) {
    return static_cast<KZS_TEXTURE_LIST*>(vertical
                                              ? DataExportOnce(&g_texList[1], "texlist_stg11_lsheltv", "last shutter")
                                              : DataExportOnce(&g_texList[0], "texlist_stg11_lshelth", "last shutter"));
}
// Makes the kind's list current; false where the data module lacks it (nothing is drawn then).
bool TexListSet(bool vertical) {
    return vertical ? DataTextureListSetOnce(&g_texList[1], "texlist_stg11_lsheltv", "last shutter")
                    : DataTextureListSetOnce(&g_texList[0], "texlist_stg11_lshelth", "last shutter");
}

// The low byte of ang[0] is the link number here, not a rotation; the drawing uses the yaw alone.
s32 LinkKey(const TaskData1* d) {
    return d->ang[0] & 0xFF;
}

ColliShape Box(KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    return PrisonShape(COLLI_FORM_BOX, c, a, b, cc, 12, 0x800000);
}


// From 0 up to 32767/32768, so it never reaches 1.
f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

// The link table holds the address of linkPos inside the record. The old entry must go before a
// new key is watched, and again before the record is freed.
void Watch(LastShutterWork* w, s32 key) {
    ObjLinkUnwatch(reinterpret_cast<void**>(&w->linkPos));
    if (!ObjLinkWatch(key, reinterpret_cast<void**>(&w->linkPos)))
        GameLogWarn("last shutter: the object link table is full; no missile can break it");
}

void Create(Task* task, bool vertical) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    LastShutterWork* w = static_cast<LastShutterWork*>(MemCallocG(1, sizeof(LastShutterWork), kFile, 84));
    if (!w) {
        GameLogRefuse(kFile, "last shutter: no memory for its record; it tries again next frame");
        return;
    }
    w->slide = kOpen;
    SlotSet(task->work64, w);
    task->userWord = vertical ? 1u : 0u;
    StageObjectStart(task, LastShutterExec, LastShutterDisplay, LastShutterDestroy);
    // The flag is shared, so each newly created shutter clears it; shutters already closing go on
    // by their own action.
    LastShutterStarted = 0;
    const ColliShape shapes[5] = {
        Box({0, -7, 0}, 35, 5.5f, 10), Box({0, 25, 0}, 35, vertical ? 33.0f : 30.0f, 5),
        Box({37, 25, 0}, 5, 30, 10), Box({-37, 25, 0}, 5, 30, 10), Box({0, 57, 0}, 35, 7.5f, 10)};
    ColliAttach(task, shapes, 5, 4);
    const u8 kept = task->setStatus ? task->setStatus->userByte : 0;
    d->action = kept & (u8)~LAST_SHUTTER_TRIGGERED_BYTE;
    // A saved value beyond the known states is treated as broken.
    if (d->action > SHUTTER_BROKEN) d->action = SHUTTER_BROKEN;
    // A blast that was kept takes effect on the first frame, without a new countdown.
    d->index = (kept & LAST_SHUTTER_TRIGGERED_BYTE) ? 1 : 0;
    d->byte3 = 0;
    d->timer = 0;
    // A shutter saved in its first step gets no case here and starts that step again from fully
    // open.
    if (d->action == SHUTTER_STEP2) w->slide = kHalf;
    if (d->action >= SHUTTER_CLOSED) w->slide = 0.0f;
    // Only a closed shutter listens on the plain key. In the other states the open bit is added,
    // and Exec switches to the plain key when the panel lands.
    Watch(w, LinkKey(d) | (d->action == SHUTTER_CLOSED ? 0 : LAST_SHUTTER_OPEN_KEY));
}
} // namespace

LastShutterWork* LastShutterWorkOf(const Task* task) {
    return task ? SlotAs<LastShutterWork*>(task->work64) : nullptr;
}

void LastShelthCreate(Task* task) {
    Create(task, false);
}

void LastSheltvCreate(Task* task) {
    Create(task, true);
}

// The trigger, index, is never cleared here once set. A blast that reaches an open shutter
// therefore sets the slide to 0 in the steps that follow, and the panel breaks after it has
// reached the closed state.
void LastShutterExec(Task* task) {
    TaskData1* d = task->data1;
    LastShutterWork* w = LastShutterWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    const bool vertical = Vertical(task);
    if (w->linkPos) {
        // A blast right at the shutter (countdown 0) still breaks it, on the next frame.
        const f32 frames = kzDistance(&d->pos, w->linkPos) / 10.0f + Rand() * 10.0f;
        // The delay is a tenth of the distance plus up to 10 random frames: 200 away gives 20 to
        // 29. The lower limit matters because 0 means no countdown; the upper one keeps the value
        // within a byte.
        d->byte3 = (u8)std::max(1.0f, std::min(254.0f, std::trunc(frames)));
    }
    if (d->byte3) {
        d->byte3--;
        if (d->byte3 == 0) d->index = 1;
    }
    const bool triggered = d->index != 0;
    switch (d->action) {
    case SHUTTER_OPEN:
        if (triggered || PlayerInSphere(&d->pos, SetParamFloat(d->scale.z) + 100.0f) || LastShutterStarted) {
            LastShutterStarted = 1;
            d->action = SHUTTER_STEP1;
            d->timer = 0;
            if (!triggered) SeStart(SE_SHUTTER_START, nullptr, 0, 0);
            // Reached once per shutter, since action has already left the open state. The owner is
            // recorded only if the child task could be spawned.
            if (vertical && !LastShutterCamOwner) {
                if (Task* cam = TaskSpawnChild(TASK_DATA1, LastShutterCamInit, task)) {
                    cam->data1->index = 0;
                    LastShutterCamOwner = task;
                }
            }
        }
        break;
    case SHUTTER_STEP1:
        w->slide = triggered ? 0.0f : w->slide - SetParamSpeed(d->scale.x, 0.05f);
        ShutterHalfHold(d, &w->slide);
        break;
    case SHUTTER_STEP2:
        SeKeep(SE_SHUTTER_SLIDE, d, 1, 0, 20);
        w->slide = triggered ? 0.0f : w->slide - SetParamSpeed(d->scale.y, 0.05f);
        if (w->slide <= 0.0f) {
            w->slide = 0.0f;
            d->action = SHUTTER_CLOSED;
            d->timer = 0;
            // From now on the shutter answers to the plain key, the one meant for closed shutters.
            Watch(w, LinkKey(d));
            ShutterLand(d, vertical, &w->slideVel);
        }
        break;
    case SHUTTER_CLOSED:
        ShutterBounce(&w->slide, &w->slideVel);
        if (triggered) {
            const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
            // Turned by the yaw, so the panel flies off along the shutter's own negative z axis
            // whichever way it faces.
            const KZS_VECTOR vel = PrisonTurn(d->ang[1], {0.0f, 1.5f, -3.0f});
            const KZS_VECTOR spin = {-9.0f, 0.0f, 0.0f};
            const KZS_OBJECT* panel = Panel(true);
            CrashPieceAdd(&d->pos, ang, panel ? panel->model : nullptr, TexList(true), d->pos.y, &spin, &vel, 3888);
            // The broken state has no case in the switch, so the score, the sounds and the flying
            // piece come only once.
            d->action = SHUTTER_BROKEN;
            ScoreAdd(20);
            SeStartAt(SE_SHUTTER_CRASH, &d->pos, nullptr, 0, 60);
            SeStartAt(SE_SHUTTER_CRASH2, &d->pos, nullptr, 0, 60);
        }
        break;
    default:
        break;
    }
    ShutterPanelShape(d, vertical, w->slide);
    // The shapes are enlisted as one set, so a broken shutter gives up its frame boxes along with
    // the panel.
    if (d->action != SHUTTER_BROKEN) ColliEnlist(task);
}

void LastShutterDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const LastShutterWork* w = LastShutterWorkOf(task);
    if (!d || !w) return;
    const bool vertical = Vertical(task);
    // The matrix is pushed only after the texture list was set, so an early return leaves nothing
    // to pop.
    if (!TexListSet(vertical) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (KZS_OBJECT* frame = Frame(vertical)) kzDrawObject(frame);
    KZS_OBJECT* panel = Panel(vertical);
    if (panel && d->action != SHUTTER_BROKEN) {
        // Applied after the frame is drawn, so the slide moves the panel alone.
        const KZS_VECTOR off = ShutterPanelOffset(d, vertical, w->slide);
        kzTranslate(kzMatrixStack.current, off.x, off.y, off.z);
        kzDrawObject(panel);
    }
    kzPopMatrix();
}

void LastShutterDestroy(Task* task) {
    // Leaves no pointer to a dead task and lets another vertical shutter run the sweep.
    if (LastShutterCamOwner == task) LastShutterCamOwner = nullptr;
    LastShutterWork* w = LastShutterWorkOf(task);
    if (w) ObjLinkUnwatch(reinterpret_cast<void**>(&w->linkPos));
    // The missile that broke it fires once: a shutter culled between the blast and its break
    // keeps the blast, or it could never be opened again.
    if (const TaskData1* d = task->data1; d && task->setStatus)
        task->setStatus->userByte =
            (u8)(d->action | (d->action != SHUTTER_BROKEN && (d->index || d->byte3) ? LAST_SHUTTER_TRIGGERED_BYTE : 0));
    if (w) MemFreeG(w, kFile, 214);
    task->work64 = nullptr;
}

// ---- Camera sweep -----------------------------------------------------------------------------

void LastShutterCamInit(Task* task) {
    TaskData1* d = task->data1;
    const s32 p = d ? d->index : 0;
    // A pad that is already off belongs to some other holder. Ending here, before the destroy
    // routine is set, keeps this task from switching it back on.
    if (!d || p > 1 || !PlayerPadOn[p]) {
        task->exec = TaskRelease;
        return;
    }
    const s32 level = CameraScreens[p].top + 1;
    // Kept so that the end routine releases this same level, even if the top has changed by then.
    d->byte3 = (u8)level;
    if (level >= CAMERA_LEVELS || !CameraPushUser(p, level, LastShutterCamRoutine)) {
        task->exec = TaskRelease;
        return;
    }
    CameraSetAdjust(p, level, 0);
    task->exec = LastShutterCamTick;
    // Set only after the camera was pushed, because the end routine undoes both the push and the
    // pad lock.
    task->dest = LastShutterCamEnd;
    // One frame more than the sweep, as counting from 0 to its last value includes both ends.
    d->timer = LAST_SHUTTER_SWEEP_FRAMES + 1;
    PlayerPadOn[p] = 0;
}

void LastShutterCamRoutine(CameraScreen*, CameraSlot* slot) {
    // A straight blend that is not clamped. Halfway, t is 0.5, the camera's x is 5673.5 and the
    // target's y is -1383. Without a slot it stays at the starting view.
    const f32 t = (f32)(slot ? slot->counter : 0) / (f32)LAST_SHUTTER_SWEEP_FRAMES;
    const f32 u = 1.0f - t;
    CameraWork.pos = {kCamA.x * u + kCamB.x * t, kCamA.y * u + kCamB.y * t, kCamA.z * u + kCamB.z * t};
    CameraWork.target = {kCamC.x * u + kCamD.x * t, kCamC.y * u + kCamD.y * t, kCamC.z * u + kCamD.z * t};
    CameraWork.resolve = 0;
    CameraWork.colli = 1;
    CameraWork.look = 0;
    CameraWork.ang[2] = 0;
}

void LastShutterCamTick(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->timer > 0) d->timer--;
    if (d->timer == 0) task->exec = TaskRelease;
}

void LastShutterCamEnd(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const s32 p = d->index;
    if (p > 1) return;
    // Releases the level stored at the start and then returns the pad, for the same player index
    // that was locked.
    CameraReleaseLevel(p, d->byte3);
    PlayerPadOn[p] = 1;
}
