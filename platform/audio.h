// Sound hardware and the sound middleware as the port and the game see them, behind our own
// small interfaces:
//   - SoundOutput: the sample output of the sound-effect kit. The device output runs a thread that
//     keeps four buffers of 48 kHz six-channel float samples queued; the timer output (used when
//     no device output can be made) mixes one 10 ms block on a timer thread. Both pull samples
//     from one registered source under the output's lock.
//   - StreamKit: streamed sounds (music, jingles, voices): the sound device it plays on, its
//     set-up, stream handles (open from a file, from memory or from an archive partition), their
//     state, time, volume, pans and pitch, and the kit server.
//   - CueKit: sound effects in cue sheets: heap, renderer, sound object, cue sheets and players.
//   - MovieKit: movies: header parse, handles, state, time, volume and the decoded frames.
// The headless build (platform/audio_headless.h) reads the small stand-in file formats below.
// Its kits keep two clocks: virtual time, one frame (1/60 s) per server step, from which states,
// times and ends are told (samples consumed, volumes and pans are kept for inspection); and the
// output's clock: the samples a cue or stream carries are decoded, given their volume, pan and
// pitch and mixed into the sound output's blocks as the output asks for them (the cue kit
// through its renderer, the stream kit as a mix-in of every output while its device is open).
// Each kit is one process-wide instance that a test may replace.
//
// Stand-in file formats (all words are 32-bit little-endian, samples signed 16-bit):
//   Stream file: 16-byte header 0 "ZSTM", 4 sample rate (1..192000), 8 channel count (1..8),
//     12 length in samples per channel (at most 2^31 - 1); then the samples, channels
//     interleaved. Data shorter than the length plays silence for the rest (a header alone is a
//     silent stream of its length); data beyond it is not read. Channels 0 and 1 are heard
//     (left and right; a mono stream is panned), further channels are not.
//   Stream archive (the partitions of voice clips): 0 "ZAFS", 4 entry count (at most 65536),
//     then per entry {offset, size} of a stream file stored inside the archive.
//   Cue sheet: 0 "ZCUE", 4 cue count (at most 256), then per cue {cue id (0..255), length in
//     samples at 48 kHz, flags (bit 0: the cue loops; bit 1: the cue's samples are stored)};
//     then, in table order, the samples of every cue with flag bit 1 (its length in mono samples
//     at 48 kHz). A cue without stored samples plays silence for its length.
//   Movie file, 20-byte header, the rest is not read: 0 "ZMOV", 4 width (1..4096),
//     8 height (1..4096), 12 frame count (1..10,000,000), 16 frame rate in thousandths of a
//     frame per second (1000..240000).
// Whatever fails these checks (short, wrong magic, a value outside its range, an entry outside
// its archive) is refused with a log line: the handle goes to its error state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system.h"

