// Stage 23, the cliff base: the area rules and the hum, the drum's turn, the stands' heights and
// the fence's box; then the stage through the program's own path (direct start, game-mode
// machine, stage frame loop): a crate stack, the target column, the block, the wall and the pot
// answer shots and attacks as the stage's rules say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Camera/camera.h"
#include "src/BossCommon/boss_draw.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/set.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg21_Mirradun/o_so_dai.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/stg23_Ulmaro/stg23.h"
#include "src/task.h"
#include "src/play_counters.h"
#include "src/uvanim.h"
#include "tests/support/made_block.h"
#include "tests/support/colli_inject.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/list_draws.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

// A pillar block's landing-motion frame (its scale x).
f32 HashiraLandFrame(const Task* block) {
    return block && block->data1 ? block->data1->scale.x : 0.0f;
}

// Whether a task stands in this frame's collision list of its kind.
bool InColliList(const Task* t) {
    const ColliInfo* ci = t && t->data1 ? t->data1->colli : nullptr;
    if (!ci || ci->kind >= COLLI_KIND_COUNT) return false;
    const ColliFrameList& list = ColliFrameLists[ci->kind];
    return std::find(list.tasks, list.tasks + list.count, t) != list.tasks + list.count;
}

TEST(Stage23Helpers, AreasHumDrumStandsFenceAndColumn) {
    struct Area {
        f32 x, y, z;
        s32 area;
    };
    const Area areas[] = {{-3500, 600, -4500, 0x2000}, {-3720, 600, -5150, 0x100}, {-500, 0, -1000, 0x2},
                          {-500, 0, -3000, 0x4},       {-1200, 0, -1000, 0x8},      {-2000, 0, 0, 0x10},
                          {-4000, 0, 0, 0x20},         {0, 600, -3000, 0x40},       {0, 600, -4000, 0x80},
                          {-4000, 900, 0, 0x200},      {-3500, 900, 0, 0x400},      {-3000, 900, 0, 0x800},
                          {0, 1230, 0, 0x1000},        {-3500, 540, -4500, 0x80}};
    for (const Area& a : areas) EXPECT_EQ(Stage23AreaOf(a.x, a.y, a.z), a.area) << a.x << " " << a.y << " " << a.z;
    EXPECT_FALSE(Stage23HumAt({-3000.0f, 499.0f, -4000.0f}));
    EXPECT_FALSE(Stage23HumAt({-3000.0f, 500.0f, -4000.0f})); // x >= -3770 and z >= -5105
    EXPECT_TRUE(Stage23HumAt({-3800.0f, 600.0f, -4000.0f}));

    // The drum turns the same way whatever the sign of its rate, never below 4 a frame, and not
    // at all with rate 0.
    EXPECT_EQ(Stg23DrumStep(100, 0), 100);
    EXPECT_GT(Stg23DrumStep(0, 256), 0);
    EXPECT_EQ(Stg23DrumStep(0, 256), Stg23DrumStep(0, -256));
    EXPECT_EQ(Stg23DrumStep(0x4000, 1), 0x4000 + 4);

    const struct {
        f32 v, h;
    } stands[] = {{0, 10}, {7, 110}, {-7, 110}, {4, 210}, {5, 10}};
    for (const auto& s : stands) EXPECT_EQ(KoteidaiHeight(s.v), s.h) << s.v;

    f32 cx, hw;
    FenceBox(-3, &cx, &hw); // segments at 0, -50, -100: the box spans -125..25
    EXPECT_EQ(cx - hw, -125.0f);
    EXPECT_EQ(cx + hw, 25.0f);
    FenceBox(1, &cx, &hw);
    EXPECT_EQ(cx, 0.0f);
    EXPECT_EQ(hw, 25.0f);
    EXPECT_EQ(FenceSegments(-300.0f), -100);

    EXPECT_EQ(HashiraCountOf(0x0101), 2);
    EXPECT_FALSE(HashiraSolidAt(0x0101, 0));
    EXPECT_FALSE(HashiraSolidAt(0x0101, 1));
    EXPECT_FALSE(HashiraSolidAt(0x0011, 0));
    EXPECT_TRUE(HashiraSolidAt(0x0011, 1));
}

