// Sound manager over the cue-sheet kit: set-up and tear-down of the kit objects, the per-player
// command records and the per-frame apply pass, bank slot loading.
#include "src/sound_mgr.h"

#include <cmath>

#include "engine/resource_file.h"
#include "src/event_sound.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

// Turns sound requests into kit calls once per frame. The command functions only fill a player's
// record and raise bits in it; SoundKitUpdate later reads the bits, makes the matching kit calls
// and clears them, so repeated writes between two passes collapse into the last value. Pausing,
// centring and bank loading skip the records and reach the kit at once. The shared state is the
// manager behind SoundManagerPtr, which must exist before SoundInit and be shut down before it is
// freed.
SoundManager* SoundManagerPtr = nullptr;

namespace {

const char kFile[] = "sound_mgr.cpp";
// Bound on the waits for the sound object to go idle (server steps).
const int kIdleWaitSteps = 600;

SoundPlayerCmd* Cmd(s32 player) {
    if (!SoundManagerPtr || player < 0 || player >= SOUND_PLAYER_COUNT) return nullptr;
    return &SoundManagerPtr->command[player];
}

void KitStep(SoundManager* m) {
    plat::CueKitInstance().ServerStep();
    if (m->output) m->output->Execute();
}

// Stops every player of the object and steps the kit until the object is idle.
void StopAllAndWait(SoundManager* m) {
    plat::CueKit& kit = plat::CueKitInstance();
    if (!m->object) return;
    kit.SoundObjectStopAll(m->object);
    int steps = 0;
    // The status is awaited within this call, so the loop steps the kit itself. After 600 steps
    // that still find status 1 it warns and returns, so callers cannot count on an idle object.
    while (kit.SoundObjectStatus(m->object) == 1) {
        if (++steps > kIdleWaitSteps) {
            GameLogWarn("sound: the sound object stays busy, going on");
            break;
        }
        KitStep(m);
    }
}

void OutputCallback(void* user, float* samples, int frames, int channels) {
    auto* m = static_cast<SoundManager*>(user);
    plat::CueKitInstance().RendererRender(m->renderer, samples, frames, channels);
}

} // namespace

// ---- Commands ----

void SoundPlayerSetCue(s32 bank, s32 player, s32 cue) {
    SoundPlayerCmd* c = Cmd(player);
    if (!c) return;
    c->sheet = (u8)bank;
    c->cue = (u8)cue;
    c->commands |= SOUND_CMD_SHEET | SOUND_CMD_CUE;
}

void SoundPlayerSetVolume(s32 player, s8 volume) {
    SoundPlayerCmd* c = Cmd(player);
    if (!c) return;
    c->volume = (f32)volume / 256.0f;
    c->commands |= SOUND_CMD_VOLUME;
}

void SoundPlayerSetPan(s8 pan, s32 player) {
    SoundPlayerCmd* c = Cmd(player);
    if (!c) return;
    // Dividing by 128 keeps the argument within asin's domain: -128 gives -90 degrees, 64 gives
    // 30, and 127 stops near 83.
    c->panAngle = (f32)(std::asin((f64)pan / 128.0) * 180.0 / M_PI);
    c->commands |= SOUND_CMD_PAN;
}

void SoundPlayerSetPitch(s16 pitch, s32 player) {
    SoundPlayerCmd* c = Cmd(player);
    if (!c) return;
    c->pitch = (f32)pitch / 16384.0f * 200.0f;
    c->commands |= SOUND_CMD_PITCH;
}

void SoundPlayerPitchClamped(s32 pitch, s32 player) {
    // The limits bound the bend to -200 cents up to just under 200, and clamping ahead of the s16
    // cast keeps large values from wrapping: 40000 becomes 16383 rather than -25536.
    if (pitch < -16384) pitch = -16384;
    if (pitch > 16383) pitch = 16383;
    SoundPlayerSetPitch((s16)pitch, player);
}

void SoundPlayerStart(s32 bank, s32 cue, s32 player) {
    SoundPlayerCmd* c = Cmd(player);
    if (!c) return;
    // Players below 38 ignore bank and cue here and start whatever SoundPlayerSetCue gave them, so
    // that call has to come first. The sequence cue returns without raising a start bit.
    if (player >= 38) {
        if (bank == 4 && cue == 100) {
            SeqStart();
            return;
        }
        SoundPlayerSetCue(bank, player, cue);
    }
    c->commands |= SOUND_CMD_START;
    c->velocity = 1;
}

void SoundPlayerStop(s32 player) {
    SoundPlayerCmd* c = Cmd(player);
    if (c) c->commands |= SOUND_CMD_STOP;
}

