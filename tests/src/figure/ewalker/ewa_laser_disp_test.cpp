// Walker laser displays: the blast's material alpha by its radius; the six blast copies (their
// sizes and the models of the walker's kind taken from the laser's age) read back from the
// recording device's draw log; the frame of the laser's head by kind and upgrade; nothing drawn
// without textures, walker or models; and a laser and its blast made by the walker in play drawn
// through the displays the tasks carry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/figure/ewalker/ewa_laser_disp.h"
#include "src/player_file.h"
#include "src/score.h"
#include "tests/src/figure/ewalker/walker_fixture.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/raster.h"
#include "tests/support/test_figure.h"

namespace {

// The blast models' entries: villain kind, then fox kind.
constexpr s16 kVillainBlast[4] = {252, 255, 270, 277};
constexpr s16 kFoxBlast[4] = {297, 300, 301, 307};
constexpr f32 kModelRadius = 4.0f;

// A one-node chunk model of `count` vertices on a circle of radius 4 about its centre, drawn as
// one strip, so its draw shows in the log by its vertex count and its size by the vertices'
// distance from the centre. Two material chunks: an unblended one (alpha 0x40) and a blended one
// (alpha 0x80).
struct BlastModel {
    explicit BlastModel(int count) {
        vertices.push_back(((1u + (u32)count * 6u) << 16) | 41u);
        vertices.push_back((u32)count << 16);
        for (int i = 0; i < count; i++) {
            const f32 a = 6.2831853f * (f32)i / (f32)count;
            const f32 words[6] = {
                kModelRadius * std::cos(a), kModelRadius * std::sin(a), 0.0f, 0.0f, 0.0f, 1.0f};
            for (f32 w : words) {
                u32 u;
                std::memcpy(&u, &w, 4);
                vertices.push_back(u);
            }
        }
        vertices.push_back(0xFF);
        // An unblended material, a blended one (source code 4, destination 1), one strip.
        polygons = {17,     2,      0xFFFF, 0x40FF,           0x2100 | 17, 2,
                    0xFFFF, 0x80FF, 64,     (u16)(2 + count), 1,           (u16)count};
        for (int i = 0; i < count; i++)
            polygons.push_back((u16)i);
        polygons.push_back(0x00FF);
        model.vertexChunks = vertices.data();
        model.polygonChunks = polygons.data();
        model.radius = kModelRadius;
        node.model = &model;
        node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
    }
    u8 Alpha(int material) const { return (u8)(polygons[material * 4 + 3] >> 8); }

    std::vector<u32> vertices;
    std::vector<u16> polygons;
    KZS_CHUNK_MODEL model{};
    KZS_OBJECT node{};
};

// One drawn blast copy: the vertex count (which model) and the distance of its first vertex from
// the centre (its size).
struct Copy {
    u32 vertices;
    f32 size;
};

std::vector<Copy> CopiesSince(const raster::RasterGpu& gpu, size_t from, const KZS_VECTOR& centre) {
    std::vector<Copy> out;
    for (size_t i = from; i < gpu.draws.size(); i++) {
        const plat::GpuDrawRecord& d = gpu.draws[i];
        f32 p[3] = {0.0f, 0.0f, 0.0f};
        if (d.vertices.size() >= sizeof p) std::memcpy(p, d.vertices.data(), sizeof p);
        const f32 dx = p[0] - centre.x, dy = p[1] - centre.y, dz = p[2] - centre.z;
        out.push_back({d.vertexCount, std::sqrt(dx * dx + dy * dy + dz * dz)});
    }
    return out;
}

void ExpectCopies(const std::vector<Copy>& got, const std::vector<Copy>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].vertices, want[i].vertices) << "copy " << i;
        EXPECT_NEAR(got[i].size, want[i].size, 1e-3f) << "copy " << i;
    }
}

