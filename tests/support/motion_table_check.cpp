// Spot checks of an action-motion table (see motion_table_check.h).
#include "tests/support/motion_table_check.h"

#include <gtest/gtest.h>

// Compares chosen entries of a motion table with the wanted ones, using EXPECT so that one wrong
// field does not hide the others.
void ExpectMotionEntries(const PlayerMotionEntry* table, const std::vector<MotionEntryCase>& cases) {
    for (const MotionEntryCase& c : cases) {
        SCOPED_TRACE(c.entry);
        const PlayerMotionEntry& e = table[c.entry];
        EXPECT_EQ(e.motion, c.want.motion);
        EXPECT_EQ(e.model, c.want.model);
        EXPECT_EQ(e.mode, c.want.mode);
        EXPECT_EQ(e.next, c.want.next);
        EXPECT_EQ(e.pad, 0);
        // Floats count as equal within 4 units in the last place.
        EXPECT_FLOAT_EQ(e.blendSpeed, c.want.blendSpeed);
        EXPECT_FLOAT_EQ(e.speed, c.want.speed);
    }
}
