// The stream-sound system and its stream players over the audio kit.
#include "engine/stream_sound.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/file_stream.h"
#include "engine/log.h"
#include "engine/trunc_clamp.h"

namespace {

const char kLogModule[] = "StreamSound";

plat::StreamKit& Kit() {
    return plat::StreamKitInstance();
}

// Turns NaN and infinities into 0 so that the distance and pan arithmetic below works on real
// numbers only.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// Volume 0..1 as tenths of a decibel: 1 or more 0, 0 or less (or NaN) -960, else
// trunc(trunc(20 log10 v) x 10), kept within -960..0.
int32_t VolumeToTenths(float v, float* kept) {
    // For example 0.5 is about -6.02 dB, cut to -6 and returned as -60, so levels move in whole
    // decibels. 0.00001 falls below the floor and is returned as -960.
    if (v >= 1.0f) {
        *kept = 1.0f;
        return 0;
    }
    // Written as a negated test so that NaN, which fails every comparison, also ends up as silence
    // and never reaches the logarithm.
    if (!(v > 0.0f)) {
        *kept = 0.0f;
        return -960;
    }
    *kept = v;
    int32_t db = TruncClamp(20.0f * std::log10(v), -1000, 0); // single precision: 0.001 is -60 dB
    return db * 10 < -960 ? -960 : db * 10;
}

// Reads the header part of a stream file; false when the file does not open.
bool ReadHead(const char* name, std::vector<uint8_t>* out) {
    FileStream file;
    if (!name || !file.Open(name, FILE_OPEN_READ)) return false;
    out->assign((size_t)kStreamHeaderReadBytes, 0);
    uint32_t got = 0;
    file.Read(out->data(), (uint32_t)out->size(), &got);
    // Shrinks the buffer to the bytes really read, so the header parser never takes the zero
    // filling for file content. An empty file still returns true and is left for the parser to
    // judge.
    out->resize(got);
    file.Close();
    return true;
}

} // namespace

// ---- Kit set-up ------------------------------------------------------------------------------

int32_t KitServerTick = 0;
int32_t KitUsers = 0;

// Does nothing when the kit is already set up, so each new user may call it. A failed attempt
// leaves the kit not set up, and a later user's call tries again.
bool AdxSetup(plat::WindowId window) {
    plat::StreamKit& kit = Kit();
    if (kit.IsSetup()) return true;
    if (!kit.DeviceOpen(window)) {
        plat::SleepMs(0);
        if (!kit.DeviceOpen(window)) {
            EngineLogWrite(LOG_ERROR, kLogModule, "no sound device; streams and movies stay silent");
            plat::MessageBoxShow(window, "DirectSound Create Failed!", "Error", plat::MessageButtons::Ok,
                                 plat::MessageIcon::None);
            return false;
        }
    }
    // Asks for 48000 Hz first and falls back to 44100 Hz when the device answers with another
    // rate.
    int32_t rate = kit.DeviceFormatSet(2, 48000, 16);
    if (rate != 48000) kit.DeviceFormatSet(2, 44100, 16);
    if (!kit.Setup(".\\")) {
        EngineLogWrite(LOG_ERROR, kLogModule, "the stream kit could not be set up");
        // The device is already open here, so it is closed again before failing; AdxShutdown would
        // not do it, since it returns early while the kit is not set up.
        kit.DeviceClose();
        return false;
    }
    return true;
}

void AdxShutdown() {
    plat::StreamKit& kit = Kit();
    if (!kit.IsSetup()) return;
    kit.Shutdown();
    kit.DeviceClose();
}

bool AdxIsSetup() {
    return Kit().IsSetup();
}

bool KitUserAdd(plat::WindowId window) {
    // The user is counted even when the set-up fails, so each add must still be paired with one
    // KitUserRemove.
    ++KitUsers;
    return AdxSetup(window);
}

void KitUserRemove() {
    // Keeps an unmatched remove from driving the count below zero, which would upset the balance
    // for later users.
    if (KitUsers <= 0) return;
    if (--KitUsers == 0) AdxShutdown();
}

