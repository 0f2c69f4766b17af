// The stage module frame's first step: the land's list bound into a row of the background's
// table before the music holder and the stage's early tasks, on the synthetic stage with the
// game started as the program starts it.
#include <gtest/gtest.h>

#include <string>

#include "platform/system.h"
#include "src/datalib.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/texture.h"
#include "tests/support/game_scenario.h"
#include "tests/support/log_count.h"

namespace {

class StageFrameBgLand : public GameScenario {};

TexTableEntry g_bg[3];
KZS_TEXTURE_LIST* g_seenByEarly = nullptr;

// The row is bound before the early step (which reads it) and the rows around it keep what they
// held; a name the data module does not have leaves the row empty and is said once.
TEST_F(StageFrameBgLand, StageFrameBindsTheBackgroundsLandListFirst) {
    Start();
    StageNumber = 0;
    KZS_TEXTURE_LIST* const land = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_landtx03_main"));
    ASSERT_NE(land, nullptr);
    KZS_TEXTURE_LIST sky = {nullptr, 0};
    struct Case {
        const char* name;
        KZS_TEXTURE_LIST* bound;
        size_t warnings;
    };
    const Case cases[] = {{"texlist_landtx03_main", land, 0}, {"texlist_none", nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KZS_TEXTURE_LIST stale = {nullptr, 0};
        g_bg[0] = {"bg", &sky};
        g_bg[1] = {nullptr, &stale};
        g_bg[2] = {nullptr, nullptr};
        g_seenByEarly = &stale;
        StageFrame f{};
        f.bgLandList = c.name;
        f.bgLandSlot = &g_bg[1];
        f.setMin = 2048;
        f.early = [] { g_seenByEarly = g_bg[1].list; };
        plat::DebugCaptureStart();
        StageFrameInit(f);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(g_seenByEarly, c.bound);
        EXPECT_EQ(g_bg[1].list, c.bound);
        EXPECT_STREQ(g_bg[0].name, "bg");
        EXPECT_EQ(g_bg[0].list, &sky);
        EXPECT_EQ(g_bg[2].list, nullptr);
        EXPECT_EQ(Occurrences(log, "the data module has no texlist_none"), c.warnings);
        StageFrameFree(f);
    }
}

} // namespace
