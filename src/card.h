// Progress record, save image and the save device: the live progress and emblem flags, the
// 13476-byte save image with every best result, unlock rules and store achievements, the
// checksum and back-up copies, and the progress save files written through the library's file
// layer (card_device.cpp: file image, write task, save indicator).
#pragma once
#include <bit>
#include <cstddef>

#include "src/gametypes.h"

struct Task;

static_assert(std::endian::native == std::endian::little, "save images are little-endian");

enum : u32 {
    SAVE_IMAGE_SIZE = 13476,
    SAVE_IMAGE_EMBLEM_COUNT = 14,
    EMBLEM_FLAG_COUNT = 610,
    EMBLEM_MAX = 180,
    STAGE_RECORD_COUNT = 62,
    PROGRESS_FLAG_COUNT = 256,
};

// The live progress record (512 bytes, copied whole into the save image). Bytes only, so it
// sits unaligned inside the image.
struct ProgressRecord {
    u8 upgrades[29]; // character upgrade bytes (the part SaveUpgradesCommit copies)
    u8 pad29;
    u8 storyPos;     // position reached in the current story
    u8 storyPos2;    // previous position: set to storyPos by every story step
    u8 currentStory; // current story: 1-15, 0 none
    u8 storyMode;    // 1 while the next stage entry may start its in-stage event
    u8 pad34[6];
    u8 flags[32]; // flag n is bit n % 8 of flags[n / 8]
    u8 pad72[18];
    u8 kartNoticed[2]; // kart results noticed: the first one, both
    u8 setCleared[6];  // story sets cleared: A, C, D, B, E, F
    u8 allEmblemsNoticed;
    u8 pad99;
    u8 word100[4];     // u32 refreshed into the image by SaveWrite (the garden uses its bytes)
    u8 musicHeard[20]; // heard music: bit i % 8 of byte i / 8 for music name i
    u8 rest[388];
};
static_assert(sizeof(ProgressRecord) == 512 && alignof(ProgressRecord) == 1);
static_assert(offsetof(ProgressRecord, storyPos) == 30 && offsetof(ProgressRecord, currentStory) == 32);
static_assert(offsetof(ProgressRecord, storyMode) == 33 && offsetof(ProgressRecord, flags) == 40);
static_assert(offsetof(ProgressRecord, kartNoticed) == 90 && offsetof(ProgressRecord, setCleared) == 92);
static_assert(offsetof(ProgressRecord, allEmblemsNoticed) == 98 && offsetof(ProgressRecord, word100) == 100);
static_assert(offsetof(ProgressRecord, musicHeard) == 104);

// One best-result entry of a mission: three independent top-3 lists share the entries.
struct StageResultEntry {
    s16 rings;
    u16 pad;
    s32 score;
    u8 minutes, seconds, hundredths, pad2;
};
static_assert(sizeof(StageResultEntry) == 12 && offsetof(StageResultEntry, score) == 4);

struct StageRecord {
    u8 grades[5]; // best grade of missions 1-5: 0 not cleared, 1-5 lowest to highest
    u8 pad;
    u16 attempts[5]; // starts of each mission
    StageResultEntry best[5][3];
};
static_assert(sizeof(StageRecord) == 196 && offsetof(StageRecord, attempts) == 6);
static_assert(offsetof(StageRecord, best) == 16);

struct KartEntry {
    u8 minutes, seconds, hundredths, character;
};
struct KartRecord {
    KartEntry best[3];
    u8 emblem; // counts as an emblem when non-zero
};
static_assert(sizeof(KartRecord) == 13);

// The record of the progress save file. Byte access through operator[] keeps the image usable
// as the flat buffer the front end indexes.
struct SaveImage {
    u32 checksum;       // unsigned sum of bytes 4 to 13475
    u32 playStartStamp; // GameFrameCount when the game was started
    u8 soundMono;
    u8 textLanguage;
    u8 voiceLanguage;
    u8 storyReached[3]; // position reached in story 1, 2, 3
    u8 emblemCount;     // 0-180
    u8 vibrationOn;
    u8 lastChar;  // character of the last recorded stage result
    u8 lastStage; // stage number of the last recorded stage result
    u8 byte18;
    u8 menuOption; // MenuOptionByte
    u8 unused20[8];
    s16 lives[2];
    s16 twoPlayerWins[2];
    u32 frontEndNumber;     // a number the front end shows; nothing changes it
    u32 playFramesBelowAll; // play frames counted while the emblem count is below 180
    u32 playFramesTotal;
    u32 totalRings;
    u32 saveCount;
    StageRecord stages[STAGE_RECORD_COUNT]; // 60 and 61 hold stage 70 (61 for character 5)
    KartRecord karts[3];
    u8 pad12247;
    StageRecord bossAttack[3]; // only the time lists of mission 0 are used
    u8 gardenEmblemsA[5];
    u8 gardenKeys[8]; // per base character of player 1
    u8 gardenEmblemsB[4];
    u8 gardenBytes[2];
    ProgressRecord progress;
    u8 emblemsPacked[84]; // flag i is bit i % 8 of byte i / 8
    u8 unused13451[2];
    u8 completion[13]; // 0-5 sets perfect, 6-8 emblems 28/131/210 rewarded, 12 stage 34 perfect
    u8 twoPlayerPlayed[3];
    u8 unused13469[3];
    u32 reserved;