void KitServerStep(int32_t* lastSeen) {
    if (!AdxIsSetup()) return;
    // With the shared tick at 5 and two systems that both last saw 5, the first call runs the
    // servers and moves the tick to 6. The second finds 5 against 6, skips the run and only
    // catches up. So two systems stepping once per frame run the servers once per frame, whichever
    // comes first.
    if (*lastSeen == KitServerTick) {
        Kit().ServerStep();
        plat::MovieKit& movies = plat::MovieKitInstance();
        if (movies.IsInit()) movies.ServerStep();
        ++KitServerTick;
    }
    *lastSeen = KitServerTick;
}

// ---- Stream player ---------------------------------------------------------------------------

StreamPlayer::~StreamPlayer() {
    // Close comes before the delete because the kit handle was created over the work buffer and
    // must be destroyed while that memory still exists.
    Close();
    delete[] work;
}

// Restores the start values only; it releases neither handle nor buffer, so it suits a new player,
// as the system's create methods use it.
void StreamPlayer::Reset() {
    status = STREAM_CLOSED;
    duration = -1.0f;
    volume = 1.0f;
    volumeDb = 0;
    pan = 0.0f;
    positional = 0;
    attenuation = 0;
    minDistance = 1.0f;
    maxDistance = 1.0e9f;
    rollOff = 1.0f;
}

void StreamPlayer::CloseAndFree() {
    Close();
    delete[] work;
    work = nullptr;
    workSize = 0;
}

// Makes the kit handle on demand and returns true at once when there is one. False means that the
// buffer could not be allocated or the kit gave no handle; a later call may try again.
bool StreamPlayer::HandleMake() {
    if (handle) return true;
    int32_t size = positional ? kStreamWorkPositional : kStreamWorkStereo;
    // A buffer kept from an earlier open is reused only if its size fits the present channel
    // count. No handle exists at this point, so nothing still plays through the old buffer.
    if (work && workSize != size) {
        delete[] work;
        work = nullptr;
    }
    if (!work) {
        work = new (std::nothrow) uint8_t[(size_t)size];
        if (!work) return false;
        workSize = size;
    }
    handle = Kit().Create(positional ? 1 : 2, work, (size_t)workSize);
    // A new handle knows nothing of the volume set while there was none, so it is sent now.
    if (handle) VolumeSend();
    return handle != 0;
}

bool StreamPlayer::Open(const char* name, const StreamOpenSettings* settings, int32_t headerKnown) {
    // Closing first also destroys the old handle, so the next one is made with the channel count
    // that the new positional setting calls for.
    Close();
    positional = settings && settings->positional != 0 ? 1 : 0;
    fileName = name ? name : "";
    // With a non-zero headerKnown the file is not touched here: a missing file goes unnoticed, and
    // the duration stays -1 until Update gets it from the kit.
    if (headerKnown == 0) {
        std::vector<uint8_t> head;
        if (!ReadHead(name, &head)) {
            EngineLogWrite(LOG_WARNING_2, kLogModule, "stream file cannot be opened: %s", fileName.c_str());
            return false;
        }
        plat::StreamHeader header;
        if (!plat::StreamHeaderParse(head.data(), head.size(), &header)) {
            EngineLogWrite(LOG_WARNING_2, kLogModule, "not a stream file (short or bad header): %s",
                           fileName.c_str());
            status = STREAM_ERROR;
            return false;
        }
        // Samples over rate, in milliseconds: 96000 samples at 48000 Hz give 2000. A rate of zero
        // leaves the duration unknown instead of dividing by it.
        duration = header.sampleRate ? (float)((double)header.samples * 1000.0 / header.sampleRate) : -1.0f;
    }
    return OpenedFinish();
}

bool StreamPlayer::OpenMemory(const void* data, int32_t size, const StreamOpenSettings* settings) {
    Close();
    positional = settings && settings->positional != 0 ? 1 : 0;
    if (!data || size <= 0) return false;
    memoryData = data;
    memorySize = size;
    plat::StreamHeader header;
    // Offers the parser no more than the block holds, and no more than would be read from a file.
    size_t head = (size_t)(size < kStreamHeaderReadBytes ? size : kStreamHeaderReadBytes);
    if (!plat::StreamHeaderParse(data, head, &header)) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "not a stream in memory (short or bad header, %d bytes)",
                       size);
        // Forgets the caller's block on failure, so the player keeps no pointer to memory the
        // caller may now free.
        memoryData = nullptr;
        memorySize = 0;
        status = STREAM_ERROR;
        return false;
    }
    duration = header.sampleRate ? (float)((double)header.samples * 1000.0 / header.sampleRate) : -1.0f;
    return OpenedFinish();
}

