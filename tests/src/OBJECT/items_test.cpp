// Rings and items through the program's own path: the direct start plays the synthetic stage 12
// with the objects placed from its SET file; the test character takes player 0's place and meets
// them in the stage frame loop.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/Camera/camera.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy_tex.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_itempanel.h"
#include "src/OBJECT/ef_splash.h"
#include "src/OBJECT/o_bubble.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/player_start.h"
#include "src/OBJECT/o_spring.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hooks.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/scripted_random.h"
#include "tests/support/screen_quads.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

const f32 kGround = -20.0f;

class ItemScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        GameModeInit();
        pads.Start();
        GameModeState = GM_START;
        Progress.currentStory = 0;
        DemoKind = 0;
        TwoPlayerMode = 0;
    }
    void TearDown() override {
        StageFixtureReset();
        ModuleEnd();
        TaskReleaseAll();
        StageSessionEnd();
        DataLibraryUnload();
        GameShutdown();
        DirectStart = {0, 0, 0};
        gpu.reset();
    }
    // Writes the stage with these objects, starts it and puts the test character at the origin.
    void Start(const std::vector<StageFixtureSetObject>& objects) {
        stage.setObjects = objects;
        StageFixtureStandInFor(stage);
        StageFixtureWrite(res, stage);
        ASSERT_EQ(LoadDataLibrary(), 1);
        DirectStart = {12, 0, 0};
        ASSERT_GE(Until(400, [] { return PlayerTaskTbl[0] != nullptr; }), 0);
        TaskRelease(PlayerTaskTbl[0]);
        // The hero's water-bubble object goes with it: the test character has none.
        while (Task* bubble = TaskFindByName("ObjectMizuiki"))
            TaskRelease(bubble);
        ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
        PlayerData1Tbl[0]->pos = {0.0f, kGround, 0.0f};
        PlayerData1Tbl[0]->status = PLST_GROUND;
        for (s32 n = 0; n < 8; n++)
            PlayerHistoryRecord(0);
        ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
    }
    void Frame() {
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
        frame++;
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }
    // Sound requests of an id still in the table (taken out when counted).
    static int Sounds(SeId id) {
        int n = 0;
        if (!SeTable) return 0;
        for (SeSlot& s : SeTable->slots)
            if (s.id == id) n++, s.id = -1, s.cls = -1, s.cue = -1;
        return n;
    }

    // The box and balloon parts drawn since draw n, by their vertex counts.
    std::map<uint32_t, int> DrawnSince(size_t n) const { return gpu->VertexCountsSince(n, 11, 17); }

    std::unique_ptr<GpuFixture> gpu; // made by tests that look at the draws
    ResourceFolder res;
    StageFixture stage;
    ScriptedPads pads;
    int frame = 0;
};

TEST_F(ItemScenario, RingTakenOnceAndScatterThrowsTwentyCatchableFromFrame47) {
    const u16 ring = StageFixtureObjectType("RING   ");
    ASSERT_NE(ring, 0xFFFF);
    Start({{ring, {0, 0, 0}, {0.0f, kGround + 8.0f, 30.0f}, {0, 0, 0}}});
    EXPECT_EQ(PlayerDamageHook, RingScatter); // the stage init installed it
    Task* t = TaskFindByName("RING   ");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->data1->kind, RING_KIND);
    SetStatus* status = t->setStatus;
    ASSERT_NE(status, nullptr);

    Rings[0] = 0;
    Score = 0;
    PlayerWorkTbl[0]->life = 0.0f;
    Sounds(0x8005);
    PlayerData1Tbl[0]->pos = {0.0f, kGround, 30.0f};
    ASSERT_GE(Until(5, [] { return Rings[0] > 0; }), 0);
    Frame();
    EXPECT_EQ(Rings[0], 1);
    EXPECT_EQ(Score, 10);
    EXPECT_EQ(TaskFindByName("RING   "), nullptr);
    EXPECT_EQ(status->flags & SET_STATUS_MAYSPAWN, 0); // never comes back
    // Standing there longer gives nothing more.
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(Rings[0], 1);

    // Hurt with 150 rings: all lost, twenty thrown, the scatter sound.
    PlayerData1Tbl[0]->pos = {0.0f, kGround, -200.0f};
    Rings[0] = 150;
    Score = 0;
    Sounds(SE_RING_SCATTER);
    PlayerDamageHook(0);
    EXPECT_EQ(Rings[0], 0);
    EXPECT_EQ(TaskCountByName("Tobitiri"), 20);
    EXPECT_EQ(Sounds(SE_RING_SCATTER), 1);

    // One scattered ring held inside the player's body: caught on its 47th flying frame.
    Task* held = TaskFindByName("Tobitiri");
    ASSERT_NE(held, nullptr);
    int caughtAt = -1, flown = 0;
    auto hold = [&] {
        if (held->data1->action == TOBI_FLYING) {
            held->data1->pos = PlayerData1Tbl[0]->pos;
            held->data1->pos.y += 2.0f;
            held->data1->scale = {0.0f, 0.0f, 0.0f};
        }
    };
    for (int i = 0; i < 60 && caughtAt < 0; i++) {
        hold();
        Frame();
        if (held->data1 && held->data1->action == TOBI_FLYING) flown = held->data1->index;
        if (Rings[0] > 0) caughtAt = flown;
    }
    EXPECT_EQ(Rings[0], 1);
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(caughtAt, TOBI_CATCH_FRAME);
}

TEST_F(ItemScenario, HurtWithoutRingsMissesButAWalkerIsLeftAlone) {
    Start({});
    Rings[0] = 0;
    PlayerWorkTbl[0]->baseChar = PLBASE_FOX_WALKER;
    RingScatter(0);
    EXPECT_EQ(PlayerWorkTbl[0]->status & PLWS_MISSED, 0);
    EXPECT_EQ(TaskCountByName("Tobitiri"), 0);
    PlayerWorkTbl[0]->baseChar = PLBASE_HERO;
    RingScatter(0);
    EXPECT_NE(PlayerWorkTbl[0]->status & PLWS_MISSED, 0);
    EXPECT_EQ(TaskCountByName("Tobitiri"), 0);
}

