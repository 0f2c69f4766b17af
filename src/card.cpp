// Progress record and save image: results into the image, unlock rules, emblem count, store
// achievements, checksum and back-up copies, reading the save back and new-game reset.
#include "src/card.h"

#include <cstdio>
#include <cstring>

#include "port/achievements.h"
#include "src/animal_counter.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/menu/menu.h"
#include "src/score.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/vibration.h"

// Progress lives in two forms: the live globals that play code changes (progress record, emblem
// flags, options) and SaveImageBuf, the block that goes to the save file. Stage, kart and boss
// results go straight into the image, and the unlock check then derives completions, notices and
// the emblem count from its grades. The three saves copy some or all of the live state into the
// image and end in Commit, which adds the checksum, keeps copies and hands the image to the card
// code. SaveRead runs the other way and spreads a verified image over the globals. SaveSlot has to
// be zero or more before a save writes anything.
ProgressRecord Progress;
u8 Emblems[EMBLEM_FLAG_COUNT];
SaveImage SaveImageBuf;
SaveImage SaveImagePrev;
SaveImage SaveImagePrev2;
SaveImage SaveImageSpare;
// Negative means no slot: Commit then writes nothing and still returns 1.
s32 SaveSlot = -1;
char SavePathS[40] = "./resource/gd_PC/SAVEDATA/TARVO2B__S01";
char SavePathD[40] = "./resource/gd_PC/SAVEDATA/TARVO2B__D01";
char* SaveFileName = SavePathS;
u32 SaveCount;
u32 PlayStartStamp;
u32 TotalRings;
s16 TwoPlayerWins[2];
u8 MenuOptionByte;
// A slot of zero or less is free, so notice codes have to be positive.
s32 UnlockNoticeList[4];
s32 UnlockNoticePending;
s32 SaveWriteQueuedFlag;

