// Walker shots, aim line, puffs and jet flames: a bullet explodes in the frame it reaches a wall
// (16 dust, one burst, sound 8203), cannot touch its own walker in its first three frames and is
// drawn with its shooter's textures; the aim-line colours, landing dust by height, and the
// kind-3 jet freed at its fifth exec.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzrender.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/land.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/land_builder.h"
#include "tests/support/sound_probe.h"
#include "tests/support/task_find.h"
#include "tests/support/test_figure.h"
#include "tests/support/texture_archive.h"

namespace {

// The tests give a null name where the task's name does not matter, as for the shots hung under a
// player's task.
std::vector<Task*> Live(Task* head, const char* name) {
    return TaskRingLive(head, name);
}

// A walker as player 0 at the origin, on ground at y 0, with a wall standing across the x axis at
// x 50. The models, entries and table are members because the land table works through pointers to
// them, so they have to last for the whole test.
class WalkerShot : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ground = MakeObject(FlatGround(groundM, 400.0f), {0, 0, 0});
        wallM.Quad({0, 0, -100}, {0, 0, 100}, {0, 200, -100}, {0, 200, 100});
        wall = MakeObject(wallM.Finish({0.0f, 100.0f, 0.0f}, 300.0f), {50, 0, 0});
        // The wall's entry is centred at (50, 100, 0): the object's place (50, 0, 0) plus the
        // centre (0, 100, 0) of its model.
        entries = {MakeEntry(&ground, {0, 0, 0}, 600.0f, 1), MakeEntry(&wall, {50, 100, 0}, 300.0f, 1)};
        table = MakeTable(entries, 0);
        Use(&table);
        PlayerTablesReset();
        ASSERT_NE(TestFigureCreate(0, 7, PLBASE_VILLAIN_WALKER), nullptr);
        PlayerData1Tbl[0]->pos = {0.0f, 0.0f, 0.0f};
        LandPolyCacheUpdate();
        GameFrameCount = 100;
        StageLost = 0;
    }
    void TearDown() override {
        LandTestBase::TearDown();
        PlayerTablesFree();
        GameFrameCount = 0;
    }
    // Tasks move first, so the collision pass sees this frame's positions. What that pass finds
    // can reach a task's own step only in the next frame.
    void Frame() {
        TaskRunLevels();
        ColliFrameRun();
        LandPolyCacheUpdate();
    }
    TestColliModel groundM, wallM;
    KZS_OBJECT ground{}, wall{};
    std::vector<LandEntry> entries;
    LandTable table{};
};

TEST_F(WalkerShot, ABulletExplodesInTheFrameItReachesAWall) {
    SoundProbe sound;
    SoundStartup();
    SoundPaused = 0;
    StageCleared = 0;
    std::vector<SeParam> params(16, SeParam{0, 1, 0, 0, 0, 0});
    const SeParamTable bank2 = {16, params.data()};
    // The sound table keeps a pointer to this local, so the bank is good only until the test
    // returns.
    SeTable->tables[2] = &bank2;
    CameraView view{};
    view.pos = {40.0f, 10.0f, 0.0f};
    view.dir = {1.0f, 0.0f, 0.0f};
    CameraViewPtr[0] = &view;

    const KZS_VECTOR vel = {4.0f, 0.0f, 0.0f}, muzzle = {0.0f, 10.0f, 0.0f};
    WalkerBulletSpawn(PlayerTaskTbl[0], &vel, &muzzle);
    std::vector<Task*> shots = Live(PlayerTaskTbl[0]->child, nullptr);
    ASSERT_EQ(shots.size(), 1u);
    Task* shot = shots[0];
    EXPECT_EQ(shot->data1->kind, 6);
    // 0x4000 is a quarter turn, 0x10000 being the full circle: the shot heads along +x.
    EXPECT_EQ(shot->data1->ang[1], 0x4000);
    EXPECT_EQ(ColliGetKind(shot), 1);
    EXPECT_EQ(Live(TaskLevelHeads[3], "GunfireExecute").size(), 1u); // the muzzle flash

    int frame = 0;
    // An ended shot has TaskRelease as its exec but stays in memory until its next run, so its
    // fields can still be read after the loop. The cap of 30 stops a shot that never hits from
    // hanging the test. After frame 11 it is at x 44, still 6 from the wall.
    while (shot->exec != TaskRelease && frame < 30) {
        Frame();
        frame++;
    }
    // Flying 4 a frame from x 0, the shot comes within 3 of the wall at x 48, in frame 12.
    EXPECT_EQ(frame, 12);
    EXPECT_EQ(shot->data1->action, 1);
    std::vector<Task*> dust = Live(TaskLevelHeads[3], "PowderExecute");
    EXPECT_EQ(dust.size(), 16u);
    // The burst shows in this frame only: its step has already ended it.
    int bursts = 0;
    // The ring is walked by hand, head included, because the burst is no longer live. The muzzle
    // flash has the same task name, so index 4 is what picks out the burst.
    Task* t = TaskLevelHeads[3];
    do {
        bursts += std::string(t->name) == "GunfireExecute" && t->data1->index == 4;
        t = t->next;
    } while (t != TaskLevelHeads[3]);
    EXPECT_EQ(bursts, 1);
    int sounds = 0;
    for (const SeSlot& s : SeTable->slots)
        sounds += s.id == 8203;
    EXPECT_EQ(sounds, 1);
    // One more frame runs the pending release, which takes the shot off its walker.
    Frame();
    EXPECT_TRUE(Live(PlayerTaskTbl[0]->child, nullptr).empty());
    // The view is a local of this test, so the global pointer must not outlast it.
    CameraViewPtr[0] = nullptr;
    TaskReleaseAll();
    SoundShutdown();
}