TEST(RingHelpers, GravityAxisOfDirections) {
    const struct {
        KZS_VECTOR v;
        s32 axis;
    } cases[] = {{{0, 0, -1}, 4}, {{0, 0, 1}, 5}, {{0, -1, 0}, 2},     {{0, 1, 0}, 3},
                 {{-1, 0, 0}, 0}, {{1, 0, 0}, 1}, {{0.5f, 0.5f, 0}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GravityAxisOf(&c.v), c.axis);
}

TEST_F(ItemScenario, BoxRowsFromParameters) {
    const u16 box = StageFixtureObjectType("ITEMBOX   ");
    const u16 air = StageFixtureObjectType("ITEMBOXAIR   ");
    ASSERT_NE(box, 0xFFFF);
    ASSERT_NE(air, 0xFFFF);
    const struct {
        u16 type;
        f32 param;
        s32 row;
    } cases[] = {{box, 2.0f, 2},   {box, 14.0f, 10}, {box, -3.0f, 0},
                 {air, -3.0f, 10}, {air, 14.0f, 10}, {air, 5.7f, 5},
                 {air, 256.0f, 10}, {air, -250.0f, 10}};
    std::vector<StageFixtureSetObject> objects;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        objects.push_back(
            {cases[i].type, {0, 0, 0}, {60.0f * (f32)i - 150.0f, kGround, 100.0f}, {cases[i].param, 0, 0}});
    Start(objects);
    PlayerData1Tbl[0]->pos = {0.0f, kGround, -100.0f};
    Frame();
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        const SetStatus& st = SetStatusTbl[i];
        ASSERT_NE(st.task, nullptr) << i;
        const s32 row = cases[i].type == air ? st.task->data1->byte3 : ItemBoxRow(st.task);
        EXPECT_EQ(row, cases[i].row) << i;
    }
}

// The parts come from the data module (strips of 11 to 17 vertices in the synthetic one): a
// standing box its base and body, then the icon and its clear shell; ITEMBOX2_B its own set; the
// floating box body and shell; the balloon once. A broken box draws its base alone, a bursting
// balloon still draws (fading) in the later pass.
TEST_F(ItemScenario, BoxesAndBalloonDrawTheirPartsFromTheDataModule) {
    gpu = std::make_unique<GpuFixture>();
    Start({{StageFixtureObjectType("ITEMBOX   "), {0, 0, 0}, {-60.0f, kGround, 100.0f}, {3.0f, 0, 0}},
           {StageFixtureObjectType("ITEMBOX2_B"), {0, 0, 0}, {0.0f, kGround, 100.0f}, {3.0f, 0, 0}},
           {StageFixtureObjectType("ITEMBOXAIR   "), {0, 0, 0}, {60.0f, kGround + 10.0f, 100.0f}, {3.0f, 0, 0}},
           {StageFixtureObjectType("ITEMBOXBALLOON"), {0, 0, 0}, {120.0f, kGround + 20.0f, 100.0f}, {3.0f, 0, 0}}});
    PlayerData1Tbl[0]->pos = {0.0f, kGround, -100.0f};
    ASSERT_GE(Until(30, [] { return SetStatusTbl[3].task && SetStatusTbl[3].task->data1->scale.z == 1.0f; }), 0);
    size_t before = gpu->gpu.draws.size();
    Frame();
    EXPECT_EQ(DrawnSince(before), (std::map<uint32_t, int>{{11, 1}, {12, 2}, {13, 2}, {14, 1}, {15, 1}, {16, 1}, {17, 1}}));

    SetStatusTbl[0].task->data1->action = 4; // broken: the empty base
    SetStatusTbl[3].task->data1->action = 4; // bursting
    SetStatusTbl[3].task->data1->scale.z = 1.5f;
    before = gpu->gpu.draws.size();
    Frame();
    EXPECT_EQ(DrawnSince(before), (std::map<uint32_t, int>{{11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 1}}));
}

// Without the data module's parts a box draws no part, says so once for each missing part, and
// comes in all the same.
TEST_F(ItemScenario, BoxWithoutItsPartsDrawsNoneAndLogsEachOnce) {
    gpu = std::make_unique<GpuFixture>();
    Frame(); // the game's start-up, without a data module
    Task* box = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, ItemBoxExec, "ITEMBOX   ");
    ASSERT_NE(box, nullptr);
    box->data1->scale.x = 3.0f;
    box->data1->index = 1; // as made by another object: never culled
    plat::DebugCaptureStart();
    const size_t before = gpu->gpu.draws.size();
    for (int i = 0; i < 12; i++) {
        box->exec(box);
        kzInitMatrixStack();
        box->disp(box);
        box->disp2(box);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_TRUE(DrawnSince(before).empty());
    EXPECT_EQ(box->data1->action, 2);
    EXPECT_FLOAT_EQ(box->data1->scale.z, 1.0f);
    for (const char* part : {"object_itembox_base", "object_itembox_body", "object_itembox_shell"})
        EXPECT_EQ(Occurrences(log, part), 1u) << part;
    TaskRelease(box);
}

// The icon inside a box is drawn under the box's own matrix: a box tilted a quarter turn about
// z carries its icon to the side, an upright one holds it straight above its base.
TEST_F(ItemScenario, ABoxsIconTiltsWithTheBox) {
    Start({});
    raster::DrawHarness harness;
    Task* box = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, ItemBoxExec, "ITEMBOX   ");
    ASSERT_NE(box, nullptr);
    box->data1->scale.x = 3.0f;
    box->data1->index = 1; // as made by another object: never culled
    for (int i = 0; i < 12; i++)
        box->exec(box);
    ASSERT_EQ(box->data1->action, 2);
    box->data1->pos = {0.0f, 0.0f, -40.0f};
    f32 centre[2] = {0.0f, 0.0f}; // the icon's mean screen x, upright and tilted
    for (const s32 tilt : {0, 1}) {
        box->data1->ang[2] = tilt ? 0x4000 : 0;
        kzInitMatrixStack();
        *kzMatrixStack.current = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}}; // the eye at the origin
        const size_t before = harness.gpu.draws.size();
        box->disp2(box);
        int icons = 0;
        for (size_t i = before; i < harness.gpu.draws.size(); i++) {
            const auto& d = harness.gpu.draws[i];
            if (d.vertexCount != 4 || d.stride != 24) continue;
            icons++;
            for (const raster::WindowPoint& p : raster::ProjectDraw(harness.gpu, i))
                centre[tilt] += p.x / 4.0f;
        }
        EXPECT_EQ(icons, 1) << tilt;
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    }
    // 7.5 above the base, 40 ahead: a quarter turn moves it well aside on the screen (an icon
    // placed in world space would stay where it was).
    EXPECT_GT(std::fabs(centre[1] - centre[0]), 50.0f);
    TaskRelease(box);
}