namespace {

// The 29 stages whose grades count as emblems (records 60 and 61 come on top).
const s16 kEmblemStages[29] = {13, 10, 3, 28, 22, 30, 9,  17, 23, 24, 16, 5, 7,  25, 32,
                               14, 4,  6, 40, 11, 21, 27, 12, 43, 18, 26, 8, 44, 34};

// Story sets by record number.
const s16 kSetA[] = {13, 10, 3, 28, 22, 30};
const s16 kSetB[] = {14, 4, 6, 40};
// Sets C and F each hold one of the records 60 and 61, which stage 70 writes to, so those sets
// also depend on its grades.
const s16 kSetC[] = {9, 17, 60, 23, 24};
const s16 kSetD[] = {16, 5, 7, 25, 32};
const s16 kSetE[] = {11, 21, 27, 12, 43};
const s16 kSetF[] = {18, 26, 8, 61, 44};

// Flags set at a new game.
const s16 kNewGameFlags[] = {27, 59, 60, 61, 67, 34, 66, 134, 147, 146, 133, 145, 148, 144};

enum { MAX_LEVEL_NOTICES = 4 };

// The array length is deduced, so a set can grow without a count to keep in step. The first record
// that fails the test ends the loop.
template <size_t N> bool SetAll(const s16 (&set)[N], s32 (*test)(s32)) {
    for (s16 r : set)
        if (!test(r)) return false;
    return true;
}

// The pending flag is raised even if the list is full. While it is set, ProgressUnlockCheck
// returns early, so codes still waiting to be shown are not wiped.
void NoticeAppend(s32 code) {
    UnlockNoticePending = 1;
    for (s32& slot : UnlockNoticeList) {
        if (slot <= 0) {
            slot = code;
            return;
        }
    }
    //! more codes than the front end can show in one go: the extra ones are dropped
    GameLogWarn("unlock notice %d dropped: the list is full", code);
}

// Callers count achievements from 1 and the queue takes them from 0, so number 1 is passed on as
// 0.
void AchievementQueue(s32 number) {
    AchievementQueueUnlock(0, number - 1, QELWAchievement::Instance());
}

// Eight flags share a byte, lowest bit first: flag 131 goes to byte 16, bit 3. The bytes are
// cleared first because the loop only ORs bits in, so a flag that has gone off would otherwise
// stay set.
void EmblemsPack(SaveImage& image) {
    std::memset(image.emblemsPacked, 0, sizeof(image.emblemsPacked));
    for (u32 i = 0; i < EMBLEM_FLAG_COUNT; ++i)
        if (Emblems[i]) image.emblemsPacked[i / 8] |= static_cast<u8>(1u << (i % 8));
}

void EmblemsUnpack(const SaveImage& image) {
    for (u32 i = 0; i < EMBLEM_FLAG_COUNT; ++i)
        Emblems[i] = (image.emblemsPacked[i / 8] >> (i % 8)) & 1;
}

// A sort key, not a duration: 1:23.45 becomes 12345. The order holds as long as seconds and
// hundredths stay below 100.
u32 StageTimeKey(const StageResultEntry& e) {
    return e.minutes * 10000u + e.seconds * 100u + e.hundredths;
}
// Unlike StageTimeKey this is a real count of hundredths: 1:23.45 becomes 8345. The two kinds of
// key must not be compared with each other.
u32 KartTimeKey(const KartEntry& e) {
    return (e.minutes * 60u + e.seconds) * 100u + e.hundredths;
}

// Inserts a time into a mission's time list (lowest first).
void TimeInsert(StageResultEntry (&list)[3], u8 minutes, u8 seconds, u8 hundredths) {
    StageResultEntry fresh{};
    fresh.minutes = minutes, fresh.seconds = seconds, fresh.hundredths = hundredths;
    const u32 key = StageTimeKey(fresh);
    for (s32 i = 0; i < 3; ++i) {
        // The test is strict, so a time equal to a listed one goes below it, and one that only
        // equals the third is not entered.
        if (key < StageTimeKey(list[i])) {
            // Only the three time fields move, because score and rings in the same entries are
            // lists of their own. With 30, 40 and 50 minutes listed, a time of 35 moves 40 to the
            // last place and 50 drops out.
            for (s32 j = 2; j > i; --j) {
                list[j].minutes = list[j - 1].minutes;
                list[j].seconds = list[j - 1].seconds;
                list[j].hundredths = list[j - 1].hundredths;
            }
            list[i].minutes = minutes, list[i].seconds = seconds, list[i].hundredths = hundredths;
            return;
        }
    }
}

// Inserts a count into one of a mission's count lists (rings or score, highest first); each
// list is a field of the three entries and moves on its own.
template <class T> void CountInsert(StageResultEntry (&list)[3], T StageResultEntry::*field, T value) {
    for (s32 i = 0; i < 3; ++i) {
        // A value equal to the best is still tried against the lower places, so the same count can
        // stand twice. In a list of zeros a count of zero is not entered.
        if (value > list[i].*field) {
            for (s32 j = 2; j > i; --j)
                list[j].*field = list[j - 1].*field;
            list[i].*field = value;
            return;
        }
    }
}

} // namespace

// Only minutes are written, so the image must already be zeroed for the entries to read 30:00.00,
// 40:00.00 and 50:00.00. Real times then push these placeholders down and out.
void DefaultTimesEnter(SaveImage& image) {
    for (StageRecord& r : image.stages)
        for (auto& mission : r.best)
            for (s32 i = 0; i < 3; ++i)
                mission[i].minutes = static_cast<u8>(30 + 10 * i);
    for (KartRecord& k : image.karts)
        for (s32 i = 0; i < 3; ++i)
            k.best[i].minutes = static_cast<u8>(30 + 10 * i);
    // BossRecordDone recognises an unplayed record by these exact values of 60, 70 and 80 minutes;
    // change both together.
    for (StageRecord& r : image.bossAttack)
        for (auto& mission : r.best)
            for (s32 i = 0; i < 3; ++i)
                mission[i].minutes = static_cast<u8>(60 + 10 * i);
}