// The block, a stand, the pillar, the corner, the mat and the other stage pieces of the same
// draw draw with their own texture lists of the data module and draw nothing where the module
// lacks that list (they drew their models with no list, untextured). A column's target still
// draws its screen box, which takes no list.
TEST(Stage23Draws, EachPieceDrawsOnlyWithItsOwnTextureList) {
    struct Case {
        const char* list;
        void (*display)(Task*);
        void (*unlisted)(Task*); // the part of the display drawn without the list
    };
    const Case cases[] = {
        {"texlist_stg23_block_whole", StageBlockDraw, nullptr},
        {"texlist_stg23_koteidai10", KoteidaiDraw, nullptr},
        {"texlist_stg23_pillar", Stg23PillarDraw, nullptr},
        {"texlist_stg23_corner", CornerDraw, nullptr},
        {"texlist_stg23_mat", MatDraw, nullptr},
        {"texlist_stg23_weed0", WeedDraw, nullptr},
        {"texlist_stg23_fence0", Stg23FenceDraw, nullptr},
        {"texlist_stg23_tsubo0", TsuboDraw, nullptr},
        {"texlist_stg23_hashira", HashiraBlockDraw, nullptr},
        {"texlist_stg23_hashira", HashiraTargetDraw, HashiraMarkDraw},
    };
    for (const Case& c : cases) {
        auto run = [&](void (*display)(Task*)) {
            return DrawsWithAndWithoutList(c.list, [&] {
                Task task{};
                TaskData1 data{};
                task.data1 = &data;
                data.pos = {0.0f, 0.0f, -60.0f};
                if (display) display(&task);
            });
        };
        const ListDraws alone = run(c.unlisted);
        const ListDraws drawn = run(c.display);
        EXPECT_GT(drawn.whole, alone.whole) << c.list;
        EXPECT_EQ(drawn.lacking, alone.lacking) << c.list << " lacking";
    }
}

// A weed's size (parameter 1) is read as a SET number when it is made: one of no number or
// infinite draws the weed at the plain size (1), where its draw took the damaged scale.
TEST(Stage23Draws, AWeedOfDamagedSizeDrawsAtThePlainSize) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    const struct {
        f32 size, scale;
    } cases[] = {{1.0f, 2.0f}, {nan, 1.0f}, {inf, 1.0f}, {-inf, 1.0f}};
    GpuFixture fx;
    const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    for (const auto& c : cases) {
        SetStatus status{};
        status.flags = SET_STATUS_NOCULL; // placed beside the camera
        Task* task = TaskSpawn(TASK_DATA1, 2, WeedCreate, "WEED");
        ASSERT_NE(task, nullptr);
        task->setStatus = &status;
        task->data1->pos = {0.0f, 0.0f, -60.0f};
        task->data1->scale.x = c.size;
        task->exec(task);
        ASSERT_EQ(task->disp, WeedDraw);
        kzInitMatrixStack();
        // The world matrix at the weed's draws (vertex registers 0-2): its scale on the diagonal.
        static std::vector<std::vector<f32>> worlds;
        worlds.clear();
        plat::RecordingGpu::drawObserver = [](plat::RecordingGpu& gpu, const plat::GpuDrawRecord&) {
            worlds.push_back(std::vector<f32>(gpu.VertexConstant(0), gpu.VertexConstant(0) + 12));
        };
        task->disp(task);
        plat::RecordingGpu::drawObserver = nullptr;
        ASSERT_FALSE(worlds.empty()) << c.size;
        for (const std::vector<f32>& w : worlds)
            for (u32 r = 0; r < 3; r++)
                for (u32 k = 0; k < 3; k++)
                    EXPECT_EQ(w[4 * r + k], r == k ? c.scale : 0.0f) << c.size << " " << r << k;
        task->setStatus = nullptr;
        TaskRelease(task);
    }
    DataLibraryUnload();
}

// A fence beyond the segment cap is said once, when it is made, not on each frame it is drawn.
TEST(Stage23Helpers, AFenceBeyondTheCapIsSaidWhenMadeNotWhenDrawn) {
    TaskData1 player{};
    TaskData1* kept = PlayerData1Tbl[0];
    PlayerData1Tbl[0] = &player; // near, so that the fence is not culled
    TaskData1 d{};
    d.scale.y = 300.0f;
    Task fence{};
    fence.data1 = &d;
    kzInitMatrixStack();
    KZS_CHUNK_MODEL model{};
    plat::DebugCaptureStart();
    Stg23FenceCreate(&fence);
    for (s32 f = 0; f < 10; f++) FenceSegmentsDraw(&d, &model, nullptr);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "segments capped at 100"), 1u) << log;
    EXPECT_EQ(fence.exec, SetObjExecCullEnlist);
    ColliDetach(&fence);
    PlayerData1Tbl[0] = kept;
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

std::vector<Task*> Children(Task* t, TaskRoutine exec) {
    std::vector<Task*> out;
    for (Task* c : TaskRingLive(t->child))
        if (c->exec == exec) out.push_back(c);
    return out;
}

