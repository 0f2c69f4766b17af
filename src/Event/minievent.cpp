// In-stage mini events (see minievent.h).
#include "src/Event/minievent.h"

#include <cstdio>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Event/event_mode.h"
#include "src/Event/event_timeline.h"
#include "src/Event/loader.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzfile.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/vibration.h"

// Set by MiniEventStart and cleared by MiniEventDestroy. MiniEventEnd tests it, so ending an event
// whose task is already gone requests no release.
Task* MiniEventTask = nullptr;
s32 MiniEventNumber = -1;
// Frames in the camera motion, set by a successful load. The last frame posed is one less: a
// length of 300 stops at frame 299.
f32 MiniEventLength = 0.0f;
f32 MiniEventFramePrev = 0.0f;
// 0 is idle. A cue requests 1 or 2, and FadeStep turns these into the running states 3 and 4, then
// back to 0.
s32 MiniEventFade = 0;
// The frame the event actors are posed at: the mini event's current frame.
f32 PoseFrame = 0.0f;

namespace {
// Expanded and converted in place. g_header and the pointers resolved within it refer to this
// storage, so the next load invalidates them.
alignas(32) u8 g_file[MINI_EVENT_FILE_SIZE];
alignas(4) u8 g_scriptBuf[MINI_EVENT_SCRIPT_SIZE];
MiniEventScript& g_script = *reinterpret_cast<MiniEventScript*>(g_scriptBuf);
static_assert(sizeof(MiniEventScript) <= MINI_EVENT_SCRIPT_SIZE);
MiniEventHeader* g_header = nullptr; // the converted file, null while none is loaded
bool g_musicCued = false;            // a music cue of the running event has fired
EventMessageList* g_messages = nullptr;
s32 g_messageCount = 0;

struct SavedPlace {
    KZS_VECTOR pos;
    KZS_ANGLE ang[3];
};
// The two saves are taken at different moments: this one before PlayerEventTakeOver changes a
// character, the other just before every slot is moved to the event's origin.
SavedPlace g_actorSave[MINI_EVENT_CHARACTERS]; // first save: the taking-part characters' slots
SavedPlace g_slotSave[PLAYER_MAX];             // second save: every player slot
KZS_VECTOR g_origin = {0.0f, 0.0f, 0.0f};
CameraMotionRequest g_cameraRequest = {};

// The camera record's own flags: call the end routine, and turn about the origin.
constexpr u32 kCameraFlags = CAMERA_MOTION_CALL_END | CAMERA_MOTION_PIVOT;

// Takes the expanded size, not the buffer size, so that a pointer beyond the data read resolves to
// null. A bad actor or model is dropped and the event still plays; without a camera motion the
// whole file is refused.
bool FileConvert(s32 size) {
    ConvertRegionRelease(g_file);
    ConsoleBufferRegister(MINI_EVENT_LOAD_ADDRESS, g_file, (u32)size);
    MiniEventHeader* h = reinterpret_cast<MiniEventHeader*>(g_file);
    ConvertResolveOnly(MINI_EVENT_LOAD_ADDRESS);
    // Words are converted once per pass, so data shared by several actors or groups is not swapped
    // back. Each address field must be resolved before the data it leads to is touched.
    ByteSwapBegin();
    EventWordConvert(&h->mask);
    EventPointerConvert(&h->camera);
    EventMotionConvert(&h->camera);
    for (PlayerEventParts*& actor : h->actor) {
        EventPointerConvert(&actor);
        if (!actor) continue;
        if (!ConvertSpanValid(actor, sizeof(PlayerEventParts)) || ((uintptr_t)actor & 3) != 0) {
            GameLogWarn("mini event %d: an actor record runs past the file or lies inside a word; it is left out",
                        (int)MiniEventNumber);
            actor = nullptr;
            continue;
        }
        EventPointerConvert(&actor->unused); // the record's own motion word, not used here
        for (PlayerEventPartGroup& g : actor->group) {
            EventPointerConvert(&g.object);
            EventPointerConvert(&g.motion);
            EventPointerConvert(&g.shapeMotion);
            if (g.object && (!ConvertSpanValid(g.object, KZS_OBJECT_CHUNK_SIZE) || ((uintptr_t)g.object & 3) != 0)) {
                GameLogWarn("mini event %d: an actor's model runs past the file or lies inside a word; left out",
                            (int)MiniEventNumber);
                g.object = nullptr;
            }
            // The tree is walked only after its root passed the span and alignment checks above,
            // or was set to null by them.
            if (g.object) ByteSwapObjectTree(static_cast<KZS_OBJECT*>(g.object), nullptr);
            EventMotionConvert(&g.motion);
            EventMotionConvert(&g.shapeMotion);
        }
    }
    ByteSwapEnd();
    ConvertResolveOnly(0);
    // Tested after the pass because either the pointer or the motion conversion can have cleared
    // the field.
    if (!h->camera) {
        GameLogWarn("mini event %d: the file has no camera motion", (int)MiniEventNumber);
        return false;
    }
    return true;
}

// Swaps the multi-byte fields in place. It also runs after a failed read, when the zeroed buffer
// is unchanged by swapping.
void ScriptConvert() {
    MiniEventScript& s = g_script;
    EndianSwapArray(s.timing, s.timing, 4, MINI_EVENT_SUBTITLES * 2);
    for (MiniEventCue& c : s.cues) {
        EndianSwapArray(&c.frame, &c.frame, 4, 1);
        EndianSwapArray(&c.voice, &c.voice, 2, 1);
        EndianSwapArray(&c.vibration, &c.vibration, 4, 1);
    }
    EndianSwapArray(s.origin, s.origin, 4, 3);
    EndianSwapArray(s.rotation, s.rotation, 4, 3);
    EndianSwapArray(&s.cameraYaw, &s.cameraYaw, 4, 1);
}

// True when start lies after the previous frame and no later than the current one, so a record
// fires on one step only. Going from 9 to 10 fires frame 10. The first step covers 0 to 1, so
// records with frame 0, such as zeroed ones, stay silent.
bool Fires(s32 start) {
    const f32 at = (f32)start;
    return MiniEventFramePrev < at && at <= PoseFrame;
}

void SavePlace(SavedPlace* save, const TaskData1* d) {
    save->pos = d->pos;
    for (s32 i = 0; i < 3; i++)
        save->ang[i] = d->ang[i];
}

// Writes the position to the slot's history as well as its data record, so the two agree after the
// jump.
void PutPlace(s32 slot, TaskData1* d, const KZS_VECTOR& pos, const KZS_ANGLE* ang) {
    d->pos = pos;
    for (s32 i = 0; i < 3; i++)
        d->ang[i] = ang[i];
    PlayerHistorySetPos(slot, &pos, 0);
}

void CueFire(const MiniEventCue& c) {
    if (c.se >= 0) SeStart((SeId)c.se, nullptr, 0, 0);
    if (c.se2 >= 0) SeStart((SeId)c.se2, nullptr, 0, 0);
    if (c.voice >= 0) {
        // The clip key joins event and line number: event 105 with voice 7 gives 105007. A
        // negative result means there is no clip to start.
        const s32 clip = EventVoiceClip(MiniEventNumber * 1000 + c.voice);
        if (clip >= 0) VoiceStart(2, clip);
    }
    char name[sizeof(c.jingle) + 1];
    if (EventNameField(name, c.music, sizeof(c.music))) {
        // A lone "-" selects the music held back in DeferredMusicName instead of a named track.
        // Either way g_musicCued stops MiniEventEnd from starting that music again.
        MusicSelect(std::strcmp(name, "-") == 0 ? DeferredMusicName : name);
        MusicStart();
        g_musicCued = true;
    }
    if (EventNameField(name, c.jingle, sizeof(c.jingle))) JingleStart(name);
    if (c.fade > 0) MiniEventFade = c.fade;
    if (c.vibration > 0) MiniEventVibrate(c.vibration);
}

// States 1 and 2 only prepare the fade; the fade routine itself is first called on the following
// step and repeated until it reports completion. Only the fade-in sets the colour, to opaque
// black.
void FadeStep() {
    switch (MiniEventFade) {
    case 1:
        ScreenFadeColor = 0xFF000000u;
        FadeColourAux = 0;
        MiniEventFade = 3;
        break;
    case 2:
        FadeColourAux = 0;
        MiniEventFade = 4;
        break;
    case 3:
        if (ScreenFadeIn()) MiniEventFade = 0;
        break;
    case 4:
        if (ScreenFadeOut()) MiniEventFade = 0;
        break;
    default:
        break;
    }
}
} // namespace