// A box left turning for twelve hours (13 million degrees: more than an angle holds once turned
// into angle units) keeps its icon's turn within one turn, and its icon still draws.
TEST_F(ItemScenario, ABoxLeftTurningForHoursKeepsItsIconTurnWithinATurn) {
    Start({});
    raster::DrawHarness harness;
    Task* box = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, ItemBoxExec, "ITEMBOX   ");
    ASSERT_NE(box, nullptr);
    box->data1->scale.x = 3.0f;
    box->data1->index = 1; // never culled
    for (int i = 0; i < 12; i++)
        box->exec(box);
    ASSERT_EQ(box->data1->action, 2);
    box->data1->scale.y = 1.3e7f;
    box->exec(box);
    EXPECT_GE(box->data1->scale.y, 0.0f);
    EXPECT_LT(box->data1->scale.y, 360.0f);
    box->data1->pos = {0.0f, 0.0f, -40.0f};
    kzInitMatrixStack();
    const size_t before = harness.gpu.draws.size();
    box->disp2(box);
    EXPECT_GT(harness.gpu.draws.size(), before);
    TaskRelease(box);
}

TEST_F(ItemScenario, ExtraLifeBoxBreaksToABaseAndComesBackEmptyAfterARestart) {
    const u16 box = StageFixtureObjectType("ITEMBOX   ");
    Start({{box, {0, 0, 0}, {0.0f, kGround, 40.0f}, {2.0f, 0, 0}}});
    ASSERT_GE(Until(30, [] { return SetStatusTask(0) && SetStatusTask(0)->data1->action == 2; }), 0);
    Task* t = SetStatusTask(0);
    Lives[0] = 3;
    Score = 0;
    HudShown = 1;
    Sounds(SE_ITEMBOX_BREAK);
    PlayerData1Tbl[0]->pos = {0.0f, kGround, 40.0f};
    ASSERT_GE(Until(5, [t] { return t->data1->action >= 3; }), 0);
    EXPECT_EQ(Lives[0], 4);
    EXPECT_EQ(Score, 200);
    EXPECT_EQ(Sounds(SE_ITEMBOX_BREAK), 1);
    ASSERT_NE(ItemPanels[0], nullptr);
    EXPECT_EQ(ItemPanelWorkOf(ItemPanels[0])->icons[0].kind, ITEM_KIND_EXTRA_LIFE);
    Frame();
    EXPECT_EQ(t->data1->action, 4); // an empty base
    EXPECT_EQ(SetStatusTbl[0].flags & 0x24, 0x24);
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(Lives[0], 4); // once

    // Culled and made again, it is still a base.
    TaskRelease(t);
    ASSERT_GE(Until(5, [] { return SetStatusTask(0) != nullptr; }), 0);
    Frame();
    ASSERT_NE(SetStatusTask(0), nullptr);
    EXPECT_EQ(SetStatusTask(0)->data1->action, 4);
    EXPECT_FLOAT_EQ(SetStatusTask(0)->data1->scale.z, 1.0f); // drawn at its full size, not shrunk to nothing
    // Loading the stage again clears the broken bit: the box returns, empty.
    SetStatusStageReset();
    TaskRelease(SetStatusTask(0));
    PlayerData1Tbl[0]->pos = {0.0f, kGround, -40.0f};
    ASSERT_GE(Until(5, [] { return SetStatusTask(0) != nullptr; }), 0);
    Frame();
    ASSERT_NE(SetStatusTask(0), nullptr);
    EXPECT_EQ(ItemBoxRow(SetStatusTask(0)), ITEMBOX_ROW_EMPTY);
}

TEST_F(ItemScenario, AirBoxBurstsAndNeverReturns) {
    const u16 air = StageFixtureObjectType("ITEMBOXAIR   ");
    Start({{air, {0, 0, 0}, {0.0f, kGround - 10.0f, 40.0f}, {3.0f, 0, 0}}});
    ASSERT_GE(Until(40, [] { return SetStatusTask(0) && SetStatusTask(0)->data1->action == 2; }), 0);
    Rings[0] = 0;
    PlayerData1Tbl[0]->pos = {0.0f, kGround, 40.0f};
    const int burst = Until(40, [] { return TaskFindByName("ITEMBOXAIR   ") == nullptr; });
    EXPECT_NEAR(burst, 23, 1); // 20 frames of growing to 5, then gone
    EXPECT_EQ(Rings[0], 10);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(TaskFindByName("ITEMBOXAIR   "), nullptr);
}

TEST_F(ItemScenario, ItemsWithoutABox) {
    Start({});
    Rings[0] = 995;
    ItemGive(0, 0); // ten rings
    EXPECT_EQ(Rings[0], 999);
    const s16 lives = Lives[0];
    ItemGive(ITEM_KIND_EXTRA_LIFE, 0); // needs a box: refused
    ItemGive(4, 0);
    EXPECT_EQ(Lives[0], lives);
    Lives[0] = 99;
    ItemBoxTable[2].give(nullptr, 0);
    EXPECT_EQ(Lives[0], 99);
}

TEST(ItemPanel, IconsSlideToTheirSlots) {
    HudShown = 1;
    const struct {
        int icons;
        int frames;
        f32 x[2];
    } cases[] = {{1, 12, {300.0f, 0}}, {1, 13, {320.0f, 0}}, {2, 14, {360.0f, 280.0f}}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.icons; i++)
            ASSERT_NE(ItemPanelShow(0, i), nullptr);
        Task* t = ItemPanels[0];
        for (int f = 0; f < c.frames; f++)
            ItemPanelStep(t);
        for (int i = 0; i < c.icons; i++)
            EXPECT_EQ(ItemPanelWorkOf(t)->icons[i].x, c.x[i]) << c.frames;
        TaskRelease(t);
        EXPECT_EQ(ItemPanels[0], nullptr);
    }
    EXPECT_EQ(ItemPanelShow(0, ITEM_KIND_NONE), nullptr);
    EXPECT_EQ(ItemPanelShow(2, 0), nullptr);
    // Holding, a new icon sends the panel back to sliding; the first moves on to 360.
    ItemPanelShow(1, 0);
    Task* t = ItemPanels[1];
    for (int f = 0; f < 20; f++)
        ItemPanelStep(t);
    EXPECT_EQ(t->data1->action, 2);
    ItemPanelShow(1, 1);
    EXPECT_EQ(t->data1->action, 1);
    for (int f = 0; f < 5; f++)
        ItemPanelStep(t);
    EXPECT_EQ(ItemPanelWorkOf(t)->icons[0].x, 360.0f);
    // Twenty icons fit; further ones are dropped.
    for (int i = 0; i < 25; i++)
        ItemPanelShow(1, 0);
    EXPECT_EQ(ItemPanelWorkOf(t)->count, ITEM_ICON_MAX);
    TaskRelease(t);
}