class Stage23Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        // Stage data a test lent from its own frame.
        HashiraLandMotion = nullptr;
        for (const UvAnim*& a : Stage23MachineryUv) a = nullptr;
    }
    void Play() {
        stage.stage = 23;
        stage.objectList = &Stage23Objects;
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {23, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void End() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    static void Hit(Task* t) {
        t->data1->status |= 0x4;
        if (EnemyWork* ew = EnemyWorkOf(t)) ew->holder = 0;
    }
};

TEST_F(Stage23Scenario, CratesColumnsBlocksWallsAndPotsBreakAsTheyShould) {
    stage.setObjects = {{0, {0, 0, 0}, {60.0f, G, 0.0f}, {0, 0, 2.0f}, "DAI"},
                        {0, {0, 0, 0x0101}, {-60.0f, G, 0.0f}, {0, 0, 0}, "HASHIRA"},
                        {0, {0, 0, 0x0011}, {-160.0f, G, 0.0f}, {0, 0, 0}, "HASHIRA"},
                        {0, {0, 0, 0}, {0.0f, G, 100.0f}, {0, 0, 0}, "BLOCK"},
                        {0, {0, 0, 0}, {100.0f, G, 100.0f}, {0, 0, 0}, "WALL"},
                        {0, {0, 0, 0}, {-100.0f, G, 100.0f}, {0, 0, 0}, "TSUBO"},
                        {0, {0, 0, 0x100}, {0.0f, G + 40.0f, -150.0f}, {0, 0, 0}, "KAITEN"}};
    // Two pieces of machinery of the data module, one of the start area 0x2 and one of the upper
    // deck 0x400, given polygon lists with two texture chunks and a UV animation that writes
    // 100 + its time into the second one.
    u16 lists[2][6];
    const MadeBlock lent(lists, sizeof lists); // lent to a model of the data module
    for (auto& l : lists) {
        const u16 init[6] = {0x0001, 0x0008, 0xC005, 0x0009, 0x0003, 0x00FF};
        std::memcpy(l, init, sizeof(init));
    }
    static const s16 kIndex[] = {1, 4, 100, 1000};
    const UvAnim anim = {0, 0, 1, nullptr, nullptr, nullptr, kIndex};
    Stage23MachineryUv[6] = Stage23MachineryUv[0] = &anim;
    KZS_CHUNK_MODEL* pieces[2] = {nullptr, nullptr};
    void* kept[2] = {nullptr, nullptr};
    Play();
    const char* const names[2] = {"object_stg23_machine6", "object_stg23_machine0"};
    for (int i = 0; i < 2; i++) {
        const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport(names[i]));
        ASSERT_NE(tree, nullptr) << names[i];
        pieces[i] = static_cast<KZS_CHUNK_MODEL*>(tree->model);
        kept[i] = pieces[i]->polygonChunks;
        pieces[i]->polygonChunks = lists[i];
    }
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG23   ", 8) == 0);
    Until(3, [] { return false; });
    EXPECT_EQ(LandAreaMask[0], 0x2);
    const s32 n = GameFrameCount;
    EXPECT_TRUE(lists[0][4] == 100 + n % 1000 || lists[0][4] == 100 + (n - 1) % 1000) << lists[0][4] << " " << n;
    EXPECT_EQ(lists[0][2], 0xC005);
    EXPECT_EQ(lists[1][4], 0x0003);
    for (int i = 0; i < 2; i++) pieces[i]->polygonChunks = kept[i];
    Stage23MachineryUv[6] = Stage23MachineryUv[0] = nullptr;
    for (const char* name : {"BgClip", "BgExec", "ManTex"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;

    // The crate stack: three crates 45 high; bursting the middle one drops the top one 30.
    Task* dai = Placed(stg23::TYPE_DAI);
    ASSERT_NE(dai, nullptr);
    ASSERT_EQ(DaiCrateCount(dai), 3);
    Task* top = DaiCrate(dai, 2);
    EXPECT_EQ(top->data1->pos.y, G + 90.0f);
    for (Task* t : Children(DaiCrate(dai, 1), Stg21DaiTargetExec)) Hit(t);
    ASSERT_GE(Until(120, [&] { return top->data1->pos.y == G + 60.0f && top->data1->action == DAI_REST; }), 0);
    EXPECT_EQ(DaiCrateHeight(DaiCrate(dai, 1)), 15.0f);

    // The column of two breakable blocks: all three targets of the bottom one burst it and the
    // block above falls 50, remembered in the user byte.
    Task* column = Placed(stg23::TYPE_HASHIRA, 0);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(HashiraBlockCount(column), 2);
    Task* upper = HashiraBlock(column, 1);
    EXPECT_EQ(upper->data1->pos.y, G + 50.0f);
    std::vector<Task*> targets = Children(HashiraBlock(column, 0), HashiraTargetExec);
    ASSERT_EQ(targets.size(), 3u);
    Hit(targets[0]);
    Hit(targets[1]);
    Frame();
    EXPECT_EQ(HashiraBlock(column, 0)->data1->timer, 0); // two of three: still whole
    Hit(targets[2]);
    // Its landing animation (a motion of 60 frames): counted up to 36 while it falls, 36 at the
    // impact, then on to the motion's end, where it stops.
    KZS_MOTION landing = {nullptr, 60, 0, 0};
    HashiraLandMotion = &landing;
    std::vector<s32> frames;
    for (int i = 0; i < 120; i++) {
        Frame();
        frames.push_back((s32)HashiraLandFrame(upper));
    }
    HashiraLandMotion = nullptr;
    EXPECT_EQ(upper->data1->pos.y, G);
    EXPECT_EQ(upper->data1->action, 0);
    // The fall starts from frame 1 and is held at 36 until the block lands.
    const auto start = std::find_if(frames.begin(), frames.end(), [](s32 f) { return f != 0; });
    ASSERT_NE(start, frames.end());
    EXPECT_EQ(*start, 1);
    const auto impact = std::find(frames.rbegin(), frames.rend(), (s32)HASHIRA_IMPACT_FRAME).base() - 1;
    ASSERT_GT(impact, start);
    for (auto f = start + 1; f <= impact; ++f) EXPECT_EQ(*f, std::min(f[-1] + 1, (s32)HASHIRA_IMPACT_FRAME));
    s32 expect = HASHIRA_IMPACT_FRAME;
    for (auto f = impact; f != frames.end(); ++f, expect = expect == 59 ? 0 : expect == 0 ? 0 : expect + 1)
        ASSERT_EQ(*f, expect) << (f - frames.begin());
    EXPECT_EQ(frames.back(), 0);
    EXPECT_EQ(column->setStatus->userByte & 1, 1);
    // The solid block over a breakable one stands on land of its own.
    Task* solid = HashiraBlock(Placed(stg23::TYPE_HASHIRA, 1), 1);
    ASSERT_NE(LandSlotOf(solid), nullptr);
    EXPECT_EQ(LandSlotOf(solid)->pos[1], G + 50.0f);

    // Attacks: a block cracks at once, breaks only after its counter passed 29; a wall needs 10;
    // a pot bursts at the first and never returns.
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 5.0f);
    Task* attack = ColliTestObject(3, &ball, 1, {0.0f, 0.0f, 60.0f});
    ASSERT_NE(attack, nullptr);
    attack->data1->kind = 6;
    Task* block = Placed(stg23::TYPE_BLOCK);
    Task* wall = Placed(stg23::TYPE_WALL);
    Task* pot = Placed(stg23::TYPE_TSUBO);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(pot, nullptr);
    auto strike = [&](Task* t) {
        ASSERT_EQ(ColliInjectHit(t, 0, attack, 0), 1);
        t->exec(t);
    };
    strike(block);
    strike(wall);
    // A whole wall struck this frame asks to crack and stays out of the collision list.
    EXPECT_FALSE(InColliList(wall));
    strike(pot);
    Frame();
    EXPECT_EQ(block->data1->action, BLOCK_CRACKED);
    EXPECT_EQ(wall->data1->action, 1);
    EXPECT_EQ(Placed(stg23::TYPE_TSUBO), nullptr);
    for (int f = 0; f < 3; f++) {
        strike(block);
        strike(wall);
        EXPECT_TRUE(InColliList(wall)); // a cracked wall takes part whether struck or not
        Frame();
    }
    EXPECT_EQ(block->data1->action, BLOCK_CRACKED);
    EXPECT_EQ(wall->data1->action, 1);
    Until(10, [] { return false; });
    strike(wall);
    Frame();
    EXPECT_EQ(wall->data1->action, 2);
    Until(20, [] { return false; });
    strike(block);
    Frame();
    EXPECT_EQ(block->data1->action, BLOCK_BROKEN);
    Until(30, [] { return false; });
    strike(block);
    Frame();
    EXPECT_EQ(block->data1->action, BLOCK_GONE);
    EXPECT_EQ(block->setStatus->userByte, BLOCK_GONE);

    // The drum turns by itself while no one stands on it.
    Task* drum = Placed(stg23::TYPE_KAITEN);
    ASSERT_NE(drum, nullptr);
    const s16 turn = drum->data1->timer;
    Frame();
    EXPECT_NE(drum->data1->timer, turn);
    EXPECT_EQ(drum->data1->kind, DRUM_KIND);
    // Player 1 standing level on a drum stops it; tilted, it settles toward the nearest quarter
    // turn by 1/33 a frame.
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    p->status |= 1;
    p->ang[0] = p->ang[2] = 0;
    pw->carrier = drum;
    drum->data1->timer = 0x1000;
    drum->exec(drum);
    EXPECT_EQ(drum->data1->timer, 0x1000);
    p->ang[0] = 100;
    drum->exec(drum);
    EXPECT_LT(drum->data1->timer, 0x1000);
    EXPECT_GT(drum->data1->timer, 0x1000 - 0x1000 / 30);
    drum->data1->timer = 0x3000;
    drum->exec(drum);
    EXPECT_GT(drum->data1->timer, 0x3000);
    End();
}

// Each rider of a turning drum is carried by its own place on it: a second player on the drum's
// axis is not moved, one where player 1 stands is moved as player 1 is.
// A block or a wall culled in the frame after a hit asked for its next state comes back in that
// state (a wall whose last hit made it collapse stays gone).
TEST_F(Stage23Scenario, ABlockCulledRightAfterAHitComesBackCracked) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 100.0f}, {0, 0, 0}, "BLOCK"},
                        {0, {0, 0, 0}, {100.0f, G, 100.0f}, {0, 0, 0}, "WALL"}};
    Play();
    const struct {
        s32 type;
        u8 asked;
    } cases[] = {{stg23::TYPE_BLOCK, BLOCK_CRACKED}, {stg23::TYPE_WALL, 3}};
    for (const auto& c : cases) {
        Task* object = Placed(c.type);
        ASSERT_NE(object, nullptr) << c.type;
        ASSERT_NE(object->setStatus, nullptr) << c.type;
        SetStatus* status = object->setStatus;
        object->data1->index = c.asked; // what the hit asks for
        TaskRelease(object);            // culled before its next frame
        EXPECT_EQ(status->userByte, c.asked) << c.type;
    }
}