namespace {

// One entry that differs from the default times is enough. After a first time of 4:10.00 the list
// reads 4:10, 60:00, 70:00 and the first entry already decides it. A record of plain zeros would
// count as done too, so DefaultTimesEnter has to run on a new image.
bool BossRecordDone(const StageRecord& r) {
    for (s32 i = 0; i < 3; ++i) {
        const StageResultEntry& e = r.best[0][i];
        if (e.minutes != 60 + 10 * i || e.seconds != 0 || e.hundredths != 0) return true;
    }
    return false;
}

// Works from the image alone, so whatever it tests must be copied in or recalculated before the
// call. It keeps no note of what was queued: a condition that holds is queued again at each run.
void AchievementsRun(bool withTwoPlayerRules) {
    const SaveImage& im = SaveImageBuf;
    if (im.stages[13].grades[0]) AchievementQueue(1);
    if (im.stages[11].grades[0]) AchievementQueue(1);
    if (im.completion[6]) AchievementQueue(4);
    if (im.completion[7]) AchievementQueue(5);
    if (BossRecordDone(im.bossAttack[0]) && BossRecordDone(im.bossAttack[1]) &&
        BossRecordDone(im.bossAttack[2]))
        AchievementQueue(6);
    if (im.completion[8]) AchievementQueue(9);
    // StageAllPerfect returns exactly 0 or 1, so the sum is a number of records: one is enough for
    // achievement 7, and all 31 are needed for 12.
    s32 perfect = 0;
    for (s16 s : kEmblemStages)
        perfect += StageAllPerfect(s);
    perfect += StageAllPerfect(60) + StageAllPerfect(61);
    if (perfect > 0) AchievementQueue(7);
    if (im.emblemCount >= 90) AchievementQueue(11);
    if (perfect == 29 + 2) AchievementQueue(12);
    if (withTwoPlayerRules) {
        // Each byte collects two stages, one as 0x01 and one as 0x10, so 0x11 in all three bytes
        // means all six stages in SaveWrite's table were played.
        if ((im.twoPlayerPlayed[0] & 0x11) == 0x11 && (im.twoPlayerPlayed[1] & 0x11) == 0x11 &&
            (im.twoPlayerPlayed[2] & 0x11) == 0x11)
            AchievementQueue(13);
        if (im.stages[1].grades[0] == 1) AchievementQueue(14);
    }
    if (im.emblemCount >= EMBLEM_MAX) AchievementQueue(15);
}

bool PauseMenuOpen() {
    return PausedBy == 1 || PausedBy == 2;
}

// The common end of the three saves.
enum CommitKind { COMMIT_BUILD, COMMIT_UPGRADES, COMMIT_WRITE };

// Expects the image to be filled in already. Returns 1 when the write was accepted or there is no
// slot, and 0 when the card code answers -1.
s32 Commit(CommitKind kind, bool queued) {
    if (SaveSlot < 0) return 1;
    CardSlotReset(SaveSlot);
    // The other two kinds have raised the count before they get here; raising it for them again
    // would count one save twice.
    if (kind == COMMIT_WRITE) {
        SaveCount++;
        SaveImageBuf.saveCount = SaveCount;
    }
    // The key has to be entered before the checksum is taken. The character number is used as an
    // index, hence the test against 8.
    if (kind == COMMIT_BUILD && GardenVisitPending && PlayerWorkTbl[0]) {
        PlayerFacts p1;
        if (PlayCounterLink.playerFacts && PlayCounterLink.playerFacts(0, &p1) && p1.baseChar < 8)
            SaveImageBuf.gardenKeys[p1.baseChar] = 1;
    }
    // From here on the image must not change before it is handed over, or the stored sum would no
    // longer match its bytes.
    SaveImageBuf.checksum = 0;
    SaveImageBuf.checksum = SaveImageChecksum(SaveImageBuf);
    // The older copy has to be taken first, since the next line overwrites SaveImagePrev. If the
    // write fails, SaveImagePrev is put back from it.
    SaveImagePrev2 = SaveImagePrev;
    SaveImagePrev = SaveImageBuf;
    SaveImageSpare = SaveImageBuf;
    if (kind == COMMIT_BUILD) VibStopAll();
    s32 result;
    if (queued) {
        SaveWriteQueuedFlag = 1;
        result = CardSaveWriteQueued(SaveFileName, &SaveImageBuf, SaveSlot);
    } else {
        result = CardSaveWriteNow(SaveFileName, &SaveImageBuf, SaveSlot);
    }
    if (result == -1) {
        SaveImagePrev = SaveImagePrev2;
        return 0;
    }
    return 1;
}

// The save count and the play start stamp are not covered; callers that need them in the image set
// them themselves.
void OptionsIntoImage() {
    SaveImageBuf.soundMono = SoundMono;
    SaveImageBuf.textLanguage = TextLanguage;
    SaveImageBuf.voiceLanguage = VoiceLanguage;
    SaveImageBuf.vibrationOn = VibrationOn;
    SaveImageBuf.lives[0] = Lives[0];
    SaveImageBuf.lives[1] = Lives[1];
    SaveImageBuf.totalRings = TotalRings;
    SaveImageBuf.menuOption = MenuOptionByte;
    SaveImageBuf.twoPlayerWins[0] = TwoPlayerWins[0];
    SaveImageBuf.twoPlayerWins[1] = TwoPlayerWins[1];
}

// Values read from a save that other code uses as indices are kept in range.
void LoadedOptionsCheck() {
    if (MenuOptionByte > 10) {
        GameLogWarn("save: option character %u out of range, 0 used", MenuOptionByte);
        MenuOptionByte = 0;
    }
    if (VoiceLanguage > 1) {
        GameLogWarn("save: voice language %u out of range, 1 used", VoiceLanguage);
        VoiceLanguage = 1;
    }
    if (TextLanguage > 5) {
        GameLogWarn("save: text language %u out of range, 1 used", TextLanguage);
        TextLanguage = 1;
    }
    // Too many rings are cut to the maximum rather than reset, and without a warning.
    if (TotalRings > TOTAL_RINGS_MAX) TotalRings = TOTAL_RINGS_MAX;
}

// The play state the image holds that a read and a restore alike take back: sound, voice
// language, lives, play start, menu character, total rings, saves and two-player wins.
void PlayStateFromImage() {
    // Vibration and text language are left to the callers, which differ: SaveRead takes only the
    // first from the image, SaveImageToState only the second.
    SoundMono = SaveImageBuf.soundMono;
    VoiceLanguage = SaveImageBuf.voiceLanguage;
    PlayStartStamp = SaveImageBuf.playStartStamp;
    Lives[0] = SaveImageBuf.lives[0];
    Lives[1] = SaveImageBuf.lives[1];
    MenuOptionByte = SaveImageBuf.menuOption;
    TotalRings = SaveImageBuf.totalRings;
    SaveCount = SaveImageBuf.saveCount;
    TwoPlayerWins[0] = SaveImageBuf.twoPlayerWins[0];
    TwoPlayerWins[1] = SaveImageBuf.twoPlayerWins[1];
}

// The position goes back to zero with the story because it only has meaning within one. The live
// record alone is corrected; the image keeps the value it was read with.
void LoadedProgressCheck() {
    if (Progress.currentStory > 15) {
        GameLogWarn("save: story %u out of range, none used", Progress.currentStory);
        Progress.currentStory = 0;
        Progress.storyPos = 0;
    }
}

} // namespace

