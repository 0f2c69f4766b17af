// The headless stream, cue-sheet and movie kits (see the header).
#include "platform/audio_headless.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "platform/record.h"

namespace plat {

namespace {

// Adds the prefix and the line end, so callers pass the bare text.
void Log(const std::string& text) {
    DebugOutput(("audio: " + text + "\n").c_str());
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
float ClampF(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
} // NaN -> hi

// Reads up to capacity bytes from offset of a file; false when it cannot be opened or read there.
bool ReadAt(const std::string& path, long offset, void* buffer, size_t capacity, size_t* got) {
    // A short read still counts as success: got tells how many bytes came, and the header check of
    // the caller refuses too few.
    std::FILE* f = fs::Open(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, offset, SEEK_SET) == 0;
    size_t n = ok ? std::fread(buffer, 1, capacity, f) : 0;
    std::fclose(f);
    if (got) *got = n;
    return ok;
}

// Keeps a read position (in source frames) within a sound of length frames: a looping sound
// starts over, any other has run out (false).
bool CursorWrap(double* cursor, uint64_t length, bool loops) {
    // A large step over a short loop can pass the end by more than one length, so whole lengths
    // come off at once: 2500.5 in a loop of 1000 frames becomes 500.5.
    if (*cursor < (double)length) return true;
    // A loop without frames has to stop here, because the wrap below divides by the length.
    if (!loops || length == 0) return false;
    *cursor -= (double)length * std::floor(*cursor / (double)length);
    if (!(*cursor >= 0.0 && *cursor < (double)length)) *cursor = 0.0; // rounding at the edge
    return true;
}

// The frame after i that interpolation reads: the first again when a looping sound ends, i
// itself at the end of any other.
uint64_t NextIndex(uint64_t i, uint64_t length, bool loops) {
    // With ten frames, i = 9 gives 0 in a loop and 9 otherwise, so the second read of an
    // interpolation stays inside the sound.
    return i + 1 < length ? i + 1 : (loops ? 0 : i);
}

// A file for reading that closes when its last holder lets go; null when it cannot be opened.
std::shared_ptr<std::FILE> OpenShared(const std::string& path) {
    std::FILE* f = path.empty() ? nullptr : fs::Open(path, "rb");
    if (!f) return nullptr;
    return std::shared_ptr<std::FILE>(f, [](std::FILE* file) { std::fclose(file); });
}

long FileSize(std::FILE* f) {
    // Leaves the file at its start again: StartFile and PartitionLoad read their headers right
    // after this call without a seek of their own.
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return size;
}

// Made at the first call of the matching Get function and deleted in AudioHeadlessReset.
HeadlessStreamKit* g_stream = nullptr;
HeadlessCueKit* g_cue = nullptr;
HeadlessMovieKit* g_movie = nullptr;

} // namespace

// ---- Stream kit ------------------------------------------------------------------------------

HeadlessStreamKit::~HeadlessStreamKit() {
    // The mix-in list holds this object's address for the output's thread. Removing it waits for a
    // block being mixed, so no call can reach the members once they are destroyed.
    SoundOutputMixInRemove(&HeadlessStreamKit::MixIn, this);
}

bool HeadlessStreamKit::DeviceOpen(WindowId) {
    {
        std::lock_guard<std::mutex> g(lock_);
        ++deviceOpenTries;
        // Counts down scripted failures: set to 2, the next two calls fail and the third opens the
        // device. A failed call adds no mix-in.
        if (deviceOpenFailures > 0) {
            --deviceOpenFailures;
            Record("audio.stream_device_open failed");
            return false;
        }
        deviceOpen_ = true;
    }
    // The streams are heard through whatever sound output runs (outside the kit's lock: the
    // output's thread takes the mix-in lock first, then the kit's).
    SoundOutputMixInAdd(&HeadlessStreamKit::MixIn, this);
    Record("audio.stream_device_open");
    return true;
}

int32_t HeadlessStreamKit::DeviceFormatSet(int32_t channels, int32_t rate, int32_t bits) {
    std::lock_guard<std::mutex> g(lock_);
    if (!deviceOpen_) return 0;
    // The device's own rate is in effect whatever rate is asked for; the request itself just shows
    // up in the record.
    rateInEffect_ = rate == deviceRate ? rate : deviceRate;
    Record("audio.stream_device_format " + std::to_string(channels) + " " + std::to_string(rate) + " " +
           std::to_string(bits));
    return rateInEffect_;
}

void HeadlessStreamKit::DeviceClose() {
    // Removed before lock_ is taken. The output's thread holds the mix-in lock while it waits for
    // lock_ in Render, so removing with lock_ held could leave both threads waiting for each
    // other.
    SoundOutputMixInRemove(&HeadlessStreamKit::MixIn, this);
    std::lock_guard<std::mutex> g(lock_);
    // Closing a closed device leaves no record. The set-up, the handles and the partitions stay
    // until Shutdown.
    if (deviceOpen_) Record("audio.stream_device_close");
    deviceOpen_ = false;
    rateInEffect_ = 0;
}

bool HeadlessStreamKit::Setup(const char* fileRoot) {
    std::lock_guard<std::mutex> g(lock_);
    if (!deviceOpen_) return false;
    // A second set-up keeps the handles and partitions there are and replaces the root.
    setup_ = true;
    fileRoot_ = fileRoot ? fileRoot : "";
    ++setups;
    Record("audio.stream_setup " + fileRoot_);
    return true;
}

void HeadlessStreamKit::Shutdown() {
    std::lock_guard<std::mutex> g(lock_);
    if (!setup_) return;
    setup_ = false;
    // Erasing the handles also closes their stream files, whose last holders they are. Ids that
    // callers still keep are simply not found any more.
    handles_.clear();
    partitions_.clear();
    Record("audio.stream_shutdown");
}

// The caller holds lock_, and uses the pointer no longer than that: another thread could erase the
// entry afterwards.
HeadlessStreamKit::Handle* HeadlessStreamKit::Find(StreamHandle handle) {
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

// Moves virtual time alone: states, samplesConsumed and passes. What is heard moves with the
// cursor in Render at the output's pace, so a stream can be told as ended here while its last
// samples are still being mixed, or the other way round.
void HeadlessStreamKit::ServerStep() {
    std::lock_guard<std::mutex> g(lock_);
    ++serverSteps;
    for (auto& [id, h] : handles_) {
        StreamInfo& s = h.info;
        // Pausing freezes the start as well: a stream paused right after its start stays in
        // DecodingHeader until it is resumed.
        if (s.paused) continue;
        switch (s.state) {
        case StreamState::DecodingHeader:
        case StreamState::Preparing:
            // The first step after a start changes the state and counts no samples. Render waits
            // for this change before it lets the stream be heard.
            s.state = StreamState::Playing;
            break;
        case StreamState::Playing:
        case StreamState::DecodeEnded: {
            // The remainder is carried so that rates not divisible by 60 keep exact time: 11025 Hz
            // gives 183 samples with 45 left over, then 184 with 30 left, and exactly 11025 after
            // 60 steps.
            uint32_t total = s.header.sampleRate + h.sampleRemainder;
            s.samplesConsumed += total / kServerStepsPerSecond;
            h.sampleRemainder = total % kServerStepsPerSecond;
            if (s.samplesConsumed >= s.header.samples) {
                if (s.looping && s.header.samples > 0) {
                    // What ran past the end counts towards the next pass: a loop of 1000 samples
                    // at 48000 Hz goes to 800, then to 1600, which is kept as 600 with one pass
                    // done.
                    s.samplesConsumed -= s.header.samples;
                    ++s.passes;
                } else {
                    // Held at the length, so Time keeps reporting the full duration after the end.
                    // A stream of no samples gets here at its first counted step, even when it was
                    // started as a loop.
                    s.samplesConsumed = s.header.samples;
                    s.state = StreamState::PlaybackEnded;
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

StreamHandle HeadlessStreamKit::Create(int32_t maxChannels, void* work, size_t workSize) {
    std::lock_guard<std::mutex> g(lock_);
    if (!setup_) return 0;
    // The work buffer is a condition of the real interface: here it is checked and its size kept
    // for Info, but nothing is written to it.
    if (!work || workSize == 0) {
        Log("a stream handle needs a work buffer");
        return 0;
    }
    StreamHandle id = next_++;
    Handle& h = handles_[id];
    h.info = StreamInfo{};
    // Zero and negative counts become 1, anything above 2 becomes 2. The output count starts out
    // the same and changes with OutputChannelsSet.
    h.info.maxChannels = maxChannels <= 1 ? 1 : 2;
    h.info.outputChannels = h.info.maxChannels;
    h.info.workSize = workSize;
    return id;
}

void HeadlessStreamKit::HeaderBufferSet(StreamHandle handle, void* buffer, size_t size) {
    std::lock_guard<std::mutex> g(lock_);
    auto found = handles_.find(handle);
    if (found == handles_.end()) return;
    // A buffer without a size, or a size without a buffer, switches the copy in Begin off. The
    // buffer stays the caller's and must outlive the handle's starts, because Begin writes to it
    // each time a header is accepted.
    found->second.headerBuffer = size ? buffer : nullptr;
    found->second.info.headerSize = buffer ? size : 0;
}

void HeadlessStreamKit::Destroy(StreamHandle handle) {
    std::lock_guard<std::mutex> g(lock_);
    // Under the lock, so Render is not in the middle of this handle. An unknown handle does
    // nothing.
    handles_.erase(handle);
}

// The common part of the three Start methods. It resets the position and the pass count but leaves
// volume, pans and pitch, which therefore carry over from stream to stream. A null header is a
// refused stream. After a good header the caller must still call Feed, which needs the header
// stored here.
void HeadlessStreamKit::Begin(Handle& h, const StreamHeader* header, const std::string& source, bool loop) {
    StreamInfo& s = h.info;
    s.source = source;
    s.paused = false;
    s.looping = loop;
    s.samplesConsumed = 0;
    s.passes = 0;
    h.sampleRemainder = 0;
    // Lets go of the former stream before anything else, so a refused start does not leave it
    // sounding.
    Feed(h, nullptr, nullptr, 0, 0);
    if (!header) {
        // With the header cleared, Format answers false and Time 0 after a refused start.
        s.header = StreamHeader{};
        s.state = StreamState::Error;
        return;
    }
    s.header = *header;
    s.state = StreamState::DecodingHeader;
    // Copied when all 16 bytes fit; a smaller buffer is left as it is and the start goes on.
    if (h.headerBuffer && s.headerSize >= kStreamHeaderBytes) {
        const std::string image = StreamHeaderImage(*header);
        std::memcpy(h.headerBuffer, image.data(), kStreamHeaderBytes);
    }
}

// Points the handle at its stored samples and puts the listening cursor at the beginning. Nothing
// is read yet: FrameAt fetches frames as they are mixed, so samples in memory must stay in place
// until the next start, the stop or the end of the handle.
void HeadlessStreamKit::Feed(Handle& h, std::shared_ptr<std::FILE> file, const uint8_t* memory,
                             uint64_t offset, uint64_t bytes) {
    const uint32_t channels = h.info.header.channels;
    h.file = std::move(file);
    h.memory = memory;
    h.dataOffset = offset;
    // Counts whole stored frames, at most the header's length: 1001 bytes of a stereo stream are
    // 250 frames. If its header says 300, the last 50 are silence. Zero channels, as before the
    // first start, gives 0 instead of a division by zero.
    h.dataFrames = channels ? std::min<uint64_t>(bytes / (2ull * channels), h.info.header.samples) : 0;
    // The buffered stretch of the former stream has to go: FrameAt looks at frame numbers alone
    // and would take the old samples for the new stream's.
    h.buffer.clear();
    h.bufferStart = h.bufferFrames = 0;
    h.cursor = 0;
    // Depends on the header's length, not on the stored frames, so a header without samples still
    // runs its full length as silence.
    h.sounding = (h.file || h.memory) && h.info.header.samples > 0;
}

void HeadlessStreamKit::StartFile(StreamHandle handle, const char* path, bool loop) {
    std::lock_guard<std::mutex> g(lock_);
    Handle* h = Find(handle);
    if (!h) return;
    std::string name = path ? path : "";
    std::shared_ptr<std::FILE> file = OpenShared(name);
    uint8_t head[kStreamHeaderBytes];
    StreamHeader header;
    long size = file ? FileSize(file.get()) : -1;
    // After a short read, got is below 16 and StreamHeaderParse refuses it without looking at the
    // unfilled rest of head.
    size_t got = file && size >= 0 ? std::fread(head, 1, sizeof head, file.get()) : 0;
    if (!file || size < 0) {
        Log("stream file missing: " + name);
        // A missing file goes through Begin too: it ends the former stream and sets the Error
        // state, which is how the owner learns of it, since the method returns nothing.
        Begin(*h, nullptr, name, loop);
    } else if (!StreamHeaderParse(head, got, &header)) {
        Log("not a stream file (short or bad header): " + name);
        Begin(*h, nullptr, name, loop);
    } else {
        Begin(*h, &header, name, loop);
        // The subtraction cannot wrap: a header was accepted, so at least 16 bytes were read from
        // the file.
        Feed(*h, file, nullptr, kStreamHeaderBytes, (uint64_t)size - kStreamHeaderBytes);
    }
}

void HeadlessStreamKit::StartMemory(StreamHandle handle, const void* data, size_t size) {
    std::lock_guard<std::mutex> g(lock_);
    Handle* h = Find(handle);
    if (!h) return;
    StreamHeader header;
    if (!StreamHeaderParse(data, size, &header)) {
        Log("not a stream in memory (short or bad header)");
        Begin(*h, nullptr, "memory", false);
    } else {
        Begin(*h, &header, "memory", false);
        // The samples are not copied. The caller keeps data alive and unchanged while the stream
        // can be heard.
        Feed(*h, nullptr, (const uint8_t*)data, kStreamHeaderBytes, size - kStreamHeaderBytes);
    }
}

void HeadlessStreamKit::StartArchived(StreamHandle handle, int32_t partition, int32_t index) {
    std::lock_guard<std::mutex> g(lock_);
    Handle* h = Find(handle);
    if (!h) return;
    std::string source = "archive " + std::to_string(partition) + " " + std::to_string(index);
    auto it = partitions_.find(partition);
    // A failed load leaves an entry as well, so finding the partition is not enough; its state has
    // to be Loaded.
    if (it == partitions_.end() || it->second.state != PartitionState::Loaded) {
        Log("no archive loaded in partition " + std::to_string(partition));
        Begin(*h, nullptr, source, false);
        return;
    }
    const Partition& p = it->second;
    if (index < 0 || (size_t)index >= p.entries.size()) {
        Log("no entry " + std::to_string(index) + " in archive " + p.path);
        Begin(*h, nullptr, source, false);
        return;
    }
    auto [offset, size] = p.entries[(size_t)index];
    // Opened anew for each start, so several clips of one archive can play together, each with its
    // own file position.
    std::shared_ptr<std::FILE> file = OpenShared(p.path);
    uint8_t head[kStreamHeaderBytes];
    size_t got = 0;
    StreamHeader header;
    // Reads no further than the entry itself. An entry shorter than a header is thus refused,
    // instead of being completed with bytes of whatever follows it in the archive.
    if (file && std::fseek(file.get(), (long)offset, SEEK_SET) == 0)
        got = std::fread(head, 1, std::min<size_t>(sizeof head, size), file.get());
    if (!file || !StreamHeaderParse(head, got, &header)) {
        Log("entry " + std::to_string(index) + " of archive " + p.path + " is not a stream");
        Begin(*h, nullptr, source, false);
        return;
    }
    Begin(*h, &header, source, false);
    // The position counts from the start of the archive: an entry at 24 has its samples from 40
    // on. The size given here ends the reading at the entry's last byte, even if its header claims
    // more.
    Feed(*h, file, nullptr, (uint64_t)offset + kStreamHeaderBytes, (uint64_t)size - kStreamHeaderBytes);
}

void HeadlessStreamKit::Stop(StreamHandle handle) {
    std::lock_guard<std::mutex> g(lock_);
    if (Handle* h = Find(handle)) {
        // The header is kept, so Format still answers for the stopped stream, while Time goes back
        // to 0. Feed releases the file and silences the handle.
        h->info.state = StreamState::Stopped;
        h->info.paused = false;
        h->info.samplesConsumed = 0;
        Feed(*h, nullptr, nullptr, 0, 0);
    }
}

void HeadlessStreamKit::Pause(StreamHandle handle, bool on) {
    std::lock_guard<std::mutex> g(lock_);
    // Does not look at the state, so a handle can be paused before it has a stream; the next start
    // clears the flag again.
    if (Handle* h = Find(handle)) h->info.paused = on;
}

StreamState HeadlessStreamKit::State(StreamHandle handle) {
    std::lock_guard<std::mutex> g(lock_);
    Handle* h = Find(handle);
    // An unknown handle looks the same as a refused stream, so a caller needs one check for both.
    return h ? h->info.state : StreamState::Error;
}

int32_t HeadlessStreamKit::Time(StreamHandle handle) {
    std::lock_guard<std::mutex> g(lock_);
    Handle* h = Find(handle);
    // The rate is 0 before the first start and after a refused one, and the line below divides by
    // it.
    if (!h || h->info.header.sampleRate == 0) return 0;
    // Multiplied first to keep the hundredths: 11025 samples at 22050 Hz give 50. Pitch does not
    // enter, as virtual time runs at the stream's own rate.
    return (int32_t)(h->info.samplesConsumed * 100 / h->info.header.sampleRate);
}

bool HeadlessStreamKit::Format(StreamHandle handle, int32_t* samples, int32_t* rate) {
    std::lock_guard<std::mutex> g(lock_);
    Handle* h = Find(handle);
    if (!h || h->info.header.sampleRate == 0) return false;
    // Fits, because StreamHeaderParse refuses lengths above 2^31 - 1.
    if (samples) *samples = (int32_t)h->info.header.samples;
    if (rate) *rate = (int32_t)h->info.header.sampleRate;
    return true;
}

void HeadlessStreamKit::OutputChannelsSet(StreamHandle handle, int32_t channels) {
    std::lock_guard<std::mutex> g(lock_);
    // With 1, Render averages both sides of a stereo stream and places the result by the pans, as
    // it does with a mono stream.
    if (Handle* h = Find(handle)) h->info.outputChannels = Clamp(channels, 1, 2);
}

void HeadlessStreamKit::VolumeSet(StreamHandle handle, int32_t tenthsDb) {
    std::lock_guard<std::mutex> g(lock_);
    // Applies from the next block that Render mixes, without waiting for a server step.
    if (Handle* h = Find(handle)) h->info.volume = Clamp(tenthsDb, -960, 0);
}

void HeadlessStreamKit::ChannelPanSet(StreamHandle handle, int32_t channel, int32_t pan) {
    std::lock_guard<std::mutex> g(lock_);
    Handle* h = Find(handle);
    // A channel other than 0 and 1 is ignored. Render places mono sound by entry 0; entry 1 is
    // kept for Info.
    if (h && channel >= 0 && channel < 2) h->info.channelPan[channel] = Clamp(pan, -15, 15);
}

void HeadlessStreamKit::PanXZSet(StreamHandle handle, int32_t x, int32_t z) {
    std::lock_guard<std::mutex> g(lock_);
    if (Handle* h = Find(handle)) {
        h->info.panX = Clamp(x, -128, 128);
        h->info.panZ = Clamp(z, -128, 128);
    }
}

void HeadlessStreamKit::PitchSet(StreamHandle handle, int32_t whole, int32_t fraction) {
    std::lock_guard<std::mutex> g(lock_);
    if (Handle* h = Find(handle)) {
        // Stored as given; Render adds the two parts up and limits the sum.
        h->info.pitchWhole = whole;
        h->info.pitchFraction = fraction;
    }
}

// Reads and checks the table of entries alone; the clips are opened one by one in StartArchived.
// Within 0..63 the outcome replaces what the partition held, so a failed load also drops an
// archive that was loaded there before.
bool HeadlessStreamKit::PartitionLoad(int32_t partition, const char* path) {
    std::lock_guard<std::mutex> g(lock_);
    // A number out of range leaves no entry behind, so PartitionStatus goes on answering None for
    // it.
    if (partition < 0 || partition > 63) {
        Log("no archive partition " + std::to_string(partition));
        return false;
    }
    Partition p;
    p.path = path ? path : "";
    // Failed until the whole table has been accepted, so the error paths below can store p as it
    // stands.
    p.state = PartitionState::Failed;
    std::FILE* f = p.path.empty() ? nullptr : fs::Open(p.path, "rb");
    if (!f) {
        Log("archive missing: " + p.path);
        partitions_[partition] = p;
        return false;
    }
    long size = FileSize(f);
    uint8_t head[8];
    bool ok = size >= 8 && std::fread(head, 1, 8, f) == 8 && std::memcmp(head, "ZAFS", 4) == 0;
    uint32_t count = ok ? (uint32_t)head[4] | ((uint32_t)head[5] << 8) | ((uint32_t)head[6] << 16) |
                              ((uint32_t)head[7] << 24)
                        : 0;
    // Computed in 64 bits and checked before any entry is read: three entries need 8 + 24 = 32
    // bytes. A count the file cannot hold is refused here and not by running into its end.
    ok = ok && count <= kArchiveMaxEntries && 8 + 8ull * count <= (unsigned long long)size;
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint8_t e[8];
        ok = std::fread(e, 1, 8, f) == 8;
        uint32_t offset =
            (uint32_t)e[0] | ((uint32_t)e[1] << 8) | ((uint32_t)e[2] << 16) | ((uint32_t)e[3] << 24);
        uint32_t length =
            (uint32_t)e[4] | ((uint32_t)e[5] << 8) | ((uint32_t)e[6] << 16) | ((uint32_t)e[7] << 24);
        // The sum is made in 64 bits, since offset and length can each come close to 2^32 and
        // would wrap. One entry outside the file refuses the whole archive.
        ok = ok && (unsigned long long)offset + length <= (unsigned long long)size;
        if (ok) p.entries.emplace_back(offset, length);
    }
    std::fclose(f);
    if (!ok) {
        Log("not a stream archive (short, bad header or entries outside the file): " + p.path);
        // Entries accepted before the bad one must not stay in a failed partition.
        p.entries.clear();
        partitions_[partition] = p;
        return false;
    }
    p.state = PartitionState::Loaded;
    partitions_[partition] = p;
    return true;
}

PartitionState HeadlessStreamKit::PartitionStatus(int32_t partition) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = partitions_.find(partition);
    return it == partitions_.end() ? PartitionState::None : it->second.state;
}

int32_t HeadlessStreamKit::PartitionEntries(int32_t partition) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = partitions_.find(partition);
    // An empty archive that loaded gives 0, which keeps it apart from the -1 of a partition
    // without one.
    if (it == partitions_.end() || it->second.state != PartitionState::Loaded) return -1;
    return (int32_t)it->second.entries.size();
}

bool HeadlessStreamKit::Info(StreamHandle handle, StreamInfo* out) {
    std::lock_guard<std::mutex> g(lock_);
    Handle* h = Find(handle);
    if (!h) return false;
    // A copy made under the lock, so the fields belong together even while the server or the
    // output runs on.
    if (out) *out = h->info;
    return true;
}

// Fetches frame i as floats from -1 to just below 1. A mono stream gives the same value on both
// sides, and channels after the second are skipped. The caller holds lock_, since the buffer of
// the handle may be refilled here.
void HeadlessStreamKit::FrameAt(Handle& h, uint64_t i, float* left, float* right) {
    *left = *right = 0.0f;
    if (i >= h.dataFrames) return; // past the stored samples: silence
    const uint32_t channels = h.info.header.channels;
    int16_t l = 0, r = 0;
    if (h.memory) {
        // A frame takes two bytes per channel: frame 10 of a four-channel stream starts 80 bytes
        // into the samples.
        const uint8_t* p = h.memory + h.dataOffset + i * 2ull * channels;
        l = (int16_t)(uint16_t)(p[0] | (p[1] << 8));
        r = channels > 1 ? (int16_t)(uint16_t)(p[2] | (p[3] << 8)) : l;
    } else if (h.file) {
        if (i < h.bufferStart || i >= h.bufferStart + h.bufferFrames) {
            // Reads the next stretch of frames from i on. One frame before i is kept too, so
            // that coming back to it at a stretch's edge (interpolation reads i and i + 1) does
            // not read the stretch again.
            constexpr uint64_t kChunkFrames = 2048;
            // For i = 5000 the stretch holds frames 4999 to 7046. The next one is read when 7047
            // is asked for and starts at 7046, so the pair 7046 and 7047 is served from it whole.
            const uint64_t first = i > 0 ? i - 1 : 0;
            const uint64_t frames = std::min<uint64_t>(kChunkFrames, h.dataFrames - first);
            const uint64_t at = h.dataOffset + first * 2ull * channels;
            h.buffer.resize((size_t)(frames * channels));
            h.bufferStart = first;
            // Stays 0 when the seek below fails, which the check after the read then turns into
            // silence.
            h.bufferFrames = 0;
            std::vector<uint8_t> raw((size_t)(frames * channels * 2));
            // fseek takes a long, which has 32 bits on some platforms, so a stretch starting
            // beyond 2 GB is not sought and ends the sound instead.
            if (at <= 0x7FFFFFFFull && std::fseek(h.file.get(), (long)at, SEEK_SET) == 0) {
                const size_t got = std::fread(raw.data(), 1, raw.size(), h.file.get());
                // Whole frames alone count; a frame cut off at the end of the file is dropped.
                h.bufferFrames = got / (2ull * channels);
            }
            for (size_t k = 0; k < (size_t)(h.bufferFrames * channels); ++k)
                h.buffer[k] = (int16_t)(uint16_t)(raw[2 * k] | (raw[2 * k + 1] << 8));
            if (i >= h.bufferStart + h.bufferFrames) {
                // Shortening dataFrames also spares further attempts: later calls for i or beyond
                // return at the top without touching the file. The start values of left and right,
                // 0, stand for this frame.
                h.dataFrames = i; // the file is shorter than it was: silence from here
                return;
            }
        }
        const int16_t* frame = &h.buffer[(size_t)((i - h.bufferStart) * channels)];
        l = frame[0];
        r = channels > 1 ? frame[1] : l;
    }
    *left = l / 32768.0f;
    *right = r / 32768.0f;
}

// A plain function for the mix-in list, which passes back the pointer that DeviceOpen registered.
void HeadlessStreamKit::MixIn(void* self, float* samples, int frames, int channels) {
    static_cast<HeadlessStreamKit*>(self)->Render(samples, frames, channels);
}

// Adds the streams to a block that may already hold other sound, so it must not clear or overwrite
// it. Runs on the output's thread and holds lock_ for the whole block, file reads included; calls
// from other threads wait that long.
void HeadlessStreamKit::Render(float* samples, int32_t frames, int32_t channels) {
    if (!samples || frames <= 0 || channels <= 0) return;
    std::lock_guard<std::mutex> g(lock_);
    for (auto& [id, h] : handles_) {
        StreamInfo& s = h.info;
        // A stream is heard from the server step that has read its header on, as a started
        // stream of the kit is: the volume and pans its owner sets right after the start apply
        // from its first sample, however the output's thread falls against the frame.
        if (s.state == StreamState::DecodingHeader || s.state == StreamState::Preparing) continue;
        // A paused stream keeps its cursor and goes on from the same place when resumed.
        if (!h.sounding || s.paused || s.header.samples == 0) continue;
        // Tenths of a decibel to a factor: -60 gives about 0.5. The lowest setting is taken as
        // full silence, not as the tiny factor the formula would give.
        const float gain = s.volume <= -960 ? 0.0f : std::pow(10.0f, (float)s.volume / 200.0f);
        // Pitch: whole and hundredths of the kit's unit, forty of which make a tenfold rate;
        // kept within a sixteenth and sixteen times the rate.
        const double units = std::clamp(s.pitchWhole * 100.0 + s.pitchFraction, -4816.0, 4816.0);
        // 12 whole units and no fraction give 10^0.3, about twice the rate.
        const double pitch = std::pow(10.0, units / 4000.0);
        // Source frames per output frame: a 24000 Hz stream at normal pitch moves on by 0.5, so
        // every second output frame falls halfway between two source frames.
        const double step = (double)s.header.sampleRate / kOutputRate * pitch;
        // A mono stream (or one sent to a single output channel, both sides mixed) is placed by
        // its channel pan and its two-axis pan; a stereo stream keeps its sides.
        const bool mono = s.header.channels == 1 || s.outputChannels == 1;
        float panL = 1.0f, panR = 1.0f;
        // Both pans add up on one axis: a channel pan of 15 is fully right, and a panX of -128
        // beside it brings the sound back to the centre. PanGains keeps the sum within -1..1.
        if (mono) PanGains(s.channelPan[0] / 15.0f + s.panX / 128.0f, &panL, &panR);
        const uint64_t length = s.header.samples;
        for (int32_t f = 0; f < frames; ++f) {
            if (!CursorWrap(&h.cursor, length, s.looping)) {
                // Ends the hearing alone; the state that the owner sees is changed by ServerStep.
                h.sounding = false;
                break;
            }
            const uint64_t i = (uint64_t)h.cursor;
            // The cursor's fraction weighs the two neighbours: at 7.25 the result is three
            // quarters of frame 7 and one quarter of frame 8.
            const float t = (float)(h.cursor - (double)i);
            float l0, r0, l1, r1;
            FrameAt(h, i, &l0, &r0);
            FrameAt(h, NextIndex(i, length, s.looping), &l1, &r1);
            float l = l0 + (l1 - l0) * t, r = r0 + (r1 - r0) * t;
            if (mono) l = r = 0.5f * (l + r);
            float* out = samples + (size_t)f * (size_t)channels;
            // Streams go to the first two channels; further ones keep what they hold. An output
            // with a single channel gets the left side.
            out[0] += l * panL * gain;
            if (channels > 1) out[1] += r * panR * gain;
            h.cursor += step;
        }
    }
}

// ---- Cue-sheet kit ---------------------------------------------------------------------------

bool HeadlessCueKit::HeapLibraryStart() {
    std::lock_guard<std::mutex> g(lock_);
    // HeapCreate refuses to work until this flag is set; ending the library clears the flag and
    // leaves existing objects alone.
    heapLibrary = true;
    return true;
}

void HeadlessCueKit::HeapLibraryEnd() {
    std::lock_guard<std::mutex> g(lock_);
    heapLibrary = false;
}

// All kinds of objects share one map and one numbering, so the kind is checked too: a sheet's id
// passed where a player is expected counts as unknown. The caller holds lock_.
HeadlessCueKit::Obj* HeadlessCueKit::Find(CueObject id, Kind kind) {
    auto it = objects_.find(id);
    return it != objects_.end() && it->second.kind == kind ? &it->second : nullptr;
}

CueObject HeadlessCueKit::HeapCreate(void* area, size_t size) {
    std::lock_guard<std::mutex> g(lock_);
    if (!heapLibrary || !area || size == 0) return 0;
    // The area is not used for storage; the size of the heap made last is kept.
    heapBytes = size;
    CueObject id = next_++;
    objects_[id] = Obj(Kind::Heap);
    return id;
}

void HeadlessCueKit::HeapDestroy(CueObject heap) {
    std::lock_guard<std::mutex> g(lock_);
    // Takes away the heap's own entry. Renderers, sheets and sound objects made with it stay until
    // each is destroyed.
    if (Find(heap, Kind::Heap)) objects_.erase(heap);
}

CueObject HeadlessCueKit::RendererCreate(CueObject heap) {
    std::lock_guard<std::mutex> g(lock_);
    if (!Find(heap, Kind::Heap)) return 0;
    CueObject id = next_++;
    objects_[id] = Obj(Kind::Renderer);
    return id;
}

void HeadlessCueKit::RendererDestroy(CueObject renderer) {
    std::lock_guard<std::mutex> g(lock_);
    // Sound objects keep the dead id as their owner. Their players fall silent, as no renderer
    // with that id is found when a block is asked for.
    if (Find(renderer, Kind::Renderer)) objects_.erase(renderer);
}

void HeadlessCueKit::RendererRender(CueObject renderer, float* samples, int32_t frames, int32_t channels) {
    std::lock_guard<std::mutex> g(lock_);
    if (!samples || frames <= 0 || channels <= 0) return;
    // Unlike the stream kit's Render, this one overwrites the block. It clears before the renderer
    // is looked up, so an unknown id yields silence and not the buffer's former contents.
    std::fill(samples, samples + (size_t)frames * (size_t)channels, 0.0f);
    if (!Find(renderer, Kind::Renderer)) return;
    framesRendered += (uint64_t)frames;
    for (auto& [id, o] : objects_) {
        if (o.kind != Kind::Player || !o.sounding || o.player.paused) continue;
        auto object = objects_.find(o.owner);
        // The way from a player to its renderer has two steps: the player's owner is a sound
        // object, whose owner is the renderer. A player whose sound object is gone is therefore
        // not mixed.
        if (object != objects_.end() && object->second.owner == renderer) Mix(o, samples, frames, channels);
    }
}

// Adds one player to the block and moves its cursor on. Needs lock_ held and p.sounding set,
// because PlayerStart sets that flag just for a cue with at least one stored sample, which makes
// the access to p.sound valid.
void HeadlessCueKit::Mix(Obj& p, float* samples, int32_t frames, int32_t channels) {
    const std::vector<int16_t>& pcm = *p.sound;
    const CuePlayerInfo& i = p.player;
    // Place on the left-right axis: the pan angle's side, as far out as the pan distance says.
    float left, right;
    // 90 degrees at distance 0.5 gives 0.5, halfway to the right. 180 degrees gives about 0, so a
    // sound straight behind is heard in the centre. Only the first pan pair takes part.
    PanGains(std::sin(i.panAngle[0] * 0.017453293f) * i.panDistance[0], &left, &right);
    left *= i.volume;
    right *= i.volume;
    // 1200 cents double the step and -1200 halve it. No rate enters, as cue samples are stored at
    // the output's 48 kHz.
    const double step = std::pow(2.0, i.pitch / 1200.0); // cents
    const size_t length = pcm.size();
    for (int32_t f = 0; f < frames; ++f) {
        if (!CursorWrap(&p.cursor, length, p.cueLoops)) {
            // The player's status is left alone: ServerStep ends it by virtual time.
            p.sounding = false;
            return;
        }
        const size_t k = (size_t)p.cursor;
        const size_t next = (size_t)NextIndex(k, length, p.cueLoops);
        const float t = (float)(p.cursor - (double)k);
        const float v = (pcm[k] + (pcm[next] - pcm[k]) * t) / 32768.0f;
        float* out = samples + (size_t)f * (size_t)channels;
        out[0] += v * left;
        if (channels > 1) out[1] += v * right;
        p.cursor += step;
    }
}

CueObject HeadlessCueKit::SoundObjectCreate(CueObject heap, const char* name, CueObject renderer) {
    std::lock_guard<std::mutex> g(lock_);
    if (!Find(heap, Kind::Heap) || !Find(renderer, Kind::Renderer)) return 0;
    CueObject id = next_++;
    Obj o(Kind::Object);
    // For a sound object the owner is its renderer; for a player it is its sound object.
    o.owner = renderer;
    objects_[id] = o;
    Record(std::string("audio.cue_object ") + (name ? name : ""));
    return id;
}

void HeadlessCueKit::SoundObjectDestroy(CueObject object) {
    std::lock_guard<std::mutex> g(lock_);
    // Players of the object stay in the map with an owner that is gone: they are no longer mixed,
    // and starting one gives Error, as CueOf finds no attached sheets.
    if (Find(object, Kind::Object)) objects_.erase(object);
}

bool HeadlessCueKit::SoundObjectAttach(CueObject object, CueObject sheet) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* o = Find(object, Kind::Object);
    if (!o || !Find(sheet, Kind::Sheet)) return false;
    // A sheet is listed once however often it is attached, so a single detach is enough.
    if (std::find(o->attached.begin(), o->attached.end(), sheet) == o->attached.end())
        o->attached.push_back(sheet);
    return true;
}

void HeadlessCueKit::SoundObjectDetach(CueObject object, CueObject sheet) {
    std::lock_guard<std::mutex> g(lock_);
    // Attachment matters when a player starts. A cue already sounding goes on after the detach,
    // because its player holds the samples itself.
    if (Obj* o = Find(object, Kind::Object))
        o->attached.erase(std::remove(o->attached.begin(), o->attached.end(), sheet), o->attached.end());
}

void HeadlessCueKit::SoundObjectDetachAll(CueObject object) {
    std::lock_guard<std::mutex> g(lock_);
    if (Obj* o = Find(object, Kind::Object)) o->attached.clear();
}

void HeadlessCueKit::SoundObjectStopAll(CueObject object) {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& [id, o] : objects_)
        if (o.kind == Kind::Player && o.owner == object) {
            // The pause flag and the consumed count stay as they are; the count goes back to 0 at
            // the next start.
            o.player.status = CuePlayerStatus::Stopped;
            o.sounding = false;
        }
}

int32_t HeadlessCueKit::SoundObjectStatus(CueObject object) {
    std::lock_guard<std::mutex> g(lock_);
    // A paused player still counts as busy, since pausing does not change its status.
    for (auto& [id, o] : objects_)
        if (o.kind == Kind::Player && o.owner == object &&
            (o.player.status == CuePlayerStatus::Preparing || o.player.status == CuePlayerStatus::Playing))
            return 1;
    return 0;
}

CueObject HeadlessCueKit::SheetCreate(CueObject heap) {
    std::lock_guard<std::mutex> g(lock_);
    if (!Find(heap, Kind::Heap)) return 0;
    CueObject id = next_++;
    objects_[id] = Obj(Kind::Sheet);
    return id;
}

// Checks the whole image before it stores anything, and copies the samples out, so playing does
// not read from data. The cues loaded before are dropped even when the new image is refused.
bool HeadlessCueKit::SheetLoad(CueObject sheet, const void* data, size_t size) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* s = Find(sheet, Kind::Sheet);
    if (!s) return false;
    s->cues.clear();
    const uint8_t* p = (const uint8_t*)data;
    auto word = [&](size_t at) {
        return (uint32_t)p[at] | ((uint32_t)p[at + 1] << 8) | ((uint32_t)p[at + 2] << 16) |
               ((uint32_t)p[at + 3] << 24);
    };
    if (!p || size < 8 || std::memcmp(p, "ZCUE", 4) != 0) {
        Log("not a cue sheet (short or bad header)");
        return false;
    }
    uint32_t count = word(4);
    // The table must lie within the image before its words are read: two cues need 8 + 24 = 32
    // bytes. The product is made in 64 bits.
    if (count > kCueSheetMaxCues || 8 + 12ull * count > size) {
        Log("cue sheet with " + std::to_string(count) + " cues does not fit its " + std::to_string(size) +
            " bytes");
        return false;
    }
    std::vector<CueEntry> cues;
    std::vector<Obj::Samples> stored;
    size_t at = 8 + 12 * (size_t)count; // the stored samples follow the table
    for (uint32_t i = 0; i < count; ++i) {
        CueEntry e{word(8 + 12 * i), word(12 + 12 * i), word(16 + 12 * i)};
        if (e.id > 255) {
            Log("cue id out of range in cue sheet");
            return false;
        }
        cues.push_back(e);
    }
    for (const CueEntry& e : cues) {
        if (!(e.flags & kCueHasSamples)) {
            // An empty place keeps both lists in step: CueOf takes the samples by the index of the
            // cue.
            stored.push_back(nullptr);
            continue;
        }
        // Compares by halving the bytes left, because doubling a 32-bit sample count could wrap.
        // The position at does not pass size, thanks to this check for each cue, so the difference
        // stays valid.
        if (e.samples > (size - at) / 2) {
            Log("cue " + std::to_string(e.id) + " stores more samples than its cue sheet holds");
            return false;
        }
        auto samples = std::make_shared<std::vector<int16_t>>(e.samples);
        // The position moves along with the samples and is left where those of the next storing
        // cue begin.
        for (uint32_t k = 0; k < e.samples; ++k, at += 2)
            (*samples)[k] = (int16_t)(uint16_t)(p[at] | (p[at + 1] << 8));
        stored.push_back(std::move(samples));
    }
    s->cues = cues;
    s->samples = stored;
    return true;
}

void HeadlessCueKit::SheetReset(CueObject sheet) {
    std::lock_guard<std::mutex> g(lock_);
    if (Obj* s = Find(sheet, Kind::Sheet)) {
        // Players already sounding are not cut off: they share ownership of the samples they were
        // started with.
        s->cues.clear();
        s->samples.clear();
    }
}

void HeadlessCueKit::SheetDestroy(CueObject sheet) {
    std::lock_guard<std::mutex> g(lock_);
    if (!Find(sheet, Kind::Sheet)) return;
    objects_.erase(sheet);
    // Without this, sound objects would go on listing an id that no longer names a sheet.
    for (auto& [id, o] : objects_)
        if (o.kind == Kind::Object)
            o.attached.erase(std::remove(o.attached.begin(), o.attached.end(), sheet), o.attached.end());
}

int32_t HeadlessCueKit::SheetCueCount(CueObject sheet) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* s = Find(sheet, Kind::Sheet);
    return s ? (int32_t)s->cues.size() : 0;
}

CueObject HeadlessCueKit::PlayerCreate(CueObject object) {
    std::lock_guard<std::mutex> g(lock_);
    if (!Find(object, Kind::Object)) return 0;
    CueObject id = next_++;
    Obj p(Kind::Player);
    p.owner = object;
    // Set in both the effective and the pending value, so the volume is 1 before the first update
    // and remains so after it.
    p.player.volume = p.player.pendingVolume = 1.0f;
    // Matches no cue, as SheetLoad accepts ids of 0..255; a player started without a cue set goes
    // to Error.
    p.player.cue = -1;
    objects_[id] = p;
    return id;
}

void HeadlessCueKit::PlayerDestroy(CueObject player) {
    std::lock_guard<std::mutex> g(lock_);
    if (Find(player, Kind::Player)) objects_.erase(player);
}

void HeadlessCueKit::PlayerCueSet(CueObject player, CueObject sheet, int32_t cue) {
    std::lock_guard<std::mutex> g(lock_);
    if (Obj* p = Find(player, Kind::Player)) {
        // Stored without a check; PlayerStart looks the cue up. A cue that is sounding now is not
        // affected.
        p->player.sheet = (int32_t)sheet;
        p->player.cue = cue;
    }
}

// Finds the entry of the player's cue, provided that its sheet exists and is attached to the
// player's sound object; null otherwise. The result points into the sheet, so it is good while
// lock_ is held and the sheet is not reloaded.
const CueEntry* HeadlessCueKit::CueOf(const Obj& player, Obj::Samples* samples) {
    auto o = objects_.find(player.owner);
    if (o == objects_.end()) return nullptr;
    CueObject sheet = (CueObject)player.player.sheet;
    const auto& att = o->second.attached;
    if (std::find(att.begin(), att.end(), sheet) == att.end()) return nullptr;
    Obj* s = Find(sheet, Kind::Sheet);
    if (!s) return nullptr;
    for (size_t i = 0; i < s->cues.size(); ++i) {
        // Ids may occur twice in a sheet; the first entry in table order wins.
        if ((int32_t)s->cues[i].id != player.player.cue) continue;
        if (samples) *samples = i < s->samples.size() ? s->samples[i] : nullptr;
        return &s->cues[i];
    }
    return nullptr;
}

void HeadlessCueKit::PlayerStart(CueObject player) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* p = Find(player, Kind::Player);
    if (!p) return;
    // Counts refused starts as well.
    ++p->player.starts;
    p->player.samplesConsumed = 0;
    // The former voice is dropped before the look-up, so a start that ends in Error is also
    // silent.
    p->sound = nullptr;
    p->cursor = 0;
    p->sounding = false;
    const CueEntry* e = CueOf(*p, &p->sound);
    if (!e) {
        p->player.status = CuePlayerStatus::Error; // no such cue in an attached sheet
        return;
    }
    p->cueLoops = (e->flags & kCueLoops) != 0;
    // Copied from the entry, so ServerStep can time the cue even after its sheet was reset or
    // destroyed.
    p->cueSamples = e->samples;
    // A voice starts with the parameters set on its player so far, as the kit does: the output's
    // thread may mix it before the next update, and must not hear it with the last voice's pan.
    ParametersApply(*p);
    // A cue without stored samples runs through its states in virtual time and is just not mixed.
    p->sounding = p->sound && !p->sound->empty();
    p->player.status = CuePlayerStatus::Preparing;
}

void HeadlessCueKit::PlayerStop(CueObject player) {
    std::lock_guard<std::mutex> g(lock_);
    if (Obj* p = Find(player, Kind::Player)) {
        p->player.status = CuePlayerStatus::Stopped;
        p->sounding = false;
    }
}

void HeadlessCueKit::PlayerPause(CueObject player, bool on) {
    std::lock_guard<std::mutex> g(lock_);
    // The flag survives PlayerStop and PlayerStart. A player started while paused stays in
    // Preparing and silent until it is resumed.
    if (Obj* p = Find(player, Kind::Player)) p->player.paused = on;
}

bool HeadlessCueKit::PlayerIsPaused(CueObject player) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* p = Find(player, Kind::Player);
    return p && p->player.paused;
}

