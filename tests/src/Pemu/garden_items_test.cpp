// Garden objects: the shared helpers, the carryable item family and headwear, the items' records.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/system.h"

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/land_builder.h"
#include "tests/support/log_count.h"

namespace {

TEST(GardenObjectHelpers, AngleBlendDirectionsAndSteps) {
    struct Case {
        s32 from, to;
        f32 t;
        s32 out;
    };
    // Degrees: 350 -> 10 passes 360 unwrapped; 10 -> 350 passes 0; 0 -> 90 halfway is 45 degrees.
    const Case cases[] = {
        {63715, 1820, 0.5f, 65536}, // 350 and 10 degrees (of 16-bit units 63715, 1820)
        {1820, 63715, 0.5f, 0},     {0, 16384, 0.5f, 8192}, {0, 16384, 0.0f, 0},
        {16384, 0, 1.0f, 0},        {-16384, 16384, 0.25f, -8192},
    };
    for (const Case& c : cases) {
        const s32 from[3] = {c.from, 0, c.from};
        const s32 to[3] = {c.to, 0, c.to};
        s32 out[3] = {7, 7, 7};
        AngleBlend3(from, to, c.t, out);
        EXPECT_NEAR(out[0], c.out, 2) << c.from << " -> " << c.to << " at " << c.t;
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], out[0]);
        if (c.from < 32768 && c.to < 32768) { // the short inputs are signed
            const s16 fs[3] = {static_cast<s16>(c.from), 0, 0}, ts[3] = {static_cast<s16>(c.to), 0, 0};
            s32 outShort[3] = {};
            AngleBlend3Short(ts, fs, c.t, outShort);
            EXPECT_EQ(outShort[0], out[0]);
        }
    }

    struct Dir {
        KZS_VECTOR d;
        s32 pitch, yaw;
    };
    const Dir dirs[] = {
        {{0, 0, 1}, 0, 0},
        {{1, 0, 0}, 0, 16383},
        {{0, 1, 1}, -8191, 0},
        {{-1, -1, 0}, 8191, -16383},
    };
    for (const Dir& d : dirs) {
        s32 out[2] = {};
        DirToPitchYaw(&d.d, out);
        EXPECT_NEAR(out[0], d.pitch, 1) << d.d.x << " " << d.d.y << " " << d.d.z;
        EXPECT_NEAR(out[1], d.yaw, 1);
    }

    TaskData1 a{}, b{};
    Task ta{}, tb{};
    ta.data1 = &a;
    tb.data1 = &b;
    b.pos = {-3.0f, 0.0f, 0.0f};
    EXPECT_NEAR(AlYawToTask(&ta, &tb), -16383, 1);
    a.ang[1] = 0x4000;
    AlStepForward(&ta, 2.0f);
    EXPECT_NEAR(a.pos.x, 2.0f, 1e-4f);
    EXPECT_NEAR(a.pos.z, 0.0f, 1e-4f);
}

class GardenItems : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 1;
        std::memset(&GardenRecords[0], 0, sizeof GardenRecords[0]);
        GardenItemRegionClear(ALW_CAT_HEADWEAR);
        PlayerTaskTbl[0] = nullptr;
        Use(MakeGround());
        PlayerAt({0, 0, 0}); // the land working set is built around player 1
        LandPolyCacheUpdate();
    }
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        PlayerTaskTbl[0] = nullptr;
        GardenArea = GardenAreaRequested = -1;
        LandTestBase::TearDown();
    }
    LandTable* MakeGround() {
        object = MakeObject(FlatGround(ground, 100.0f), {0, 0, 0});
        entries = {MakeEntry(&object, {0, 0, 0}, 142.0f, 0x1u)};
        table = MakeTable(entries, 0);
        return &table;
    }
    // One frame of the items (the land working set stays the one built around player 1).
    void Frame() {
        for (s32 i = 0; i < ALW_Capacity[ALW_CAT_HEADWEAR]; ++i)
            if (Task* t = ALW_Table[ALW_CAT_HEADWEAR][i].task) t->exec(t);
        ColliFrameRun();
    }
    TestColliModel ground;
    KZS_OBJECT object{};
    std::vector<LandEntry> entries;
    LandTable table{};
};