// Records ----------------------------------------------------------------------------------------

s32 StageRecordIndex(s32 stage) {
    // Stages 33 to 38 share record 34. Stage 70 has two records, picked by the character of player
    // 1 at the time of the call. Numbers without a record give -1, which callers must test before
    // indexing.
    if (stage >= 33 && stage <= 38) return 34;
    if (stage == 70) return Player1Char == 5 ? 61 : 60;
    if (stage < 0 || stage > 59) return -1;
    return stage;
}

// The factor is a little under one sixtieth and the cast cuts off the fraction: 30 frames give 49,
// 59 give 98, and even 60 give 99, so the result keeps to two digits for frame counts within a
// second.
s32 FramesToHundredths(s32 frames) {
    return static_cast<s32>(static_cast<f32>(frames * 100) * 0.01666f);
}

// Files the result just played under the current stage and mission. Returns 0 with nothing changed
// if the stage has no record or the mission is above 4, the last index used here.
s32 StageRecordUpdate(s32 score) {
    const s32 rec = StageRecordIndex(StageNumber);
    if (rec < 0) return 0;
    if (Mission > 4) {
        GameLogWarn("StageRecordUpdate: mission %u out of range", Mission);
        return 0;
    }
    StageRecord& r = SaveImageBuf.stages[rec];
    auto& list = r.best[Mission];
    // Score, rings and time are ranked separately, so one row of the list may hold values from
    // three different plays.
    CountInsert(list, &StageResultEntry::score, score);
    CountInsert(list, &StageResultEntry::rings, Rings[0]);
    TimeInsert(list, TimeMinutes, TimeSeconds, static_cast<u8>(FramesToHundredths(TimeFrames)));
    // Stage 31 gets its best values but no grade here; ProgressUnlockCheck sets its first grade
    // when all emblems are held.
    if (StageNumber != 31) {
        // Shifting the rank by one leaves grade 0 to mean not cleared: rank 0 is stored as 1 and
        // rank 4 as 5, the value StageAllPerfect asks for. A worse result never lowers a stored
        // grade.
        const s32 grade = ResultRank + 1;
        if (grade > r.grades[Mission]) r.grades[Mission] = static_cast<u8>(grade > 5 ? 5 : grade);
    }
    // Has to follow the grade update, or an unlock earned by this result would not show until a
    // later check.
    ProgressUnlockCheck();
    SaveImageBuf.lastChar = Player1Char;
    SaveImageBuf.lastStage = static_cast<u8>(StageNumber);
    return 1;
}

