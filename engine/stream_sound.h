// The stream-sound system: music, voices and other streamed sounds play through StreamPlayer
// objects, each over one stream handle of the audio kit (platform/audio.h). The AdxSystem sets
// the kit up, creates and owns the players and runs the kit server once per frame. The kit's
// set-up and its server tick are shared with the movie system (engine/movie_player.h).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "platform/audio.h"
#include "platform/system.h"

// Status of a stream player.
enum StreamPlayerStatus : int32_t {
    STREAM_ERROR = -1,
    STREAM_CLOSED = 0,
    STREAM_OPENED = 1,
    STREAM_STOPPED = 2,
    STREAM_STARTING = 3,
    STREAM_PLAYING = 4,
    STREAM_ENDED = 5,
    STREAM_PAUSED = 6,
};

// Start argument bits.
enum StreamStartBits : int32_t {
    STREAM_START_LOOP = 1,         // restart when the stream ends
    STREAM_START_AUTO_RELEASE = 2, // the system releases the player once it has ended
};

// Settings passed when opening; a null pointer means not positional.
struct StreamOpenSettings {
    int32_t positional; // non-zero: mono stream with 3-D volume and panning
};

// Work buffers of the kit's handles.
constexpr int32_t kStreamWorkPositional = 88548;
constexpr int32_t kStreamWorkStereo = 143844;
// Bytes read from a stream file for its header.
constexpr int32_t kStreamHeaderReadBytes = 20480;

class StreamPlayer {
  public:
    StreamPlayer() = default;
    virtual ~StreamPlayer();
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

    virtual void Reset();
    virtual void CloseAndFree();
    virtual void Update();
    // headerKnown 0: the file's header is read here (duration); a missing file gives false.
    virtual bool Open(const char* fileName, const StreamOpenSettings* settings, int32_t headerKnown);
    // The block stays the caller's and must live while the player uses it.
    virtual bool OpenMemory(const void* data, int32_t size, const StreamOpenSettings* settings);
    virtual void Close();
    virtual bool Start(int32_t argument);
    virtual void Pause();
    virtual void Resume();
    virtual void Stop();
    virtual float GetTime();     // milliseconds played
    virtual float GetDuration(); // milliseconds
    virtual float GetVolume();
    virtual void SetVolume(float volume); // 0..1
    virtual void SetPan(float pan);       // -1..1
    virtual float GetPan();
    virtual void SetPitch(float ratio);
    // Source position relative to the listener; positional players only.
    virtual bool SetPosition(float x, float y, float z);
    virtual bool SetMinDistance(float distance);
    virtual bool SetMaxDistance(float distance);
    virtual bool SetRollOff(float factor);
    virtual int32_t GetStatus();
    virtual int32_t GetStartArgument();

    int32_t startArgument = 0;
    int32_t status = STREAM_CLOSED;
    plat::StreamHandle handle = 0;
    std::string fileName;
    uint8_t* work = nullptr; // allocated on first need, kept until CloseAndFree
    int32_t workSize = 0;
    float duration = -1.0f; // milliseconds, -1 while unknown
    const void* memoryData = nullptr;
    int32_t memorySize = 0;
    float pan = 0.0f;
    float volume = 1.0f;
    int32_t volumeDb = 0; // tenths of a decibel, -960..0
    uint8_t positional = 0;
    int32_t attenuation = 0; // distance attenuation, tenths of a decibel
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    float rollOff = 1.0f;

  private:
    bool HandleMake();
    // The common end of a successful open: kit handle, status and the start values.
    bool OpenedFinish();
    int32_t MappedStatus();
    void VolumeSend();
};

class AdxSystem {
  public:
    AdxSystem();
    virtual ~AdxSystem();
    AdxSystem(const AdxSystem&) = delete;
    AdxSystem& operator=(const AdxSystem&) = delete;

    // Adds this system as a user of the kit and sets the kit up when it is not; true when set up.
    virtual bool Initialize(plat::InstanceId instance, plat::WindowId window);
    // Releases every player; the last user of the kit shuts it down.
    virtual void Shutdown();
    // Once per frame: the kit server (once per shared tick) and every player's step.
    virtual void Update();
    // Null when the kit is not set up or the file cannot be opened.
    virtual StreamPlayer* CreatePlayer(const char* fileName, const StreamOpenSettings* settings);
    virtual StreamPlayer* CreateEmptyPlayer();
    virtual StreamPlayer* CreatePlayerFromMemory(const void* data, int32_t size,
                                                 const StreamOpenSettings* settings);
    // Marks the player for release at the next Update; false when it is not one of this system's.
    virtual bool ReleasePlayer(StreamPlayer* player);

    // True when the player is one of this system's (marked or not).
    bool Owns(StreamPlayer* player) const { return players.count(player) != 0; }
    // Takes a player out of the map at once and deletes it (stop, close, delete).
    void RemoveNow(StreamPlayer* player);

    int32_t lastTick;                         // the shared server tick this system saw last
    std::map<StreamPlayer*, uint8_t> players; // player -> release mark
    int updates = 0;                          // Update calls so far
    bool initialised = false;                 // counted as a kit user

  private:
    StreamPlayer* Keep(StreamPlayer* player);
};

// Makes the stream-sound system (the engine factory).
AdxSystem* AdxSystemCreate();

// ---- The audio kit's set-up, shared with the movie system ---------------------------------------
// Server runs so far: each system runs the kit server when this still equals the tick it saw last.
extern int32_t KitServerTick;
// Users of the kit (stream system and movie system); the kit is shut down when this drops to 0.
extern int32_t KitUsers;
// Sets the kit up on the window's sound device; false (after a message box) when there is none.
bool AdxSetup(plat::WindowId window);
void AdxShutdown();
bool AdxIsSetup();
// One user more; sets the kit up when it is not.
bool KitUserAdd(plat::WindowId window);
// One user less; the last one shuts the kit down.
void KitUserRemove();
// The shared server step: runs the kit server when *lastSeen equals KitServerTick and advances
// the tick; then *lastSeen := KitServerTick. Nothing while the kit is not set up.
void KitServerStep(int32_t* lastSeen);
