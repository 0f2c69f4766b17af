// Camera task, screens and work stack: the stack operations, the camera task's life cycle,
// the per-screen exec (placements, top mode, adjust, collision, store, field of view, shake)
// and the display routine that applies each screen's view and viewport.
#include "src/Camera/camera.h"

#include <cmath>

#include "port/render_glue.h"
#include "src/Camera/camera_file.h"
#include "src/Camera/camera_modes.h"
#include "src/Camera/camera_vec.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzviewport.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/task_disp.h"

// Each frame the exec handles the screens one after another: it copies a screen's stored view into
// the one shared CameraWork, lets the top mode and then its adjust change that record, and stores
// the result back. The display calls later turn the stored view, field of view and shake offset
// into the library camera. Because CameraWork and CameraCurScreen are shared, their contents
// belong to one screen at a time. Every screen has a stack of mode slots with a parallel array of
// adjust slots; only the slots at the top level run. CameraCreate must come first, since it fills
// level 0 and the view pointers.
s32 CameraScreenCount = 1;
s32 CameraCurScreen = 0;
// CameraCreate points these at the views inside CameraScreens for the screens in use and leaves
// null for the rest, so a reader has to test for null.
CameraView* CameraViewPtr[4] = {nullptr, nullptr, nullptr, nullptr};

CameraScreen CameraScreens[CAMERA_SCREEN_MAX];
CameraWorkRec CameraWork;
Task* CameraTask;
// Counts finished execs, not game frames: a frozen camera does not advance it. At 0 the adjust and
// collision steps are skipped, and the look camera waits until it passes 300.
u32 CameraFrameCount;
// Null until the first full exec has copied screen 0's view into the task's data, and null again
// after release.
TaskData1* CameraData1;
// One-shot request: the next CameraCreate or CameraResetScreen skips the INIT mode and then clears
// it.
s32 CameraNoInit;
s32 CameraFreeze;
s8 SplitLayout;
u8 CameraMotionActive;
s32 CameraHold[CAMERA_SCREEN_MAX];
CameraTrailRec CameraTrail[CAMERA_SCREEN_MAX];
// Written at GameFrameCount & 15, so each screen needs at least 16 entries and an action can be
// looked up for the 15 frames before.
u8 CameraActionRing[CAMERA_SCREEN_MAX][CAMERA_ACTION_RING];
CameraPlayerRingRec CameraPlayerRing[2];

// CameraSetMode indexes this with the mode number, so the row order must match the mode constants.
// A null routine leaves the view as loaded while that mode is on top; the USER row gets its
// routine from CameraPushUser instead.
const CameraTableEntry CameraModeTable[CAMERA_MODE_COUNT] = {
    {"NONE", nullptr},
    {"USER", nullptr},
    {"FOLLOW", CameraModeFollow},
    {"GROTHA", CameraModeGrotha},
    {"EDITOR", CameraModeEditor},
    {"EDITOR2", CameraModeEditor2},
    {"SNAPSHOT", CameraModeSnapshot},
    {"KLAMATH", CameraModeKlamath},
    {"POINT", CameraModePoint},
    {"ASHLAND", CameraModeAshland},
    {"FIX", CameraModeFix},
    {"LEAVE", CameraModeLeave},
    {"SPACE", CameraModeSpace},
    {"CARMEL", CameraModeCarmel},
    {"MOTION", CameraModeMotion},
    {"BOSSINIT", CameraModeBossInit},
    {"BOSSPOINT", CameraModeBossPoint},
    {"COLLISION", nullptr},
    {"PSTONE", CameraModePstone},
    {"INIT", CameraModeInit},
    {"EASYSET", CameraModeEasySet},
    {"BOSSKLAMATH", CameraModeBossKlamath},
    {"GAKUGAKU", CameraModeGakugaku},
    {"GROTHA_L", CameraModeGrothaL},
    {"FIX2", CameraModeKeep},
    {"PSTONE2", CameraModePstone2},
    {"SS", CameraModeSS},
    {"COLLI_LR", nullptr},
};

// Indexed by the adjust number in the same way. Many rows share one blend routine, so the id kept
// in the slot is what still tells them apart.
const CameraTableEntry CameraAdjustTable[CAMERA_ADJUST_COUNT] = {
    {"NONE", nullptr},
    {"USER", nullptr},
    {"HALF", CameraAdjustHalf},
    {"THREE1", CameraAdjustBlend},
    {"THREE2", CameraAdjustBlend},
    {"THREE3", CameraAdjustBlend},
    {"THREE4", CameraAdjustBlend},
    {"THREE5", CameraAdjustBlend},
    {"RELATIVE1", CameraAdjustBlend},
    {"RELATIVE2", CameraAdjustBlend},
    {"RELATIVE3", CameraAdjustBlend},
    {"RELATIVE4", CameraAdjustBlend},
    {"RELATIVE5", CameraAdjustBlend},
    {"RELATIVE6", CameraAdjustBlend},
};

