// Treasure-hunter drawing through the recording device: the sunglasses' screen tint, Vendra0's
// water skin stepped through two marked materials in both of its display passes, and the light
// a pose gives the body.
#include <map>
#include <memory>
#include <set>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzscreen.h"
#include "src/playersub.h"
#include "src/stagelight.h"
#include "src/task_disp.h"
#include "tests/src/figure/grotha/grotha_fixture.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/screen_quads.h"

namespace {

class GrothaDraw : public Grotha {
  protected:
    void Prepare() override {
        gpu = std::make_unique<GpuFixture>();
        Grotha::Prepare();
    }
    void TearDown() override {
        KzWindowWidth = 640.0f;
        KzWindowHeight = 480.0f;
        FrozenPlayer = 0;
        Grotha::TearDown();
        gpu.reset();
    }
    // The quads of the sunglasses' tint (the two tint colours) drawn in one frame.
    std::vector<ScreenQuad> TintQuads() {
        gpu->gpu.draws.clear();
        Frame();
        std::vector<ScreenQuad> out;
        for (const ScreenQuad& q : ScreenColourQuads(gpu->gpu.draws))
            if (q.colour == 0x80000060u || q.colour == 0x80006000u) out.push_back(q);
        return out;
    }
    std::unique_ptr<GpuFixture> gpu;
};

// The lowered sunglasses tint the wearer's screen from the left side bar to the window's right
// edge in the base character's colour, just in front of everything; in two-player play each
// wearer's half only; nothing while one player alone moves.
TEST_F(GrothaDraw, SunglassesTintTheWearersScreen) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    CreateVireen(1);
    ASSERT_NE(PlayerData1Tbl[1], nullptr);
    for (s32 p = 0; p < 2; p++)
        GrothaSunglassesStart(PlayerData1Tbl[p], GrothaWorkOf(p));
    struct Case {
        const char* what;
        f32 width, height;
        u8 twoPlayer, mask;
        std::vector<std::array<f32, 3>> quads; // x0, x1, colour tag (4 or 5: base character)
    };
    const f32 bar = -320.0f * ((1280.0f / 640.0f) / (720.0f / 480.0f) - 1.0f);
    const Case cases[] = {
        {"hunter 4:3", 640, 480, 0, 1, {{0.0f, 640.0f, 4}}},
        {"heroine 16:9", 1280, 720, 0, 2, {{bar, 1280.0f, 5}}},
        {"both, two-player", 640, 480, 1, 3, {{0.0f, 320.0f, 4}, {321.0f, 640.0f, 5}}},
        {"none lowered", 640, 480, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KzWindowWidth = c.width;
        KzWindowHeight = c.height;
        TwoPlayerMode = c.twoPlayer;
        SunglassesMask = c.mask;
        const std::vector<ScreenQuad> q = TintQuads();
        ASSERT_EQ(q.size(), c.quads.size());
        for (size_t i = 0; i < q.size(); i++) {
            EXPECT_NEAR(q[i].x0, c.quads[i][0], 0.01f);
            EXPECT_NEAR(q[i].x1, c.quads[i][1], 0.01f);
            EXPECT_FLOAT_EQ(q[i].y0, 0.0f);
            EXPECT_NEAR(q[i].y1, c.height, 0.01f);
            EXPECT_NEAR(q[i].depth, 0.4999f, 1e-4f);
            EXPECT_EQ(q[i].colour, c.quads[i][2] == 5 ? 0x80006000u : 0x80000060u);
        }
    }
    SunglassesMask = 1;
    TwoPlayerMode = 0;
    KzWindowWidth = 640.0f;
    KzWindowHeight = 480.0f;
    FrozenPlayer = 1; // even the wearer's own pose hides the tint
    EXPECT_TRUE(TintQuads().empty());
    FrozenPlayer = 0;
    EXPECT_EQ(TintQuads().size(), 1u);
}

// Vendra0 with a water model file: model 507 with a child and a grandchild, model 525 (the outer
// skin) likewise, and model 526; every node a strip of its own length, so each draw shows in the
// log by its vertex count. The materials are marked with texture entry 1 under the top two bits.
class Vendra0Draw : public GrothaDraw {
  protected:
    void Prepare() override {
        GrothaDraw::Prepare();
        auto node = [](int32_t n, int32_t parent, int16_t strip) {
            PlayerFileEntry e{n};
            e.parent = parent;
            e.hasPos = true;
            e.stripLength = strip;
            return e;
        };
        res.Put("VENDRA0MDL.PRS", PlayerModelFileBytes({node(507, -1, 3), node(521, 507, 4), node(522, 521, 5),
                                                       node(525, -1, 6), node(523, 525, 7), node(524, 523, 8),
                                                       node(526, -1, 9)}));
        res.Put("VENDRA0MTN.PRS", PlayerMotionFileForTable(Vendra0MotionTable, VENDRA0_MOTION_COUNT));
    }
    void TearDown() override {
        if (GrothaWork* gw = GrothaWorkOf(0)) gw->texList = savedList_;
        KzPort.textureBind = previousBind_;
        GrothaDraw::TearDown();
    }
    // Vendra0 as player 0, its materials marked, textures bound from a list of ten entries whose
    // binds are recorded.
    void Make() {
        ASSERT_TRUE(StartAndPlay(12, 4, kMission));
        Remake(CreateVendra0);
        GrothaWork* gw = GrothaWorkOf(0);
        ASSERT_NE(gw, nullptr);
        ASSERT_EQ(gw->head.charId, VENDRA0_ID);
        for (int n : {507, 521, 522, 525, 523, 524})
            *MaterialOf(n) = kMarked;
        for (int i = 0; i < 10; i++) {
            slots_[i].surface = &surfaces_[i];
            names_[i].slot = &slots_[i];
        }
        list_ = {names_, 10};
        savedList_ = gw->texList;
        gw->texList = &list_;
        self_ = this;
        previousBind_ = KzPort.textureBind;
        KzPort.textureBind = RecordBind;
    }
    // The material word of a node of the file (the strip model's texture chunk comes first).
    static u16* MaterialOf(int n) {
        KZS_OBJECT* o = PlayerModelTbl[n].model;
        return static_cast<u16*>(static_cast<KZS_CHUNK_MODEL*>(o->model)->polygonChunks) + 1;
    }
    static void RecordBind(KZS_TEXTURE_SURFACE* surface, s32 stage, s32 u, s32 v, s32 bank) {
        Vendra0Draw* t = self_;
        if (surface >= t->surfaces_ && surface < t->surfaces_ + 10)
            t->bound_[t->gpu->gpu.draws.size()] = (int)(surface - t->surfaces_);
        if (t->previousBind_) t->previousBind_(nullptr, stage, u, v, bank);
    }
    // The texture entry each drawn strip length was bound with, since the last call.
    std::map<int, std::set<int>> Drawn() {
        std::map<int, std::set<int>> out;
        for (const auto& [at, entry] : bound_)
            if (at < gpu->gpu.draws.size()) out[(int)gpu->gpu.draws[at].vertexCount].insert(entry);
        bound_.clear();
        gpu->gpu.draws.clear();
        return out;
    }
    static constexpr u16 kMarked = 0xC001;
    static inline Vendra0Draw* self_ = nullptr;
    KZS_TEXTURE_SURFACE surfaces_[10] = {};
    KZS_TEXTURE_SLOT slots_[10] = {};
    KZS_TEXTURE_NAME names_[10] = {};
    KZS_TEXTURE_LIST list_ = {};
    KZS_TEXTURE_LIST* savedList_ = nullptr;
    void (*previousBind_)(KZS_TEXTURE_SURFACE*, s32, s32, s32, s32) = nullptr;
    std::map<size_t, int> bound_;
};

using Binds = std::map<int, std::set<int>>;

// Every frame of play the body (507) draws with texture (counter / 2) + 2 in its child's and
// grandchild's materials and the outer skin (525, in the second pass) three frames of the
// seven further on; the marked words are whole again after the frame, their top bits kept.
TEST_F(Vendra0Draw, WaterSkinStepsInBothPasses) {
    Make();
    GrothaWork* gw = GrothaWorkOf(0);
    Drawn();
    std::set<int> counters;
    for (int i = 0; i < 14; i++) {
        Frame();
        const int c = gw->faceState;
        counters.insert(c);
        const int inner = c / 2 + 2, outer = (c / 2 + 3) % 7 + 2;
        SCOPED_TRACE(c);
        EXPECT_EQ(Drawn(), (Binds{{3, {1}}, {4, {inner}}, {5, {inner}}, {6, {1}}, {7, {outer}}, {8, {outer}}}));
        for (int n : {507, 521, 522, 525, 523, 524})
            EXPECT_EQ(*MaterialOf(n), kMarked) << n;
    }
    EXPECT_EQ(counters.size(), 14u);
}

// The second pass by motion entry: 179 draws the outer skin and model 526 by entry 249's
// motion, 180 model 526 alone (and the first pass no body); the parts pose of a cut-scene draws
// neither. A missing outer model draws nothing, a node without a material keeps its draw.
TEST_F(Vendra0Draw, SecondPassByEntryAndMissingParts) {
    Make();
    Task* t = PlayerTaskTbl[0];
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    PlayerWork* pw = &gw->head;
    ASSERT_NE(t->disp2, nullptr);
    d->timer = 0;
    gw->faceState = 12; // outer skin texture (6 + 3) % 7 + 2 = 4
    pw->motion.mode = 0;
    Drawn();
    struct Case {
        s16 entry;
        Binds late, body;
    };
    const Case cases[] = {
        {179, {{6, {1}}, {7, {4}}, {8, {4}}, {9, {0}}}, {{3, {1}}, {4, {8}}, {5, {8}}}},
        {180, {{9, {0}}}, {}},
        {0, {{6, {1}}, {7, {4}}, {8, {4}}}, {{3, {1}}, {4, {8}}, {5, {8}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        pw->motion.cur = c.entry;
        kzInitMatrixStack();
        t->disp2(t);
        EXPECT_EQ(Drawn(), c.late);
        t->disp(t);
        EXPECT_EQ(Drawn(), c.body);
    }
    u32 parts = 0;
    pw->parts = &parts;
    d->action = PLACT_SPECIAL_POSE;
    t->disp2(t);
    t->disp(t);
    EXPECT_EQ(Drawn(), Binds{});
    pw->parts = nullptr;
    d->action = 0;
    KZS_OBJECT* outer = PlayerModelTbl[525].model;
    PlayerModelTbl[525].model = nullptr;
    t->disp2(t);
    EXPECT_EQ(Drawn(), Binds{});
    PlayerModelTbl[525].model = outer;
    KZS_OBJECT* child = PlayerModelTbl[521].model;
    void* model = child->model;
    child->model = nullptr;
    t->disp(t);
    EXPECT_EQ(Drawn(), (Binds{{3, {1}}, {5, {8}}}));
    child->model = model;
    EXPECT_EQ(*MaterialOf(522), kMarked);
}

// While a special-move pose shows on the screen being drawn the body takes the pose light into
// the player's light byte; on a screen without the pose the player's own stage light stays.
TEST_F(Vendra0Draw, PoseLightOnThePosesScreen) {
    Make();
    Task* t = PlayerTaskTbl[0];
    PoseLightIndex = 7;
    struct Case {
        u8 hidden;
        s32 screen;
        u8 light;
    };
    for (const Case c : {Case{1, 0, 7}, Case{1, 1, 3}, Case{2, 1, 7}, Case{3, 0, 7}, Case{0, 0, 3}}) {
        SCOPED_TRACE(testing::Message() << (int)c.hidden << " " << c.screen);
        ObjectLevelsHidden = c.hidden;
        CameraCurScreen = c.screen;
        StageLightPlayer[0] = 3;
        t->disp(t);
        EXPECT_EQ(StageLightPlayer[0], c.light);
        StageLightPlayer[0] = 3;
        t->disp2(t);
        EXPECT_EQ(StageLightPlayer[0], c.light);
    }
    ObjectLevelsHidden = 0;
    CameraCurScreen = 0;
    PoseLightIndex = 0;
    // Through play: the pose of a special move lights the poser by the pose light.
    ASSERT_GE(Until(90, [] { return GameFrameCount >= 60; }), 0); // earlier poses end at once
    PoseLightIndex = 5;
    ASSERT_NE(PoseEffectManCreate(0, 135), nullptr);
    Frame();
    EXPECT_EQ(StageLightPlayer[0], 5);
    PoseLightIndex = 0;
}

// Who sees the body: on the other half of a split screen only in view (the pose's single
// screen excepted); elsewhere, while one player alone moves, only that player is drawn.
TEST_F(Vendra0Draw, VisibilityBySplitScreenAndSingleMover) {
    Make();
    Task* t = PlayerTaskTbl[0];
    TaskData1* d = PlayerData1Tbl[0];
    d->timer = 0;
    const KZS_VECTOR at = d->pos;
    d->pos = {0.0f, 0.0f, 50.0f}; // behind the camera of an identity view
    struct Case {
        u8 split, single;
        s32 screen;
        s8 frozen;
        bool drawn;
    };
    const Case cases[] = {
        {1, 0, 1, 0, false}, {1, 0, 1, 1, false}, {1, 1, 1, 0, true}, {1, 0, 0, 0, true},
        {0, 0, 0, 2, false}, {0, 0, 0, 1, true},  {1, 1, 1, 2, false},
    };
    Drawn();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.split << (int)c.single << c.screen << (int)c.frozen);
        SplitScreen = c.split;
        SplitDrawSingle = c.single;
        CameraCurScreen = c.screen;
        FrozenPlayer = c.frozen;
        kzInitMatrixStack();
        t->disp(t);
        EXPECT_EQ(Drawn().count(3), c.drawn ? 1u : 0u);
    }
    SplitScreen = SplitDrawSingle = 0;
    CameraCurScreen = 0;
    FrozenPlayer = 0;
    d->pos = at;
}

// The silhouette pass's draws into the player's render target: strip length -> viewport width.
std::map<int, int> TargetDraws(GpuFixture& g) {
    std::map<int, int> out;
    const plat::GpuSurfaceRef back = g.gpu.BackBuffer();
    for (const plat::GpuDrawRecord& d : g.gpu.draws)
        if (!(d.target == back)) out[(int)d.vertexCount] = d.viewport.width;
    g.gpu.draws.clear();
    return out;
}

// Vendra0's silhouette is 256 on a side and skips the water forms of entries 179 and 180; a
// blinking body is left out of it unless one player alone moves, and its light is added only
// when no other player's pose holds the frame.
TEST_F(Vendra0Draw, SilhouetteSideFormsBlinkAndLight) {
    Make();
    Task* t = PlayerTaskTbl[0];
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(t->dispExtra, nullptr);
    Frame();
    EXPECT_EQ(TargetDraws(*gpu), (std::map<int, int>{{3, 256}, {4, 256}, {5, 256}}));
    struct Case {
        s16 entry;
        u16 timer;
        s8 frozen;
        bool body, light;
    };
    const Case cases[] = {
        {0, 0, 0, true, true},   {179, 0, 0, false, false}, {180, 0, 0, false, false},
        {0, 2, 0, false, true},  {0, 2, 1, true, true},     {0, 0, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " " << c.timer << " " << (int)c.frozen);
        pw->motion.cur = c.entry;
        d->timer = c.timer;
        FrozenPlayer = c.frozen;
        PointLightReset();
        gpu->gpu.draws.clear();
        kzInitMatrixStack();
        t->dispExtra(t);
        EXPECT_EQ(TargetDraws(*gpu).count(3), c.body ? 1u : 0u);
        EXPECT_EQ(PointLightTable.count, c.light ? 1 : 0);
    }
    FrozenPlayer = 0;
    d->timer = 0;
}

// The heroine with a body (171), a head node (191) under it and a face (190): the face is drawn
// at the head both on screen and in the silhouette, where the head matrix hook finds it.
class VireenDraw : public GrothaDraw {
  protected:
    void Prepare() override {
        GrothaDraw::Prepare();
        res.Put("VIREENMDL.PRS", HeroineModelFileBytes());
        res.Put("VIREENMTN.PRS", PlayerMotionFileForTable(VireenMotionTable, GROTHA_MOTION_COUNT));
    }
};

TEST_F(VireenDraw, FaceAtTheHeadOnScreenAndInTheSilhouette) {
    ASSERT_TRUE(StartAndPlay(12, 5, kMission));
    ASSERT_EQ(PlayerWorkTbl[0]->charId, VIREEN_ID);
    Frame();
    gpu->gpu.draws.clear();
    Frame();
    std::map<int, int> onScreen;
    const plat::GpuSurfaceRef back = gpu->gpu.BackBuffer();
    for (const plat::GpuDrawRecord& d : gpu->gpu.draws)
        if (d.target == back) onScreen[(int)d.vertexCount]++;
    EXPECT_EQ(onScreen[3], 1);
    EXPECT_EQ(onScreen[5], 1);
    EXPECT_EQ(TargetDraws(*gpu), (std::map<int, int>{{3, 128}, {5, 128}}));
    // While the face blends it is drawn from the two motions of the blend record; with none it
    // is not drawn.
    GrothaWork* gw = GrothaWorkOf(0);
    auto faceDrawn = [&] {
        gpu->gpu.draws.clear();
        kzInitMatrixStack();
        PlayerTaskTbl[0]->disp(PlayerTaskTbl[0]);
        int n = 0;
        for (const plat::GpuDrawRecord& d : gpu->gpu.draws)
            n += d.vertexCount == 5;
        return n;
    };
    KZS_MOTION* m = PlayerMotionTbl[VireenMotionTable[207].motion].motion;
    ASSERT_NE(m, nullptr);
    gw->faceState = 2;
    gw->faceFrame = 0.5f;
    gw->faceBlend[0] = {m, m, 0.0f, 0.0f};
    EXPECT_EQ(faceDrawn(), 1);
    gw->faceBlend[0] = {};
    EXPECT_EQ(faceDrawn(), 0);
    gw->faceState = 3;
    EXPECT_EQ(faceDrawn(), 1);
    // Without the head node the face has no place: neither pass draws it.
    KZS_OBJECT* head = PlayerModelTbl[191].model;
    PlayerModelTbl[191].model = nullptr;
    Frame();
    EXPECT_EQ(TargetDraws(*gpu), (std::map<int, int>{{3, 128}}));
    PlayerModelTbl[191].model = head;
}

// The heroine's sunglasses: the frame (205, a strip of 7) at the node of slot 3 (204, under the
// body) and its first child, the glasses (a strip of 9), drawn once, turned by how far they are
// from lowered; the frame's draw does not draw the glasses a second time.
class VireenShades : public GrothaDraw {
  protected:
    void Prepare() override {
        GrothaDraw::Prepare();
        PlayerFileEntry body{171}, slot{204}, frame{205}, glasses{210};
        body.hasPos = slot.hasPos = frame.hasPos = glasses.hasPos = true;
        body.stripLength = 3;
        slot.parent = 171;
        frame.stripLength = 7;
        glasses.parent = 205;
        glasses.pos[1] = 0.5f;
        glasses.stripLength = 9;
        res.Put("VIREENMDL.PRS", PlayerModelFileBytes({body, slot, frame, glasses}));
        res.Put("VIREENMTN.PRS", PlayerMotionFileForTable(VireenMotionTable, GROTHA_MOTION_COUNT));
    }
};

TEST_F(VireenShades, GlassesDrawnOnceRaisedOrLowered) {
    ASSERT_TRUE(StartAndPlay(12, 5, kMission));
    ASSERT_EQ(PlayerWorkTbl[0]->charId, VIREEN_ID);
    Frame();
    GrothaWork* gw = GrothaWorkOf(0);
    const plat::GpuSurfaceRef back = gpu->gpu.BackBuffer();
    for (KZS_ANGLE shades : {(KZS_ANGLE)0, (KZS_ANGLE)0x2000}) {
        SCOPED_TRACE(shades);
        gw->head.upgrades = 0x4000000;
        gw->shadesAngle = shades;
        gpu->gpu.draws.clear();
        kzInitMatrixStack();
        PlayerTaskTbl[0]->disp(PlayerTaskTbl[0]);
        std::map<int, int> drawn;
        for (const plat::GpuDrawRecord& d : gpu->gpu.draws)
            if (d.target == back) drawn[(int)d.vertexCount]++;
        EXPECT_EQ(drawn[7], 1);
        EXPECT_EQ(drawn[9], 1);
    }
}

// The dive and the spin uppercut leave afterimages only in one-player play and only on even
// game frames; the dive's needs its spin model (170 for the hunter) and makes none without it.
TEST_F(GrothaDraw, AfterimagesOnlyAloneOnEvenFrames) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    KZS_OBJECT spin = {}, body = {};
    PlayerModelSlot saved[2] = {PlayerModelTbl[170], PlayerModelTbl[142]};
    PlayerModelTbl[142].model = &body;
    gw->head.motion.cur = 0; // the hunter's stand: model 142 (169 for its afterimage is not loaded)
    const s32 frame = GameFrameCount;
    struct Case {
        u8 twoPlayer;
        s32 frame;
        bool spinModel;
        int made; // afterimages of one dive call and one uppercut call
    };
    const Case cases[] = {{0, 0, true, 2}, {0, 1, true, 0}, {1, 0, true, 0}, {0, 0, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.twoPlayer << " " << c.frame << " " << c.spinModel);
        TwoPlayerMode = c.twoPlayer;
        GameFrameCount = (frame & ~1) + c.frame;
        PlayerModelTbl[170].model = c.spinModel ? &spin : nullptr;
        const int before = TaskCountByName("ExecutePlayerDrawMotionWithAlphaReducing");
        GrothaSpinAfterimage(d, gw);
        GrothaBodyAfterimage(d, gw);
        EXPECT_EQ(TaskCountByName("ExecutePlayerDrawMotionWithAlphaReducing") - before, c.made);
    }
    // A motion frame far beyond any angle (a damaged motion file) still leaves the spin's image.
    TwoPlayerMode = 0;
    GameFrameCount = frame & ~1;
    PlayerModelTbl[170].model = &spin;
    const f32 keptFrame = gw->head.motion.frame;
    gw->head.motion.frame = 1.0e9f;
    const int before = TaskCountByName("ExecutePlayerDrawMotionWithAlphaReducing");
    GrothaSpinAfterimage(d, gw);
    EXPECT_EQ(TaskCountByName("ExecutePlayerDrawMotionWithAlphaReducing") - before, 1);
    gw->head.motion.frame = keptFrame;
    for (Task* t = TaskFindByName("ExecutePlayerDrawMotionWithAlphaReducing"); t;
         t = TaskFindByName("ExecutePlayerDrawMotionWithAlphaReducing"))
        TaskRelease(t);
    PlayerModelTbl[170] = saved[0];
    PlayerModelTbl[142] = saved[1];
}

} // namespace