// A crate stack or a column culled in the frame after one of its pieces burst keeps that piece
// burst for its respawn (stage 21's stack is the same code).
TEST_F(Stage23Scenario, AStackCulledRightAfterACrateBurstKeepsItBurst) {
    stage.setObjects = {{0, {0, 0, 0}, {60.0f, G, 0.0f}, {0, 0, 2.0f}, "DAI"},
                        {0, {0, 0, 0x0101}, {-60.0f, G, 0.0f}, {0, 0, 0}, "HASHIRA"}};
    Play();
    Task* dai = Placed(stg23::TYPE_DAI);
    Task* column = Placed(stg23::TYPE_HASHIRA);
    ASSERT_TRUE(dai && column && dai->setStatus && column->setStatus);
    ASSERT_GE(DaiCrateCount(dai), 2);
    ASSERT_GE(HashiraBlockCount(column), 1);
    SetStatus* const stackStatus = dai->setStatus;
    SetStatus* const columnStatus = column->setStatus;
    DaiCrate(dai, 1)->data1->timer = 1;        // the middle crate has just burst
    HashiraBlock(column, 0)->data1->timer = 1; // the lowest block has just burst
    TaskRelease(dai);                          // both culled before their next frame
    TaskRelease(column);
    EXPECT_EQ(stackStatus->userByte & 0x0C, 0x0C);
    EXPECT_EQ(columnStatus->userByte & 0x01, 0x01);
}

