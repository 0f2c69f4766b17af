// Stage archives bound by name through each stage's own start. The background archives of
// stages 24, 31 and 34: an archive whose header names its textures fills the stage's background
// list, and the data module's background model lists the stage binds take the slots of their
// names (letter case aside); a list whose name the archive does not hold stays unbound. The
// stage's free unbinds them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg23_Ulmaro/stg23.h"
#include "src/stg24_Quessar/stg24.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg26_Palvane/stg26.h"
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/stg28_Hobbrin/stg28.h"
#include "src/stg31_Lumora/stg31.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/stg45_Mirradun2P/stg45.h"
#include "src/stg46_teskara_2p/stg46.h"
#include "src/stg59_yorrik_2p/stg59.h"
#include "src/Camera/camera.h"
#include "src/land.h"
#include "src/task.h"
#include "tests/support/task_find.h"
#include "tests/support/game_scenario.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_archive.h"

namespace {

// A stage played from the game-mode machine with the pad of player 1, until its play runs; the
// direct start goes back to none after.
template <class Param>
class StageArchiveTest : public GameScenario, public ::testing::WithParamInterface<Param> {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    bool PlayStage(s32 number, SetObjList* objects) {
        stage.stage = number;
        stage.objectList = objects;
        stage.stageArchives = false; // each case writes the archives it reads
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {number, 0, 0};
        TestCharacterTakesOver({0.0f, -20.0f, 0.0f});
        return Until(400, [] {
                   return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0];
               }) >= 0;
    }
};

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

class StageBgArchive : public StageArchiveTest<Case> {};

TEST_P(StageBgArchive, BackgroundModelListsTakeTheArchivesSlotsByNameUntilTheFree) {
    const Case& c = GetParam();
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed(c.names, 900));
    res.Put(c.archive, std::string(archive.begin(), archive.end()));
    ASSERT_TRUE(PlayStage(c.stage, c.objects));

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

// The stage containers of stages 23, 25, 26 and 28 take their panel textures by name from the stage's
// object archive: the wooden panels' and the iron panels' lists bind to the slots of their names
// (letter case aside) through the stage start, and are unbound by the stage's free.
struct ContainerCase {
    s32 stage;
    SetObjList* objects;
    const char* archive;
};

class StageContainerPanels : public StageArchiveTest<ContainerCase> {};

TEST_P(StageContainerPanels, PanelListsTakeTheObjectArchivesSlotsByNameUntilTheFree) {
    const ContainerCase& c = GetParam();
    const std::vector<uint8_t> archive =
        PrsEncode(TextureArchiveNamed({"crate", "SIKAKE_20_128E", "sikake_18_128e"}, 900));
    res.Put(c.archive, std::string(archive.begin(), archive.end()));
    ASSERT_TRUE(PlayStage(c.stage, c.objects));
    KZS_TEXTURE_LIST* wood = stg28::ContainerTextureLists[0];
    KZS_TEXTURE_LIST* iron = stg28::ContainerTextureLists[1];
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(iron, nullptr);
    ASSERT_STREQ(wood->entries[0].name, "sikake_18_128e");
    const struct {
        KZS_TEXTURE_LIST* list;
        s32 id;
    } lists[] = {{wood, 902}, {iron, 901}};
    for (const auto& l : lists) {
        ASSERT_NE(l.list->entries[0].slot, nullptr) << l.list->entries[0].name;
        ASSERT_NE(l.list->entries[0].slot->surface, nullptr);
        EXPECT_EQ(l.list->entries[0].slot->surface->id, l.id) << l.list->entries[0].name;
    }
    StageLeave();
    for (const auto& l : lists)
        EXPECT_EQ(l.list->entries[0].slot, nullptr) << l.list->entries[0].name;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageContainerPanels,
                         ::testing::Values(ContainerCase{23, &Stage23Objects, "objtex_stg23.PRS"},
                                           ContainerCase{25, &Stage25Objects, "objtex_stg25.PRS"},
                                           ContainerCase{26, &Stage26Objects, "objtex_stg26.PRS"},
                                           ContainerCase{28, &Stage28Objects, "objtex_stg28.PRS"}),
                         [](const ::testing::TestParamInfo<ContainerCase>& info) {
                             return "Stage" + std::to_string(info.param.stage);
                         });


