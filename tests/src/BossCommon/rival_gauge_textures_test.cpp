// The rival battles' health gauge draws with the textures of its own list: each battle stage's
// texture table loads the gauge archive into that list, which gives it up again at the stage's
// end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/BossCommon/boss.h"
#include "src/Kzutil/kztexture.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg19_tarvovsdravik/stg19.h"
#include "src/stg20_ewvstw/stg20.h"
#include "src/stg29_ewvstw2/stg29.h"
#include "src/stg33_grothavsvireen/stg33.h"
#include "src/stg42_tarvovsdravik2/stg42.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/texture_archive.h"

namespace {

// One run of the test: the stage number and character go to StartAndPlay, the rest goes into the
// stage record in Prepare.
struct RivalStage {
    s32 stage;
    SetObjList* objects;
    s32 character;
    const char* setFirst; // the stage's first SET file, when it reads a pair
    const char* setSecond;
};

// A row gives both SET names or neither, since Prepare looks at setFirst alone before it copies
// the pair.
const RivalStage kStages[] = {{19, &Stage19Objects, 0, nullptr, nullptr},
                              {20, &Stage20Objects, 7, "set0020_s.bin", "set0020_u.bin"},
                              {29, &Stage29Objects, 6, "set0029_s.bin", "set0029_u.bin"},
                              {33, &Stage33Objects, 4, "set0033_s.bin", "set0033_u.bin"},
                              {42, &Stage42Objects, 0, nullptr, nullptr}};

class RivalGaugeTextures : public StageSessionTest, public ::testing::WithParamInterface<RivalStage> {
  protected:
    void Prepare() override {
        const RivalStage& s = GetParam();
        stage.stage = s.stage;
        stage.objectList = s.objects;
        // Emptied for every row, so no objects carry over from the fixture's own setup.
        stage.setObjects = {};
        if (s.setFirst) {
            stage.setFirst = s.setFirst;
            stage.setSecond = s.setSecond;
        }
    }
    FakeTextureSlots textureSlots; // kept until the tear-down has released what holds slots of it
};

TEST_P(RivalGaugeTextures, TheStageLoadsTheGaugeArchiveIntoTheGaugesList) {
    // The order matters: entry i of the gauge list is checked against name i, and f5 comes last,
    // after the enemy names.
    const std::vector<std::string> names = {
        "hyoji_hpbar",        "hyoji_hpbar_f0",     "hyoji_hpbar_f1",     "hyoji_hpbar_f2",
        "hyoji_hpbar_f3",     "hyoji_hpbar_f4",     "hyoji_hpbar_enemy0", "hyoji_hpbar_enemy1",
        "hyoji_hpbar_enemy2", "hyoji_hpbar_enemy3", "hyoji_hpbar_enemy4", "hyoji_hpbar_f5"};
    // Surface ids count up from 900 in the order of the names, so hyoji_hpbar_f3 at index 4 must
    // show up as 904 and the last entry as 911.
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed(names, 900));
    // Must be in place before the stage starts, which is when the archive is read. The iterator
    // pair keeps zero bytes that a C string would cut off.
    res.Put("boss_pwguage_tex.PRS", std::string(archive.begin(), archive.end()));
    ASSERT_TRUE(StartAndPlay(GetParam().stage, GetParam().character, 0));
    // Stops the test here on a wrong count, as the loops below index twelve entries.
    ASSERT_EQ(BossGaugeTexList.count, 12u);
    for (u32 i = 0; i < 12; i++) {
        const KZS_TEXTURE_SLOT* slot = BossGaugeTexList.entries[i].slot;
        ASSERT_NE(slot, nullptr) << names[i];
        ASSERT_NE(slot->surface, nullptr) << names[i];
        EXPECT_EQ(slot->surface->id, 900 + (s32)i) << names[i];
    }
    StageLeave();
    // The entries outlive the stage; only their slots must be null again.
    for (u32 i = 0; i < 12; i++)
        EXPECT_EQ(BossGaugeTexList.entries[i].slot, nullptr) << names[i];
}

INSTANTIATE_TEST_SUITE_P(Stages, RivalGaugeTextures, ::testing::ValuesIn(kStages),
                         [](const ::testing::TestParamInfo<RivalStage>& info) {
                             // Gives names such as Stage19; gtest needs them unique, so a stage
                             // can have only one row.
                             return "Stage" + std::to_string(info.param.stage);
                         });

} // namespace