// An icon's centre moves away from the middle of the screen by (A - 1) x (x - 320), A being how
// much wider than 4:3 the window is: at 640 x 480 (and any other 4:3 size) it stays where it was
// placed; at 1280 x 720 it moves out by a third of its distance from the middle.
TEST(ItemPanel, IconsMoveOutOnlyAsFarAsTheWindowIsWiderThanFourToThree) {
    GpuFixture fx;
    const TextureListsLoaded common(CommonObjectTextureLists()); // as a stage's table binds them
    const struct {
        f32 width, height, x, centre;
    } cases[] = {{640, 480, 200, 200},
                 {640, 480, 500, 500},
                 {1024, 768, 200, 200},
                 {1280, 720, 200, 160},
                 {1280, 720, 500, 560}};
    for (const auto& c : cases) {
        KzWindowWidth = c.width;
        KzWindowHeight = c.height;
        fx.gpu.draws.clear();
        const KZS_VECTOR at = {c.x, 370.0f, 0.952381f};
        ASSERT_EQ(ItemIconDraw2D(&at, 0, 64.0f), 1);
        const std::vector<ScreenQuad> quads = ScreenQuads(fx.gpu.draws);
        ASSERT_EQ(quads.size(), 1u) << c.width << " " << c.x;
        EXPECT_NEAR((quads[0].x0 + quads[0].x1) * 0.5f, c.centre, 0.01f) << c.width << " " << c.x;
        EXPECT_NEAR(quads[0].x1 - quads[0].x0, 64.0f, 0.01f) << c.width << " " << c.x;
    }
    KzWindowWidth = 640.0f;
    KzWindowHeight = 480.0f;
}

// The extra-life icon shows the drawn screen's base character where it has one (0 to 8); a base
// character past those (a plain walker of a later character row) keeps the plain icon, drawn whole.
TEST(ItemPanel, ExtraLifeIconOfABaseCharacterWithoutOneIsThePlainIcon) {
    GpuFixture fx;
    const TextureListsLoaded common(CommonObjectTextureLists()); // as a stage's table binds them
    PlayerWork pw = {};
    PlayerWork* saved = PlayerWorkTbl[0];
    PlayerWorkTbl[0] = &pw;
    CameraCurScreen = 0;
    for (s8 base : {(s8)-1, (s8)0, (s8)8, (s8)9, (s8)18, (s8)100}) {
        pw.baseChar = base;
        fx.gpu.draws.clear();
        const KZS_VECTOR at = {320.0f, 370.0f, 0.952381f};
        ASSERT_EQ(ItemIconDraw2D(&at, ITEM_KIND_EXTRA_LIFE, 64.0f), 1);
        const std::vector<ScreenQuad> quads = ScreenQuads(fx.gpu.draws);
        ASSERT_EQ(quads.size(), 1u) << (int)base;
        EXPECT_NEAR(quads[0].x1 - quads[0].x0, 64.0f, 0.01f) << (int)base;
        EXPECT_NEAR(quads[0].y1 - quads[0].y0, 64.0f, 0.01f) << (int)base;
    }
    PlayerWorkTbl[0] = saved;
}

// A world icon is a flat square under the matrix it is drawn with: twice the scale draws it
// twice as wide, and a quarter turn about y shows it edge-on.
TEST(ItemIcon, TurnsAndScalesWithItsMatrix) {
    raster::DrawHarness harness;
    kzInitMatrixStack();
    kzInitLibrary();
    kzSetViewAngle(10922);
    ViewportReset();
    FakeTextureSlots slots;
    const TextureListsLoaded common(CommonObjectTextureLists()); // as a stage's table binds them
    const struct {
        KZS_ANGLE yaw;
        f32 scale;
    } cases[] = {{0, 3.0f}, {0, 6.0f}, {0x4000, 6.0f}};
    int32_t width[3] = {}, height[3] = {};
    for (int i = 0; i < 3; i++) {
        harness.gpu.draws.clear();
        harness.gpu.extras.clear();
        const KZS_VECTOR at = {0.0f, 0.0f, -20.0f};
        ASSERT_EQ(ItemIconDraw(0, &at, cases[i].yaw, cases[i].scale), 1);
        ASSERT_EQ(harness.gpu.draws.size(), 1u) << i;
        int32_t x0, y0, x1, y1;
        ASSERT_TRUE(raster::DrawBounds(harness.gpu, 0, &x0, &y0, &x1, &y1)) << i;
        width[i] = x1 - x0;
        height[i] = y1 - y0;
    }
    EXPECT_GT(width[0], 20);
    EXPECT_NEAR(width[1], 2 * width[0], 2);
    EXPECT_NEAR(height[1], 2 * height[0], 2);
    EXPECT_LE(width[2], 2);
    EXPECT_GE(height[2], height[1]); // edge-on, its nearer side stands nearer the eye
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
}

class ItemPanelTwoPlayers : public StageSessionTest {
  protected:
    void TearDown() override {
        StageSessionTest::TearDown();
        TwoPlayerMode = 0;
        DirectStart = {0, 0, 0};
    }
};

// In two-player play the panel's icons are whole-screen places: player 2's icon, drawn in the
// pass of player 2's screen, is drawn in the whole-screen viewport, not in that player's half.
TEST_F(ItemPanelTwoPlayers, PlayerTwosIconsDrawOverTheWholeScreen) {
    ASSERT_TRUE(StartTwoPlayersAndPlay(12, 0, 0));
    ASSERT_EQ(SplitScreen, 1);
    ASSERT_NE(ItemPanelShow(1, 0), nullptr);
    // The panel waits out the start poses (both screens drawn again once they end), then holds.
    ASSERT_GE(Until(300, [] { return ItemPanels[1] && ItemPanels[1]->data1->action == 2; }), 0);
    raster::DrawHarness harness;
    Frame();
    // The icon: 32 square (half size) around y 370.
    int icons = 0;
    for (const plat::GpuDrawRecord& draw : harness.gpu.draws)
        for (const ScreenQuad& q : ScreenQuads({draw})) {
            if (q.x1 - q.x0 != 32.0f || q.y0 != 354.0f || q.y1 != 386.0f) continue;
            icons++;
            EXPECT_EQ(draw.viewport.x, 0);
            EXPECT_EQ(draw.viewport.y, 0);
            EXPECT_EQ(draw.viewport.width, 640);
            EXPECT_EQ(draw.viewport.height, 480);
        }
    EXPECT_EQ(icons, 1);
}

