// The fuzz driver: a small deterministic mutation fuzzer of our own over the targets of fuzz.h.
//
//   zel_fuzz list
//   zel_fuzz run <target> [--inputs N] [--seconds S] [--seed N] [--timeout S] [--corpus DIR]
//                         [--out DIR] [--max-len N] [--verbose]
//   zel_fuzz replay <target> <file or folder>... [--timeout S] [--quiet]
//
// "run" first replays every corpus file of the target as it is, then mutates them (bit flips,
// interesting bytes, words set to 0, 1, -1, huge and the input's own size in either byte order,
// small additions, truncation, erased and repeated blocks, splices of other corpus files, numbers
// in text replaced by extreme ones) until N inputs or S seconds have run, whichever comes first.
// The inputs depend only on the seed and the corpus. An input that crashes the target, trips a
// sanitizer or takes more processor time than the time-out (1 s by default; an input that only
// waits is stopped at 30 times it) is saved under
// <out>/<target>/<kind>-<hash> and the driver stops with a non-zero status. "replay" runs saved
// inputs (or whole corpus folders) once each, with the program's log lines shown.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/deferred_free.h"
#include "engine/log.h"
#include "platform/record.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/resource_folder.h"
#include "tests/support/temp_folder.h"

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

// Sanitizer defaults of the fuzz program: an allocation sized straight from a file is a finding,
// not a slow swap; a small quarantine keeps a long run inside the 32-bit address space.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:abort_on_error=1:allocator_may_return_null=0:max_allocation_size_mb=256:"
           "quarantine_size_mb=32";
}
// An undefined-behaviour report ends the run through an abort, so that the input is saved like any
// other crash (its own exit does not reach the death callback).
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1:abort_on_error=1";
}

std::vector<FuzzTarget>& FuzzTargets() {
    static std::vector<FuzzTarget> targets;
    return targets;
}

namespace {
ResourceFolder* gResourceFolder = nullptr;
}

ResourceFolder* FuzzResourceFolder() {
    if (!gResourceFolder) gResourceFolder = new ResourceFolder();
    return gResourceFolder;
}

const std::string& FuzzScratchFolder() {
    static TempFolder folder;
    return folder.Path();
}

std::string FuzzScratchWrite(const std::string& relative, const uint8_t* data, size_t size) {
    const std::string path = FuzzScratchFolder() + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// ---- The input being run, for the crash and time-out paths ------------------------------------
std::mutex gCurrentLock;
Bytes gCurrent;                      // copy of the input being run
std::atomic<bool> gRunning{false};   // a FuzzOne call is under way
std::atomic<int64_t> gRunStartMs{0}; // when it started
std::atomic<int64_t> gRunStartCpuMs{0}; // the process's processor time then
std::string gFindingFolder;          // <out>/<target>; empty: save nothing (replay)
std::atomic<bool> gSaved{false};

uint64_t Fnv64(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Processor time of the whole process (every thread): what an input costs, whatever else the
// machine is doing at the time.
int64_t CpuMs() {
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Saves the current input once; called from the crash paths, so it keeps to plain C calls.
void SaveFinding(const char* kind) {
    if (gSaved.exchange(true)) return;
    if (!gRunning.load()) {
        std::fprintf(stderr, "fuzz: %s outside a target run\n", kind);
        return;
    }
    if (gFindingFolder.empty()) {
        std::fprintf(stderr, "fuzz: %s while replaying an input of %u bytes\n", kind,
                     (unsigned)gCurrent.size());
        return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "/%s-%016llx", kind,
                  (unsigned long long)Fnv64(gCurrent.data(), gCurrent.size()));
    const std::string path = gFindingFolder + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!gCurrent.empty()) std::fwrite(gCurrent.data(), 1, gCurrent.size(), f);
        std::fclose(f);
        std::fprintf(stderr, "fuzz: %s: input saved as %s (%u bytes)\n", kind, path.c_str(),
                     (unsigned)gCurrent.size());
    } else {
        std::fprintf(stderr, "fuzz: %s: could not write %s\n", kind, path.c_str());
    }
}

void OnSanitizerDeath() {
    SaveFinding("crash");
}

extern "C" void OnSignal(int sig) {
    SaveFinding("crash");
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallCrashHandlers() {
    if (__sanitizer_set_death_callback) {
        // The sanitizers report faults themselves and then call back; only an abort of our own
        // (an assertion, a thrown exception) comes through a signal.
        __sanitizer_set_death_callback(OnSanitizerDeath);
        std::signal(SIGABRT, OnSignal);
        return;
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, OnSignal);
}

// A sanitizer's report of a fault can itself take seconds under emulation: an input counts as
// timed out only when it is still running a grace period after the time-out, with no report come.
constexpr int64_t kReportGraceMs = 3000;
// An input times out on the processor time it takes, so that a loaded machine (or one that runs
// the program under emulation beside other tests) does not make a legal input look hung; an input
// that waits for ever without working is still caught, after this many times the time-out.
constexpr int64_t kWaitFactor = 30;

void Watchdog(int64_t timeoutMs) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> hold(gCurrentLock);
        const int64_t start = gRunStartMs.load();
        const bool over =
            CpuMs() - gRunStartCpuMs.load() > timeoutMs || NowMs() - start > kWaitFactor * timeoutMs;
        if (gRunning.load() && over) {
            gCurrentLock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(kReportGraceMs));
            gCurrentLock.lock();
            if (!gRunning.load() || gRunStartMs.load() != start) continue;
            SaveFinding("timeout");
            std::fprintf(stderr, "fuzz: an input took more than %lld ms of processor time (or waited %lld times that)\n",
                         (long long)timeoutMs, (long long)kWaitFactor);
            std::fflush(stderr);
            std::_Exit(3);
        }
    }
}

