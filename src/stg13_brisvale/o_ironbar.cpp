// The swing bar (see o_ironbar.h).
#include "src/stg13_brisvale/o_ironbar.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg03_Jungle/o_gf_tarvojump.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {
constexpr f32 kDeg = 182.04445f;
constexpr f32 kToAngle = 65536.0f / 6.2831853f;

// The bar lies along its own x axis: the segment (upright by itself) turned a quarter about z.
const ColliShape kBarShape = {0, COLLI_FORM_SEGMENT, 0x77, 0x00, 0x800000, {0.0f, 0.0f, 0.0f}, 3.0f, 1.0f, 3.0f,
                              0, {0, 0, 0x4000}};

// The streak drawn in the launch window and its texture list, from the data module.
DataExportCache g_streakModel, g_streakTex;

// Per screen: the flying point and the flight ratio the bar camera follows.
KZS_VECTOR g_flyPoint[2];
f32 g_flyRatio[2];

BarWork* WorkOf(const Task* task) {
    return task ? reinterpret_cast<BarWork*>(task->work64) : nullptr;
}

KZS_ANGLE Atan2(f32 y, f32 x) {
    const f32 a = std::atan2(y, x);
    return std::isfinite(a) ? (KZS_ANGLE)(s32)(a * kToAngle) : 0;
}

// The longest flight the 16-bit flight clock can time: a longer one would never land.
constexpr f32 kFlightFramesMax = 32767.0f;

// Frame count of the player's current motion, 0 when it has none.
f32 MotionFrames(const PlayerWork* pw) {
    if (!pw || !pw->motion.entries || pw->motion.cur < 0) return 0.0f;
    const s32 m = pw->motion.entries[pw->motion.cur].motion;
    if (m < 0 || m >= PLAYER_MOTION_MAX || !PlayerMotionTbl[m].motion) return 0.0f;
    return (f32)PlayerMotionTbl[m].motion->frameCount;
}

// The player back to normal control, posted directly (the player task may be gone).
void Release(TaskData1* d, const BarWork* w) {
    TaskData1* p = PlayerData1Tbl[w->player];
    if (p) {
        p->status |= 0x1000;
        p->index = 15;
        if (PlayerWorkTbl[w->player]) PlayerWorkTbl[w->player]->requestArg = 0;
    }
    d->action = BAR_IDLE;
    d->byte3 = 20;
}

bool MustLetGo(const BarWork* w, const SwingBarRules& r) {
    const TaskData1* p = PlayerData1Tbl[w->player];
    if (r.halls) return !p || p->action == 15;
    return StageCleared == 1 || PlayerRiderLost(w->player) || p->action == 15;
}

// Sets the player's angles from m and his position to m applied to the hand point.
void Pose(s32 player, const KZS_MATRIX& m, const KZS_VECTOR& hand) {
    TaskData1* p = PlayerData1Tbl[player];
    if (!p) return;
    PlayerAnglesFromMatrix(p, m);
    KZS_VECTOR at;
    kzCalcPoint(&m, &at, &hand, 0);
    PlayerSetPosition(player, at.x, at.y, at.z);
}

// The player's own light back where this bar turned it red for the window. Only the bar that
// set the red gives it back: every other bar (an idle one, the twin of the bar swung on, which
// runs right after it) would otherwise put it out in the same frame.
void WindowLightGiveBack(BarWork* w) {
    if (!w->lightOf) return;
    const s32 p = w->lightOf - 1;
    if (StageLightPlayer[p] == 4) StageLightPlayer[p] = StageLightExtra[p];
    w->lightOf = 0;
}

bool InWindow(const BarWork* w, u16* dOut) {
    const u16 dd = (u16)(w->launchAngle - w->swingAngle);
    if (dOut) *dOut = dd;
    if (w->flightFrames < 0) return false;
    return w->swingSpeed < 0.0f ? (dd >= 1 && dd <= 21844) : (dd >= 21847 && dd <= 43690);
}

