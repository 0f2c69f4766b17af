// Walker body parts and translucent passes seen in the recording device's draw log: every part
// model of the synthetic model files carries one strip of its own length, so the vertex counts of
// a display's draws name the models it drew. The tables run the four variants' displays over
// their upgrades and entries; the muzzle is taken at the gun barrel; the power gun's barrel heat
// alternates by frame only in the first half turn of its spin; the draw state comes back after
// both passes; the body stands on its shape in action 51 and takes entry 0's model in a cut-scene
// pose; the head (with the eye on it) leans only while the walker runs; and the play frame's draw
// step runs both display slots of the walker task.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/player_action.h"
#include "src/player_file.h"
#include "src/player_request.h"
#include "src/stagelight.h"
#include "tests/src/figure/ewalker/walker_fixture.h"
#include "tests/support/gpu_fixture.h"

namespace {

// A model-file node: entry number, parent entry (-1 a root), place, and whether it draws.
struct Node {
    int32_t number, parent;
    float x, y, z;
    bool draws;
};

// The strip length of each drawing entry, and the entry of each strip length.
struct StripNames {
    std::map<int32_t, int16_t> length;
    std::map<uint32_t, int32_t> entry;
};
StripNames g_names;

std::string ModelFile(const std::vector<Node>& nodes) {
    std::vector<PlayerFileEntry> entries;
    for (const Node& n : nodes) {
        PlayerFileEntry e{n.number};
        e.parent = n.parent;
        e.hasPos = true;
        e.pos[0] = n.x, e.pos[1] = n.y, e.pos[2] = n.z;
        if (n.draws) {
            auto it = g_names.length.find(n.number);
            if (it == g_names.length.end()) {
                const int16_t len = (int16_t)(20 + g_names.length.size());
                it = g_names.length.emplace(n.number, len).first;
                g_names.entry[(uint32_t)len] = n.number;
            }
            e.stripLength = it->second;
        }
        entries.push_back(e);
    }
    return PlayerModelFileBytes(entries);
}

// The villain's walker: a body with its mounts (the walker faces -x), the launcher, gun and
// barrel parts (normal and power; the laser-blast launcher's light after its muzzle), the punch arm with its
// fist, nozzles, cannon, armour, glow, glass, the flame (its first child draws), the barrel heat and the
// stage-27 parts.
std::string ModelE() {
    return ModelFile({{248, -1, 0, 0, 0, true},    {249, 248, -3, 14, 4, false}, {251, 248, 0, 18, 0, false},
                      {256, 248, 3, 22, 0, false}, {261, 248, -4, 12, 2, false}, {250, 248, -2, 13, 0, false},
                      {271, 250, 0, 2, 0, false},   {273, 248, 2, 6, 3, false},  {275, 248, 2, 6, -3, false},  {258, -1, 0, 0, 0, true},
                      {257, 258, -5, 0, 0, false}, {260, -1, 0, 0, 0, true},     {259, 260, -8, 0, 0, false},
                      {290, 260, -9, 0, 0, true},  {266, -1, 0, 0, 0, true},     {265, -1, -5, 0, 0, true},
                      {263, -1, 0, 0, 0, true},    {262, -1, -7, 0, 0, true},    {268, -1, 0, 0, 0, true},
                      {269, 268, -2, 0, 0, false}, {274, -1, 0, 0, 0, true},     {276, -1, 0, 0, 0, true},
                      {287, -1, 0, 0, 0, true},    {278, -1, 0, 0, 0, true},     {291, -1, 0, 0, 0, true},
                      {462, -1, 0, 0, 0, true},    {283, -1, 0, 0, 0, false},    {289, 283, 0, -1, 0, true},
                      {281, -1, 0, 0, 0, true},    {279, -1, 0, 0, 0, true},     {282, -1, 0, 0, 0, true},
                      {280, -1, 0, 0, 0, true},    {284, -1, 0, 0, 0, true},     {285, -1, 0, 0, 0, true},
                      {286, -1, 0, 0, 0, true}});
}

// The fox's walker: body, mounts, launchers, the two guns (the power gun's barrel node inside),
// punch arm, nozzles, glow and the two-node flame.
std::string ModelT() {
    return ModelFile({{293, -1, 0, 0, 0, true},    {294, 293, -3, 14, 4, false}, {296, 293, 0, 18, 0, false},
                      {302, 293, 3, 22, 0, false}, {310, 293, -4, 12, 2, false}, {316, 293, -2, 15, 0, false},
                      {318, 293, 2, 6, 3, false},  {320, 293, 2, 6, -3, false},  {304, -1, 0, 0, 0, true},
                      {303, 304, -5, 0, 0, false}, {306, -1, 0, 0, 0, true},     {305, 306, -8, 0, 0, false},
                      {312, -1, 0, 0, 0, true},    {309, -1, 0, 0, 0, true},     {311, 309, -6, 0, 0, false},
                      {313, -1, 0, 0, 0, true},    {319, -1, 0, 0, 0, true},     {321, -1, 0, 0, 0, true},
                      {325, -1, 0, 0, 0, true},    {317, -1, 0, 0, 0, false},    {322, 317, 0, -1, 0, true},
                      {323, 317, 0, -2, 0, true}});
}

// Walkers C and D: body with the arm mount and its first child (the glass mount), the cockpit
// and nozzles; punch arm, glow, glass and the shared flame.
std::string ModelCD(int32_t body, int32_t arm, int32_t glassMount, int32_t cockpit, int32_t nozzleA,
                    int32_t nozzleB, int32_t punch, int32_t glow, int32_t glass) {
    return ModelFile({{body, -1, 0, 0, 0, true},
                      {arm, body, -3, 14, 4, false},
                      {glassMount, arm, 0, 1, 0, false},
                      {cockpit, body, 0, 18, 0, false},
                      {nozzleA, body, 2, 6, 3, false},
                      {nozzleB, body, 2, 6, -3, false},
                      {punch, -1, 0, 0, 0, true},
                      {glow, -1, 0, 0, 0, true},
                      {glass, -1, 0, 0, 0, true},
                      {283, -1, 0, 0, 0, false},
                      {289, 283, 0, -1, 0, true}});
}

class WalkerParts : public walker_test::Walker {
  protected:
    void Prepare() override {
        gpu = std::make_unique<GpuFixture>();
        pads.input.SetPadConnected(0, true);
        res.Put("EWALKMDL.PRS", ModelE());
        res.Put("TWALKMDL.PRS", ModelT());
        res.Put("CWALKMDL.PRS", ModelCD(450, 442, 456, 444, 453, 454, 451, 458, 460));
        res.Put("DWALKMDL.PRS", ModelCD(473, 465, 478, 467, 476, 477, 474, 481, 461));
        res.Put("EWALKMTN.PRS", PlayerMotionFileForTable(EWalkMotionTable, WalkerMotionCount(DRU_WALKER_ID)));
    }
    void TearDown() override {
        walker_test::Walker::TearDown();
        gpu.reset();
    }
    // The entries drawn by one display routine of player 0's task, in ascending order.
    std::vector<int32_t> Drawn(TaskRoutine Task::*slot) {
        Task* t = PlayerTaskTbl[0];
        const size_t before = gpu->gpu.draws.size();
        kzInitMatrixStack();
        (t->*slot)(t);
        return Since(before);
    }
    std::vector<int32_t> Since(size_t before) {
        std::vector<int32_t> out;
        for (size_t i = before; i < gpu->gpu.draws.size(); i++) {
            auto it = g_names.entry.find(gpu->gpu.draws[i].vertexCount);
            if (it != g_names.entry.end()) out.push_back(it->second);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Player 0 made again as another variant, standing.
    void Variant(WalkerWork* (*create)(s32)) {
        Remake(create);
        d = PlayerData1Tbl[0];
        ww = WalkerWorkOf(0);
        ASSERT_NE(ww, nullptr);
        d->timer = 0;
    }
    // The display state of one case.
    void Set(u32 upgrades, s16 entry, f32 cannon = 0.0f, f32 glow = 0.0f) {
        ww->head.upgrades = upgrades;
        ww->head.motion.cur = entry;
        ww->head.motion.mode = 3;
        ww->cannonFrame = cannon;
        ww->glowLevel2 = glow;
    }

    std::unique_ptr<GpuFixture> gpu;
};

using V = std::vector<int32_t>;

TEST_F(WalkerParts, VillainsWalkerPartsByUpgradeAndEntry) {
    Play();
    d->timer = 0;
    struct Case {
        const char* what;
        u32 upgrades;
        s16 entry;
        f32 cannon, glow;
        V body; // the body display's draws
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, {248, 258, 265, 266}},
        {"power gun", 0x200000, 0, 0, 0, {248, 258, 262, 263}},
        {"laser blast", 0x400000, 0, 0, 0, {248, 260, 265, 266, 290}},
        {"hover", 0x100000, 0, 0, 0, {248, 258, 265, 266, 274, 276}},
        {"armour", 0x800000, 0, 0, 0, {248, 258, 265, 266, 278}},
        {"punch", 0, 128, 0, 0, {248, 258, 265, 266, 268}},
        {"cannon", 0, 0, 3.0f, 0, {248, 258, 265, 266, 287}},
        {"cannon past its end", 0, 0, 50.0f, 0, {248, 258, 265, 266, 287}},
        {"glow", 0, 0, 0, 0.5f, {248, 258, 265, 266, 291}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(c.upgrades, c.entry, c.cannon, c.glow);
        EXPECT_EQ(Drawn(&Task::disp), c.body);
    }
    // While blending the punch arm stays away.
    Set(0, 128);
    ww->head.motion.mode = 2;
    EXPECT_EQ(Drawn(&Task::disp), (V{248, 258, 265, 266}));
    // Missing models are skipped; without the shared motion 130 the cannon stays away.
    KZS_OBJECT* gun = PlayerModelTbl[266].model;
    KZS_MOTION* unfold = PlayerMotionTbl[130].motion;
    ASSERT_NE(unfold, nullptr);
    PlayerModelTbl[266].model = nullptr;
    PlayerMotionTbl[130].motion = nullptr;
    Set(0, 0, 3.0f);
    EXPECT_EQ(Drawn(&Task::disp), (V{248, 258, 265}));
    PlayerModelTbl[266].model = gun;
    PlayerMotionTbl[130].motion = unfold;
    // Blinking: neither the body nor a part, nor the translucent pass.
    Set(0x100000, 127);
    d->timer = 2;
    EXPECT_EQ(Drawn(&Task::disp), V{});
    EXPECT_EQ(Drawn(&Task::disp2), V{});
    d->timer = 0;
    // The translucent pass: the glass always, the flame (first child of 283) at both nozzles
    // while hovering, and the stage-27 parts on stage 27 only.
    EXPECT_EQ(Drawn(&Task::disp), (V{248, 258, 265, 266, 274, 276}));
    EXPECT_EQ(Drawn(&Task::disp2), (V{289, 289, 462}));
    Set(0, 0);
    Drawn(&Task::disp);
    const s16 stageWas = StageNumber;
    StageNumber = 27;
    EXPECT_EQ(Drawn(&Task::disp2), (V{284, 285, 286, 462}));
    StageNumber = stageWas;
    PlayerModelTbl[462].model = nullptr; // a model file without the glass
    EXPECT_EQ(Drawn(&Task::disp2), V{});
}

TEST_F(WalkerParts, OtherVariantsParts) {
    Play();
    struct Case {
        WalkerWork* (*create)(s32);
        u32 upgrades;
        s16 entry;
        f32 glow;
        V body, glass;
    };
    const Case cases[] = {
        {CreateCorvinWalker, 0, 0, 0, {293, 304, 312}, {}},
        {CreateCorvinWalker, 0x1C0, 180, 0.5f, {293, 306, 309, 313, 319, 321, 325}, {}},
        {CreateCorvinWalker, 0x40, 179, 0, {293, 304, 312, 319, 321}, {322, 322, 323, 323}},
        {CreateCWalker, 0, 0, 0, {450}, {460}},
        {CreateCWalker, 0x40, 180, 1.0f, {450, 451, 458}, {460}},
        {CreateCWalker, 0x40, 179, 0, {450}, {289, 289, 460}},
        {CreateDWalker, 0x100000, 180, 0.5f, {473, 474, 481}, {461}},
        {CreateDWalker, 0x100000, 127, 0, {473}, {289, 289, 461}},
    };
    WalkerWork* (*made)(s32) = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (made == c.create ? "" : "new ") << c.upgrades << " entry " << c.entry);
        if (made != c.create) Variant(c.create);
        made = c.create;
        EXPECT_EQ(PlayerTaskTbl[0]->disp2, c.create == CreateCorvinWalker ? WalkerGlowT
                                           : c.create == CreateCWalker    ? WalkerGlowC
                                                                          : WalkerGlowD);
        Set(c.upgrades, c.entry, 0.0f, c.glow);
        EXPECT_EQ(Drawn(&Task::disp), c.body);
        EXPECT_EQ(Drawn(&Task::disp2), c.glass);
    }
}

// The muzzle is the barrel's root: the normal barrel 5 ahead of the gun mount, the power barrel 7
// ahead, pushed back by 1 - cos of the gun's spin (1 at a quarter turn). The fist is taken in the
// punch arm drawn from the arm mount; the salvo points follow the cockpit only while glowing.
TEST_F(WalkerParts, MuzzleFistAndSalvoFromTheParts) {
    Play();
    d->timer = 0;
    auto ahead = [&](const KZS_VECTOR& p) {
        return (p.x - d->pos.x) * kzCos(d->ang[1]) + (p.z - d->pos.z) * kzSin(d->ang[1]);
    };
    struct Case {
        u32 upgrades;
        s32 spin;
        f32 ahead;
    };
    for (const Case c : {Case{0, 0, 9.0f}, Case{0x200000, 0, 11.0f}, Case{0x200000, 0x4000, 10.0f}}) {
        SCOPED_TRACE(c.ahead);
        Set(c.upgrades, 0);
        ww->gunSpin = c.spin;
        Drawn(&Task::disp);
        const KZS_VECTOR p = ww->head.nodePos[WALKER_MUZZLE];
        EXPECT_NEAR(ahead(p), c.ahead, 0.01f);
        EXPECT_NEAR(p.y - d->pos.y, 12.0f, 0.01f);
        EXPECT_NEAR(ahead(ww->head.nodeDir[WALKER_GUN_DIR]), 1.0f, 0.01f);
    }
    ww->gunSpin = 0;
    ww->head.nodePos[WALKER_FIST] = {};
    Set(0, 128);
    Drawn(&Task::disp);
    EXPECT_NEAR(ahead(ww->head.nodePos[WALKER_FIST]), 5.0f, 0.01f);
    EXPECT_NEAR(ww->head.nodePos[WALKER_FIST].y - d->pos.y, 14.0f, 0.01f);
    // The salvo points: kept while the glow is out, refreshed from the cockpit while it glows.
    const KZS_VECTOR far = {1e6f, 1e6f, 1e6f};
    for (KZS_VECTOR& p : ww->salvoPoints)
        p = far;
    Set(0, 0, 0.0f, 0.0f);
    Drawn(&Task::disp);
    EXPECT_EQ(ww->salvoPoints[0].x, far.x);
    Set(0, 0, 0.0f, 1.0f);
    Drawn(&Task::disp);
    EXPECT_NEAR(ww->salvoPoints[0].y - d->pos.y, 18.0f + 6.92f, 0.01f);
    EXPECT_NEAR(ahead(ww->salvoPoints[0]), -14.37f, 0.01f);
}

// The head node turns about x by the body lean in the run action only: the eye 2 above it drops
// to the head's height at a quarter turn.
TEST_F(WalkerParts, HeadLeansOnlyWhileRunning) {
    Play();
    d->timer = 0;
    Set(0, 0);
    struct Case {
        u8 action;
        s32 lean;
        f32 eyeY;
    };
    for (const Case c : {Case{PLACT_RUN, 0x4000, 13.0f}, Case{PLACT_RUN, 0, 15.0f}, Case{0, 0x4000, 15.0f}}) {
        SCOPED_TRACE(testing::Message() << (int)c.action << " " << c.lean);
        d->action = c.action;
        ww->head.lean = c.lean;
        Drawn(&Task::disp);
        EXPECT_NEAR(ww->head.nodePos[WALKER_EYE].y - d->pos.y, c.eyeY, 0.01f);
    }
}

// The power gun's barrel heat: 281 and 279 on odd frames, 282 and 280 on even ones, only while
// the spin is past 0 and short of a half turn, and only with the power gun.
TEST_F(WalkerParts, BarrelHeatAlternatesInTheFirstHalfTurn) {
    Play();
    d->timer = 0;
    struct Case {
        u32 upgrades;
        s32 spin, frame;
        V glass;
    };
    const Case cases[] = {
        {0x200000, 0x1000, 7, {279, 281, 462}},
        {0x200000, 0x1000, 8, {280, 282, 462}},
        {0x200000, 0x7FFF, 9, {279, 281, 462}},
        {0x200000, 0x8000, 9, {462}},
        {0x200000, 0, 8, {462}},
        {0, 0x1000, 7, {462}},
    };
    const s32 frameWas = GameFrameCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.upgrades << " spin " << c.spin << " frame " << c.frame);
        Set(c.upgrades, 0);
        ww->gunSpin = c.spin;
        Drawn(&Task::disp);
        GameFrameCount = c.frame;
        EXPECT_EQ(Drawn(&Task::disp2), c.glass);
    }
    GameFrameCount = frameWas;
}

