// Stages 14, 16, 17 and 18 bind their objects' own named texture lists to the stage's object
// archive by name at the stage start (letter case aside; a name the archive lacks stays unbound)
// and unbind them at the stage's free. Stage 18's pool water draws with the stage's whole
// water-surface archive list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/set.h"
#include "src/stage_play.h"
#include "src/stg14_highway/o_rh_light.h"
#include "src/stg14_highway/o_rh_palisk.h"
#include "src/stg14_highway/o_rh_pic.h"
#include "src/stg14_highway/o_rh_plain.h"
#include "src/stg14_highway/o_rh_rblock_rail.h"
#include "src/stg14_highway/o_rh_roadobj.h"
#include "src/stg14_highway/o_rh_scenery.h"
#include "src/stg14_highway/stg14.h"
#include "src/stg16_Koruna/o_wc_wind.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/stg17_mission/o_ms_car.h"
#include "src/stg17_mission/o_ms_fixtures.h"
#include "src/stg17_mission/o_ms_hammer3.h"
#include "src/stg17_mission/o_ms_light.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg17_mission/o_ms_shakelane.h"
#include "src/stg17_mission/o_ms_sign.h"
#include "src/stg17_mission/stg17.h"
#include "src/stg18_Teskara/ef_ts_mizugomi.h"
#include "src/stg18_Teskara/o_ts_scenery.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/task.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/texture_archive.h"

namespace {
struct Bound {
    KZS_TEXTURE_LIST** lists; // an object's null-ended lists
    u32 list, entry;
    s32 id; // the archive texture's id, or -1: unbound
};

struct StageCase {
    s32 stage, character;
    SetObjList* objects;
    const char* archive;           // the object archive's file name
    std::vector<std::string> names; // its textures, ids 700 onward
    std::vector<Bound> bound;
};

// Archive textures 700, 701, ... in the order of each case's names.
const StageCase kCases[] = {
    {14, 1, &Stage14Objects, "objtex_stg14.PRS",
     {"nox128_rh004", "NOX32_RH001", "nox64_rh017", "nox128_rh013", "nox128_rh011", "nox64_rh019", "nox64_rh007",
      "nox64_rh013"},
     {{Stg14LightTextureLists, 0, 0, 700},
      {Stg14PaliskTextureLists, 0, 0, 701},
      {Stg14PaliskTextureLists, 0, 1, -1},
      {Stg14PaliskTextureLists, 0, 3, 702},
      {Stg14PicTextureLists, 0, 0, 701},
      {Stg14SceneryTextureLists, 0, 0, 703},
      {Stg14PlainTextureLists, 2, 0, 704},
      {Stg14RoadObjTextureLists, 10, 0, 705},
      {Stg14RailBlockTextureLists, 0, 0, -1},
      // The revolving lamp draws with the street's lamp and glow lists.
      {Stg17FixtureTextureLists, 0, 0, 706},
      {Stg17FixtureTextureLists, 1, 0, 707}}},
    {16, 0, &Stage16Objects, "objtex_stg16.PRS", {"DZ_ISI"}, {{Stg16WindTextureLists, 0, 0, 700}}},
    {17, 6, &Stage17Objects, "objtex_stg17.PRS",
     {"nox64_ms_car", "nox64_ms011", "shcity256_5", "nox128_ce007", "nox128_ms2p_a", "nox64_rh012", "nox64_ce041"},
     {{Stg17CarTextureLists, 0, 0, 700},
      {Stg17CarTextureLists, 0, 1, -1},
      {Stg17FixtureTextureLists, 3, 0, 701},
      {Stg17ShakeLaneTextureLists, 0, 5, 702},
      {Stg17RoadObjTextureLists, 1, 0, 703},
      {Stg17SignTextureLists, 2, 1, 704},
      {Stg17Hammer3TextureLists, 0, 3, 705},
      {Stg17LightTextureLists, 2, 0, -1},
      {Stg17RoadObjTextureLists, 0, 2, 706}}},
    {18, 0, &Stage18Objects, "objtex_stg18.PRS", {"ts_awa"}, {{Stg18DebrisTextureLists, 0, 0, 700}}},
};

class ObjectTextureLists : public StageSessionTest, public ::testing::WithParamInterface<StageCase> {
  protected:
    void Prepare() override {
        const StageCase& c = GetParam();
        stage.stage = c.stage;
        stage.objectList = c.objects;
        stage.setObjects = {};
        stage.stageArchives = false; // the object archive is the case's
    }
    FakeTextureSlots slots; // the archive's textures get slots and surfaces of their own
};

TEST_P(ObjectTextureLists, TheObjectArchiveBindsTheObjectsOwnListsByName) {
    const StageCase& c = GetParam();
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed(c.names, 700));
    res.Put(c.archive, std::string(archive.begin(), archive.end()));
    if (c.stage == 18) { // the water-surface archive: 29 frames
        std::vector<std::string> water;
        for (int i = 0; i < 29; i++) water.push_back("ts_suimen" + std::to_string(i));
        const std::vector<uint8_t> w = PrsEncode(TextureArchiveNamed(water, 800));
        res.Put("stg18_suimenanim.PRS", std::string(w.begin(), w.end()));
    }
    ASSERT_TRUE(StartAndPlay(c.stage, c.character, 0));
    for (const Bound& b : c.bound) {
        KZS_TEXTURE_LIST* list = b.lists[b.list];
        ASSERT_NE(list, nullptr);
        ASSERT_LT(b.entry, list->count);
        const KZS_TEXTURE_SLOT* slot = list->entries[b.entry].slot;
        if (b.id < 0) {
            EXPECT_EQ(slot, nullptr) << list->entries[b.entry].name;
        } else {
            ASSERT_NE(slot, nullptr) << list->entries[b.entry].name;
            ASSERT_NE(slot->surface, nullptr);
            EXPECT_EQ(slot->surface->id, b.id) << list->entries[b.entry].name;
        }
    }
    if (c.stage == 18) {
        // The pool's water draws with the stage's water list: all 29 frames of the archive.
        ASSERT_EQ(Stg18WaterTextures()->count, 29u);
        Task* pool = TaskSpawn(TASK_DATA1, 2, NullRoutine, "POOL water");
        ASSERT_NE(pool, nullptr);
        pool->data1->pos = {0.0f, -20.0f, 0.0f};
        kzInitMatrixStack();
        stg18::PoolWaterDisplay(pool);
        EXPECT_EQ(kzCurrentTexState->texList, Stg18WaterTextures());
        TaskRelease(pool);
    }
    StageLeave();
    for (const Bound& b : c.bound)
        EXPECT_EQ(b.lists[b.list]->entries[b.entry].slot, nullptr) << b.lists[b.list]->entries[b.entry].name;
}

INSTANTIATE_TEST_SUITE_P(Stages14To18, ObjectTextureLists, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StageCase>& i) {
                             return "Stage" + std::to_string(i.param.stage);
                         });
} // namespace