void Grab(Task* task, TaskData1* d, BarWork* w, s32 player, const SwingBarRules& r) {
    TaskData1* p = PlayerData1Tbl[player];
    if (!p) return;
    // The body point where the bar takes hold: the centre of the shape of the player's number, in
    // the space the shape keeps it in (the player modules place theirs in world space).
    KZS_VECTOR c = p->pos;
    if (p->colli && p->colli->shapes && p->colli->shapeCount > player)
        ColliShapeWorldCenter(p, &p->colli->shapes[player], &c);
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, -d->ang[1]);
    kzTranslate(&m, -d->pos.x, -d->pos.y, -d->pos.z);
    KZS_VECTOR local;
    kzCalcPoint(&m, &local, &c, 0);
    w->gripOffset = local.x;
    w->swingAngle = Atan2(local.y, local.z);
    f32 v = 0.0f;
    if (PlayerWork64Tbl[player]) {
        const KZS_VECTOR& vel = PlayerMove(PlayerWork64Tbl[player])->velocity;
        v = std::sqrt(vel.x * vel.x + vel.y * vel.y + vel.z * vel.z);
    }
    w->swingSpeed = std::fmin(v / 62.8f * 360.0f + 3.0f, 10.0f);
    d->action = BAR_SWING;
    task->userWord = 0;
    const u16 a = (u16)w->swingAngle;
    if (a <= 0x4000 || (a >= 0x8000 && a <= 0xC000)) {
        w->swingSpeed = -w->swingSpeed;
        task->userWord = 1;
    }
    PlayerRequest(player, 9, task->userWord ? 0xC1 : 0xC0);
    SeStart(8196, nullptr, 0, 0);
    if (!r.halls) VibStart(player, 15, 0, 4);
}
} // namespace

bool SwingBarInWindow(const BarWork* w) {
    return w && InWindow(w, nullptr);
}

BarWork* SwingBarWorkOf(const Task* task) {
    return WorkOf(task);
}

void SwingBarCreate(Task* task) {
    if (!task || !task->data1 || SetObjectCullFarSet(task)) return;
    SwingBarSetUp(task);
}

void SwingBarSetUp(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    BarWork* w = static_cast<BarWork*>(MEM_CALLOC(1, sizeof(BarWork)));
    if (!w) return; // tried again next frame
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    w->swingAngle = 0;
    StageObjectStart(task, SwingBarExec, SwingBarDisplay, SwingBarDestroy);
    const u8 length = (u8)d->ang[0];
    const u8 radius = (u8)d->ang[2];
    d->action = BAR_IDLE;
    if (ColliAttach(task, &kBarShape, 1, 4) && d->colli && d->colli->shapes) {
        d->colli->shapes[0].a = 3.0f + (f32)radius;
        d->colli->shapes[0].b = (f32)length + 1.0f;
        ColliCalcRadius(task);
    }
    SwingBarFlightPlan(d, w);
}

void SwingBarFlightPlan(TaskData1* d, BarWork* w) {
    const KZS_VECTOR S = d->pos, E = d->scale;
    const f32 g = PlayerWorkTbl[0] ? PlayerWorkTbl[0]->phys.gravity : 0.0f;
    const f32 hx = E.x - S.x, hz = E.z - S.z;
    const f32 top = std::fmax(S.y, E.y) + 20.0f + 0.3f * std::sqrt(hx * hx + hz * hz);
    const f32 rise = g != 0.0f ? std::sqrt(std::fabs(2.0f * (top - S.y) / g)) : 0.0f;
    const f32 fall = g != 0.0f ? std::sqrt(std::fabs(2.0f * (top - E.y) / g)) : 0.0f;
    const f32 total = rise + fall;
    //! The flight time divides by the gravity: without a positive gravity there is no flight plan
    //! (an endless flight and undefined speeds), so the launch window never opens. The same holds
    //! for a landing point so far off (or not a number) that the flight outlasts its clock.
    if (!(g > 0.0f) || !(total < kFlightFramesMax)) {
        w->velocity = {0.0f, 0.0f, 0.0f};
        w->launchAngle = 0;
        w->riseFrames = w->fallFrames = 0;
        w->flightFrames = -1;
    } else {
        w->velocity = {total > 0.0f ? hx / total : 0.0f, rise * g, total > 0.0f ? hz / total : 0.0f};
        w->launchAngle = Atan2(w->velocity.y, w->velocity.x);
        w->riseFrames = (s32)rise;
        w->fallFrames = (s32)fall;
        w->flightFrames = (s32)total;
    }
    w->flightHeading = Atan2(hx, hz);
    const s16 off = (s16)(w->flightHeading - d->ang[1]);
    if (off > 0x4000 || off < -0x4000) d->ang[1] += 0x8000;
    w->cameraLevel = -1;
    w->player = 0;
}