// The eight blast models in the model table (the villain kind's with 3-6 vertices, the fox
// kind's with 7-10), taken out again at the end.
class BlastModels {
  public:
    BlastModels() {
        std::memcpy(saved_, PlayerModelTbl, sizeof saved_);
        for (int i = 0; i < 8; i++) {
            models_.emplace_back(new BlastModel(3 + i));
            PlayerModelTbl[i < 4 ? kVillainBlast[i] : kFoxBlast[i - 4]].model = &models_.back()->node;
        }
    }
    ~BlastModels() { std::memcpy(PlayerModelTbl, saved_, sizeof saved_); }
    BlastModel& operator[](int i) { return *models_[i]; }

  private:
    PlayerModelSlot saved_[PLAYER_MODEL_MAX];
    std::vector<std::unique_ptr<BlastModel>> models_;
};

class LaserDisp : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerTablesReset();
        ASSERT_NE(TestFigureCreate(0, DRU_WALKER_ID, PLBASE_VILLAIN_WALKER), nullptr);
        ww = WalkerWorkOf(0);
        ASSERT_NE(ww, nullptr);
        ww->texList = &bodyTex;
        ww->walkTex = &walkTex;
        walkTex.entries = names;
        walkTex.count = 64;
        SlotSet(task.work16, &mark);
        task.data1 = &d1;
        task.exec = HomingLaserStep;
        d1.pos = {0.0f, 0.0f, -200.0f};
        mark.point = {0.0f, 10.0f, -250.0f}; // the marked target, ahead of the laser
    }
    void TearDown() override {
        ww->texList = nullptr;
        ww->walkTex = nullptr;
        TaskReleaseAll();
        PlayerTablesFree();
        HudShown = 1;
    }
    size_t Drawn(GpuFixture& fx, void (*display)(Task*)) {
        const size_t before = fx.gpu.draws.size();
        kzInitMatrixStack();
        display(&task);
        return fx.gpu.draws.size() - before;
    }

    WalkerWork* ww = nullptr;
    KZS_TEXTURE_LIST bodyTex{};
    KZS_TEXTURE_NAME names[64] = {};
    KZS_TEXTURE_LIST walkTex{};
    WalkerMark mark{};
    TaskData1 d1{};
    Task task{};
};

TEST(LaserBlast, AlphaByRadius) {
    struct Case {
        f32 k;
        s32 alpha;
    } cases[] = {{1.0f, 48},  {0.83f, 48}, {0.82f, 48},  {0.8f, 61},   {0.7f, 126},
                 {0.6f, 190}, {0.5f, 255}, {0.49f, 255}, {0.04f, 255}, {std::nanf(""), 255}};
    for (const Case& c : cases)
        EXPECT_EQ(LaserBlastAlpha(c.k), c.alpha) << c.k;
}

// Six copies at the blast's place, sized r + 5, r, r - 6, r - 15, r - 15, r + 5, the models of the
// walker's kind in turn from the age byte; copies sized 0 or less are left out; every blended
// material of a drawn model takes the alpha of the radius, unblended ones keep theirs.
TEST_F(LaserDisp, BlastCopiesSizesAndModels) {
    GpuFixture fx;
    BlastModels models;
    const KZS_VECTOR c = d1.pos;
    struct Case {
        s8 base;
        u8 age;
        f32 r;
        std::vector<Copy> copies;
        u8 alpha; // of the drawn models' blended material
    } cases[] = {
        {PLBASE_VILLAIN_WALKER, 2, 35.0f, {{5, 40}, {6, 35}, {3, 29}, {4, 20}, {5, 20}, {6, 40}}, 126},
        {PLBASE_VILLAIN_WALKER, 0, 20.0f, {{3, 25}, {4, 20}, {5, 14}, {6, 5}, {3, 5}, {4, 25}}, 255},
        {PLBASE_FOX_WALKER, 7, 45.0f, {{10, 50}, {7, 45}, {8, 39}, {9, 30}, {10, 30}, {7, 50}}, 48},
        {PLBASE_VILLAIN_WALKER, 13, 2.0f, {{4, 7}, {5, 2}, {5, 7}}, 255}, // the first blast frame
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << (int)k.base << " age " << (int)k.age << " r " << k.r);
        ww->head.baseChar = k.base;
        d1.byte3 = k.age;
        d1.scale.x = k.r;
        for (int i = 0; i < 8; i++)
            models[i].polygons[7] = 0x80FF;
        const size_t before = fx.gpu.draws.size();
        kzInitMatrixStack();
        LaserBlastDisplay(&task);
        ExpectCopies(CopiesSince(fx.gpu, before, c), k.copies);
        for (const Copy& copy : k.copies) {
            EXPECT_EQ(models[(int)copy.vertices - 3].Alpha(1), k.alpha) << copy.vertices;
            EXPECT_EQ(models[(int)copy.vertices - 3].Alpha(0), 0x40) << copy.vertices;
        }
    }
}