// Half rectangles of two screens by (screen + 2 x SplitLayout): side by side, then one above
// the other. Quarter rectangles of four screens.
struct CameraRect {
    f32 x0, y0, x1, y1;
};
static const CameraRect CameraHalfRects[4] = {
    {0.0f, 0.0f, 320.0f, 480.0f},
    {320.0f, 0.0f, 640.0f, 480.0f},
    {0.0f, 0.0f, 640.0f, 240.0f},
    {0.0f, 240.0f, 640.0f, 480.0f},
};
static const CameraRect CameraQuarterRects[4] = {
    {0.0f, 0.0f, 320.0f, 240.0f},
    {320.0f, 0.0f, 640.0f, 240.0f},
    {0.0f, 240.0f, 320.0f, 480.0f},
    {320.0f, 240.0f, 640.0f, 480.0f},
};

static u32 CameraDisplayFrame;  // RealFrameCount at the last display call
static s32 CameraDisplayScreen; // screen applied by the last display call
static s32 CameraDisplayCalled; // 0 until the first display call

static bool ScreenOk(s32 s) {
    return s >= 0 && s < CAMERA_SCREEN_MAX;
}
static bool LevelOk(s32 l) {
    return l >= 0 && l < CAMERA_LEVELS;
}

using camvec::Add;
using camvec::Len;
using camvec::Scale;
using camvec::Sub;

// ---- Player core reads ----

// The head height of the screen's player from its physics record; 10 for a screen without a
// player record.
f32 CameraHeadHeight(s32 s) {
    // The range test comes before the table read because screens can outnumber players.
    const PlayerWork* pw = (s >= 0 && s < PLAYER_MAX) ? PlayerWorkTbl[s] : nullptr;
    return pw ? pw->phys.headHeight : 10.0f;
}

TaskData1* CameraScreenPlayer(s32 s) {
    return (s >= 0 && s < PLAYER_MAX) ? PlayerData1Tbl[s] : nullptr;
}

// Turns a slot routine's screen pointer back into its index; a pointer outside the array, null
// included, gives the screen being processed.
s32 CameraScreenIndex(const CameraScreen* screen) {
    if (screen >= CameraScreens && screen < CameraScreens + CAMERA_SCREEN_MAX)
        return (s32)(screen - CameraScreens);
    return CameraCurScreen;
}

// Without a player record the answer is the target now in CameraWork, which belongs to whichever
// screen was loaded last.
KZS_VECTOR CameraHeadPoint(s32 s) {
    const TaskData1* d = CameraScreenPlayer(s);
    if (!d) return CameraWork.target;
    return {d->pos.x, d->pos.y + CameraHeadHeight(s), d->pos.z};
}

// Without a player there is no position to record; stages 70 and 71 are left out even when there
// is one.
static bool TrailSkipped(s32 s) {
    return !CameraScreenPlayer(s) || StageNumber == 70 || StageNumber == 71;
}

// ---- Stacks ----

CameraSlot* CameraSetMode(s32 s, s32 l, s32 m) {
    if (!ScreenOk(s) || !LevelOk(l)) {
        GameLogWarn("CameraSetMode: screen %d level %d out of range", s, l);
        return nullptr;
    }
    if (m < 0 || m >= CAMERA_MODE_COUNT) {
        GameLogWarn("CameraSetMode: mode %d does not exist", m);
        return nullptr;
    }
    CameraScreen& cs = CameraScreens[s];
    CameraSlot* slot = &cs.modes[l];
    // Clearing first matters because param, counter and work would otherwise carry over from the
    // slot's last mode.
    std::memset(slot, 0, sizeof(*slot));
    slot->id = m;
    slot->routine = CameraModeTable[m].routine;
    if (l > cs.top) {
        //! the old top's adjust moves up whole, counter and work included: a blend continues
        if (LevelOk(cs.top)) cs.adjusts[l] = cs.adjusts[cs.top];
        cs.top = l;
    }
    return slot;
}

// Pushes one level above the top, so levels left empty below are not reused. Null means nothing
// was pushed, and callers must not set an adjust as if it had been.
CameraSlot* CameraPushMode(s32 s, s32 m) {
    if (!ScreenOk(s)) return nullptr;
    const s32 l = CameraScreens[s].top + 1;
    if (l >= CAMERA_LEVELS) {
        GameLogWarn("CameraPushMode: screen %d stack is full", s);
        return nullptr;
    }
    return CameraSetMode(s, l, m);
}