CuePlayerStatus HeadlessCueKit::PlayerStatus(CueObject player) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* p = Find(player, Kind::Player);
    return p ? p->player.status : CuePlayerStatus::Error;
}

void HeadlessCueKit::PlayerVolumeSet(CueObject player, float volume) {
    std::lock_guard<std::mutex> g(lock_);
    // Waits in the pending value until PlayerUpdate or the next PlayerStart, so a group of changes
    // reaches the mixer together.
    if (Obj* p = Find(player, Kind::Player)) p->player.pendingVolume = ClampF(volume, 0.0f, 4.0f);
}

void HeadlessCueKit::PlayerPitchSet(CueObject player, float cents) {
    std::lock_guard<std::mutex> g(lock_);
    if (Obj* p = Find(player, Kind::Player)) p->player.pendingPitch = ClampF(cents, -2400.0f, 2400.0f);
}

void HeadlessCueKit::PlayerPanAngleSet(CueObject player, int32_t index, float degrees) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* p = Find(player, Kind::Player);
    // An index other than 0 and 1 is ignored.
    if (p && index >= 0 && index < 2) p->pendingPan[index] = ClampF(degrees, -180.0f, 180.0f);
}

void HeadlessCueKit::PlayerPanDistanceSet(CueObject player, int32_t index, float distance) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* p = Find(player, Kind::Player);
    if (p && index >= 0 && index < 2) p->pendingDistance[index] = ClampF(distance, 0.0f, 1.0f);
}

