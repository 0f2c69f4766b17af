// Sound output through SDL audio: SDL's audio thread asks for samples, the registered source
// fills them under the output's lock and the mix-ins add theirs, as on the headless device
// output's thread.
#include "platform/desktop_audio.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/video.h"

#if ZEL_HAVE_SDL2
#include <SDL.h>
#endif

namespace plat {

#if ZEL_HAVE_SDL2

namespace {

// Path of a block: once Start unpauses the device, SDL's audio thread enters Callback, which hands
// the buffer to Fill. The owner's thread meanwhile may change the source, so source_ and user_ are
// touched only under lock_. The counters are atomics because they are read without that lock.
class SdlOutput : public SoundOutput {
  public:
    ~SdlOutput() override {
        Stop();
        if (device_) SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            VideoLog(std::string("no desktop audio (") + SDL_GetError() + "); sound stays headless");
            return false;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = kOutputRate;
        want.format = AUDIO_F32SYS;
        want.channels = (Uint8)kOutputChannels;
        want.samples = 1024;
        want.callback = &SdlOutput::Callback;
        want.userdata = this;
        // The last argument 0 permits no change of format, so SDL converts when the hardware
        // differs. Fill can therefore rely on float samples and kOutputChannels without looking at
        // `have`. The device opens paused; no callback comes before Start.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            VideoLog(std::string("no desktop audio device (") + SDL_GetError() + "); sound stays headless");
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    }

    OutputKind Kind() const override { return OutputKind::Device; }
    void SourceSet(SampleSource source, void* user) override {
        // Waits for a Fill in progress, so once this returns the old source is no longer being
        // called. The lock is not recursive: a source must not call SourceSet on its own output.
        std::lock_guard<std::mutex> g(lock_);
        source_ = source;
        user_ = source ? user : nullptr;
    }
    bool Start() override {
        if (!device_) return false;
        SDL_PauseAudioDevice(device_, 0);
        running_ = true;
        return true;
    }
    // Only counted, since SDL asks for blocks at its own pace.
    void Execute() override { executes_.fetch_add(1); }
    void Stop() override {
        if (!running_) return;
        SDL_PauseAudioDevice(device_, 1);
        // Waits for a callback under way to end.
        SDL_LockAudioDevice(device_);
        SDL_UnlockAudioDevice(device_);
        running_ = false;
    }
    bool Running() const override { return running_; }
    uint64_t FramesMixed() const override { return frames_.load(); }
    uint32_t Executes() const override { return executes_.load(); }

  private:
    static void Callback(void* self, Uint8* stream, int bytes) {
        static_cast<SdlOutput*>(self)->Fill(stream, bytes);
    }

    void Fill(Uint8* stream, int bytes) {
        // Bytes to whole frames: with two channels a frame takes 8 bytes, so 8192 bytes are 1024
        // frames.
        const int frames = bytes / (int)(sizeof(float) * kOutputChannels);
        float* out = reinterpret_cast<float*>(stream);
        std::lock_guard<std::mutex> g(lock_);
        // The mix-ins add to what is already in the buffer, so it has to be fully written first,
        // by the source or with silence.
        if (source_ && frames > 0)
            source_(user_, out, frames, kOutputChannels);
        else
            std::memset(stream, 0, (size_t)bytes);
        SoundOutputMixInRun(out, frames, kOutputChannels);
        frames_.fetch_add((uint64_t)std::max(frames, 0));
    }

    SDL_AudioDeviceID device_ = 0;
    std::mutex lock_; // guards the source
    SampleSource source_ = nullptr;
    void* user_ = nullptr;
    bool running_ = false;
    std::atomic<uint64_t> frames_{0};
    std::atomic<uint32_t> executes_{0};
};

} // namespace

// The caller owns the result, still silent until Start; SoundOutputDestroy stops and deletes it.
SoundOutput* DesktopSoundOutputCreate() {
    auto* o = new (std::nothrow) SdlOutput();
    if (o && !o->Open()) {
        delete o;
        return nullptr;
    }
    return o;
}

#else

// Without SDL, null makes SoundOutputCreateDevice go on to its own thread output.
SoundOutput* DesktopSoundOutputCreate() {
    return nullptr;
}

#endif

} // namespace plat
