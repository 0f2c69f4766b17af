// The weapons' effect shapes come from the data module by name: a bursting bullet and an enemy
// ball draw the shared ball, a fire column the shared block, a held ring bomb the common ring, a
// let-go orb its robot's orb; without the module each display runs and draws nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Capt/e_capt.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/made_block.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"

namespace {

constexpr u32 kBoxVertices = 34;   // the writers' box
constexpr u32 kRingVertices = 286; // the writers' ring

class EnemyWeaponDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        player.pos = {0.0f, 0.0f, -40.0f};
        PlayerData1Tbl[0] = &player;
        PlayerWorkTbl[0] = &playerWork;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerData1Tbl[0] = nullptr;
        PlayerWorkTbl[0] = nullptr;
        DataLibraryUnload();
    }
    int Count(size_t first, u32 vertices) const {
        int n = 0;
        for (size_t i = first; i < harness.gpu.draws.size(); i++)
            n += harness.gpu.draws[i].vertexCount == vertices;
        return n;
    }
    TaskData1 player{};
    PlayerWork playerWork{};
    GpuFixture harness;
    EnemyListsLoaded lists{{&BombTexList, &BulletTexList, &ExplosionTexList, &ShoukoTexList, &NamieTexList}};
};

struct Row {
    const char* label;
    u32 vertices;
    // Makes the object and returns the display to run on it.
    std::function<Task*(TaskRoutine*)> make;
};

TEST_F(EnemyWeaponDraw, EffectShapesAreTheModulesAndDrawNothingWithoutIt) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    const KZS_VECTOR at = {0.0f, 0.0f, -40.0f};
    const Row rows[] = {
        {"bursting bullet", kBoxVertices,
         [&](TaskRoutine* disp) {
             const KZS_VECTOR v = {0.0f, 0.0f, -1.0f};
             EnemyBulletCreate(nullptr, 0, &at, &v);
             Task* t = nullptr;
             for (Task* x : TaskRingLive(TaskLevelHeads[3]))
                 if (x->exec == EnemyBulletExec) t = x;
             if (!t) return t;
             t->data1->action = BULLET_BURSTING;
             t->data1->scale.x = 5.0f;
             *disp = EnemyBulletDisp;
             return t;
         }},
        {"enemy ball", kBoxVertices,
         [&](TaskRoutine* disp) {
             const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
             Task* t = EnemyBallCreate(0, nullptr, nullptr, &one, nullptr);
             if (t) *disp = t->disp;
             return t;
         }},
        {"fire column", kBoxVertices,
         [&](TaskRoutine* disp) {
             Task* t = EnemyBombCreate(nullptr, &at, 3, BOMB_EXPLODE);
             if (t) *disp = t->disp;
             return t;
         }},
        {"detached orb", kBoxVertices,
         [&](TaskRoutine* disp) {
             Task* t = TaskSpawn(TASK_DATA1, 3, NamieOrbExec, "orb");
             if (t) t->data1->pos = at;
             *disp = NamieOrbDisp;
             return t;
         }},
        {"held ring bomb", kRingVertices,
         [&](TaskRoutine* disp) {
             Task* t = nullptr;
             {
                 ScriptedRandom r({31130, 0, 0}); // 0.95 and a little: the request stays a ring
                 t = EnemyBombCreate(nullptr, &at, 4, BOMB_HOLD);
             }
             if (!t || t->data1->index != 4) return static_cast<Task*>(nullptr);
             t->data1->scale = {1.0f, 1.0f, 1.0f};
             *disp = t->disp;
             return t;
         }},
    };
    for (const bool module : {true, false}) {
        if (module)
            ASSERT_EQ(LoadDataLibrary(), 1);
        else
            DataLibraryUnload();
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.label) + (module ? " with the module" : " without the module"));
            TaskRoutine disp = nullptr;
            Task* t = row.make(&disp);
            ASSERT_NE(t, nullptr);
            ASSERT_NE(disp, nullptr);
            kzInitMatrixStack();
            const size_t first = harness.gpu.draws.size();
            disp(t);
            EXPECT_EQ(Count(first, row.vertices), module ? 1 : 0);
            EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
            TaskReleaseAll();
        }
    }
}