// A landing crate or column block asks for a camera shake: taken when the pending one is weaker,
// never cutting a stronger one short (an explosion's quake shaking the screen at that moment).
TEST_F(Stage23Scenario, ALandingAsksForAShakeAndKeepsAStrongerOne) {
    stage.setObjects = {{0, {0, 0, 0}, {60.0f, G, 0.0f}, {0, 0, 2.0f}, "DAI"},
                        {0, {0, 0, 0x0101}, {-60.0f, G, 0.0f}, {0, 0, 0}, "HASHIRA"}};
    Play();
    Task* dai = Placed(stg23::TYPE_DAI);
    Task* column = Placed(stg23::TYPE_HASHIRA);
    ASSERT_TRUE(dai && column);
    ASSERT_EQ(DaiCrateCount(dai), 3);
    ASSERT_EQ(HashiraBlockCount(column), 2);
    Task* top = DaiCrate(dai, 2);
    Task* middle = DaiCrate(dai, 1);
    Task* upper = HashiraBlock(column, 1);
    const struct {
        const char* what;
        Task* burst;          // the piece whose targets are hit
        TaskRoutine target;   // their exec
        Task* faller;         // the piece that lands
        f32 restY;            // where it lands
        f32 pending;          // the magnitude of the shake pending meanwhile
        bool kept;            // whether it stays
    } cases[] = {
        {"crate over a stronger shake", middle, Stg21DaiTargetExec, top, G + 60.0f, 1000.0f, true},
        {"crate over a weaker shake", DaiCrate(dai, 0), Stg21DaiTargetExec, middle, G + 15.0f, 0.001f, false},
        {"block over a stronger shake", HashiraBlock(column, 0), HashiraTargetExec, upper, G, 1000.0f, true},
    };
    CameraScreen& cs = CameraScreens[0];
    for (const auto& c : cases) {
        for (Task* t : Children(c.burst, c.target)) Hit(t);
        bool changed = false;
        for (int f = 0; f < 200 && !(c.faller->data1->pos.y == c.restY && c.faller->data1->action == 0); f++) {
            cs.shakeState = 1;
            cs.shakeCount = 50;
            cs.shakeAmp = c.pending;
            Frame();
            changed |= cs.shakeAmp != c.pending;
        }
        EXPECT_EQ(c.faller->data1->pos.y, c.restY) << c.what;
        EXPECT_EQ(changed, !c.kept) << c.what;
    }
    cs.shakeState = cs.shakeCount = 0;
    cs.shakeAmp = 0.0f;
}

