// Hero-type spin balls, fire sparks and the dash afterimage: the balls shrink in single precision
// to their end step, the three-frame ball ends at its fourth exec, a spark lives from its random
// start to 14; no afterimage after a move of 40, a flat one (not a broken one) for a player that
// did not move, and an end when the player is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "src/Kzutil/kzconvert.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/task.h"
#include "tests/support/chunk_shapes.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/scripted_random.h"
#include "tests/support/test_figure.h"

namespace {

class SpinBall : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerTablesReset();
        ASSERT_NE(TestFigureCreate(0, 0, PLBASE_HERO), nullptr);
        lists.emplace(); // the effect archives as loaded
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
        lists.reset();
    }
    static int ExecsToEnd(Task* t) {
        int n = 0;
        while (t->exec != TaskRelease && n < 100) {
            t->exec(t);
            n++;
        }
        return n;
    }
    std::optional<EffectListsHeld> lists;
};

TEST_F(SpinBall, BallsEndAtTheirStepInSinglePrecision) {
    struct Case {
        char ball;
        TaskRoutine step;
        f32 size;
        int execs;
    } cases[] = {{'A', SpinBallShrink02, 1.4f, 7},
                 {'C', SpinBallShrink01, 1.2f, 12},
                 {'D', SpinBallShrink03, 3.0f, 11},
                 {'C', SpinBallThreeFrames, 1.2f, 4}};
    for (const Case& c : cases) {
        Task* t = EffectTaskCreate(c.step);
        ASSERT_NE(t, nullptr);
        EffWork(t)->pl = 0;
        if (c.ball == 'A') SpinBallA(t);
        if (c.ball == 'C') SpinBallC(t);
        if (c.ball == 'D') SpinBallD(t, 0);
        EXPECT_EQ(EffWork(t)->size, c.size);
        const KZS_TEXTURE_NAME* e = EffWork(t)->texOne.entries;
        EXPECT_TRUE(e == &EffTexListTarvo.entries[0] || e == &EffTexListTarvo.entries[1]);
        EXPECT_EQ(EffWork(t)->texOne.count, 1u);
        EXPECT_NE(t->disp2, nullptr);
        EXPECT_EQ(ExecsToEnd(t), c.execs) << c.ball << " " << c.size;
        EXPECT_EQ(t->disp2, nullptr);
    }
    // Ball D's tenth step leaves a size just above 0.
    f32 s = 3.0f;
    for (int i = 0; i < 10; i++)
        s -= 0.3f;
    EXPECT_GT(s, 0.0f);

    SpinBallB(0);
    EXPECT_NE(TaskLevelHeads[3], nullptr);
    TaskReleaseStageLevels();
    SpinBallB(3); // nobody: no ball
    SpinBallB(-1);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

TEST_F(SpinBall, ASparkLivesFromItsRandomStartToFourteen) {
    {
        ScriptedRandom rnd({3 * 8192 + 100});
        FireSparkSpawn(0);
    }
    Task* t = TaskLevelHeads[3];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(EffWork(t)->count, 3);
    EXPECT_EQ(t->disp2, FireSparkDisplay);
    EXPECT_EQ(ExecsToEnd(t), 11);
    TaskRelease(t);
    FireSparkSpawn(9);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

// A ball, an afterimage and a spark are drawn from the character's effect pictures: with its
// list holding them each draws; with a list that holds none (its archive did not load) none is
// drawn, where each drew untextured shapes.
TEST_F(SpinBall, BallsAfterimagesAndSparksDrawOnlyWithTheirPictures) {
    GpuFixture fx;
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 0xFF80C0FFu);
    ChunkShapeNode ball, stretch;
    ChunkShapeNodeMake(ball, quads, 10.0f);
    ChunkShapeNodeMake(stretch, quads, 10.0f);
    PlayerModelTbl[19].model = &ball.node;
    PlayerModelTbl[20].model = &stretch.node;
    PlayerData1Tbl[0]->pos = {0.0f, 0.0f, -40.0f};
    const struct {
        const char* what;
        Task* (*make)();
    } kinds[] = {
        {"ball",
         [] {
             Task* t = EffectTaskCreate(SpinBallShrink01);
             if (t) EffWork(t)->pl = 0;
             if (t) SpinBallC(t);
             return t;
         }},
        {"afterimage",
         [] {
             DashAfterimageSpawn(0);
             Task* t = TaskLevelHeads[3];
             PlayerData1Tbl[0]->pos.x += 8.0f; // a move of 8: a stretch of 1
             if (t) t->exec(t);
             return t;
         }},
        {"spark",
         [] {
             FireSparkSpawn(0);
             return TaskLevelHeads[3];
         }},
    };
    for (const bool held : {true, false}) {
        if (!held) lists.reset();
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(k.what) + (held ? " with its pictures" : " without"));
            Task* t = k.make();
            ASSERT_NE(t, nullptr);
            ASSERT_NE(t->disp2, nullptr);
            kzInitMatrixStack();
            const size_t first = fx.gpu.draws.size();
            t->disp2(t);
            EXPECT_EQ(fx.gpu.draws.size() > first, held);
            TaskReleaseStageLevels();
            PlayerData1Tbl[0]->pos = {0.0f, 0.0f, -40.0f};
        }
    }
    PlayerModelTbl[19].model = PlayerModelTbl[20].model = nullptr;
}