    u8& operator[](u32 i) { return reinterpret_cast<u8*>(this)[i]; }
    const u8& operator[](u32 i) const { return reinterpret_cast<const u8*>(this)[i]; }
};
static_assert(sizeof(SaveImage) == SAVE_IMAGE_SIZE);
static_assert(offsetof(SaveImage, playStartStamp) == 4 && offsetof(SaveImage, storyReached) == 11);
static_assert(offsetof(SaveImage, emblemCount) == SAVE_IMAGE_EMBLEM_COUNT &&
              offsetof(SaveImage, menuOption) == 19);
static_assert(offsetof(SaveImage, lives) == 28 && offsetof(SaveImage, twoPlayerWins) == 32);
static_assert(offsetof(SaveImage, frontEndNumber) == 36 && offsetof(SaveImage, playFramesBelowAll) == 40);
static_assert(offsetof(SaveImage, totalRings) == 48 && offsetof(SaveImage, saveCount) == 52);
static_assert(offsetof(SaveImage, stages) == 56 && offsetof(SaveImage, karts) == 12208);
static_assert(offsetof(SaveImage, bossAttack) == 12248 && offsetof(SaveImage, gardenEmblemsA) == 12836);
static_assert(offsetof(SaveImage, gardenKeys) == 12841 && offsetof(SaveImage, gardenEmblemsB) == 12849);
static_assert(offsetof(SaveImage, gardenBytes) == 12853 && offsetof(SaveImage, progress) == 12855);
static_assert(offsetof(SaveImage, emblemsPacked) == 13367 && offsetof(SaveImage, completion) == 13453);
static_assert(offsetof(SaveImage, twoPlayerPlayed) == 13466 && offsetof(SaveImage, reserved) == 13472);

extern ProgressRecord Progress;
// Emblem flags: also the viewing counters of cut-scene numbers 0-609 (at most 200 each); the
// save keeps one bit per number, set when the count is not 0.
extern u8 Emblems[EMBLEM_FLAG_COUNT];
extern SaveImage SaveImageBuf;
extern SaveImage SaveImagePrev;  // the image before the latest save
extern SaveImage SaveImagePrev2; // the image before the second latest save
extern SaveImage SaveImageSpare; // copy taken before each write and by SaveImageFromState
extern s32 SaveSlot;             // save-device slot 0 or 1; negative while no file is chosen
extern char* SaveFileName;       // path of the current progress save file
extern u32 SaveCount;
extern u32 PlayStartStamp;
extern u32 TotalRings;          // rings over all results, at most 9,999,999
extern s16 TwoPlayerWins[2];    // match wins of players 1 and 2 (also called TotalWins)
extern u8 MenuOptionByte;       // character 0-10 chosen in the options menu
extern s32 UnlockNoticeList[4]; // notice codes for the front end; a non-positive code ends it
extern s32 UnlockNoticePending;
extern s32 SaveWriteQueuedFlag;

enum : u32 { TOTAL_RINGS_MAX = 9999999, PLAY_FRAMES_LIMIT = 0x7FFFFF00 };

// Records ------------------------------------------------------------------------------------
// The stage record a stage number records into (33-38 share 34; 70 uses 60 or 61), or -1.
s32 StageRecordIndex(s32 stage);
s32 StageRecordUpdate(s32 score);
void KartTimeRecord(s32 minutes, s32 seconds, s32 hundredths);
void BossAttackTimeRecord(s32 record, s32 hundredths, s32 minutes, s32 seconds);
// Hundredths of a second of a frame count as the clock shows them.
s32 FramesToHundredths(s32 frames);
// Adds stepped play frames to the image's two play-time counters.
void SaveImagePlayFramesAdd(u32 frames);

// Unlocks, emblems and achievements -----------------------------------------------------------
void ProgressUnlockCheck();
void ProgressUnlockAll();
void SaveAchievementsCheck();
// Queues store achievement number (1-15) for the unlock.
void AchievementUnlock(s32 number);
// The emblem count of an image, 0-180.
s32 EmblemCountOf(const SaveImage& image);
u8 SaveImageEmblemCount();
s32 StageAllPerfect(s32 record);
s32 StageAllCleared(s32 record);
s32 KartRecordAllPerfect(s32 character);
s32 ProgressFlagGet(s32 flag);
void ProgressFlagSet(s32 flag, s32 on);