// Nothing is drawn and nothing breaks without the walker's body textures or the walker itself;
// a missing model or one without a bounding radius leaves only its copies out.
TEST_F(LaserDisp, BlastWithoutTexturesWalkerOrModels) {
    GpuFixture fx;
    BlastModels models;
    d1.scale.x = 20.0f;
    d1.byte3 = 0;
    ww->texList = nullptr;
    EXPECT_EQ(Drawn(fx, LaserBlastDisplay), 0u);
    ww->texList = &bodyTex;
    mark.pl = 1; // no such player
    EXPECT_EQ(Drawn(fx, LaserBlastDisplay), 0u);
    mark.pl = 0;
    PlayerModelTbl[255].model = nullptr; // copies 1 and 5 of age 0
    models[2].model.radius = 0.0f;       // copy 2
    const size_t before = fx.gpu.draws.size();
    kzInitMatrixStack();
    LaserBlastDisplay(&task);
    ExpectCopies(CopiesSince(fx.gpu, before, d1.pos), {{3, 25}, {6, 5}, {3, 5}});
    EXPECT_EQ(models[2].model.radius, 0.0f);
    EXPECT_EQ(models[0].model.radius, kModelRadius); // the draw's own radius is put back
    for (s16 n : kVillainBlast)
        PlayerModelTbl[n].model = nullptr;
    EXPECT_EQ(Drawn(fx, LaserBlastDisplay), 0u);
    Task bare{};
    LaserBlastDisplay(&bare);
    LaserBlastDisplay(nullptr);
    LaserBlastModelDraw(nullptr, 10.0f);
}

// Two of a blast's models without a bounding radius, drawn in turn on every frame, are said at
// most once a second.
TEST_F(LaserDisp, BlastModelsWithoutRadiusAreSaidOnce) {
    GpuFixture fx;
    BlastModels models;
    d1.scale.x = 20.0f;
    d1.byte3 = 0;
    models[0].model.radius = 0.0f;
    models[2].model.radius = 0.0f;
    plat::DebugCaptureStart();
    for (int frame = 0; frame < 3; frame++)
        Drawn(fx, LaserBlastDisplay);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "without a bounding radius"), 1u) << log;
}

// The head of the laser: frame 3 without the laser-blast upgrade, with it 51 for the villain
// kind and 4 for the fox kind, one camera-facing quad, drawn with fog off and additive blending,
// both put back after; with the HUD shown the mark follows the head. Nothing without walkTex.
TEST_F(LaserDisp, LaserHeadFrameByKindAndUpgrade) {
    GpuFixture fx;
    HudShown = 0; // the head alone
    struct Case {
        s8 base;
        u32 upgrades;
        s32 frame;
    } cases[] = {{PLBASE_VILLAIN_WALKER, 0, 3},
                 {PLBASE_VILLAIN_WALKER, 0x500000, 51},
                 {PLBASE_FOX_WALKER, 0x140, 4},
                 {PLBASE_FOX_WALKER, 0x40, 3}};
    for (const Case& c : cases) {
        ww->head.baseChar = c.base;
        ww->head.upgrades = c.upgrades;
        kzCurrentTexState->entry = -1;
        const size_t before = fx.gpu.draws.size();
        kzInitMatrixStack();
        HomingLaserDisplay(&task);
        ASSERT_EQ(fx.gpu.draws.size(), before + 1) << c.frame;
        EXPECT_EQ(fx.gpu.draws.back().vertexCount, 4u);
        EXPECT_EQ(kzCurrentTexState->texList, &walkTex);
        EXPECT_EQ(kzCurrentTexState->entry, c.frame) << (int)c.base << " " << c.upgrades;
        EXPECT_EQ(kzCurrentTexState->attribute >> 26, 0x94000000u >> 26); // normal blending again
        EXPECT_EQ(KzFogEnable, 1);
    }
    HudShown = 1;
    GameFrameCount = 100;
    EXPECT_EQ(Drawn(fx, HomingLaserDisplay), 2u); // the head, then the sight mark
    ww->walkTex = nullptr;
    EXPECT_EQ(Drawn(fx, HomingLaserDisplay), 0u);
    GameFrameCount = 0;
}

