// Garden objects: the shared helpers, the carryable item family and headwear, the items' records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system.h"

#include "src/Camera/camera.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_shop.h"
#include "src/Pemu/stg_odekake/odekake_machine.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/player.h"
#include "src/task.h"
#include "src/score.h"
#include "tests/support/colli_inject.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/land_builder.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/task_find.h"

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

    // Words near the ends of their range, an eighth of a turn apart across the wrap: the blend
    // reaches the second word's angle (the float sum past the range wraps as the words do), to
    // within the degree a float keeps at that size.
    {
        const s32 from[3] = {0x7FFFF000, 0x7FFFF000, 0x7FFFF000};
        const s32 to[3] = {-0x7FFFF000, -0x7FFFF000, -0x7FFFF000};
        s32 out[3] = {};
        AngleBlend3(from, to, 1.0f, out);
        for (s32 k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<s32>(static_cast<u32>(out[k]) - static_cast<u32>(to[k])), 0, 400);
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
    // A direction that is no number gives the defined words of the library's conversion.
    {
        const KZS_VECTOR nan = {std::nanf(""), 0.0f, 1.0f};
        s32 out[2] = {1, 1};
        DirToPitchYaw(&nan, out);
        EXPECT_EQ(out[0], static_cast<s32>(0x80000000u));
        EXPECT_EQ(out[1], static_cast<s32>(0x80000000u));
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
        for (s32 c : {ALW_CAT_ANIMAL, ALW_CAT_FRUIT, ALW_CAT_SEED, ALW_CAT_HEADWEAR})
            GardenItemRegionClear(c);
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
    // One frame of every task but the land manager (the land working set stays the one built
    // around player 1), then the collision pass.
    void Frame() {
        for (s32 level = 0; level <= 5; ++level) {
            std::vector<Task*> ring;
            if (Task* head = TaskLevelHeads[level]) {
                Task* t = head;
                do {
                    ring.push_back(t);
                    t = t->next;
                } while (t && t != head);
            }
            for (Task* t : ring)
                if (t != LandManagerTask && t->exec) t->exec(t);
        }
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

// The camera's view as the garden camera makes it: from its position and a look-at point 30
// ahead (along +z), so its direction is 30 long. Depth behind the camera is in world units.
TEST_F(GardenItems, VisibilityMeasuresDepthInWorldUnitsWhateverTheLookAtDistance) {
    const KZS_VECTOR at = {0, 0, 0};
    Task* t = ALO_ObakeHeadCreate(1, &at, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    struct Case {
        f32 cameraZ; // the camera at (0, 2, cameraZ), level with the raised point
        s32 visible;
    };
    const Case cases[] = {
        {1.0f, 1},  // 1 behind the camera, within the radius 2.5 of it
        {2.0f, 1},  // 2 behind, still within it
        {10.0f, 0}, // 10 behind
        {-1.0f, 1}, // 1 in front
    };
    const CameraWorkRec kept = CameraWork;
    for (const Case& c : cases) {
        CameraWork.pos = {0.0f, 2.0f, c.cameraZ};
        CameraWork.target = {0.0f, 2.0f, c.cameraZ + 30.0f};
        CameraWork.resolve = 0;
        CameraResolve();
        CameraView view{};
        view.pos = CameraWork.pos;
        view.dir = CameraWork.dir;
        view.target = CameraWork.target;
        view.dist = CameraWork.dist;
        for (s32 k = 0; k < 3; k++)
            view.ang[k] = CameraWork.ang[k];
        CameraViewPtr[0] = &view;
        EXPECT_EQ(AlObjVisible(t, 2.5f, 2.5f, 2.0f), c.visible) << "camera at z " << c.cameraZ;
        CameraViewPtr[0] = nullptr;
    }
    CameraWork = kept;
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
    player1.ang[1] = 0x2000;
    t->data1->status |= AL_ITEM_BY_PLAYER;
    Frame();
    EXPECT_EQ(t->data1->action, AL_ITEM_CARRIED);
    Frame();
    EXPECT_NE(t->data1->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(t->data1->colli->shapes[2].attr & COLLI_ATTR_DISABLED, 0u);
    player1.ang[1] = 0x3000;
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

// A record whose position is not a number (a damaged save) is made at one of the garden's spawn
// points, which it keeps, instead of at no place at all.
TEST_F(GardenItems, AnItemAtNoPlaceIsMadeAtASpawnPoint) {
    GardenRecord* g = GardenRecordCurrent();
    const f32 nan = std::nanf("");
    const f32 places[3][3] = {{nan, 2.0f, 0.0f}, {0.0f, nan, 0.0f}, {0.0f, 2.0f, INFINITY}};
    for (s32 i = 0; i < 3; ++i) {
        g->headwear[i].kind = 3;
        g->headwear[i].area = 1;
        std::memcpy(g->headwear[i].pos, places[i], sizeof places[i]);
    }
    GardenObjectsSpawn();
    s32 made = 0;
    for (s32 i = 0; i < ALW_Capacity[ALW_CAT_HEADWEAR]; ++i) {
        const ALW_Entry& e = ALW_Table[ALW_CAT_HEADWEAR][i];
        if (!e.task || !e.task->data1) continue;
        made++;
        const KZS_VECTOR& p = e.task->data1->pos;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    }
    EXPECT_EQ(made, 3);
    for (s32 i = 0; i < 3; ++i)
        for (f32 c : g->headwear[i].pos)
            EXPECT_TRUE(std::isfinite(c)) << i;
}

// A task of registry category 0 standing in for a creature holding something.
Task* HolderTask() {
    Task* t = TaskSpawn(TASK_DATA1, 2, [](Task*) {}, "holder");
    if (!t) return nullptr;
    t->dest = AlItemDestruct;
    if (!ALW_Register(ALW_CAT_PEMU, t, 0, nullptr)) return nullptr;
    return t;
}

TEST_F(GardenItems, DriveSettlesAfterItsSlowFramesAndIsConsumedWhenLetGo) {
    GardenItemRecord* r = GardenItemRecordFree(ALW_CAT_ANIMAL);
    ASSERT_NE(r, nullptr);
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* t = VendraDriveCreate(1, &at, nullptr, r);
    ASSERT_NE(t, nullptr);
    AlDriveWork* w = AlDriveWorkOf(t);
    EXPECT_EQ(r->kind, 22);
    EXPECT_EQ(w->common.byte3, 22);
    EXPECT_EQ(ALW_EntryOf(t)->kind, 1);
    EXPECT_FLOAT_EQ(ALW_EntryOf(t)->holdOffset, -0.3f);
    EXPECT_EQ(VendraDriveCreate(4, &at, nullptr, nullptr), nullptr);
    // It never moves sideways: 121 slow frames are counted, the 122nd settles it.
    for (int i = 0; i < 121; ++i)
        Frame();
    EXPECT_EQ(w->settled, 0);
    Frame();
    EXPECT_EQ(w->settled, 1);
    // A push sideways unsettles it at once.
    MoveWorkOf(t)->velocity.x = 0.5f;
    Frame();
    EXPECT_EQ(w->settled, 0);

    // Held by a creature, it stays while the held position comes every frame; let go, it is gone.
    Task* holder = HolderTask();
    ASSERT_NE(holder, nullptr);
    ALW_Pair(holder, t);
    ALW_Entry* e = ALW_EntryOf(t);
    e->heldPos = w->common.pos;
    w->common.action = 3;
    w->common.index = 0;
    e->state |= ALW_STATE_HELD;
    Frame();
    EXPECT_EQ(w->common.action, 3);
    EXPECT_EQ(r->kind, 22);
    Frame(); // no held position this frame: let go
    EXPECT_EQ(w->common.action, 4);
    EXPECT_EQ(r->kind, -1);
    EXPECT_EQ(e->data, nullptr);
    for (int i = 0; i < 14; ++i)
        Frame();
    EXPECT_EQ(TaskFindByName("ALO_VendraDriveExecutor"), nullptr); // shrunk away and gone
}

TEST_F(GardenItems, ADriveThatRetiresGivesBackItsTrails) {
    // Taken by a creature or dropped from the player's hands, a drive retires and is released by
    // its own exec: every block it made goes back.
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    const int before = MemLiveBlockCount();
    Task* t = VendraDriveCreate(2, &at, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(AlDriveWorkOf(t)->trail[0], nullptr);
    TaskRetire(t);
    Frame();
    EXPECT_EQ(TaskFindByName("ALO_VendraDriveExecutor"), nullptr);
    EXPECT_EQ(MemLiveBlockCount(), before);
}

TEST_F(GardenItems, FruitLastBiteFinishesInTheSameFrame) {
    PemuUpdateEnabled = 0;
    PemuSlot slot{};
    GardenChildSlot(&slot, 1);
    slot.lifeLow = 100;
    slot.lifePoints = 102;
    slot.alignment = 0.0f;
    const f32 at3[3] = {20.0f, 0.0f, 0.0f};
    Task* pemu = CreatePemu(&slot, 0, nullptr, at3, 0);
    ASSERT_NE(pemu, nullptr);
    const f32 growth = slot.growth;
    GardenItemRecord* r = GardenItemRecordFree(ALW_CAT_FRUIT);
    ASSERT_NE(r, nullptr);
    r->kind = 5;
    r->param = 1; // one bite left
    const KZS_VECTOR at = {20.0f, 2.0f, 2.0f};
    Task* f = FruitCreate(5, &at, 0, nullptr, r);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(AlFruitBites(f), 1);
    EXPECT_FLOAT_EQ(ALW_EntryOf(f)->holdSize, 2.0f);
    ALW_Pair(pemu, f);
    ALW_Entry* e = ALW_EntryOf(f);
    f->data1->action = AL_ITEM_HELD;
    f->data1->index = 0;
    int frames = 0;
    while (f->exec == ALO_FruitExecutor && frames < 400) {
        e->state |= ALW_STATE_HELD;
        e->heldPos = f->data1->pos;
        e->command = 2; // chewing
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 182); // the timer starts at 0 and passes 180 on the 182nd chewing frame
    EXPECT_NEAR(slot.growth, growth + 0.005f, 1e-6f);
    EXPECT_EQ(slot.lifePoints, 107);
    EXPECT_EQ(slot.lifeLow, 102); // +3, clipped to the ceiling before it rose
    EXPECT_NEAR(slot.alignment, 0.15f, 1e-6f);
    EXPECT_EQ(ALW_EntryOf(pemu)->command, 4);
    EXPECT_EQ(r->kind, -1);

    // Bites left come from the record and are stored back.
    GardenItemRecord* r2 = GardenItemRecordFree(ALW_CAT_FRUIT);
    ASSERT_NE(r2, nullptr);
    Task* f2 = FruitCreate(3, &at, 0, nullptr, r2);
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(r2->param, 4);
    f2->data1->ang[2] = 2;
    GardenItemsStore();
    EXPECT_EQ(r2->param, 2);
    EXPECT_EQ(FruitCreate(24, &at, 0, nullptr, nullptr), nullptr);
}

// A fruit stored for the ninth time loses its record but lives on until the area ends: it no
// longer names the freed record, so a later store (a save in the garden) writes nothing there.
TEST_F(GardenItems, AFruitPastItsAgeForgetsItsFreedRecord) {
    GardenItemRegionClear(ALW_CAT_FRUIT);
    GardenItemRecord* r = GardenItemRecordFree(ALW_CAT_FRUIT);
    ASSERT_NE(r, nullptr);
    const KZS_VECTOR at = {5.0f, 0.0f, 7.0f};
    Task* f = FruitCreate(3, &at, 0, nullptr, r);
    ASSERT_NE(f, nullptr);
    r->age = 8;
    GardenItemsStore();
    EXPECT_EQ(r->kind, -1);
    EXPECT_EQ(ALW_EntryOf(f)->data, nullptr);
    GardenItemsStore();
    EXPECT_EQ(r->kind, -1);
    EXPECT_EQ(r->age, 0);
    EXPECT_EQ(r->pos[0], 0.0f);
    TaskRelease(f);
}

// An item sold from player 1's hands loses its record with it; its task lives until its next
// exec and no longer names that record for a store in between.
TEST_F(GardenItems, ASoldItemForgetsItsFreedRecord) {
    GardenItemRecord* r = GardenItemRecordFree(ALW_CAT_FRUIT);
    ASSERT_NE(r, nullptr);
    const KZS_VECTOR at = {5.0f, 0.0f, 7.0f};
    Task* f = FruitCreate(3, &at, 0, nullptr, r);
    ASSERT_NE(f, nullptr);
    static PlayerWork hands{};
    PlayerWork* kept = PlayerWorkTbl[0];
    PlayerWorkTbl[0] = &hands;
    hands.held = f;
    GardenCarriedCategory = ALW_CAT_FRUIT;
    GardenCarriedData = r;
    GardenCarriedItemDiscard();
    EXPECT_EQ(hands.held, nullptr);
    EXPECT_EQ(r->kind, -1);
    GardenItemsStore();
    EXPECT_EQ(r->kind, -1);
    EXPECT_EQ(r->pos[0], 0.0f);
    EXPECT_EQ(r->pos[2], 0.0f);
    PlayerWorkTbl[0] = kept;
}

TEST_F(GardenItems, TreesFromTheirRecords) {
    struct Case {
        u8 record[8];
        u8 state, stage;
    };
    const Case cases[] = {
        {{3, 4, 0, 0, 0, 0, 0, 0}, 0, 0},       // dead: an empty plot
        {{0, 3, 9, 0, 0, 0, 0, 0}, 0, 0},       // no kind
        {{2, 1, 0, 20, 0, 0, 0, 0}, 1, 1},      // sprout
        {{2, 2, 50, 60, 0, 0, 0, 0}, 4, 2},     // young
        {{2, 3, 30, 60, 40, 0, 0, 0x30}, 7, 3}, // adult
        {{8, 0, 0, 0, 40, 0, 0, 0}, 7, 5},      // fixed garden tree
        {{9, 3, 0, 0, 0, 0, 0, 0}, 0, 0},       // a kind outside the table: cleared
        {{2, 7, 0, 0, 0, 0, 0, 0}, 0, 0},       // a stage outside the table: cleared
    };
    for (const Case& c : cases) {
        u8 record[8];
        std::memcpy(record, c.record, 8);
        const KZS_VECTOR at = {0.0f, 5.0f, 0.0f};
        Task* t = GrowTreeCreate(&at, record);
        ASSERT_NE(t, nullptr);
        AlTreeWork* w = AlTreeWorkOf(t);
        EXPECT_EQ(w->common.action, c.state) << int(c.record[0]) << "/" << int(c.record[1]);
        EXPECT_EQ(w->stage, c.stage) << int(c.record[0]) << "/" << int(c.record[1]);
        EXPECT_FLOAT_EQ(w->common.pos.y, 3.9f);
        GrowTreeSaveWrite(t);
        EXPECT_EQ(record[1], c.stage);
        if (c.stage == 3) {
            EXPECT_EQ(w->life, 3000);
            EXPECT_FLOAT_EQ(w->slots[0].growth, 0.8f);
            EXPECT_EQ(w->common.ang[1], 3 * 4096);
        }
        TaskRelease(t);
    }
}

TEST_F(GardenItems, OnlyRipeTreeFruitCountsAsTheGardensFruit) {
    // An adult's slots: one waiting to start (growth below 0), one just under ripe, one ripe.
    u8* record = GardenRecordCurrent()->trees[0][0];
    const u8 adult[8] = {2, 3, 30, 100, static_cast<u8>(-15), 44, 45, 0};
    std::memcpy(record, adult, 8);
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* t = GrowTreeCreate(&at, record);
    ASSERT_NE(t, nullptr);
    Frame();
    EXPECT_EQ(static_cast<s8>(record[4]), -14);
    EXPECT_EQ(GardenItemCount(ALW_CAT_FRUIT), 1);

    // The tree dies with its ripe slot: the slot's byte stays in the plot's record, but no fruit
    // hangs there any more.
    AlTreeWork* w = AlTreeWorkOf(t);
    w->life = 1; // the end of its life, set by hand
    for (int i = 0; i < 120 && w->common.action != 9; ++i)
        Frame();
    ASSERT_EQ(w->common.action, 9);
    EXPECT_EQ(record[6], 45);
    EXPECT_EQ(GardenItemCount(ALW_CAT_FRUIT), 0);
}

TEST_F(GardenItems, TreeLifeWaterAndFruitRestart) {
    // A dry adult loses 3 life per 111 frames, a watered one 1; a fixed tree never dies.
    u8 dry[8] = {2, 3, 1, 0, 0, 0, 0, 0};
    u8 wet[8] = {2, 3, 1, 60, 0, 0, 0, 0};
    u8 fixed[8] = {8, 5, 0, 0, 0, 0, 0, 0};
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* td = GrowTreeCreate(&at, dry);
    Task* tw = GrowTreeCreate(&at, wet);
    Task* tf = GrowTreeCreate(&at, fixed);
    ASSERT_TRUE(td && tw && tf);
    AlTreeWorkOf(tf)->life = 0;
    AlTreeWorkOf(tf)->water = 0;
    for (auto* t : {td, tw, tf})
        for (AlTreeSlot& s : AlTreeWorkOf(t)->slots)
            s.growth = -0.5f;
    for (int i = 0; i < 112; ++i)
        Frame();
    EXPECT_EQ(AlTreeWorkOf(td)->life, 97);
    EXPECT_EQ(AlTreeWorkOf(tw)->life, 99);
    EXPECT_EQ(AlTreeWorkOf(tf)->common.action, 7);
    EXPECT_EQ(AlTreeWorkOf(tf)->stage, 5);
    EXPECT_EQ(AlTreeWorkOf(tf)->thirsty, 1);
    // Waiting fruit crept forward while the garden had room.
    EXPECT_NEAR(AlTreeWorkOf(td)->slots[0].growth, -0.5f + 112 * 0.00005f, 1e-4f);

    // Ten registered fruit: the waiting slots stand still.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(FruitCreate(0, &at, 0, nullptr, nullptr), nullptr);
    const f32 before = AlTreeWorkOf(td)->slots[1].growth;
    Frame();
    EXPECT_FLOAT_EQ(AlTreeWorkOf(td)->slots[1].growth, before);

    // A dry adult dies: it withers, dead at once, the plot's record shows it.
    AlTreeWorkOf(tw)->life = 1;
    AlTreeWorkOf(tw)->water = 0;
    for (int i = 0; i < 112 && AlTreeWorkOf(tw)->common.action == 7; ++i)
        Frame();
    Frame();
    EXPECT_EQ(AlTreeWorkOf(tw)->common.action, 9);
    EXPECT_EQ(wet[1], 0);
}

TEST_F(GardenItems, PlantingWateringAndAYoungTreeSpurts) {
    u8 plot[8] = {};
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* t = GrowTreeCreate(&at, plot);
    ASSERT_NE(t, nullptr);
    AlTreeWork* w = AlTreeWorkOf(t);
    ALW_Entry* e = ALW_EntryOf(t);
    ASSERT_NE(e, nullptr);
    e->command = 5;
    e->aux = 3; // seed kind 3
    Frame();
    EXPECT_EQ(w->common.action, 1);
    EXPECT_EQ(w->kind, 4);
    EXPECT_EQ(e->aux, -1);
    EXPECT_EQ(plot[0], 4);
    EXPECT_EQ(plot[1], 1);

    // Watered, the sprout becomes a young tree.
    const ColliShape can = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
    Task* water = ColliTestObject(5, &can, 1);
    ASSERT_NE(water, nullptr);
    ColliInjectHit(t, 4, water, 0);
    water->data1->colli->shapes[0].tag = 173;
    Frame();
    EXPECT_EQ(w->common.action, 2);
    EXPECT_EQ(plot[1], 2);
    while (w->common.action != 4)
        Frame();
    EXPECT_FLOAT_EQ(w->growth, 0.0f);
    // A watered young tree jumps to adulthood by its spurt.
    ColliInjectHit(t, 4, water, 0);
    Frame();
    EXPECT_EQ(w->common.action, 5);
    int frames = 0;
    while (w->common.action != 7 && frames < 500) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(w->common.action, 7);
    EXPECT_EQ(w->stage, 3);
    EXPECT_EQ(w->life, 6000);
    EXPECT_LT(frames, 420);
}

TEST_F(GardenItems, ASeedPlantedWhereATreeWitheredGrowsFromNothing) {
    u8 plot[8] = {2, 3, 0, 0, 0, 0, 0, 0}; // an adult with no life left and no water
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* t = GrowTreeCreate(&at, plot);
    ASSERT_NE(t, nullptr);
    AlTreeWork* w = AlTreeWorkOf(t);
    while (w->common.action != 9)
        Frame();
    w->common.timer = 18000; // the dead tree's wait, driven by hand to its end
    while (w->common.action != 0)
        Frame();
    EXPECT_EQ(plot[1], 0);

    ALW_Entry* e = ALW_EntryOf(t);
    ASSERT_NE(e, nullptr);
    e->command = 5;
    e->aux = 0;
    Frame();
    ASSERT_EQ(w->common.action, 1);
    const ColliShape can = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
    Task* water = ColliTestObject(5, &can, 1);
    ASSERT_NE(water, nullptr);
    water->data1->colli->shapes[0].tag = 173;
    ColliInjectHit(t, 4, water, 0);
    Frame();
    ASSERT_EQ(w->common.action, 2);
    EXPECT_EQ(plot[2], 0); // the young tree's growth in its record
    while (w->common.action != 4)
        Frame();
    Frame();
    EXPECT_EQ(w->common.action, 4);
    EXPECT_EQ(w->stage, 2);
    EXPECT_NEAR(w->growth, 0.00005f, 1e-6f);
}

TEST_F(GardenItems, AnimalsCryByKindAndLeaveOnlyUnseen) {
    const s32 silent[] = {3, 12, 14, 16, 19};
    for (s32 species = 0; species < AL_SPECIES_COUNT; ++species) {
        const bool quiet = std::find(std::begin(silent), std::end(silent), species) != std::end(silent);
        EXPECT_EQ(AlSpeciesCry(species) == 0, quiet) << species;
    }
    EXPECT_EQ(AlSpeciesCry(8), 4141);
    EXPECT_EQ(AlSpeciesCry(17), 4145);

    GardenItemRecord* r = GardenItemRecordFree(ALW_CAT_ANIMAL);
    const KZS_VECTOR at = {0.0f, 2.0f, 0.0f};
    Task* fresh = AL_MinimalCreate(4, &at, 0, nullptr, nullptr);
    Task* freed = AL_MinimalCreate(9, &at, 0, nullptr, r);
    ASSERT_TRUE(fresh && freed);
    EXPECT_EQ(r->kind, 9);
    EXPECT_EQ(ALW_EntryOf(freed)->kind, 9);
    EXPECT_EQ(AL_MinimalCreate(21, &at, 0, nullptr, nullptr), nullptr);
    AlAnimalWorkOf(freed)->leaveUnseen = 1;
    CameraView view{};
    view.dir = {0, 0, 1};
    view.pos = {0, 4.0f, 100.0f}; // facing away
    view.ang[1] = 0x8000;
    CameraViewPtr[0] = &view;
    for (int i = 0; i < 199; ++i) {
        GardenMinimalDisplay(fresh);
        GardenMinimalDisplay(freed);
    }
    EXPECT_EQ(AlAnimalWorkOf(freed)->common.action, 0);
    GardenMinimalDisplay(freed);
    GardenMinimalDisplay(fresh);
    EXPECT_EQ(AlAnimalWorkOf(freed)->common.action, 3);
    EXPECT_EQ(AlAnimalWorkOf(fresh)->common.action, 0);
    Frame();
    Frame();
    EXPECT_EQ(TaskCountByName("AL_MinimalExecutor"), 1);
}

TEST_F(GardenItems, ACarriedAnimalTurnsAcrossThePlayersArms) {
    // The sum of the player's yaw and the animal's moves 3072 a frame the shorter way toward
    // 0x4000 while outside 0x3400..0x4C00, and lands on 0x4000 from inside it.
    struct Case {
        s32 sum;
        s32 frames[3];
    };
    const Case cases[] = {
        {0x2000, {0x2C00, 0x3800, 0x4000}},
        {0x3500, {0x4000, 0x4000, 0x4000}},
        {0x4C00, {0x4000, 0x4000, 0x4000}},
        {0x6000, {0x5400, 0x4800, 0x4000}},
        {0xF000, {0xFC00, 0x0800, 0x1400}}, // the shorter way runs through 0
    };
    const s32 playerYaw = 0x1000;
    player1.ang[1] = playerYaw;
    for (const Case& c : cases) {
        const KZS_VECTOR at = {0.0f, 0.5f, 0.0f};
        Task* t = AL_MinimalCreate(5, &at, c.sum - playerYaw, nullptr, nullptr);
        ASSERT_NE(t, nullptr);
        t->data1->status |= AL_ITEM_BY_PLAYER;
        Frame();
        ASSERT_EQ(t->data1->action, 1) << std::hex << c.sum;
        for (s32 i = 0; i < 3; ++i) {
            Frame();
            EXPECT_EQ((t->data1->ang[1] + playerYaw) & 0xFFFF, c.frames[i]) << std::hex << c.sum << " frame " << i;
        }
        TaskRelease(t);
    }
}

TEST_F(GardenItems, BringInReleasesOneEverySeventeenFrames) {
    AnimalStrip* s = StageCollectRecord(0);
    std::memset(s, 0, sizeof *s);
    // Released last first: drive kind 1, then a value of 25 or more, then species 8 and 2.
    const s32 values[] = {2, 8, 30, 22};
    for (s32 i = 0; i < 4; ++i)
        s->entries[10 + i].value = values[i];
    s->count = 4;
    GardenRecord* g = GardenRecordCurrent();
    GardenItemRegionClear(ALW_CAT_ANIMAL);
    for (s32 i = 0; i < 8; ++i) {
        g->slots[i].kind = 2;
        g->slots[i].homeArea = 1;
    }
    // One carried egg: the garden is full, it stays in the list.
    ShopBlock* shop = ShopBlockCurrent();
    shop->carriedCount = 1;
    shop->carried[0][0] = 1;
    shop->carried[0][1] = 3;
    Task* m = MinimalCreateManagerStart();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->data1->ang[0], 1);
    auto count = [] { return ALW_Count[ALW_CAT_ANIMAL]; };
    for (int i = 0; i < 16; ++i)
        Frame();
    EXPECT_EQ(count(), 0);
    Frame();
    EXPECT_EQ(count(), 1);
    EXPECT_NE(AlDriveWorkOf(ALW_GetNth(ALW_CAT_ANIMAL, 0)), nullptr);
    EXPECT_EQ(s->hold, 100);
    for (int i = 0; i < 17; ++i)
        Frame();
    EXPECT_EQ(count(), 1); // 30 was consumed, nothing made
    EXPECT_EQ(s->count, 2);
    for (int i = 0; i < 34; ++i)
        Frame();
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(g->animals[1].kind, 8);
    EXPECT_EQ(g->animals[2].kind, 2);
    for (int i = 0; i < 17 * 3; ++i)
        Frame();
    EXPECT_EQ(shop->carriedCount, 1);
    EXPECT_EQ(shop->carried[0][0], 1);
    EXPECT_EQ(TaskFindByName("AL_MinimalCreateManagerExecutor"), nullptr);
}

// A carried fruit, seed or headwear that cannot be made an object (the memory is spent) stays in
// the list rather than vanish; made, it leaves the list.
TEST_F(GardenItems, ACarriedItemThatCannotBeMadeStaysCarried) {
    StageCollectRecord(0)->count = 0;
    struct {
        u8 category, kind;
        const char* task;
    } cases[] = {{ALW_CAT_FRUIT, 0, "ALO_FruitExecutor"},
                 {ALW_CAT_SEED, 0, nullptr},
                 {ALW_CAT_HEADWEAR, 3, "ALO_ObakeHeadExecutor"}};
    for (const auto& c : cases) {
        GardenItemRegionClear(c.category);
        ShopBlock* shop = ShopBlockCurrent();
        for (bool fail : {true, false}) {
            shop->carriedCount = 1;
            shop->carried[0][0] = c.category;
            shop->carried[0][1] = c.kind;
            ASSERT_NE(MinimalCreateManagerStart(), nullptr);
            for (int i = 0; i < 33; ++i) // no animals: the items' turn, then their first release
                Frame();
            {
                MemoryProbe probe;
                if (fail) probe.failAfter(0);
                Frame();
                probe.failAfter(-1);
            }
            EXPECT_EQ(shop->carriedCount, fail ? 1 : 0) << int(c.category);
            EXPECT_EQ(shop->carried[0][0], fail ? c.category : 255) << int(c.category);
            if (c.task) {
                EXPECT_EQ(TaskCountByName(c.task), fail ? 0 : 1) << int(c.category);
            }
            if (Task* manager = TaskFindByName("AL_MinimalCreateManagerExecutor")) TaskRelease(manager);
        }
    }
}

// A carried egg finds no free creature slot in the record (the garden has room, the other
// gardens hold the rest): it stays in the list rather than vanish.
TEST_F(GardenItems, ACarriedEggWithoutAFreeSlotStaysCarried) {
    GardenRecord* g = GardenRecordCurrent();
    for (s32 i = 0; i < 24; ++i) {
        g->slots[i].kind = 2;
        g->slots[i].homeArea = static_cast<u8>(i < 7 ? 1 : 2);
    }
    StageCollectRecord(0)->count = 0;
    ShopBlock* shop = ShopBlockCurrent();
    shop->carriedCount = 1;
    shop->carried[0][0] = 1;
    shop->carried[0][1] = 3;
    ASSERT_NE(MinimalCreateManagerStart(), nullptr);
    for (int i = 0; i < 17 * 3; ++i)
        Frame();
    EXPECT_EQ(shop->carriedCount, 1);
    EXPECT_EQ(shop->carried[0][0], 1);
    EXPECT_EQ(shop->carried[0][1], 3);
    EXPECT_EQ(TaskFindByName("AL_MinimalCreateManagerExecutor"), nullptr);
}

// An egg that comes into the garden, bought and carried in or handed out by the transporter
// machine from the link, is an egg of its own colour: its slot takes the colour code as the egg
// is made (it draws in that colour and its shell top is that colour's), the colour genes follow
// the code, and the code is spent. Code 30 is colour 3 with both flags, 41 colour 1 with the
// second flag; the transporter's colour 0 is code 53 (colour 13 with the second flag), the shop's
// the plain egg.
TEST_F(GardenItems, AnEggBroughtInComesInItsOwnColour) {
    StageCollectRecord(0)->count = 0;
    ShopBlock* shop = ShopBlockCurrent();
    const struct {
        bool machine;
        u8 code, zivColour, colour, flag, flag2;
    } cases[] = {{false, 30, 30, 3, 1, 1}, {false, 0, 0, 0, 0, 0}, {true, 41, 41, 1, 0, 1}, {true, 0, 53, 13, 0, 1}};
    for (const auto& c : cases) {
        const int code = c.code;
        if (c.machine) {
            LinkManagerCreate();
            ASSERT_NE(LinkManager, nullptr);
            LinkManager->ports[0].valueA = c.code;
            LinkManager->ports[0].pending[1] = 1;
            const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
            ASSERT_NE(OdekakeMachineCreate(&at, 0), nullptr);
        } else {
            shop->carriedCount = 1;
            shop->carried[0][0] = ALW_CAT_EGG;
            shop->carried[0][1] = c.code;
            ASSERT_NE(MinimalCreateManagerStart(), nullptr);
        }
        // The manager: the items' turn, then the egg's release; the machine: the lid, the wait,
        // no creature to hand out, then the egg.
        for (int i = 0; i < 120 && !TaskFindByName("ZIV"); ++i)
            Frame();
        Task* egg = TaskFindByName("ZIV");
        ASSERT_NE(egg, nullptr) << code;
        if (!c.machine) {
            EXPECT_EQ(shop->carriedCount, 0) << code;
        }
        const PemuSlot* slot = PemuSlotOf(egg);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->kind, 1);
        EXPECT_EQ(slot->homeArea, 1);
        EXPECT_EQ(slot->zivColour, c.zivColour) << code;
        EXPECT_EQ(slot->genes[PEMU_GENE_ZIV_COLOUR], 0) << code;
        EXPECT_EQ(slot->genes[PEMU_GENE_COLOUR], c.colour) << code;
        EXPECT_EQ(slot->genes[PEMU_GENE_COLOUR_FLAG], c.flag) << code;
        EXPECT_EQ(slot->genes[PEMU_GENE_COLOUR2_FLAG + 1], c.flag2) << code;
        EXPECT_EQ(slot->colour, c.colour) << code;
        TaskReleaseAll();
        if (c.machine) LinkManagerRelease();
        std::memset(&GardenRecords[0].slots[0], 0, sizeof GardenRecords[0].slots[0]);
    }
}

} // namespace
