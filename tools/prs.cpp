// prs: compresses a file into a PRS stream or expands one.
//   prs encode <input> <output>
//   prs decode <input> <output>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/file_ctl.h"
#include "tests/support/prs_encoder.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>* out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out->insert(out->end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFile(const char* path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

int Usage() {
    std::fprintf(stderr, "usage: prs encode|decode <input> <output>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage();
    const bool encode = std::strcmp(argv[1], "encode") == 0;
    if (!encode && std::strcmp(argv[1], "decode") != 0) return Usage();
    std::vector<uint8_t> in;
    if (!ReadFile(argv[2], &in)) {
        std::fprintf(stderr, "prs: cannot read %s\n", argv[2]);
        return 1;
    }
    if (encode) {
        const std::vector<uint8_t> out = PrsEncode(in);
        if (!WriteFile(argv[3], out.data(), out.size())) {
            std::fprintf(stderr, "prs: cannot write %s\n", argv[3]);
            return 1;
        }
        std::printf("%zu -> %zu bytes\n", in.size(), out.size());
        return 0;
    }
    // The expanded size is not stored. Try a usual ratio first, then the most any stream can
    // expand to: a counted copy turns three bytes and two bits into 256 bytes.
    std::vector<uint8_t> out;
    s32 n = -1;
    for (const size_t capacity : {in.size() * 8 + 4096, in.size() * 86 + 4096}) {
        if (capacity > 0x7FFFFFFF) break;
        out.resize(capacity);
        n = PrsExpand(in.data(), (u32)in.size(), out.data(), (u32)out.size());
        if (n >= 0) break;
    }
    if (n < 0) {
        std::fprintf(stderr, "prs: %s is not a valid PRS stream\n", argv[2]);
        return 1;
    }
    if (!WriteFile(argv[3], out.data(), (size_t)n)) {
        std::fprintf(stderr, "prs: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%zu -> %d bytes\n", in.size(), n);
    return 0;
}