TEST_F(Stage23Scenario, TheDrumCarriesEachPlayerByItsOwnPlace) {
    stage.setObjects = {{0, {0, 0, 0x100}, {0.0f, G + 40.0f, -150.0f}, {0, 0, 0}, "KAITEN"}};
    Play();
    ASSERT_NE(TestCharacterCreate(1, 0, 0), nullptr);
    Task* drum = Placed(stg23::TYPE_KAITEN);
    ASSERT_NE(drum, nullptr);
    const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(drum->work56);
    ASSERT_NE(carry, nullptr);
    const KZS_VECTOR axis = drum->data1->pos;
    for (s32 p = 0; p < 2; p++) {
        PlayerWorkTbl[p]->carrier = nullptr; // nobody stands on it: it keeps turning
        PlayerData1Tbl[p]->action = 0;
    }
    PlayerData1Tbl[0]->pos = {axis.x, axis.y + 10.0f, axis.z};
    PlayerData1Tbl[1]->pos = axis;
    drum->exec(drum);
    ASSERT_NE(carry[0].angleDelta[0], 0);
    EXPECT_GT(std::fabs(carry[0].move.z), 0.01f);
    EXPECT_EQ(carry[1].angleDelta[0], carry[0].angleDelta[0]);
    EXPECT_NEAR(carry[1].move.x, 0.0f, 1e-4f);
    EXPECT_NEAR(carry[1].move.y, 0.0f, 1e-4f);
    EXPECT_NEAR(carry[1].move.z, 0.0f, 1e-4f);
    PlayerData1Tbl[1]->pos = PlayerData1Tbl[0]->pos;
    drum->exec(drum);
    EXPECT_EQ(carry[1].move.x, carry[0].move.x);
    EXPECT_EQ(carry[1].move.y, carry[0].move.y);
    EXPECT_EQ(carry[1].move.z, carry[0].move.z);
    // A player in the hanging action (51) is not carried.
    PlayerData1Tbl[1]->action = 51;
    drum->exec(drum);
    EXPECT_EQ(carry[1].move.z, 0.0f);
    EXPECT_NE(carry[0].move.z, 0.0f);
}

// A drum or moving stand whose bob or sway is not a number or infinite (a damaged SET value)
// stands still at its place and hands its riders moves that are numbers: its place was no number
// from its creation, and the cull took it at once (the stage had no such stand). A moving stand
// of such a size has land of the plain size.
TEST_F(Stage23Scenario, DamagedBobsAndSwaysLeaveDrumsAndStandsAtTheirPlaces) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    struct Row {
        const char* name;
        u16 type;
        KZS_VECTOR scale;
    };
    const Row rows[] = {
        {"UGOKIDAI", stg23::TYPE_UGOKIDAI, {0.0f, nan, 0.0f}},
        {"UGOKIDAI", stg23::TYPE_UGOKIDAI, {0.0f, inf, 0.0f}},
        {"KAITEN", stg23::TYPE_KAITEN, {0.0f, nan, 0.0f}},
        {"KAITEN", stg23::TYPE_KAITEN, {0.0f, 0.0f, nan}},
        {"KAITEN", stg23::TYPE_KAITEN, {0.0f, 0.0f, -inf}},
        {"UGOKIDAI", stg23::TYPE_UGOKIDAI, {nan, 0.0f, 0.0f}},
        {"UGOKIDAI", stg23::TYPE_UGOKIDAI, {-inf, 0.0f, 0.0f}},
    };
    const s32 count = (s32)(sizeof rows / sizeof rows[0]);
    for (s32 i = 0; i < count; i++)
        stage.setObjects.push_back({0,
                                    {0x0404, 0x0201, 0x100},
                                    {-200.0f + 100.0f * (f32)i, G + 40.0f, -150.0f},
                                    {rows[i].scale.x, rows[i].scale.y, rows[i].scale.z},
                                    rows[i].name});
    Play();
    s32 seen[2] = {0, 0};
    for (s32 i = 0; i < count; i++) {
        const s32 k = rows[i].type == stg23::TYPE_KAITEN ? 1 : 0;
        Task* t = Placed(rows[i].type, seen[k]++);
        ASSERT_NE(t, nullptr) << i;
        const KZS_VECTOR placed = {-200.0f + 100.0f * (f32)i, G + 40.0f, -150.0f};
        PlayerData1Tbl[0]->pos = {placed.x, placed.y + 10.0f, placed.z};
        t->exec(t);
        const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(t->work56);
        ASSERT_NE(carry, nullptr) << i;
        EXPECT_FLOAT_EQ(t->data1->pos.x, placed.x) << i;
        EXPECT_FLOAT_EQ(t->data1->pos.y, placed.y) << i;
        EXPECT_FLOAT_EQ(t->data1->pos.z, placed.z) << i;
        for (s32 e = 0; e < 2; e++)
            EXPECT_TRUE(std::isfinite(carry[e].move.x) && std::isfinite(carry[e].move.y) && std::isfinite(carry[e].move.z))
                << i << " " << e;
        if (k == 0) {
            const KZS_OBJECT* node = LandSlotOf(t);
            ASSERT_NE(node, nullptr) << i;
            EXPECT_TRUE(node->scale[0] == 1.0f && node->scale[2] == 1.0f) << i << ": " << node->scale[0];
        }
    }
}

