// Fuzz target: the characters' model and motion files. Input: the little-endian length of the
// expanded model file, the model file, then the expanded motion file (both compressed here as the
// game's files are). Both are loaded; every registered motion poses and draws every registered
// tree, and a motion controller switches with a blend between the first two motions over the
// first model, whose blend motion is drawn too; then both files are released.
#include <cstring>
#include <string>
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/player_file.h"
#include "src/player_motion.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace fuzz_player_file {

ResourceFolder* folder = nullptr;

void SetUp() {
    folder = FuzzResourceFolder();
    kzInitMatrixStack();
}

void PutPacked(const char* name, const uint8_t* data, size_t size) {
    const std::vector<uint8_t> packed = PrsEncode(data, size);
    folder->Put(name, std::string(packed.begin(), packed.end()));
}

// The first few registered entries of a table (the files of a character fill a few slots).
template <typename T, typename F>
std::vector<s32> Registered(const T* table, s32 count, F has) {
    std::vector<s32> out;
    for (s32 i = 0; i < count && out.size() < 4; i++)
        if (has(table[i])) out.push_back(i);
    return out;
}

int FuzzOne(const uint8_t* data, size_t size) {
    size_t at = 0;
    size_t first = FuzzTakeWord(data, size, &at);
    if (at > size) return 0;
    if (first > size - at) first = size - at;
    PutPacked("FZMDL.PRS", data + at, first);
    PutPacked("FZMTN.PRS", data + at + first, size - at - first);
    PlayerFileTablesReset();
    void* model = PlayerModelFileLoad("FZMDL.PRS");
    void* motion = PlayerMotionFileLoad("FZMTN.PRS");
    const std::vector<s32> models =
        Registered(PlayerModelTbl, PLAYER_MODEL_MAX, [](const PlayerModelSlot& s) { return s.model != nullptr; });
    const std::vector<s32> motions =
        Registered(PlayerMotionTbl, PLAYER_MOTION_MAX, [](const PlayerMotionSlot& s) { return s.motion != nullptr; });
    for (s32 m : models) {
        KZS_OBJECT* tree = PlayerModelTbl[m].model;
        FuzzTreeNodes(tree, 256);
        kzInitMatrixStack();
        kzDrawObject(tree);
        for (s32 k : motions) {
            kzInitMatrixStack();
            kzDrawMotion(PlayerMotionTbl[k].motion, tree, 1.0f);
        }
    }
    if (!models.empty() && motions.size() >= 2) {
        const s16 modelNumber = (s16)models[0];
        PlayerMotionEntry entries[2] = {{(s16)motions[0], modelNumber, PLMOT_LOOP, 0, 0, 0.5f, 1.0f},
                                        {(s16)motions[1], modelNumber, PLMOT_LOOP, 1, 0, 0.5f, 1.0f}};
        PlayerMotionCtrl ctrl{};
        ctrl.entries = entries;
        ctrl.request = 0;
        for (int i = 0; i < 6; i++) {
            if (i == 3) ctrl.request = 1;
            PlayerMotionStep(&ctrl);
            if (ctrl.mode == PLMOT_BLEND && ctrl.keys) {
                kzInitMatrixStack();
                kzDrawMotion(ctrl.keys, PlayerModelTbl[modelNumber].model, ctrl.frame);
            }
        }
        ctrl.mode = 15;
        PlayerMotionStep(&ctrl);
    }
    PlayerMotionFileFree(motion);
    PlayerModelFileFree(model);
    return 0;
}

FuzzTargetRegistrar registrar({"player_file", FuzzOne, SetUp});

} // namespace fuzz_player_file
