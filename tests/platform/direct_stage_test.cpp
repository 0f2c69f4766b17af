// The direct start of a stage from the environment: its form is read strictly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system.h"

namespace {

TEST(DirectStage, FormIsReadStrictly) {
    struct Case {
        const char* text; // null: unset
        int result;
        int stage, character, mission;
    };
    const Case cases[] = {
        {nullptr, 0, -1, -1, -1}, {"", 0, -1, -1, -1},          {"12", 1, 12, 0, 0},
        {"12:3", 1, 12, 3, 0},    {"90:1:4", 1, 90, 1, 4},      {"12:", -1, -1, -1, -1},
        {"x", -1, -1, -1, -1},    {"12:3:1:0", -1, -1, -1, -1}, {"-5", -1, -1, -1, -1},
        {"12 ", -1, -1, -1, -1},  {"99999", -1, -1, -1, -1},    {":4", -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        if (c.text) {
            setenv("ZELVARO2_STAGE", c.text, 1);
        } else {
            unsetenv("ZELVARO2_STAGE");
        }
        int stage = -1, character = -1, mission = -1;
        EXPECT_EQ(plat::DirectStageRead(&stage, &character, &mission), c.result);
        EXPECT_EQ(stage, c.stage);
        EXPECT_EQ(character, c.character);
        EXPECT_EQ(mission, c.mission);
    }
    unsetenv("ZELVARO2_STAGE");
}

} // namespace