// Saves -----------------------------------------------------------------------------------------
// Unsigned sum of image bytes 4 to 13475.
u32 SaveImageChecksum(const SaveImage& image);
s32 SaveImageBuild();
s32 SaveUpgradesCommit();
s32 SaveWrite(s32 waiting);
// 0 no save file, 1 good, 2 damaged (bad checksum or not a whole save file), 3 there but not
// readable now (kept as it is: neither a free slot nor a damaged one).
s32 SaveRead(s32 skip);
void SaveImageFromState();
void SaveImageToState();
void ProgressReset();
// Enters the best times a new game starts with (stage, kart and boss-attack records).
void DefaultTimesEnter(SaveImage& image);
void ProgressClear();
void SavePathSlot(s32 n);
void SavePathSlotD(s32 n);
extern char SavePathS[40];
extern char SavePathD[40];

// Save device (card_device.cpp) -------------------------------------------------------------------
enum : u32 {
    CARD_FILE_SIZE = 0x6000,
    CARD_BLOCK_SIZE = 24608,
    CARD_IMAGE_OFFSET = 10304,
    CARD_TITLE_SIZE = 64
};

// CardBusy values. Read as a signed byte, the ended values are negative.
enum : u8 {
    CARD_IDLE = 0,
    CARD_WRITING = 1,
    CARD_READING = 2,
    CARD_OTHER = 3,
    CARD_ENDED_OTHER = 253,
    CARD_ENDED_READ = 254,
    CARD_ENDED_WRITE = 255, // also after a failed write
};
// Slot states.
enum : s32 { CARD_STATE_IDLE = 0, CARD_STATE_WRITTEN = 1, CARD_STATE_READING = 2, CARD_STATE_QUEUED = 4 };

struct CardSlot {
    s32 status;     // 1 after a reset, otherwise 0
    s32 state;      // CARD_STATE_*
    s32 counter[2]; // cleared at every operation
    u8* block;      // the file image of the running operation (owned)
    s32 copySize;   // size of the record to copy (13476 on reads)
};
static_assert(sizeof(CardSlot) == 24);

struct CardSlotInfo {
    s32 word0, word1;
    s32 counter[2];
    s32 status;
};

extern CardSlot CardSlots[2];
extern s32 CardSlotStatus[2]; // 1 not read yet
extern u8 CardBusy;
extern u8 CardBusyEnded;
extern Task* CardCurrentTask;   // the pending write task
extern Task* CardIndicatorTask; // the "CardIndicatorExec" task; its destructor clears it
extern f64 (*CardClockMs)();    // the clock of the indicator (the port timer; tests replace it)

// Fills a 64-byte title line for an emblem count in the language group (0 Japanese).
void CardTitleFill(char* out, s32 emblemCount, s32 languageGroup);
// Fills a zeroed file image block (at least CARD_FILE_SIZE bytes) with title, icon and image.
void CardFileImageFill(u8* block, const SaveImage& image);
s32 CardSaveWriteQueued(const char* fileName, const SaveImage* image, s32 slot);
s32 CardSaveWriteNow(const char* fileName, const SaveImage* image, s32 slot);
// 0 read; -1 no save file (missing or empty); -2 the file is not a whole save file; -3 the file is
// there but cannot be read now.
s32 CardSaveRead(s32 slot, const char* fileName, SaveImage* destination);
// Whether a save file's state (0 read whole and good or absent, else a fault kind of the
// caller's) is news for the log: each file's fault is said once, until the file reads good or is
// gone, so the file list's rescans every tenth frame do not repeat it.
bool CardReadFaultNews(const char* fileName, s32 fault);
s32 WriteTaskWithWaiting(s32 slot, s32 size, s32 spare);
void CardCloseOperation(s32 slot, s32 failed);
s32 CardSlotReset(s32 slot);
void CardSlotFinish(s32 slot);
s32 CardSlotQuery(CardSlotInfo* out, s32 slot);
s32 CardSlotsMarkUnread();
void CardRelease();
void CardIndicatorSet(u8 value);
s32 GardenSaveListed(s32 n);
// 1 when the garden save file reads whole and its record passes its check, else 0.
s32 GardenSaveUsable(s32 slot);
void CardIndicatorExec(Task* task);
void CardIndicatorDestructor(Task* task);
// The indicator text of a text language (0-5).
const char* CardIndicatorText(s32 language);
// Brings a pending queued write to its end at once (before the game frees its buffers).
void CardSaveFinish();

struct MsgCanvas;

// What the indicator drew last (the drawing itself goes through the message canvas).
struct CardIndicatorView {
    s32 shown;     // 1 while drawn
    f64 startMs;   // when the current showing began
    s32 drawCount; // draws so far
    const char* text;
    f32 right, top;    // right edge and top on the 640 x 480 screen
    MsgCanvas* canvas; // the text as a message canvas (built by the task, freed by its end)
};
extern CardIndicatorView CardIndicator;