TEST_F(WalkerShot, APointBlankBulletIgnoresItsWalkerForThreeFrames) {
    // At 0.05 a frame the shot gets only 0.15 from the body centre in three frames, so it is
    // inside its own walker throughout.
    const KZS_VECTOR vel = {0.05f, 0.0f, 0.0f};
    KZS_VECTOR muzzle;
    PlayerBodyCentre(0, &muzzle);
    WalkerBulletSpawn(PlayerTaskTbl[0], &vel, &muzzle);
    Task* shot = Live(PlayerTaskTbl[0]->child, nullptr).at(0);
    for (int f = 0; f < 3; f++) {
        // Read before each frame runs: the bit is still set going into the third frame and gone
        // once that frame is over.
        EXPECT_NE(shot->data1->colli->shapes[0].attr & 0x40000u, 0u) << f;
        Frame();
        EXPECT_EQ(shot->data1->action, 0) << f;
        EXPECT_EQ(ColliHitCount(PlayerTaskTbl[0]), 0) << f;
    }
    EXPECT_EQ(shot->data1->colli->shapes[0].attr & 0x40000u, 0u);
    TaskReleaseAll();
}

TEST_F(WalkerShot, ShotsAreDrawnWithTheirShootersTextures) {
    GpuFixture fx;
    ASSERT_NE(TestFigureCreate(1, 0, PLBASE_HERO), nullptr);
    KZS_TEXTURE_LIST bodyTex{};
    const TextureListsLoaded loaded({&bodyTex}, 1); // the walker's body pictures, as after its archive's load
    reinterpret_cast<WalkerWork*>(PlayerWorkTbl[0])->texList = &bodyTex;
    PlayerModelTbl[267].model = kzFixedTree(2);
    const KZS_VECTOR vel = {0.0f, 0.0f, -1.0f}, muzzle = {0.0f, 0.0f, -40.0f};
    for (s32 p = 0; p < 2; p++) {
        WalkerBulletSpawn(PlayerTaskTbl[p], &vel, &muzzle);
        Task* shot = PlayerTaskTbl[p]->child;
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->disp2, WalkerBulletDisplay);
        // Cleared before each draw, so a list found afterwards was set by this shot's display.
        kzCurrentTexState->texList = nullptr;
        const size_t before = fx.gpu.draws.size();
        shot->disp2(shot);
        if (p == 0) {
            EXPECT_GT(fx.gpu.draws.size(), before);
            EXPECT_EQ(kzCurrentTexState->texList, &bodyTex);
        } else {
            EXPECT_EQ(fx.gpu.draws.size(), before); // a hero's shot: no walker record to draw with
        }
    }
    // A walker whose body archive did not fill its list draws no shot and leaves the list alone
    // (the shot drew with whatever list was current).
    KZS_TEXTURE_NAME none[1] = {};
    // The second list serves as a marker: if it is still current after the draw, the display did
    // not touch the texture state.
    KZS_TEXTURE_LIST unloaded = {none, 1}, other = {nullptr, 0};
    reinterpret_cast<WalkerWork*>(PlayerWorkTbl[0])->texList = &unloaded;
    WalkerBulletSpawn(PlayerTaskTbl[0], &vel, &muzzle);
    Task* shot = PlayerTaskTbl[0]->child;
    ASSERT_NE(shot, nullptr);
    kzSetTextureList(&other);
    const size_t before = fx.gpu.draws.size();
    shot->disp2(shot);
    EXPECT_EQ(fx.gpu.draws.size(), before);
    EXPECT_EQ(kzCurrentTexState->texList, &other);
    // The model table is global and would carry this model into later tests.
    PlayerModelTbl[267].model = nullptr;
    TaskReleaseAll();
}