void SwingBarExec(Task* task) {
    SwingBarStep(task, 6);
}

namespace {
// The idle bar's catch test; true when it took a player this frame.
bool IdleFrame(Task* task, TaskData1* d, BarWork* w, const SwingBarRules& r) {
    const s32 served = r.served;
    ColliHitCursorReset();
    const ColliHit* hit = ColliHitByPlayer(task);
    // A bar serving one player sees only that player's touches.
    if (served >= 0)
        while (hit && !(PlayerTaskTbl[served] && hit->other == PlayerTaskTbl[served])) hit = ColliHitByPlayer(task);
    if (hit) {
        w->player = served >= 0 ? served : (PlayerTaskTbl[1] && hit->other == PlayerTaskTbl[1]) ? 1 : 0;
        const bool take = d->byte3 == 0;
        if (take) Grab(task, d, w, w->player, r);
        d->byte3 = 20;
        return take && d->action == BAR_SWING;
    }
    if (d->byte3) d->byte3--;
    return false;
}

// One swinging frame; true when the swing lies in the launch window.
bool SwingFrame(Task* task, TaskData1* d, BarWork* w, const SwingBarRules& r) {
    bool inWindow = false;
    const s32 pl = w->player;
    PlayerWork* pw = PlayerWorkTbl[pl];
    if (MustLetGo(w, r)) Release(d, w);
    if (d->byte3) d->byte3--;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1] + 0x4000);
    kzTranslate(&m, 0.0f, 0.0f, w->gripOffset);
    kzRotateZ(&m, 0x8000 - w->swingAngle);
    Pose(pl, m, {0.0f, -10.0f, 0.0f});
    f32 c = kzCos(0x4000 - w->swingAngle);
    if (task->userWord) c = -c;
    w->swingAngle += (s32)((6.0f - c) * 0.2f * w->swingSpeed * kDeg);
    const f32 frames = MotionFrames(pw);
    if (pw && frames > 0.0f) pw->motion.frame = (f32)(w->swingAngle & 0xFFFF) / 65535.0f * (frames - 1.0f);
    inWindow = InWindow(w, nullptr);
    if (inWindow && d->byte3 == 0) SeStartOnce((SeId)r.windowSound, task, 20);
    if (d->action == BAR_SWING && (PlayerPad[pl].press & 0x4)) {
        PlayerRequest(pl, 15, 0);
        d->action = BAR_IDLE;
        d->byte3 = 20;
        if (inWindow) {
            if (!r.halls) VibStart(pl, 15, 0, 4);
            d->action = BAR_FLIGHT;
            d->timer = 0;
            PlayerRequest(pl, 9, task->userWord ? 0xC2 : 0xC3);
            if (pw) pw->motion.frame = 0.0f;
            d->index = 0;
        }
    }
    return inWindow;
}