void KartTimeRecord(s32 minutes, s32 seconds, s32 hundredths) {
    if (KartMenuCourse < 0 || KartMenuCourse > 2) return;
    KartEntry fresh{static_cast<u8>(minutes), static_cast<u8>(seconds), static_cast<u8>(hundredths),
                    KartCharacter};
    KartEntry* list = SaveImageBuf.karts[KartMenuCourse].best;
    const u32 key = KartTimeKey(fresh);
    for (s32 i = 0; i < 3; ++i) {
        if (key < KartTimeKey(list[i])) {
            // Whole entries move here, because the character belongs to the time it was driven
            // with.
            for (s32 j = 2; j > i; --j)
                list[j] = list[j - 1];
            list[i] = fresh;
            return;
        }
    }
}

// Mind the argument order: hundredths come before minutes and seconds. The grade is set even if
// the time is too slow for the list.
void BossAttackTimeRecord(s32 record, s32 hundredths, s32 minutes, s32 seconds) {
    if (record < 0 || record > 2) {
        GameLogWarn("BossAttackTimeRecord: record %d out of range", record);
        return;
    }
    StageRecord& r = SaveImageBuf.bossAttack[record];
    TimeInsert(r.best[0], static_cast<u8>(minutes), static_cast<u8>(seconds), static_cast<u8>(hundredths));
    r.grades[0] = 1;
}

void SaveImagePlayFramesAdd(u32 frames) {
    // The limit is tested before adding, so a counter can end up past it by less than one call's
    // frames, and then stands still. The first counter also stops once all emblems are held.
    if (SaveImageBuf.emblemCount < EMBLEM_MAX && SaveImageBuf.playFramesBelowAll < PLAY_FRAMES_LIMIT)
        SaveImageBuf.playFramesBelowAll += frames;
    if (SaveImageBuf.playFramesTotal < PLAY_FRAMES_LIMIT) SaveImageBuf.playFramesTotal += frames;
}

// Unlocks and emblems ----------------------------------------------------------------------------------

s32 StageAllPerfect(s32 record) {
    // Record numbers outside the table, including the -1 from StageRecordIndex, count as not
    // perfect.
    if (record < 0 || record >= static_cast<s32>(STAGE_RECORD_COUNT)) return 0;
    for (u8 g : SaveImageBuf.stages[record].grades)
        if (g != 5) return 0;
    return 1;
}

s32 StageAllCleared(s32 record) {
    if (record < 0 || record >= static_cast<s32>(STAGE_RECORD_COUNT)) return 0;
    for (u8 g : SaveImageBuf.stages[record].grades)
        if (g == 0) return 0;
    return 1;
}

s32 KartRecordAllPerfect(s32 character) {
    return StageAllPerfect(character == 5 ? 61 : 60);
}

// Flags are packed lowest bit first: flag 111 is bit 7 of byte 13. Numbers out of range read as 0,
// and ProgressFlagSet ignores them.
s32 ProgressFlagGet(s32 flag) {
    if (flag < 0 || flag >= static_cast<s32>(PROGRESS_FLAG_COUNT)) return 0;
    return (Progress.flags[flag / 8] >> (flag % 8)) & 1;
}

void ProgressFlagSet(s32 flag, s32 on) {
    if (flag < 0 || flag >= static_cast<s32>(PROGRESS_FLAG_COUNT)) return;
    const u8 bit = static_cast<u8>(1u << (flag % 8));
    if (on)
        Progress.flags[flag / 8] |= bit;
    else
        Progress.flags[flag / 8] &= static_cast<u8>(~bit);
}

// Anything nonzero counts as one emblem whatever its value, so grades 5, 1, 0, 0, 0 add two. The
// result comes from the image passed in, not from its stored emblemCount.
s32 EmblemCountOf(const SaveImage& im) {
    s32 n = 0;
    for (s16 s : kEmblemStages)
        for (u8 g : im.stages[s].grades)
            n += g != 0;
    for (s32 r = 60; r <= 61; ++r)
        for (u8 g : im.stages[r].grades)
            n += g != 0;
    for (u8 b : im.gardenEmblemsA)
        n += b != 0;
    for (u8 b : im.gardenEmblemsB)
        n += b != 0;
    for (const KartRecord& k : im.karts)
        n += k.emblem != 0;
    for (u8 b : im.completion)
        n += b != 0;
    return n;
}

