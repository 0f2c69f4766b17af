// Logo mode (module "OTHERPRINT"): kind 1 shows the maker's logo (or its variant outside Japan)
// and then the studio's logo, each faded in, held 120 frames and faded out; kind 2 shows the
// tiled closing picture for 300 frames. The mode ends when its sequence task is gone.
#include "src/menu/otherprint.h"

#include "engine/shader_manager.h"
#include "port/launch_config.h"
#include "port/loading_screen.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Plays a full-screen picture sequence as a single task and reports when it is over.
// LogoModeProlog installs the mode record, and LogoModeInit clears the shared LogoMode state and
// starts the sequence that OtherPrintKind asks for, so the kind has to be set before then. On each
// LogoModeExec frame the task's routine moves step, counter and fade on, and its display routine
// draws from the same state. The task's destructor releases the textures and sets done, which
// LogoModeExec turns into the end of the mode.
u8 OtherPrintKind = 0;
LogoModeState LogoMode;

namespace {
enum : s32 { LOGO_TEXTURES = 12, LOGO_FRAMES = 4, ENDING_TEXTURES = 8 };
constexpr f32 FADE_STEP = 1.0f / 30.0f;

KZS_TEXTURE_NAME g_logoNames[LOGO_TEXTURES];
KZS_TEXTURE_LIST g_logoList = {g_logoNames, LOGO_TEXTURES};
KZS_SPRITE_FRAME g_logoFrames[LOGO_FRAMES] = {
    {511, 511, 0, 0, 0, 0, 511, 511, 0, 0},
    {511, 511, 0, 0, 0, 0, 511, 511, 1, 0},
    {511, 511, 0, 0, 0, 0, 511, 511, 2, 0},
    {255, 31, 0, 0, 0, 0, 255, 31, 11, 0},
};
KZS_TEXTURE_NAME g_endingNames[ENDING_TEXTURES];
KZS_TEXTURE_LIST g_endingList = {g_endingNames, ENDING_TEXTURES};

// One fade step toward the target; true when the level already was there.
bool Fade(f32 target) {
    return FloatStepToward(&LogoMode.fade, target, FADE_STEP) == 0;
}

// Applies the current fade around one draw call, then puts the strip flag masks back so that later
// drawing does not inherit changes made here. ConstMaterialColour is cleared to zero, not returned
// to its earlier value.
void WithFade(void (*draw)()) {
    const u32 savedOr = StripFlagOrMask, savedAnd = StripFlagAndMask;
    MenuSetSpriteFade(LogoMode.fade);
    draw();
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    StripFlagOrMask = savedOr;
    StripFlagAndMask = savedAnd;
}

void LogoPictureDraw() {
    MenuSpriteRec rec = {&g_logoList, g_logoFrames, LogoMode.picture, 320.0f, 240.0f, 0.0f, 1.0f, 1.0f,
                         0,           0x22};
    MenuDrawSprite(&rec);
}

void LogoSequenceDisplay(Task*) {
    WithFade(LogoPictureDraw);
}

// Setting done here and not in the last step ties the end of the mode to the release of the task,
// after its textures have been given back.
void LogoSequenceDestroy(Task*) {
    kzReleaseTextureList(&g_logoList);
    LogoMode.done = 1;
}

void LogoSequenceExec(Task* task) {
    TaskData1* d = task->data1;
    switch (LogoMode.step) {
    case 12:
        LogoMode.picture = RegionCode != 0 ? 1 : 0;
        // A press of button bit 0x8 fills the level at once, so the Fade call below finds its
        // target reached and the hold starts in this same frame.
        if (PadPress[0] & 0x8) LogoMode.fade = 1.0f;
        if (Fade(1.0f)) {
            LogoMode.counter = 0;
            LogoMode.step = 13;
        }
        break;
    // Both holds share this case: step++ leads from 13 to 14 and from 16 to 17. The step before
    // each hold zeroes counter; without that the second logo would start at 120 and leave after
    // one frame.
    case 13:
    case 16:
        if (++LogoMode.counter >= 120) LogoMode.step++;
        break;
    case 14:
        if (Fade(0.0f)) {
            // The picture changes only once the level has reached 0, so the swap itself is not
            // seen.
            LogoMode.picture = 2;
            LogoMode.step = 15;
        }
        break;
    case 15:
        if (Fade(1.0f)) {
            LogoMode.counter = 0;
            LogoMode.step = 16;
            VoiceStartDefault(VoiceByCharacter(17));
        }
        break;
    case 17:
        if (Fade(0.0f)) {
            TipsLoad(TextLanguage);
            TaskRelease(task);
            // Return before the write below the switch, because the task has just been released
            // and its data must not be touched.
            return;
        }
        break;
    default:
        break;
    }
    if (d) d->action = static_cast<u8>(LogoMode.step);
}

void ClosingPictureDraw() {
    const KZS_VECTOR origin = {0.0f, 0.0f, -1.0f};
    MenuDrawTiledPicture(&g_endingList, 0, &origin);
}

void DudurEndingDraw(Task*) {
    WithFade(ClosingPictureDraw);
}

void DudurEndingDestroy(Task*) {
    kzReleaseTextureList(&g_endingList);
    LogoMode.done = 1;
}

void DudurEndingExec(Task* task) {
    switch (LogoMode.step) {
    case 0:
        if (Fade(1.0f)) {
            LogoMode.counter = 0;
            LogoMode.step = 1;
        }
        break;
    case 1:
        if (++LogoMode.counter >= 300) LogoMode.step = 2;
        break;
    default:
        if (Fade(0.0f)) TaskRelease(task);
        break;
    }
}

void LogoModeInit() {
    NonPlayModeSetup();
    ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    // The reset has to come before the start calls, since SequenceStart writes fade and step, and
    // also done when it fails.
    LogoMode = {};
    if (OtherPrintKind == 1)
        LogoSequenceStart();
    else if (OtherPrintKind == 2)
        DudurEndingStart();
    else
        LogoMode.done = 1;
}

void LogoModeFree() {
    SeStopAll();
    SoundPaused = 0;
    AdxTaskRelease();
    TaskReleaseAll();
}

s32 LogoModeExec() {
    PadReadAll();
    TaskRunLevels();
    TaskDrawScreen();
    // Checked after the tasks have run, so a sequence that ends this frame ends the mode this
    // frame, without asking for a reset first.
    if (LogoMode.done) return 1;
    return ResetIfRequested() ? -2 : 0;
}

ModeRecord LogoModeRecord = {
    {'O', 'T', 'H', 'E', 'R', 'P', 'R', 'I'}, 4, LogoModeInit, LogoModeFree, MODE_EXEC_FRAME(LogoModeExec)};

// What a picture sequence starts from: its archive and list, its task's routines and name, its
// first step and the warning when its task cannot be made.
struct SequenceStartRules {
    const char* archive;
    KZS_TEXTURE_LIST* list;
    TaskRoutine exec;
    const char* taskName;
    s32 firstStep;
    const char* noTaskWarning;
    TaskRoutine disp;
    TaskRoutine dest;
};

void SequenceStart(const SequenceStartRules& q) {
    TexArchiveLoad(q.archive, q.list);
    Task* task = TaskSpawn(TASK_DATA1, 2, q.exec, q.taskName);
    LogoMode.fade = 0.0f;
    LogoMode.step = q.firstStep;
    if (!task) {
        // Without its task nothing would ever end the mode.
        GameLogWarn("%s", q.noTaskWarning);
        // No destructor runs for a task that was never made, so the list loaded above is released
        // here.
        kzReleaseTextureList(q.list);
        LogoMode.done = 1;
        return;
    }
    task->disp = q.disp;
    task->dest = q.dest;
}

} // namespace

void LogoSequenceStart() {
    // Centres are derived from the sizes, rounding down: 511 gives 255 and 31 gives 15.
    // LogoPictureDraw relies on them to place the picture by its middle at 320, 240.
    for (KZS_SPRITE_FRAME& f : g_logoFrames) {
        f.centreX = static_cast<s16>(f.width / 2);
        f.centreY = static_cast<s16>(f.height / 2);
    }
    SequenceStart({"vornlogo", &g_logoList, LogoSequenceExec, "execVornlogo", 12,
                   "logo mode: the logo task could not be made", LogoSequenceDisplay, LogoSequenceDestroy});
}

void DudurEndingStart() {
    SequenceStart({"dudurEnding", &g_endingList, DudurEndingExec, "execDudurEnding", 0,
                   "logo mode: the closing picture task could not be made", DudurEndingDraw,
                   DudurEndingDestroy});
}

void LogoModeProlog() {
    CurrentMode = &LogoModeRecord;
}