// A level past the end is refused silently here, while a negative one reaches CameraSetMode and is
// logged.
CameraSlot* CameraSetModeParam(s32 s, s32 l, s32 m, s32 param) {
    if (l >= CAMERA_LEVELS) return nullptr;
    CameraSlot* slot = CameraSetMode(s, l, m);
    if (slot) slot->param = param;
    return slot;
}

// The slot keeps the id CAMERA_USER, which is nonzero, so the level counts as used when the stack
// falls; the routine is put in after CameraSetMode has written the table's null.
CameraSlot* CameraPushUser(s32 s, s32 l, CameraRoutine routine) {
    if (l >= CAMERA_LEVELS) return nullptr;
    CameraSlot* slot = CameraSetMode(s, l, CAMERA_USER);
    if (slot) slot->routine = routine;
    return slot;
}

CameraSlot* CameraPushUserTop(s32 s, CameraRoutine routine) {
    if (!ScreenOk(s)) return nullptr;
    return CameraPushUser(s, CameraScreens[s].top + 1, routine);
}

// Accepts only levels up to the top, so the mode has to be set or pushed before its adjust.
// Returns 1 when set and 0 when refused.
s32 CameraSetAdjust(s32 s, s32 l, s32 n) {
    if (!ScreenOk(s) || l < 0 || l > CameraScreens[s].top) return 0;
    if (n < 0 || n >= CAMERA_ADJUST_COUNT) {
        GameLogWarn("CameraSetAdjust: adjust %d does not exist", n);
        return 0;
    }
    CameraSlot& a = CameraScreens[s].adjusts[l];
    a.id = n;
    a.param = 0;
    a.counter = 0;
    std::memset(a.work, 0, sizeof(a.work));
    a.routine = CameraAdjustTable[n].routine;
    return 1;
}

// Tells where the stack would fall without changing it. It gives -1 when there is nothing below
// the top, and 0 when no level between is used, whatever level 0 holds.
s32 CameraNextUsedLevel(s32 s) {
    if (!ScreenOk(s)) return -1;
    const CameraScreen& cs = CameraScreens[s];
    if (cs.top <= 0) return -1;
    for (s32 l = cs.top - 1; l > 0; l--)
        if (cs.modes[l].id != 0) return l;
    return 0;
}

// The top falls to the next used level, whose mode and adjust start again from counter 0.
static void TopFalls(CameraScreen& cs) {
    // With the top at 5, levels 4 and 3 empty and level 2 used, l stops at 2. Level 0 is the floor
    // and is accepted even when its id is 0.
    s32 l = cs.top - 1;
    while (l > 0 && cs.modes[l].id == 0)
        l--;
    cs.top = l < 0 ? 0 : l;
    cs.modes[cs.top].counter = 0;
    cs.adjusts[cs.top].counter = 0;
}

// Level 0 cannot be released. Releasing a level below the top only marks it empty, and the fall
// passes over it later.
void CameraReleaseLevel(s32 s, s32 l) {
    if (!ScreenOk(s) || l <= 0 || l >= CAMERA_LEVELS) return;
    CameraScreen& cs = CameraScreens[s];
    cs.modes[l].id = 0;
    if (l == CAMERA_LEVEL_MOTION) CameraMotionForget(s);
    if (l == cs.top) TopFalls(cs);
}

void CameraPopTop(s32 s) {
    if (!ScreenOk(s)) return;
    CameraReleaseLevel(s, CameraScreens[s].top);
    // The top is read again because the release has just lowered it. With the top already at 0 the
    // release does nothing, but the adjust is still cleared.
    CameraSetAdjust(s, CameraScreens[s].top, CAMERA_ADJ_NONE);
}

s32 CameraGetLevel(s32 s) {
    return ScreenOk(s) ? CameraScreens[s].top : 0;
}

s32 CameraGetModeAt(s32 s, s32 l) {
    return ScreenOk(s) && LevelOk(l) ? CameraScreens[s].modes[l].id : 0;
}

// ---- Life cycle ----