// Runs one input from a block of exactly its size.
void RunOne(const FuzzTarget& target, const Bytes& input) {
    uint8_t* block = (uint8_t*)std::malloc(input.empty() ? 1 : input.size());
    if (!input.empty()) std::memcpy(block, input.data(), input.size());
    {
        std::lock_guard<std::mutex> hold(gCurrentLock);
        gCurrent = input;
        gRunStartMs = NowMs();
        gRunStartCpuMs = CpuMs();
        gRunning = true;
    }
    target.fuzzOne(block, input.size());
    {
        std::lock_guard<std::mutex> hold(gCurrentLock);
        gRunning = false;
    }
    // Blocks the game freed during the run go now, so that a later use of one is caught.
    DeferredFreeTick(1);
    plat::RecordClear();
    std::free(block);
}

// ---- Deterministic mutation ---------------------------------------------------------------------
struct Rng {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t n) { return n ? (uint32_t)(Next() % n) : 0; }
};

const uint8_t kBytes[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE, 0xFF, 0x10, 0x20, 0x40};
const uint16_t kHalves[] = {0x0000, 0x0001, 0xFFFF, 0x7FFF, 0x8000, 0x00FF, 0x0100, 0x1000};
const uint32_t kWords[] = {0x00000000, 0x00000001, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x0000FFFF,
                           0x00010000, 0x00007FFF, 0x00008000, 0x00100000, 0x40000000, 0xFFFFFFF0,
                           0x00000002, 0x00000004, 0x00000010, 0x00000400};
const char* const kNumbers[] = {"0",          "-1",          "1",          "2147483647",
                                "2147483648", "-2147483649", "4294967296", "99999999999999999999",
                                "65535",      "-32768",      "1e38",       "nan"};

void PutWord(Bytes& b, size_t at, uint32_t v, bool big) {
    for (int i = 0; i < 4 && at + i < b.size(); ++i)
        b[at + i] = big ? (uint8_t)(v >> (24 - 8 * i)) : (uint8_t)(v >> (8 * i));
}

// A position for a word: mostly 4-aligned, where count and size fields live.
size_t WordPos(Rng& rng, const Bytes& b) {
    size_t at = rng.Below((uint32_t)b.size());
    if (rng.Below(4) != 0) at &= ~(size_t)3;
    return at;
}