u8 SaveImageEmblemCount() {
    return SaveImageBuf.emblemCount;
}

// The value 5 satisfies both the cleared and the perfect tests. The completion entries are filled
// as well, so the rules that use them as their once flag raise no notice afterwards.
void ProgressUnlockAll() {
    SaveImage& im = SaveImageBuf;
    for (s16 s : kEmblemStages)
        std::memset(im.stages[s].grades, 5, 5);
    std::memset(im.stages[60].grades, 5, 5);
    std::memset(im.stages[61].grades, 5, 5);
    std::memset(im.gardenEmblemsA, 5, sizeof(im.gardenEmblemsA));
    std::memset(im.gardenEmblemsB, 5, sizeof(im.gardenEmblemsB));
    for (KartRecord& k : im.karts)
        k.emblem = 5;
    std::memset(im.completion, 5, sizeof(im.completion));
}

// Turns grades and emblem flags into completions, notices and the emblem count. While earlier
// notices are pending nothing is evaluated, so emblemCount also keeps its old value until a later
// call.
void ProgressUnlockCheck() {
    if (DebugUnlockAll) ProgressUnlockAll();
    if (UnlockNoticePending) return;
    std::memset(UnlockNoticeList, 0, sizeof(UnlockNoticeList));
    SaveImage& im = SaveImageBuf;

    struct Rule {
        u8* once;
        bool holds;
        s32 notice;
    };
    const bool kart60 = im.stages[60].grades[0] != 0, kart61 = im.stages[61].grades[0] != 0;
    // All conditions are worked out before the loop below changes anything. Row order decides
    // which codes get the four notice slots. The two index series differ: set B is setCleared[3]
    // but completion[1], and set D is setCleared[2] but completion[4].
    const Rule rules[] = {
        {&Progress.setCleared[0], SetAll(kSetA, StageAllCleared), 6},
        {&Progress.setCleared[3], SetAll(kSetB, StageAllCleared), 9},
        {&Progress.setCleared[1], SetAll(kSetC, StageAllCleared), 7},
        {&Progress.setCleared[2], SetAll(kSetD, StageAllCleared), 8},
        {&Progress.setCleared[4], SetAll(kSetE, StageAllCleared), 10},
        {&Progress.setCleared[5], SetAll(kSetF, StageAllCleared), 11},
        {&Progress.kartNoticed[0], kart60 || kart61, 4},
        {&Progress.kartNoticed[1], kart60 && kart61, 5},
        {&im.completion[0], SetAll(kSetA, StageAllPerfect), 12},
        {&im.completion[1], SetAll(kSetB, StageAllPerfect), 15},
        {&im.completion[2], SetAll(kSetC, StageAllPerfect), 13},
        {&im.completion[3], SetAll(kSetE, StageAllPerfect), 16},
        {&im.completion[4], SetAll(kSetD, StageAllPerfect), 14},
        {&im.completion[5], SetAll(kSetF, StageAllPerfect), 17},
    };
    for (const Rule& r : rules) {
        // The flag is saved with the game, so a notice comes once per game and not each time the
        // condition is found true.
        if (r.holds && *r.once == 0) {
            *r.once = 1;
            NoticeAppend(r.notice);
        }
    }
    // The completion and its notices happen once, but the achievement is queued at every check
    // while the emblem flag is set. The next two blocks work the same way.
    if (Emblems[28]) {
        if (im.completion[6] == 0) {
            im.completion[6] = 1;
            NoticeAppend(1);
            NoticeAppend(19);
        }
        AchievementQueue(4);
    }
    if (Emblems[131]) {
        if (im.completion[7] == 0) {
            im.completion[7] = 1;
            NoticeAppend(2);
            NoticeAppend(19);
        }
        AchievementQueue(5);
    }
    if (Emblems[210]) {
        if (im.completion[8] == 0) {
            im.completion[8] = 1;
            NoticeAppend(3);
            // Every progress flag goes on except 111, which starts off here and is kept as the
            // player left it by SaveRead.
            std::memset(Progress.flags, 0xFF, sizeof(Progress.flags));
            ProgressFlagSet(111, 0);
        }
        AchievementQueue(9);
    }
    if (StageAllPerfect(34) && im.completion[12] == 0) im.completion[12] = 1;

    // Completions count as emblems, so this must come after all the rules above.
    im.emblemCount = static_cast<u8>(EmblemCountOf(im));
    if (im.emblemCount == EMBLEM_MAX && Progress.allEmblemsNoticed == 0) {
        Progress.allEmblemsNoticed = 1;
        NoticeAppend(18);
        // Record 31 is not among the emblem stages, so this grade does not push the count past the
        // maximum.
        im.stages[31].grades[0] = 1;
    }
}

