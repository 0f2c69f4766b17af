// Movies over the movie kit (platform/audio.h): a MoviePlayer wraps one movie handle and writes
// each decoded picture into an engine texture that the caller draws; the MovieSystem sets the
// movie kit up on top of the audio kit of the stream-sound system, creates and owns the players
// and shares that system's server tick.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/render_resources.h"
#include "platform/audio.h"
#include "platform/system.h"

// Status of a movie player.
enum MoviePlayerStatus : int32_t {
    MOVIE_ERROR = -1,
    MOVIE_CLOSED = 0,
    MOVIE_OPENED = 1,
    MOVIE_STOPPED = 2,
    MOVIE_PLAYING = 3,
    MOVIE_ENDED = 4,
    MOVIE_PAUSED = 5,
};

// Start argument bits.
enum MovieStartBits : int32_t {
    MOVIE_START_LOOP = 1,
    MOVIE_START_AUTO_RELEASE = 2,
};

// Settings of Open and OpenMemory; a null pointer gives type 1 (kit type), 24000000, 1024, 768, 3.
struct MovieOpenSettings {
    int32_t type; // 0, 1, 2, 3 -> the kit's stream types 1, 2, 3, 5; other values 0
    int32_t maxBitRate;
    int32_t maxWidth;
    int32_t maxHeight;
    int32_t frameCount;
};

constexpr int32_t kMovieHeaderReadBytes = 20480;

class MoviePlayer {
  public:
    MoviePlayer() = default;
    virtual ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    virtual void Reset();
    virtual void CloseAndFree(); // the same as Close
    // Fetches the current picture into the frame texture.
    virtual void Update();
    virtual bool Open(const char* fileName, const MovieOpenSettings* settings);
    // The block stays the caller's and must live while the player uses it.
    virtual bool OpenMemory(const void* data, int32_t size, const MovieOpenSettings* settings);
    virtual void Close();
    virtual bool Start(int32_t argument);
    virtual void Pause();
    virtual void Resume();
    virtual void Stop();
    virtual float GetTime();     // milliseconds
    virtual float GetDuration(); // milliseconds, -1 when closed
    virtual float GetVolume();
    virtual void SetVolume(float volume); // 0..1
    virtual int32_t GetStatus();
    virtual int32_t GetStartArgument();
    // The texture once at least two pictures were written into it, else null.
    virtual Orvex::RenderCore::Texture* GetFrameTexture();
    virtual void SetAudioChannel(int32_t channel);

    int32_t status = MOVIE_CLOSED;
    float volume = 1.0f;
    int32_t volumeDb = 0;
    float duration = -1.0f;
    int32_t startArgument = 0;
    Orvex::RenderCore::Texture* texture = nullptr; // owned
    plat::MovieCreateParams creation{};            // work buffer owned
    plat::MovieHandle handle = 0;
    plat::MovieFrame frame{};
    std::string fileName;
    const void* memoryData = nullptr;
    int32_t memorySize = 0;
    int32_t framesWritten = 0;

  private:
    bool Prepare(const void* head, size_t headSize, const MovieOpenSettings* settings, const char* what);
};

class MovieSystem {
  public:
    MovieSystem();
    virtual ~MovieSystem();
    MovieSystem(const MovieSystem&) = delete;
    MovieSystem& operator=(const MovieSystem&) = delete;

    // One more user of the audio kit (set up when it is not); the first movie user initialises
    // the movie kit. True when movies can play.
    virtual bool Initialize(plat::InstanceId instance, plat::WindowId window);
    // Releases every player; the last users finish the movie kit and the audio kit.
    virtual void Shutdown();
    // Once per frame: the shared server step and every player's frame fetch.
    virtual void Update();
    // Null when the audio kit is not set up.
    virtual MoviePlayer* CreatePlayer();
    // Marks the player for release at the next Update; false when it is not one of this system's.
    virtual bool ReleasePlayer(MoviePlayer* player);

    bool Owns(MoviePlayer* player) const { return players.count(player) != 0; }
    void RemoveNow(MoviePlayer* player);

    int32_t lastTick;
    std::map<MoviePlayer*, uint8_t> players; // player -> release mark
    float displayRate = 60.0f;
    bool initialised = false; // counted as a kit user
};

MovieSystem* MovieSystemCreate();
// Users of the movie kit.
extern int32_t MovieKitUsers;