namespace plat {

// ---- Stand-in formats ------------------------------------------------------------------------
constexpr uint32_t kStreamHeaderBytes = 16;
constexpr uint32_t kMovieHeaderBytes = 20;
constexpr uint32_t kStreamMaxRate = 192000;
constexpr uint32_t kStreamMaxChannels = 8;
constexpr uint32_t kArchiveMaxEntries = 65536;
constexpr uint32_t kCueSheetMaxCues = 256;
constexpr uint32_t kMovieMaxSide = 4096;

struct StreamHeader {
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t samples; // per channel
};
// Reads a stream header from the first size bytes of data; false when it is not one.
bool StreamHeaderParse(const void* data, size_t size, StreamHeader* out);
// The 16 header bytes of a stream file (tests and tools write their fixtures with it).
std::string StreamHeaderImage(const StreamHeader& header);

struct MovieHeader {
    uint32_t width;
    uint32_t height;
    uint32_t frames;
    uint32_t rateMilli; // frames per 1000 seconds
};
bool MovieHeaderParse(const void* data, size_t size, MovieHeader* out);
std::string MovieHeaderImage(const MovieHeader& header);

constexpr uint32_t kCueLoops = 1;      // cue flag: the cue loops
constexpr uint32_t kCueHasSamples = 2; // cue flag: the cue's samples follow the table

struct CueEntry {
    uint32_t id;
    uint32_t samples; // at 48 kHz
    uint32_t flags;   // kCueLoops, kCueHasSamples
};
// A cue sheet image from its entries (the stored samples are appended after it with PcmImage);
// an archive image from the stream files it holds.
std::string CueSheetImage(const CueEntry* entries, uint32_t count);
std::string StreamArchiveImage(const std::string* files, uint32_t count);
// Signed 16-bit samples as the stand-in formats store them.
std::string PcmImage(const int16_t* samples, size_t count);

// Virtual time of the headless kits: one server step is one frame of 1/60 s.
constexpr int kServerStepsPerSecond = 60;

// ---- Sound output ----------------------------------------------------------------------------
constexpr int kOutputRate = 48000;
constexpr int kOutputChannels = 6;
constexpr int kOutputBlockFrames = 480; // 10 ms
constexpr int kOutputQueueDepth = 4;    // buffers the device output keeps queued

// Fills frames x channels interleaved float samples. Called on the output's thread, under its lock.
using SampleSource = void (*)(void* user, float* samples, int frames, int channels);

enum class OutputKind { Device, Timer };

class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    virtual OutputKind Kind() const = 0;
    // Registers the source (null unregisters). Takes the lock, so a block being mixed finishes first.
    virtual void SourceSet(SampleSource source, void* user) = 0;
    // Starts the output thread; true when it runs (a second call does nothing and is true).
    virtual bool Start() = 0;
    // The per-frame step from the main thread.
    virtual void Execute() = 0;
    // Stops the thread and waits for it; nothing when not started.
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // Sample frames handed to the source so far, and per-frame steps so far.
    virtual uint64_t FramesMixed() const = 0;
    virtual uint32_t Executes() const = 0;
};
// The device output; null when no device output can be made (the caller then uses the timer output).
SoundOutput* SoundOutputCreateDevice();
// The timer output: always made.
SoundOutput* SoundOutputCreateTimer();
// Stops the output and frees it; null does nothing.
void SoundOutputDestroy(SoundOutput* output);
// Headless: whether the next device outputs can be made (true at start).
void SoundOutputDeviceAvailableSet(bool available);
// Mix-ins: further sources every output adds into each block after its registered source (the
// stream kit's sound device). The adder must add, not overwrite. Removing takes the mix-in lock,
// so a block being mixed finishes first; a pair added twice is kept once.
void SoundOutputMixInAdd(SampleSource add, void* user);
void SoundOutputMixInRemove(SampleSource add, void* user);
// Runs every mix-in over a block (the outputs call it on their thread).
void SoundOutputMixInRun(float* samples, int frames, int channels);
// Gains of the left and right channel for a position x on the left-right axis (-1 left,
// 0 centre, 1 right; kept within): constant power, 0.707 each at the centre.
void PanGains(float x, float* left, float* right);

// ---- Stream kit ------------------------------------------------------------------------------
using StreamHandle = uint32_t; // 0 is none

// Handle states, in the kit's order.
enum class StreamState : int32_t {
    Stopped = 0,
    DecodingHeader = 1,
    Preparing = 2,
    Playing = 3,
    DecodeEnded = 4, // everything decoded, the last samples still play
    PlaybackEnded = 5,
    Error = 6,
};

// State of an archive partition.
enum class PartitionState : int32_t { None = 0, Reading = 1, Loaded = 3, Failed = 4 };

// Everything the kit keeps about a handle (for tests and diagnostics).
struct StreamInfo {
    StreamState state;
    int32_t maxChannels;    // 1 mono (positional), 2 otherwise
    int32_t outputChannels; // output channel count set by the owner
    bool paused;
    bool looping;
    std::string source;       // path, "memory" or "archive <partition> <index>"
    StreamHeader header;      // of the stream started last
    uint64_t samplesConsumed; // of the current pass
    uint32_t passes;          // completed passes of a looping stream
    int32_t volume;           // tenths of a decibel
    int32_t channelPan[2];    // -15..15
    int32_t panX, panZ;       // -128..128
    int32_t pitchWhole, pitchFraction;
    size_t workSize;
    size_t headerSize; // bytes of the header buffer given to the handle (0: none)
};

class StreamKit {
  public:
    virtual ~StreamKit() = default;
    // The sound device the kit plays on.
    virtual bool DeviceOpen(WindowId window) = 0;
    // Asks for a primary format; returns the sample rate in effect (0 when the device is not open).
    virtual int32_t DeviceFormatSet(int32_t channels, int32_t rate, int32_t bits) = 0;
    virtual void DeviceClose() = 0;
    // Sets the kit up on the open device, relative names starting at fileRoot; false without a device.
    virtual bool Setup(const char* fileRoot) = 0;
    virtual void Shutdown() = 0;
    virtual bool IsSetup() const = 0;
    // One run of the kit server: one frame of the kit's time.
    virtual void ServerStep() = 0;