void CameraCreate(s32 screenCount) {
    if (screenCount != 1 && screenCount != 2 && screenCount != 4) {
        GameLogWarn("CameraCreate: %d screens are not supported, using 1", screenCount);
        screenCount = 1;
    }
    if (!CameraTask) {
        Task* task = TaskNewLinked(0, CameraFirstExec, "cameraCons");
        if (task) {
            task->data1 = TaskData1New();
            // A task without its data is given back and CameraTask stays null, so a later call
            // tries again.
            if (!task->data1) {
                TaskRelease(task);
                task = nullptr;
            } else {
                task->dest = CameraDestroy;
            }
        }
        CameraTask = task;
        CameraColliBufNew();
    }
    std::memset(CameraScreens, 0, sizeof(CameraScreens));
    std::memset(&CameraEditor, 0, sizeof(CameraEditor));
    std::memset(CameraMotionWork, 0, sizeof(CameraMotionWork));
    CameraMotionActive = 0;
    std::memset(CameraBossPointWork, 0, sizeof(CameraBossPointWork));
    CameraTrailClear();
    for (s32 s = 0; s < CAMERA_SCREEN_MAX; s++)
        CameraHold[s] = CAMERA_HOLD_START;
    CameraScreenCount = screenCount;
    CameraCurScreen = 0;
    CameraFrameCount = 0;
    for (s32 s = 0; s < CAMERA_SCREEN_MAX; s++) {
        CameraScreen& cs = CameraScreens[s];
        // Done for unused screens too, after the memset has wiped their library cameras.
        kzInitCamera(&cs.libCamera);
        if (s >= screenCount) {
            CameraViewPtr[s] = nullptr;
            continue;
        }
        cs.shakeOffset = {0.0f, 0.0f, 0.0f};
        CameraViewPtr[s] = &cs.view;
        cs.fov = cs.fovTarget = CAMERA_FOV_DEFAULT;
        cs.fovStep = CAMERA_FOV_STEP_DEFAULT;
        cs.shakeState = 0;
        CameraSetMode(s, 0, CAMERA_CARMEL);
    }
    // INIT goes on a level of its own above CARMEL, so releasing it drops the screen to the camera
    // set just before.
    if (!CameraNoInit && StageNumber < 60)
        for (s32 s = 0; s < CAMERA_SCREEN_MAX; s++)
            CameraSetMode(s, CAMERA_LEVEL_INIT, CAMERA_INIT);
    CameraNoInit = 0;
    CameraData1 = nullptr;
    SplitLayout = 0;
    CameraFreeze = 0;
    if (TwoPlayerMode) BlankFrameRequest = 1;
}

// Empties one screen's stack and sets it up as CameraCreate does, but leaves its view and field of
// view as they are.
void CameraResetScreen(s32 s) {
    if (!ScreenOk(s)) return;
    CameraScreen& cs = CameraScreens[s];
    cs.shakeOffset = {0.0f, 0.0f, 0.0f};
    cs.shakeState = 0;
    // The look camera goes with the levels below: its flag would release whatever tops the
    // stack once the player moves again.
    cs.lookPushed = 0;
    for (s32 l = CAMERA_LEVELS - 1; l >= 1; l--) {
        cs.modes[l].id = 0;
        // The top can fall several times in this loop. With levels 5 and 2 used, clearing 5 drops
        // it to 2, and clearing 2 later drops it to 0.
        if (l == cs.top) TopFalls(cs);
    }
    CameraMotionForget(s);
    CameraSetMode(s, 0, CAMERA_CARMEL);
    if (!CameraNoInit && StageNumber < 60) CameraSetMode(s, CAMERA_LEVEL_INIT, CAMERA_INIT);
    CameraNoInit = 0;
}

// The pointers are cleared even if there was no task, so the next CameraCreate makes a new one
// along with a new collision buffer.
void CameraRelease() {
    if (CameraTask) TaskRelease(CameraTask);
    CameraTask = nullptr;
    CameraData1 = nullptr;
    CameraColliBufFree();
}

void CameraDestroy(Task*) {
    CameraTask = nullptr;
    CameraData1 = nullptr;
}

// Runs once as the task's first exec and installs the real routines. It ends by calling
// CameraExec, so a view is already stored in that same frame.
void CameraFirstExec(Task* task) {
    task->exec = CameraExec;
    task->disp = CameraDisplay;
    task->dest = CameraDestroy;
    task->disp2 = NullRoutine;
    for (s32 s = 0; s < 2; s++) {
        // Setting level 0 does not lower the top, so an INIT mode pushed by CameraCreate still
        // runs first.
        CameraSetMode(s, 0, CAMERA_CARMEL);
        CameraSetAdjust(s, 0, CAMERA_ADJ_NONE);
    }
    CameraExec(task);
}

// ---- Exec ----

static void CameraLoadWork(s32 s) {
    const CameraView& v = CameraScreens[s].view;
    CameraWork.pos = v.pos;
    for (s32 i = 0; i < 3; i++)
        CameraWork.ang[i] = v.ang[i];
    CameraWork.dir = v.dir;
    CameraWork.target = v.target;
    CameraWork.dist = v.dist;
}