// The request a player holds and, for request 4, its world velocity.
struct Posted {
    int code;
    KZS_VECTOR velocity;
};
Posted PostedRequest(s32 p) {
    const TaskData1* d = PlayerData1Tbl[p];
    if (!(d->status & PLST_REQUEST)) return {-1, {}};
    return {d->index, PlayerMove(PlayerWork64Tbl[p])->velocity};
}

TEST_F(ItemScenario, SpringsLaunchOnceAndReArmAfterThreeFramesOff) {
    const u16 a = StageFixtureObjectType("SPRA   ");
    const u16 b = StageFixtureObjectType("SPRB   ");
    Start({{a, {0, 0, 0}, {0.0f, kGround, 40.0f}, {0, 5.0f, 0}},
           {b, {0, 0, 0}, {60.0f, kGround, 40.0f}, {30.0f, 0, 0}},
           {b, {0, 0, 0}, {-60.0f, kGround, 40.0f}, {-5.0f, 0, 0}}});
    TaskData1* d = PlayerData1Tbl[0];
    int posts = 0;
    Posted seen{};
    // Holds the player on the spring, counting the velocity requests it receives.
    auto hold = [&](KZS_VECTOR at) {
        Posted r = PostedRequest(0);
        if (r.code == 4) {
            posts++;
            seen = r;
            d->status &= (u16)~PLST_REQUEST;
        }
        d->pos = at;
        d->status = (u16)(d->status & ~0x3);
    };
    MessengerEvent[0] = 0;
    Sounds(SE_SPRING);
    for (int i = 0; i < 6; i++) {
        hold({0.0f, kGround, 40.0f});
        Frame();
    }
    hold({0.0f, kGround, 40.0f});
    EXPECT_EQ(posts, 1);
    EXPECT_FLOAT_EQ(seen.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(seen.velocity.y, 10.0f);
    EXPECT_FLOAT_EQ(seen.velocity.z, 0.0f);
    EXPECT_EQ(MessengerEvent[0], 1);
    EXPECT_EQ(Sounds(SE_SPRING), 1);
    // Off the spring for three frames, then back on: it fires again.
    for (int i = 0; i < 3; i++) {
        hold({0.0f, kGround, -100.0f});
        Frame();
    }
    for (int i = 0; i < 5; i++) {
        hold({0.0f, kGround, 40.0f});
        Frame();
    }
    hold({0.0f, kGround, 40.0f});
    EXPECT_EQ(posts, 2);

    // Spring B: request 6 locking 30 frames; with -5 none.
    const struct {
        f32 x;
        s16 lock;
    } cases[] = {{60.0f, 30}, {-60.0f, 0}};
    for (const auto& c : cases) {
        d->status &= (u16)~PLST_REQUEST;
        for (int i = 0; i < 3; i++) {
            d->pos = {c.x, kGround, 40.0f};
            if (PostedRequest(0).code == 6) break;
            Frame();
        }
        EXPECT_EQ(PostedRequest(0).code, 6) << c.x;
        EXPECT_EQ(PlayerWorkTbl[0]->noCtrl, c.lock) << c.x;
        d->pos = {0.0f, kGround, -100.0f};
        Frame();
    }
}

// A spring whose speed parameter is not a number (a damaged SET record) launches at its base speed
// of 5, not at a speed that is not a number (which would put the player nowhere).
TEST_F(ItemScenario, ASpringWithADamagedSpeedLaunchesAtItsBaseSpeed) {
    const u16 a = StageFixtureObjectType("SPRA   ");
    Start({{a, {0, 0, 0}, {0.0f, kGround, 40.0f}, {0, std::numeric_limits<f32>::quiet_NaN(), 0}}});
    TaskData1* d = PlayerData1Tbl[0];
    Posted seen{};
    for (int i = 0; i < 8 && seen.code != 4; i++) {
        d->pos = {0.0f, kGround, 40.0f};
        d->status = (u16)(d->status & ~0x3);
        Frame();
        seen = PostedRequest(0);
    }
    ASSERT_EQ(seen.code, 4);
    EXPECT_FLOAT_EQ(seen.velocity.y, 5.0f);
}

TEST_F(ItemScenario, GoalClearsOnceAndTypeOneIsAnExtraLifeBoxOutsideMissionTwo) {
    const u16 goal = StageFixtureObjectType("GOALRING");
    ASSERT_NE(goal, 0xFFFF);
    Mission = 0;
    Start({{goal, {0, 0, 0}, {0.0f, kGround + 10.0f, 60.0f}, {0, 0, 0}},
           {goal, {4, 0, 0}, {-80.0f, kGround, 60.0f}, {0, 0, 0}}});
    Frame();
    // Rotation x 4 (type 1) in mission 0: the goal only holds an extra-life box.
    Task* holder = SetStatusTbl[1].task;
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->exec, GoalRingCreate);
    ASSERT_NE(holder->child, nullptr);
    EXPECT_EQ(holder->child->exec, ItemBoxExec);
    EXPECT_EQ(ItemBoxRow(holder->child), 2);

    Task* g = SetStatusTbl[0].task;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->exec, GoalRingExec);
    MessengerEvent[0] = 0;
    PlayerData1Tbl[0]->pos = {0.0f, kGround, 60.0f};
    ASSERT_GE(Until(5, [g] { return g->data1->index == 1; }), 0);
    EXPECT_EQ(StageCleared, 1);
    EXPECT_EQ(MessengerEvent[0], 2);
    const f32 y = g->data1->pos.y;
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_NEAR(g->data1->pos.y, y + 2.0f, 1e-3f); // rising 0.2 a frame
    EXPECT_EQ(MessengerEvent[0], 2);
}

// The goal of the last play (and a check point passed there) is not what a messenger picked up in
// the next play comments on: the play's start forgets both players' events.
TEST_F(ItemScenario, PlayStartForgetsTheLastPlaysMessengerEvents) {
    MessengerEvent[0] = 2;
    MessengerEvent[1] = 3;
    Start({});
    EXPECT_EQ(MessengerEvent[0], 0);
    EXPECT_EQ(MessengerEvent[1], 0);
}