// One frame of the flight; true when the flight ended at its landing this frame.
bool FlightFrame(Task* task, TaskData1* d, BarWork* w, const SwingBarRules& r) {
    const s32 pl = w->player;
    PlayerWork* pw = PlayerWorkTbl[pl];
    if (MustLetGo(w, r)) {
        Release(d, w);
        // The stone halls' bar still carries the hurt flyer through this frame.
        if (!r.halls) return false;
    }
    if (w->cameraLevel == -1 && pl < CAMERA_SCREEN_MAX) {
        s32 level = CameraScreens[pl].top + 1;
        if (level < 15) level = 15;
        if (level < CAMERA_LEVELS && CameraPushUser(pl, level, r.camera ? r.camera : SwingBarCamera)) w->cameraLevel = level;
    }
    const f32 t = (f32)(u16)d->timer;
    const f32 g = pw ? pw->phys.gravity : 0.0f;
    if ((s32)(u16)d->timer > w->flightFrames) {
        PlayerRequest(pl, 15, 0);
        PlayerSetVelocity(pl, w->velocity.x, w->velocity.y - g * t, w->velocity.z);
        if (pw && r.halls)
            pw->breath = 2;
        else if (pw)
            pw->noCtrl = 2;
        d->action = BAR_IDLE;
        return true;
    }
    // The untruncated flight time, from the horizontal run and its speed.
    f32 total = (f32)w->flightFrames;
    if (std::fabs(w->velocity.x) > 1e-6f)
        total = (d->scale.x - d->pos.x) / w->velocity.x;
    else if (std::fabs(w->velocity.z) > 1e-6f)
        total = (d->scale.z - d->pos.z) / w->velocity.z;
    const f32 ratio = total > 0.0f ? t / total : 1.0f;
    KZS_VECTOR grip = {w->gripOffset, 0.0f, 0.0f};
    KZS_MATRIX turn = kzUnitMatrix;
    kzRotateY(&turn, d->ang[1]);
    kzCalcPoint(&turn, &grip, &grip, 1);
    const KZS_VECTOR P = {d->pos.x + w->velocity.x * t + grip.x * ratio,
                          d->pos.y + w->velocity.y * t - 0.5f * g * t * t + grip.y * ratio,
                          d->pos.z + w->velocity.z * t + grip.z * ratio};
    if (pl < 2) {
        g_flyPoint[pl] = P;
        g_flyRatio[pl] = ratio;
    }
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, P.x, P.y, P.z);
    kzRotateY(&m, w->flightHeading + 0x4000);
    if (d->index < 2) {
        kzRotateZ(&m, 0x8000 - w->swingAngle);
        Pose(pl, m, {0.0f, -5.0f, 0.0f});
        const f32 s = std::fmin(std::fabs(w->swingSpeed) + 0.8f, d->index == 0 ? 3.6f : 36.0f);
        w->swingSpeed += (s - w->swingSpeed) * 0.3f;
        w->swingAngle += (s32)(task->userWord ? -s * kDeg : s * kDeg);
        const f32 frames = MotionFrames(pw);
        // The stone halls' and the highway's bars leave the frame alone while the motion blends
        // (the frame then holds the blend) and move it by at most one a frame; the highway's
        // loop runs over the motion's last frame n (a distance of n / 2 or more goes round).
        const bool stepped = r.halls || r.highway;
        if (pw && frames > 1.0f && !(stepped && pw->motion.mode == 2)) {
            const f32 want = (f32)(w->swingAngle & 0xFFFF) / 65535.0f * (frames - 1.0f);
            f32 step = want - pw->motion.frame;
            if (r.highway) {
                const f32 n = frames - 1.0f;
                if (step >= n * 0.5f) step -= n;
                if (step <= -n * 0.5f) step += n;
            } else {
                if (step > frames * 0.5f) step -= frames;
                if (step < -frames * 0.5f) step += frames;
            }
            if (stepped) step = std::fmax(-1.0f, std::fmin(1.0f, step));
            f32 f = pw->motion.frame + step;
            if (r.highway) {
                const f32 n = frames - 1.0f;
                if (f < 0.0f) f += n;
                if (f > n) f -= n;
            } else {
                if (f < 0.0f) f += frames;
                if (f >= frames) f -= frames;
            }
            pw->motion.frame = f;
        }
    } else {
        Pose(pl, m, {0.0f, 0.0f, 0.0f});
    }
    const s32 third = w->flightFrames / 3;
    if (d->index == 1 && (s32)t >= 2 * third) {
        PlayerRequest(pl, 9, 198);
        d->index = 2;
    }
    if (d->index == 0 && (s32)t >= third) {
        d->index = 1;
        PlayerRequest(pl, 9, task->userWord ? 196 : 197);
    }
    d->timer = (s16)(d->timer + 1);
    return false;
}
} // namespace