using walker_test::Walker;

// In play: the laser the walker launches carries the laser display (its pale head drawn) and the
// blast it becomes on arrival the blast display; the blast is drawn with the models chosen from its age at
// arrival and sizes from its radius of that frame.
TEST_F(Walker, LaserAndBlastFromPlayDrawThroughTheirDisplays) {
    Play();
    ww->head.upgrades = 0x500000; // hover and laser blast
    Task* enemies[4];
    Enemies(enemies);
    Sight(2); // one mark
    Hold(plat::PAD_SLOT_B, false);
    auto child = [&](TaskRoutine exec) -> Task* {
        for (Task* t : TaskRingLive(PlayerTaskTbl[0] ? PlayerTaskTbl[0]->child : nullptr))
            if (t->exec == exec) return t;
        return nullptr;
    };
    ASSERT_GE(Until(40, [&] { return child(HomingLaserStep) != nullptr; }), 0);
    Task* laser = child(HomingLaserStep);
    EXPECT_EQ(laser->disp, HomingLaserDisplay);
    {
        raster::DrawHarness harness;
        KZS_TEXTURE_LIST walkTex{};
        KZS_TEXTURE_LIST* const walkTexWas = ww->walkTex;
        if (!walkTexWas) ww->walkTex = &walkTex;
        HudShown = 0; // the head alone
        kzInitMatrixStack();
        laser->disp(laser);
        HudShown = 1;
        ASSERT_EQ(harness.gpu.draws.size(), 1u);
        EXPECT_EQ(harness.gpu.draws[0].vertexCount, 4u);
        EXPECT_EQ(kzCurrentTexState->entry, 51); // the villain's pale head with the upgrade
        ww->walkTex = walkTexWas;
    }
    ASSERT_GE(Until(200, [&] { return child(LaserBlastStep) != nullptr; }), 0);
    Task* blast = child(LaserBlastStep);
    EXPECT_EQ(blast, laser); // the same task turns into the blast
    EXPECT_EQ(blast->disp, LaserBlastDisplay);
    const u8 age = blast->data1->byte3;
    EXPECT_GT(age, 5);
    const f32 r = blast->data1->scale.x;

    raster::DrawHarness harness;
    BlastModels models;
    KZS_TEXTURE_LIST bodyTex{};
    KZS_TEXTURE_LIST* const texWas = ww->texList;
    if (!texWas) ww->texList = &bodyTex;
    const u32 cullWas = DrawCtrlFlags;
    DrawCtrlFlags &= ~(u32)DRAWCTRL_SPHERE_CULL;
    kzInitMatrixStack();
    blast->disp(blast);
    std::vector<Copy> want;
    const f32 grow[6] = {5.0f, 0.0f, -6.0f, -15.0f, -15.0f, 5.0f};
    for (int i = 0; i < 6; i++)
        if (r + grow[i] > 0.0f) want.push_back({(u32)(3 + (age + i) % 4), r + grow[i]});
    ExpectCopies(CopiesSince(harness.gpu, 0, blast->data1->pos), want);
    DrawCtrlFlags = cullWas;
    ww->texList = texWas;
}

} // namespace