void HeadlessCueKit::PlayerSendLevelSet(CueObject player, int32_t bus, float level, float scale) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* p = Find(player, Kind::Player);
    // The product is what gets limited: level 0.8 with scale 2 is kept as 1. Mix does not read the
    // send levels; they show up in PlayerInfo.
    if (p && bus >= 0 && bus < 4) p->pendingSend[bus] = ClampF(level * scale, 0.0f, 1.0f);
}

void HeadlessCueKit::PlayerUpdate(CueObject player) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* p = Find(player, Kind::Player);
    if (!p) return;
    // The copy happens under lock_, so a block is mixed either with the old values or with the new
    // ones, not with a mixture.
    ParametersApply(*p);
    ++p->player.updates;
}

// Copies the pending values and keeps them, so a parameter that is not set again holds its value
// through later updates and starts. The caller holds lock_.
void HeadlessCueKit::ParametersApply(Obj& p) {
    CuePlayerInfo& i = p.player;
    i.volume = i.pendingVolume;
    i.pitch = i.pendingPitch;
    for (int k = 0; k < 2; ++k) {
        i.panAngle[k] = p.pendingPan[k];
        i.panDistance[k] = p.pendingDistance[k];
    }
    for (int k = 0; k < 4; ++k)
        i.sendLevel[k] = p.pendingSend[k];
}

