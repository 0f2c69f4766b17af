// Device warning screen (see devwarn.h).
#include "src/devwarn.h"

#include "engine/stream_player_table.h"
#include "src/Event/event_mode.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/vibration.h"

s32 DeviceWarnInstalled = 0;
u8 DeviceWarnCode = DEVWARN_CODE_NONE;
// Saved only while the current number is not itself a warning's, so selecting twice in a row
// cannot replace the game's own message with a warning number.
u8 DeviceWarnSavedMessage = 0;
MsgCanvas DeviceWarnCanvas;

namespace {
const char* const kDevWarnFile = "..\\..\\src\\devwarn.c";

struct WarnKind {
    s32 kind;
    u8 message;
    u8 code;
};
// Kinds absent from this table, such as the 6 that DeviceWarnFrame passes when it finds no
// problem, leave both message and code untouched.
const WarnKind kWarnKinds[] = {
    {8, 20, DEVWARN_CODE_233},  {7, 21, DEVWARN_CODE_227}, {9, 21, DEVWARN_CODE_227},
    {11, 22, DEVWARN_CODE_236}, {4, 23, DEVWARN_CODE_236},
};

constexpr u32 kTextColour = 0xFFE0E0E0u;
constexpr u32 kSecondColour = 0xFF503010u;
constexpr u32 kBoxColour = 0xC0B46C28u;
constexpr KZS_ANGLE kWarnViewAngle = 0x31C7; // 70 degrees
constexpr f32 kWarnDepth = -0.8f;

bool IsWarnMessage(u8 n) {
    return n >= DEVWARN_MESSAGE_FIRST && n <= DEVWARN_MESSAGE_LAST;
}

bool InCutScene() {
    return GameModeState == DEVWARN_CUTSCENE_STATE;
}
// The pause hook stands for the whole set here; the status and step hooks are still tested one by
// one before they are called.
bool CutSceneHooked() {
    return InCutScene() && GardenHooks[DEVWARN_HOOK_PAUSE];
}

void CutScenePause(s32 on) {
    if (CutSceneHooked()) GardenHooks[DEVWARN_HOOK_PAUSE](on);
}

// Everything audible stops; the music and voices keep their place.
void SoundHold() {
    VibStopAll();
    SoundPaused = 1;
    MusicVoicesPause();
    SeEffectsPause();
    CutScenePause(1);
}

// Acts only while a warning number is still showing, so a message set by other code in the
// meantime is kept.
void MessageRestore() {
    if (IsWarnMessage(SysMessageNumber)) SysMessageNumber = DeviceWarnSavedMessage;
}

// Clearing every handle after its release makes a second call harmless: DeviceWarnTextSet calls
// this before building, DeviceWarnDraw after drawing.
void CanvasRelease(MsgCanvas* c) {
    if (c->pixels) MemFreeG(c->pixels, kDevWarnFile, 190);
    if (c->texSlot) MsgTexSlotFree(c->texSlot);
    if (c->texList.entries) kzReleaseTextureList(&c->texList);
    c->texList.entries = nullptr;
    c->texList.count = 0;
    c->texSlot = 0;
    c->pixels = nullptr;
    c->width = 0;
    c->height = 0;
}

void ArchiveWaitFrame(s32) {
    DeviceWarnFrame();
}
} // namespace

// For kind 11 the message becomes 22, the code 236 and the result 2. An unlisted kind still
// returns the current number less 20, which is negative when no warning message is set.
s32 DeviceWarnSelect(s32 kind) {
    for (const WarnKind& k : kWarnKinds) {
        if (k.kind != kind) continue;
        if (!IsWarnMessage(SysMessageNumber)) DeviceWarnSavedMessage = SysMessageNumber;
        SysMessageNumber = k.message;
        DeviceWarnCode = k.code;
        break;
    }
    return (s32)SysMessageNumber - DEVWARN_MESSAGE_FIRST;
}

void DeviceWarnTextSet() {
    MsgCanvas* c = &DeviceWarnCanvas;
    CanvasRelease(c);
    if (!IsWarnMessage(SysMessageNumber)) return;
    // Message 22 reads text 18 + 22 - 20 = 20.
    const char* text = TextMcwarnGet(DEVWARN_TEXT_FIRST + SysMessageNumber - DEVWARN_MESSAGE_FIRST);
    if (!text || !text[0]) return;
    MsgCanvasSetText(c, text, TextLanguage);
    if (!c->pixels) return;
    MsgCanvasCentreOn(c, 320, 240);
    c->panelX = c->x;
    c->panelY = c->y;
    c->textColour = kTextColour;
    c->shadowColour = kSecondColour;
    c->panelColour = kBoxColour;
}