bool StreamPlayer::OpenedFinish() {
    // The result is ignored on purpose of the flow: an open succeeds without a handle, and Start
    // calls HandleMake again.
    HandleMake();
    status = STREAM_OPENED;
    pan = 0.0f;
    volume = 1.0f;
    attenuation = 0;
    volumeDb = 0;
    if (handle) VolumeSend();
    return true;
}

// Keeps the work buffer for the next open; CloseAndFree or the destructor gives it back. The
// closed status is set last because Stop leaves the player as stopped.
void StreamPlayer::Close() {
    fileName.clear();
    duration = -1.0f;
    memoryData = nullptr;
    memorySize = 0;
    if (handle) {
        Stop();
        Kit().Destroy(handle);
        handle = 0;
    }
    status = STREAM_CLOSED;
}

bool StreamPlayer::Start(int32_t argument) {
    if (!HandleMake()) return false;
    if (status == STREAM_CLOSED) return false;
    startArgument = argument;
    // A memory block takes precedence over the file name. The loop bit is not passed for it;
    // Update restarts such a stream when its playback ends.
    if (memoryData)
        Kit().StartMemory(handle, memoryData, (size_t)memorySize);
    else
        Kit().StartFile(handle, fileName.c_str(), (argument & STREAM_START_LOOP) != 0);
    status = STREAM_STARTING;
    return true;
}

void StreamPlayer::Pause() {
    if (status != STREAM_STARTING && status != STREAM_PLAYING) return;
    if (handle) Kit().Pause(handle, true);
    status = STREAM_PAUSED;
}

void StreamPlayer::Resume() {
    if (status != STREAM_PAUSED) return;
    if (handle) Kit().Pause(handle, false);
    // A player paused while still starting also becomes playing here; the next Update sets it back
    // to starting if the kit is still preparing.
    status = STREAM_PLAYING;
}

void StreamPlayer::Stop() {
    if (handle) Kit().Stop(handle);
    status = STREAM_STOPPED;
}

// Combines the stored status with the kit's state without changing either. The kit is asked only
// while starting or playing, so opened, stopped and paused hold until a method changes them.
int32_t StreamPlayer::MappedStatus() {
    if ((status != STREAM_STARTING && status != STREAM_PLAYING) || !handle) return status;
    switch (Kit().State(handle)) {
    case plat::StreamState::DecodingHeader:
    case plat::StreamState::Preparing:
        return STREAM_STARTING;
    case plat::StreamState::Playing:
    case plat::StreamState::DecodeEnded:
        return STREAM_PLAYING;
    case plat::StreamState::PlaybackEnded:
        // A looping stream never reports its end, since Update is about to start it again.
        return (startArgument & STREAM_START_LOOP) ? STREAM_PLAYING : STREAM_ENDED;
    case plat::StreamState::Error:
        return STREAM_ERROR;
    default:
        return status;
    }
}

int32_t StreamPlayer::GetStatus() {
    return MappedStatus();
}

void StreamPlayer::Update() {
    if ((status != STREAM_STARTING && status != STREAM_PLAYING) || !handle) return;
    // The state is read before the status is mapped, because a looping stream at its end maps to
    // playing and only the raw state shows that a restart is due.
    plat::StreamState state = Kit().State(handle);
    status = MappedStatus();
    if (state == plat::StreamState::Playing && duration == -1.0f) {
        int32_t samples = 0, rate = 0;
        if (Kit().Format(handle, &samples, &rate) && rate > 0)
            duration = (float)((double)samples * 1000.0 / rate);
    }
    if (state == plat::StreamState::PlaybackEnded && (startArgument & STREAM_START_LOOP))
        Start(startArgument);
}

