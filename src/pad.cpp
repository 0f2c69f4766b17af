// Controller reading and the per-player input records (see pad.h).
#include "src/pad.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"

// Every port starts on EmptyPad, and PadReadPorts puts an absent controller back there, so a
// reader finds a record of zeros instead of a null pointer.
KZS_PAD* PortPad[4] = {&EmptyPad, &EmptyPad, &EmptyPad, &EmptyPad};
KZS_PAD EmptyPad;
s32 PlayerPort[4] = {-1, -1, -1, -1};
KZS_PAD PlayerPad[8];
u32 PadHeld[4];
u32 PadPress[4];
s32 PadRepeatCount[4];
PlayerStickRecord PlayerStick[8];
u8 StickPushed[8];
u8 PadJumpHeld[2], PadJumpPressed[2], PadJumpReleased[2];
u8 PadActionHeld[2], PadActionPressed[2], PadActionReleased[2];
s32 PadInputOn;
s32 PlayerPadOn[2];
// On from the start: the players' stick angles are turned by their camera's heading, so the
// stick pushed up runs away from the camera whichever way it looks.
s32 StickCameraRelative = 1;

// Replaceable hooks, each of which may be null: no demo is synced, the stick angle is not turned,
// or one player is assumed.
s32 (*PadDemoSource)(PadDemoFrame** frame) = PadDemoFromBuffer;
s32 (*PadCameraYaw)(s32 player) = PadCameraViewYaw;
s32 (*PadTwoPlayerState)() = PadTwoPlayerStateGame;

static_assert(static_cast<u32>(MODULE_AREA_SIZE) >= static_cast<u32>(PAD_DEMO_BUFFER_BYTES));
static_assert(PAD_DEMO_RECORDS * sizeof(PadDemoFrame) <= PAD_DEMO_BUFFER_BYTES);

// The demo records lie at the tail of ModuleArea. The asserts above keep the start inside the area
// and the last record within its end.
PadDemoFrame* PadDemoBuffer() {
    return reinterpret_cast<PadDemoFrame*>(ModuleArea + MODULE_AREA_SIZE - PAD_DEMO_BUFFER_BYTES);
}

s32 PadDemoFromBuffer(PadDemoFrame** frame) {
    *frame = nullptr;
    // Outside the record range the frame stays null while the kind is still returned; PadDemoSync
    // stops on the null, so nothing is played or recorded past the end.
    if ((DemoKind == 1 || DemoKind == 2) && GameFrameCount >= 0 && GameFrameCount < (s32)PAD_DEMO_RECORDS)
        *frame = PadDemoBuffer() + GameFrameCount;
    return DemoKind;
}

s32 PadCameraViewYaw(s32 player) {
    // A player without a screen of their own falls back to the view of screen 0.
    const s32 screen = (player >= 0 && player < CameraScreenCount && player < 4) ? player : 0;
    const CameraView* view = CameraViewPtr[screen];
    return view ? view->ang[1] : 0;
}

s32 PadTwoPlayerStateGame() {
    return (TwoPlayerMode != 0 || FrontEndStateWords[0] != 0) ? 1 : 0;
}

namespace {

constexpr u32 kJumpBit = 0x0004;
constexpr u32 kActionBits = 0x0402;
constexpr u32 kDirectionBits = 0xF0;
constexpr s32 kStickDead = 14;
constexpr s32 kDirectionThreshold = 39;
constexpr s32 kRepeatWait = 30;
constexpr s32 kRepeatStep = 6;

void PadIdle(KZS_PAD* pad) {
    pad->prevOn = pad->on;
    pad->on = 0;
    // Kept as the complement of the empty held word. Release is cleared too, so a button held when
    // the record goes idle reports no release.
    pad->off = 0xFFFFFFFFu;
    pad->press = 0;
    pad->release = 0;
    pad->trigger1 = pad->trigger2 = 0;
    pad->x1 = pad->y1 = pad->x2 = pad->y2 = 0;
}

// Steps shared by the full and the basic read: port records, per-player records.
void PadReadPorts() {
    for (s32 n = 0; n < 4; ++n) {
        KZS_PAD* pad = kzGetPad(n, n * 6);
        if (pad && (pad->support & PAD_SUPPORT_CONNECTED) == PAD_SUPPORT_CONNECTED) {
            PortPad[n] = pad;
            PlayerPort[n] = n;
        } else {
            PortPad[n] = &EmptyPad;
            PlayerPort[n] = -1;
        }
    }
    for (s32 i = 0; i < 8; ++i) {
        if (PadInputOn == 1 && i < 2 && PlayerPadOn[i] == 1)
            PlayerPad[i] = *PortPad[i];
        else
            PadIdle(&PlayerPad[i]);
    }
}

// Takes the dead zone off so that values grow from zero at its edge: 14 gives 0, 15 gives 1, -20
// gives -6.
s32 StickReduce(s32 v) {
    if (v > kStickDead) return v - kStickDead;
    if (v < -kStickDead) return v + kStickDead;
    return 0;
}

} // namespace