// The material colour the device was given for the last drawn model (red, green, blue, alpha),
// with the named model's polygons replaced by one opaque white material: the constant colour
// shows only where the display switches it on.
struct MaterialProbe {
    KZS_CHUNK_MODEL* model = nullptr;
    void* kept = nullptr;
    u16 list[5] = {0x0011, 0x0002, 0xFFFF, 0xFFFF, 0x00FF};
    MadeBlock made{list, sizeof list};
    explicit MaterialProbe(const char* name) {
        auto* object = static_cast<KZS_OBJECT*>(GetDataExport(name));
        model = object ? static_cast<KZS_CHUNK_MODEL*>(object->model) : nullptr;
        if (!model) return;
        kept = model->polygonChunks;
        model->polygonChunks = list;
    }
    ~MaterialProbe() {
        if (model) model->polygonChunks = kept;
    }
};

TEST_F(EnemyWeaponDraw, ExplosionShellsFadeByTheirAlphaAndTheLandedBombFlashesRed) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    const KZS_VECTOR at = {0.0f, 0.0f, -40.0f};
    const float* material = harness.gpu.VertexConstant(66);
    {
        MaterialProbe probe("object_explosion_core");
        ASSERT_NE(probe.model, nullptr);
        Task* e = CreateExplosion(&at, 1);
        ASSERT_NE(e, nullptr);
        auto* w = reinterpret_cast<ExplosionWork*>(e->work16);
        w->size[0] = 2.0f;
        w->size[1] = w->size[2] = 0.0f;
        for (const f32 alpha : {1.0f, 0.5f, 0.25f}) {
            w->alpha[0] = alpha;
            kzInitMatrixStack();
            const u32 flags = DrawCtrlFlags;
            ExplosionDisp(e);
            EXPECT_NEAR(material[3], (f32)(s32)(alpha * 255.0f) / 255.0f, 1e-6f) << alpha;
            EXPECT_FLOAT_EQ(material[0], 1.0f);
            EXPECT_EQ(DrawCtrlFlags, flags);
        }
        TaskReleaseAll();
    }
    {
        MaterialProbe probe("object_enemy_shouko_bomb");
        ASSERT_NE(probe.model, nullptr);
        const KZS_VECTOR target = {0.0f, 0.0f, -36.0f};
        Task* bomb = ShoukoBombCreate(nullptr, &target, &at, 0.0f, 1);
        ASSERT_NE(bomb, nullptr);
        EnemyShoukoBombExecutor(bomb); // lands within one step of its aim point
        ASSERT_EQ(bomb->data1->action, SHOUKO_BOMB_LANDED);
        ASSERT_NE(bomb->disp, nullptr);
        struct Case {
            s16 timer;
            f32 rgba[4];
        } cases[] = {
            {0, {1.0f, 0.0f, 0.0f, 1.0f}}, {2, {1.0f, 0.0f, 0.0f, 1.0f}}, {3, {1.0f, 1.0f, 1.0f, 1.0f}}};
        for (const Case& c : cases) {
            bomb->data1->timer = c.timer;
            kzInitMatrixStack();
            const u32 flags = DrawCtrlFlags;
            bomb->disp(bomb);
            for (int i = 0; i < 4; i++)
                EXPECT_FLOAT_EQ(material[i], c.rgba[i]) << "timer " << c.timer << " component " << i;
            const u32 materialRule = DRAWCTRL_CONST_MATERIAL | DRAWCTRL_ADD_MATERIAL;
            EXPECT_EQ(DrawCtrlFlags & materialRule, flags & materialRule);
        }
        TaskReleaseAll();
    }
}

} // namespace