void HeadlessCueKit::ServerStep() {
    std::lock_guard<std::mutex> g(lock_);
    ++serverSteps;
    for (auto& [id, o] : objects_) {
        if (o.kind != Kind::Player || o.player.paused) continue;
        CuePlayerInfo& i = o.player;
        if (i.status == CuePlayerStatus::Preparing) {
            // One step of Preparing, in which no samples are counted.
            i.status = CuePlayerStatus::Playing;
        } else if (i.status == CuePlayerStatus::Playing) {
            // 48000 / 60 = 800 samples a step, whatever the pitch. A cue of 2000 samples plays
            // from the first step after its start, counts 800 and 1600, and ends at the fourth
            // step.
            i.samplesConsumed += kOutputRate / kServerStepsPerSecond;
            if (i.samplesConsumed >= o.cueSamples) {
                if (o.cueLoops && o.cueSamples > 0) {
                    // The surplus counts for the next round: with a loop of 2000 samples, 2400
                    // becomes 400.
                    i.samplesConsumed -= o.cueSamples;
                } else {
                    i.samplesConsumed = o.cueSamples;
                    i.status = CuePlayerStatus::Ended;
                }
            }
        }
    }
}

bool HeadlessCueKit::PlayerInfo(CueObject player, CuePlayerInfo* out) {
    std::lock_guard<std::mutex> g(lock_);
    Obj* p = Find(player, Kind::Player);
    if (!p) return false;
    if (out) *out = p->player;
    return true;
}