// A stand or pillar whose size parameter is no number or infinite has the plain size (1): its box
// is the plain one, and a player lands on it.
TEST_F(Stage23Scenario, StandsAndPillarsWithDamagedSizesKeepThePlainBox) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    struct Row {
        const char* name;
        u16 type;
        f32 size;
        KZS_VECTOR half; // the plain box's half extents
    };
    const Row rows[] = {
        {"KOTEIDAI", stg23::TYPE_KOTEIDAI, nan, {25.0f, 5.0f, 25.0f}},
        {"KOTEIDAI", stg23::TYPE_KOTEIDAI, inf, {25.0f, 5.0f, 25.0f}},
        {"PILLAR", stg23::TYPE_PILLAR, nan, {35.0f, 125.0f, 35.0f}},
        {"PILLAR", stg23::TYPE_PILLAR, -inf, {35.0f, 125.0f, 35.0f}},
    };
    const s32 count = (s32)(sizeof rows / sizeof rows[0]);
    for (s32 i = 0; i < count; i++)
        stage.setObjects.push_back(
            {0, {0, 0, 0}, {-150.0f + 100.0f * (f32)i, G, -150.0f}, {rows[i].size, 0.0f, 0.0f}, rows[i].name});
    Play();
    s32 seen[2] = {0, 0};
    for (s32 i = 0; i < count; i++) {
        const s32 k = rows[i].type == stg23::TYPE_PILLAR ? 1 : 0;
        Task* t = Placed(rows[i].type, seen[k]++);
        ASSERT_NE(t, nullptr) << i;
        const ColliInfo* ci = t->data1->colli;
        ASSERT_TRUE(ci && ci->shapes && ci->shapeCount == 1) << i;
        EXPECT_FLOAT_EQ(ci->shapes[0].a, rows[i].half.x) << i;
        EXPECT_FLOAT_EQ(ci->shapes[0].b, rows[i].half.y) << i;
        EXPECT_FLOAT_EQ(ci->shapes[0].c, rows[i].half.z) << i;
        EXPECT_FLOAT_EQ(ci->shapes[0].centre.y, rows[i].half.y) << i;
        // Put just above it, the player lands on its top (it fell through the box of no size).
        PlayerData1Tbl[0]->pos = {t->data1->pos.x, G + 2.0f * rows[i].half.y + 1.0f, t->data1->pos.z};
        Until(20, [] { return false; });
        EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, G + 2.0f * rows[i].half.y, 0.1f) << i;
    }
}

// The base's hum is kept on the background task without a place: at full volume wherever in its
// zone player 1 stands, however far from the task's origin.
TEST_F(Stage23Scenario, TheBaseHumIsHeardThroughoutItsZone) {
    Play();
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    const SeSlot* hum = nullptr;
    ASSERT_GE(Until(5,
                    [&] {
                        PlayerSetPosition(0, -3800.0f, 600.0f, -4000.0f);
                        for (const SeSlot& slot : SeTable->slots)
                            if (slot.owner == bg && slot.id == 0x08) hum = &slot;
                        return hum != nullptr;
                    }),
              0);
    EXPECT_EQ(hum->flags & (SE_POSITIONAL | SE_DIST_VOLUME | SE_TASK_TIED), 0);
    EXPECT_EQ(hum->cls, 1);
    EXPECT_EQ(hum->volume, 125);
    SeTableUpdate(); // the frame's sound step starts it at its own volume
    EXPECT_EQ(hum->sentVolume, 125);
}

