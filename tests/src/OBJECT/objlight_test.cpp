// Object point lights and light switch zones: the light an object adds by distance, the limit of
// sixteen, the blend into stage lights 6 and 7 and back, the shares without colour, and the
// zones' modes and forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/system.h"
#include "src/Kzutil/kzlight.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/OBJECT/o_light.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/task_find.h"

namespace {
// Two stand-in players: a position and a body sphere of radius 5 at their feet.
class Lights : public ::testing::Test {
  protected:
    void SetUp() override {
        TaskReleaseAll();
        for (s32 i = 0; i < 2; ++i) {
            std::memset(&body[i], 0, sizeof body[i]);
            std::memset(&info[i], 0, sizeof info[i]);
            std::memset(&data[i], 0, sizeof data[i]);
            body[i].form = COLLI_FORM_SPHERE;
            body[i].attr = COLLI_ATTR_UNROTATED;
            body[i].a = 5.0f;
            body[i].b = 5.0f;
            info[i].shapes = &body[i];
            info[i].shapeCount = 1;
            data[i].colli = &info[i];
            PlayerData1Tbl[i] = &data[i];
            StageLightPlayer[i] = (u8)i;
        }
        for (s32 i = 0; i < STAGE_LIGHT_COUNT; ++i) {
            StageLightRecords[i] = {{0.0f, -1.0f, 0.0f}, 0.5f, 0.25f, {0.2f, 0.2f, 0.2f}};
            StageLightEntries[i] = {};
        }
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
        probe.flushAll();
    }
    ColliShape body[2];
    ColliInfo info[2];
    TaskData1 data[2];
    MemoryProbe probe;
};
} // namespace

TEST_F(Lights, ATorchLightsThePlayerByItsDistance) {
    ASSERT_NE(ObjLightInit(), nullptr);
    EXPECT_STREQ(ObjLightCurrent->name, "EfObjLightExec");
    data[0].pos = {25.0f, 0.0f, 0.0f};
    const ObjLight torch = {{0, 0, 0}, 1.0f, 0.5f, {1.0f, 0.8f, 0.4f}};
    const KZS_VECTOR at = {0, 0, 0};
    ObjLight* l = ObjLightAdd(0, &at, &torch, 100.0f);
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->colour[0], 0.75f);
    EXPECT_FLOAT_EQ(l->colour[1], 0.6f);
    EXPECT_FLOAT_EQ(l->colour[2], 0.3f);
    EXPECT_FLOAT_EQ(l->direction[0], 1.0f);
    EXPECT_EQ(ObjLightAdd(0, &at, &torch, 25.0f), nullptr); // not below the range
    EXPECT_EQ(ObjLightAdd(2, &at, &torch, 100.0f), nullptr);
    for (int i = 1; i < 16; i++)
        ASSERT_NE(ObjLightAdd(0, &at, &torch, 100.0f), nullptr) << i;
    EXPECT_EQ(ObjLightAdd(0, &at, &torch, 100.0f), nullptr); // the seventeenth

    // The frame's exec lights player 0 by light 6 and clears the list; with no lights added it
    // hands back the player's own light.
    TaskRunLevel(1);
    EXPECT_EQ(StageLightPlayer[0], 6);
    EXPECT_EQ(StageLightPlayer[1], 1);
    const StageLightRecord& mixed = StageLightRecords[6];
    EXPECT_FLOAT_EQ(mixed.colour[0], 1.0f); // scaled down to a largest channel of 1
    EXPECT_GT(mixed.intensity, 0.5f);
    TaskRunLevel(1);
    EXPECT_EQ(StageLightPlayer[0], 0);
    TaskRelease(ObjLightCurrent);
    EXPECT_EQ(ObjLightCurrent, nullptr);
}