void Mutate(Rng& rng, Bytes& b, const std::vector<Bytes>& corpus, size_t maxLen) {
    if (b.empty()) {
        b.push_back((uint8_t)rng.Next());
        return;
    }
    switch (rng.Below(13)) {
    case 0: // bit flip
        b[rng.Below((uint32_t)b.size())] ^= (uint8_t)(1u << rng.Below(8));
        break;
    case 1: // interesting byte
        b[rng.Below((uint32_t)b.size())] = kBytes[rng.Below(sizeof kBytes)];
        break;
    case 2: { // interesting half-word, either order
        const size_t at = rng.Below((uint32_t)b.size()) & ~(size_t)1;
        const uint16_t v = kHalves[rng.Below(sizeof kHalves / 2)];
        const bool big = rng.Below(2);
        b[at] = big ? (uint8_t)(v >> 8) : (uint8_t)v;
        if (at + 1 < b.size()) b[at + 1] = big ? (uint8_t)v : (uint8_t)(v >> 8);
        break;
    }
    case 3: // count or length word: 0, 1, -1, huge, ... in either order
    case 4: {
        uint32_t v = kWords[rng.Below(sizeof kWords / 4)];
        const uint32_t pick = rng.Below(8);
        if (pick == 0) v = (uint32_t)b.size();
        if (pick == 1) v = (uint32_t)b.size() + 1 + rng.Below(64);
        PutWord(b, WordPos(rng, b), v, rng.Below(2));
        break;
    }
    case 5: { // small addition to a word, either order
        const size_t at = WordPos(rng, b);
        const bool big = rng.Below(2);
        uint32_t v = 0;
        for (int i = 0; i < 4 && at + i < b.size(); ++i)
            v |= (uint32_t)b[at + i] << (big ? 24 - 8 * i : 8 * i);
        PutWord(b, at, v + (uint32_t)((int)rng.Below(33) - 16), big);
        break;
    }
    case 6: // truncation
        b.resize(rng.Below((uint32_t)b.size()));
        break;
    case 7: { // erase a block
        const size_t at = rng.Below((uint32_t)b.size());
        const size_t n = 1 + rng.Below((uint32_t)std::min<size_t>(b.size() - at, 256));
        b.erase(b.begin() + at, b.begin() + at + n);
        break;
    }
    case 8: { // repeat a block in place
        const size_t at = rng.Below((uint32_t)b.size());
        const size_t n = 1 + rng.Below((uint32_t)std::min<size_t>(b.size() - at, 256));
        Bytes block(b.begin() + at, b.begin() + at + n);
        b.insert(b.begin() + at, block.begin(), block.end());
        break;
    }
    case 9: // splice a block of another corpus input (inserted or written over)
    case 10: {
        const Bytes& other = corpus[rng.Below((uint32_t)corpus.size())];
        if (other.empty()) break;
        const size_t from = rng.Below((uint32_t)other.size());
        const size_t n = 1 + rng.Below((uint32_t)std::min<size_t>(other.size() - from, 512));
        const size_t at = rng.Below((uint32_t)b.size() + 1);
        if (rng.Below(2)) {
            b.insert(b.begin() + at, other.begin() + from, other.begin() + from + n);
        } else {
            for (size_t i = 0; i < n && at + i < b.size(); ++i)
                b[at + i] = other[from + i];
        }
        break;
    }
    case 11: { // a number in text set to an extreme one
        std::vector<size_t> starts;
        for (size_t i = 0; i < b.size(); ++i)
            if (b[i] >= '0' && b[i] <= '9' && (i == 0 || b[i - 1] < '0' || b[i - 1] > '9'))
                starts.push_back(i);
        if (starts.empty()) {
            b[rng.Below((uint32_t)b.size())] = (uint8_t)rng.Next();
            break;
        }
        const size_t at = starts[rng.Below((uint32_t)starts.size())];
        size_t end = at;
        while (end < b.size() && b[end] >= '0' && b[end] <= '9')
            ++end;
        const char* number = kNumbers[rng.Below(sizeof kNumbers / sizeof kNumbers[0])];
        b.erase(b.begin() + at, b.begin() + end);
        b.insert(b.begin() + at, number, number + std::strlen(number));
        break;
    }
    default: // random byte
        b[rng.Below((uint32_t)b.size())] = (uint8_t)rng.Next();
        break;
    }
    if (b.size() > maxLen) b.resize(maxLen);
}

