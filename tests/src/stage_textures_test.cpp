// A stage's texture table built from its archive names: each archive row takes its own empty
// list, the data-module slots follow (with the name a slot carries), and a null row closes it.
#include <gtest/gtest.h>

#include "src/stage_textures.h"

namespace {

constinit StageTextures<3, 2> g_space{{"objtex_stg44", "efftex_common", "objtex_common"}, {"landtx44_uv"}};
constinit StageTextures<2, 0> g_plain{{"bgtex41", "stg54_fire"}};

TEST(StageTextures, ArchiveRowsTakeTheirOwnEmptyListsInOrder) {
    const char* const names[] = {"objtex_stg44", "efftex_common", "objtex_common"};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(g_space.rows[i].name, names[i]);
        EXPECT_EQ(g_space.rows[i].list, &g_space.lists[i]);
        EXPECT_EQ(g_space.lists[i].entries, nullptr);
        EXPECT_EQ(g_space.lists[i].count, 0u);
    }
}

TEST(StageTextures, SlotsFollowTheArchivesAndANullRowCloses) {
    EXPECT_EQ(g_space.Slot(0), &g_space.rows[3]);
    EXPECT_STREQ(g_space.rows[3].name, "landtx44_uv");
    EXPECT_EQ(g_space.rows[3].list, nullptr);
    EXPECT_EQ(g_space.rows[4].name, nullptr); // the land list's slot has no name
    EXPECT_EQ(g_space.rows[4].list, nullptr);
    EXPECT_EQ(g_space.rows[5].name, nullptr);
    EXPECT_EQ(g_space.rows[5].list, nullptr);
    static_assert(sizeof(g_space.rows) / sizeof(g_space.rows[0]) == 6);

    static_assert(sizeof(g_plain.rows) / sizeof(g_plain.rows[0]) == 3);
    EXPECT_STREQ(g_plain.rows[1].name, "stg54_fire");
    EXPECT_EQ(g_plain.rows[1].list, &g_plain.lists[1]);
    EXPECT_EQ(g_plain.rows[2].name, nullptr);
    EXPECT_EQ(g_plain.rows[2].list, nullptr);
}

} // namespace