    // Handles over a caller's work buffer (at least 1 byte); 0 when not set up.
    virtual StreamHandle Create(int32_t maxChannels, void* work, size_t workSize) = 0;
    // The buffer the handle decodes the headers of its streams into (each stream's header is
    // written there as it starts, when it fits).
    virtual void HeaderBufferSet(StreamHandle handle, void* buffer, size_t size) = 0;
    virtual void Destroy(StreamHandle handle) = 0;
    virtual void StartFile(StreamHandle handle, const char* path, bool loop) = 0;
    virtual void StartMemory(StreamHandle handle, const void* data, size_t size) = 0;
    virtual void StartArchived(StreamHandle handle, int32_t partition, int32_t index) = 0;
    virtual void Stop(StreamHandle handle) = 0;
    virtual void Pause(StreamHandle handle, bool on) = 0;
    virtual StreamState State(StreamHandle handle) = 0;
    // Time played in hundredths of a second.
    virtual int32_t Time(StreamHandle handle) = 0;
    // Sample count and rate of the stream started last; false when there is none.
    virtual bool Format(StreamHandle handle, int32_t* samples, int32_t* rate) = 0;
    virtual void OutputChannelsSet(StreamHandle handle, int32_t channels) = 0;
    // Tenths of a decibel, kept within -960..0.
    virtual void VolumeSet(StreamHandle handle, int32_t tenthsDb) = 0;
    // Pan of one output channel, kept within -15..15.
    virtual void ChannelPanSet(StreamHandle handle, int32_t channel, int32_t pan) = 0;
    // Two-axis pan, each kept within -128..128.
    virtual void PanXZSet(StreamHandle handle, int32_t x, int32_t z) = 0;
    virtual void PitchSet(StreamHandle handle, int32_t whole, int32_t fraction) = 0;
    // Archive partitions (0..63): reads the archive's table of entries.
    virtual bool PartitionLoad(int32_t partition, const char* path) = 0;
    virtual PartitionState PartitionStatus(int32_t partition) = 0;
    // Entries in the table of a loaded partition's archive; -1 when none is loaded there.
    virtual int32_t PartitionEntries(int32_t partition) = 0;
    virtual bool Info(StreamHandle handle, StreamInfo* out) = 0;
};
StreamKit& StreamKitInstance();
void StreamKitSet(StreamKit* kit); // not owned; null returns to the headless kit

// ---- Cue-sheet kit ---------------------------------------------------------------------------
using CueObject = uint32_t; // every kit object id; 0 is none

enum class CuePlayerStatus : int32_t { Stopped = 0, Preparing = 1, Playing = 2, Ended = 3, Error = 4 };

struct CuePlayerInfo {
    CuePlayerStatus status;
    bool paused;
    int32_t sheet; // cue sheet object of the cue set, 0 none
    int32_t cue;   // cue id
    uint64_t samplesConsumed;
    uint32_t starts;
    // Values in effect (applied by PlayerUpdate) and values set but not applied yet.
    float volume, pitch, panAngle[2], panDistance[2], sendLevel[4];
    float pendingVolume, pendingPitch;
    uint32_t updates;
};

class CueKit {
  public:
    virtual ~CueKit() = default;
    virtual bool HeapLibraryStart() = 0;
    virtual void HeapLibraryEnd() = 0;
    // A heap over the caller's area (kept for the kit's life of the heap).
    virtual CueObject HeapCreate(void* area, size_t size) = 0;
    virtual void HeapDestroy(CueObject heap) = 0;
    virtual CueObject RendererCreate(CueObject heap) = 0;
    virtual void RendererDestroy(CueObject renderer) = 0;
    // Mixes the renderer's players into frames x channels samples (any thread).
    virtual void RendererRender(CueObject renderer, float* samples, int32_t frames, int32_t channels) = 0;

    virtual CueObject SoundObjectCreate(CueObject heap, const char* name, CueObject renderer) = 0;
    virtual void SoundObjectDestroy(CueObject object) = 0;
    virtual bool SoundObjectAttach(CueObject object, CueObject sheet) = 0;
    virtual void SoundObjectDetach(CueObject object, CueObject sheet) = 0;
    virtual void SoundObjectDetachAll(CueObject object) = 0;
    virtual void SoundObjectStopAll(CueObject object) = 0;
    // 1 while any player of the object is preparing or playing, else 0.
    virtual int32_t SoundObjectStatus(CueObject object) = 0;

    virtual CueObject SheetCreate(CueObject heap) = 0;
    // Loads a sheet image (kept by the caller while loaded); false when it is not one.
    virtual bool SheetLoad(CueObject sheet, const void* data, size_t size) = 0;
    virtual void SheetReset(CueObject sheet) = 0;
    virtual void SheetDestroy(CueObject sheet) = 0;
    virtual int32_t SheetCueCount(CueObject sheet) = 0;

