// Shared main of every test binary.
//
// The test files of one folder share a binary; CTest runs each file's tests on their own with
// --zel_test_file=<path under tests/> (e.g. src/task_test.cpp). A --gtest_filter given as well
// narrows that file's tests further.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/deferred_free.h"
#include "engine/log.h"
#include "platform/processor.h"

// Sanitizer defaults of the test binaries (the ASAN_OPTIONS environment variable still wins).
// Many tests start and end whole game sessions in one process; with the default quarantine the
// freed blocks of a few dozen sessions fill the 32-bit address space. Leak checking at exit takes
// minutes under user-mode emulation, so it is off as in tools/test.sh.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4:detect_leaks=0";
}

namespace {
// Every test ends as the program does after its shutdown: the blocks the game freed and that wait
// on the deferred free list are released. Tests drive the game without the frame-end tick, so
// otherwise each started game would keep what its shutdown freed (the sound manager's work area
// alone is 10 MB) until the process ends.
class DeferredFreeFlushAtTestEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { DeferredFreeTick(1); }
};

// Every test starts with the log's refusal limiter empty: a refusal line a test looks for is
// never held back because an earlier test of the same binary wrote it.
class RefusalsForgottenAtTestStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { EngineLogRefusalReset(); }
};

// gtest's wildcard match: '*' any run of characters, '?' any one character.
bool WildcardMatch(const char* pattern, const char* patternEnd, const char* name) {
    if (pattern == patternEnd) return *name == '\0';
    if (*pattern == '*') {
        for (const char* n = name;; ++n) {
            if (WildcardMatch(pattern + 1, patternEnd, n)) return true;
            if (*n == '\0') return false;
        }
    }
    if (*name == '\0') return false;
    if (*pattern != '?' && *pattern != *name) return false;
    return WildcardMatch(pattern + 1, patternEnd, name + 1);
}

// True when one of the ':'-separated patterns in [begin, end) matches name.
bool AnyPatternMatches(const char* begin, const char* end, const std::string& name) {
    while (begin < end) {
        const char* stop = begin;
        while (stop < end && *stop != ':') ++stop;
        if (WildcardMatch(begin, stop, name.c_str())) return true;
        begin = stop + 1;
    }
    return false;
}

// gtest's filter: positive patterns, then optionally '-' and negative patterns; an empty positive
// part means every test.
bool FilterAccepts(const std::string& filter, const std::string& name) {
    const char* text = filter.c_str();
    const char* dash = std::strchr(text, '-');
    const char* positiveEnd = dash ? dash : text + filter.size();
    bool positive = positiveEnd == text || AnyPatternMatches(text, positiveEnd, name);
    if (!positive) return false;
    return !dash || !AnyPatternMatches(dash + 1, text + filter.size(), name);
}

// True when the compiler's name of a source file (absolute, or relative under ccache) is
// tests/<file>.
bool IsTestFile(const char* sourcePath, const std::string& file) {
    std::string wanted = "tests/" + file;
    size_t length = std::strlen(sourcePath);
    if (length < wanted.size()) return false;
    const char* tail = sourcePath + length - wanted.size();
    if (wanted != tail) return false;
    return tail == sourcePath || tail[-1] == '/';
}

// The positive patterns of a filter (those before a '-').
std::vector<std::string> PositivePatterns(const std::string& filter) {
    std::vector<std::string> patterns;
    size_t end = filter.find('-');
    if (end == std::string::npos) end = filter.size();
    for (size_t begin = 0; begin < end;) {
        size_t stop = filter.find(':', begin);
        if (stop == std::string::npos || stop > end) stop = end;
        if (stop > begin) patterns.push_back(filter.substr(begin, stop - begin));
        begin = stop + 1;
    }
    return patterns;
}

