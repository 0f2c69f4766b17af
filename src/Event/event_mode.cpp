// Event mode (module "EVENT"): the machine that loads, starts, plays and ends the events of the
// story step's queue, replays an event after a device warning, and ends the step (after a save
// where the story calls for one).
#include "src/Event/event_mode.h"

#include <cstring>

#include "engine/asyn_do.h"
#include "engine/shader_manager.h"
#include "port/loading_screen.h"
#include "src/Event/event_movie.h"
#include "src/Event/event_timeline.h"
#include "src/Event/loader.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_message.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/devwarn.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"

s32 EventModeState = EVMODE_LOAD;
s32 EventQueue[EVENT_QUEUE_LENGTH] = {-1, -1, -1, -1};
s32 EventQueueIndex = 0;
s32 EventCurrent = -1;
s32 EventRestartRequest = 0;
s32 EventResetDone = 0;
s32 EventStepCounter = 0;
f64 EventSaveStamp = 0.0;
s32 EventLoop = 1;
Task* EventTaskTable[EVENT_TASK_MAX];
s32 EventTaskCount = 0;
ModelDeform* EventDeformCopies[2];
s32 EventEndDone = 0;
KZS_CAMERA EventCamera;
KZS_VECTOR EventCameraPos;
KZS_VECTOR EventCameraTarget;
u8 EventSkipAllowed = 0;
u8 EventClosingLive = 0;

