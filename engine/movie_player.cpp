// Movie players and the movie system.
#include "engine/movie_player.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/file_stream.h"
#include "engine/log.h"
#include "engine/render_device.h"
#include "engine/stream_sound.h"

using Orvex::RenderCore::Texture;

namespace {

const char kLogModule[] = "Movie";
constexpr int32_t kUsageDynamic = 4;

plat::MovieKit& Kit() {
    return plat::MovieKitInstance();
}

// Returns tenths of a decibel and stores the clamped volume in kept. The decibels are cut to whole
// numbers first: 0.5 is about -6.02 dB, becomes -6 and returns -60.
int32_t VolumeToTenths(float v, float* kept) {
    if (v >= 1.0f) {
        *kept = 1.0f;
        return 0;
    }
    // Written as a negated comparison so that NaN also lands here and becomes silence instead of
    // reaching log10.
    if (!(v > 0.0f)) {
        *kept = 0.0f;
        return -960;
    }
    *kept = v;
    float db = std::trunc(20.0f * std::log10(v)); // single precision: 0.001 is -60 dB
    // Quiet volumes share the floor used for silence: 0.00001 is about -100 dB and returns -960,
    // though kept still holds the small value.
    if (db < -96.0f) return -960;
    return (int32_t)db * 10;
}

int32_t KitStreamType(int32_t type) {
    switch (type) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 5;
    default:
        return 0;
    }
}

} // namespace

int32_t MovieKitUsers = 0;

// ---- Movie player ----------------------------------------------------------------------------

MoviePlayer::~MoviePlayer() {
    Close();
}

// Only sets fields and frees nothing, so a player that holds a texture or a work buffer must go
// through Close first. CreatePlayer calls it on a new player, which owns neither yet.
void MoviePlayer::Reset() {
    texture = nullptr;
    framesWritten = 0;
    creation = plat::MovieCreateParams{};
    volume = 1.0f;
    volumeDb = 0;
    duration = -1.0f;
    status = MOVIE_CLOSED;
    fileName.clear();
    memoryData = nullptr;
    memorySize = 0;
}

void MoviePlayer::CloseAndFree() {
    Close();
}

// Shared second half of Open and OpenMemory. Both call Close first, so handle is 0 on entry and
// the test after Create can tell failure from success. A bad header leaves MOVIE_ERROR; a missing
// handle leaves the MOVIE_CLOSED that Close had set.
bool MoviePlayer::Prepare(const void* head, size_t headSize, const MovieOpenSettings* settings,
                          const char* what) {
    plat::MovieHeader header;
    if (!plat::MovieHeaderParse(head, headSize, &header)) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "not a movie (short or bad header): %s", what);
        status = MOVIE_ERROR;
        return false;
    }
    // The rate is in thousandths of a frame per second and the result in milliseconds: 300 frames
    // at 30000 give 300 * 1000000 / 30000 = 10000.
    duration = (float)((double)header.frames * 1000000.0 / header.rateMilli);
    creation = plat::MovieCreateParams{};
    if (settings) {
        creation.streamType = KitStreamType(settings->type);
        creation.maxBitRate = settings->maxBitRate;
        creation.maxWidth = settings->maxWidth;
        creation.maxHeight = settings->maxHeight;
        creation.frameCount = settings->frameCount;
    } else {
        creation.streamType = 1;
        creation.maxBitRate = 24000000;
        creation.maxWidth = 1024;
        creation.maxHeight = 768;
        creation.frameCount = 3;
    }
    creation.flag = 1;
    int32_t size = Kit().WorkSize(creation);
    if (size > 0) {
        creation.work = new (std::nothrow) uint8_t[(size_t)size];
        creation.workSize = creation.work ? size : 0;
    }
    // A work size of 0 or less and a failed allocation both leave work null, so Create is skipped
    // and the failure branch below handles these cases together with a refused handle.
    if (creation.work) handle = Kit().Create(creation);
    if (!handle) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "no movie handle for %s (%dx%d, %d frames)", what,
                       creation.maxWidth, creation.maxHeight, creation.frameCount);
        delete[](uint8_t*) creation.work;
        creation = plat::MovieCreateParams{};
        return false;
    }
    // Each successful open goes back to full volume, so SetVolume has to be called after opening
    // to have an effect on the new movie.
    volume = 1.0f;
    volumeDb = 0;
    status = MOVIE_OPENED;
    return true;
}

