// The background archives of stages 24, 31 and 34 through each stage's own start: an archive
// whose header names its textures fills the stage's background list, and the data module's
// background model lists the stage binds take the slots of their names (letter case aside); a
// list whose name the archive does not hold stays unbound. The stage's free unbinds them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Kzutil/kztexture.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg24_Quessar/stg24.h"
#include "src/stg31_Lumora/stg31.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "tests/support/game_scenario.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_archive.h"

namespace {

struct BoundList {
    const char* list; // the data module's list (one entry, named after the list)
    s32 archiveIndex; // the archive texture it takes, or -1 when the archive lacks its name
};

struct Case {
    s32 stage;
    SetObjList* objects;
    const char* archive;
    std::vector<std::string> names; // the archive's textures, in order (ids 900 on)
    std::vector<BoundList> lists;
};

class StageBgArchive : public GameScenario, public ::testing::WithParamInterface<Case> {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_P(StageBgArchive, BackgroundModelListsTakeTheArchivesSlotsByNameUntilTheFree) {
    const Case& c = GetParam();
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed(c.names, 900));
    res.Put(c.archive, std::string(archive.begin(), archive.end()));
    stage.stage = c.stage;
    stage.objectList = c.objects;
    pads.input.SetPadConnected(0, true);
    Start();
    DirectStart = {c.stage, 0, 0};
    TestCharacterTakesOver({0.0f, -20.0f, 0.0f});
    ASSERT_GE(
        Until(400,
              [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
        0);

    std::vector<KZS_TEXTURE_LIST*> lists;
    std::vector<KZS_TEXTURE_SLOT*> slots;
    for (const BoundList& b : c.lists) {
        auto* list = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed(b.list));
        ASSERT_NE(list, nullptr) << b.list;
        ASSERT_EQ(list->count, 1u) << b.list;
        if (b.archiveIndex < 0) {
            EXPECT_EQ(list->entries[0].slot, nullptr) << b.list;
        } else {
            ASSERT_NE(list->entries[0].slot, nullptr) << b.list;
            ASSERT_NE(list->entries[0].slot->surface, nullptr) << b.list;
            EXPECT_EQ(list->entries[0].slot->surface->id, 900 + b.archiveIndex) << b.list;
        }
        lists.push_back(list);
        slots.push_back(list->entries[0].slot);
    }

    StageLeave();
    for (size_t i = 0; i < lists.size(); i++) {
        EXPECT_EQ(lists[i]->entries[0].slot, nullptr) << c.lists[i].list;
        if (slots[i]) {
            EXPECT_EQ(slots[i]->surface, nullptr) << c.lists[i].list; // released with the archive
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageBgArchive,
    ::testing::Values(
        // Stage 24: the sky's list and the data module's poison and flip-book land lists.
        Case{24,
             &Stage24Objects,
             "bgtex24.PRS",
             {"landtx24_uv", "SKY", "Stg24_Sky", "landtx24_poison"},
             {{"texlist_stg24_sky", 2}, {"texlist_landtx24_Poison", 3}, {"texlist_landtx24_uv", 0}}},
        // Stage 31: the data module's uv and animated land lists; the archive lacks the second.
        Case{31,
             &Stage31Objects,
             "bgtex31.PRS",
             {"sea", "LANDTX31_UV"},
             {{"texlist_landtx31_uv", 1}, {"texlist_landtx31_ani", -1}}},
        // Stage 34: the lists of the data module's background table "nbgTexlists_stg34".
        Case{34,
             &Stage34Objects,
             "bgtex34.PRS",
             {"ltarvo_pt_un3_beam", "ltarvo_pt_un0_tuuro0", "ltarvo_un4_kuruma_BK040506_"},
             {{"texlist_ltarvo_pt_un0_tuuro0", 1},
              {"texlist_ltarvo_un4_kuruma_BK040506_", 2},
              {"texlist_ltarvo_pt_un3_beam", 0},
              {"texlist_ltarvo_pt_un5_kabee1", -1}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Stage" + std::to_string(info.param.stage); });

} // namespace
