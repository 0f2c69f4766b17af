// Music streams, jingles and voices. Background music is one stream at a time on stream player 0
// of the port's stream-player table, from files under "ADX/". The task "ADX_TaskLoop" owns the
// music state and advances it once per logic step: delayed starts, fades, status polling and the
// starts of voice clips. Jingles interrupt the music once, then the selected music comes back.
// Voices are clips of one voice archive (partition 30) played on two alternating channels.
#pragma once
#include <cstddef>

#include "engine/audio_kits.h"
#include "src/gametypes.h"

enum {
    MUSIC_WORK_SIZE = 285156,
    VOICE_PLAY_BUFFER_SIZE = 80164,
    VOICE_HEADER_BUFFER_SIZE = 8192,
    VOICE_CHANNEL_COUNT = 3,
    VOICE_PARTITION = 30,
    MUSIC_NAME_COUNT = 156,
    MUSIC_LEVEL_FLOOR = -960,
    MUSIC_LEVEL_MONO = -55,
};

// Music states.
enum : u8 {
    MUSIC_START_PENDING = 0,
    MUSIC_PLAYING = 1,
    MUSIC_FADING_IN = 2,
    MUSIC_FADING_OUT = 3,
    MUSIC_PAUSED = 4,
};

struct VoiceChannel {
    u8 state;       // 1 active, 4 paused
    s8 cls;         // priority class of the current clip (0 most important)
    s32 clip;       // clip to start at the next step; -1 none
    s32 volume;     // output volume in tenths of a decibel (always 0)
    s32 lastStatus; // last polled handle status; -1 none yet
    plat::StreamHandle handle;
    void* playBuffer;
    void* headerBuffer;
};
static_assert(sizeof(VoiceChannel) == 28);
static_assert(offsetof(VoiceChannel, clip) == 4);
static_assert(offsetof(VoiceChannel, handle) == 16);

struct MusicState {
    u8 state;             // MUSIC_*
    s16 delay;            // steps before a pending start
    u32 pendingState;     // state to switch to at the next step; 0 none
    s32 level;            // target level in tenths of a decibel
    s32 lastStatus;       // last polled status of stream player 0; -1 none
    void* player;         // stream player 0 when the stream system was ready, else null
    char* fileName;       // selected music (owned copy)
    char* nextName;       // one-shot to play next (owned copy)
    char* playingOneShot; // one-shot now playing (owned copy)
    void* work;           // MUSIC_WORK_SIZE bytes
    VoiceChannel voice[VOICE_CHANNEL_COUNT];
};
static_assert(offsetof(MusicState, delay) == 2);
static_assert(offsetof(MusicState, pendingState) == 4);
static_assert(offsetof(MusicState, player) == 16);
static_assert(offsetof(MusicState, voice) == 36);
static_assert(sizeof(MusicState) == 120);

extern MusicState* MusicStatePtr;
extern Task* AdxTask;            // the "ADX_TaskLoop" task, null when none
extern u8 MusicOn;               // music enabled
extern u8 VoiceOn;               // voices enabled
extern u8 VoiceLanguage;         // 0 Japanese voices, 1 English voices
extern s32 VoiceArchiveLoaded;   // 1 once a voice archive is loaded
extern s32 VoiceArchiveLanguage; // language of the loaded archive, -1 none
extern s32 VoiceLastChannel;     // channel used last
// Heard music, bit i for MusicNames[i]: the bytes of the progress record, so that they are
// saved, restored and cleared with it.
extern u8 (&MusicHeardBits)[20];
extern const char* const MusicNames[MUSIC_NAME_COUNT];
extern char DeferredMusicName[32];
// A song of the sound test is playing: the selected music is started without looping, so that
// its end is seen.
extern s32 MusicTestOn;
// Shows one frame of the device warning while the voice archive loads; tests put their own in.
extern void (*VoiceArchiveWaitFrame)(s32 status);

// ---- Task ----
Task* AdxTaskCreate();
void AdxTaskRelease();
void AdxTaskInit(Task* task);
void AdxTaskExec(Task* task);
void AdxTaskDestroy(Task* task);

// ---- Music requests ----
void MusicSelect(const char* name);
void MusicStart();
void MusicChange(const char* name);
void MusicSelectOrDefer(const char* name);
void MusicPlayNow(const char* name);
void MusicSetNext(const char* name);
void MusicRestart();
void MusicStop();
void MusicPause();
void MusicResume();
void MusicVoicesPause();
void MusicVoicesResume();
void MusicFadeIn(s32 level);
void MusicFadeOut();
void MusicSetVolume(s32 level);
s32 MusicStatus();
// 1 while the music stream is busy (MusicStatus 2 or 3: starting, playing or paused), else 0.
s32 MusicBusy();
s32 AdxStatusToState(s32 status);
void JingleStart(const char* name);
// Releases every running jingle task (its destructor brings the selected music back).
void JingleTasksRelease();
void MusicMarkHeard(const char* name);
s32 MusicHeard(const char* name);
bool MusicNameEqual(const char* a, const char* b);
// Stores a new music level in the music state and applies it when playing or pending.
void MusicLevelSet(s32 level);
// Stream player 0 resumed and the state playing, when the music state and its stream are ready.
void MusicResumeIfReady();
// Stream player 1 resumed and the music state playing.
void MusicSecondStreamResume();
// Output mode of the stream library: 1 mono, 0 stereo.
void AdxOutputMonoSet(u8 mono);
extern u8 AdxOutputMono;

// ---- Stream helpers over the port's stream-player table ----
void MusicStreamCreate(const char* name, s32 n);
void MusicStreamPlay(const char* name);
void StreamPlayerStart(s32 n);
void StreamPlayerStop(s32 n);
void StreamPlayerRelease(s32 n);
void StreamPlayerDestroy(s32 n);

// ---- Voices ----
s32 VoiceStart(s8 cls, s32 clip);
s32 VoiceStartDefault(s32 clip);
bool VoiceChannelAccepts(s32 k, s8 cls);
void VoiceStop(s32 k);
// The talk on the first two voice channels gives way: a channel goes on only while it plays a
// voice of class 0, 1 or 2.
void VoicesGiveWay();
// A battle voice: the channels give way, then the clip starts with class 3.
s32 VoicePlayOver(s32 clip);
void VoiceStopAll();
void VoicePauseAll();
void VoiceResumeAll();