void CameraExec(Task* task) {
    if (CameraFreeze) return;
    // Recorded once per exec, before any screen runs, so that index - 1 means the previous exec
    // for every mode routine.
    CameraPlayerRingRecord();
    const s32 count = CameraScreenCount < CAMERA_SCREEN_MAX ? CameraScreenCount : CAMERA_SCREEN_MAX;
    for (s32 s = 0; s < count; s++) {
        CameraScreen& cs = CameraScreens[s];
        CameraCurScreen = s;
        // Must precede the stack run, whose look check reads playerStill.
        CameraStillCheck(s);
        CameraLoadWork(s);
        // Placements are handled for the first two screens only.
        if (s < 2) {
            CameraPlacementLeave(s);
            CameraPlacementScan();
        }
        CameraRunStack();
        // A mode may set just some of position, target, angles and length; this makes the rest
        // agree before the adjust reads them.
        CameraResolve();
        // On the first exec there is no earlier view to blend from, so the mode's result is stored
        // directly.
        if (CameraFrameCount > 0) {
            // Taken after the stack run, because a mode routine may have pushed or released a
            // level.
            CameraSlot& adj = cs.adjusts[cs.top];
            if (adj.routine) adj.routine(&cs, &adj);
            adj.counter++;
            CameraResolve();
            // Keeps the view as it was before collision moved it.
            CameraStorePreView(s);
            if (CameraWork.colli) {
                CameraCollide();
                CameraResolve();
            }
        }
        CameraStoreView(s);
        CameraTrailRecord(s);
        CameraFovStep(s);
        CameraShakeStep(s);
    }
    CameraFrameCount++;
    // The camera task's own data mirrors screen 0 only.
    if (task && task->data1) {
        TaskData1* d = task->data1;
        const CameraView& v = CameraScreens[0].view;
        d->pos = v.pos;
        for (s32 i = 0; i < 3; i++)
            d->ang[i] = v.ang[i];
        d->scale = {1.0f, 1.0f, 1.0f};
        CameraData1 = d;
    }
    // Code that runs between execs sees screen 0 as current.
    CameraCurScreen = 0;
    CameraApplyView(0);
}

static bool TriggersAtMost30(s32 s) {
    const KZS_PAD& pad = PlayerPad[s];
    return pad.trigger1 <= 30 && pad.trigger2 <= 30;
}

// Runs the top mode of the current screen, then settles the field of view target and the look
// camera. Only the mode on top is called.
void CameraRunStack() {
    const s32 s = CameraCurScreen;
    if (!ScreenOk(s)) return;
    CameraScreen& cs = CameraScreens[s];
    const s32 mode = cs.modes[cs.top].id;
    if ((mode == CAMERA_GROTHA || mode == CAMERA_KLAMATH || mode == CAMERA_POINT || mode == CAMERA_CARMEL) &&
        StageNumber < 60 && TriggersAtMost30(s) && CameraGakuTest(s)) {
        // A follow mode at the top level has no room above it: the push would be refused (and
        // said) on every frame the camera stays settled.
        if (cs.top + 1 < CAMERA_LEVELS && CameraPushMode(s, CAMERA_GAKUGAKU))
            CameraSetAdjust(s, cs.top, CAMERA_ADJ_NONE);
    }
    // Fetched after the possible push above, so a GAKUGAKU camera runs in the frame it is pushed.
    // The reference stays on this slot even if the routine changes the top.
    CameraSlot& top = cs.modes[cs.top];
    if (top.routine) {
        top.routine(&cs, &top);
        top.counter++;
    }
    // Two side by side screens get their own field of view whatever the mode. Otherwise the
    // default is set again every frame, except under ASHLAND, where the target is left as it
    // stands.
    if (!SplitDrawSingle && CameraScreenCount == 2 && SplitLayout == 0) {
        cs.fovTarget = CAMERA_FOV_TWO_SCREENS;
        cs.fovStep = CAMERA_FOV_STEP_DEFAULT;
    } else if (cs.modes[cs.top].id != CAMERA_ASHLAND) {
        cs.fovTarget = CAMERA_FOV_DEFAULT;
        cs.fovStep = CAMERA_FOV_STEP_DEFAULT;
    }
    CameraLookCheck(s);
}

void CameraLookCheck(s32 s) {
    CameraScreen& cs = CameraScreens[s];
    if (cs.lookPushed) {
        // Any frame in which the player is not still ends the look camera. It releases the current
        // top, so lookPushed must be cleared wherever the stack is emptied by other means.
        if (cs.playerStill == 0) {
            CameraReleaseLevel(s, cs.top);
            // Set after the release, so it lands on the level the stack fell to and not on the one
            // just left.
            CameraSetAdjust(s, cs.top, CAMERA_ADJ_RELATIVE1);
            cs.lookPushed = 0;
        }
        return;
    }
    // The test s >= 2 stands before PlayerPadOn so that the pad arrays are read for two screens
    // only.
    if (!CameraWork.look || s >= 2 || !PlayerPadOn[s] || CameraFrameCount <= 300 || cs.playerStill != 1)
        return;
    const KZS_PAD& pad = PlayerPad[s];
    if (pad.trigger1 > 30 || pad.trigger2 > 30) {
        // A full stack has no room for the look camera: the push would be refused (and said)
        // on every frame the trigger is held.
        if (cs.top + 1 >= CAMERA_LEVELS || !CameraPushMode(s, CAMERA_GROTHA)) return;
        CameraSetAdjust(s, cs.top, CAMERA_ADJ_RELATIVE1);
        cs.lookPushed = 1;
    }
}

