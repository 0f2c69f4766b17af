// Screen draws that switch the fog off: each is drawn once with the fog off and once with it on,
// and must leave it as it found it.
#pragma once

#include <gtest/gtest.h>

#include "src/Kzutil/kzlight.h"
#include "src/task.h"

struct FogDrawCase {
    const char* what;
    TaskRoutine draw;
    Task* task;
};

template <size_t N> void ExpectFogGivenBack(const FogDrawCase (&cases)[N]) {
    for (const FogDrawCase& c : cases) {
        ASSERT_NE(c.draw, nullptr) << c.what;
        for (u8 fog : {0, 1}) {
            KzFogEnable = fog;
            c.draw(c.task);
            EXPECT_EQ(KzFogEnable, fog) << c.what;
        }
    }
    KzFogEnable = 0;
}
