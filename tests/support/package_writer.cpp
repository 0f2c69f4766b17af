// Package fixtures for tests.
#include "tests/support/package_writer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/package.h"

// Builds package images in memory and moves test files to and from disk. PakFixtureImage goes
// through the engine's own package code, while PakFixtureImageSwapped lays out the same kind of
// image by hand in big-endian order. FixtureFolder gives an emptied folder for the files that
// FixtureFileWrite makes.
std::vector<uint8_t> PakFixtureImage(const std::vector<PakFixtureMember>& members, const std::string& tag) {
    Package package;
    package.SetTag(tag);
    PakIndex empty;
    for (const PakFixtureMember& m : members)
        package.AddBytes(m.name, m.key.empty() ? m.name : m.key, m.bytes.data(), uint32_t(m.bytes.size()));
    return PakImage(package.index ? package.index : &empty, tag);
}

namespace {
void PutBig(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
} // namespace

std::vector<uint8_t> PakFixtureImageSwapped(const std::vector<PakFixtureMember>& members) {
    // Byte 0 and the bytes after the tag stay 0, so the marker written next lies at byte 33.
    std::vector<uint8_t> out(33, 0);
    out[1] = 'p';
    out[2] = 'a';
    out[3] = 'k';
    PutBig(out, 0);
    uint32_t total = 0;
    for (const PakFixtureMember& m : members)
        total += uint32_t(m.bytes.size());
    PutBig(out, uint32_t(members.size()));
    PutBig(out, total);
    PutBig(out, total);
    PutBig(out, 0);
    PutBig(out, 0);
    PutBig(out, uint32_t(members.size()));
    for (const PakFixtureMember& m : members) {
        // Normalised first, because the length written must be that of the final string.
        std::string key = PakNormalize(m.key.empty() ? m.name : m.key);
        std::string name = PakNormalize(m.name);
        PutBig(out, uint32_t(key.size()));
        out.insert(out.end(), key.begin(), key.end());
        PutBig(out, uint32_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        PutBig(out, uint32_t(m.bytes.size()));
        PutBig(out, uint32_t(m.bytes.size()));
    }
    // The entries store sizes but no offsets, so the data has to follow in the same order as the
    // entries.
    for (const PakFixtureMember& m : members)
        out.insert(out.end(), m.bytes.begin(), m.bytes.end());
    return out;
}

bool FixtureFileWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // The error is not checked: a folder that could not be made shows up as a failed fopen.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector gives an empty file and true, without handing fwrite a pointer that may be
    // null.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    return ok;
}

bool FixtureFileWrite(const std::string& path, const std::string& text) {
    return FixtureFileWrite(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> FixtureFileRead(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!f) return out;
    // An int, so that the byte 0xFF is not taken for EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(uint8_t(c));
    std::fclose(f);
    return out;
}

std::string FixtureFolder(const std::string& name) {
    const char* base = std::getenv("ZEL_BINARY_DIR");
    std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / "fixtures" / name;
    std::error_code ec;
    // A second call with the same name deletes the files made after the first.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}