TEST_F(WalkerShot, AimLineColoursLandingDustAndJets) {
    struct Colour {
        s16 sight;
        // placeholder
        u32 colour;
    } colours[] = {
        {121, 0xFF401010}, {120, 0xFF180818}, {60, 0xFF080418}, {30, 0xFF040414}, {15, 0xFF020210}};
    WalkerWork* ww = reinterpret_cast<WalkerWork*>(PlayerWorkTbl[0]);
    const KZS_VECTOR a = {0, 0, 0}, b = {0, 0, 100};
    for (const Colour& c : colours) {
        // Set before the spawn, since the colour is checked before the line has run at all. Sight
        // times 121 and 120 lie on either side of a colour change.
        ww->sightTime = c.sight;
        WalkerAimLineSpawn(PlayerTaskTbl[0], &a, &b);
        Task* line = PlayerTaskTbl[0]->child;
        ASSERT_NE(line, nullptr);
        // Byte 28 of the work block is its eighth 4-byte word.
        const u32* col = reinterpret_cast<const u32*>(reinterpret_cast<const u8*>(line->work16) + 28);
        EXPECT_EQ(col[0], c.colour) << c.sight;
        int execs = 0;
        // Running the line to its release also leaves the walker without children, so the next
        // pass finds its own line as the child.
        while (PlayerTaskTbl[0]->child && execs < 20) {
            TaskRunChildren(PlayerTaskTbl[0]);
            execs++;
        }
        EXPECT_EQ(execs, 7) << c.sight; // five steps, the end, the release
    }

    struct Dust {
        f32 height;
        size_t puffs;
        f32 size;
    } dust[] = {{45.0f, 0, 0.0f}, {35.0f, 1, 0.2f}, {20.0f, 2, 0.3f}};
    for (const Dust& d : dust) {
        // The ground is at y 0, so this y is the height above it: none at 45, one puff of 0.2 at
        // 35, two of 0.3 at 20.
        const KZS_VECTOR q = {0.0f, d.height, 0.0f};
        WalkerLandingDust(PlayerData1Tbl[0], 0, &q);
        std::vector<Task*> puffs = Live(TaskLevelHeads[5], "exec");
        EXPECT_EQ(puffs.size(), d.puffs) << d.height;
        for (Task* t : puffs)
            EXPECT_FLOAT_EQ(reinterpret_cast<const f32*>(t->work16)[7], d.size);
        // Clears the puffs so that the next height counts only its own.
        TaskReleaseStageLevels();
    }

    const KZS_VECTOR pos = {0, 10, 0}, up = {0, 0.5f, 0};
    WalkerJetSpawn(&pos, 0, 3, &up, 1.0f);
    Task* jet = PlayerTaskTbl[0]->child;
    ASSERT_NE(jet, nullptr);
    // With time stopped an exec leaves the jet at full scale and does not count towards its five.
    TimeStopMask = 1;
    TaskRunChildren(PlayerTaskTbl[0]);
    EXPECT_EQ(jet->data1->scale.x, 1.0f);
    TimeStopMask = 0;
    // Four running execs raise the jet by 0.5 each, from y 10 to 12; had the stopped one moved it
    // too, it would be at 12.5. The check is an ASSERT because the jet is read after the loop and
    // must not have been freed.
    for (int e = 1; e <= 4; e++) {
        TaskRunChildren(PlayerTaskTbl[0]);
        ASSERT_EQ(PlayerTaskTbl[0]->child, jet) << e;
    }
    EXPECT_EQ(jet->data1->scale.x, 0.0f);
    EXPECT_FLOAT_EQ(jet->data1->pos.y, 12.0f);
    TaskRunChildren(PlayerTaskTbl[0]);
    EXPECT_EQ(PlayerTaskTbl[0]->child, nullptr);
    TaskReleaseAll();
}

} // namespace
