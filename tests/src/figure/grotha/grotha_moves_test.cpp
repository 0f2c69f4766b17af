// Treasure-hunter moves and drawing: the power flash's veil with its seconds, the sunglasses
// coming down, the pick-up of liftable objects and the toss of action 44, the second gravity set
// of the two-gravity stages, the worn upgrade items drawn at the body's nodes, and the earthquake
// and earth flame leaving a victim that is gone alone.
#include "tests/src/figure/grotha/grotha_fixture.h"
#include "src/stg44_Zintar/stg44.h"

namespace {

TEST_F(GrothaPair, PowerFlashVeilsTheVictimsScreenWithTheSecondsLeft) {
    Both();
    TwoPlayerMode = 1;
    HudShown = 0; // a frame that draws a number draws the veil's
    auto veiled = [&] {
        DigitsDrawLast = {};
        Frame();
        return DigitsDrawLast.colour == 0xFF8080FFu && DigitsDrawLast.y == 224.0f;
    };
    // Player 2 flashes player 1, whose screen is drawn: veiled from the move's frame 20 on.
    PowerFlashMoveStart(PlayerData1Tbl[1], GrothaWorkOf(1));
    Task* t = TaskFindByName("Grotha2PPowerFlashMan");
    ASSERT_NE(t, nullptr);
    ASSERT_GE(Until(400, [&] { return MoveFrames(t) == 19; }), 0);
    EXPECT_FALSE(veiled());
    struct Case {
        u16 frames;
        u32 seconds;
        f32 x;
    };
    for (const Case c : {Case{20, 10, 128.0f}, Case{590, 1, 96.0f}}) {
        SCOPED_TRACE(c.frames);
        reinterpret_cast<u16*>(t->work16)[1] = c.frames;
        ASSERT_TRUE(veiled());
        EXPECT_EQ(DigitsDrawLast.value, c.seconds);
        EXPECT_FLOAT_EQ(DigitsDrawLast.x, c.x);
        EXPECT_FLOAT_EQ(DigitsDrawLast.scale, 2.0f);
    }
    TaskRelease(t);
    HudShown = 1;
}

// A power flash on an opponent driven by the computer (player 2 of a one-player battle, whose pad
// the stage keeps off) leaves that pad off when it ends, before or after its frame 20; the pad of
// a person it took is given back (the tests above).
TEST_F(GrothaPair, PowerFlashLeavesAPadItDidNotTakeOff) {
    Both();
    for (const u16 end : {10, 30}) {
        SCOPED_TRACE(end);
        PlayerPadOn[1] = 0;
        PowerFlashMoveStart(PlayerData1Tbl[0], GrothaWorkOf(0));
        Task* t = TaskFindByName("Grotha2PPowerFlashMan");
        ASSERT_NE(t, nullptr);
        ASSERT_GE(Until(400, [&] { return MoveFrames(t) == end; }), 0);
        TaskRelease(t);
        EXPECT_EQ(PowerFlashTask[0], nullptr);
        EXPECT_EQ(PlayerPadOn[1], 0);
    }
    PlayerPadOn[1] = 1;
}

// A victim that is gone is left alone: the earthquake and the earth flame see it missing in the
// frame loop and end without touching it, and moves still running when the session ends (the
// players are freed before them) end the same way.
TEST_F(GrothaPair, MovesLeaveAGoneVictimAlone) {
    Both();
    TwoPlayerMode = 1;
    GameFrameCount = 100;
    CameraScreens[1].shakeState = 0;
    EarthquakeMoveStart(PlayerData1Tbl[0], nullptr, GrothaWorkOf(0));
    EarthFlameMoveStart(PlayerData1Tbl[0], GrothaWorkOf(0));
    ASSERT_NE(TaskFindByName("Grotha2PEarthquakeMan"), nullptr);
    ASSERT_NE(TaskFindByName("Grotha2PEarthflameMan"), nullptr);
    TaskRelease(PlayerTaskTbl[1]);
    ASSERT_EQ(PlayerWorkTbl[1], nullptr);
    // (The moves count once the user's pose has ended.)
    ASSERT_GE(Until(400,
                    [] {
                        return !TaskFindByName("Grotha2PEarthquakeMan") &&
                               !TaskFindByName("Grotha2PEarthflameMan");
                    }),
              0);
    Frame(); // the retired moves are released: their ends find no victim
    EXPECT_EQ(CameraScreens[1].shakeState, 0);
    // Again with the victim there when the session ends.
    CreateGrotha(1);
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    EarthquakeMoveStart(PlayerData1Tbl[0], nullptr, GrothaWorkOf(0));
    EarthFlameMoveStart(PlayerData1Tbl[0], GrothaWorkOf(0));
    Frame();
    ASSERT_NE(TaskFindByName("Grotha2PEarthflameMan"), nullptr);
}

// A restart while the earthquake counts (the pause menu's restart releases the stage's task levels
// and puts the players back): the quake does not strike the victim in its new life, which keeps
// its control.
TEST_F(GrothaPair, ARestartCancelsAWaitingEarthquake) {
    Both();
    TwoPlayerMode = 1;
    GameFrameCount = 100;
    CameraScreens[1].shakeState = 0;
    PlayerWorkTbl[1]->noCtrl = 0;
    EarthquakeMoveStart(PlayerData1Tbl[0], nullptr, GrothaWorkOf(0));
    ASSERT_NE(TaskFindByName("Grotha2PEarthquakeMan"), nullptr);
    RestartPrep();
    EXPECT_EQ(TaskFindByName("Grotha2PEarthquakeMan"), nullptr);
    EXPECT_EQ(PlayerWorkTbl[1]->noCtrl, 0);
    EXPECT_EQ(CameraScreens[1].shakeState, 0);
    TwoPlayerMode = 0;
}

// The sunglasses move: the glasses start to come down in the task's 32nd frame, 0x400 a frame, and
// the wearer's mask bit is set in its 39th; a jump ends the move and raises them again.
TEST_F(Grotha, SunglassesComeDownAndSetTheMask) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    gw->shadesAngle = 0;
    GrothaSunglassesStart(d, gw);
    EXPECT_EQ(d->action, 53);
    EXPECT_EQ(gw->head.motion.request, 135);
    Task* t = TaskFindByName("GrothaSunglassesMan");
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 31; i++)
        Frame();
    EXPECT_EQ(gw->shadesAngle, 0);
    Frame();
    EXPECT_EQ(gw->shadesAngle, 0x400);
    for (int i = 0; i < 6; i++)
        Frame();
    EXPECT_EQ(gw->shadesAngle, 0x1C00);
    EXPECT_EQ(SunglassesMask & 1, 0);
    Frame();
    EXPECT_EQ(gw->shadesAngle, 0x2000);
    EXPECT_EQ(SunglassesMask & 1, 1);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    EXPECT_EQ(TaskFindByName("GrothaSunglassesMan"), nullptr);
    EXPECT_EQ(SunglassesMask & 1, 0);
    EXPECT_EQ(gw->shadesAngle, 0);
}