// The walk along +z: a ring, a ten-ring box, a check point, a spring and the goal.
TEST_F(ItemScenario, WalkThroughRingBoxGateSpringAndGoal) {
    Mission = 0;
    Start({{StageFixtureObjectType("RING   "), {0, 0, 0}, {0.0f, kGround + 6.0f, 20.0f}, {0, 0, 0}},
           {StageFixtureObjectType("ITEMBOX   "), {0, 0, 0}, {0.0f, kGround, 40.0f}, {3.0f, 0, 0}},
           {StageFixtureObjectType("SAVEPOINT"), {0, 0, 0}, {0.0f, kGround, 60.0f}, {0, 0, 0}},
           {StageFixtureObjectType("SPRA   "), {0, 0, 0}, {0.0f, kGround, 80.0f}, {0, 5.0f, 0}},
           {StageFixtureObjectType("GOALRING"), {0, 0, 0}, {0.0f, kGround + 10.0f, 120.0f}, {0, 0, 0}}});
    TaskData1* d = PlayerData1Tbl[0];
    Rings[0] = 19;
    Score = 0;
    HudShown = 1;
    MessengerEvent[0] = 0;
    const s32 total = RingTotal;
    CheckpointRecords[0].checkpoint = -1;
    for (SeId id : {0x8005, (s32)SE_ITEMBOX_BREAK, (s32)SE_CHECKPOINT, (s32)SE_SPRING})
        Sounds(id);
    f32 z = 0.0f;
    int springPosts = 0;
    KZS_VECTOR springVel{};
    KZS_VECTOR gatePos{};
    // One unit a frame along +z on the ground.
    auto walk = [&](f32 until, const std::function<void()>& each = {}) {
        while (z < until && !StageCleared) {
            const Posted r = PostedRequest(0);
            if (r.code == 4) {
                springPosts++;
                springVel = r.velocity;
            }
            d->status &= (u16)~PLST_REQUEST;
            z += 1.0f;
            d->pos = {0.0f, kGround, z};
            PlayerWorkTbl[0]->spd = {1.0f, 0.0f, 0.0f};
            Frame();
            if (each) each();
        }
    };
    walk(30.0f);
    EXPECT_EQ(Rings[0], 20);
    EXPECT_EQ(Score, 10);
    EXPECT_EQ(Sounds(0x8005), 1);

    walk(50.0f);
    EXPECT_EQ(Rings[0], 30);
    EXPECT_EQ(Score, 110);
    EXPECT_EQ(Sounds(SE_ITEMBOX_BREAK), 1);
    ASSERT_NE(ItemPanels[0], nullptr);
    EXPECT_EQ(ItemPanelWorkOf(ItemPanels[0])->icons[0].kind, 0);
    ASSERT_NE(SetStatusTask(1), nullptr);
    EXPECT_EQ(SetStatusTask(1)->data1->action, 4); // a base left

    walk(70.0f, [&] {
        if (CheckpointRecords[0].checkpoint >= 0 && gatePos.z == 0.0f) gatePos = d->pos;
    });
    EXPECT_EQ(CheckpointRecords[0].checkpoint, 0);
    EXPECT_EQ(CheckpointRecords[0].pos[2], gatePos.z);
    EXPECT_EQ(Rings[0], 35);
    EXPECT_EQ(RingTotal, total + 5);
    EXPECT_EQ(Score, 160);
    EXPECT_EQ(Sounds(SE_CHECKPOINT), 1);
    EXPECT_EQ(MessengerEvent[0], 3);

    walk(90.0f);
    EXPECT_EQ(springPosts, 1);
    EXPECT_FLOAT_EQ(springVel.y, 10.0f);
    EXPECT_EQ(Sounds(SE_SPRING), 1);

    walk(130.0f);
    EXPECT_EQ(StageCleared, 1);
    EXPECT_EQ(MessengerEvent[0], 2);

    // A miss would put the character back at the gate.
    PlayerPutAtStart(0);
    EXPECT_EQ(d->pos.z, CheckpointRecords[0].pos[2]);
}

TEST_F(ItemScenario, GateRingBonusByRingsCarried) {
    Start({});
    PlayerWork* pw = PlayerWorkTbl[0];
    const struct {
        s16 rings;
        u16 barrier; // status bits before
        s16 ringsAfter;
        s32 totalAdded;
        u16 barrierAfter;
    } cases[] = {{95, PLWS_NBARRIER, 95, 0, PLWS_TBARRIER},
                 {95, 0, 95, 0, PLWS_NBARRIER},
                 {65, 0, 85, 20, 0},
                 {40, 0, 50, 10, 0},
                 {20, 0, 25, 5, 0},
                 {19, 0, 19, 0, 0}};
    for (const auto& c : cases) {
        Rings[0] = c.rings;
        pw->status = (u16)((pw->status & ~0x3) | c.barrier);
        const s32 total = RingTotal;
        SavePointRingBonus(0);
        EXPECT_EQ(Rings[0], c.ringsAfter) << c.rings;
        EXPECT_EQ(RingTotal - total, c.totalAdded) << c.rings;
        if (c.barrierAfter) {
            EXPECT_NE(pw->status & c.barrierAfter, 0) << c.rings;
        }
    }
}

// In a stage whose table found no archive for the common objects' named lists, each of these runs
// its display and draws nothing, where it drew its models untextured (all white).
TEST_F(ItemScenario, WithoutTheirArchiveTheCommonObjectsDrawNothing) {
    gpu = std::make_unique<GpuFixture>();
    Mission = 0;
    stage.commonArchive = false;
    const char* const kinds[] = {"GOALRING",  "SPRA   ",  "SAVEPOINT", "ITEMBOX   ", "ITEMBOXBALLOON",
                                 "CONTWOOD",  "CONTIRON", "SOLIDBOX",  "SKULL",      "HINTBOX",
                                 "SCHBOX",    "ROCKET",   "ORI",       "GRODAI",     "KDDOOR",
                                 "IRONBALL2", "PEMUPIPE"};
    std::vector<StageFixtureSetObject> objects;
    for (size_t i = 0; i < sizeof(kinds) / sizeof(kinds[0]); i++) {
        ASSERT_NE(StageFixtureObjectType(kinds[i]), 0xFFFF) << kinds[i];
        objects.push_back({StageFixtureObjectType(kinds[i]),
                           {0, 0, 0},
                           {-160.0f + 40.0f * (f32)(i % 9), kGround + 10.0f, 100.0f + 60.0f * (f32)(i / 9)},
                           {3.0f, 5.0f, 0}});
    }
    Start(objects);
    PlayerData1Tbl[0]->pos = {0.0f, kGround, -100.0f};
    for (size_t i = 0; i < objects.size(); i++)
        ASSERT_NE(SetStatusTbl[i].task, nullptr) << kinds[i];
    Frame();
    Frame();
    const size_t before = gpu->gpu.draws.size();
    Frame();
    EXPECT_EQ(gpu->VertexCountsSince(before, 34, 286), (std::map<uint32_t, int>{}));
}