void SwingBarStep(Task* task, const SwingBarRules& r) {
    TaskData1* d = task ? task->data1 : nullptr;
    BarWork* w = WorkOf(task);
    if (!d || !w) return;
    const StageLightRecord glow = {{0.0f, 1.0f, 0.0f}, 1.0f, 0.9f, {1.0f, 0.5f, 0.5f}};
    StageLightRecords[4] = glow;
    if (d->action == BAR_IDLE && r.served <= 0 && SetObjectCullFarSet(task)) return;
    bool inWindow = false, landed = false;
    if (!r.highway) {
        switch (d->action) {
        case BAR_IDLE: IdleFrame(task, d, w, r); break;
        case BAR_SWING: inWindow = SwingFrame(task, d, w, r); break;
        default: FlightFrame(task, d, w, r); break;
        }
    } else {
        if (StageCleared == 1) {
            task->exec = TaskRelease; // freed on its next turn; the destructor lets the player go
            return;
        }
        if (d->action != BAR_IDLE && MustLetGo(w, r)) Release(d, w);
        if (TimeStopMask == 0) w->timeStopCopy = 0;
        if (d->action == BAR_IDLE && IdleFrame(task, d, w, r)) w->timeStopCopy = TimeStopMask;
        // Another player's time stop holds a bar that was not caught during it.
        if (TimeStopMask == 0 || w->timeStopCopy != 0) {
            if (d->action == BAR_SWING) inWindow = SwingFrame(task, d, w, r);
            if (d->action == BAR_FLIGHT) landed = FlightFrame(task, d, w, r);
        }
    }
    const s32 pl = w->player;
    // The highway's landing keeps the flight camera to the next frame, the first no longer thrown.
    if (d->action != BAR_FLIGHT && w->cameraLevel != -1 && !(r.highway && landed)) {
        CameraReleaseLevel(pl, w->cameraLevel);
        w->cameraLevel = -1;
    }
    if (pl < 2 && inWindow) {
        StageLightPlayer[pl] = 4;
        w->lightOf = (u8)(pl + 1);
    } else {
        WindowLightGiveBack(w);
    }
    ColliEnlist(task);
}

void SwingBarDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const BarWork* w = WorkOf(task);
    if (!d || !w || d->action != BAR_SWING) return;
    u16 dd = 0;
    if (!InWindow(w, &dd)) return;
    const f32 a = w->swingSpeed < 0.0f ? (f32)dd : (f32)(43690 - dd);
    const f32 b = 1.0f - a / 21845.0f;
    auto* streak = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_streakModel, "mesh_stg13_ironbar_streak", "IRONBAR"));
    // Drawn only with its own list: without it the streak would take whatever list an earlier
    // display left current.
    if (b < 0.0f || !streak || !DataTextureListSetOnce(&g_streakTex, "texlist_stg13_ironbar_streak", "IRONBAR") ||
        !kzPushMatrix())
        return;
    const u32 colour = ArgbLerp(0x30804000u, 0x70FF0000u, b);
    const u8 fog = KzFogEnable; // given back as found after the streak
    KzFogEnable = 0;
    kzUpdateFog();
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1] - 0x4000);
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -w->gripOffset);
    kzRotateZ(kzMatrixStack.current, w->swingSpeed < 0.0f ? w->launchAngle : w->launchAngle - 0x5555);
    LateDrawModelParam(streak, colour);
    kzPopMatrix();
    KzFogEnable = fog;
    kzUpdateFog();
}

void SwingBarDestroy(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    BarWork* w = WorkOf(task);
    if (!w) return;
    if (d && (d->action == BAR_SWING || d->action == BAR_FLIGHT)) PlayerRequest(w->player, 15, 0);
    if (w->cameraLevel != -1) CameraReleaseLevel(w->player, w->cameraLevel);
    WindowLightGiveBack(w);
    MEM_FREE(w);
    task->work64 = nullptr;
}

void SwingBarCamera(CameraScreen* screen, CameraSlot*) {
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    const KZS_VECTOR F = g_flyPoint[s];
    KZS_VECTOR from = screen ? screen->view.pos : F;
    f32 hx = from.x - F.x, hz = from.z - F.z;
    const f32 h = std::sqrt(hx * hx + hz * hz);
    if (h > 50.0f) {
        hx *= 50.0f / h;
        hz *= 50.0f / h;
    }
    CameraWork.pos = {F.x + hx, F.y - kzCos((KZS_ANGLE)(s32)(g_flyRatio[s] * 32768.0f)) * 30.0f, F.z + hz};
    CameraWork.target = F;
    CameraWork.resolve = 0;
    CameraWork.colli = 1;
    CameraWork.look = 0;
    CameraWork.ang[2] = 0;
}