float StreamPlayer::GetTime() {
    if (!handle) return 0.0f;
    // The kit's count is scaled by ten to get milliseconds, so 250 becomes 2500. A known duration
    // caps the result.
    float t = (float)Kit().Time(handle) * 10.0f;
    if (duration >= 0.0f && t > duration) return duration;
    return t;
}

float StreamPlayer::GetDuration() {
    if (status == STREAM_CLOSED) return -1.0f;
    if (duration >= 0.0f) return duration;
    // Before playback an unknown length is reported as a very large one, so a caller comparing
    // time with duration does not take the stream for finished.
    if (status == STREAM_OPENED || status == STREAM_STARTING) return 1000000.0f;
    int32_t samples = 0, rate = 0;
    if (handle && Kit().Format(handle, &samples, &rate) && rate > 0)
        return (float)((double)samples * 1000.0 / rate);
    return -1.0f;
}

float StreamPlayer::GetVolume() {
    return volume;
}

void StreamPlayer::VolumeSend() {
    if (!handle) return;
    // Volume and distance add up in tenths of a decibel: -600 and -500 make -1100, which is sent
    // as -960. Distance counts for positional players only.
    int32_t sum = volumeDb + (positional ? attenuation : 0);
    if (sum < -960) sum = -960;
    if (sum > 0) sum = 0;
    Kit().VolumeSet(handle, sum);
}

void StreamPlayer::SetVolume(float v) {
    volumeDb = VolumeToTenths(v, &volume);
    VolumeSend();
}

void StreamPlayer::SetPan(float x) {
    x = Finite(x);
    // Maps -1..1 to whole steps of -15..15: 0.5 gives 7.5, cut to 7. GetPan still returns 0.5,
    // since the stored value is not rounded.
    int32_t p = TruncClamp((double)x * 15.0, -1000, 1000);
    if (p < -15) {
        p = -15;
        pan = -1.0f;
    } else if (p > 15) {
        p = 15;
        pan = 1.0f;
    } else {
        pan = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    }
    if (handle) Kit().ChannelPanSet(handle, 0, p);
}

float StreamPlayer::GetPan() {
    return pan;
}

void StreamPlayer::SetPitch(float ratio) {
    if (!handle) return;
    if (ratio == 1.0f) {
        Kit().PitchSet(handle, 0, 0);
        return;
    }
    if (!(ratio > 0.0f) || !std::isfinite(ratio)) {
        EngineLogWrite(LOG_WARNING_1, kLogModule, "pitch ratio %g ignored", (double)ratio);
        return;
    }
    // Computes one number in hundredths and splits it: a ratio of 2 gives 1204, sent as 12 and 4.
    // For 0.5 both parts are negative, -12 and -4, as division truncates toward zero.
    int32_t n = TruncClamp(std::log10((double)ratio) * 40.0 * 100.0, -1000000, 1000000);
    Kit().PitchSet(handle, n / 100, n % 100);
}

// Folds height into the horizontal plane: the direction comes from x and z, the length from all
// three axes. For (3, 12, 4) h is 5 and d is 13, so u is 7.8 and w is 10.4. With a roll-off of 1
// the attenuation is -35.
bool StreamPlayer::SetPosition(float x, float y, float z) {
    if (!positional) return false;
    double dx = Finite(x), dy = Finite(y), dz = Finite(z);
    double h = std::sqrt(dx * dx + dz * dz);
    double d = std::sqrt(dy * dy + dx * dx + dz * dz);
    double u = 0.0, w = dy;
    // A source straight above or below has no horizontal direction and would divide by zero; its
    // height then stands in as w.
    if (h > 0.000001) {
        u = d * dx / h;
        w = d * dz / h;
    }
    double a = std::sqrt(u * u + w * w);
    // The maximum is applied last, so it wins if the two limits cross.
    if (a < minDistance) a = minDistance;
    if (a > maxDistance) a = maxDistance;
    attenuation = TruncClamp(a * -2.71828 * rollOff, -1000000, 1000000);
    VolumeSend();
    if (handle) Kit().PanXZSet(handle, TruncClamp(u, -128, 128), TruncClamp(w, -128, 128));
    return true;
}

bool StreamPlayer::SetMinDistance(float distance) {
    if (!positional) return false;
    minDistance = Finite(distance);
    return true;
}

