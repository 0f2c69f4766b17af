// The direct start of a stage from the environment: its form is read strictly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system.h"

namespace {

TEST(DirectStage, FormIsReadStrictly) {
    struct Case {
        const char* text; // null: unset
        int result;
        int stage, character, mission, character2;
    };
    const Case cases[] = {
        {nullptr, 0, -5, -5, -5, -5},
        {"", 0, -5, -5, -5, -5},
        {"12", 1, 12, 0, 0, -1},
        {"12:3", 1, 12, 3, 0, -1},
        {"90:1:4", 1, 90, 1, 4, -1},
        {"52:0:0:1", 1, 52, 0, 0, 1},
        {"39:6:2:7", 1, 39, 6, 2, 7},
        {"52:0:0:9", 1, 52, 0, 0, 9}, // the ranges are the caller's
        {"12:", -1, -5, -5, -5, -5},
        {"x", -1, -5, -5, -5, -5},
        {"12:3:1:0:2", -1, -5, -5, -5, -5},
        {"52:0:0:", -1, -5, -5, -5, -5},
        {"52:0:0:-1", -1, -5, -5, -5, -5},
        {"52:0:0:1x", -1, -5, -5, -5, -5},
        {"-5", -1, -5, -5, -5, -5},
        {"12 ", -1, -5, -5, -5, -5},
        {"99999", -1, -5, -5, -5, -5},
        {":4", -1, -5, -5, -5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        if (c.text) {
            setenv("ZELVARO2_STAGE", c.text, 1);
        } else {
            unsetenv("ZELVARO2_STAGE");
        }
        int stage = -5, character = -5, mission = -5, character2 = -5;
        EXPECT_EQ(plat::DirectStageRead(&stage, &character, &mission, &character2), c.result);
        EXPECT_EQ(stage, c.stage);
        EXPECT_EQ(character, c.character);
        EXPECT_EQ(mission, c.mission);
        EXPECT_EQ(character2, c.character2);
    }
    // Without a place for player 2's character the three-part form reads as before.
    setenv("ZELVARO2_STAGE", "52:0:0:1", 1);
    int stage = -5;
    EXPECT_EQ(plat::DirectStageRead(&stage, nullptr, nullptr), 1);
    EXPECT_EQ(stage, 52);
    unsetenv("ZELVARO2_STAGE");
}

// The garden area of a direct start into the garden: one plain number.
TEST(DirectStage, GardenAreaIsReadStrictly) {
    const struct {
        const char* text; // null: unset
        int result, area;
    } cases[] = {
        {nullptr, 0, -5}, {"", 0, -5},    {"10", 1, 10},  {"6", 1, 6},     {"4", 1, 4}, // the range is the caller's
        {"10:1", -1, -5}, {"x", -1, -5},  {"-1", -1, -5}, {"6 ", -1, -5},  {"99999", -1, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        if (c.text) {
            setenv("ZELVARO2_GARDEN_AREA", c.text, 1);
        } else {
            unsetenv("ZELVARO2_GARDEN_AREA");
        }
        int area = -5;
        EXPECT_EQ(plat::DirectGardenAreaRead(&area), c.result);
        EXPECT_EQ(area, c.area);
    }
    unsetenv("ZELVARO2_GARDEN_AREA");
}

} // namespace
