// Recording cue-sheet kit.
#include "tests/support/sound_probe.h"

#include <cstdio>
#include <cstring>

namespace {
// Four significant digits keep float noise out of the expected text: 0.65f prints as "0.65", but
// 12000 becomes "1.2e+04".
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", (double)v);
    return buf;
}
} // namespace

SoundProbe::SoundProbe() {
    plat::CueKitSet(this);
}
SoundProbe::~SoundProbe() {
    plat::CueKitSet(nullptr);
}

std::vector<std::string> SoundProbe::Take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
}

// The prefix ends in a space so that player 1 does not also match "p12 start". Other players'
// lines, and "reset" or "stop all" lines, are dropped by the clear.
std::vector<std::string> SoundProbe::TakeFor(int player) {
    const std::string prefix = "p" + std::to_string(player) + " ";
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l.substr(prefix.size()));
    }
    lines.clear();
    return out;
}

// PlayerCreate hands out 1000, 1001 and so on, so handle 1003 is player 3. Handles outside the
// kPlayers range give -1, which callers check before indexing the arrays.
int SoundProbe::Index(plat::CueObject player) const {
    const int i = (int)player - 1000;
    return i >= 0 && i < kPlayers ? i : -1;
}

// A handle out of range is still recorded, as "p-1".
void SoundProbe::Line(plat::CueObject player, const std::string& text) {
    lines.push_back("p" + std::to_string(Index(player)) + " " + text);
}

// Renders silence.
void SoundProbe::RendererRender(plat::CueObject, float* samples, int32_t frames, int32_t channels) {
    if (samples && frames > 0 && channels > 0) std::memset(samples, 0, sizeof(float) * frames * channels);
}

plat::CueObject SoundProbe::SoundObjectCreate(plat::CueObject, const char* name, plat::CueObject) {
    objectName = name ? name : "";
    // A fixed handle, distinct from the heap's 1 and the renderer's 2.
    return 3;
}

bool SoundProbe::SoundObjectAttach(plat::CueObject, plat::CueObject) {
    ++sheetsAttached;
    return true;
}

void SoundProbe::SoundObjectDetach(plat::CueObject, plat::CueObject) {
    --sheetsAttached;
}

// Each call uses up one busy poll: with busyPolls at 2 the answers are 1, 1, 0.
int32_t SoundProbe::SoundObjectStatus(plat::CueObject) {
    if (busyPolls > 0) {
        --busyPolls;
        return 1;
    }
    return 0;
}

bool SoundProbe::SheetLoad(plat::CueObject sheet, const void*, size_t size) {
    // SheetCreate numbers from 100, so the slot is the creation order; the data itself is not
    // read.
    sheetLoads.push_back("slot " + std::to_string((int)sheet - 100) + " " + std::to_string(size));
    return true;
}

void SoundProbe::SheetReset(plat::CueObject sheet) {
    lines.push_back("reset " + std::to_string((int)sheet - 100));
}

void SoundProbe::PlayerCueSet(plat::CueObject player, plat::CueObject sheet, int32_t cue) {
    // Sheet handle 102 with cue 14 gives "cue 2/14"; a null sheet is written as -1.
    Line(player, "cue " + std::to_string(sheet ? (int)sheet - 100 : -1) + "/" + std::to_string(cue));
}

void SoundProbe::PlayerStart(plat::CueObject player) {
    Line(player, "start");
}
void SoundProbe::PlayerStop(plat::CueObject player) {
    Line(player, "stop");
}

void SoundProbe::PlayerPause(plat::CueObject player, bool on) {
    if (Index(player) >= 0) paused[Index(player)] = on;
    Line(player, on ? "pause" : "unpause");
}

bool SoundProbe::PlayerIsPaused(plat::CueObject player) {
    return Index(player) >= 0 && paused[Index(player)];
}

// Returns what the test put in status; PlayerStart and PlayerStop do not change it.
plat::CuePlayerStatus SoundProbe::PlayerStatus(plat::CueObject player) {
    return Index(player) >= 0 ? status[Index(player)] : plat::CuePlayerStatus::Stopped;
}

void SoundProbe::PlayerVolumeSet(plat::CueObject player, float v) {
    // The array keeps the exact value, while the line holds the rounded text.
    if (Index(player) >= 0) volume[Index(player)] = v;
    Line(player, "volume " + Num(v));
}

void SoundProbe::PlayerPitchSet(plat::CueObject player, float cents) {
    Line(player, "pitch " + Num(cents));
}

void SoundProbe::PlayerPanAngleSet(plat::CueObject player, int32_t, float degrees) {
    Line(player, "angle " + Num(degrees));
}

void SoundProbe::PlayerPanDistanceSet(plat::CueObject player, int32_t, float distance) {
    Line(player, "distance " + Num(distance));
}

// Adds no line. The bus is ignored, so the array holds the last level set on whichever bus.
void SoundProbe::PlayerSendLevelSet(plat::CueObject player, int32_t, float level, float) {
    if (Index(player) >= 0) sendLevel[Index(player)] = level;
}