namespace {
// A weapon or blast draws only with its own texture list: with its archive in the data set it
// draws; where the archive is missing (its list holds no texture) it draws nothing.
TEST_F(EnemyWeaponDraw, AWeaponOrBlastWithoutItsTexturesDrawsNothing) {
    const KZS_VECTOR at = {0.0f, 0.0f, -40.0f};
    const struct {
        const char* label;
        const char* archive;
        KZS_TEXTURE_LIST* list;
        std::function<Task*()> make; // the object, its display set
    } rows[] = {
        {"flying bullet", "E_BULTEX", &BulletTexList,
         [&] {
             const KZS_VECTOR v = {0.0f, 0.0f, -1.0f};
             EnemyBulletCreate(nullptr, 0, &at, &v);
             Task* t = nullptr;
             for (Task* x : TaskRingLive(TaskLevelHeads[3]))
                 if (x->exec == EnemyBulletExec) t = x;
             if (t) t->disp = EnemyBulletDisp;
             return t;
         }},
        {"explosion", "E_EXPTEX", &ExplosionTexList,
         [&] {
             Task* e = CreateExplosion(&at, 1);
             if (!e) return e;
             auto* w = reinterpret_cast<ExplosionWork*>(e->work16);
             w->size[0] = 2.0f;
             w->alpha[0] = 1.0f;
             e->disp = ExplosionDisp;
             return e;
         }},
        {"gunship bomb", "E_SHOTEX", &ShoukoTexList,
         [&] {
             const KZS_VECTOR far = {0.0f, 0.0f, -400.0f};
             return ShoukoBombCreate(nullptr, &far, &at, 0.0f, 1);
         }},
    };
    for (const auto& row : rows) {
        for (const bool archive : {true, false}) {
            SCOPED_TRACE(std::string(row.label) + (archive ? " with its archive" : " without its archive"));
            ResourceFolder res;
            ASSERT_TRUE(EnemyDataSetLoad(res, archive ? nullptr : row.archive));
            if (!archive) kzReleaseTextureList(row.list); // as its archive's load left it
            Task* t = row.make();
            ASSERT_NE(t, nullptr);
            ASSERT_NE(t->disp, nullptr);
            kzInitMatrixStack();
            const size_t before = harness.gpu.draws.size();
            t->disp(t);
            if (archive) {
                EXPECT_GT(harness.gpu.draws.size(), before);
            } else {
                EXPECT_EQ(harness.gpu.draws.size(), before);
            }
            EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
            TaskReleaseAll();
            DataLibraryUnload();
        }
    }
}

// A capsule holding a player draws its bubble twice as tall (three times as wide around a walker)
// and is culled by that size: with sphere culling on, a bubble behind the eye by more than its
// model's radius but less than its drawn one still draws.
TEST_F(EnemyWeaponDraw, TheHoldingBubbleIsCulledByTheSizeItDrawsAt) {
    ResourceFolder res;
    ASSERT_TRUE(EnemyDataSetLoad(res, nullptr));
    auto* bubble = static_cast<KZS_OBJECT*>(GetDataExport("object_enemy_capt_bubble"));
    ASSERT_TRUE(bubble && bubble->model);
    auto* model = static_cast<KZS_CHUNK_MODEL*>(bubble->model);
    const KZS_CHUNK_MODEL kept = *model;
    model->center[0] = model->center[1] = model->center[2] = 0.0f;
    const u32 vertices = 34;              // the writers' box
    for (const f32 size : {1.0f, 3.0f}) { // the bubble's width: drawn 2 and 3 times its radius
        SCOPED_TRACE(size);
        const KZS_VECTOR at = {0.0f, 0.0f, 0.0f}, v = {0.0f, 0.0f, 1.0f};
        EnemyCaptureBulletCreate(nullptr, &at, &v);
        Task* t = nullptr;
        for (Task* x : TaskRingLive(TaskLevelHeads[3]))
            if (x->exec == EnemyCaptureBulletExec) t = x;
        ASSERT_NE(t, nullptr);
        t->data1->action = CAPT_HOLDING;
        t->data1->scale.x = size;
        t->data1->pos = {0.0f, 0.0f, 1.5f * model->radius - KzClipNear};
        const u32 flags = DrawCtrlFlags;
        DrawCtrlFlags |= DRAWCTRL_SPHERE_CULL;
        kzInitMatrixStack();
        *kzMatrixStack.current = kzUnitMatrix; // the view is the world
        const size_t first = harness.gpu.draws.size();
        t->disp(t);
        DrawCtrlFlags = flags;
        EXPECT_EQ(Count(first, vertices), 1);
        TaskReleaseAll();
    }
    *model = kept;
}

// The gunship's bomb is one of the ship's models: falling and landed, it draws under the ship's
// texture list, not under whatever list another object's display left current.
TEST_F(EnemyWeaponDraw, TheGunshipBombDrawsUnderTheShipsTextures) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    const KZS_VECTOR at = {0.0f, 0.0f, -40.0f};
    const KZS_VECTOR far = {0.0f, 0.0f, -400.0f};
    const KZS_VECTOR near = {0.0f, 0.0f, -36.0f};
    for (const bool landed : {false, true}) {
        SCOPED_TRACE(landed ? "landed" : "falling");
        Task* bomb = ShoukoBombCreate(nullptr, landed ? &near : &far, &at, 0.0f, 1);
        ASSERT_NE(bomb, nullptr);
        if (landed) {
            EnemyShoukoBombExecutor(bomb);
            ASSERT_EQ(bomb->data1->action, SHOUKO_BOMB_LANDED);
        }
        ASSERT_NE(bomb->disp, nullptr);
        KZS_TEXTURE_LIST other = {};
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        bomb->disp(bomb);
        EXPECT_GT(harness.gpu.draws.size(), before);
        EXPECT_EQ(kzCurrentTexState->texList, &ShoukoTexList);
        TaskReleaseAll();
    }
}
} // namespace
