// The game's routines behind the port's store services (see the header).
#include "src/store_hooks.h"

#include <cstddef>

#include "port/leaderboards.h"
#include "port/steam_client.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/menu/port_screens.h"
#include "src/pad.h"
#include "src/pause_menu.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/vibration.h"

namespace {
// The offsets the best values are read at.
constexpr size_t kStageRecordBase = offsetof(SaveImage, stages) + offsetof(StageRecord, best);
// Byte offset of the first stage record's best score within SaveImage; stage n lies n *
// sizeof(StageRecord) further on.
constexpr size_t kStageScore = kStageRecordBase + offsetof(StageResultEntry, score);
constexpr size_t kStageTime = kStageRecordBase + offsetof(StageResultEntry, minutes);
// These checks stop the build if a struct change moves the saved fields. With 196 bytes a record,
// the minutes of record 60 are at 80 + 60 * 196 = 11840, and those of record 61 at 12036.
static_assert(kStageScore == 76 && kStageTime == 80);
static_assert(kStageTime + 60 * sizeof(StageRecord) == 11840 &&
              kStageTime + 61 * sizeof(StageRecord) == 12036);
static_assert(offsetof(SaveImage, karts) + offsetof(KartRecord, best) == 12208 && sizeof(KartRecord) == 13);
static_assert(offsetof(SaveImage, bossAttack) + offsetof(StageRecord, best) +
                  offsetof(StageResultEntry, minutes) ==
              12272);
static_assert(sizeof(StageRecord) == 196);

// Gives the time in hundredths of a second: 1 min 23 s 45 is 6000 + 2300 + 45 = 8345. A byte above
// 127 counts as negative.
s32 TimeOf(u8 minutes, u8 seconds, u8 hundredths) {
    // Stored as signed bytes.
    return static_cast<s8>(minutes) * 6000 + static_cast<s8>(seconds) * 100 + static_cast<s8>(hundredths);
}

// A pad number outside 0-3 reads as no buttons pressed, so PadPress is not indexed past those
// four.
u32 PadPressedOf(s32 pad) {
    return (pad >= 0 && pad < 4) ? PadPress[pad] : 0;
}

// Hands out the game's own buffer, not a copy, so the caller sees later changes to it.
const SaveImage* LiveSaveImage() {
    return &SaveImageBuf;
}

// A sound effect of the port's screens: once, not positional, at the default volume.
void ScreenSeStart(s32 id) {
    SeStart(static_cast<SeId>(id), nullptr, 0, 0);
}

s32 PortScreenFlagOf() {
    return PortScreenFlag;
}

// The leaderboard screen runs over the menu background (or over a paused stage).
void EffectExec(s32) {
    screenEffectExec();
}
void EffectValueSet(f32 value) {
    ScreenEffectFade = value;
}
// The stop has to come first; the other way round it would end the stream just started.
void StreamRestart(s32 n) {
    StreamPlayerStop(n);
    StreamPlayerStart(n);
}

s32 NoticesReady() {
    return StoreNoticeReady;
}

// The controller question is the control-scheme notice with its two reboot choices.
void ChoiceDraw(s32 picture, s32 selected) {
    // Only the controller question brings a canvas of its own; for other pictures the number is
    // dropped and nullptr is passed.
    NoticeChoiceDraw(picture == kControllerQuestionPicture ? PauseControlsCanvas : nullptr, selected);
}
} // namespace

// Finds the leaderboard's row and reads the first best entry of the record it names. A bad index
// or null pointer writes nothing; a later failure leaves score at 0 and time untouched.
bool LeaderboardBestRead(const SaveImage& image, s32 index, s32* score, s32* time) {
    if (index < 0 || index >= LEADERBOARD_COUNT || !score || !time) return false;
    const LeaderboardInfo& info = LeaderboardTable[index];
    *score = 0;
    // Only stage boards have a score; the time, kart and boss boards keep the 0 set above.
    switch (info.source) {
    case LB_SOURCE_STAGE: {
        if (info.sourceIndex >= STAGE_RECORD_COUNT) return false;
        const StageResultEntry& e = image.stages[info.sourceIndex].best[0][0];
        *score = e.score;
        *time = TimeOf(e.minutes, e.seconds, e.hundredths);
        return true;
    }
    case LB_SOURCE_TIME_A:
    case LB_SOURCE_TIME_B: {
        // The two time boards ignore sourceIndex and read stage records 60 and 61, the ones
        // checked at 11840 and 12036 above.
        const StageResultEntry& e = image.stages[info.source == LB_SOURCE_TIME_A ? 60 : 61].best[0][0];
        *time = TimeOf(e.minutes, e.seconds, e.hundredths);
        return true;
    }
    case LB_SOURCE_KART: {
        // The remainder keeps the index within three kart records: a sourceIndex of 4 reads record
        // 1.
        const KartEntry& e = image.karts[info.sourceIndex % 3].best[0];
        *time = TimeOf(e.minutes, e.seconds, e.hundredths);
        return true;
    }
    case LB_SOURCE_BOSS: {
        const StageResultEntry& e = image.bossAttack[info.sourceIndex % 3].best[0][0];
        *time = TimeOf(e.minutes, e.seconds, e.hundredths);
        return true;
    }
    default:
        return false;
    }
}

// Fills the table with plain function pointers, so running it again changes nothing. The small
// functions above serve where a service needs a range check, fixed arguments or the value of a
// variable.
void StoreGameHooksInstall() {
    StoreGameSvc.soundPauseAll = SoundPauseAll;
    StoreGameSvc.vibStopAll = VibStopAll;
    StoreGameSvc.padReadAll = PadReadAll;
    StoreGameSvc.padPressed = PadPressedOf;
    StoreGameSvc.onePlayerMode = PadOnePlayerOnly;
    StoreGameSvc.seStart = ScreenSeStart;
    StoreGameSvc.soundFocusRegained = SoundFocusRegained;
    StoreGameSvc.portScreenFlag = PortScreenFlagOf;
    StoreGameSvc.noticeReady = NoticesReady;
    StoreGameSvc.noticeDraw = NoticeOkDraw;
    StoreGameSvc.choiceDraw = ChoiceDraw;
    StoreGameSvc.saveImage = LiveSaveImage;
    StoreGameSvc.bestRead = LeaderboardBestRead;
    StoreGameSvc.screenEffectExec = EffectExec;
    StoreGameSvc.screenEffectValueSet = EffectValueSet;
    StoreGameSvc.screenEffectRelease = ScreenEffectRelease;
    StoreGameSvc.screenEffectLoad = ScreenEffectLoad;
    StoreGameSvc.screenPicturesLoad = LeaderboardPicturesLoad;
    StoreGameSvc.screenPicturesFree = LeaderboardPicturesFree;
    StoreGameSvc.streamPlayerRestart = StreamRestart;
}