// Through the play frame: the walker task's body display and translucent pass as the frame's
// draw step runs them, with the hover nozzles and the armour of the upgrades (the body twice: the
// silhouette pass draws it into the player's target without parts).
TEST_F(WalkerParts, PlayFrameDrawsPartsAndGlass) {
    Play();
    EXPECT_EQ(PlayerTaskTbl[0]->disp, WalkerDisplayE);
    EXPECT_EQ(PlayerTaskTbl[0]->disp2, WalkerGlowE);
    ww->head.upgrades = 0x900000;
    ASSERT_GE(Until(10, [&] { return d->timer == 0; }), 0);
    const size_t before = gpu->gpu.draws.size();
    Frame();
    EXPECT_EQ(Since(before), (V{248, 248, 258, 265, 266, 274, 276, 278, 462}));
}

// Whatever the parts and passes change to draw (lighting flags, constant material, strip masks,
// blend, fog) is as before once they are done, also on stage 27 in light mode 3, where the
// villain's walker draws without fog.
TEST_F(WalkerParts, DrawStateComesBackAfterBothPasses) {
    Play();
    d->timer = 0;
    const s16 stageWas = StageNumber;
    const u8 lightWas = StageLightPlayer[0];
    StageLightPlayer[0] = 3;
    KzFogEnable = 1;
    for (s16 stage : {stageWas, (s16)27}) {
        SCOPED_TRACE(stage);
        StageNumber = stage;
        Set(0x700000, 127, 3.0f, 0.5f);
        ww->gunSpin = 0x1000;
        ww->radarSpin = 0x3000;
        const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
        const u32 attribute = kzCurrentTexState->attribute;
        const KzColourF colour = ConstMaterialColour;
        EXPECT_EQ(Drawn(&Task::disp), (V{248, 260, 262, 263, 274, 276, 287, 290, 291}));
        EXPECT_EQ(Drawn(&Task::disp2).size(), stage == 27 ? 8u : 5u);
        EXPECT_EQ(DrawCtrlFlags, flags);
        EXPECT_EQ(StripFlagAndMask, andMask);
        EXPECT_EQ(StripFlagOrMask, orMask);
        EXPECT_EQ(kzCurrentTexState->attribute, attribute);
        EXPECT_EQ(KzFogEnable, 1);
        EXPECT_EQ(std::memcmp(&ConstMaterialColour, &colour, sizeof(colour)), 0);
    }
    StageNumber = stageWas;
    StageLightPlayer[0] = lightWas;
}