const MiniEventHeader* MiniEventLoaded() {
    return g_header;
}

// Returns 1 when both file and script are usable, else 0. g_header is cleared first and set last,
// so after a failure MiniEventStart refuses to run. Missing messages do not fail the load.
s32 MiniEventLoad(s32 n) {
    g_header = nullptr;
    g_messages = nullptr;
    g_messageCount = 0;
    MiniEventNumber = n;
    MiniEventLength = 0.0f;
    MusicStop();
    kzChangeDirectory("EVENT");
    char name[32];
    std::snprintf(name, sizeof(name), "me%04d.prs", (int)n);
    bool ok = false;
    s32 size = 0;
    if (FileLoadWhole(name, &size, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) == 0) {
        const s32 expanded = PrsExpand(FileWorkBuffer, (u32)size, g_file, sizeof(g_file));
        // The cast keeps the comparison signed; otherwise a negative expansion result would count
        // as a huge size and pass.
        ok = expanded >= (s32)sizeof(MiniEventHeader) && FileConvert(expanded);
        if (expanded >= 0 && expanded < (s32)sizeof(MiniEventHeader))
            GameLogWarn("mini event %d: %s is too short", (int)n, name);
    }
    EventMessagesRead(n);
    g_messages = EventMessageListFind(n);
    g_messageCount = g_messages ? g_messages->count : 0;
    // The script has timings for this many subtitles only, and miniEventExec indexes both tables
    // with the same counter.
    if (g_messageCount > MINI_EVENT_SUBTITLES) g_messageCount = MINI_EVENT_SUBTITLES;
    // Cleared first so that a short script leaves zero records behind it, which do not fire.
    std::memset(g_scriptBuf, 0, sizeof(g_scriptBuf));
    std::snprintf(name, sizeof(name), "me%04d_%1d.scr", (int)n, (int)TextLanguage);
    s32 scriptSize = 0;
    const bool script = FileLoadWhole(name, &scriptSize, g_scriptBuf, sizeof(g_scriptBuf)) == 0;
    kzChangeDirectory("..");
    ScriptConvert();
    if (!ok || !script) {
        GameLogWarn("mini event %d: its file or script is missing or unusable; the stage plays without it", (int)n);
        return 0;
    }
    g_header = reinterpret_cast<MiniEventHeader*>(g_file);
    MiniEventLength = (f32)(u32)g_header->camera->frameCount;
    return 1;
}

