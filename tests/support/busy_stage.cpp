// The busy synthetic stage (see busy_stage.h).
#include "tests/support/busy_stage.h"

#include "src/stg12_kelvash/stg12.h"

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

std::vector<StageFixtureSetObject> BusyStagePlayObjects(int count) {
    std::vector<StageFixtureSetObject> objects;
    if (count < 1) return objects;
    objects.reserve((size_t)count);
    Spread s;
    // One block of kBusyBlock objects: what a stretch of a stage puts along the way a player runs.
    // Rings and ring lines on the line, springs, item boxes and the check point beside it,
    // enemies and the base's set pieces further out.
    struct Slot {
        const char* name;
        f32 lift;    // height above the floor
        f32 sideLow; // distance from the line (either side), low..high
        f32 sideHigh;
        s16 rot[3];
        f32 param[3];
    };
    static const Slot kBlock[kBusyBlock] = {
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"ITEMBOX", 0.0f, 40.0f, 150.0f, {0, 0, 0}, {0, 0, 0}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"SIGNAL", 0.0f, 90.0f, 260.0f, {0, 0, 0}, {0, 0, 0}},
        {"RING_LINEAR", 8.0f, 0.0f, 12.0f, {0, (s16)0xC000, 0}, {10.0f, 0.0f, 5.0f}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"SPRA", 0.0f, 60.0f, 200.0f, {0, 0, 0}, {0.0f, 5.0f, 0.0f}},
        {"E KYOKO", 0.0f, 90.0f, 220.0f, {0, 0, 0}, {0.0f, 20.0f, 40.0f}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"RADERS", 0.0f, 90.0f, 260.0f, {0, 0, 0}, {0, 0, 0}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"ITEMBOX", 0.0f, 40.0f, 150.0f, {0, 0, 0}, {0, 0, 0}},
        {"LIGHTW", 0.0f, 90.0f, 260.0f, {0, 0, 0}, {0, 0, 0}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"SAVEPOINT", 0.0f, 40.0f, 80.0f, {0, 0, 0}, {0, 0, 0}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"SPRB", 0.0f, 60.0f, 200.0f, {0, 0, 0}, {5.0f, 0.0f, 0.0f}},
        {"E KYOKO", 0.0f, 90.0f, 220.0f, {0x10, 0, 0}, {0.0f, 20.0f, 40.0f}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"CONTA", 0.0f, 120.0f, 260.0f, {0, 0, 0}, {20.0f, 1.9f, 0.0f}},
        {"RING_LINEAR", 8.0f, 0.0f, 12.0f, {0, (s16)0xC000, 0}, {10.0f, 0.0f, 5.0f}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"ITEMBOX", 0.0f, 40.0f, 150.0f, {0, 0, 0}, {0, 0, 0}},
        {"SIGNL", 0.0f, 90.0f, 260.0f, {0, 0, 0}, {0, 0, 0}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"MUKKA", 0.0f, 90.0f, 220.0f, {0, 0, 0}, {0, 0, 0}},
        {"RING", 8.0f, 0.0f, 12.0f, {0, 0, 0}, {0, 0, 0}},
        {"RADER", 0.0f, 150.0f, 300.0f, {0, 0, 0}, {0, 0, 0}},
        {"ITEMBOX", 0.0f, 40.0f, 150.0f, {0, 0, 0}, {0, 0, 0}},
    };
    // The same stretch of kBusyPlayLength units holds every count: twice the objects stand twice as
    // close together.
    const f32 step = kBusyPlayLength / (f32)count;
    for (int i = 0; i < count; i++) {
        const Slot& k = kBlock[i % kBusyBlock];
        const f32 side = (i / kBusyBlock + i) % 2 ? 1.0f : -1.0f;
        const f32 z =
            k.sideLow == 0.0f ? s.Next(-k.sideHigh, k.sideHigh) : side * s.Next(k.sideLow, k.sideHigh);
        objects.push_back({0,
                           {k.rot[0], k.rot[1], k.rot[2]},
                           {40.0f + (f32)i * step, kGround + k.lift, z},
                           {k.param[0], k.param[1], k.param[2]},
                           k.name});
    }
    return objects;
}

void BusyStagePlay(StageFixture& stage, int count) {
    stage.stage = 12;
    stage.objectList = &Stage12Objects;
    stage.setObjects = BusyStagePlayObjects(count);
}
