// A garden floor for creature tests: a flat ground of the land manager, the collision system and
// the garden registry fresh, the neutral garden as the area, creatures updating, and one logic
// step as the stage loop runs it (task levels, then the collision pass).
#pragma once
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/random.h"
#include "src/task.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/land_builder.h"

class GardenFloorTest : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 1;
        PemuUpdateEnabled = 1;
        PemuLifeTimerReset();
        object = MakeObject(FlatGround(ground, 100.0f), {0, 0, 0});
        entries = {MakeEntry(&object, {0, 0, 0}, 142.0f, 0x1u)};
        table = MakeTable(entries, 0);
        Use(&table);
        LandPolyCacheUpdate();
    }
    void TearDown() override {
        GameRandomHook = nullptr;
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
        PemuUpdateEnabled = 0;
        LandTestBase::TearDown();
    }
    // A calm child (needs, emotions, ailments, personality and lessons at rest) at a point,
    // facing +z.
    static Task* CalmCreature(PemuSlot* s, KZS_VECTOR at) {
        GardenChildSlot(s, 1);
        for (u16& n : s->needs) n = 0;
        for (u8& e : s->emotions) e = 0;
        for (s8& a : s->ailments) a = 0;
        for (s8& p : s->personality) p = 0;
        for (u8& l : s->lessons) l = 0;
        s->marks = 0;
        const f32 p[3] = {at.x, at.y, at.z};
        Task* t = CreatePemu(s, 0, nullptr, p, 0);
        EXPECT_NE(t, nullptr);
        return t;
    }
    static void Step() {
        TaskRunLevels();
        ColliFrameRun();
    }
    // Steps until done() holds (checked before each); the steps run, or -1.
    static int StepUntil(int frames, const std::function<bool()>& done) {
        for (int i = 0; i <= frames; ++i) {
            if (done()) return i;
            if (i < frames) Step();
        }
        return -1;
    }
    TestColliModel ground;
    KZS_OBJECT object{};
    std::vector<LandEntry> entries;
    LandTable table{};
};