namespace {
enum : u32 { FOR_MOVIE_TEXTURES = 16 };
KZS_TEXTURE_NAME g_forMovieNames[FOR_MOVIE_TEXTURES];
KZS_TEXTURE_LIST g_forMovieList = {g_forMovieNames, FOR_MOVIE_TEXTURES};
u8 g_hudSaved[2];
u32 g_drawFlagsSaved = 0;

void TaskKeep(Task* task) {
    if (task && EventTaskCount < EVENT_TASK_MAX) EventTaskTable[EventTaskCount++] = task;
}

// The story step is done: the story position moves on.
s32 StoryAdvance() {
    Progress.storyPos++;
    Progress.storyMode = 1;
    return 1;
}

// After an event (or a movie, or a skipped event).
s32 EndingSteps() {
    if (EventRestartRequest) {
        EventModeState = EVMODE_REPLAY;
        return 0;
    }
    if (EventResetDone) {
        EventResetDone = 0;
        DriveWarnReset();
        return -2;
    }
    if (Progress.currentStory == 0) {
        EventModeState = EVMODE_LOAD;
        return 0;
    }
    if (EventQueueIndex < EVENT_QUEUE_LENGTH && EventQueue[EventQueueIndex] >= 0) {
        EventModeState = EVMODE_LOAD;
        return 0;
    }
    switch (EventQueue[0]) {
    case 350:
    case 360:
    case 361:
    case 401:
        return StoryAdvance();
    case 28:
    case 131:
        ProgressUnlockCheck();
        return StoryAdvance();
    default:
        EventModeState = EVMODE_SAVE_WAIT;
        EventSaveStamp = CardClockMs ? CardClockMs() : 0.0;
        return 0;
    }
}

bool SoftReset() {
    if (!ResetIfRequested()) return false;
    EventModeState = EVMODE_END;
    EventResetDone = 1;
    if (EventCurrent == 350 || EventCurrent == 360 || EventCurrent == 361) DemoKind = 1;
    return true;
}

void LogicStep() {
    TaskRunLevels();
    EventTimelineStep();
    EventDeformApply();
}

void SideBarsDraw() {
    const f32 f = EventSideBarWidth(EventCurrent);
    if (f <= 0.0f) return;
    for (f32 x : {-f, 641.0f}) {
        const KzScreenColVertex v[4] = {{x, 1.0f, 0.0f, 0xFF000000u},
                                        {x + f, 1.0f, 0.0f, 0xFF000000u},
                                        {x, 481.0f, 0.0f, 0xFF000000u},
                                        {x + f, 481.0f, 0.0f, 0xFF000000u}};
        kzDrawPolygon2D(0, 4, v);
    }
}

bool SkipRefused(s32 n) {
    return (n == 28 || n == 208 || n == 210 || n == 211) && !EventSkipAllowed;
}

// The movie that follows an event (0 none).
s32 FollowingMovie(s32 n) {
    return n == 28 ? 428 : n == 208 ? 609 : 0;
}

void PlayCountersStep() {
    SaveImagePlayFramesAdd(1);
}

void EventModeInit() {
    EventCamera = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0, 10922, -1.0f, -60000.0f};
    LogicSteps = 1;
    LogicStepIndex = 0;
    for (Task*& head : TaskLevelHeads)
        head = nullptr;
    EventRestartRequest = 0;
    std::memset(EventTaskTable, 0, sizeof(EventTaskTable));
    EventTaskCount = 0;
    AdxTaskCreate();
    std::memset(StageLightRecords, 0, sizeof(StageLightRecords));
    StageLightEntriesClear();
    KzLightMask &= ~0x1Fu;
    TexArchiveLoad("forMovie", &g_forMovieList);
    if (Task* exec = TaskSpawn(TASK_DATA1, 1, EventExec, "eventExec")) {
        exec->disp = EventDisplay;
        exec->disp2 = EventDisplay2;
        exec->dispExtra = EventShadowDisplay;
        exec->dest = NullRoutine;
        TaskKeep(exec);
    } else {
        GameLogWarn("event: the task \"eventExec\" cannot be made");
    }
    if (Progress.currentStory == 0) {
        TaskKeep(TaskNewLinked(1, EventDebugExec, "debugExec"));
        EventDebugKeyRepeat = 0;
    }
    std::memset(MovieParamBlock, 0, sizeof(MovieParamBlock));
    const GardenHook message = GardenHooks[MSGWIN_HOOK_SLOT];
    for (GardenHook& h : GardenHooks)
        h = nullptr;
    GardenHooks[MSGWIN_HOOK_SLOT] = message;
    GardenHooks[DEVWARN_HOOK_PAUSE] = EventMoviePauseHook;
    GardenHooks[DEVWARN_HOOK_STATUS] = EventMovieStatusHook;
    GardenHooks[DEVWARN_HOOK_STEP] = EventMovieStopHook;
    EventModeState = EVMODE_LOAD;
    EventLoadState = 0;
    g_hudSaved[0] = HudShown;
    g_hudSaved[1] = HudPopupsOn;
    HudShown = 0;
    HudPopupsOn = 0;
    EventQueueIndex = 0;
    if (Progress.currentStory != 0) EventLoop = 0;
    g_drawFlagsSaved = DrawCtrlFlags;
    DrawCtrlFlags &= ~0x100u;
    if (!CardIndicatorTask) {
        CardIndicatorTask = TaskNewLinked(0, CardIndicatorExec, "CardIndicatorExec");
        if (CardIndicatorTask) CardIndicatorTask->dest = CardIndicatorDestructor;
    }
    for (s32 i = 0; i < 2; i++)
        ShaderFogSet(0, 0.0f, 0.0f, 0);
    ScreenFadeColor = 0;
    FadeColourAux = 0;
}

void EventModeFree() {
    for (s32 i = 0; i < EventTaskCount; i++)
        if (EventTaskTable[i]) TaskRelease(EventTaskTable[i]);
    EventTaskCount = 0;
    HudShown = g_hudSaved[0];
    HudPopupsOn = g_hudSaved[1];
    PlayShowFlag = 1;
    CountdownEnabled = 1;
    MusicStop();
    SeStopAll();
    SoundPaused = 0;
    kzReleaseTextureList(&g_forMovieList);
    AdxTaskRelease();
    DrawCtrlFlags = g_drawFlagsSaved;
    CardRelease();
    TaskReleaseAll();
    // An event left in the middle (the program ends) still holds its files.
    if (EventData) EventEnd();
    for (GardenHook& h : GardenHooks)
        h = nullptr;
    if (EventCurrent == 350 || EventCurrent == 360 || EventCurrent == 361) {
        EmblemCountSeen = SaveImageBuf.emblemCount;
        ScreenFadeColor = EventOverlayColour;
        FadeColourAux = 0;
    }
}