s32 MiniEventStart() {
    if (!g_header) return -1;
    Task* task = TaskSpawn(0, 2, miniEventExec, "miniEventExec");
    if (!task) {
        GameLogWarn("mini event %d: no task; the stage plays without it", (int)MiniEventNumber);
        return -1;
    }
    task->dest = MiniEventDestroy;
    MiniEventTask = task;
    MiniEventActive = 1;
    for (s32 c = 0; c < MINI_EVENT_CHARACTERS; c++) {
        // Bit c stands for character c: a mask of 5 takes characters 0 and 2. MiniEventDestroy
        // walks the same mask to undo this.
        if (!(g_header->mask & (1u << c))) continue;
        if (c < PLAYER_MAX && PlayerData1Tbl[c]) SavePlace(&g_actorSave[c], PlayerData1Tbl[c]);
        if (g_header->actor[c]) PlayerEventTakeOver(c, g_header->actor[c]);
    }
    for (s32 l = 14; l < 16; l++)
        CameraReleaseLevel(0, l);
    // Filled before the camera request, which holds its address; both have file scope and so
    // outlive this call.
    g_origin = {g_script.origin[0], g_script.origin[1], g_script.origin[2]};
    // The script's camera word is the motion's turn about the origin; the flags are the record's
    // own (the end call and the turn about the origin), so no script value can hold or loop the
    // motion and keep the event from ending.
    g_cameraRequest = {1.0f, (s32)g_script.cameraYaw, g_header->camera, &g_origin, kCameraFlags, MiniEventEnd};
    CameraStartMotion(0, &g_cameraRequest);
    const KZS_ANGLE rot[3] = {(KZS_ANGLE)g_script.rotation[0], (KZS_ANGLE)g_script.rotation[1],
                              (KZS_ANGLE)g_script.rotation[2]};
    // Moves every occupied slot, including players outside the mask. Their places are saved here
    // for MiniEventEnd to restore.
    for (s32 i = 0; i < PLAYER_MAX; i++) {
        TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        SavePlace(&g_slotSave[i], d);
        PutPlace(i, d, g_origin, rot);
    }
    PoseFrame = 0.0f;
    MiniEventFramePrev = 0.0f;
    MiniEventFade = 0;
    PlayShowFlag = 0;
    g_musicCued = false;
    return 0;
}