// In action 51 the body stands on its collision shape: the centre of shape 0 lowered by half the
// height (21). In a cut-scene pose with a parts record the body is the model of entry 0, with the
// record's parts drawn at its place.
TEST_F(WalkerParts, BodyOnItsShapeAndInACutScenePose) {
    Play();
    d->timer = 0;
    Set(0, 0);
    const u8 actionWas = d->action;
    d->action = 51;
    KZS_VECTOR& centre = d->colli->shapes[0].centre;
    centre = {d->pos.x + 5.0f, d->pos.y + 30.0f, d->pos.z - 2.0f};
    Drawn(&Task::disp);
    const KZS_VECTOR& body = ww->head.nodePos[WALKER_BODY];
    EXPECT_NEAR(body.x, centre.x, 0.01f);
    EXPECT_NEAR(body.y, centre.y - 10.5f + 18.0f, 0.01f);
    EXPECT_NEAR(body.z, centre.z, 0.01f);
    PlayerEventParts parts{};
    parts.group[0].object = PlayerModelTbl[286].model;
    d->action = PLACT_SPECIAL_POSE;
    ww->head.parts = &parts;
    Set(0, 130); // the cannon's own entry, whose model is the cannon
    EXPECT_EQ(Drawn(&Task::disp), (V{248, 258, 265, 266, 286}));
    ww->head.parts = nullptr;
    EXPECT_EQ(Drawn(&Task::disp), V{287}); // no mounts in the cannon: no parts
    d->action = actionWas;
}

} // namespace