// Only the first kMovieHeaderReadBytes at most are read here, to check the header, and the file is
// closed again. Start hands the kit the stored name, so the file must still be reachable then.
bool MoviePlayer::Open(const char* name, const MovieOpenSettings* settings) {
    Close();
    fileName = name ? name : "";
    FileStream file;
    if (!name || !file.Open(name, FILE_OPEN_READ)) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "movie file cannot be opened: %s", fileName.c_str());
        return false;
    }
    std::vector<uint8_t> head((size_t)kMovieHeaderReadBytes);
    uint32_t got = 0;
    file.Read(head.data(), (uint32_t)head.size(), &got);
    file.Close();
    return Prepare(head.data(), got, settings, fileName.c_str());
}

bool MoviePlayer::OpenMemory(const void* data, int32_t size, const MovieOpenSettings* settings) {
    Close();
    if (!data || size <= 0) return false;
    // A non-null memoryData is what makes Start choose the memory source over the file name, so it
    // is cleared again when Prepare fails.
    memoryData = data;
    memorySize = size;
    if (Prepare(data, (size_t)(size < kMovieHeaderReadBytes ? size : kMovieHeaderReadBytes), settings,
                "memory"))
        return true;
    memoryData = nullptr;
    memorySize = 0;
    return false;
}

void MoviePlayer::Close() {
    fileName.clear();
    memoryData = nullptr;
    memorySize = 0;
    delete texture;
    texture = nullptr;
    framesWritten = 0;
    // The handle goes before the work buffer, because the kit was given that buffer at Create.
    // Clearing both afterwards lets Close run again without freeing anything twice.
    if (handle) Kit().Destroy(handle);
    handle = 0;
    delete[](uint8_t*) creation.work;
    creation = plat::MovieCreateParams{};
    frame = plat::MovieFrame{};
    status = MOVIE_CLOSED;
}

// Needs an opened player but not a fresh one: Update calls it again to loop a movie that has
// ended.
bool MoviePlayer::Start(int32_t argument) {
    if (!handle || status == MOVIE_CLOSED) return false;
    startArgument = argument;
    if (memoryData)
        Kit().StartMemory(handle, memoryData, (size_t)memorySize);
    else
        Kit().StartFile(handle, fileName.c_str());
    // Sends the stored volume on every start, so a value set before Start or before a loop restart
    // applies to this run.
    Kit().VolumeSet(handle, volumeDb);
    status = MOVIE_PLAYING;
    return true;
}

// Only a playing movie can be paused and only a paused one resumed, so a stray call after Stop
// leaves the status as it is.
void MoviePlayer::Pause() {
    if (status != MOVIE_PLAYING) return;
    Kit().Pause(handle, true);
    status = MOVIE_PAUSED;
}

void MoviePlayer::Resume() {
    if (status != MOVIE_PAUSED) return;
    Kit().Pause(handle, false);
    status = MOVIE_PLAYING;
}

void MoviePlayer::Stop() {
    if (handle) Kit().Stop(handle);
    status = MOVIE_STOPPED;
}

// While the stored status is playing, the kit is asked directly, so an end or error shows up
// before Update has recorded it. The stored status is not changed here.
int32_t MoviePlayer::GetStatus() {
    if (status != MOVIE_PLAYING || !handle) return status;
    switch (Kit().State(handle)) {
    case plat::MovieState::Ended:
        // With argument 1 the next Update restarts the movie, so the short gap at its end is
        // reported as playing.
        return startArgument == 1 ? MOVIE_PLAYING : MOVIE_ENDED;
    case plat::MovieState::Error:
        return MOVIE_ERROR;
    default:
        return MOVIE_PLAYING;
    }
}

int32_t MoviePlayer::GetStartArgument() {
    return startArgument;
}

float MoviePlayer::GetTime() {
    if (!handle) return 0.0f;
    int64_t count = 0;
    int32_t unit = 0;
    Kit().Time(handle, &count, &unit);
    if (unit <= 0) return 0.0f;
    // The kit reports a count and its units per second: 96000 at 48000 gives 2000 ms. The result
    // is then capped at the duration from the header.
    float t = (float)((double)count * 1000.0 / unit);
    if (duration >= 0.0f && duration < t) return duration;
    return t;
}

float MoviePlayer::GetDuration() {
    return status == MOVIE_CLOSED ? -1.0f : duration;
}

float MoviePlayer::GetVolume() {
    return volume;
}

void MoviePlayer::SetVolume(float v) {
    volumeDb = VolumeToTenths(v, &volume);
    if (handle) Kit().VolumeSet(handle, volumeDb);
}

Texture* MoviePlayer::GetFrameTexture() {
    return framesWritten >= 2 ? texture : nullptr;
}

void MoviePlayer::SetAudioChannel(int32_t channel) {
    if (handle) Kit().AudioChannelSet(handle, channel);
}