// Still means less than 0.1 units of movement from history entry 1 with status bit 0 set. Without
// a player or a history entry the old flag stays.
void CameraStillCheck(s32 s) {
    TaskData1* d = CameraScreenPlayer(s);
    if (!d || StageNumber == 70 || StageNumber == 71) return;
    KZS_VECTOR prev;
    if (!PlayerHistoryGet(s, &prev, nullptr, 1)) return;
    const f32 moved = Len(Sub(d->pos, prev));
    CameraScreens[s].playerStill = (moved < 0.1f && (d->status & 1)) ? 1 : 0;
}

// Inverse of CameraAnglesToVector, for a vector of any length: (0, 0, -1) is pitch 0 and yaw 0,
// and (-1, 0, 0) is pitch 0 and a quarter turn of yaw.
void CameraVectorToAngles(const KZS_VECTOR* v, s32* pitch, s32* yaw) {
    *yaw = kzAngleFromRadians(atan2f(-v->x, -v->z));
    *pitch = kzAngleFromRadians(atan2f(v->y, sqrtf(v->x * v->x + v->z * v->z)));
}

// Measures from the Y axis instead, so (0, 1, 0) gives two zero angles and (0, 0, 1) a quarter
// turn of pitch. CameraAnglesToVector does not undo it.
void CameraVectorToAnglesXY(const KZS_VECTOR* v, s32* pitch, s32* yaw) {
    *yaw = kzAngleFromRadians(-atan2f(v->x, v->y));
    *pitch = kzAngleFromRadians(atan2f(v->z, sqrtf(v->x * v->x + v->y * v->y)));
}

// The result has length 1, so callers scale it by the distance they want.
void CameraAnglesToVector(s32 pitch, s32 yaw, KZS_VECTOR* out) {
    const f32 cp = kzCos(pitch);
    *out = {-cp * kzSin(yaw), kzSin(pitch), -cp * kzCos(yaw)};
}

// The resolve mode says what the others are made from: 0 the direction from the position and
// the target; 1 and 3 the direction from the angles and the length, 2 and 4 the angles and the
// length from the direction; then 1 and 2 move the target, 3 and 4 the position along it.
void CameraResolve() {
    CameraWorkRec& w = CameraWork;
    const s32 mode = w.resolve;
    if (mode < 0 || mode > 4) return;
    if (mode == 0) w.dir = Sub(w.target, w.pos);
    if (mode == 1 || mode == 3) {
        CameraAnglesToVector(w.ang[0], w.ang[1], &w.dir);
        w.dir = Scale(w.dir, w.dist);
    } else {
        w.dist = Len(w.dir);
        CameraVectorToAngles(&w.dir, &w.ang[0], &w.ang[1]);
    }
    if (mode == 1 || mode == 2)
        w.target = Add(w.pos, w.dir);
    else if (mode >= 3)
        w.pos = Sub(w.target, w.dir);
}

static void StoreInto(CameraView& v) {
    // Saved before the overwrite, since move is the step from the old position: x going from 10 to
    // 13 gives a move of 3.
    const KZS_VECTOR old = v.pos;
    v.dist = CameraWork.dist;
    v.pos = CameraWork.pos;
    for (s32 i = 0; i < 3; i++)
        v.ang[i] = CameraWork.ang[i];
    v.dir = CameraWork.dir;
    v.target = CameraWork.target;
    v.move = Sub(v.pos, old);
}

void CameraStoreView(s32 s) {
    CameraScreen& cs = CameraScreens[s];
    // Must come before StoreInto, or prevView would equal the new view.
    cs.prevView = cs.view;
    StoreInto(cs.view);
}

void CameraStorePreView(s32 s) {
    StoreInto(CameraScreens[s].preView);
}

void CameraFovStep(s32 s) {
    CameraScreen& cs = CameraScreens[s];
    // The cast to 16 bits picks the shorter way round the angle range: from 0xFFF0 to 0x0010 the
    // difference becomes +32 instead of -65504.
    const s32 d = (s16)(cs.fovTarget - cs.fov);
    // Within one step the target is taken exactly, so the value cannot swing around it.
    if (std::abs(d) <= cs.fovStep) {
        cs.fov = cs.fovTarget;
    } else {
        cs.fov = (cs.fov + (d > 0 ? cs.fovStep : -cs.fovStep)) & 0xFFFF;
    }
}