TEST_F(GardenItems, CreatureCollisionSwitches) {
    Task bare{};
    TaskData1 d{};
    bare.data1 = &d;
    EXPECT_EQ(PemuColliShape1Mark(&bare), nullptr);
    EXPECT_EQ(PemuColliShape1Unmark(nullptr), nullptr);
    EXPECT_EQ(d.status, 0);

    const KZS_VECTOR at = {0, 1, 0};
    Task* t = ALO_ObakeHeadCreate(3, &at, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    ColliShape* s = t->data1->colli->shapes;
    s[1].pushMask = 0x07;
    EXPECT_EQ(PemuColliShape1Mark(t), &s[1]);
    EXPECT_EQ(s[1].pushMask, 0x77);
    s[1].pushMask = 0xFF;
    PemuColliShape1Unmark(t);
    EXPECT_EQ(s[1].pushMask, 0x8F);
    t->data1->status = 0x0001;
    PemuColliBodyOn(t);
    EXPECT_EQ(t->data1->status, 0x0241);
    EXPECT_EQ(s[0].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(s[2].attr & COLLI_ATTR_DISABLED, 0u);
    PemuColliBodyOff(t);
    EXPECT_EQ(t->data1->status, 0x0001);
    EXPECT_NE(s[0].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_NE(s[2].attr & COLLI_ATTR_DISABLED, 0u);
}

TEST_F(GardenItems, VisibilityAtTheCameraAndBehindIt) {
    const KZS_VECTOR at = {0, 0, 0};
    Task* t = ALO_ObakeHeadCreate(1, &at, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    CameraView view{};
    view.dir = {0, 0, 1};
    CameraViewPtr[0] = &view;
    view.pos = {0, 2.0f, 0}; // exactly on the raised point
    EXPECT_EQ(AlObjVisible(t, 2.5f, 2.5f, 2.0f), 1);
    EXPECT_FLOAT_EQ(ALW_EntryOf(t)->cameraDist, 0.0f);
    view.pos = {0, 2.0f, 50.0f}; // 50 away, facing away from it
    view.ang[1] = 0x8000;
    EXPECT_EQ(AlObjVisible(t, 2.5f, 2.5f, 2.0f), 0);
    EXPECT_FLOAT_EQ(ALW_EntryOf(t)->cameraDist, 50.0f);
}

TEST_F(GardenItems, FloatingPushesUpByDepthAndDamps) {
    const KZS_VECTOR at = {0, 0, 0};
    Task* t = ALO_ObakeHeadCreate(1, &at, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    MoveWork* m = MoveWorkOf(t);
    struct Case {
        f32 y, push;
    };
    // Water at 10, depth 1.5, gravity -0.05: shallow pushes by depth / 1.5, from 3 down twice gravity.
    const Case cases[] = {{9.25f, 0.025f}, {8.5f, 0.05f}, {5.0f, 0.1f}, {10.5f, 0.0f}};
    for (const Case& c : cases) {
        m->waterHeight = 10.0f;
        m->push = {0, 0, 0};
        m->velocity = {1.0f, 1.0f, 1.0f};
        t->data1->pos = {0, c.y, 0};
        AlItemFrameEnd(t);
        AlObjFloat(t, 1.5f);
        EXPECT_NEAR(m->push.y, c.push, 1e-6f) << c.y;
        const f32 vx = c.y < 10.0f ? 0.975f : 1.0f, vy = c.y < 10.0f ? 0.93f : 1.0f;
        EXPECT_FLOAT_EQ(m->velocity.x, vx);
        EXPECT_FLOAT_EQ(m->velocity.y, vy);
    }
}

TEST_F(GardenItems, HeadwearFallsRestsIsCarriedAndHeld) {
    GardenItemRecord* r = GardenItemRecordFree(ALW_CAT_HEADWEAR);
    ASSERT_NE(r, nullptr);
    r->area = 1;
    const KZS_VECTOR at = {5.0f, 4.0f, 5.0f};
    Task* t = ALO_ObakeHeadCreate(7, &at, 0x1000, nullptr, r);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(r->kind, 7);
    EXPECT_EQ(t->data1->ang[0], 7);
    ALW_Entry* e = ALW_EntryOf(t);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->category, ALW_CAT_HEADWEAR);
    EXPECT_FLOAT_EQ(e->holdSize, 1.4f);
    EXPECT_EQ(t->data1->colli->shapes[2].tag, AL_TAG_HEADWEAR);

    // Dropped in: 12 frames of falling with every shape off, then moving.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(t->data1->action, AL_ITEM_DROPPED) << i;
        Frame();
    }
    EXPECT_EQ(t->data1->action, AL_ITEM_MOVING);
    // Lying on the ground it rests after 11 slow frames on the ground.
    int frames = 0;
    while (t->data1->action == AL_ITEM_MOVING && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(t->data1->action, AL_ITEM_RESTING);
    EXPECT_GE(frames, 12);
    EXPECT_NEAR(t->data1->pos.y, 0.0f, 0.05f);
    Frame();
    EXPECT_EQ(t->data1->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_NE(t->data1->colli->shapes[2].attr & COLLI_ATTR_DISABLED, 0u);

    // Carried by player 1: the yaw keeps its angle to the player's.
    TaskData1 pd{};
    Task player{};
    player.data1 = &pd;
    pd.ang[1] = 0x2000;
    PlayerTaskTbl[0] = &player;
    t->data1->status |= AL_ITEM_BY_PLAYER;
    Frame();
    EXPECT_EQ(t->data1->action, AL_ITEM_CARRIED);
    Frame();
    EXPECT_NE(t->data1->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(t->data1->colli->shapes[2].attr & COLLI_ATTR_DISABLED, 0u);
    pd.ang[1] = 0x3000;
    Frame();
    EXPECT_EQ(t->data1->ang[1], 0x1000 + 0x2000 - 0x3000);

    // Let go while a creature's link and held position are set: straight to held.
    Task* creature = TaskSpawn(TASK_DATA1, 2, [](Task*) {}, "holder");
    ASSERT_NE(creature, nullptr);
    creature->dest = AlItemDestruct;
    ASSERT_EQ(ALW_Register(ALW_CAT_PEMU, creature, 0, nullptr), 1);
    ALW_Pair(creature, t);
    e->state |= ALW_STATE_HELD;
    t->data1->status &= ~AL_ITEM_BY_PLAYER;
    e->heldPos = {20.0f, 3.0f, 0.0f};
    Frame();
    EXPECT_EQ(t->data1->action, AL_ITEM_HELD);
    // Held, it follows the held position its holder stores each frame.
    const KZS_VECTOR before = t->data1->pos;
    e->state |= ALW_STATE_HELD;
    Frame();
    EXPECT_EQ(t->data1->action, AL_ITEM_HELD);
    EXPECT_NEAR(t->data1->pos.x, before.x + (20.0f - before.x) * 0.3f, 1e-4f);
    // No held position stored this frame (let go): the item moves again.
    Frame();
    EXPECT_EQ(t->data1->action, AL_ITEM_MOVING);

    // The store writes the position and the area back.
    t->data1->pos = {12.0f, 0.5f, -3.0f};
    GardenItemsStore();
    EXPECT_FLOAT_EQ(r->pos[0], 12.0f);
    EXPECT_FLOAT_EQ(r->pos[2], -3.0f);
    EXPECT_EQ(r->area, 1);
}

TEST_F(GardenItems, HeadwearRecordsAndKindsAreChecked) {
    const KZS_VECTOR at = {0, 0, 0};
    plat::DebugCaptureStart();
    EXPECT_EQ(ALO_ObakeHeadCreate(0, &at, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(ALO_ObakeHeadCreate(AL_HEADWEAR_KIND_MAX + 1, &at, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "has no model"), 2u);
    ASSERT_NE(ALO_ObakeHeadCreate(AL_HEADWEAR_KIND_MAX, &at, 0, nullptr, nullptr), nullptr);

    GardenRecord* g = GardenRecordCurrent();
    struct Case {
        s16 kind, area;
        bool made, kept;
    };
    const Case cases[] = {
        {3, 1, true, true},    // this garden: made
        {3, 2, false, true},   // another garden: waits
        {3, 7, false, false},  // no garden: cleared
        {-1, 1, false, false}, // free
        {300, 1, false, false} // a kind outside the table: cleared, not made
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        g->headwear[i].kind = cases[i].kind;
        g->headwear[i].area = cases[i].area;
        g->headwear[i].pos[1] = 2.0f;
    }
    const s32 before = ALW_Count[ALW_CAT_HEADWEAR];
    GardenObjectsSpawn();
    EXPECT_EQ(ALW_Count[ALW_CAT_HEADWEAR], before + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(g->headwear[i].kind >= 0, cases[i].kept) << i;
        if (!cases[i].kept) {
            EXPECT_EQ(g->headwear[i].area, -1) << i;
        }
    }
    bool found = false;
    for (s32 i = 0; i < ALW_Capacity[ALW_CAT_HEADWEAR]; ++i)
        if (ALW_Table[ALW_CAT_HEADWEAR][i].data == &g->headwear[0]) found = true;
    EXPECT_TRUE(found);
}

} // namespace
