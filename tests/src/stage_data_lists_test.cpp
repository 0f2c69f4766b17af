// Texture lists that a stage's own routines take from the data module bind by texture name, on
// their lookup, to the archives of the stage's loaded tables (a one- and a two-player stage and a
// boss arena, each through the program's own start): the entry named like an archive texture
// takes that texture's slot, and the stage's free takes it away again, so the list holds no slot
// past its stage; entered again, the stage binds it afresh.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "src/BossGolem/golem_stage.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/stage_play.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg59_yorrik_2p/stg59.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/texture_archive.h"

namespace {

struct Case {
    const char* label;
    s32 stage;
    SetObjList* objects;
    const char *setFirst, *setSecond; // a boss arena's own SET files (null: the stage's)
    const char* archive;
    std::vector<std::string> names; // the archive's textures, in order (ids 900 on)
    const char* list;               // the data module's list the stage looks up
    s32 archiveIndex;               // the texture its one entry takes
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.label;
}

class StageDataLists : public StageSessionTest, public ::testing::WithParamInterface<Case> {
  protected:
    void Prepare() override {
        stage.stage = GetParam().stage;
        stage.objectList = GetParam().objects;
        stage.setFirst = GetParam().setFirst ? GetParam().setFirst : "";
        stage.setSecond = GetParam().setSecond ? GetParam().setSecond : "";
        stage.setObjects = {};
        stage.dataListArchives = false; // the test's own archive alone names the list's texture
    }
    void PutArchive() {
        const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed(GetParam().names, 900));
        res.Put(GetParam().archive, std::string(archive.begin(), archive.end()));
    }
    KZS_TEXTURE_LIST* List() { return static_cast<KZS_TEXTURE_LIST*>(GetDataExport(GetParam().list)); }
    // The slot's texture id, or -1 when the entry holds none.
    s32 BoundId() {
        const KZS_TEXTURE_SLOT* slot = List()->entries[0].slot;
        return slot && slot->surface ? (s32)slot->surface->id : -1;
    }
    FakeTextureSlots slots; // the archive's textures get slots and surfaces of their own
};

TEST_P(StageDataLists, TheListTakesTheArchivesSlotByNameUntilTheStageIsLeft) {
    const Case& c = GetParam();
    PutArchive();
    ASSERT_NE(List(), nullptr);
    ASSERT_EQ(List()->count, 1u);
    EXPECT_EQ(List()->entries[0].slot, nullptr);
    ASSERT_TRUE(StartAndPlay(c.stage, 0, 0));
    EXPECT_EQ(BoundId(), 900 + c.archiveIndex);
    EXPECT_EQ(List()->entries[0].attributes, 0u);
    StageLeave();
    EXPECT_EQ(List()->entries[0].slot, nullptr);
}

TEST_P(StageDataLists, EnteredAgainTheStageBindsTheListAfresh) {
    const Case& c = GetParam();
    PutArchive();
    ASSERT_TRUE(StartAndPlay(c.stage, 0, 0));
    StageLeave();
    ASSERT_EQ(List()->entries[0].slot, nullptr);
    ASSERT_EQ(StageLoad(), 1);
    StageInit();
    for (int i = 0; i < 3; i++)
        Frame();
    EXPECT_EQ(BoundId(), 900 + c.archiveIndex);
    StageLeave();
    EXPECT_EQ(List()->entries[0].slot, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageDataLists,
    ::testing::Values(
        // The hunt pieces' list, looked up as stage 25 starts; the archive's names differ in case.
        Case{"Stage25",
             25,
             &Stage25Objects,
             nullptr,
             nullptr,
             "objtex_stg25.PRS",
             {"crate", "STG25_Piece", "stg25_bat"},
             "texlist_stg25_piece",
             1},
        // The two-player stage takes the same pieces through stage 25's archive.
        Case{"Stage59",
             59,
             &Stage59Objects,
             nullptr,
             nullptr,
             "objtex_stg25.PRS",
             {"stg25_piece"},
             "texlist_stg25_piece",
             0},
        // The golem arena's hall, looked up by its background display every frame.
        Case{"GolemArena",
             64,
             &GolemObjects,
             "set_b_Golem_s.bin",
             "set_b_Golem_u.bin",
             "bgbossgolem.PRS",
             {"hall_floor", "golem_bg_flow", "GOLEM_BG_HALL"},
             "texlist_golem_bg_hall",
             2}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

} // namespace