size_t HeadlessCueKit::ObjectCount() {
    std::lock_guard<std::mutex> g(lock_);
    return objects_.size();
}

// ---- Movie kit -------------------------------------------------------------------------------

bool HeadlessMovieKit::Init(float rate, int32_t, int32_t, int32_t) {
    // This kit takes no lock, unlike the other two, so its methods and its server step belong on
    // one thread.
    init_ = true;
    displayRate = rate;
    Record("audio.movie_init");
    return true;
}

void HeadlessMovieKit::Finish() {
    if (!init_) return;
    init_ = false;
    // Ends the movies that are still open; their handles are not found any more.
    handles_.clear();
    Record("audio.movie_finish");
}

int32_t HeadlessMovieKit::WorkSize(const MovieCreateParams& p) {
    if (p.maxWidth < 1 || p.maxWidth > (int32_t)kMovieMaxSide || p.maxHeight < 1 ||
        p.maxHeight > (int32_t)kMovieMaxSide || p.frameCount < 1 || p.frameCount > 16)
        return 0;
    // Two frames of 640 x 480 need 65536 + 38400 * 2 = 142336 bytes. The largest parameters let
    // through above stay far below the int32_t limit.
    return 65536 + p.maxWidth * p.maxHeight / 8 * p.frameCount;
}