// The common objects draw the shapes the data module gives their models (drawn as one strip: a
// ring 286 vertices, a disc 70, a box 34): the goal ring its tree in both passes and its shadow disc, each
// spring its base, coil and head, the check point its base, lamps and the posts' bars, and after
// the pass its time in digits.
TEST_F(ItemScenario, CommonObjectsDrawTheirModelsThroughTheFrameLoop) {
    gpu = std::make_unique<GpuFixture>();
    Mission = 0;
    Start({{StageFixtureObjectType("GOALRING"), {0, 0, 0}, {0.0f, kGround + 10.0f, 100.0f}, {0, 0, 0}},
           {StageFixtureObjectType("SPRA   "), {0, 0, 0}, {-60.0f, kGround, 100.0f}, {0, 5.0f, 0}},
           {StageFixtureObjectType("SPRB   "), {0, 0, 0}, {60.0f, kGround, 100.0f}, {0, 5.0f, 0}},
           {StageFixtureObjectType("SAVEPOINT"), {0, 0, 0}, {0.0f, kGround, 40.0f}, {0, 0, 0}}});
    PlayerData1Tbl[0]->pos = {0.0f, kGround, -100.0f};
    Frame();
    Frame();
    size_t before = gpu->gpu.draws.size();
    Frame();
    std::map<uint32_t, int> drawn = gpu->VertexCountsSince(before, 34, 286);
    EXPECT_EQ(drawn[286], 2); // the goal's tree, main and later pass
    EXPECT_EQ(drawn[70], 1);  // its shadow
    EXPECT_GE(drawn[34], 3 + 3 + 3 + 2 + 1); // springs, gate base and lamps, bars, goal emblem

    // The passing time: minutes, colon and seconds on top of what the frame drew before.
    s32 digits = DigitsDrawCount;
    Frame();
    const s32 perFrame = DigitsDrawCount - digits;
    PlayerData1Tbl[0]->pos = {0.0f, kGround, 40.0f};
    ASSERT_GE(Until(5, [] { return SetStatusTbl[3].task && SetStatusTbl[3].task->data1->action >= 2; }), 0);
    PlayerData1Tbl[0]->pos = {0.0f, kGround, -100.0f};
    digits = DigitsDrawCount;
    Frame();
    EXPECT_EQ(DigitsDrawCount - digits - perFrame, 3);
}

// The goal's set-up installs its displays and destructor with a work record (the extra pass only
// on stages 6 and 57); the treasure hunters' goal (type 2) throws two droplets on the first three of
// every six frames after its moving part dips, six throws in all.
TEST_F(ItemScenario, GoalDisplaysAndTheSmallGoalsDroplets) {
    Mission = 0;
    Start({{StageFixtureObjectType("GOALRING"), {2, 0, 0}, {0.0f, kGround, 100.0f}, {0, 0, 0}}});
    PlayerData1Tbl[0]->pos = {0.0f, kGround, -100.0f};
    Frame();
    Task* g = SetStatusTbl[0].task;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->exec, GoalRingExec);
    EXPECT_EQ(g->disp, GoalRingDisplay);
    EXPECT_EQ(g->disp2, GoalRingLaterDisplay);
    EXPECT_EQ(g->dest, GoalRingFree);
    EXPECT_EQ(g->dispExtra, nullptr); // stage 12
    GoalWork* w = SlotAs<GoalWork*>(g->work16);
    ASSERT_NE(w, nullptr);

    auto droplets = [] {
        s32 n = 0;
        for (Particle* p = SplashKindB.first; p; p = p->next)
            n++;
        return n;
    };
    w->partKept = 1;
    w->partMatrix = {{1, 0, 0, 0, 0, 1, 0, 10.0f, 0, 0, 1, 100.0f}};
    w->lastHeight = 10.0f;
    w->heightKept = 1; // the part was tracked at height 10 the frame before
    w->splashCountdown = 0;
    GameFrameCount = 600; // a multiple of six: the first of the three throwing frames
    const s32 before = droplets();
    w->partMatrix.m[7] = 9.0f; // the part dips by one
    GoalRingExec(g);
    EXPECT_EQ(w->splashCountdown, 5);
    EXPECT_EQ(droplets() - before, 2);
    for (s32 f = 1; f < 12; f++) {
        GameFrameCount = 600 + f;
        GoalRingExec(g);
    }
    EXPECT_EQ(w->splashCountdown, 0);
    EXPECT_EQ(droplets() - before, 12);
}

// A small goal's moving part first tracked far below height 0 has dropped from nowhere: the first
// frame its part is tracked arms no splash (it armed one, from a drop out of height 0, and on a
// throwing frame flung two droplets at some 150 a frame). The goal comes into range after the
// start, through the placement's own path.
TEST_F(ItemScenario, ASmallGoalFarBelowHeightZeroArmsNoSplashFromHeightZero) {
    Mission = 0;
    Start({{StageFixtureObjectType("GOALRING"), {2, 0, 0}, {0.0f, -300.0f, 2000.0f}, {0, 0, 0}}});
    ASSERT_EQ(SetStatusTbl[0].task, nullptr); // out of range while the stage starts
    PlayerData1Tbl[0]->pos = {0.0f, kGround, 1800.0f};
    const GoalWork* w = nullptr;
    for (s32 f = 0; f < 12 && !(w && w->partKept); f++) {
        Frame();
        const Task* g = SetStatusTbl[0].task;
        w = g && g->exec == GoalRingExec ? SlotAs<GoalWork*>(g->work16) : nullptr;
    }
    ASSERT_TRUE(w && w->partKept); // the later display has kept the part
    ASSERT_LT(w->partMatrix.m[7], -250.0f);
    Frame(); // the exec's first tracked frame
    EXPECT_EQ(w->splashCountdown, 0);
}