s32 EventModeExec() {
    PlayCountersStep();
    PadReadAll();
    switch (EventModeState) {
    case EVMODE_LOAD: {
        kzResetDrawState();
        PadInputOn = 1;
        // Start skips the event and its movie through player 1's record, which a stage end (and a
        // new game, before any stage) leaves switched off.
        PadControlOn(0);
        const s32 r = EventLoad();
        if (r == -1) return 0;
        EventCurrent = r;
        if (r >= EVENT_MOVIE_FIRST || r == -2) return EndingSteps();
        EventMessageListSelect();
        EventDeformCreate();
        ScreenFadeColor = 0;
        FadeColourAux = 0;
        EventModeState = EVMODE_START;
        return 0;
    }
    case EVMODE_START:
        EventEndDone = 0;
        if (!ParticleCoreTaskPtr) ParticleCoreTaskCreate();
        EventTimeReset();
        EventUpgradeTreesHide();
        EventShadowSlotsCreate();
        EventTimelineReset();
        EventModeState = EVMODE_PLAY;
        PadInputOn = 1;
        SeStopAll();
        EventStepCounter = 0;
        if (EventOpeningTextStart()) EventModeState = EVMODE_OPENING;
        return 0;
    case EVMODE_OPENING:
        if (EventOpeningTextStep()) {
            EventModeState = EVMODE_PLAY;
            LogicSteps = 1;
            LogicStepIndex = 0;
        } else {
            TaskRunLevels();
            TaskDrawScreen();
        }
        SoftReset();
        return 0;
    case EVMODE_PLAY: {
        const s32 steps = LogicSteps > 0 ? LogicSteps : 1;
        for (s32 i = 0; i < steps; i++) {
            LogicStep();
            EventStepCounter++;
            if (VideoMode == 2 && EventStepCounter >= 5) {
                EventStepCounter = 0;
                LogicStep();
            }
        }
        TaskDrawScreen();
        SideBarsDraw();
        if (EventRestartRequest) {
            kzResetDrawState();
            EventModeState = EVMODE_END;
            SoundPauseAll();
            return 0;
        }
        if (!SkipRefused(EventCurrent) && (PlayerPad[0].press & 0x08)) EventModeState = EVMODE_END;
        SoftReset();
        return 0;
    }
    case EVMODE_END:
        if (!EventRestartRequest && !EventEndDone) EventEnd();
        SeStopAll();
        if (!EventResetDone && !EventRestartRequest) {
            if (const s32 movie = FollowingMovie(EventCurrent)) {
                char name[32];
                std::snprintf(name, sizeof(name), "e%04d_m.sfd", (int)movie);
                MovieLoadDisplayQuiet(true);
                MoviePlayBlocking(name, movie);
                MovieLoadDisplayQuiet(false);
            }
            EventEndDone = 1;
        }
        return EndingSteps();
    case EVMODE_REPLAY:
        EventRestartRequest = 0;
        EventModeState = EVMODE_LOAD;
        //! outside story mode the index is 0: it never goes below the queue
        if (EventQueueIndex > 0) EventQueueIndex--;
        if (EventQueue[EventQueueIndex] < EVENT_MOVIE_FIRST && !EventEndDone) EventEnd();
        SoundResumeAll();
        MusicStop();
        return 0;
    case EVMODE_SAVE_WAIT:
        if (SaveSlot >= 0) CardIndicatorSet(1);
        kzResetDrawState();
        if ((CardClockMs ? CardClockMs() : 0.0) - EventSaveStamp > 1000.0) {
            GamePauseByte = 0;
            SaveImageBuild();
            return StoryAdvance();
        }
        return 0;
    default:
        return 0;
    }
}

ModeRecord EventMode = {{'E', 'V', 'E', 'N', 'T', ' ', ' ', ' '},
                        2,
                        EventModeInit,
                        EventModeFree,
                        MODE_EXEC_FRAME(EventModeExec)};
} // namespace

bool PlayerPoseMotion(const TaskData1* d, const PlayerWork* pw, const KZS_MOTION** motion) {
    if (!d || !pw || d->action != PLACT_SPECIAL_POSE || !pw->parts) return false;
    const PlayerEventParts* parts = static_cast<const PlayerEventParts*>(pw->parts);
    if (motion) *motion = static_cast<const KZS_MOTION*>(parts->group[0].motion);
    return true;
}

KZS_TEXTURE_LIST* EventForMovieTextures() {
    return &g_forMovieList;
}

void EventModuleProlog() {
    CurrentMode = &EventMode;
}