void AchievementUnlock(s32 number) {
    AchievementQueue(number);
}

void SaveAchievementsCheck() {
    AchievementsRun(true);
}

// Saves -------------------------------------------------------------------------------------------------

u32 SaveImageChecksum(const SaveImage& image) {
    u32 sum = 0;
    for (u32 i = 4; i < SAVE_IMAGE_SIZE; ++i)
        sum += image[i];
    return sum;
}

s32 SaveImageBuild() {
    const s32 story = Progress.currentStory;
    // storyReached holds the position after the furthest one saved: at position 4 with 4 stored it
    // becomes 5, while replaying position 2 changes nothing.
    if (story >= 1 && story <= 3 && Progress.storyPos >= SaveImageBuf.storyReached[story - 1] &&
        !PauseMenuOpen())
        SaveImageBuf.storyReached[story - 1] = static_cast<u8>(Progress.storyPos + 1);
    SaveImageBuf.progress = Progress;
    EmblemsPack(SaveImageBuf);
    OptionsIntoImage();
    SaveCount++;
    SaveImageBuf.saveCount = SaveCount;
    // The achievement rules read emblemCount and the completions, which this call brings up to
    // date, so the order matters.
    ProgressUnlockCheck();
    AchievementsRun(false);
    // The write is queued only while a session runs with no pause menu open; otherwise it is done
    // at once.
    return Commit(COMMIT_BUILD, GameModeState == GM_SESSION_RUN && !PauseMenuOpen());
}

// Only the upgrades are copied from the live progress, so other progress made since the last full
// save stays out of the file.
s32 SaveUpgradesCommit() {
    std::memcpy(SaveImageBuf.progress.upgrades, Progress.upgrades, sizeof(Progress.upgrades));
    SaveCount++;
    SaveImageBuf.saveCount = SaveCount;
    AchievementsRun(false);
    return Commit(COMMIT_UPGRADES, true);
}

// A partial save: rings, two-player wins and word100 are taken from the live state, and the rest
// of the image goes out as it stands. Commit raises the save count.
s32 SaveWrite(s32 waiting) {
    SaveImageBuf.totalRings = TotalRings;
    SaveImageBuf.twoPlayerWins[0] = TwoPlayerWins[0];
    SaveImageBuf.twoPlayerWins[1] = TwoPlayerWins[1];
    std::memcpy(SaveImageBuf.progress.word100, Progress.word100, sizeof(Progress.word100));
    ProgressUnlockCheck();
    if (TwoPlayerMode) {
        struct Bit {
            s16 stage;
            u8 byte, bit;
        };
        static const Bit kBits[] = {{30, 0, 0x01}, {40, 0, 0x10}, {59, 1, 0x01},
                                    {44, 1, 0x10}, {55, 2, 0x01}, {56, 2, 0x10}};
        // The bits must be in before SaveAchievementsCheck, so that the play that completes the
        // six stages counts in this save. Stages 30 and 40 together make byte 0 equal 0x11.
        for (const Bit& b : kBits)
            if (b.stage == StageNumber) SaveImageBuf.twoPlayerPlayed[b.byte] |= b.bit;
    }
    SaveAchievementsCheck();
    return Commit(COMMIT_WRITE, waiting != 0);
}