// Sets the filter to the tests defined in file that the filter given already accepts: whole
// suites where a suite lies wholly in the file, single tests otherwise. False (with a message)
// when the binary holds no test of that file, a positive pattern of the filter given matches none
// of the file's tests (a CTest entry of part of a file names its tests; a renamed test must not
// leave it running nothing), or a test's full name is defined twice.
bool SelectFile(const std::string& file) {
    ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    std::string given = GTEST_FLAG_GET(filter);
    std::vector<std::string> patterns = PositivePatterns(given);
    std::vector<bool> patternUsed(patterns.size(), false);
    std::map<std::string, const char*> defined; // full name -> its source file
    std::string selection;
    int inFile = 0;
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(s);
        std::vector<std::string> chosen;
        bool whole = true;
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const ::testing::TestInfo* info = suite->GetTestInfo(t);
            std::string name = std::string(suite->name()) + "." + info->name();
            auto [at, fresh] = defined.emplace(name, info->file());
            if (!fresh) {
                std::fprintf(stderr, "test %s is defined twice: in %s and in %s\n", name.c_str(),
                             at->second, info->file());
                return false;
            }
            if (!IsTestFile(info->file(), file)) {
                whole = false;
                continue;
            }
            ++inFile;
            for (size_t p = 0; p < patterns.size(); ++p) {
                const std::string& pattern = patterns[p];
                if (WildcardMatch(pattern.data(), pattern.data() + pattern.size(), name.c_str()))
                    patternUsed[p] = true;
            }
            if (FilterAccepts(given, name)) {
                chosen.push_back(name);
            } else {
                whole = false;
            }
        }
        if (whole && !chosen.empty()) chosen.assign(1, std::string(suite->name()) + ".*");
        for (const std::string& name : chosen) {
            if (!selection.empty()) selection += ':';
            selection += name;
        }
    }
    if (inFile == 0) {
        std::fprintf(stderr, "this binary holds no test defined in tests/%s\n", file.c_str());
        return false;
    }
    for (size_t p = 0; p < patterns.size(); ++p) {
        if (!patternUsed[p]) {
            std::fprintf(stderr, "the filter pattern %s matches no test defined in tests/%s\n",
                         patterns[p].c_str(), file.c_str());
            return false;
        }
    }
    // An empty selection (the given filter excludes every test of the file) runs nothing.
    GTEST_FLAG_SET(filter, selection.empty() ? std::string("-*") : selection);
    return true;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) && defined(__i386__)
#include <sys/mman.h>

namespace {
// Under qemu's user-mode emulation a 32-bit program's shared libraries and stack are placed
// just below 0x40000000, inside AddressSanitizer's shadow memory, so the sanitizer maps its
// shadow only in part. The emulator hands out new mappings downwards from there; after a few
// hundred of them (a test program loads a data module, a heap and threads per test) one lands
// in a hole of the unmapped shadow, or, wrapped round to the top of the address space, in
// memory whose shadow is the libraries', and the sanitizer stops on a failed check. Reserving
// those holes and the top quarter keeps every later mapping in memory the sanitizer covers.
void ReserveFree(unsigned long long from, unsigned long long to) {
    std::vector<std::pair<unsigned long long, unsigned long long>> used;
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[512];
        unsigned long long a = 0, b = 0;
        while (std::fgets(line, sizeof line, maps))
            if (std::sscanf(line, "%llx-%llx", &a, &b) == 2) used.emplace_back(a, b);
        std::fclose(maps);
    }
    std::sort(used.begin(), used.end());
    unsigned long long at = from;
    used.emplace_back(to, to);
    for (const auto& [a, b] : used) {
        if (b <= at) continue;
        const unsigned long long end = a < to ? a : to;
        if (end > at)
            mmap(reinterpret_cast<void*>(static_cast<uintptr_t>(at)), static_cast<size_t>(end - at), PROT_NONE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
        if (b >= to) break;
        at = b > at ? b : at;
    }
}

__attribute__((constructor)) void ReserveShadowHolesUnderEmulation() {
    if (!plat::ProcessorEmulated()) return;
    ReserveFree(0x20000000ull, 0x40000000ull);
    ReserveFree(0xC0000000ull, 0x100000000ull);
}
} // namespace
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* const option = "--zel_test_file=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0) {
            if (!SelectFile(argv[i] + std::strlen(option))) return 1;
        } else {
                  std::fprintf(stderr, "unknown argument %s (tests of one file: %s<path under tests/>)\n",
                         argv[i], option);
            return 1;
        }
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredFreeFlushAtTestEnd);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RefusalsForgottenAtTestStart);
    return RUN_ALL_TESTS();
}
