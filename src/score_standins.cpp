// Weak stand-ins of globals and services owned by the stage loop, the play frame and the front
// end (see score_standins.h).
#include "src/score_standins.h"

#include "src/card.h"
#include "src/score.h"

__attribute__((weak)) u8 PlayOverlayFlag = 1;
__attribute__((weak)) u8 GameHoldFlag = 0;
__attribute__((weak)) u8 PlayFrameFrozen = 0;
__attribute__((weak)) u8 TwoPlayerTimeLimitOn = 0;
__attribute__((weak)) u8 PlayModeKind = 0;
__attribute__((weak)) s8 TwoPlayerRule = 1;
__attribute__((weak)) s8 LastWinnerChar = -1;
__attribute__((weak)) s32 LoopHoldWord = 1;
__attribute__((weak)) u32 TexLoadSwitches = 0;
__attribute__((weak)) u32 Pad2Shared = 0;
__attribute__((weak)) u8 PadInUse = 1;

__attribute__((weak)) s32 ResultLogAddCalls = 0;
__attribute__((weak)) void ResultLogAdd() {
    ResultLogAddCalls++;
    const u8 story = Progress.currentStory;
    if ((PlayModeKind >= 12 && PlayModeKind <= 14) || (story >= 12 && story <= 14)) BossTimeRecord();
}

__attribute__((weak)) void BossTotalScoreStart() {
    BossTotalStart();
}