// The init's tint reaches the crate pieces of the data module's piece tree: a piece whose chunk
// list opens with a material list has its colours multiplied by 0xFF802838 (channel by channel, to
// within rounding); a piece without one is left alone.
TEST_F(Stage23Scenario, TheInitTintsTheCratePiecesOfTheDataModule) {
    Play();
    const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg23_dai_pieces"));
    ASSERT_NE(tree, nullptr);
    auto* piece = static_cast<KZS_CHUNK_MODEL*>(tree->model);
    ASSERT_NE(piece, nullptr);
    // A material list of two entries (the colour in each entry's fourth word) and its end word; the
    // header's upper half is the chunk's size in words after it (the count word and the entries).
    u32 materials[2 + 2 * 4 + 1] = {35 | (9u << 16), 2u << 16, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0xFF808080u, 0xFF};
    void* kept = piece->vertexChunks;
    const MadeBlock madeMaterials(materials, sizeof materials);
    piece->vertexChunks = materials;
    Stage23ModelsTint();
    // A later start of the stage (stages 47 and 48 tint the same pieces) with the data module
    // still loaded keeps the colours of the first tint.
    Stage23ModelsTint();
    piece->vertexChunks = kept;
    const u32 expected[2][4] = {{0xFF, 0x80, 0x28, 0x38}, {0xFF, 0x40, 0x14, 0x1C}};
    for (int e = 0; e < 2; e++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR((double)((materials[2 + e * 4 + 3] >> (24 - 8 * c)) & 0xFF), expected[e][c], 1.0) << e << c;
    u32 plain[3] = {9, 0, 0xFF};
    const MadeBlock madePlain(plain, sizeof plain);
    piece->vertexChunks = plain;
    Stage23ModelsTint();
    piece->vertexChunks = kept;
    EXPECT_EQ(plain[0], 9u);
    EXPECT_EQ(plain[1], 0u);
    End();
}

// The flags, the staff and the oil through the stage's list: each installs its display; the oil
// steps its frame by parameter 2 + 1 a frame, wrapping at its motion's length (the data module's
// motions are 60 frames); a knocked staff runs its fall counter up to the fall motion's last frame
// but one and stays there.
TEST_F(Stage23Scenario, FlagsStaffAndOilDrawAndStepThroughTheirMotions) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 60.0f}, {0, 0, 1.0f}, "HATA"},
                        {0, {0, 0, 0}, {0.0f, G, -60.0f}, {0, 1.0f, 0}, "HATA2"},
                        {0, {0, 0, 256}, {100.0f, G, -100.0f}, {0, 0, 0}, "STAFF"},
                        {0, {0, 0, 0}, {-100.0f, G, -100.0f}, {0, 6.0f, 0}, "OIL"}};
    Play();
    const struct {
        u16 type;
        TaskRoutine display;
    } displays[] = {{stg23::TYPE_HATA, HataDraw},
                    {stg23::TYPE_HATA2, Hata2Draw},
                    {stg23::TYPE_STAFF, StaffDraw},
                    {stg23::TYPE_OIL, OilDraw}};
    for (const auto& c : displays) {
        Task* t = Placed(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_EQ(t->disp, c.display) << c.type;
    }
    Task* oil = Placed(stg23::TYPE_OIL);
    for (int i = 0; i < 25; i++) {
        const u32 before = oil->userWord;
        Frame();
        EXPECT_EQ(oil->userWord, before + 7 >= 60 ? before + 7 - 60 : before + 7) << before;
    }
    Task* staff = Placed(stg23::TYPE_STAFF);
    staff->data1->index = 1; // its hit part was hit
    StaffExec(staff);
    Frame();
    EXPECT_EQ(staff->data1->action, STAFF_DOWN);
    EXPECT_EQ(staff->setStatus->userByte, 1);
    ASSERT_GE(Until(90, [&] { return staff->data1->timer == 59; }), 0);
    Until(5, [] { return false; });
    EXPECT_EQ(staff->data1->timer, 59);
    End();
}

TEST_F(Stage23Scenario, AnOilRunningBackwardsStaysWithinItsLoop) {
    // Speed parameter -4: three frames back each step over the 60-frame loop.
    stage.setObjects = {{0, {0, 0, 0}, {-100.0f, G, -100.0f}, {0, -4.0f, 0}, "OIL"}};
    Play();
    Task* oil = Placed(stg23::TYPE_OIL);
    ASSERT_NE(oil, nullptr);
    for (int i = 0; i < 25; i++) {
        const s32 before = (s32)oil->userWord;
        Frame();
        EXPECT_EQ((s32)oil->userWord, before >= 3 ? before - 3 : before - 3 + 60) << before;
    }
    End();
}

} // namespace