// A liftable object touched in front goes into the hands: a kind-10 object by the lift of action
// 19 from motion frame 2, a kind-14 one by the seated pick-up of action 49 in motion 79, which
// makes it kind 10. Then, in the frame loop, action 44 tosses it forward.
TEST_F(Grotha, PicksUpObjectsAndTossesThem) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    PlayerWork* pw = &gw->head;
    TaskWork64* w = PlayerTaskTbl[0]->work64;
    struct Case {
        u8 kind, action;
        s16 motion;
        f32 frame;
        bool grips;
        u16 objBits;
    };
    const Case cases[] = {
        {10, 19, 31, 1.9f, false, 0}, {10, 19, 31, 2.0f, true, 0x8000}, {14, 49, 79, 0.0f, true, 0x8200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.kind << " " << c.frame);
        ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
        d->ang[1] = 0;
        Task* obj = CarryObjectCreate(c.kind, {d->pos.x + 5.0f, d->pos.y, d->pos.z});
        ASSERT_NE(obj, nullptr);
        Frame(); // the collision pass: the body touches the object's side
        ASSERT_EQ(d->colli->flags & (COLLI_HIT | COLLI_SIDE), COLLI_HIT | COLLI_SIDE);
        d->action = c.action;
        pw->motion.cur = c.motion;
        pw->motion.frame = c.frame;
        if (c.action == 19)
            GrothaOrbitIdle(d, w, gw);
        else
            GrothaOrbitPickUp(d, w, gw);
        EXPECT_EQ(d->action, c.grips ? 21 : c.action);
        EXPECT_EQ(pw->held, c.grips ? obj : nullptr);
        if (!c.grips) {
            pw->contact = nullptr;
            PlayerSetStand(d, pw);
            TaskRelease(obj);
            continue;
        }
        EXPECT_EQ(obj->data1->status & c.objBits, c.objBits);
        EXPECT_EQ(obj->data1->kind, 10);
        Frame();
        ASSERT_EQ(pw->held, obj); // it stays in the hands
        // Action 44 tosses it forward with (2, 0.8, 0) of the player's frame from motion frame 7.
        d->action = 44; // as the action window starts it: the motion already taken up
        pw->motion.request = pw->motion.cur = 73;
        pw->motion.frame = 0.0f;
        ASSERT_GE(Until(60, [&] { return (d->status & PLST_HOLDING) == 0; }), 7);
        EXPECT_EQ(pw->held, nullptr);
        const KZS_VECTOR& v = PlayerMove(obj->work64)->velocity;
        EXPECT_NEAR(v.y, 0.8f, 1e-4f);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 2.0f, 1e-4f);
        EXPECT_FALSE(obj->data1->status & 0x8000);
        TaskRelease(obj);
        pw->contact = nullptr;
        Frame();
    }
}

