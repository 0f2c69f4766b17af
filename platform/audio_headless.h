// The headless audio kits. Streams, cues and movies advance one frame of virtual time per server
// step and end when their length has passed; what they were given (volumes, pans, pitches,
// samples consumed) is kept for inspection. The samples stored in cue sheets and stream files
// are mixed into the sound output as it asks for them (the cue kit's renderer; the stream kit
// while its device is open), so a desktop output plays them. Devices and failures can be
// scripted. The instances behind StreamKitInstance, CueKitInstance and MovieKitInstance are of
// these classes unless a test put another kit in.
#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace plat {

class HeadlessStreamKit : public StreamKit {
  public:
    ~HeadlessStreamKit() override;
    bool DeviceOpen(WindowId window) override;
    int32_t DeviceFormatSet(int32_t channels, int32_t rate, int32_t bits) override;
    void DeviceClose() override;
    bool Setup(const char* fileRoot) override;
    void Shutdown() override;
    bool IsSetup() const override { return setup_; }
    void ServerStep() override;
    StreamHandle Create(int32_t maxChannels, void* work, size_t workSize) override;
    void HeaderBufferSet(StreamHandle handle, void* buffer, size_t size) override;
    void Destroy(StreamHandle handle) override;
    void StartFile(StreamHandle handle, const char* path, bool loop) override;
    void StartMemory(StreamHandle handle, const void* data, size_t size) override;
    void StartArchived(StreamHandle handle, int32_t partition, int32_t index) override;
    void Stop(StreamHandle handle) override;
    void Pause(StreamHandle handle, bool on) override;
    StreamState State(StreamHandle handle) override;
    int32_t Time(StreamHandle handle) override;
    bool Format(StreamHandle handle, int32_t* samples, int32_t* rate) override;
    void OutputChannelsSet(StreamHandle handle, int32_t channels) override;
    void VolumeSet(StreamHandle handle, int32_t tenthsDb) override;
    void ChannelPanSet(StreamHandle handle, int32_t channel, int32_t pan) override;
    void PanXZSet(StreamHandle handle, int32_t x, int32_t z) override;
    void PitchSet(StreamHandle handle, int32_t whole, int32_t fraction) override;
    bool PartitionLoad(int32_t partition, const char* path) override;
    PartitionState PartitionStatus(int32_t partition) override;
    int32_t PartitionEntries(int32_t partition) override;
    bool Info(StreamHandle handle, StreamInfo* out) override;

    // Script: device opens that fail before one succeeds; the rate the device accepts.
    int deviceOpenFailures = 0;
    int32_t deviceRate = 48000;
    // Seen: device opens tried, set-ups, server steps, live handles.
    int deviceOpenTries = 0;
    int setups = 0;
    uint32_t serverSteps = 0;
    bool DeviceIsOpen() const { return deviceOpen_; }
    int32_t DeviceRateInEffect() const { return rateInEffect_; }
    size_t HandleCount() const { return handles_.size(); }
    // Adds the sounding streams into frames x channels output samples (the output's thread; the
    // device's mix-in calls it while the device is open).
    void Render(float* samples, int32_t frames, int32_t channels);

  private:
    struct Handle {
        StreamInfo info;
        uint32_t sampleRemainder = 0; // sample fractions carried between steps (sixtieths)
        // Sound on the output's clock.
        bool sounding = false;           // started and not yet stopped or run out
        double cursor = 0;               // read position in source frames
        std::shared_ptr<std::FILE> file; // the stream's file (file and archive streams)
        const uint8_t* memory = nullptr; // the caller's stream image (memory streams)
        void* headerBuffer = nullptr;    // the owner's header buffer (info.headerSize bytes)
        uint64_t dataOffset = 0;         // first sample byte in the file or image
        uint64_t dataFrames = 0;         // frames of stored samples (no more than the length)
        std::vector<int16_t> buffer;     // frames read from the file
        uint64_t bufferStart = 0, bufferFrames = 0;
    };
    struct Partition {
        PartitionState state = PartitionState::None;
        std::string path;
        std::vector<std::pair<uint32_t, uint32_t>> entries; // offset, size
    };
    Handle* Find(StreamHandle handle);
    void Begin(Handle& h, const StreamHeader* header, const std::string& source, bool loop);
    // The stored samples of a started stream: from a file (kept open) or a memory image.
    void Feed(Handle& h, std::shared_ptr<std::FILE> file, const uint8_t* memory, uint64_t offset,
              uint64_t bytes);
    // Frame i of the stored samples as left and right (silence past the stored data).
    void FrameAt(Handle& h, uint64_t i, float* left, float* right);
    static void MixIn(void* self, float* samples, int frames, int channels);

    std::mutex lock_; // the output's thread mixes while the main thread changes handles
    bool deviceOpen_ = false;
    int32_t rateInEffect_ = 0;
    bool setup_ = false;
    std::string fileRoot_;
    StreamHandle next_ = 1;
    std::map<StreamHandle, Handle> handles_;
    std::map<int32_t, Partition> partitions_;
};