void MiniEventReset() {
    MiniEventTask = nullptr;
    MiniEventNumber = -1;
    MiniEventLength = 0.0f;
    MiniEventFramePrev = 0.0f;
    MiniEventFade = 0;
    PoseFrame = 0.0f;
    g_header = nullptr;
}

// One step per frame: advance, then subtitles, cues and fade. The fade comes last, so a request
// made by a cue is prepared in the same step.
void miniEventExec(Task* task) {
    (void)task;
    MiniEventFramePrev = PoseFrame;
    PoseFrame += 1.0f;
    // Once held at the last frame, the previous and current frames become equal, so no record
    // fires again while the task keeps running.
    if (PoseFrame > MiniEventLength - 1.0f) PoseFrame = MiniEventLength - 1.0f;
    for (s32 i = 0; i < g_messageCount; i++)
        if (Fires(g_script.timing[i][0]))
            EventSubtitleOpen(1, g_messages->entries[i].text, g_script.timing[i][1]);
    for (const MiniEventCue& c : g_script.cues)
        if (Fires(c.frame)) CueFire(c);
    FadeStep();
}

// The task's dest routine. It needs g_header still set to know which characters to release and put
// back.
void MiniEventDestroy(Task* task) {
    (void)task;
    if (g_header) {
        for (s32 c = 0; c < MINI_EVENT_CHARACTERS; c++) {
            if (!(g_header->mask & (1u << c))) continue;
            PlayerEventRelease(c);
            if (c < PLAYER_MAX && PlayerData1Tbl[c])
                PutPlace(c, PlayerData1Tbl[c], g_actorSave[c].pos, g_actorSave[c].ang);
        }
    }
    VibStopAll();
    MiniEventTask = nullptr;
    MiniEventActive = 0;
    PlayShowFlag = 1;
}

// Passed to the camera request as its end routine, so the length of the camera motion decides when
// the event ends.
void MiniEventEnd() {
    if (MiniEventTask) TaskRelease(MiniEventTask);
    // The stage kept its music for the event to start; an event that started none leaves it
    // playing the stage's own, not silence.
    if (!g_musicCued && DeferredMusicName[0]) {
        MusicSelect(DeferredMusicName);
        MusicStart();
    }
    // Keeps a second call from restarting the stage music.
    g_musicCued = true;
    for (s32 i = 0; i < PLAYER_MAX; i++)
        if (TaskData1* d = PlayerData1Tbl[i]) PutPlace(i, d, g_slotSave[i].pos, g_slotSave[i].ang);
}

// The code packs decimal fields: player, then two digits each for strength, duration and the last
// value. 1506030 gives player 1, strength 50, duration 60, last 30. Adding 10000000 selects the
// ramp with the same fields. Zero or less does nothing.
void MiniEventVibrate(s32 code) {
    if (code <= 0) return;
    const bool ramp = code >= 10000000;
    if (ramp) code %= 10000000;
    const s32 player = code / 1000000, strength = code / 10000 % 100, duration = code / 100 % 100;
    const s32 last = code % 100;
    // The two calls take the values in different orders: strength comes second for the ramp but
    // last for the plain vibration.
    if (ramp)
        VibStartRamp(player, strength, duration, last);
    else
        VibStart(player, duration, last, strength);
}
