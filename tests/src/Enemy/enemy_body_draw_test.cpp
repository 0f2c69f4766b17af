// The enemies' bodies are the data module's model trees by name: each robot set up by its own
// object-list routine takes its tree from the module and its display draws it (the writers'
// box); without the module the same robot runs and draws nothing. The running motion takes its
// keys from the module's motion and keeps its own length.
#include <gtest/gtest.h>

#include <string>

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Akahige/e_akahige.h"
#include "src/Enemy/Batabata/e_batabata.h"
#include "src/Enemy/Beeton/e_beeton.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Enemy/Uni/e_uni.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzrender.h"
#include "platform/system.h"
#include "src/datalib.h"
#include "src/task.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/writer_box.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

struct BodyRow {
    const char* label;
    TaskRoutine exec;
    const char* tree;             // the body's export name; null: the display does not keep it in its motion
    s32 drawnAction;              // the action the display draws in, set after the set-up (-1: as set up)
    KZS_VECTOR scale;             // the SET record's scale
    KZS_ANGLE ang[3];             // the SET record's rotation
    const char* motion = nullptr; // the motion the set-up plays, and its length
    u32 length = 0;
};

const BodyRow kRows[] = {
    {"E KYOKO",
     KyokoExec,
     "object_enemy_kyoko",
     -1,
     {0.0f, 0.0f, 0.0f},
     {0, 0, 0},
     "motion_enemy_kyoko_idle",
     40},
    {"E BEETON", BeetonExec, "object_enemy_beeton", BEETON_HOVER, {100.0f, 40.0f, 40.0f}, {3, 0, 60}},
    {"E PATH", EPathExec, "object_enemy_path_gun", EPATH_FLY, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E AI", AiExec, "object_enemy_ai", -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E GOLD",
     EGoldExec,
     "object_enemy_gold",
     GOLD_HOVER,
     {0.0f, 0.0f, 0.0f},
     {0, 0, 0},
     "motion_enemy_gold_hover",
     30},
    {"E MUKKA", MukkaExec, "object_enemy_mukka", -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E BATABATA", BatabataExec, "object_enemy_batabata", BATA_DIVE, {60.0f, 40.0f, 40.0f}, {0, 0x40ff, 0}},
    {"E 1000", E1000Exec, "object_enemy_e1000", -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E NAMIE", NamieExec, nullptr, -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E AKAHIGE", AkahigeExec, nullptr, -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E KUMI", EKumiExec, "object_enemy_kumi_plain", -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E SARU", ESaruExec, "object_enemy_saru", -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E UNI", EUniExec, nullptr, -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E EMI", EmiExec, "object_enemy_emi_type0", -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {"E SHOUKO", ShoukoExec, nullptr, -1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
};

class EnemyBodyDraw : public ::testing::Test {
  protected:
    void TearDown() override {
        TaskReleaseAll();
        DataLibraryUnload();
    }
    int Boxes(size_t first) const { return WriterBoxDraws(harness, first); }
    GpuFixture harness;
};

TEST_F(EnemyBodyDraw, EachRobotDrawsTheDataModulesTreeAndNothingWithoutIt) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    for (const bool module : {true, false}) {
        if (module)
            ASSERT_EQ(LoadDataLibrary(), 1);
        else
            DataLibraryUnload();
        for (const BodyRow& row : kRows) {
            SCOPED_TRACE(std::string(row.label) + (module ? " with the module" : " without the module"));
            Task* t = TaskSpawn(TASK_DATA1, 2, row.exec, row.label);
            ASSERT_NE(t, nullptr);
            TaskData1* d = t->data1;
            d->pos = {0.0f, 0.0f, -40.0f};
            d->scale = row.scale;
            for (int i = 0; i < 3; i++)
                d->ang[i] = row.ang[i];
            row.exec(t);
            ASSERT_NE(t->disp, nullptr);
            if (row.tree) {
                const EnemyWork* w = EnemyWorkOf(t);
                ASSERT_NE(w, nullptr);
                EXPECT_EQ(w->motion.object, module ? GetDataExport(row.tree) : nullptr);
                if (module) {
                    EXPECT_NE(w->motion.object, nullptr);
                }
                if (row.motion) {
                    const KZS_MOTION* running = w->motion.table[w->motion.cur].motion;
                    const auto* keys = static_cast<const KZS_MOTION*>(GetDataExport(row.motion));
                    ASSERT_EQ(keys != nullptr, module);
                    EXPECT_EQ(running->data, module ? keys->data : nullptr);
                    EXPECT_EQ(running->frameCount, row.length);
                }
            }
            if (row.drawnAction >= 0) d->action = (u8)row.drawnAction;
            kzInitMatrixStack();
            const size_t first = harness.gpu.draws.size();
            t->disp(t);
            if (module) {
                EXPECT_GE(Boxes(first), 1);
            } else {
                EXPECT_EQ(Boxes(first), 0);
            }
            EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
            TaskReleaseAll();
        }
    }
}

// Each robot's display draws only with its own texture list: set up by its own routine on a data
// set with its archive it draws its body; on one without it, it runs on frame by frame as it did
// (its action, timer and place the same) and draws nothing, its archive named once.
TEST_F(EnemyBodyDraw, ARobotWithoutItsTextureArchiveRunsAndDrawsNothing) {
    const struct {
        const char* label;
        TaskRoutine exec;
        const char* archive;
        s32 drawnAction; // set after the set-up (-1: as set up)
    } rows[] = {
        {"E KYOKO", KyokoExec, "E_KYOKOTEX", -1}, {"E GOLD", EGoldExec, "E_GOLDTEX", GOLD_HOVER},
        {"E MUKKA", MukkaExec, "E_MUKKATEX", -1}, {"E 1000", E1000Exec, "E_1000TEX", -1},
        {"E NAMIE", NamieExec, "E_NAMITEX", -1},  {"E AKAHIGE", AkahigeExec, "E_AKAHIGETEX", -1},
        {"E KUMI", EKumiExec, "E_KUMITEX", -1},   {"E UNI", EUniExec, "E_UNITEX", -1},
        {"E SHOUKO", ShoukoExec, "E_SHOTEX", -1}, {"E SARU", ESaruExec, "E_SARUTEX", -1},
        {"E EMI", EmiExec, "E_EMITEX", -1},
    };
    for (const auto& row : rows) {
        struct Run {
            int boxes;
            u8 action;
            s16 timer;
            KZS_VECTOR pos;
        } runs[2] = {};
        for (const bool archive : {true, false}) {
            SCOPED_TRACE(std::string(row.label) + (archive ? " with its archive" : " without its archive"));
            ResourceFolder res;
            ASSERT_TRUE(EnemyDataSetLoad(res, archive ? nullptr : row.archive));
            plat::DebugCaptureStart();
            Task* t = TaskSpawn(TASK_DATA1, 2, row.exec, row.label);
            ASSERT_NE(t, nullptr);
            TaskData1* d = t->data1;
            d->pos = {0.0f, 0.0f, -40.0f};
            row.exec(t);
            ASSERT_NE(t->disp, nullptr);
            if (row.drawnAction >= 0) d->action = (u8)row.drawnAction;
            Run& run = runs[archive ? 0 : 1];
            const size_t first = harness.gpu.draws.size();
            for (int frame = 0; frame < 4; frame++) {
                kzInitMatrixStack();
                if (t->disp) t->disp(t);
                EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
                if (t->exec) t->exec(t);
            }
            run.boxes = Boxes(first);
            run.action = d->action;
            run.timer = d->timer;
            run.pos = d->pos;
            const std::string log = plat::DebugCaptureTake();
            EXPECT_EQ(Occurrences(log, std::string("\"") + row.archive + "\" not loaded; not drawn"),
                      archive ? 0u : 1u);
            TaskReleaseAll();
            DataLibraryUnload();
        }
        SCOPED_TRACE(row.label);
        EXPECT_GE(runs[0].boxes, 1);
        EXPECT_EQ(runs[1].boxes, 0);
        EXPECT_EQ(runs[1].action, runs[0].action);
        EXPECT_EQ(runs[1].timer, runs[0].timer);
        EXPECT_EQ(runs[1].pos.x, runs[0].pos.x);
        EXPECT_EQ(runs[1].pos.y, runs[0].pos.y);
        EXPECT_EQ(runs[1].pos.z, runs[0].pos.z);
    }
}

// A fading ghost adds its fade to the material colour of its body: a material of our own with
// alpha 1 reaches the device at 1 + fade. The draw leaves the flags and the colour as it found
// them. The path ghost fades the same way.
TEST_F(EnemyBodyDraw, GhostsFadeTheirBodysMaterialAlpha) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    // One material chunk (colour 0xFF808080), then the end.
    u16 list[] = {0x0011, 2, 0x8080, 0xFF80, 0x00FF};
    KZS_CHUNK_MODEL material{nullptr, list, {0.0f, 0.0f, 0.0f}, 1.0f};
    const struct {
        const char* label;
        TaskRoutine exec;
        f32 fade;
        f32 alpha; // material alpha at the device
    } cases[] = {
        {"E GHOST", EGhostExec, 0.0f, 1.0f},
        {"E GHOST", EGhostExec, -0.5f, 127.0f / 255.0f},
        {"E GHOST", EGhostExec, -1.0f, 0.0f},
        {"E PATHGHOST", EPathGhostExec, 0.0f, 1.0f},
        {"E PATHGHOST", EPathGhostExec, -0.5f, 127.0f / 255.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(c.fade));
        Task* t = TaskSpawn(TASK_DATA1, 2, c.exec, c.label);
        ASSERT_NE(t, nullptr);
        t->data1->pos = {0.0f, 0.0f, -40.0f};
        c.exec(t);
        const bool path = c.exec == EPathGhostExec;
        if (path) t->data1->action = EPATH_FLY; // a waiting path ghost is not drawn
        GhostPartsWork* parts = path ? PathGhostPartsOf(t) : GhostPartsOf(t);
        ASSERT_NE(parts, nullptr);
        KZS_OBJECT* body = parts->part[0].object;
        ASSERT_NE(body, nullptr);
        const TaskRoutine draw = path ? t->disp : t->disp2;
        ASSERT_NE(draw, nullptr);
        void* model = body->model;
        KZS_OBJECT* child = body->child;
        body->model = &material;
        body->child = nullptr;
        GhostAlpha(EnemyWorkOf(t)) = c.fade;
        const u32 flags = DrawCtrlFlags;
        kzInitMatrixStack();
        draw(t);
        EXPECT_NEAR(harness.gpu.VertexConstant(66)[3], c.alpha, 1e-6f);
        EXPECT_EQ(DrawCtrlFlags, flags);
        EXPECT_EQ(ConstMaterialColour.a, 0.0f);
        body->model = model;
        body->child = child;
        TaskReleaseAll();
    }
}

// A ghost riding a player (requests 4 and 6) draws its grab model morphed by the grab's shape
// motion at its frame.
TEST_F(EnemyBodyDraw, GhostGrabModelMorphsByItsShapeMotionAtTheFrame) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    const auto* shape = static_cast<const KZS_MOTION*>(GetDataExport("shape_enemy_ghost_grab"));
    ASSERT_NE(shape, nullptr);
    Task* t = TaskSpawn(TASK_DATA1, 2, EGhostExec, "E GHOST");
    ASSERT_NE(t, nullptr);
    t->data1->pos = {0.0f, 0.0f, -40.0f};
    t->data1->scale = {3.0f, 0.0f, 0.0f}; // the grabber
    EGhostExec(t);
    ASSERT_NE(t->disp2, nullptr);
    EnemyWork* w = EnemyWorkOf(t);
    const struct {
        s8 req;
        f32 frame;
    } cases[] = {{4, 0.5f}, {4, 12.3f}, {6, 20.0f}};
    for (const auto& c : cases) {
        w->motion.req = c.req;
        w->motion.frame = c.frame;
        kzShapeStateA = {};
        kzShapeStateA.frame = -1.0f;
        kzInitMatrixStack();
        const size_t first = harness.gpu.draws.size();
        t->disp2(t);
        EXPECT_EQ(kzShapeStateA.data, shape->data) << (int)c.req;
        EXPECT_FLOAT_EQ(kzShapeStateA.frame, c.frame);
        EXPECT_GE(Boxes(first), 1);
    }
    TaskReleaseAll();
}

} // namespace