// A spark takes its flame from the hero's or the rival's list by the base character alone: Lirra
// and the metal double (hero-type, base 0) burn the hero's flames, not their own lists' entries.
TEST_F(SpinBall, ASparkDrawsFromTheHeroOrRivalListByBaseCharacter) {
    struct Case {
        s8 charId, baseChar;
        KZS_TEXTURE_LIST* list;
    } cases[] = {{0, PLBASE_HERO, &EffTexListTarvo},
                 {8, PLBASE_HERO, &EffTexListTarvo},
                 {12, PLBASE_HERO, &EffTexListTarvo},
                 {1, PLBASE_RIVAL, &EffTexListDravik}};
    for (const Case& c : cases) {
        TaskReleaseAll();
        PlayerTablesFree();
        PlayerTablesReset();
        ASSERT_NE(TestFigureCreate(0, c.charId, c.baseChar), nullptr);
        FireSparkSpawn(0);
        Task* t = TaskLevelHeads[3];
        ASSERT_NE(t, nullptr);
        kzInitMatrixStack();
        kzSetTextureList(nullptr);
        FireSparkDisplay(t);
        EXPECT_EQ(kzCurrentTexState->texList, c.list) << (int)c.charId;
    }
}

} // namespace

namespace {

// A stretch model of two vertices (1, 0, 0) and (0, 1, 0) in one position-and-normal chunk.
struct StretchModel {
    u32 words[2 + 12 + 1] = {41u | ((1u + 12u) << 16), 2u << 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    KZS_CHUNK_MODEL model{};
    KZS_OBJECT object{};
    StretchModel() {
        const f32 a[3] = {1.0f, 0.0f, 0.0f}, b[3] = {0.0f, 1.0f, 0.0f};
        std::memcpy(&words[2], a, 12);
        std::memcpy(&words[8], b, 12);
        model.vertexChunks = words;
        object.model = &model;
        object.scale[0] = object.scale[1] = object.scale[2] = 1.0f;
    }
};

class Afterimage : public SpinBall {
  protected:
    void SetUp() override {
        SpinBall::SetUp();
        PlayerModelTbl[20].model = &stretch.object;
        PlayerData1Tbl[0]->pos = {0.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        PlayerModelTbl[20].model = nullptr;
        SpinBall::TearDown();
    }
    const f32* Vertex(Task* t, int v) {
        const KZS_CHUNK_MODEL* m = static_cast<const KZS_CHUNK_MODEL*>(EffWork(t)->model->model);
        return reinterpret_cast<const f32*>(static_cast<const u32*>(m->vertexChunks) + 2 + 4 * v);
    }
    StretchModel stretch;
};

TEST_F(Afterimage, AMoveOfFortyOrMoreGivesNone) {
    const int blocks = MemLiveBlockCount();
    for (f32 move : {39.0f, 40.0f}) {
        DashAfterimageSpawn(0);
        Task* t = TaskLevelHeads[3];
        ASSERT_NE(t, nullptr);
        ASSERT_NE(EffWork(t)->model, nullptr);
        KZS_VECTOR body0 = EffWork(t)->pos;
        PlayerData1Tbl[0]->pos.x += move;
        t->exec(t);
        if (move >= 40.0f) {
            EXPECT_EQ(t->exec, TaskRelease);
        } else {
            EXPECT_NE(t->exec, TaskRelease);
            // The first vertex is stretched to L = 39 / 8 from the body centre now, back along the move.
            KZS_VECTOR body1 = body0;
            body1.x += move;
            const f32* v = Vertex(t, 0);
            EXPECT_NEAR(std::fabs(v[0] - body1.x), 4.875f, 1e-4f);
            EXPECT_NEAR(v[1], body1.y, 1e-4f);
            EXPECT_EQ(EffWork(t)->mode, 2); // no afterimage in the two frames before
        }
        PlayerData1Tbl[0]->pos.x = 0.0f;
        TaskReleaseStageLevels();
    }
    EXPECT_EQ(MemLiveBlockCount(), blocks);
}

// A stretch model whose loaded image ends inside its vertex chunk gives no afterimage: nothing
// past the image is read.
TEST_F(Afterimage, AModelCutByItsImageGivesNone) {
    ASSERT_EQ(ConvertImageRegister(stretch.words, 8 * 4), 1); // the second vertex lies beyond
    DashAfterimageSpawn(0);
    Task* t = TaskLevelHeads[3];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(EffWork(t)->model, nullptr);
    ConvertRegionRelease(stretch.words);
    TaskReleaseStageLevels();
}

// A stretch model of a loaded image whose vertex list lies outside every image (a damaged
// pointer) gives no afterimage: the list is not read.
TEST_F(Afterimage, AModelNamingAListOutsideTheImagesGivesNone) {
    ASSERT_EQ(ConvertImageRegister(&stretch.model, sizeof stretch.model), 1);
    DashAfterimageSpawn(0);
    Task* t = TaskLevelHeads[3];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(EffWork(t)->model, nullptr);
    ConvertRegionRelease(&stretch.model);
    TaskReleaseStageLevels();
}

TEST_F(Afterimage, AStillPlayerGivesAFlatCopyAndAMissingOneEndsIt) {
    reinterpret_cast<TarvoWork*>(PlayerWorkTbl[0])->trailHistory = 0x6;
    DashAfterimageSpawn(0);
    Task* t = TaskLevelHeads[3];
    ASSERT_NE(t, nullptr);
    t->exec(t);
    ASSERT_NE(t->exec, TaskRelease);
    EXPECT_EQ(EffWork(t)->mode, 0);
    for (int v = 0; v < 2; v++)
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(std::isfinite(Vertex(t, v)[i])) << v << " " << i;
    int execs = 1;
    while (t->exec != TaskRelease && execs < 40) {
        t->exec(t);
        execs++;
    }
    EXPECT_EQ(execs, 21); // running textures to count 20
    TaskReleaseStageLevels();

    DashAfterimageSpawn(0);
    t = TaskLevelHeads[3];
    TaskRelease(PlayerTaskTbl[0]);
    t->exec(t);
    EXPECT_EQ(t->exec, TaskRelease);
}

// A ball and an afterimage bind their one-entry list only while they draw: the list bound before
// is bound again, so no texture state is left naming the draw's own list or the freed record.
TEST_F(Afterimage, ADrawGivesBackTheTextureListBoundBefore) {
    KZS_TEXTURE_LIST before = {nullptr, 0};
    ASSERT_NE(kzCurrentTexState, nullptr);
    for (const char which : {'A', 'I'}) {
        Task* t = nullptr;
        if (which == 'A') {
            t = EffectTaskCreate(SpinBallShrink02);
            ASSERT_NE(t, nullptr);
            EffWork(t)->pl = 0;
            SpinBallA(t);
        } else {
            DashAfterimageSpawn(0);
            t = TaskLevelHeads[3];
            ASSERT_NE(t, nullptr);
            t->exec(t);
            ASSERT_NE(EffWork(t)->model, nullptr);
        }
        ASSERT_NE(t->disp2, nullptr);
        kzSetTextureList(&before);
        t->disp2(t);
        EXPECT_EQ(kzCurrentTexState->texList, &before) << which;
        TaskReleaseStageLevels();
    }
    kzSetTextureList(nullptr);
}

} // namespace