TEST_F(Lights, MixingWithoutColourKeepsTheStageLight) {
    const ObjLight black[2] = {{{1, 0, 0}, 1.0f, 1.0f, {0, 0, 0}}, {{0, 0, 1}, 1.0f, 1.0f, {0, 0, 0}}};
    StageLightRecord dark = {{0.0f, -1.0f, 0.0f}, 0.5f, 0.25f, {0, 0, 0}};
    StageLightRecord out{};
    ObjLightMix(black, 2, &dark, &out);
    EXPECT_FLOAT_EQ(out.intensity, 0.5f);
    EXPECT_FLOAT_EQ(out.ambient, 0.25f);
    EXPECT_FLOAT_EQ(out.direction[1], -1.0f);
    EXPECT_FALSE(std::isnan(out.direction[0]));
    // A red light half as strong as the stage's grey: one third object, two thirds stage.
    const ObjLight red = {{1, 0, 0}, 1.0f, 1.0f, {0.3f, 0, 0}};
    const StageLightRecord grey = {{0.0f, -1.0f, 0.0f}, 0.1f, 0.1f, {0.2f, 0.2f, 0.2f}};
    ObjLightMix(&red, 1, &grey, &out);
    EXPECT_NEAR(out.intensity, 1.0f / 3.0f + 0.1f * 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(out.colour[0], 0.5f, 1e-6f);
    StageLightEntry entry = {{0, -1, 0}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1, 7, 9};
    StageLightEntry mixedEntry{};
    ObjLightMixEntry(black, 2, &entry, &mixedEntry);
    EXPECT_EQ(mixedEntry.word40, 7u);
    EXPECT_FLOAT_EQ(mixedEntry.ambient[0], 0.5f);
    EXPECT_FLOAT_EQ(mixedEntry.direction[1], -1.0f);
}

namespace {
// A zone task as its SET record leaves it: light in rotation x, mode in y, form in z's low bits.
Task* Zone(s32 light, s32 mode, s32 form, KZS_VECTOR size) {
    Task* t = TaskSpawn(TASK_DATA1, 2, LightZoneCreate, "LIGHT SW");
    t->data1->ang[0] = light;
    t->data1->ang[1] = mode;
    t->data1->ang[2] = 0x1200 | form;
    t->data1->scale = size;
    TaskRunLevel(2);
    return t;
}
} // namespace

TEST_F(Lights, ZonesSetAndGiveBackThePlayersLight) {
    const struct {
        s32 mode;
        u8 after; // player 0's light after leaving (it had 3 on entry)
    } cases[] = {{0, 3}, {1, 9}, {2, 4}, {3, 3}, {0xFF, 3}};
    StageLightPlayerDefault = 4;
    for (const auto& c : cases) {
        Task* zone = Zone(9, c.mode, LIGHTZONE_BOX, {50, 50, 50});
        EXPECT_EQ(zone->data1->ang[2], 0x1200);
        StageLightPlayer[0] = 3;
        data[0].pos = {0, 0, 0};
        TaskRunLevel(2);
        EXPECT_EQ(StageLightPlayer[0], 9) << c.mode;
        data[0].pos = {200, 0, 0};
        TaskRunLevel(2);
        EXPECT_EQ(StageLightPlayer[0], c.after) << c.mode;
        TaskRelease(zone);
    }
    StageLightPlayerDefault = 0;
}

// A zone whose light index names none of the stage's twelve lights leaves the players' lights as
// they are and says so once; asked for such a light, the stage light is not changed and that is
// said once too.
TEST_F(Lights, AZoneOfALightTheStageHasNotChangesNoLight) {
    plat::DebugCaptureStart();
    for (s32 mode : {0, 1}) {
        Task* zone = Zone(STAGE_LIGHT_COUNT + 8, mode, LIGHTZONE_BOX, {50, 50, 50});
        StageLightPlayer[0] = 3;
        data[0].pos = {0, 0, 0};
        TaskRunLevel(2);
        TaskRunLevel(2);
        EXPECT_EQ(StageLightPlayer[0], 3) << mode;
        TaskRelease(zone);
    }
    for (int i = 0; i < 5; i++)
        StageLightSet(STAGE_LIGHT_COUNT + 8);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "LIGHT SW: light 20"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "stage light 20 out of range"), 1u) << log;
}