// Bits in skip hold parts back: 0x1 the options and play state, 0x2 the progress, 0x4 the emblem
// flags. Returns 1 when the save was taken, 0 or 3 for read errors -1 and -3, and 2 for a file
// that is incomplete or fails its checksum.
s32 SaveRead(s32 skip) {
    static SaveImage read;
    const s32 r = CardSaveRead(SaveSlot, SaveFileName, &read);
    if (r == -1) return 0;
    if (r == -2) return 2; // not a whole save file: the image is left as it was
    if (r == -3) return 3;
    SaveImageBuf = read;
    if (SaveImageChecksum(SaveImageBuf) != SaveImageBuf.checksum) {
        if (CardReadFaultNews(SaveFileName, 4))
            GameLogWarn("save %s: checksum does not match; the file is damaged",
                        SaveFileName ? SaveFileName : "");
        return 2;
    }
    CardReadFaultNews(SaveFileName, 0);
    if (!(skip & 0x2)) {
        Progress = SaveImageBuf.progress;
        LoadedProgressCheck();
        if (SaveImageBuf.completion[8]) {
            // Flag 111 has to be read before the fill, which would otherwise turn it on for good.
            const s32 keep = ProgressFlagGet(111);
            std::memset(Progress.flags, 0xFF, sizeof(Progress.flags));
            ProgressFlagSet(111, keep);
        }
    }
    if (!(skip & 0x4)) EmblemsUnpack(SaveImageBuf);
    if (!(skip & 0x1)) {
        PlayStateFromImage();
        VibrationOn = SaveImageBuf.vibrationOn;
        // Runs after the values are taken and before play code can use them as indices.
        LoadedOptionsCheck();
        SaveImagePrev = SaveImageBuf;
    }
    if ((skip & 0x7) != 0x7 && !StageLost && !(GameModeState == GM_SESSION_RUN && StageNumber == 90)) {
        s32 count = SaveImageBuf.emblemCount;
        // A stored count above the maximum cannot be right, so it is counted again from the grades
        // and completions.
        if (count > static_cast<s32>(EMBLEM_MAX)) count = EmblemCountOf(SaveImageBuf);
        EmblemCountSeen = static_cast<s16>(count);
    }
    return 1;
}

// Takes a snapshot in memory: nothing is written to the card and no checksum is made, and the save
// count stays as it is.
void SaveImageFromState() {
    SaveImageBuf.progress = Progress;
    EmblemsPack(SaveImageBuf);
    OptionsIntoImage();
    SaveImageBuf.playStartStamp = PlayStartStamp;
    SaveImageBuf.saveCount = SaveCount;
    SaveImageSpare = SaveImageBuf;
}

// Goes back to the spare image, which is the last snapshot or the last Commit, whichever came
// later. The current image is lost.
void SaveImageToState() {
    SaveImageBuf = SaveImageSpare;
    Progress = SaveImageBuf.progress;
    EmblemsUnpack(SaveImageBuf);
    PlayStateFromImage();
    TextLanguage = SaveImageBuf.textLanguage;
    EmblemCountSeen = SaveImageBuf.emblemCount;
    LoadedOptionsCheck();
}

void ProgressReset() {
    // Everything must be zeroed before DefaultTimesEnter, which fills in minutes only.
    std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
    PlayStartStamp = static_cast<u32>(GameFrameCount);
    SaveImageBuf.playStartStamp = PlayStartStamp;
    SaveCount = 0;
    PlayCountersReset();
    // The freed animals carried from one cleared stage into the next belong to one play: a new
    // game starts counting from none.
    MinimalCarriedCount = 0;
    // Clears the progress flags too, so it has to come before the new-game flags are set.
    ProgressClear();
    SaveImageBuf.byte18 = 0;
    for (s16 f : kNewGameFlags)
        ProgressFlagSet(f, 1);
    DefaultTimesEnter(SaveImageBuf);
    EmblemCountSeen = 0;
    Lives[0] = LIVES_START;
    Lives[1] = LIVES_START;
    MenuOptionByte = 0;
    TotalRings = 0;
}

void ProgressClear() {
    std::memset(&Progress, 0, sizeof(Progress));
    std::memset(Emblems, 0, sizeof(Emblems));
}

namespace {
// The buffer behind out must hold 40 bytes. Two digits give a path of 38 characters plus the
// terminator.
void PathFormat(char* out, const char* format, s32 n) {
    if (n < 0 || n > 99) {
        GameLogWarn("save file number %d out of range, 0 used", n);
        n = 0;
    }
    std::snprintf(out, 40, format, n);
}
} // namespace

// SaveFileName points at this buffer from the start, so while it does, the next read or write uses
// the new number without further steps.
void SavePathSlot(s32 n) {
    PathFormat(SavePathS, "./resource/gd_PC/SAVEDATA/TARVO2B__S%02d", n);
}
void SavePathSlotD(s32 n) {
    PathFormat(SavePathD, "./resource/gd_PC/SAVEDATA/TARVO2B__D%02d", n);
}
