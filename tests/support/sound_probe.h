// Recording cue-sheet kit for tests of the sound code: every player command the sound manager
// applies is kept as a text line ("p3 start", "p3 volume 0.65"), player status and the busy state
// of the sound object can be scripted, cue-sheet loads are listed by bank slot. Installing a probe
// replaces the process's cue-sheet kit until the probe goes.
#pragma once
#include <string>
#include <vector>

#include "platform/audio.h"

class SoundProbe : public plat::CueKit {
  public:
    static constexpr int kPlayers = 59;
    SoundProbe();
    ~SoundProbe() override;

    // The lines recorded so far, and clears them.
    std::vector<std::string> Take();
    // The lines of one player (without the "pN " prefix), and clears all lines.
    std::vector<std::string> TakeFor(int player);

    std::vector<std::string> lines;
    std::vector<std::string> sheetLoads; // "slot <n> <bytes>"
    plat::CuePlayerStatus status[kPlayers] = {};
    bool paused[kPlayers] = {};
    float volume[kPlayers] = {};
    float sendLevel[kPlayers] = {};
    int busyPolls = 0; // SoundObjectStatus answers 1 this many more times
    int serverSteps = 0;
    int playersCreated = 0;
    int sheetsAttached = 0; // attaches minus detaches
    std::string objectName;

    bool HeapLibraryStart() override { return true; }
    void HeapLibraryEnd() override {}
    plat::CueObject HeapCreate(void*, size_t) override { return 1; }
    void HeapDestroy(plat::CueObject) override {}
    plat::CueObject RendererCreate(plat::CueObject) override { return 2; }
    void RendererDestroy(plat::CueObject) override {}
    void RendererRender(plat::CueObject, float* samples, int32_t frames, int32_t channels) override;
    plat::CueObject SoundObjectCreate(plat::CueObject, const char* name, plat::CueObject) override;
    void SoundObjectDestroy(plat::CueObject) override {}
    bool SoundObjectAttach(plat::CueObject, plat::CueObject) override;
    void SoundObjectDetach(plat::CueObject, plat::CueObject) override;
    void SoundObjectDetachAll(plat::CueObject) override { sheetsAttached = 0; }
    void SoundObjectStopAll(plat::CueObject) override { lines.push_back("stop all"); }
    int32_t SoundObjectStatus(plat::CueObject) override;
    plat::CueObject SheetCreate(plat::CueObject) override { return 100 + sheetsCreated_++; }
    bool SheetLoad(plat::CueObject sheet, const void* data, size_t size) override;
    void SheetReset(plat::CueObject sheet) override;
    void SheetDestroy(plat::CueObject) override {}
    int32_t SheetCueCount(plat::CueObject) override { return 0; }
    plat::CueObject PlayerCreate(plat::CueObject) override { return 1000 + playersCreated++; }
    void PlayerDestroy(plat::CueObject) override {}
    void PlayerCueSet(plat::CueObject player, plat::CueObject sheet, int32_t cue) override;
    void PlayerStart(plat::CueObject player) override;
    void PlayerStop(plat::CueObject player) override;
    void PlayerPause(plat::CueObject player, bool on) override;
    bool PlayerIsPaused(plat::CueObject player) override;
    plat::CuePlayerStatus PlayerStatus(plat::CueObject player) override;
    void PlayerVolumeSet(plat::CueObject player, float v) override;
    void PlayerPitchSet(plat::CueObject player, float cents) override;
    void PlayerPanAngleSet(plat::CueObject player, int32_t index, float degrees) override;
    void PlayerPanDistanceSet(plat::CueObject player, int32_t index, float distance) override;
    void PlayerSendLevelSet(plat::CueObject player, int32_t bus, float level, float scale) override;
    void PlayerUpdate(plat::CueObject) override {}
    void ServerStep() override { ++serverSteps; }
    bool PlayerInfo(plat::CueObject, plat::CuePlayerInfo*) override { return false; }

  private:
    int Index(plat::CueObject player) const;
    void Line(plat::CueObject player, const std::string& text);
    int sheetsCreated_ = 0;
};
