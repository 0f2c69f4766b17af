// Expansion speed of our PRS expander against zlib's inflate on the same data sets: text-like,
// model-like (many repeats) and incompressible data of a few MB each. Prints MB/s of output for
// both and their ratio. Not run by the tests.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/headless_run.h"
#include "src/file_ctl.h"
#include "tests/support/prs_encoder.h"

namespace {

// 3 << 20 is 3,145,728 bytes. The generators cut or size their output to exactly this, so the
// three sets give comparable MB/s figures.
constexpr size_t kSetSize = 3 << 20;

// Builds sentences of 4 to 15 words (4 plus 0..11) picked from a small fixed list, so the same
// strings recur at varying distances. The last sentence usually runs past the target and is cut
// off at the end.
std::vector<uint8_t> TextLike(std::mt19937& rng) {
    // Words of this project's own code and texts.
    static const char* words[] = {"the",   "ring",  "stage",  "camera", "object", "boss",   "player",
                                  "jump",  "spin",  "emblem", "land",   "table",  "motion", "texture",
                                  "light", "event", "garden", "pemu",   "kart",   "speed",  "and",
                                  "of",    "to",    "in",     "is",     "for",    "with"};
    std::string s;
    s.reserve(kSetSize + 64);
    while (s.size() < kSetSize) {
        const int n = 4 + (int)(rng() % 12);
        for (int i = 0; i < n; i++) {
            s += words[rng() % (sizeof words / sizeof words[0])];
            s += (rng() % 9 == 0) ? ", " : " ";
        }
        s += (rng() % 4 == 0) ? ".\n" : ". ";
        if (rng() % 50 == 0) s += std::to_string(rng() % 100000) + "\n";
    }
    s.resize(kSetSize);
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> ModelLike(std::mt19937& rng) {
    // Vertex records (position, normal, colour) on a grid, with whole runs of records repeated
    // from near and far back as model files repeat shared parts.
    std::vector<uint8_t> v;
    // The slack covers the overshoot: the loop can start one last step just below kSetSize, and a
    // step adds at most 623 repeated bytes or one 28-byte record.
    v.reserve(kSetSize + 4096);
    while (v.size() < kSetSize) {
        // The size check keeps the copy source inside the buffer: back is at most 32 + 7999 =
        // 8031, less than the 8192 bytes already there.
        if (v.size() > 8192 && rng() % 4 == 0) {
            const size_t back = 32 + (rng() % 8000);
            const size_t len = 24 + (rng() % 600);
            const size_t from = v.size() - back;
            // Copied byte by byte because len may exceed back. With back 32 and len 100, the bytes
            // from the 33rd on are ones this loop has just appended, so the 32-byte pattern
            // repeats.
            for (size_t i = 0; i < len; i++)
                v.push_back(v[from + i]);
            continue;
        }
        struct {
            float pos[3];
            float nrm[3];
            uint32_t colour;
        } rec = {{(float)(rng() % 64) * 0.5f, (float)(rng() % 8), (float)(rng() % 64) * 0.5f},
                 {0, 1, 0},
                 0xFFFFFFFFu};
        // A third of the records get a normal tilted by 45 degrees, still of unit length.
        if (rng() % 3 == 0) rec.nrm[0] = 0.707107f, rec.nrm[1] = 0.707107f;
        const uint8_t* p = (const uint8_t*)&rec;
        v.insert(v.end(), p, p + sizeof rec);
    }
    v.resize(kSetSize);
    return v;
}

std::vector<uint8_t> Incompressible(std::mt19937& rng) {
    std::vector<uint8_t> v(kSetSize);
    for (auto& b : v)
        b = (uint8_t)(rng() >> 13);
    return v;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Keeps the fastest of the runs, which drops those slowed by other work on the machine. It needs
// reps of at least 1, or the 1e30 start value comes back; the argument check in main ensures that.
template <class F> double BestSeconds(int reps, F&& run) {
    double best = 1e30;
    for (int r = 0; r < reps; r++) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - t0));
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: bench_prs_inflate [runs]\n"
        "  expands three data sets with PRS and with zlib's inflate, best of 1..1000\n"
        "  runs (default 7), and prints MB/s of output of both and their ratio\n";
    const int reps = bench::OptionalCountArgument(argc, argv, 1, 1000, 7, kUsage);
    // The fixed seed gives the same data on every run, so figures from different runs can be
    // compared.
    std::mt19937 rng(20240607);
    struct Set {
        const char* name;
        std::vector<uint8_t> data;
    };
    // The sets share one generator and are built in the order listed, so changing how many numbers
    // one draws also changes the data of those after it.
    Set sets[] = {{"text-like", TextLike(rng)},
                  {"model-like", ModelLike(rng)},
                  {"incompressible", Incompressible(rng)}};
    std::printf("%-15s %9s %9s %9s %11s %11s %7s\n", "data set", "size", "prs", "zlib", "prs MB/s",
                "zlib MB/s", "ratio");
    int failures = 0;
    std::string summary;
    for (Set& s : sets) {
        const std::vector<uint8_t> prs = PrsEncode(s.data);
        // zlen goes in as the worst-case capacity and comes back as the size written, to which the
        // buffer is then shrunk.
        uLongf zlen = compressBound((uLong)s.data.size());
        std::vector<uint8_t> z(zlen);
        compress2(z.data(), &zlen, s.data.data(), (uLong)s.data.size(), Z_DEFAULT_COMPRESSION);
        z.resize(zlen);

        std::vector<uint8_t> out(s.data.size());
        s32 got = 0;
        const double tPrs = BestSeconds(
            reps, [&] { got = PrsExpand(prs.data(), (u32)prs.size(), out.data(), (u32)out.size()); });
        if (got != (s32)s.data.size() || out != s.data) {
            std::printf("%s: PRS expansion mismatch\n", s.name);
            failures++;
        }
        // Wiped so that the check after inflate cannot pass on bytes left by the PRS run.
        std::fill(out.begin(), out.end(), 0);
        int zr = Z_OK;
        const double tZ = BestSeconds(reps, [&] {
            // uncompress overwrites outLen with the size it produced, so the full capacity is set
            // again for each run.
            uLongf outLen = (uLongf)out.size();
            zr = uncompress(out.data(), &outLen, z.data(), (uLong)z.size());
        });
        if (zr != Z_OK || out != s.data) {
            std::printf("%s: inflate mismatch\n", s.name);
            failures++;
        }
        const double mb = (double)s.data.size() / (1024.0 * 1024.0);
        // Both expand the same output, so the speed ratio is the inverse ratio of times: 10 ms for
        // PRS against 20 ms for zlib gives 300 and 150 MB/s, ratio 2.00.
        std::printf("%-15s %9zu %9zu %9zu %11.1f %11.1f %7.2f\n", s.name, s.data.size(), prs.size(), z.size(),
                    mb / tPrs, mb / tZ, tZ / tPrs);
        // Gathered here and printed after the loop, so the 'name: value unit' lines do not break
        // up the table.
        summary += std::string("prs_inflate.") + s.name + ".prs: " + std::to_string(mb / tPrs) + " MB/s\n" +
                   "prs_inflate." + s.name + ".zlib: " + std::to_string(mb / tZ) + " MB/s\n" +
                   "prs_inflate." + s.name + ".ratio: " + std::to_string(tZ / tPrs) + " times\n";
    }
    std::printf("(ratio = prs speed / zlib speed, best of %d runs)\n%s", reps, summary.c_str());
    // A mismatch does not stop the remaining sets; it only turns the exit status to 1.
    return failures ? 1 : 0;
}