// A zone 600 long is culled from its centre while player 0 still stands in its far end: the
// player gets back the light it had on entry (mode 0) or the stage's (mode 2), and a zone of mode
// 1 leaves its light.
TEST_F(Lights, AZoneCulledWithAPlayerInsideGivesItsLightBack) {
    const struct {
        s32 mode;
        u8 after;
    } cases[] = {{0, 3}, {2, 4}, {1, 9}};
    StageLightPlayerDefault = 4;
    data[1].pos = {0, 0, 5000};
    for (const auto& c : cases) {
        StageLightPlayer[0] = 3;
        data[0].pos = {0, 0, 0};
        Zone(9, c.mode, LIGHTZONE_BOX, {600, 50, 50});
        TaskRunLevel(2);
        ASSERT_EQ(StageLightPlayer[0], 9) << c.mode;
        data[0].pos = {500, 0, 0}; // inside, and beyond the cull distance of the zone's centre
        TaskRunLevel(2);
        TaskRunLevel(2);
        EXPECT_EQ(TaskFindByName("LIGHT SW"), nullptr) << c.mode;
        EXPECT_EQ(StageLightPlayer[0], c.after) << c.mode;
    }
    StageLightPlayerDefault = 0;
}

TEST_F(Lights, ZoneForms) {
    const struct {
        s32 form;
        KZS_VECTOR size, player;
        bool inside;
    } cases[] = {
        {LIGHTZONE_SPHERE, {20, 0, 0}, {0, 24, 0}, true}, // within radius + body
        {LIGHTZONE_SPHERE, {20, 0, 0}, {0, 26, 0}, false},
        {LIGHTZONE_BOX, {10, 10, 10}, {14, 0, 0}, true},
        {LIGHTZONE_BOX, {10, 10, 10}, {10, 16, 0}, false},
        {LIGHTZONE_CYLINDER, {20, 10, 0}, {14, 0, 0}, true}, // the body must fit inside
        {LIGHTZONE_CYLINDER, {20, 10, 0}, {16, 0, 0}, false},
        {LIGHTZONE_CYLINDER, {20, 10, 0}, {0, 16, 0}, false},
    };
    for (const auto& c : cases) {
        TaskData1 zone{};
        zone.timer = (s16)c.form;
        zone.scale = c.size;
        data[0].pos = c.player;
        EXPECT_EQ(LightZoneContains(&data[0], &zone), c.inside ? 1 : 0)
            << c.form << " " << c.player.x << "," << c.player.y;
    }
}

// A zone whose SET sizes are no number or infinite is a zone of no size: it lights no player
// standing 300 from it, where a sphere of no-number radius or a zone of infinite size held every
// player of the stage.
TEST_F(Lights, AZoneOfDamagedSizesLightsNoOneAway) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    const struct {
        s32 form;
        KZS_VECTOR size;
    } cases[] = {
        {LIGHTZONE_SPHERE, {nan, 0, 0}},
        {LIGHTZONE_SPHERE, {inf, 0, 0}},
        {LIGHTZONE_BOX, {inf, inf, inf}},
        {LIGHTZONE_CYLINDER, {inf, inf, 0}},
        {LIGHTZONE_CYLINDER, {-inf, nan, 0}},
    };
    for (const auto& c : cases) {
        StageLightPlayer[0] = 3;
        data[0].pos = {300, 0, 0};
        Task* zone = Zone(9, 0, c.form, c.size);
        TaskRunLevel(2);
        EXPECT_EQ(StageLightPlayer[0], 3) << c.form << " " << c.size.x;
        EXPECT_EQ(zone->data1->scale.x, 0.0f) << c.form;
        EXPECT_EQ(zone->data1->scale.y, 0.0f) << c.form;
        TaskRelease(zone);
    }
}