// On the stages with two gravities the second player runs its frame in the second set; the
// world's set is in place after every frame.
class GrothaGravity : public Grotha {
  protected:
    void Prepare() override {
        Grotha::Prepare();
        stage.stage = 44;
        // Stage 44 sets each player's gravity from its gravity sources: one above and beside the
        // second player pulls it upward, the first player is out of its reach.
        stage.objectList = &Stage44Objects;
        stage.setObjects = {{0, {0, 0, 0}, {200.0f, 300.0f, 0.0f}, {220.0f, 0.0f, 0.0f}, "GRAV_SW"}};
    }
    void TearDown() override {
        GravityDir2 = {0.0f, -1.0f, 0.0f};
        Grotha::TearDown();
    }
};

TEST_F(GrothaGravity, SecondPlayerFallsByTheSecondSet) {
    ASSERT_TRUE(StartAndPlay(44, 4, kMission));
    CreateGrotha(1);
    TaskData1* one = PlayerData1Tbl[0];
    TaskData1* two = PlayerData1Tbl[1];
    ASSERT_NE(two, nullptr);
    for (TaskData1* d : {one, two}) {
        d->pos = {d == one ? 0.0f : 100.0f, 100.0f, 0.0f};
        d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
        d->action = 10;
    }
    for (int i = 0; i < 10; i++) {
        Frame();
        EXPECT_FLOAT_EQ(GravityDir.y, -1.0f);
    }
    EXPECT_LT(one->pos.y, 100.0f);
    EXPECT_GT(two->pos.y, 100.0f);
}

// The hunter's worn items drawn by his display at the node matrices the body leaves: each item is a
// probe model whose one vertex lands in the work buffer at its own index, at the point where it
// was drawn.
class GrothaItems : public Grotha {
  protected:
    void TearDown() override {
        std::memcpy(PlayerModelTbl, saved_, sizeof(saved_));
        Grotha::TearDown();
    }
    void FakeModels() {
        std::memcpy(saved_, PlayerModelTbl, sizeof(saved_));
        for (auto& n : nodes_)
            n = {}, n.scale[0] = n.scale[1] = n.scale[2] = 1.0f;
        // The body: a root with four marked children.
        const s16 marks[4] = {152, 153, 160, 167};
        const f32 at[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, 3, 0}};
        for (int i = 0; i < 4; i++) {
            KZS_OBJECT& n = nodes_[1 + i];
            std::memcpy(n.pos, at[i], sizeof(at[i]));
            n.sibling = i < 3 ? &nodes_[2 + i] : nullptr;
            PlayerModelTbl[marks[i]].model = &n;
        }
        nodes_[0].child = &nodes_[1];
        PlayerModelTbl[142].model = &nodes_[0];
        // The items: 162-165 and 168 drawn in place; 161 a root whose child is the glasses, half a
        // unit above it.
        const s16 items[6] = {162, 163, 164, 165, 168, 161};
        for (int i = 0; i < 6; i++) {
            probes_[i] = {(5u << 16) | 35, (1u << 16) | (u32)items[i], 0, 0, 0, 0xFFFFFFFFu, 0xFF};
            if (items[i] == 161) { // the glasses' point one unit along their x axis
                const f32 one = 1.0f;
                std::memcpy(&probes_[i][2], &one, sizeof(one));
            }
            models_[i] = {probes_[i].data(), nullptr, {0, 0, 0}, 0.0f};
            KZS_OBJECT& n = nodes_[5 + i];
            n.evalFlags = 7;
            n.model = &models_[i];
            PlayerModelTbl[items[i]].model = &n;
        }
        KZS_OBJECT& shades = nodes_[10];
        nodes_[11] = {};
        nodes_[11].child = &shades;
        shades.evalFlags = 0;
        shades.pos[1] = 0.5f;
        PlayerModelTbl[161].model = &nodes_[11];
    }
    // Draws the hunter; which items were drawn (by model number) and where.
    std::vector<int> Draw(u32 upgrades, s16 motion, KZS_VECTOR* shadesAt = nullptr,
                          KZS_VECTOR* slot1 = nullptr) {
        if (!KzVertexWork) kzChunkWorkInit();
        const int items[6] = {161, 162, 163, 164, 165, 168};
        for (int i : items)
            KzVertexWork[i].pos[0] = 1e9f;
        PlayerWork* pw = PlayerWorkTbl[0];
        pw->upgrades = upgrades;
        pw->motion.cur = motion;
        PlayerData1Tbl[0]->timer = 0;
        kzInitMatrixStack();
        GrothaDisplay(PlayerTaskTbl[0]);
        std::vector<int> drawn;
        for (int i : items)
            if (KzVertexWork[i].pos[0] != 1e9f) drawn.push_back(i);
        auto at = [](int i) {
            return KZS_VECTOR{KzVertexWork[i].pos[0], KzVertexWork[i].pos[1], KzVertexWork[i].pos[2]};
        };
        if (shadesAt) *shadesAt = at(161);
        if (slot1) *slot1 = at(162);
        return drawn;
    }

    PlayerModelSlot saved_[PLAYER_MODEL_MAX];
    KZS_OBJECT nodes_[12];
    KZS_CHUNK_MODEL models_[6];
    std::vector<u32> probes_[6];
};

