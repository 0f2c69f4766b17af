// The stand-in file formats of the headless audio kits and the process-wide kit instances.
#include <cstring>

#include "platform/audio.h"
#include "platform/audio_headless.h"

namespace plat {

namespace {

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters.
// The caller makes sure four bytes are there: 80 BB 00 00 gives 48000.
uint32_t Word(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The reverse of Word, lowest byte first: 48000 is appended as 80 BB 00 00.
void PutWord(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back((char)((v >> (8 * i)) & 0xFF));
}

// Replacement kits set by a test, not owned here; null selects the headless kit.
StreamKit* g_streamKit = nullptr;
CueKit* g_cueKit = nullptr;
MovieKit* g_movieKit = nullptr;

} // namespace

bool StreamHeaderParse(const void* data, size_t size, StreamHeader* out) {
    // The size has to be checked first, since the words below reach up to byte 15.
    if (!data || size < kStreamHeaderBytes) return false;
    const uint8_t* p = (const uint8_t*)data;
    if (std::memcmp(p, "ZSTM", 4) != 0) return false;
    StreamHeader h{Word(p + 4), Word(p + 8), Word(p + 12)};
    if (h.sampleRate < 1 || h.sampleRate > kStreamMaxRate) return false;
    if (h.channels < 1 || h.channels > kStreamMaxChannels) return false;
    // Keeps the length within int32_t, the type StreamKit::Format reports it in.
    if (h.samples > 0x7FFFFFFFu) return false;
    // A refused header leaves out untouched; a null out just tests the data.
    if (out) *out = h;
    return true;
}

std::string StreamHeaderImage(const StreamHeader& header) {
    std::string s = "ZSTM";
    PutWord(&s, header.sampleRate);
    PutWord(&s, header.channels);
    PutWord(&s, header.samples);
    return s;
}

bool MovieHeaderParse(const void* data, size_t size, MovieHeader* out) {
    if (!data || size < kMovieHeaderBytes) return false;
    const uint8_t* p = (const uint8_t*)data;
    if (std::memcmp(p, "ZMOV", 4) != 0) return false;
    MovieHeader h{Word(p + 4), Word(p + 8), Word(p + 12), Word(p + 16)};
    if (h.width < 1 || h.width > kMovieMaxSide || h.height < 1 || h.height > kMovieMaxSide) return false;
    if (h.frames < 1 || h.frames > 10000000u) return false;
    if (h.rateMilli < 1000 || h.rateMilli > 240000) return false;
    if (out) *out = h;
    return true;
}

std::string MovieHeaderImage(const MovieHeader& header) {
    std::string s = "ZMOV";
    PutWord(&s, header.width);
    PutWord(&s, header.height);
    PutWord(&s, header.frames);
    PutWord(&s, header.rateMilli);
    return s;
}

std::string CueSheetImage(const CueEntry* entries, uint32_t count) {
    std::string s = "ZCUE";
    // Without a table the count is written as 0, so the image still parses as an empty sheet.
    PutWord(&s, entries ? count : 0);
    for (uint32_t i = 0; entries && i < count; ++i) {
        PutWord(&s, entries[i].id);
        PutWord(&s, entries[i].samples);
        PutWord(&s, entries[i].flags);
    }
    return s;
}

std::string StreamArchiveImage(const std::string* files, uint32_t count) {
    if (!files) count = 0;
    std::string s = "ZAFS";
    PutWord(&s, count);
    // The files lie behind the table: with two files the first starts at 8 + 16 = 24, and if it
    // has 100 bytes the second starts at 124.
    uint32_t offset = 8 + 8 * count;
    for (uint32_t i = 0; i < count; ++i) {
        PutWord(&s, offset);
        PutWord(&s, (uint32_t)files[i].size());
        offset += (uint32_t)files[i].size();
    }
    for (uint32_t i = 0; i < count; ++i)
        s += files[i];
    return s;
}

std::string PcmImage(const int16_t* samples, size_t count) {
    std::string s;
    if (!samples) return s;
    s.reserve(2 * count);
    for (size_t i = 0; i < count; ++i) {
        // Unsigned before the shift, so a negative sample splits cleanly: -2 is FFFE and is stored
        // as FE FF.
        const uint16_t v = (uint16_t)samples[i];
        s.push_back((char)(v & 0xFF));
        s.push_back((char)(v >> 8));
    }
    return s;
}

uint32_t MovieTestPixel(int32_t n, int32_t x, int32_t y) {
    // Low bytes of frame, x and y under a full top byte: frame 258 at (3, 4) gives FF020304. The
    // pattern repeats every 256.
    return 0xFF000000u | ((uint32_t)(n & 0xFF) << 16) | ((uint32_t)(x & 0xFF) << 8) | (uint32_t)(y & 0xFF);
}

// Looked up at each call, so a replacement takes effect at once for callers that do not keep the
// reference.
StreamKit& StreamKitInstance() {
    return g_streamKit ? *g_streamKit : HeadlessStreamKitGet();
}
void StreamKitSet(StreamKit* kit) {
    g_streamKit = kit;
}
CueKit& CueKitInstance() {
    return g_cueKit ? *g_cueKit : HeadlessCueKitGet();
}
void CueKitSet(CueKit* kit) {
    g_cueKit = kit;
}
MovieKit& MovieKitInstance() {
    return g_movieKit ? *g_movieKit : HeadlessMovieKitGet();
}
void MovieKitSet(MovieKit* kit) {
    g_movieKit = kit;
}

} // namespace plat