// Spreads a draw evenly around zero: with amp 4, a draw of 0 gives -2 and a draw of 16384 gives 0.
static f32 ShakeValue(f32 amp) {
    return ((f32)GameRandom() / 32768.0f - 0.5f) * amp;
}

// Acts on screen 0 alone. A stronger shake with frames left refuses the request; an equal or
// weaker one is replaced, and so is an endless one, whose count is negative.
bool CameraShakeRequest(s32 mode, s32 count, f32 magnitude) {
    CameraScreen& cs = CameraScreens[0];
    if (cs.shakeCount > 0 && cs.shakeAmp > magnitude) return false;
    cs.shakeState = mode;
    cs.shakeCount = count;
    cs.shakeAmp = magnitude;
    return true;
}

void CameraShakeStep(s32 s) {
    CameraScreen& cs = CameraScreens[s];
    // State 1 shakes at full strength. A count of 3 lasts four frames, for the values 3, 2, 1 and
    // 0, before the fade begins; a negative count is held at -1 and never ends by itself.
    if (cs.shakeState == 1) {
        cs.shakeOffset.x = ShakeValue(cs.shakeAmp);
        cs.shakeOffset.y = ShakeValue(cs.shakeAmp);
        cs.shakeOffset.z = ShakeValue(cs.shakeAmp);
        if (cs.shakeCount > 0) {
            cs.shakeCount--;
        } else if (cs.shakeCount < 0) {
            cs.shakeCount = -1;
        } else {
            cs.shakeState = 2;
            cs.shakeCount = 60;
        }
    } else if (cs.shakeState == 2) {
        // The fade is linear over 60 frames: full strength at count 60, half at 30.
        const f32 a = cs.shakeAmp * (f32)cs.shakeCount / 60.0f;
        cs.shakeOffset.x = ShakeValue(a);
        cs.shakeOffset.y = ShakeValue(a);
        cs.shakeOffset.z = ShakeValue(a);
        cs.shakeCount--;
        if (cs.shakeCount <= 0) {
            cs.shakeState = 0;
            // Without this the camera would stay displaced by the last random offset.
            cs.shakeOffset = {0.0f, 0.0f, 0.0f};
        }
    }
}

// ---- Display ----

static void ApplyRect(const CameraRect& r) {
    const f32 cx = (r.x0 + r.x1) * 0.5f, cy = (r.y0 + r.y1) * 0.5f;
    // The rectangle's centre is passed in both of the last two pairs: the lower right quarter
    // gives 480, 360.
    const ViewportSplitRect split = {r.x0, r.y0, r.x1, r.y1, cx, cy, cx, cy};
    ViewportSetRect(&split);
    ViewportApply(VIEWPORT_PLAYER1);
}

void CameraViewportSet(s32 s) {
    if (SplitDrawSingle || CameraScreenCount == 1) {
        ViewportSetRect(&ViewportDefaultRect);
        ViewportApply(VIEWPORT_FULL);
    } else if (CameraScreenCount == 4) {
        ApplyRect(CameraQuarterRects[s & 3]);
    } else {
        // Screen 1 takes entry 1 side by side and entry 3 one above the other.
        const s32 entry = s + 2 * (SplitLayout ? 1 : 0);
        ApplyRect(CameraHalfRects[entry & 3]);
    }
}

void CameraApplyView(s32 s) {
    if (!ScreenOk(s)) return;
    CameraScreen& cs = CameraScreens[s];
    CameraViewportSet(s);
    // The shake is added only to the library camera. The stored view stays without it, so offsets
    // do not build up from frame to frame.
    cs.libCamera.pos = Add(cs.view.pos, cs.shakeOffset);
    const KZS_VECTOR& d = cs.view.dir;
    // A zero vector has no direction to look along, so a short one along x stands in for it.
    cs.libCamera.vector = (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) ? KZS_VECTOR{0.01f, 0.0f, 0.0f} : d;
    cs.libCamera.roll = cs.view.ang[2];
    cs.libCamera.angle = cs.fov;
    kzSetCamera(&cs.libCamera);
    StageLightSet(StageLightObjIndex);
}

// Called once per screen within a frame: each call with an unchanged RealFrameCount moves to the
// next screen, and a new frame starts again at 0. Extra calls past the last screen slot apply
// nothing.
void CameraDisplay(Task*) {
    s32 screen = 0;
    // The called flag keeps the first call from matching the initial frame value 0 and skipping
    // screen 0.
    if (CameraDisplayCalled && RealFrameCount == CameraDisplayFrame) screen = CameraDisplayScreen + 1;
    CameraDisplayCalled = 1;
    CameraDisplayFrame = RealFrameCount;
    CameraDisplayScreen = screen;
    if (!ScreenOk(screen)) return;
    CameraCurScreen = screen;
    CameraApplyView(screen);
}

