// Play counters: lives, rings, score and the stage clock of a stage play, the copies kept at a
// check point, the extra life for every hundred rings, the score cap and, in two-player play,
// the ring thresholds that raise a player's special-attack level (with a handicap for the
// trailing player). Every change is mirrored at once into the HUD's counters record.
#pragma once
#include "src/gametypes.h"

struct KZS_VECTOR;

enum : s32 {
    LIVES_MAX = 99,
    RINGS_MAX = 999,
    SCORE_MAX = 99999999,
    LIVES_START = 4,
    SE_EXTRA_LIFE = 0x1008,
    SPECIAL_ATTACK_TIME = 60,
};

extern s16 Lives[2];
extern s16 Rings[2];                            // 0 to 999
extern s16 SavedRings;                          // rings RingsRestore brings back (set by the stage loop)
extern s32 Score;                               // 0 to 99,999,999
extern u8 TimeMinutes, TimeSeconds, TimeFrames; // stage clock
extern u8 CheckpointTime[3];                    // minutes, seconds, frames copied at a check point
extern s32 GameFrameCount;                      // frames played in the stage
extern u8 SpecialAttackLevel[2][3];             // per player one flag each for levels 1, 2 and 3
extern u8 SpecialAttackTimer[2];                // set when a level is raised; counted down by the players
extern s16 RivalEventTimer;                     // time left of a rival's event; counted down by the game clock
extern u8 RivalEventFlags[3];                   // the rival's event kinds; the stage start clears the last two
extern u8 HandicapOption;      // two-player handicap: 0 off, 1 on, 2 on with a stronger raise
extern s32 SpecialVoiceToggle; // alternates the two special clips of character 8

// The step of a frame clock (GameFrameCount) in a cycle of count steps, each held `each` frames.
// The clock is counted as unsigned, so that a clock past the top of the integers goes on in the
// cycle and never gives a negative step; 0 when count or each is 0.
s32 ClockStep(s32 clock, u32 each, u32 count);

// What the counters need to know of a player (filled by the player core's query).
struct PlayerFacts {
    u8 baseChar; // base character 0-7
    u8 variant;  // the byte after baseChar: 1 marks a variant
    u8 charId;   // character id
    u8 pad;
    u16 status; // PlayerWork status word (bit 15 doubles score points)
    u16 pad2;
    f32 life; // walkers' life
};

// Services of other parts of the game that the counters call. Each may be null: a null player
// query means "no PlayerWork", a null sound or voice routine plays nothing, null positions give
// no trail level. The sound, voice and player code install theirs at start-up; tests install fakes.
struct PlayCounterLinks {
    s32 (*playerFacts)(s32 player, PlayerFacts* out); // 1 and *out filled when the player exists
    void (*seStart)(s32 id);
    void (*voiceStart)(s32 voiceClass, s32 clip);
    s32 (*startPosition)(s32 player, KZS_VECTOR* out); // the player's start point of the stage
    s32 (*stageEndPoint)(KZS_VECTOR* out);             // the stage's end point
    // Treasure hunt: pieces the player has found and of the three pieces how many it holds. The
    // hunt's manager links it while it lives: null means no hunt is running.
    void (*huntCounts)(s32 player, s32* found, s32* held);
};
extern PlayCounterLinks PlayCounterLink;
// Installs the game's own routines (game start-up): the player query, sound effects and voices,
// the players' start points and the stage's end point (the hunt's manager links its counts).
void PlayCounterLinksInstall();

// Rings 0 (50 for player 1 on stage 66), score, clocks and GameFrameCount 0, lives 4.
void PlayCountersReset();
void CheckpointTimeClear();
void CheckpointTimeSave();
// Clock := CheckpointTime; GameFrameCount := 0.
void TimeRestore();
void RingsRestore();
void LivesReset();
void LivesAdd(s32 player, s32 delta);
void RingsAdd(s32 player, s32 delta);
void ScoreAdd(s32 points);
// How far the player trails the other in two-player play, 0-3 (raised by the handicap option).
s32 TwoPlayerTrailLevel(s32 player);
// The three ring thresholds of a character id at trail level L (variant: the variant byte).
void SpecialThresholdsGet(s32 charId, s32 variant, s32 level, s32 out[3]);