// ---- Files --------------------------------------------------------------------------------------
bool ReadFile(const fs::path& path, Bytes* out) {
    FILE* f = std::fopen(path.string().c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out->insert(out->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// Every regular file of the paths (folders: their files, sorted by name).
std::vector<fs::path> InputFiles(const std::vector<std::string>& paths) {
    std::vector<fs::path> files;
    for (const std::string& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> inside;
            for (const auto& e : fs::directory_iterator(p, ec))
                if (e.is_regular_file()) inside.push_back(e.path());
            std::sort(inside.begin(), inside.end());
            files.insert(files.end(), inside.begin(), inside.end());
        } else if (fs::is_regular_file(p, ec)) {
            files.emplace_back(p);
        } else {
            std::fprintf(stderr, "fuzz: no such input: %s\n", p.c_str());
        }
    }
    return files;
}

const FuzzTarget* FindTarget(const char* name) {
    for (const FuzzTarget& t : FuzzTargets())
        if (std::strcmp(t.name, name) == 0) return &t;
    std::fprintf(stderr, "fuzz: no target \"%s\" (zel_fuzz list)\n", name);
    return nullptr;
}

int Usage() {
    std::fprintf(stderr, "usage: zel_fuzz list\n"
                         "       zel_fuzz run <target> [--inputs N] [--seconds S] [--seed N] [--timeout S]\n"
                         "                             [--corpus DIR] [--out DIR] [--max-len N] [--verbose]\n"
                         "       zel_fuzz replay <target> <file or folder>... [--timeout S] [--quiet]\n");
    return 2;
}

// The targets' working folder goes at the end of a run (the crash paths leave it, with the input).
void RunFoldersRemove() {
    delete gResourceFolder;
    gResourceFolder = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string mode = argv[1];
    if (mode == "list") {
        std::vector<std::string> names;
        for (const FuzzTarget& t : FuzzTargets())
            names.push_back(t.name);
        std::sort(names.begin(), names.end());
        for (const std::string& n : names)
            std::printf("%s\n", n.c_str());
        return 0;
    }
    if ((mode != "run" && mode != "replay") || argc < 3) return Usage();
    const FuzzTarget* target = FindTarget(argv[2]);
    if (!target) return 2;

    uint64_t maxInputs = 0; // 0: no limit
    double seconds = 0;     // 0: no limit
    uint64_t seed = 1;
    double timeout = 1.0;
    size_t maxLen = 0;
    bool verbose = mode == "replay";
    std::string corpus = std::string(ZEL_FUZZ_CORPUS_DIR) + "/" + target->name;
    std::string out = "fuzz-findings";
    std::vector<std::string> paths;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--inputs" && more)
            maxInputs = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--seconds" && more)
            seconds = std::atof(argv[++i]);
        else if (a == "--seed" && more)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--timeout" && more)
            timeout = std::atof(argv[++i]);
        else if (a == "--corpus" && more)
            corpus = argv[++i];
        else if (a == "--out" && more)
            out = argv[++i];
        else if (a == "--max-len" && more)
            maxLen = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--quiet")
            verbose = false;
        else if (a.rfind("--", 0) == 0 || mode == "run")
            return Usage();
        else
            paths.push_back(a);
    }

    InstallCrashHandlers();
    // Refusal lines of a mutated input are expected by the thousand: they stay out of a run.
    if (!verbose) EngineLogMinLevel = 1000;
    if (target->setUp) target->setUp();
    std::thread(Watchdog, (int64_t)(timeout * 1000)).detach();

    if (mode == "replay") {
        const std::vector<fs::path> files = InputFiles(paths);
        Bytes input;
        for (const fs::path& f : files) {
            if (!ReadFile(f, &input)) continue;
            if (verbose)
                std::fprintf(stderr, "fuzz: replaying %s (%u bytes)\n", f.string().c_str(),
                             (unsigned)input.size());
            RunOne(*target, input);
        }
        std::printf("fuzz %s: replayed %u inputs\n", target->name, (unsigned)files.size());
        RunFoldersRemove();
        return files.empty() ? 1 : 0;
    }

    gFindingFolder = out + "/" + target->name;
    std::error_code ec;
    fs::create_directories(gFindingFolder, ec);
    std::vector<Bytes> seeds;
    for (const fs::path& f : InputFiles({corpus})) {
        Bytes b;
        if (ReadFile(f, &b)) seeds.push_back(std::move(b));
    }
    if (seeds.empty()) seeds.push_back(Bytes());
    if (maxLen == 0) {
        maxLen = 4096;
        for (const Bytes& s : seeds)
            maxLen = std::max(maxLen, 2 * s.size());
    }

    Rng rng{seed};
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    uint64_t done = 0;
    Bytes input;
    for (; (!maxInputs || done < maxInputs) && (seconds <= 0 || elapsed() < seconds); ++done) {
        if (done < seeds.size()) {
            input = seeds[done];
        } else {
            // Mostly a fresh copy of a corpus input; sometimes the last input mutated further.
            if (rng.Below(4) != 0) input = seeds[rng.Below((uint32_t)seeds.size())];
            const uint32_t steps = 1 + rng.Below(rng.Below(2) ? 3 : 8);
            for (uint32_t s = 0; s < steps; ++s)
                Mutate(rng, input, seeds, maxLen);
        }
        RunOne(*target, input);
    }
    std::printf("fuzz %s: %llu inputs in %.1f s (seed %llu), no finding\n", target->name,
                (unsigned long long)done, elapsed(), (unsigned long long)seed);
    RunFoldersRemove();
    return 0;
}