// Indices outside 35 to 42 count as done, so nobody waits on them. The state comes from the kit
// player, so a start still pending in the command record is not seen until SoundKitUpdate applies
// it.
bool SoundPlayerDone(s32 player) {
    if (player < 35 || player > 42 || !SoundManagerPtr) return true;
    plat::CuePlayerStatus s = plat::CueKitInstance().PlayerStatus(SoundManagerPtr->player[player]);
    return s != plat::CuePlayerStatus::Preparing && s != plat::CuePlayerStatus::Playing;
}

void SoundPlayerCentre(s32 player, f32 angle) {
    if (!Cmd(player)) return;
    SoundManager* m = SoundManagerPtr;
    plat::CueKit& kit = plat::CueKitInstance();
    plat::CueObject p = m->player[player];
    if (m->mono) {
        kit.PlayerPanAngleSet(p, 0, 0.0f);
        kit.PlayerPanDistanceSet(p, 0, 0.0f);
    } else {
        kit.PlayerPanAngleSet(p, 0, angle);
        kit.PlayerPanDistanceSet(p, 0, std::fabs(angle) / 90.0f);
    }
    kit.PlayerUpdate(p);
}

SoundPlayerCmd* SoundPlayerCommand(s32 player) {
    return Cmd(player);
}

void SoundPlayerPause(s32 player, bool on) {
    if (!Cmd(player)) return;
    plat::CueKit& kit = plat::CueKitInstance();
    kit.PlayerPause(SoundManagerPtr->player[player], on);
    kit.PlayerUpdate(SoundManagerPtr->player[player]);
}

bool SoundPlayerPaused(s32 player) {
    if (!Cmd(player)) return false;
    return plat::CueKitInstance().PlayerIsPaused(SoundManagerPtr->player[player]);
}

// ---- Manager ----

SoundManager* SoundManagerCreate() {
    if (!SoundManagerPtr) {
        // Zeroed memory matters: null handles, null bank images and empty command bits are what
        // the other functions test before acting.
        SoundManagerPtr = static_cast<SoundManager*>(MemCallocG(1, sizeof(SoundManager), kFile, 180));
    }
    return SoundManagerPtr;
}

void SoundManagerFree() {
    if (!SoundManagerPtr) return;
    // Bank images and kit objects are not released here, and the kit's heap lies inside this
    // block, so SoundKitShutdown and SoundBankBuffersRelease belong before this call.
    MemFreeG(SoundManagerPtr, kFile, 187);
    SoundManagerPtr = nullptr;
}

void SoundInit() {
    SoundManager* m = SoundManagerPtr;
    if (!m) return;
    plat::CueKit& kit = plat::CueKitInstance();
    kit.HeapLibraryStart();
    m->heap = kit.HeapCreate(m->heapArea, SOUND_HEAP_SIZE);
    m->renderer = kit.RendererCreate(m->heap);
    m->output = plat::SoundOutputCreateDevice();
    if (!m->output) m->output = plat::SoundOutputCreateTimer();
    if (m->output) {
        m->output->SourceSet(OutputCallback, m);
        m->output->Start();
    }
    m->object = kit.SoundObjectCreate(m->heap, "Tutorial", m->renderer);
    for (plat::CueObject& sheet : m->cueSheet)
        sheet = kit.SheetCreate(m->heap);
    for (plat::CueObject& player : m->player)
        player = kit.PlayerCreate(m->object);
}

void SoundKitUpdate() {
    SoundManager* m = SoundManagerPtr;
    if (!m) return;
    plat::CueKit& kit = plat::CueKitInstance();
    KitStep(m);

    for (s32 i = 0; i < SOUND_PLAYER_COUNT; ++i) {
        if (i >= SOUND_SEQ_PLAYER_FIRST && !m->sequenceActive) continue; // they wait for a sequence
        SoundPlayerCmd& c = m->command[i];
        const u8 bits = c.commands;
        if (!bits) continue;
        plat::CueObject p = m->player[i];
        if (bits & (SOUND_CMD_SHEET | SOUND_CMD_CUE)) {
            plat::CueObject sheet = c.sheet < SOUND_BANK_COUNT ? m->cueSheet[c.sheet] : 0;
            kit.PlayerCueSet(p, sheet, c.cue);
        }
        if (bits & SOUND_CMD_VOLUME) {
            f32 v = c.volume;
            // Effect bytes arrive as -0.5 to about 0.496, so adding 0.5 and scaling by 1.3 gives 0
            // to about 1.3; a byte of 0 becomes 0.65. During a sequence the value is only scaled
            // by 0.7, so negative ones fall to the clamp below.
            v = m->sequenceActive ? v * 0.7f : (v + 0.5f) * 1.3f;
            if (v < 0.0f) v = 0.0f;
            kit.PlayerVolumeSet(p, v);
        }
        if (bits & SOUND_CMD_PAN) {
            if (m->mono) {
                kit.PlayerPanAngleSet(p, 0, 0.0f);
                kit.PlayerPanDistanceSet(p, 0, 0.0f);
            } else {
                kit.PlayerPanAngleSet(p, 0, c.panAngle);
                kit.PlayerPanDistanceSet(p, 0, std::fabs(c.panAngle) / 90.0f);
            }
        }
        if (bits & SOUND_CMD_PITCH) kit.PlayerPitchSet(p, c.pitch);
        if (bits & SOUND_CMD_STOP) kit.PlayerStop(p);
        if (bits & SOUND_CMD_START) {
            // Stopping first makes a sounding player begin its cue again. As start is handled
            // after stop, a record with both bits set ends up started.
            kit.PlayerStop(p);
            kit.PlayerStart(p);
            if (m->sequenceActive) kit.PlayerVolumeSet(p, (f32)c.velocity / 256.0f * 0.7f);
            if (kit.PlayerIsPaused(p)) kit.PlayerPause(p, false);
        }
        c.commands = 0;
    }

    // Runs for players without commands too, so a changed send level reaches cues already playing.
    // The sheet number stays in the record after its bits are cleared, which lets the test work on
    // later frames.
    for (s32 i = 0; i < SOUND_PLAYER_COUNT; ++i) {
        plat::CueObject p = m->player[i];
        if (!p) continue;
        const u8 sheet = m->command[i].sheet;
        if (m->enabled && sheet >= 4 && sheet <= 6) kit.PlayerSendLevelSet(p, 0, m->sendLevel, 1.0f);
        kit.PlayerUpdate(p);
    }
}