// ---- Player-derived records ----

void CameraTrailClear() {
    std::memset(CameraTrail, 0, sizeof(CameraTrail));
    std::memset(CameraActionRing, 0, sizeof(CameraActionRing));
}

void CameraTrailFill(s32 s) {
    if (!ScreenOk(s) || TrailSkipped(s)) return;
    CameraTrailRec& t = CameraTrail[s];
    // Every entry gets the same point, so CameraTrailGet answers with it for any n until new
    // samples arrive.
    for (s32 i = 0; i < CAMERA_TRAIL_LEN; i++)
        t.point[i] = CameraScreenPlayer(s)->pos;
    t.index = 0;
}

void CameraTrailRecord(s32 s) {
    if (!ScreenOk(s) || TrailSkipped(s)) return;
    const TaskData1* d = CameraScreenPlayer(s);
    CameraTrailRec& t = CameraTrail[s];
    const KZS_VECTOR head = {d->pos.x, d->pos.y + CameraHeadHeight(s), d->pos.z};
    // The index names the next slot to write, so the newest sample lies one before it, wrapping
    // from 0 to the last entry.
    const s32 last = t.index == 0 ? CAMERA_TRAIL_LEN - 1 : t.index - 1;
    // Small movements are not stored: the trail is spaced by distance, more than 1 unit between
    // neighbours, and not by time.
    if (Len(Sub(head, t.point[last])) > 1.0f) {
        t.point[t.index] = head;
        t.index = (t.index + 1) % CAMERA_TRAIL_LEN;
        t.samples++;
    }
    // Unlike the trail, the action is written on every call, so the ring can be read by frame.
    CameraActionRing[s][GameFrameCount & 15] = d->action;
}

// n counts back from the next write slot: 1 is the newest sample, and 0 is the oldest once the
// ring is full.
void CameraTrailGet(s32 s, s32 n, KZS_VECTOR* out) {
    if (!ScreenOk(s) || !out) return;
    const CameraTrailRec& t = CameraTrail[s];
    s32 i = (t.index - n) % CAMERA_TRAIL_LEN;
    // The remainder of a negative number is negative in C++: index 0 with n 1 gives -1, which
    // becomes the last entry.
    if (i < 0) i += CAMERA_TRAIL_LEN;
    *out = t.point[i];
}

void CameraPlayerRingRecord() {
    for (s32 p = 0; p < 2; p++) {
        CameraPlayerRingRec& r = CameraPlayerRing[p];
        // The index moves on even for an absent player, whose slot then keeps its old contents.
        r.index++;
        if (const TaskData1* d = PlayerData1Tbl[p]) {
            r.pos[r.index] = d->pos;
            for (s32 i = 0; i < 3; i++)
                r.ang[r.index][i] = d->ang[i];
        }
    }
}

// Gives the current screen's player position from the exec before. The caller's value stays
// unchanged when it has to use the present position and there is no player.
void CameraPlayerPrevPos(KZS_VECTOR* out) {
    const s32 s = CameraCurScreen;
    const TaskData1* d = CameraScreenPlayer(s);
    if (!out || !ScreenOk(s)) return;
    // The present position is used when the action recorded three frames ago was 40. Screens from
    // 2 up always take this way, as the ring holds two players.
    if (CameraActionRing[s][(GameFrameCount - 3) & 15] == 40 || s >= 2) {
        if (d) *out = d->pos;
        return;
    }
    const CameraPlayerRingRec& r = CameraPlayerRing[s];
    *out = r.pos[(u8)(r.index - 1)];
}

void CameraWarpToPoint(s32 s, const KZS_VECTOR* point) {
    const TaskData1* d = CameraScreenPlayer(s);
    if (!ScreenOk(s) || !point || !d) return;
    const KZS_VECTOR target = {d->pos.x, d->pos.y + CameraHeadHeight(s), d->pos.z};
    // Mode 0 derives direction, angles and length from the two points set here. Roll is not
    // derived, so it is zeroed separately.
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.pos = *point;
    CameraWork.target = target;
    CameraWork.ang[2] = 0;
    CameraResolve();
    // The next exec loads its work record from this view, so the warp would be lost without the
    // store.
    CameraStoreView(s);
    // Puts the new target into history entries 0 to 7.
    for (s32 n = 0; n < 8; n++)
        PlayerHistorySetPos(s, &target, n);
    CameraScreen& cs = CameraScreens[s];
    if (cs.top < CAMERA_LEVELS) CameraSetMode(s, cs.top, CAMERA_GROTHA);
    // An adjust with no routine cannot blend back toward the view from before the warp.
    std::memset(&cs.adjusts[cs.top], 0, sizeof(CameraSlot));
}
