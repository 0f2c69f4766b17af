// Two-player result ("DispWinnerAndContinue"): fades out and in, lets the winner pose, then goes
// on to the next battle or, once the match is decided, asks whether to play again.
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/main_gc.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/pad.h"
#include "src/score.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {

// Runs the two-player result screen as a state machine kept in the task's own work area.
// WinnerResultExec fades out, loads the textures and installs WinnerResultDisplay, holds the pose,
// then goes by the winner and the round wins to the question, a wait or the end. The outcome is
// left in StageEndCode before the task retires. The display picks its pictures from the same work
// fields, and WinnerResultEnd releases the texture list.
KZS_TEXTURE_NAME TwoPlayerNames[1] = {{"moji2p_big", 0, nullptr}};

// Laid over the task's work16, so it must stay 16 bytes. States: 0 load, 1 pose, 2 question, 3
// leave with code 1, 4 blink the answer and leave with code 5, 5 wait without a winner.
struct WinnerWork {
    s8 state;
    s8 winner; // 0 or 1; 2 or more without a winner
    s8 choice; // 0 right, 1 left
    s8 spare;
    s32 counter;
    u32 pad[2];
};
static_assert(sizeof(WinnerWork) == sizeof(TaskWork16));

WinnerWork* Work(Task* task) {
    return reinterpret_cast<WinnerWork*>(task->work16);
}

enum : u32 { PAD_A = 0x4, PAD_START = 0x8, PAD_LEFT = 0x40, PAD_RIGHT = 0x80 };

void Picture(f32 x0, f32 x1, f32 y0, f32 y1, f32 u0, f32 u1, f32 v0, f32 v1) {
    ResultPicture(0, x0, x1, y0, y1, u0, u1, v0, v1, 0.9993f, HUD_WHITE);
}

} // namespace

KZS_TEXTURE_LIST TwoPlayerTexList = {TwoPlayerNames, 1};

void WinnerResultExec(Task* task) {
    WinnerWork* w = Work(task);
    switch (w->state) {
    case 0:
        LoopHoldWord = 0;
        // This and the load are asked again on each step until they return true, so the display is
        // not installed before its textures are there.
        if (!ScreenFadeToAlpha(255)) break;
        if (!ResultArchiveLoad(task, "GAME2PTEX", &TwoPlayerTexList)) break;
        task->disp4 = WinnerResultDisplay;
        StageLostByPlayer(w->winner); // without a winner (2 or more) both players take the draw pose
        MusicResume();
        MusicPlayNow("rndclear.adx");
        SaveWrite(1);
        w->state = 1;
        w->counter = 0;
        break;
    case 1:
        ScreenFadeToAlpha(0);
        // Holds for 361 steps and moves on at the 362nd.
        if (++w->counter <= 361) break;
        w->counter = 0;
        ScreenFadeClear();
        if (w->winner >= 2)
            w->state = 5;
        else if (TwoPlayerMode == 2 || RoundWins[0] >= 2 || RoundWins[1] >= 2)
            w->state = 2;
        else {
            w->choice = 0;
            w->state = 3;
        }
        if (w->state == 3) WinnerResultExec(task); // ends at once
        break;
    case 2: {
        // Either pad can answer, and a confirm is taken before a direction pressed in the same
        // step.
        const u32 pressed = PadPress[0] | PadPress[1];
        if (pressed & (PAD_A | PAD_START)) {
            w->counter = 0;
            w->state = w->choice == 0 ? 3 : 4;
            SeStart(0x8001, nullptr, 0, 0);
            break;
        }
        if (pressed & (PAD_LEFT | PAD_RIGHT)) {
            w->choice ^= 1;
            SeStart(0x8000, nullptr, 0, 0);
        }
        // Direction presses do not restart this count. The 602nd step leaves through state 3,
        // whichever answer is marked.
        if (++w->counter > 601) {
            w->counter = 0;
            w->state = 3;
            WinnerResultExec(task); // ends at once
        }
        break;
    }
    case 3:
        StageEndCode = 1;
        TaskRetire(task);
        break;
    case 4:
        if (++w->counter < 62) break;
        RoundWins[0] = RoundWins[1] = 0;
        RoundWinnerChar = 0xFF;
        StageEndCode = 5;
        TaskRetire(task);
        break;
    case 5:
        if (++w->counter < 302) break;
        StageEndCode = 5;
        TaskRetire(task);
        break;
    default:
        break;
    }
}

void WinnerResultDisplay(Task* task) {
    WinnerWork* w = Work(task);
    // The screen's pictures, only with their textures (its archive loaded; the load said so).
    if (!TexListSetIfLoaded(&TwoPlayerTexList)) return;
    const u8 fog = HudFogOff(); // given back as found after the screen
    HudBlendNormal();
    // Tested before the state, so a result without a winner shows the same picture through states
    // 1 and 5.
    if (w->winner >= 2) {
        FullScreenViewport full(true);
        Picture(212, 396, 295, 320, 1, 185, 158, 208);
    } else if (w->state == 1) {
        Picture(212, 396, 295, 320, 1, 185, 54, 104);
    } else if (w->state == 2 || w->state == 4) {
        Picture(196, 436, 231, 256, 1, 241, 106, 156);
        if (w->state == 2) {
            if (w->choice == 1) {
                Picture(232, 299, 299, 320, 2, 69, 210, 252);
                Picture(340, 388, 299, 320, 200, 248, 210, 252);
            } else {
                Picture(232, 298, 299, 320, 74, 140, 210, 252);
                Picture(340, 388, 299, 320, 146, 194, 210, 252);
            }
            Picture(308, 329, 298, 320, 159, 180, 8, 52);
        } else if (w->counter & 2) {
            // Shown at counts 2, 3, 6, 7 and so on. Only the left answer blinks, because state 4
            // is entered with choice 1 alone.
            Picture(232, 299, 299, 320, 2, 69, 210, 252);
        }
    }
    HudFog(fog);
}

void WinnerResultEnd(Task*) {
    LoopHoldWord = 1;
    kzReleaseTextureList(&TwoPlayerTexList);
}