void SoundBankSlotLoad(const char* path, s32 slot) {
    SoundManager* m = SoundManagerPtr;
    if (!m || slot < 0 || slot >= SOUND_BANK_COUNT) return;
    plat::CueKit& kit = plat::CueKitInstance();
    StopAllAndWait(m);
    plat::CueObject sheet = m->cueSheet[slot];
    kit.SoundObjectDetach(m->object, sheet);
    kit.SheetReset(sheet);

    // A null path or an absent or empty file leaves the slot attached but empty; the old image
    // then stays allocated until a later load or SoundBankBuffersRelease.
    s32 size = 0;
    if (path && ResourceFileSizeGet(path, &size) == 0 && size > 0) {
        if (m->bankBuffer[slot]) MemFreeG(m->bankBuffer[slot], kFile, 269);
        m->bankBuffer[slot] = MemAllocG((u32)size, kFile, 270);
        s32 got = 0;
        if (m->bankBuffer[slot] && FileLoadWhole(path, &got, m->bankBuffer[slot], (u32)size) == 0) {
            if (!kit.SheetLoad(sheet, m->bankBuffer[slot], (size_t)got)) {
                GameLogWarn("sound: %s is not a cue sheet", path);
            }
        }
    }
    kit.SoundObjectAttach(m->object, sheet);
}

void SoundSequenceEnd() {
    SoundManager* m = SoundManagerPtr;
    if (!m || !m->sequenceActive) return;
    plat::CueKit& kit = plat::CueKitInstance();
    for (s32 i = 0; i < SOUND_PLAYER_COUNT; ++i) {
        m->command[i].commands = 0;
        if (m->player[i]) kit.PlayerStop(m->player[i]);
    }
    m->sequenceActive = 0;
}

void SoundBankBuffersRelease() {
    SoundManager* m = SoundManagerPtr;
    if (!m) return;
    for (void*& buffer : m->bankBuffer) {
        if (buffer) MemFreeG(buffer, kFile, 300);
        buffer = nullptr;
    }
}

void SoundKitShutdown() {
    SoundManager* m = SoundManagerPtr;
    if (!m) return;
    plat::CueKit& kit = plat::CueKitInstance();
    // Teardown takes the players first, then the sheets, then the object they hang on. Handles are
    // zeroed so that a second call skips them.
    StopAllAndWait(m);
    for (plat::CueObject& player : m->player) {
        if (player) kit.PlayerDestroy(player);
        player = 0;
    }
    if (m->object) kit.SoundObjectDetachAll(m->object);
    for (plat::CueObject& sheet : m->cueSheet) {
        if (sheet) {
            kit.SheetReset(sheet);
            kit.SheetDestroy(sheet);
        }
        sheet = 0;
    }
    if (m->object) kit.SoundObjectDestroy(m->object);
    m->object = 0;
    // The output goes before the renderer because its callback draws samples through that handle.
    if (m->output) {
        m->output->Stop();
        m->output->SourceSet(nullptr, nullptr);
        plat::SoundOutputDestroy(m->output);
        m->output = nullptr;
    }
    if (m->renderer) kit.RendererDestroy(m->renderer);
    m->renderer = 0;
    if (m->heap) {
        kit.HeapDestroy(m->heap);
        kit.HeapLibraryEnd();
    }
    m->heap = 0;
}