void MoviePlayer::Update() {
    if (!handle) return;
    plat::MovieKit& kit = Kit();
    plat::MovieState state = kit.State(handle);
    if (state == plat::MovieState::Ended) {
        if (startArgument & MOVIE_START_LOOP)
            Start(startArgument);
        else
            status = MOVIE_ENDED;
    } else if (state == plat::MovieState::Error) {
        status = MOVIE_ERROR;
    }
    // Runs after the state check, so a picture that is ready is still taken in the same call that
    // records the end.
    if (kit.FrameGet(handle, &frame)) {
        // The texture is made on the first picture, since only then is the size known. If that
        // fails it stays null and the next picture tries again.
        if (!texture) {
            texture = new (std::nothrow) Texture();
            if (texture && (frame.width <= 0 || frame.height <= 0 ||
                            !texture->Create(1, frame.width, frame.height, 1, Orvex::RenderCore::FMT_X8R8G8B8,
                                             1, Orvex::RenderCore::POOL_DEFAULT, kUsageDynamic))) {
                delete texture;
                texture = nullptr;
            }
        }
        if (texture) {
            uint8_t* bits = nullptr;
            int32_t pitch = 0;
            bool locked = texture->Lock(0, &bits, &pitch, nullptr, Orvex::RenderCore::LOCK_DISCARD);
            if (locked) kit.FrameConvert(handle, bits, pitch, texture->width, texture->height);
            // The picture is given back even when the lock failed; framesWritten counts only
            // pictures that were really converted, which is what GetFrameTexture relies on.
            kit.FrameRelease(handle);
            if (locked) {
                texture->Unlock();
                ++framesWritten;
            }
        }
    }
    kit.FrameDone(handle);
}

// ---- Movie system ----------------------------------------------------------------------------

MovieSystem::MovieSystem() : lastTick(KitServerTick) {}

// Empties the map without deleting the players. Shutdown is what stops and deletes them and gives
// back the kit users, so it must run first.
MovieSystem::~MovieSystem() {
    players.clear();
}

MovieSystem* MovieSystemCreate() {
    return new (std::nothrow) MovieSystem();
}

bool MovieSystem::Initialize(plat::InstanceId, plat::WindowId window) {
    // A repeated call adds no second user; it only answers whether both kits are up.
    if (initialised) return AdxIsSetup() && Kit().IsInit();
    initialised = true;
    bool kit = KitUserAdd(window);
    // The user is counted even when the audio kit failed, so that the decrement in Shutdown
    // matches.
    if (++MovieKitUsers == 1) Kit().Init(displayRate, 1, 1, 0);
    return kit;
}

// The pointer is only looked up until it is known to be one of this system's, so a foreign one is
// ignored without being touched. The player is deleted here and the caller's pointer is dead
// afterwards.
void MovieSystem::RemoveNow(MoviePlayer* player) {
    auto it = players.find(player);
    if (it == players.end()) return;
    players.erase(it);
    player->Stop();
    player->Close();
    delete player;
}

void MovieSystem::Shutdown() {
    // Players go first because closing them destroys kit handles, which must happen before the kit
    // is finished.
    while (!players.empty())
        RemoveNow(players.begin()->first);
    if (!initialised) return;
    initialised = false;
    if (MovieKitUsers > 0 && --MovieKitUsers == 0) Kit().Finish();
    KitUserRemove();
}

void MovieSystem::Update() {
    KitServerStep(&lastTick);
    for (auto it = players.begin(); it != players.end();) {
        MoviePlayer* p = it->first;
        // Advanced before anything can remove p: erasing a map entry invalidates only the
        // iterators to that entry, so the loop can go on.
        ++it;
        if (players[p]) {
            RemoveNow(p);
            continue;
        }
        p->Update();
        // With the auto-release bit an ended movie is deleted without a ReleasePlayer call, so a
        // caller that keeps the pointer should ask Owns before using it.
        if (p->GetStatus() == MOVIE_ENDED && (p->GetStartArgument() & MOVIE_START_AUTO_RELEASE)) RemoveNow(p);
    }
}

MoviePlayer* MovieSystem::CreatePlayer() {
    if (!AdxIsSetup()) return nullptr;
    MoviePlayer* p = new (std::nothrow) MoviePlayer();
    if (!p) return nullptr;
    p->Reset();
    players[p] = 0;
    return p;
}

// Only sets the mark. The player stays usable until the next Update, which removes it before
// fetching a picture, or until Shutdown.
bool MovieSystem::ReleasePlayer(MoviePlayer* player) {
    auto it = players.find(player);
    if (it == players.end()) return false;
    it->second = 1;
    return true;
}