    virtual CueObject PlayerCreate(CueObject object) = 0;
    virtual void PlayerDestroy(CueObject player) = 0;
    virtual void PlayerCueSet(CueObject player, CueObject sheet, int32_t cue) = 0;
    virtual void PlayerStart(CueObject player) = 0;
    virtual void PlayerStop(CueObject player) = 0;
    virtual void PlayerPause(CueObject player, bool on) = 0;
    virtual bool PlayerIsPaused(CueObject player) = 0;
    virtual CuePlayerStatus PlayerStatus(CueObject player) = 0;
    // These take effect at the next PlayerUpdate.
    virtual void PlayerVolumeSet(CueObject player, float volume) = 0; // kept within 0..4
    virtual void PlayerPitchSet(CueObject player, float cents) = 0;   // kept within -2400..2400
    virtual void PlayerPanAngleSet(CueObject player, int32_t index, float degrees) = 0;           // -180..180
    virtual void PlayerPanDistanceSet(CueObject player, int32_t index, float distance) = 0;       // 0..1
    virtual void PlayerSendLevelSet(CueObject player, int32_t bus, float level, float scale) = 0; // 0..1
    virtual void PlayerUpdate(CueObject player) = 0;
    // One run of the kit server: one frame of the kit's time.
    virtual void ServerStep() = 0;
    virtual bool PlayerInfo(CueObject player, CuePlayerInfo* out) = 0;
};
CueKit& CueKitInstance();
void CueKitSet(CueKit* kit);

// ---- Movie kit -------------------------------------------------------------------------------
using MovieHandle = uint32_t; // 0 is none

enum class MovieState : int32_t { Stopped = 0, Preparing = 1, Playing = 2, Ended = 3, Error = 4 };

struct MovieCreateParams {
    int32_t streamType;
    int32_t maxBitRate;
    int32_t maxWidth;
    int32_t maxHeight;
    int32_t frameCount; // decoded frames kept
    int32_t flag;
    void* work;
    int32_t workSize;
};

// The decoded picture now shown.
struct MovieFrame {
    int32_t width;
    int32_t height;
    int32_t number; // frame index in the movie
};

struct MovieInfo {
    MovieState state;
    bool paused;
    bool looping;
    std::string source;
    MovieHeader header;
    int32_t volume; // tenths of a decibel
    int32_t audioChannel;
    uint32_t stepsPlayed; // server steps of the current pass
    uint32_t framesConverted;
    uint32_t framesDone;
};

class MovieKit {
  public:
    virtual ~MovieKit() = default;
    virtual bool Init(float displayRate, int32_t a, int32_t b, int32_t c) = 0;
    virtual void Finish() = 0;
    virtual bool IsInit() const = 0;
    // Work bytes a handle with these parameters needs (0 for parameters it cannot take).
    virtual int32_t WorkSize(const MovieCreateParams& params) = 0;
    virtual MovieHandle Create(const MovieCreateParams& params) = 0;
    virtual void Destroy(MovieHandle handle) = 0;
    virtual void StartFile(MovieHandle handle, const char* path) = 0;
    virtual void StartMemory(MovieHandle handle, const void* data, size_t size) = 0;
    virtual void Stop(MovieHandle handle) = 0;
    virtual void Pause(MovieHandle handle, bool on) = 0;
    virtual MovieState State(MovieHandle handle) = 0;
    // Time played as count / unit seconds.
    virtual void Time(MovieHandle handle, int64_t* count, int32_t* unit) = 0;
    virtual void VolumeSet(MovieHandle handle, int32_t tenthsDb) = 0; // kept within -960..0
    virtual void AudioChannelSet(MovieHandle handle, int32_t channel) = 0;
    // The current frame, false when none is ready.
    virtual bool FrameGet(MovieHandle handle, MovieFrame* out) = 0;
    // Writes the current frame as 32-bit pixels into a width x height rectangle with the given
    // row pitch in bytes (clipped to the frame); false without a current frame.
    virtual bool FrameConvert(MovieHandle handle, uint8_t* bits, int32_t pitch, int32_t width,
                              int32_t height) = 0;
    virtual void FrameRelease(MovieHandle handle) = 0;
    virtual void FrameDone(MovieHandle handle) = 0;
    // One run of the kit server: one frame of the kit's time.
    virtual void ServerStep() = 0;
    virtual bool Info(MovieHandle handle, MovieInfo* out) = 0;
};
MovieKit& MovieKitInstance();
void MovieKitSet(MovieKit* kit);

// The pixel the headless movie kit writes at (x, y) of frame number n (tests check pictures with it).
uint32_t MovieTestPixel(int32_t n, int32_t x, int32_t y);

} // namespace plat