// The order matters: the demo step records the sticks just derived or replaces them, and the
// button flags must then follow the played pad. PadDirUpdate reads the ports, so playback does not
// reach PadHeld and PadPress.
void PadReadAll() {
    PadReadPorts();
    PadStickUpdate();
    PadDemoSync();
    PadButtonFlags();
    for (s32 n = 0; n < 4; ++n)
        PadDirUpdate(n);
}

void PadReadBasic() {
    PadReadPorts();
    for (s32 n = 0; n < 4; ++n)
        PadDirUpdate(n);
}

namespace {
// Player i's stick record from its pad record (zero unless the controllers drive that player).
void StickDerive(s32 i) {
    s32 x = 0, y = 0;
    if (i < 2) {
        x = PlayerPad[i].x1;
        y = PlayerPad[i].y1;
    }
    u32 angle = 0;
    f32 magnitude = 0.0f;
    // One axis past the dead zone is enough, so dx and dy below are never both zero.
    if (x < -kStickDead || x > kStickDead || y < -kStickDead || y > kStickDead) {
        s32 dx = StickReduce(x), dy = StickReduce(y);
        s32 a;
        if (dx == 0)
            a = (dy > 0) ? 0x4000 : 0xC000;
        else if (dy == 0)
            a = (dx > 0) ? 0 : 0x8000;
        else
            a = kzAngleFromRadians(std::atan2(static_cast<f32>(dy), static_cast<f32>(dx)));
        if (StickCameraRelative && PadCameraYaw) a -= PadCameraYaw(i);
        // A full turn is 0x10000, so the mask wraps a negative difference: 0 less a yaw of 0x4000
        // becomes 0xC000.
        angle = static_cast<u32>(a) & 0xFFFF;
        f32 r = std::sqrt(static_cast<f32>(dx * dx + dy * dy));
        // Cubic response for fine control near the centre: a reduced length of 25 gives 0.125, and
        // 50 or more gives full magnitude.
        magnitude = r * r * r / 125000.0f;
        if (magnitude > 1.0f) magnitude = 1.0f;
    }
    // Read before the record is overwritten; the push flag below marks only the step that crosses
    // 0.5.
    f32 previous = PlayerStick[i].magnitude;
    if (PadInputOn == 1 && i < 2 && PlayerPadOn[i] == 1)
        PlayerStick[i] = {angle, magnitude};
    else
        PlayerStick[i] = {0, 0.0f};
    StickPushed[i] = (PlayerStick[i].magnitude >= 0.5f && previous < 0.5f) ? 1 : 0;
}

void ButtonsDerive(s32 p) {
    const KZS_PAD& pad = PlayerPad[p];
    PadJumpHeld[p] = (pad.on & kJumpBit) ? 1 : 0;
    PadJumpPressed[p] = (pad.press & kJumpBit) ? 1 : 0;
    PadJumpReleased[p] = (pad.release & kJumpBit) ? 1 : 0;
    // Must come before PadActionHeld is updated, since it needs the previous state: with one
    // action button held, pressing the other is no new press.
    PadActionPressed[p] = ((pad.press & kActionBits) && PadActionHeld[p] != 1) ? 1 : 0;
    PadActionHeld[p] = (pad.on & kActionBits) ? 1 : 0;
    PadActionReleased[p] = (pad.release & kActionBits) ? 1 : 0;
}
} // namespace

void PadStickUpdate() {
    for (s32 i = 0; i < 8; ++i)
        StickDerive(i);
}