// An upgrade stand shows its item only with the texture list of a body its row's character
// plays: the test character is no body module, so none; a hero body lends its list. Drawn, the
// stand's base and cover and then the item are the data module's boxes (34 vertices a strip).
TEST_F(ItemScenario, UpgradeStandShowsItsItemWithTheBodysTextureList) {
    gpu = std::make_unique<GpuFixture>();
    Start({{StageFixtureObjectType("LEVUPDAI"), {0, 0, 0}, {0.0f, kGround, 100.0f}, {0, 0, 0}}});
    PlayerData1Tbl[0]->pos = {0.0f, kGround, -100.0f};
    Frame();
    Task* stand = SetStatusTbl[0].task;
    ASSERT_NE(stand, nullptr);
    UpgradeStandWork* w = UpgradeStandWorkOf(stand);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->texList, nullptr);
    EXPECT_EQ(UpgradeTexlistFor(0, 0), nullptr);

    static TarvoWork hero = {};
    KZS_TEXTURE_NAME names[1] = {{"item", 0, nullptr}};
    KZS_TEXTURE_LIST list = {names, 1};
    const TextureListsLoaded loaded({&list}); // as the character's load fills it
    hero.head.baseChar = PLBASE_HERO;
    hero.texList = &list;
    PlayerWork* kept = PlayerWorkTbl[0];
    const TaskRoutine keptExec = PlayerTaskTbl[0]->exec;
    PlayerWorkTbl[0] = &hero.head;
    PlayerTaskTbl[0]->exec = TarvoExec; // not run: only the body's identity is read
    EXPECT_EQ(UpgradeTexlistFor(PLBASE_HERO, 0), &list);
    EXPECT_EQ(UpgradeTexlistFor(PLBASE_RIVAL, 0), nullptr);
    EXPECT_EQ(UpgradeTexlistFor(PLBASE_HERO, 1), nullptr);
    PlayerTaskTbl[0]->exec = keptExec;
    PlayerWorkTbl[0] = kept;

    for (KZS_TEXTURE_LIST* item : {(KZS_TEXTURE_LIST*)nullptr, &list}) {
        w->texList = item;
        kzInitMatrixStack();
        const size_t before = gpu->gpu.draws.size();
        stand->disp(stand);
        EXPECT_EQ(gpu->VertexCountsSince(before, 34, 34)[34], item ? 3 : 2);
    }
    // The notes and sparkles of the melody and sparkle rows add light (source alpha onto the
    // destination) and leave the blend as they found it.
    const s32 keptRow = w->row;
    w->texList = &list;
    for (const s32 kind : {(s32)UPGRADE_DRAW_NOTES, (s32)UPGRADE_DRAW_SPARKLES}) {
        s32 row = 0;
        while (row < UPGRADE_ROWS && UpgradeTable[row].draw != kind)
            row++;
        ASSERT_LT(row, UPGRADE_ROWS);
        w->row = row;
        const u32 blend = kzCurrentTexState->attribute;
        kzInitMatrixStack();
        *kzMatrixStack.current = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -200.0f}}; // the stand 100 ahead
        const size_t before = gpu->gpu.draws.size();
        stand->disp(stand);
        int sprites = 0;
        for (size_t i = before; i < gpu->gpu.draws.size(); i++) {
            if (gpu->gpu.draws[i].vertexCount != 4) continue;
            sprites++;
            EXPECT_EQ(gpu->gpu.draws[i].destBlend, (uint32_t)plat::GpuBlendOne) << kind;
        }
        EXPECT_EQ(sprites, kind == UPGRADE_DRAW_NOTES ? 1 : 11);
        EXPECT_EQ(kzCurrentTexState->attribute, blend);
    }
    w->row = keptRow;
    w->texList = nullptr;
}

// An item bomb on a stage whose init loads no explosion archive (this plain one) loads it: the
// sphere draws with its textures. Without the archive it draws nothing; the blast still grows.
TEST_F(ItemScenario, AnItemBombLoadsTheExplosionArchiveItsSphereDrawsWith) {
    for (const bool written : {false, true}) { // missing first: the folder is written over, not emptied
        SCOPED_TRACE(written ? "archive written" : "archive missing");
        gpu = std::make_unique<GpuFixture>();
        stage.enemyArchivesWithout =
            written ? std::vector<std::string>{} : std::vector<std::string>{"E_EXPTEX"};
        Start({});
        ASSERT_EQ(ExplosionTexHolder, nullptr);
        const KZS_VECTOR at = {0.0f, kGround, 50.0f};
        ASSERT_NE(ItemBomb(&at), nullptr);
        EXPECT_EQ(EnemyTexReady(&ExplosionTexList), written);
        ExplosionManager->exec(ExplosionManager); // radius 10
        kzInitMatrixStack();
        kzSetTextureList(nullptr);
        const size_t before = gpu->gpu.draws.size();
        ExplosionManager->disp(ExplosionManager);
        EXPECT_EQ(gpu->gpu.draws.size(), before + (written ? 1 : 0));
        EXPECT_EQ(kzCurrentTexState->texList, written ? &ExplosionTexList : nullptr);
        TearDown();
        SetUp();
    }
}

// A blast draws the explosion's core (a box of the data module, one colour: a strip of 34
// vertices), a water ripple and a bubble's ripple the ripple ring (a disc: 70); each once.
TEST_F(ItemScenario, BlastAndRipplesDrawFromTheDataModule) {
    gpu = std::make_unique<GpuFixture>();
    Start({});
    const KZS_VECTOR at = {0.0f, kGround, 50.0f};
    ASSERT_NE(ExplosionAdd(&at, 95.0f), nullptr);
    ExplosionManager->exec(ExplosionManager); // radius 10
    Task* ripple = WaterRippleCreate(&at, nullptr, 0.5f);
    ASSERT_NE(ripple, nullptr);
    ripple->exec(ripple); // its set-up installs the display
    Task* bubble = BubbleRipple(&at, 0.05f, 0.0f, 0.5f);
    ASSERT_NE(bubble, nullptr);
    // The water ripple draws with the splash archive's list, which the stages with water load at
    // their init; this plain stage loads none, so the test stands for that load.
    KZS_TEXTURE_LIST splash = {nullptr, 0};
    KZS_TEXTURE_LIST* const keptSplash = SplashTexList;
    SplashTexList = &splash;
    const struct {
        Task* task;
        TaskRoutine Task::*slot;
        uint32_t vertices;
    } cases[] = {{ExplosionManager, &Task::disp, 34}, {ripple, &Task::disp, 70}, {bubble, &Task::disp2, 70}};
    for (const auto& c : cases) {
        ASSERT_NE(c.task->*c.slot, nullptr) << c.vertices;
        kzInitMatrixStack();
        const size_t before = gpu->gpu.draws.size();
        (c.task->*c.slot)(c.task);
        EXPECT_EQ(gpu->VertexCountsSince(before, 1, 1000), (std::map<uint32_t, int>{{c.vertices, 1}})) << c.vertices;
    }
    SplashTexList = keptSplash;
}

} // namespace