TEST_F(GrothaItems, UpgradeItemsAtTheBodysNodes) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    FakeModels();
    struct Case {
        u32 upgrades;
        s16 motion;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {0, 0, {}},
        {0x400, 0, {162, 163}},
        {0x1000, 0, {164, 165}},
        {0x2000, 0, {168}},
        {0x800, 0, {161}},
        {0x400 | 0x1000 | 0x2000 | 0x800, 0, {161, 162, 163, 164, 165, 168}},
        {0x400 | 0x800, 30, {}}, // no items in motion 30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.upgrades << " " << std::dec << c.motion);
        EXPECT_EQ(Draw(c.upgrades, c.motion), c.drawn);
    }
    // The first glove sits at the first fist (slot 1 is the node of nodePos[0]); the raised
    // glasses are turned 45 degrees about their own point from the lowered ones.
    GrothaWork* gw = GrothaWorkOf(0);
    KZS_VECTOR shades, glove;
    gw->shadesAngle = 0x2000;
    Draw(0x400 | 0x800, 0, &shades, &glove);
    const KZS_VECTOR& fist = gw->head.nodePos[0];
    EXPECT_NEAR(glove.x, fist.x, 1e-3f);
    EXPECT_NEAR(glove.y, fist.y, 1e-3f);
    EXPECT_NEAR(glove.z, fist.z, 1e-3f);
    const KZS_VECTOR lowered = shades;
    gw->shadesAngle = 0;
    Draw(0x800, 0, &shades);
    const f32 dx = lowered.x - shades.x, dy = lowered.y - shades.y, dz = lowered.z - shades.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f * std::sin(3.14159265f / 8.0f), 1e-3f);
    gw->shadesAngle = 0x2000;
    // On the other player's half of a split screen a body behind the camera or more than 1000
    // in front of it is not drawn; on its own half it is.
    TaskData1* d = PlayerData1Tbl[0];
    const KZS_VECTOR at = d->pos;
    SplitScreen = 1;
    for (f32 z : {50.0f, -1500.0f}) {
        SCOPED_TRACE(z);
        d->pos = {0.0f, 0.0f, z};
        CameraCurScreen = 1;
        EXPECT_EQ(Draw(0x400, 0), (std::vector<int>{}));
        CameraCurScreen = 0;
        EXPECT_EQ(Draw(0x400, 0), (std::vector<int>{162, 163}));
    }
    SplitScreen = 0;
    d->pos = at;
    // A missing item model is not drawn.
    PlayerModelTbl[162].model = nullptr;
    EXPECT_EQ(Draw(0x400, 0), (std::vector<int>{163}));
}

} // namespace
