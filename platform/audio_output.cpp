// Sound output of the headless build. The device output keeps four blocks queued on its thread
// and a stand-in device plays one block every 10 ms of real time; the timer output mixes one
// block every 10 ms. Either way the registered source is called under the output's lock, then
// the mix-ins add into the block. On a desktop window the device output is the desktop's audio
// device instead, when it has one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/desktop_audio.h"
#include "platform/record.h"
#include "platform/system.h"
#include "platform/video.h"

namespace plat {

namespace {

std::atomic<bool> g_deviceAvailable{true};

// The mix-ins every output adds into its blocks.
std::mutex g_mixInLock;
std::vector<std::pair<SampleSource, void*>> g_mixIns;

class ThreadOutput : public SoundOutput {
  public:
    explicit ThreadOutput(OutputKind kind) : kind_(kind) {
        for (auto& b : blocks_)
            b.assign((size_t)kOutputBlockFrames * kOutputChannels, 0.0f);
    }
    ~ThreadOutput() override { Stop(); }

    OutputKind Kind() const override { return kind_; }

    void SourceSet(SampleSource source, void* user) override {
        std::lock_guard<std::mutex> g(lock_);
        source_ = source;
        user_ = source ? user : nullptr;
    }

    bool Start() override {
        if (thread_) return true;
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = false;
            queued_ = 0;
        }
        thread_ = ThreadStart(kind_ == OutputKind::Device ? "SoundOutput" : "SoundMixTimer",
                              &ThreadOutput::Run, this);
        return thread_ != nullptr;
    }

    void Execute() override { executes_.fetch_add(1); }

    void Stop() override {
        if (!thread_) return;
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        ThreadJoin(thread_);
        thread_ = nullptr;
    }

    bool Running() const override { return thread_ != nullptr; }
    uint64_t FramesMixed() const override { return frames_.load(); }
    uint32_t Executes() const override { return executes_.load(); }

  private:
    static void Run(void* self) { ((ThreadOutput*)self)->Loop(); }

    // Called with the lock held.
    void Mix(std::vector<float>& block) {
        if (source_)
            source_(user_, block.data(), kOutputBlockFrames, kOutputChannels);
        else
            std::fill(block.begin(), block.end(), 0.0f);
        SoundOutputMixInRun(block.data(), kOutputBlockFrames, kOutputChannels);
        frames_.fetch_add((uint64_t)kOutputBlockFrames);
    }

    void Loop() {
        std::unique_lock<std::mutex> g(lock_);
        while (!stop_) {
            if (kind_ == OutputKind::Device) {
                while (queued_ < kOutputQueueDepth) {
                    Mix(blocks_[next_]);
                    next_ = (next_ + 1) % kOutputQueueDepth;
                    ++queued_;
                }
            }
            wake_.wait_for(g, std::chrono::milliseconds(10), [this] { return stop_; });
            if (stop_) break;
            if (kind_ == OutputKind::Device) {
                if (queued_ > 0) --queued_; // the device finished one block
            } else {
                Mix(blocks_[0]);
            }
        }
    }

    OutputKind kind_;
    std::mutex lock_; // guards the source, the blocks and the stop flag
    std::condition_variable wake_;
    bool stop_ = false;
    SampleSource source_ = nullptr;
    void* user_ = nullptr;
    Thread* thread_ = nullptr;
    std::vector<float> blocks_[kOutputQueueDepth];
    int next_ = 0;
    int queued_ = 0;
    std::atomic<uint64_t> frames_{0};
    std::atomic<uint32_t> executes_{0};
};

} // namespace

SoundOutput* SoundOutputCreateDevice() {
    if (!g_deviceAvailable.load()) {
        Record("audio.output_device unavailable");
        return nullptr;
    }
    // On a desktop window the mixed blocks go to the desktop's audio device when it has one.
    if (VideoModeCurrent() == VideoMode::Window) {
        if (SoundOutput* desktop = DesktopSoundOutputCreate()) {
            Record("audio.output_device desktop");
            return desktop;
        }
    }
    Record("audio.output_device");
    return new (std::nothrow) ThreadOutput(OutputKind::Device);
}

SoundOutput* SoundOutputCreateTimer() {
    Record("audio.output_timer");
    return new (std::nothrow) ThreadOutput(OutputKind::Timer);
}

void SoundOutputDestroy(SoundOutput* output) {
    if (!output) return;
    output->Stop();
    delete output;
}

void SoundOutputDeviceAvailableSet(bool available) {
    g_deviceAvailable.store(available);
}

void SoundOutputMixInAdd(SampleSource add, void* user) {
    if (!add) return;
    std::lock_guard<std::mutex> g(g_mixInLock);
    const std::pair<SampleSource, void*> entry{add, user};
    if (std::find(g_mixIns.begin(), g_mixIns.end(), entry) == g_mixIns.end()) g_mixIns.push_back(entry);
}

void SoundOutputMixInRemove(SampleSource add, void* user) {
    std::lock_guard<std::mutex> g(g_mixInLock);
    g_mixIns.erase(std::remove(g_mixIns.begin(), g_mixIns.end(), std::make_pair(add, user)), g_mixIns.end());
}

void SoundOutputMixInRun(float* samples, int frames, int channels) {
    if (!samples || frames <= 0 || channels <= 0) return;
    std::lock_guard<std::mutex> g(g_mixInLock);
    for (const auto& [add, user] : g_mixIns)
        add(user, samples, frames, channels);
}

void PanGains(float x, float* left, float* right) {
    if (!(x >= -1.0f)) x = -1.0f; // NaN goes left as well
    if (x > 1.0f) x = 1.0f;
    const float a = (x + 1.0f) * 0.78539816f; // 0 .. pi/2
    if (left) *left = std::cos(a);
    if (right) *right = std::sin(a);
}

} // namespace plat