void DeviceWarnDraw() {
    ViewportSave();
    ViewportSetRect(&ViewportDefaultRect);
    ViewportApply(VIEWPORT_FULL);
    kzSetProjectionFromAngle(kWarnViewAngle, 1.3333334f, 1.0f, 100000.0f);
    DeviceWarnTextSet();
    MsgCanvas* c = &DeviceWarnCanvas;
    if (c->pixels && c->width && c->height) {
        for (int pass = 0; pass < 2; ++pass) {
            MsgCanvasDrawPanelAtDepth(c, kWarnDepth);
            kzSetDrawModeOpaque();
            // Sets the low three bits of state 20 and keeps its others.
            kzRenderStateSet(20, kzRenderStateGet(20) | 7);
            kzFrameReset();
        }
    }
    ViewportRestore();
    CanvasRelease(c);
}

// A music player whose table or first slot is missing counts as failed, just like a status of -1.
// Without a music state there is no error, and voices with a zero handle are skipped.
s32 DeviceStreamError() {
    MusicState* ms = MusicStatePtr;
    if (!ms) return 0;
    if (ms->player) {
        StreamPlayerTable* table = StreamPlayerTable::Instance();
        StreamPlayer* p = table ? table->players[0] : nullptr;
        if (!p || p->GetStatus() == -1) return 1;
    }
    plat::StreamKit& kit = plat::StreamKitInstance();
    for (s32 k = 0; k < 2; ++k) {
        const plat::StreamHandle h = ms->voice[k].handle;
        if (h && kit.State(h) == plat::StreamState::Error) return 1;
    }
    return 0;
}

void DeviceWarnFrame() {
    s32 status = 0;
    if (CutSceneHooked() && GardenHooks[DEVWARN_HOOK_STATUS]) status = GardenHooks[DEVWARN_HOOK_STATUS](0);
    // Kind 6 selects nothing, so without a problem the frame goes on only if an earlier selection
    // left a code set; it then skips the drawing and clears that warning.
    const s32 kind = (DeviceStreamError() || status == DEVWARN_CUTSCENE_DEVICE_PROBLEM) ? 11 : 6;
    DeviceWarnSelect(kind);
    if (DeviceWarnCode == DEVWARN_CODE_NONE) return;

    SoundHold();
    const bool stopMusic = kind == 11;
    if (stopMusic) {
        DeviceWarnSelect(11);
        DeviceWarnDraw();
    }
    PadReadBasic();
    DeviceWarnReset();
    if (CutSceneHooked()) {
        if (GardenHooks[DEVWARN_HOOK_STEP]) GardenHooks[DEVWARN_HOOK_STEP](0);
        if (GardenHooks[DEVWARN_HOOK_STATUS]) GardenHooks[DEVWARN_HOOK_STATUS](0);
    }
    MessageRestore();
    DeviceWarnCode = DEVWARN_CODE_NONE;
    CutScenePause(0);
    // The stop comes before SoundResumeAll, so after a stream error the music and voices held
    // above are ended instead of being left for the resume.
    if (stopMusic) {
        MusicStop();
        VoiceStopAll();
    }
    SoundResumeAll();
    if (InCutScene()) EventRestartRequest = 1;
}

s32 DeviceWarnEnabled() {
    return 1;
}

// Kinds 4 and 11 stop music and voices for good; the others pause them, along with the effects,
// for DeviceWarnHide to resume. An unlisted kind still silences the sound, even if no text is
// drawn.
void DeviceWarnShow(s32 kind) {
    DeviceWarnSelect(kind);
    DeviceWarnDraw();
    VibStopAll();
    if (kind == 4 || kind == 11) {
        MusicStop();
        VoiceStopAll();
    } else {
        SoundPaused = 1;
        MusicVoicesPause();
        SeEffectsPause();
    }
    CutScenePause(1);
}

// The argument is ignored, so the same steps undo any kind. In a cut-scene the restart is
// requested even when no pause hook is installed.
void DeviceWarnHide(s32) {
    DeviceWarnCode = DEVWARN_CODE_NONE;
    MessageRestore();
    CutScenePause(0);
    SoundResumeAll();
    if (InCutScene()) EventRestartRequest = 1;
}

void DeviceWarnPads() {
    PadReadBasic();
}

// A reset request is not acted on while the card is being written, as it would cut into the save.
void DeviceWarnReset() {
    if (CardBusy != CARD_WRITING) ResetIfRequested();
}

// Leaves the message number as it is; MessageRestore is what puts the old one back.
void DriveWarnReset() {
    DeviceWarnCode = DEVWARN_CODE_NONE;
}

void DeviceWarnInstall() {
    DeviceWarnHooks = {DeviceWarnEnabled, DeviceWarnShow, DeviceWarnHide, DeviceWarnPads, DeviceWarnReset};
    DeviceWarnInstalled = 1;
    DeviceWarnCode = DEVWARN_CODE_NONE;
    VoiceArchiveWaitFrame = ArchiveWaitFrame;
}