// Stage 25's background and its electric sparks draw with stage 25's object and water archives,
// and so does stage 59, which plays in the same halls: with the camera above the hall's water,
// the display ends on the water archive's list and a spark draws with the object archive's.
struct HallCase {
    s32 stage;
    SetObjList* objects;
};

class StageHallArchives : public StageArchiveTest<HallCase> {};

// The archive texture id of a list's first entry (-1: no list, entry or texture).
s32 ListTexture(const KZS_TEXTURE_LIST* list) {
    if (!list || list->count == 0 || !list->entries || !list->entries[0].slot || !list->entries[0].slot->surface)
        return -1;
    return list->entries[0].slot->surface->id;
}

s32 CurrentListTexture() {
    return ListTexture(kzCurrentTexState ? kzCurrentTexState->texList : nullptr);
}

TEST_P(StageHallArchives, TheHallSparksAndWaterDrawWithTheStagesArchives) {
    const HallCase& c = GetParam();
    const std::vector<uint8_t> objects = PrsEncode(TextureArchiveNamed({"hall"}, 910));
    const std::vector<uint8_t> water = PrsEncode(TextureArchiveNamed({"water"}, 920));
    res.Put("objtex_stg25.PRS", std::string(objects.begin(), objects.end()));
    res.Put("stg25_water.PRS", std::string(water.begin(), water.end()));
    ASSERT_TRUE(PlayStage(c.stage, c.objects));
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->disp, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    CameraCurScreen = 0;
    CameraViewPtr[0]->pos = {0.0f, 60.0f, 0.0f}; // the central hall, above its water (at -10)
    LandAreaMask[0] = 0x20;
    bg->disp(bg);
    EXPECT_EQ(CurrentListTexture(), 920);
    const KZS_VECTOR at = {0.0f, 160.0f, 30.0f};
    Stage25SparkDraw(&at, 0);
    EXPECT_EQ(CurrentListTexture(), 910);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageHallArchives,
                         ::testing::Values(HallCase{25, &Stage25Objects}, HallCase{59, &Stage59Objects}),
                         [](const ::testing::TestParamInfo<HallCase>& info) {
                             return "Stage" + std::to_string(info.param.stage);
                         });

// A stage that plays another stage's objects loads the archive they draw with into its own
// table: the list those objects make current is the running stage's row of that archive.
struct BorrowedCase {
    s32 stage;
    SetObjList* objects;
    const char* archive;
    KZS_TEXTURE_LIST* (*list)();
};

class StageBorrowedArchives : public StageArchiveTest<BorrowedCase> {};

TEST_P(StageBorrowedArchives, TheBorrowedObjectsDrawWithTheStagesArchive) {
    const BorrowedCase& c = GetParam();
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed({"frame"}, 930));
    res.Put(std::string(c.archive) + ".PRS", std::string(archive.begin(), archive.end()));
    ASSERT_TRUE(PlayStage(c.stage, c.objects));
    EXPECT_EQ(ListTexture(c.list()), 930);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageBorrowedArchives,
                         ::testing::Values(BorrowedCase{21, &Stage21Objects, "stg21_fire", Stage21FireTextures},
                                           BorrowedCase{45, &Stage45Objects, "stg21_fire", Stage21FireTextures},
                                           BorrowedCase{18, &Stage18Objects, "stg18_suimenanim", Stg18WaterTextures},
                                           BorrowedCase{46, &Stage46Objects, "stg18_suimenanim", Stg18WaterTextures}),
                         [](const ::testing::TestParamInfo<BorrowedCase>& info) {
                             return "Stage" + std::to_string(info.param.stage);
                         });

} // namespace