class HeadlessCueKit : public CueKit {
  public:
    bool HeapLibraryStart() override;
    void HeapLibraryEnd() override;
    CueObject HeapCreate(void* area, size_t size) override;
    void HeapDestroy(CueObject heap) override;
    CueObject RendererCreate(CueObject heap) override;
    void RendererDestroy(CueObject renderer) override;
    void RendererRender(CueObject renderer, float* samples, int32_t frames, int32_t channels) override;
    CueObject SoundObjectCreate(CueObject heap, const char* name, CueObject renderer) override;
    void SoundObjectDestroy(CueObject object) override;
    bool SoundObjectAttach(CueObject object, CueObject sheet) override;
    void SoundObjectDetach(CueObject object, CueObject sheet) override;
    void SoundObjectDetachAll(CueObject object) override;
    void SoundObjectStopAll(CueObject object) override;
    int32_t SoundObjectStatus(CueObject object) override;
    CueObject SheetCreate(CueObject heap) override;
    bool SheetLoad(CueObject sheet, const void* data, size_t size) override;
    void SheetReset(CueObject sheet) override;
    void SheetDestroy(CueObject sheet) override;
    int32_t SheetCueCount(CueObject sheet) override;
    CueObject PlayerCreate(CueObject object) override;
    void PlayerDestroy(CueObject player) override;
    void PlayerCueSet(CueObject player, CueObject sheet, int32_t cue) override;
    void PlayerStart(CueObject player) override;
    void PlayerStop(CueObject player) override;
    void PlayerPause(CueObject player, bool on) override;
    bool PlayerIsPaused(CueObject player) override;
    CuePlayerStatus PlayerStatus(CueObject player) override;
    void PlayerVolumeSet(CueObject player, float volume) override;
    void PlayerPitchSet(CueObject player, float cents) override;
    void PlayerPanAngleSet(CueObject player, int32_t index, float degrees) override;
    void PlayerPanDistanceSet(CueObject player, int32_t index, float distance) override;
    void PlayerSendLevelSet(CueObject player, int32_t bus, float level, float scale) override;
    void PlayerUpdate(CueObject player) override;
    void ServerStep() override;
    bool PlayerInfo(CueObject player, CuePlayerInfo* out) override;

    // Seen: live objects of every kind, server steps, frames rendered, the heap's size.
    size_t ObjectCount();
    uint32_t serverSteps = 0;
    uint64_t framesRendered = 0;
    size_t heapBytes = 0;
    bool heapLibrary = false;

  private:
    enum class Kind { Heap, Renderer, Object, Sheet, Player };
    struct Obj {
        using Samples = std::shared_ptr<const std::vector<int16_t>>;
        explicit Obj(Kind k = Kind::Heap) : kind(k) {}
        Kind kind;
        CueObject owner = 0;             // object of a player; renderer of an object
        std::vector<CueEntry> cues;      // sheet
        std::vector<Samples> samples;    // sheet: the stored samples of each cue (null: none)
        std::vector<CueObject> attached; // object: its sheets
        CuePlayerInfo player{};          // player
        float pendingPan[2] = {0, 0}, pendingDistance[2] = {0, 0}, pendingSend[4] = {0, 0, 0, 0};
        bool cueLoops = false;
        uint64_t cueSamples = 0;
        // Player on the output's clock: the cue's samples, the read position, whether it sounds.
        Samples sound;
        double cursor = 0;
        bool sounding = false;
    };
    Obj* Find(CueObject id, Kind kind);
    // Takes the pending volume, pitch, pan and send levels into the player (under the lock).
    void ParametersApply(Obj& p);
    const CueEntry* CueOf(const Obj& player, Obj::Samples* samples = nullptr);
    void Mix(Obj& player, float* samples, int32_t frames, int32_t channels);

    std::mutex lock_; // the output thread renders while the main thread changes players
    CueObject next_ = 1;
    std::map<CueObject, Obj> objects_;
};

class HeadlessMovieKit : public MovieKit {
  public:
    bool Init(float displayRate, int32_t a, int32_t b, int32_t c) override;
    void Finish() override;
    bool IsInit() const override { return init_; }
    int32_t WorkSize(const MovieCreateParams& params) override;
    MovieHandle Create(const MovieCreateParams& params) override;
    void Destroy(MovieHandle handle) override;
    void StartFile(MovieHandle handle, const char* path) override;
    void StartMemory(MovieHandle handle, const void* data, size_t size) override;
    void Stop(MovieHandle handle) override;
    void Pause(MovieHandle handle, bool on) override;
    MovieState State(MovieHandle handle) override;
    void Time(MovieHandle handle, int64_t* count, int32_t* unit) override;
    void VolumeSet(MovieHandle handle, int32_t tenthsDb) override;
    void AudioChannelSet(MovieHandle handle, int32_t channel) override;
    bool FrameGet(MovieHandle handle, MovieFrame* out) override;
    bool FrameConvert(MovieHandle handle, uint8_t* bits, int32_t pitch, int32_t width,
                      int32_t height) override;
    void FrameRelease(MovieHandle handle) override;
    void FrameDone(MovieHandle handle) override;
    void ServerStep() override;
    bool Info(MovieHandle handle, MovieInfo* out) override;

    // Script: creations that fail.
    bool failCreate = false;
    uint32_t serverSteps = 0;
    float displayRate = 0;
    size_t HandleCount() const { return handles_.size(); }

  private:
    struct Handle {
        MovieInfo info;
        MovieCreateParams params;
        bool frameReady = false;
    };
    Handle* Find(MovieHandle handle);
    void Begin(Handle& h, const void* data, size_t size, const std::string& source);

    bool init_ = false;
    MovieHandle next_ = 1;
    std::map<MovieHandle, Handle> handles_;
};

// The process's headless kits (also when another kit is put in).
HeadlessStreamKit& HeadlessStreamKitGet();
HeadlessCueKit& HeadlessCueKitGet();
HeadlessMovieKit& HeadlessMovieKitGet();
// Puts the headless kits and the scripted output availability back as at program start.
void AudioHeadlessReset();

} // namespace plat
