// Draw routines that meet bad input every frame: each names it once, not on every draw.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzsprite.h"
#include "tests/support/log_count.h"

namespace {

TEST(DrawLogOnce, ABadDrawIsNamedOnceOverManyFrames) {
    ASSERT_EQ(kzInitMatrixStack(), 1);
    // A model tree of 70 levels, deeper than the walk goes.
    std::vector<KZS_OBJECT> chain(70);
    for (size_t i = 0; i < chain.size(); i++) {
        chain[i].scale[0] = chain[i].scale[1] = chain[i].scale[2] = 1.0f;
        if (i + 1 < chain.size()) chain[i].child = &chain[i + 1];
    }
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    const KZS_ANGLE turn[3] = {0, 0, 0};
    const f32 scale[3] = {1.0f, 1.0f, 1.0f};
    const struct {
        const char* said;
        std::function<void()> draw;
    } cases[] = {
        {"kzDrawSprite2D: no frame", [] { kzDrawSprite2D(-1, nullptr, 0.0f, 0); }},
        {"no fixed tree", [&] { DrawModelTransformed(&at, turn, scale, -1); }},
        {"tree deeper than 64 levels", [&] { kzDrawObject(chain.data()); }},
    };
    for (const auto& c : cases) {
        EngineLogRefusalReset();
        plat::DebugCaptureStart();
        for (int frame = 0; frame < 3; frame++) c.draw();
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, c.said), 1u) << c.said << ": " << log;
    }
}

} // namespace