bool StreamPlayer::SetMaxDistance(float distance) {
    if (!positional) return false;
    maxDistance = Finite(distance);
    return true;
}

bool StreamPlayer::SetRollOff(float factor) {
    if (!positional) return false;
    rollOff = Finite(factor);
    return true;
}

int32_t StreamPlayer::GetStartArgument() {
    return startArgument;
}

// ---- Stream-sound system ---------------------------------------------------------------------

AdxSystem::AdxSystem() : lastTick(KitServerTick) {}

AdxSystem::~AdxSystem() {
    players.clear();
}

AdxSystem* AdxSystemCreate() {
    return new (std::nothrow) AdxSystem();
}

bool AdxSystem::Initialize(plat::InstanceId, plat::WindowId window) {
    if (initialised) return AdxIsSetup();
    initialised = true;
    return KitUserAdd(window);
}

// Looks the pointer up before using it, so one that is no longer in the map is ignored without
// being dereferenced. Pointers held elsewhere dangle afterwards.
void AdxSystem::RemoveNow(StreamPlayer* player) {
    auto it = players.find(player);
    if (it == players.end()) return;
    players.erase(it);
    player->Stop();
    player->Close();
    delete player;
}

void AdxSystem::Shutdown() {
    // Players go first, because their handles must be destroyed before the last user's removal
    // shuts the kit down. Each RemoveNow erases its entry, which ends the loop.
    while (!players.empty())
        RemoveNow(players.begin()->first);
    if (initialised) {
        // Cleared so that a second Shutdown does not remove another system's use of the kit.
        initialised = false;
        KitUserRemove();
    }
}

void AdxSystem::Update() {
    ++updates;
    // The server runs before the players' steps, so they read the state it has just produced.
    KitServerStep(&lastTick);
    for (auto it = players.begin(); it != players.end();) {
        StreamPlayer* p = it->first;
        ++it; // removal below leaves this iterator valid
        // A marked player is deleted without a further step.
        if (players[p]) {
            RemoveNow(p);
            continue;
        }
        p->Update();
        // A player started with both bits, argument 3, is not released here, because a looping
        // stream never reaches the ended status.
        if (p->GetStatus() == STREAM_ENDED && (p->GetStartArgument() & STREAM_START_AUTO_RELEASE))
            RemoveNow(p);
    }
}

StreamPlayer* AdxSystem::Keep(StreamPlayer* player) {
    players[player] = 0;
    return player;
}

// Open reads the header at once, so a missing or unreadable file gives null here and no player
// enters the map.
StreamPlayer* AdxSystem::CreatePlayer(const char* fileName, const StreamOpenSettings* settings) {
    if (!AdxIsSetup()) return nullptr;
    StreamPlayer* p = new (std::nothrow) StreamPlayer();
    if (!p) return nullptr;
    p->Reset();
    if (!p->Open(fileName, settings, 0)) {
        p->Close();
        delete p;
        return nullptr;
    }
    return Keep(p);
}

// The player starts out closed: the caller has to open it before Start can succeed. The system
// owns it all the same.
StreamPlayer* AdxSystem::CreateEmptyPlayer() {
    if (!AdxIsSetup()) return nullptr;
    StreamPlayer* p = new (std::nothrow) StreamPlayer();
    if (!p) return nullptr;
    p->Reset();
    return Keep(p);
}

// The block is not copied here: it must outlive the player's use of it, which may last until the
// Update after ReleasePlayer.
StreamPlayer* AdxSystem::CreatePlayerFromMemory(const void* data, int32_t size,
                                                const StreamOpenSettings* settings) {
    if (!AdxIsSetup()) return nullptr;
    StreamPlayer* p = new (std::nothrow) StreamPlayer();
    if (!p) return nullptr;
    p->Reset();
    if (!p->OpenMemory(data, size, settings)) {
        p->Close();
        delete p;
        return nullptr;
    }
    return Keep(p);
}

bool AdxSystem::ReleasePlayer(StreamPlayer* player) {
    auto it = players.find(player);
    if (it == players.end()) return false;
    // Only marks, so the pointer stays valid until Update, Shutdown or RemoveNow deletes the
    // player. Marking twice changes nothing.
    it->second = 1;
    return true;
}