// A second run on an unchanged pad record clears the push and action press flags, because the
// first run has already stored the held state.
void PadPlayerDerive(s32 p) {
    if (p < 0 || p > 1) return;
    StickDerive(p);
    ButtonsDerive(p);
}

void PadDemoSync() {
    if (!PadDemoSource) return;
    PadDemoFrame* r = nullptr;
    s32 kind = PadDemoSource(&r);
    if (!r) return;
    if (kind == 1) {
        for (s32 p = 0; p < 2; ++p) {
            KZS_PAD& pad = PlayerPad[p];
            pad.prevOn = pad.on;
            if (PlayerPadOn[p] == 1) {
                pad.on = r->held[p];
                pad.off = ~pad.on;
                pad.press = r->pressed[p];
                //! released is the change of held bits, so a new press shows in both words
                pad.release = pad.prevOn ^ pad.on;
                pad.x1 = r->stickX[p];
                pad.y1 = r->stickY[p];
            }
            pad.trigger1 = pad.trigger2 = 0;
            pad.x2 = pad.y2 = 0;
            // The recorded angle already contains the camera turn made while recording, so it is
            // copied and not derived again.
            PlayerStick[p] = r->stick[p];
            StickPushed[p] = r->stickPushed[p];
        }
    } else if (kind == 2) {
        for (s32 p = 0; p < 2; ++p) {
            r->held[p] = PlayerPad[p].on;
            r->pressed[p] = PlayerPad[p].press;
            r->stickX[p] = PlayerPad[p].x1;
            r->stickY[p] = PlayerPad[p].y1;
            r->stickPushed[p] = StickPushed[p];
            r->stick[p] = PlayerStick[p];
        }
    }
}

void PadButtonFlags() {
    for (s32 p = 0; p < 2; ++p)
        ButtonsDerive(p);
}

void PadDirUpdate(s32 n) {
    if (n < 0 || n > 3) return;
    const KZS_PAD* pad = PortPad[n] ? PortPad[n] : &EmptyPad;
    u32 dir = 0;
    if (pad->y1 > kDirectionThreshold) dir |= 0x20;
    if (pad->y1 < -kDirectionThreshold) dir |= 0x10;
    if (pad->x1 > kDirectionThreshold) dir |= 0x80;
    if (pad->x1 < -kDirectionThreshold) dir |= 0x40;
    // Needs the previous step's PadHeld, so it must precede the next line; a tilted stick then
    // counts as a press only once.
    PadPress[n] = (dir & ~PadHeld[n]) | pad->press;
    PadHeld[n] = dir | pad->on;
    if (PadPress[n] & kDirectionBits) {
        PadRepeatCount[n] = 0;
    } else if (PadHeld[n] & kDirectionBits) {
        // The first repeat comes on the 31st held step after the press; the count drops to 25, so
        // further repeats follow every 6 steps.
        if (++PadRepeatCount[n] > kRepeatWait) {
            PadRepeatCount[n] -= kRepeatStep;
            PadPress[n] |= PadHeld[n] & kDirectionBits;
        }
    } else {
        PadRepeatCount[n] = 0;
    }
}

void PadPlayerRecordsIdle() {
    for (s32 i = 0; i < 8; ++i) {
        PadIdle(&PlayerPad[i]);
        PlayerStick[i] = {0, 0.0f};
        StickPushed[i] = 0;
    }
    // With the pads idle, this clears all the jump and action flags.
    for (s32 p = 0; p < 2; ++p)
        ButtonsDerive(p);
}

// A number other than 0 or 1 switches both players.
void PadControlOn(s32 n) {
    if (n == 0 || n == 1)
        PlayerPadOn[n] = 1;
    else
        PlayerPadOn[0] = PlayerPadOn[1] = 1;
}

void PadControlOff(s32 n) {
    if (n == 0 || n == 1)
        PlayerPadOn[n] = 0;
    else
        PlayerPadOn[0] = PlayerPadOn[1] = 0;
}

s32 PadOnePlayerOnly() {
    s32 busy = PadTwoPlayerState ? PadTwoPlayerState() : 0;
    return busy == 0 ? 1 : 0;
}

s32 ResetIfRequested() {
    return 0;
}
