// The busy synthetic stage (see busy_stage.h).
#include "tests/support/busy_stage.h"

namespace {
constexpr f32 kGround = -20.0f; // the synthetic stage's floor

// A fixed little generator, so that every run places the same stage.
struct Spread {
    u32 seed = 4711;
    f32 Next(f32 low, f32 high) {
        seed = seed * 1103515245u + 12345u;
        return low + (high - low) * (f32)((seed >> 8) % 10000) / 10000.0f;
    }
};
} // namespace

std::vector<StageFixtureSetObject> BusyStageObjects() {
    const u16 ring = StageFixtureObjectType("RING   ");
    const u16 box = StageFixtureObjectType("ITEMBOX   ");
    const u16 springA = StageFixtureObjectType("SPRA   ");
    const u16 springB = StageFixtureObjectType("SPRB   ");
    const u16 saru = StageFixtureObjectType("E SARU");
    const u16 uni = StageFixtureObjectType("E UNI");
    std::vector<StageFixtureSetObject> objects;
    Spread s;
    // Along +x (the way a player started on the stage faces), 4 apart: rings on the line the
    // player runs, item boxes and springs beside it (200 + 60 + 40).
    for (int i = 0; i < kBusyPlaced; i++) {
        const f32 x = 40.0f + (f32)i * 4.0f;
        const int which = i % 10;
        if (which < 7) {
            objects.push_back({ring, {0, 0, 0}, {x, kGround + 8.0f, s.Next(-12.0f, 12.0f)}, {0, 0, 0}});
        } else if (which < 9) {
            const f32 side = which == 7 ? 1.0f : -1.0f;
            objects.push_back({box, {0, 0, 0}, {x, kGround, side * s.Next(40.0f, 150.0f)}, {0, 0, 0}});
        } else {
            const bool a = (i / 10) % 2 == 0;
            const f32 side = a ? 1.0f : -1.0f;
            objects.push_back({a ? springA : springB, {0, 0, 0}, {x, kGround, side * s.Next(60.0f, 200.0f)},
                               {a ? 0.0f : 5.0f, a ? 5.0f : 0.0f, 0}});
        }
    }
    // Enemies beside the course: hedgehogs on the ground, monkeys that throw.
    for (int i = 0; i < kBusyEnemies; i++) {
        const f32 x = 100.0f + (f32)i * 60.0f;
        const f32 z = (i % 2 ? 1.0f : -1.0f) * s.Next(70.0f, 220.0f);
        if (i % 2)
            objects.push_back({uni, {0, 0x00ff, 0}, {x, kGround, z}, {0.0f, 0.0f, 20.0f}});
        else
            objects.push_back({saru, {(s16)0xf100, 0x00ff, 30}, {x, kGround + 30.0f, z}, {0.0f, 0.0f, 20.0f}});
    }
    return objects;
}

void BusyStageRun(plat::ScriptedInput& input) {
    input.SetPadConnected(0, true);
    input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
}