MovieHandle HeadlessMovieKit::Create(const MovieCreateParams& params) {
    if (!init_) return 0;
    if (failCreate) {
        Log("movie handle creation failed (scripted)");
        return 0;
    }
    int32_t need = WorkSize(params);
    // Create refuses what WorkSize refuses, by its 0, and a buffer smaller than it asks for. The
    // buffer is not written to in this kit.
    if (need == 0 || !params.work || params.workSize < need) {
        Log("movie handle parameters or work buffer refused");
        return 0;
    }
    MovieHandle id = next_++;
    Handle h;
    h.info = MovieInfo{};
    h.params = params;
    handles_[id] = h;
    return id;
}

void HeadlessMovieKit::Destroy(MovieHandle handle) {
    handles_.erase(handle);
}

HeadlessMovieKit::Handle* HeadlessMovieKit::Find(MovieHandle handle) {
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

// The common part of both Start methods: resets the pass, then accepts or refuses the header. Data
// is read during this call alone, so the caller's buffer need not outlive it. The volume and audio
// channel stay from before.
void HeadlessMovieKit::Begin(Handle& h, const void* data, size_t size, const std::string& source) {
    MovieInfo& m = h.info;
    m.source = source;
    m.paused = false;
    m.stepsPlayed = 0;
    h.frameReady = false;
    MovieHeader header;
    if (!MovieHeaderParse(data, size, &header)) {
        Log("not a movie (short or bad header): " + source);
        m.header = MovieHeader{};
        m.state = MovieState::Error;
        return;
    }
    // The limits were given at creation, and a movie that exceeds one is refused although its
    // header is valid. The casts are exact, as the parse allows at most 4096 a side.
    if ((int32_t)header.width > h.params.maxWidth || (int32_t)header.height > h.params.maxHeight) {
        Log("movie larger than its handle allows: " + source);
        m.header = MovieHeader{};
        m.state = MovieState::Error;
        return;
    }
    m.header = header;
    m.state = MovieState::Preparing;
}

void HeadlessMovieKit::StartFile(MovieHandle handle, const char* path) {
    Handle* h = Find(handle);
    if (!h) return;
    std::string name = path ? path : "";
    uint8_t head[kMovieHeaderBytes];
    size_t got = 0;
    if (name.empty() || !ReadAt(name, 0, head, sizeof head, &got)) {
        Log("movie file missing: " + name);
        // Null data fails the header parse, which sends a missing file down the same way to the
        // Error state.
        Begin(*h, nullptr, 0, name);
        return;
    }
    Begin(*h, head, got, name);
}

void HeadlessMovieKit::StartMemory(MovieHandle handle, const void* data, size_t size) {
    if (Handle* h = Find(handle)) Begin(*h, data, size, "memory");
}

void HeadlessMovieKit::Stop(MovieHandle handle) {
    if (Handle* h = Find(handle)) {
        // The played steps are kept, so Time still tells where the movie was stopped; the next
        // start resets them.
        h->info.state = MovieState::Stopped;
        h->info.paused = false;
        h->frameReady = false;
    }
}

void HeadlessMovieKit::Pause(MovieHandle handle, bool on) {
    if (Handle* h = Find(handle)) h->info.paused = on;
}

MovieState HeadlessMovieKit::State(MovieHandle handle) {
    Handle* h = Find(handle);
    return h ? h->info.state : MovieState::Error;
}

void HeadlessMovieKit::Time(MovieHandle handle, int64_t* count, int32_t* unit) {
    Handle* h = Find(handle);
    if (count) *count = h ? (int64_t)h->info.stepsPlayed : 0;
    // The unit is filled in even for an unknown handle, so a caller can divide by it: 90 steps of
    // 60 are 1.5 seconds.
    if (unit) *unit = kServerStepsPerSecond;
}

void HeadlessMovieKit::VolumeSet(MovieHandle handle, int32_t tenthsDb) {
    if (Handle* h = Find(handle)) h->info.volume = Clamp(tenthsDb, -960, 0);
}

void HeadlessMovieKit::AudioChannelSet(MovieHandle handle, int32_t channel) {
    if (Handle* h = Find(handle)) h->info.audioChannel = channel;
}

static int32_t FrameNumber(const MovieInfo& m) {
    // Steps to frames, rounded down: at 29970 thousandths, 60 steps give 29.97, so frame 29. The
    // 64-bit product does not overflow for any step count.
    uint64_t n = (uint64_t)m.stepsPlayed * m.header.rateMilli / (uint64_t)(kServerStepsPerSecond * 1000);
    // Kept at the last frame; a cleared header without frames gives 0.
    return (int32_t)std::min<uint64_t>(n, m.header.frames ? m.header.frames - 1 : 0);
}

bool HeadlessMovieKit::FrameGet(MovieHandle handle, MovieFrame* out) {
    Handle* h = Find(handle);
    // There is no picture before the first server step, after the end, or between FrameDone and
    // the next step.
    if (!h || h->info.state != MovieState::Playing || !h->frameReady) return false;
    if (out)
        *out =
            MovieFrame{(int32_t)h->info.header.width, (int32_t)h->info.header.height, FrameNumber(h->info)};
    return true;
}

bool HeadlessMovieKit::FrameConvert(MovieHandle handle, uint8_t* bits, int32_t pitch, int32_t width,
                                    int32_t height) {
    Handle* h = Find(handle);
    // The pitch has to hold a full row of four-byte pixels, or rows would overlap.
    if (!h || !bits || width < 1 || height < 1 || pitch < width * 4 || !h->frameReady ||
        h->info.state != MovieState::Playing)
        return false;
    // Where the rectangle is larger than the movie, the pixels outside the frame keep their former
    // contents.
    int32_t w = std::min(width, (int32_t)h->info.header.width);
    int32_t hh = std::min(height, (int32_t)h->info.header.height);
    int32_t n = FrameNumber(h->info);
    for (int32_t y = 0; y < hh; ++y) {
        uint8_t* row = bits + (size_t)y * (size_t)pitch;
        for (int32_t x = 0; x < w; ++x) {
            uint32_t px = MovieTestPixel(n, x, y);
            // Copied as bytes, since neither bits nor the pitch needs to be a multiple of four.
            std::memcpy(row + 4 * x, &px, 4);
        }
    }
    ++h->info.framesConverted;
    return true;
}

// Nothing to give back: FrameConvert computes the pixels and no decoded picture is held.
void HeadlessMovieKit::FrameRelease(MovieHandle) {}

void HeadlessMovieKit::FrameDone(MovieHandle handle) {
    if (Handle* h = Find(handle)) {
        // Counted once per ready frame; a second call before the next server step changes nothing.
        if (h->frameReady) ++h->info.framesDone;
        h->frameReady = false;
    }
}

void HeadlessMovieKit::ServerStep() {
    ++serverSteps;
    for (auto& [id, h] : handles_) {
        MovieInfo& m = h.info;
        if (m.paused) continue;
        if (m.state == MovieState::Preparing) {
            m.state = MovieState::Playing;
            // Frame 0 is ready as soon as the movie plays; time starts to count at the following
            // step.
            h.frameReady = true;
        } else if (m.state == MovieState::Playing) {
            ++m.stepsPlayed;
            // Steps / 60 against frames / rate, multiplied out to stay in whole numbers: 90 frames
            // at 30000 thousandths end at step 180.
            if ((uint64_t)m.stepsPlayed * m.header.rateMilli >=
                (uint64_t)m.header.frames * kServerStepsPerSecond * 1000) {
                m.state = MovieState::Ended;
                h.frameReady = false;
            } else {
                // Set at each step, even when the frame number stays the same, as it does every
                // other step of a movie at 30 frames per second.
                h.frameReady = true;
            }
        }
    }
}

bool HeadlessMovieKit::Info(MovieHandle handle, MovieInfo* out) {
    Handle* h = Find(handle);
    if (!h) return false;
    if (out) *out = h->info;
    return true;
}

// ---- Instances -------------------------------------------------------------------------------

HeadlessStreamKit& HeadlessStreamKitGet() {
    // Made without a lock, so the first call should not happen on two threads at once.
    if (!g_stream) g_stream = new HeadlessStreamKit();
    return *g_stream;
}
HeadlessCueKit& HeadlessCueKitGet() {
    if (!g_cue) g_cue = new HeadlessCueKit();
    return *g_cue;
}
HeadlessMovieKit& HeadlessMovieKitGet() {
    if (!g_movie) g_movie = new HeadlessMovieKit();
    return *g_movie;
}

void AudioHeadlessReset() {
    // References handed out earlier become invalid here. The stream kit takes itself out of the
    // mix-ins as it goes; the cue kit has no such step, so an output that still calls its renderer
    // must be stopped first.
    delete g_stream;
    delete g_cue;
    delete g_movie;
    g_stream = nullptr;
    g_cue = nullptr;
    g_movie = nullptr;
    // Back to the headless kits, which are made afresh at their next use.
    StreamKitSet(nullptr);
    CueKitSet(nullptr);
    MovieKitSet(nullptr);
    SoundOutputDeviceAvailableSet(true);
}

} // namespace plat
