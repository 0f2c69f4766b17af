// Stage 7, the flooded mine, through the program's own path: the water levels that the three
// switches choose, the height under a point, the floating deck within its bounds, the cart that
// an attack breaks and the statue that spits no fire into the water.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_bubble.h"
#include "src/OBJECT/o_switch.h"
#include "src/Kzutil/kzmodel.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/Kzutil/kztexture.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/stg07_coalmine/o_cm_firejizoo.h"
#include "src/stg07_coalmine/o_cm_mine.h"
#include "src/stg07_coalmine/o_cm_mitruck.h"
#include "src/stg07_coalmine/o_cm_props.h"
#include "src/stg07_coalmine/o_cm_ukiasiba.h"
#include "src/stg07_coalmine/stg07.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg25_Yorrik/o_lionhead.h"
#include "src/task.h"
#include "tests/support/made_block.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// The water manager's shown level (the level whose surfaces exist) and its sound timer.
s32 SuimenShownLevel(const Task* task) {
    return task && task->data1 ? task->data1->byte3 : 0;
}
s32 SuimenSoundTimer(const Task* task) {
    return task ? (s32)task->userWord : 0;
}

enum : u16 { T_SWITCH = 5, T_PIC = 36, T_FIRZIZ = 38, T_UKIASIBA = 41, T_MITRUCK = 68 };

class Stage07Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 7;
        stage.setObjects = {{T_SWITCH, {0, 0, 0}, {-900.0f, -20.0f, 900.0f}, {0, 1, 0}},
                            {T_SWITCH, {0, 0, 0}, {-950.0f, -20.0f, 900.0f}, {0, 2, 0}},
                            {T_SWITCH, {0, 0, 0}, {-1000.0f, -20.0f, 900.0f}, {0, 3, 0}},
                            {T_UKIASIBA, {0, 0, 0}, {0.0f, 100.0f, 150.0f}, {0, 30, 0}},
                            {T_MITRUCK, {0, 0, 0}, {0.0f, -20.0f, 80.0f}, {0, 0, 0}},
                            {T_FIRZIZ, {0, 0, 0}, {100.0f, 100.0f, 100.0f}, {0, 0, 0}}};
    }
};

Task* PlacedTask(u16 type) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type) return SetStatusTask(i);
    return nullptr;
}

TEST(Stage07Water, HeightUnderAPointAndRectangleEdges) {
    WaterLevel = 0;
    const struct {
        s32 level;
        KZS_VECTOR p;
        f32 h;
    } cases[] = {
        {0, {0.0f, 0.0f, 0.0f}, 120.0f},
        {0, {269.9f, 0.0f, 0.0f}, 120.0f},
        {0, {270.0f, 0.0f, 0.0f}, WATER_NONE}, // on the edge: outside
        {0, {-550.0f, 0.0f, -140.0f}, 120.007f},
        {1, {0.0f, 0.0f, 0.0f}, -90.0f},
        {2, {0.0f, 500.0f, 0.0f}, -248.0f},
        {2, {5000.0f, 0.0f, 0.0f}, WATER_NONE},
    };
    for (const auto& c : cases) {
        WaterLevel = c.level;
        EXPECT_FLOAT_EQ(WaterSurfaceHeightAt(&c.p), c.h) << c.level << " " << c.p.x;
    }
    WaterLevel = 0;
    KZS_VECTOR centre;
    f32 hx, hz;
    WaterSurfaceBounds(WaterSurfaceTable[2], &centre, &hx, &hz);
    EXPECT_FLOAT_EQ(centre.z, -367.5f);
    EXPECT_FLOAT_EQ(hz, 392.5f);
}

TEST(Stage07Deck, LandingPushesTwentyFiveTimesStanding) {
    EXPECT_FLOAT_EQ(FloatDeckPush(true, DECK_STAND_FRAMES), 0.05f);
    EXPECT_FLOAT_EQ(FloatDeckPush(false, DECK_STAND_FRAMES), 0.002f);
    EXPECT_FLOAT_EQ(FloatDeckPush(false, DECK_STAND_FRAMES - 1), 0.0f);
    // The local frame undoes translate, rotate Z, Y, X.
    const KZS_ANGLE a[3] = {0, 0x4000, 0};
    const KZS_VECTOR origin = {10, 0, 0}, p = {10, 5, 7};
    KZS_VECTOR l;
    WorldToLocalPoint(&l, &p, a, &origin);
    EXPECT_NEAR(l.y, 5.0f, 1e-4f);
    EXPECT_NEAR(l.x * l.x + l.z * l.z, 49.0f, 1e-3f);
}

TEST_F(Stage07Scenario, SwitchesChooseTheLevelDeckBobsCartBreaks) {
    ASSERT_TRUE(StartAndPlay(7, 4));
    EXPECT_EQ(std::memcmp(CurrentMode->name, "STG07   ", 8), 0);
    EXPECT_EQ(HuntHintIndex, Stage07HuntHints);
    EXPECT_EQ(HuntPieceRouteCount, 8);
    ASSERT_GE(Until(20, [] { return SuimenManagerTask && SuimenManagerTask->exec == SuimenManagerExec &&
                                    SuimenManagerTask->child; }),
              0);
    EXPECT_EQ(WaterHeightHook, WaterSurfaceHeightAt);
    Frame();
    EXPECT_EQ(WaterLevel, 0);
    EXPECT_EQ(SwitchFlags[1] & 1, 1); // the manager holds level 0's switch on
    EXPECT_EQ(SwitchFlags[3] & 1, 0);

    // A switch turned off is turned on again the next frame.
    SwitchFlags[1] &= (u8)~1u;
    Frame();
    EXPECT_EQ(SwitchFlags[1] & 1, 1);

    // Player 0 presses switch 3: level 2, switch 1 off, the stop sound timer runs 100 frames.
    SwitchSet(3, true);
    Frame();
    EXPECT_EQ(WaterLevel, 2);
    EXPECT_EQ(SwitchFlags[1] & 1, 0);
    EXPECT_EQ(SwitchFlags[3] & 1, 1);
    EXPECT_EQ(SuimenShownLevel(SuimenManagerTask), 2);
    EXPECT_EQ(SuimenSoundTimer(SuimenManagerTask), WATER_SOUND_FRAMES);
    const KZS_VECTOR centre = {0, 0, 0};
    EXPECT_FLOAT_EQ(WaterSurfaceHeightAt(&centre), -248.0f);
    ASSERT_GE(Until(WATER_SOUND_FRAMES + 2, [] { return SuimenSoundTimer(SuimenManagerTask) == 0; }), 0);

    // With switches 1 and 3 both on at level 1, level 2 is chosen.
    SwitchSet(2, true);
    Frame();
    EXPECT_EQ(WaterLevel, 1);
    SwitchSet(1, true);
    SwitchSet(3, true);
    Frame();
    EXPECT_EQ(WaterLevel, 2);
    EXPECT_EQ(SwitchFlags[1] & 1, 0);

    // The deck stays within SET y +- 30 (70..130): on the low water it rests on its lower bound.
    Task* deck = PlacedTask(T_UKIASIBA);
    ASSERT_NE(deck, nullptr);
    for (int i = 0; i < 20; i++) {
        Frame();
        EXPECT_GE(deck->data1->pos.y, 70.0f - 1e-3f);
        EXPECT_LE(deck->data1->pos.y, 130.0f + 1e-3f);
    }
    EXPECT_NEAR(deck->data1->pos.y, 70.0f, 1e-3f);
    // Back at level 0 it floats on the surface (120), bobbing within its bounds, splashing at
    // most four times after a landing.
    SwitchSet(1, true);
    deck->data1->byte3 = 0;
    for (int i = 0; i < 200; i++) {
        Frame();
        EXPECT_GE(deck->data1->pos.y, 70.0f - 1e-3f);
        EXPECT_LE(deck->data1->pos.y, 130.0f + 1e-3f);
        EXPECT_LE(deck->data1->byte3, DECK_SPLASHES);
    }
    EXPECT_GT(deck->data1->pos.y, 110.0f);
    EXPECT_LT(deck->data1->pos.y, 120.0f);

    // The statue stands with its mouth under the level-0 water: no fireballs.
    EXPECT_EQ(TaskFindByName("JizooFireExec"), nullptr);

    // The cart: a touch does nothing, an attack gives 20 points and retires it.
    Task* cart = PlacedTask(T_MITRUCK);
    ASSERT_NE(cart, nullptr);
    ASSERT_EQ(cart->exec, MineCartExec);
    PlayerData1Tbl[0]->action = 1;
    cart->data1->colli->flags |= 1;
    cart->data1->colli->hits[0] = {0, 0, 0, PlayerTaskTbl[0]};
    cart->data1->colli->hits[1].otherShape = 255;
    MineCartExec(cart);
    EXPECT_EQ(cart->data1->byte3, 0);
    Task attacker{};
    TaskData1 attackerData{};
    attackerData.kind = 6; // counts as an attack
    attacker.data1 = &attackerData;
    const s32 score = Score;
    cart->data1->colli->flags |= 1;
    cart->data1->colli->hits[0] = {0, 0, 0, &attacker};
    cart->data1->colli->hits[1].otherShape = 255;
    MineCartExec(cart);
    EXPECT_EQ(cart->data1->byte3, 1);
    EXPECT_EQ(Score - score, MINECART_POINTS);
    ASSERT_GE(Until(10, [] { return PlacedTask(T_MITRUCK) == nullptr; }), 0);
    EXPECT_EQ(Score - score, MINECART_POINTS);

    // Leaving the stage releases the water manager and takes the hook back.
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(SuimenManagerTask, nullptr);
    EXPECT_EQ(WaterHeightHook, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, -1);
}

class Stage07Cart : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 7;
        stage.setObjects = {{T_MITRUCK, {0, 0, 0}, {0.0f, -20.0f, 80.0f}, {0, 0, 0}}};
    }
};

// A cart that has begun to break ends for good even when every player leaves its clip distance
// in those frames: it neither comes back whole nor scores again.
TEST_F(Stage07Cart, ACartBreakingWhileThePlayerLeavesStaysGone) {
    ASSERT_TRUE(StartAndPlay(7, 0));
    Task* cart = nullptr;
    ASSERT_GE(Until(5, [&] { return (cart = PlacedTask(T_MITRUCK)) != nullptr && cart->exec == MineCartExec; }), 0);
    Task attacker{};
    TaskData1 attackerData{};
    attackerData.kind = 6; // counts as an attack
    attacker.data1 = &attackerData;
    const s32 score = Score;
    cart->data1->colli->flags |= 1;
    cart->data1->colli->hits[0] = {0, 0, 0, &attacker};
    cart->data1->colli->hits[1].otherShape = 255;
    MineCartExec(cart);
    ASSERT_EQ(cart->data1->byte3, 1);
    PlayerSetPosition(0, 5000.0f, -20.0f, 5000.0f);
    Until(10, [] { return false; });
    PlayerSetPosition(0, 0.0f, -20.0f, 0.0f);
    Until(10, [] { return false; });
    EXPECT_EQ(PlacedTask(T_MITRUCK), nullptr);
    EXPECT_EQ(Score - score, MINECART_POINTS);
}

class Stage07Pickaxe : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 7;
        stage.setObjects = {{T_PIC, {0, 0, 0}, {0.0f, -20.0f, 40.0f}, {0, 0, 0}}};
    }
};

// A pickaxe whose physics block could not be made stays on the collision lists while it lies
// free (so that a player can still touch and lift it) and leaves them while it is carried.
TEST_F(Stage07Pickaxe, WithoutItsPhysicsBlockItStaysOnTheCollisionListsWhileFree) {
    ASSERT_TRUE(StartAndPlay(7, 0));
    Task* pic = nullptr;
    ASSERT_GE(Until(5, [&] { return (pic = PlacedTask(T_PIC)) != nullptr && pic->exec == HoldableAnimalExec; }), 0);
    ASSERT_NE(pic->data1->colli, nullptr);
    ComObjPhysFree(pic); // as after a failed allocation
    const KZS_VECTOR at = pic->data1->pos;
    const u32 kind = pic->data1->colli->kind;
    auto listed = [&] {
        const ColliFrameList& list = ColliFrameLists[kind];
        for (u32 i = 0; i < list.count; i++)
            if (list.tasks[i] == pic) return true;
        return false;
    };
    struct Case {
        bool carried;
        bool enlisted;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        Frame(); // the frame's pass empties the lists
        ASSERT_EQ(PlacedTask(T_PIC), pic);
        ASSERT_FALSE(listed());
        if (c.carried)
            pic->data1->status |= 0x8000;
        else
            pic->data1->status &= (u16)~0x8000;
        pic->exec(pic);
        EXPECT_EQ(listed(), c.enlisted) << "carried " << c.carried;
        EXPECT_EQ(pic->data1->pos.y, at.y) << "no physics: it does not move";
    }
}

TEST_F(Stage07Scenario, TheFirstFramesOfAStageForceLevelZero) {
    ASSERT_TRUE(StartAndPlay(7, 4));
    ASSERT_GE(Until(20, [] { return SuimenManagerTask && SuimenManagerTask->exec == SuimenManagerExec; }), 0);
    WaterLevel = 2;
    const s32 frames = GameFrameCount;
    GameFrameCount = 0;
    SuimenManagerExec(SuimenManagerTask);
    EXPECT_EQ(WaterLevel, 0);
    EXPECT_EQ(SuimenShownLevel(SuimenManagerTask), 0);
    GameFrameCount = frames;
}

TEST_F(Stage07Scenario, AStatueWhoseHeadRecoversUnderWaterStaysSilent) {
    ASSERT_TRUE(StartAndPlay(7, 4));
    ASSERT_GE(Until(20, [] { return WaterHeightHook == WaterSurfaceHeightAt; }), 0);
    Task* statue = PlacedTask(T_FIRZIZ);
    ASSERT_NE(statue, nullptr);
    ASSERT_EQ(statue->exec, Stg07StatueExec);
    JizooWork* w = FireJizooWorkOf(statue);
    // Its foot at 100 with the water at 120: the head's recovery ends below 0 and stays there.
    w->hold = 0;
    w->headPush = 0.25f;
    statue->data1->action = JIZOO_RESTING;
    for (int i = 0; i < 30; i++) Stg07StatueExec(statue);
    EXPECT_LT(w->headPush, 0.0f);
    EXPECT_NE(statue->data1->action, JIZOO_FIRING);
    // With the water low (level 2 at -248) the next hit's recovery wakes it.
    WaterLevel = 2;
    statue->data1->status |= 4;
    Stg07StatueExec(statue);
    w->hold = 0;
    for (int i = 0; i < 15; i++) Stg07StatueExec(statue);
    EXPECT_EQ(w->headPush, 0.0f);
    EXPECT_EQ(statue->data1->action, JIZOO_FIRING);
    WaterLevel = 0;
    // Firing, jaw open, with its mouth under the water: the fire sound, and no fireball.
    w->jaw = JIZOO_JAW_OPEN;
    statue->data1->byte3 = 0;
    statue->data1->ang[2] = 0; // a fireball every frame
    Stg07StatueExec(statue);
    EXPECT_GE(SeFind(statue, 4), 0);
    EXPECT_EQ(TaskFindByName("JizooFireExec"), nullptr);
}

TEST(Stage07Board, FaceIsTheParameterModThree) {
    const struct {
        f32 param;
        s32 face;
    } cases[] = {{0.0f, 0},      {3.0f, 0},       {-3.0f, 0},      {1.0f, 1},
                 {-1.0f, 1},     {5.9f, 2},       {-7.0f, 1},
                 // The integer part is cut to 16 bits before the face is chosen: 65537 -> 1,
                 // 4e9 -> 10240 (4e9 - 61035 x 65536) -> 1, past the integers of 32 bits too.
                 {65537.0f, 1},  {-65537.0f, 1},  {4.0e9f, 1},     {-4.0e9f, 1},
                 // No number or infinite: the first face.
                 {NAN, 0},       {INFINITY, 0},   {-INFINITY, 0}};
    for (const auto& c : cases) EXPECT_EQ(MineBoardFace(c.param), c.face) << c.param;
}

// The object archive (names in its header) reaches the lists the stage's objects draw with by
// name, letter case aside (a truck's, a lift's, a floating step's); a name the archive lacks stays
// unbound. The stage's free unbinds them all.
class Stage07Textures : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 7;
        stage.stageArchives = false; // the object archive is the stage's only one
        const std::vector<uint8_t> archive =
            PrsEncode(TextureArchiveNamed({Name(MinePropTextureLists[0]), "other", Name(MineTextureLists[1]),
                                           Name(FloatStepTextureLists[0])},
                                          900));
        res.Put("objtex_stg07.PRS", std::string(archive.begin(), archive.end()));
    }
    // The first entry's name of a list, in capitals.
    static std::string Name(const KZS_TEXTURE_LIST* list) {
        std::string n = list->entries[0].name;
        for (char& ch : n)
            if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
        return n;
    }
    FakeTextureSlots slots;
};

TEST_F(Stage07Textures, TheObjectArchiveBindsTheObjectsOwnListsByName) {
    ASSERT_TRUE(StartAndPlay(7, 4));
    const struct {
        const KZS_TEXTURE_NAME* entry;
        s32 id; // -1: unbound
    } cases[] = {
        {&MinePropTextureLists[0]->entries[0], 900},
        {&MineTextureLists[1]->entries[0], 902},
        {&FloatStepTextureLists[0]->entries[0], 903},
        {&SuimenTextureLists[0]->entries[0], -1},
    };
    for (const auto& c : cases) {
        if (c.id < 0) {
            EXPECT_EQ(c.entry->slot, nullptr) << c.entry->name;
            continue;
        }
        ASSERT_NE(c.entry->slot, nullptr) << c.entry->name;
        EXPECT_EQ(c.entry->slot->surface->id, c.id) << c.entry->name;
    }
    StageLeave();
    for (const auto& c : cases)
        EXPECT_EQ(c.entry->slot, nullptr) << c.entry->name;
}

class Stage07Machinery : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 7;
        stage.setObjects = {{52, {0, 0, 0}, {0.0f, -20.0f, 200.0f}, {0, 0, 0}},  // MITOOL
                            {50, {0, 0, 0}, {100.0f, -20.0f, 200.0f}, {0, 0, 0}},  // MIKILN
                            {67, {0, 0, 0}, {-100.0f, -20.0f, 200.0f}, {0, 0, 0}}, // MIZUKUSA
                            {56, {0, 0, 0}, {-150.0f, -20.0f, 200.0f}, {0, 0, 0}}, // MILUMP
                            {36, {0, 0, 0x25}, {-200.0f, -20.0f, 200.0f}, {0, 0, 0}}, // PIC
                            {57, {0, 0, 0}, {-250.0f, -20.0f, 200.0f}, {0, 0, 0}}}; // MIFENCE
    }
};

TEST_F(Stage07Machinery, WheelShoveDrainsIntoTheSpinAndKilnOpensOnlyToTheStrike) {
    ASSERT_TRUE(StartAndPlay(7, 4));
    Task* wheel = PlacedTask(52);
    Task* kiln = PlacedTask(50);
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(kiln, nullptr);
    ASSERT_EQ(wheel->exec, MineWheelExec);
    ASSERT_NE(wheel->child, nullptr);

    // A shove of 0.02 passes 0.008, 0.008, 0.004 into the spin, which decays by 0.988.
    MineWheelRecord* r = MineWheelRecordOf(wheel);
    r->shove = 0.02f;
    MineWheelSpinSet(wheel, 0.0f);
    GameRandomHook = [] { return 30000; }; // no fresh shove once it has drained
    f32 spin = 0.0f;
    const f32 parts[4] = {0.008f, 0.008f, 0.004f, 0.0f};
    for (f32 t : parts) {
        MineWheelExec(wheel);
        spin = (spin + t) * 0.988f;
        EXPECT_NEAR(MineWheelSpin(wheel), spin, 1e-6f);
    }
    GameRandomHook = nullptr;

    // The kiln: a strike outside actions 71..76 leaves it shut; the hunter's strike opens it.
    TaskData1* k = kiln->data1;
    auto hitBy = [&](u8 action) {
        PlayerData1Tbl[0]->action = action;
        k->colli->hits[0] = {0, 0, 0, PlayerTaskTbl[0]};
        k->colli->hits[1].otherShape = 255;
        k->status |= 4;
        KilnExec(kiln);
    };
    hitBy(1);
    EXPECT_EQ(k->index, KILN_CLOSED);
    hitBy(73);
    EXPECT_EQ(k->index, KILN_DELAY);
    int frames = 0;
    while (k->index == KILN_DELAY && frames < 20) {
        KilnExec(kiln);
        frames++;
    }
    EXPECT_EQ(frames, 9); // the door shape goes nine frames after the strike
    EXPECT_NE(k->colli->shapes[0].attr & 0x10u, 0u);
    for (int i = 0; i < 100; i++) KilnExec(kiln);
    EXPECT_EQ((u16)k->timer, KILN_DOOR_OPEN);

    // The props run: the weed waves between frames 0 and 7, the lamp and fence enlist, the
    // pickaxe keeps its animal setting.
    Task* weed = PlacedTask(67);
    ASSERT_NE(weed, nullptr);
    ASSERT_EQ(weed->exec, WaterWeedExec);
    f32 lo = 8.0f, hi = -1.0f;
    for (int i = 0; i < 120; i++) {
        Frame();
        lo = std::fmin(lo, WaterWeedFrame(weed));
        hi = std::fmax(hi, WaterWeedFrame(weed));
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 7.0f);
    EXPECT_EQ(PlacedTask(56)->exec, MineLampExec);
    // The lamp's flame burns at the flame point of the lamp's tree (its first child).
    const auto* lampTree = static_cast<const KZS_OBJECT*>(GetDataExport("meshobject_stg07_milump"));
    ASSERT_NE(lampTree, nullptr);
    ASSERT_NE(lampTree->child, nullptr);
    const KZS_VECTOR flame = MineLampFlamePoint();
    EXPECT_FLOAT_EQ(flame.x, lampTree->pos[0] + lampTree->child->pos[0]);
    EXPECT_FLOAT_EQ(flame.y, lampTree->pos[1] + lampTree->child->pos[1]);
    EXPECT_FLOAT_EQ(flame.z, lampTree->pos[2] + lampTree->child->pos[2]);
    ASSERT_NE(PlacedTask(36), nullptr);
    EXPECT_EQ(PlacedTask(36)->data1->byte3, 0x25);
    EXPECT_EQ(PlacedTask(57)->exec, PropCullExec);
}


// The pieces, board, wheel (and its part), fan, kiln and cart stand on the data module's land templates
// by name, each registered once at its own place; the board's face model shows face 5 mod 3.
class Stage07MineLand : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 7;
        const u16 types[] = {63, 54, 53, 64, 71, 62, 52, 42, 50, 68};
        f32 x = -400.0f;
        for (u16 t : types) {
            stage.setObjects.push_back({t, {0, 0, 0}, {x, -20.0f, 200.0f}, {t == 62 ? 5.0f : 0.0f, 0, 0}});
            x += 100.0f;
        }
    }
};

TEST_F(Stage07MineLand, EachKindStandsOnItsNamedTemplate) {
    ASSERT_TRUE(StartAndPlay(7, 4));
    const struct {
        u16 type;
        const char* land;
        bool child; // the wheel's part, a child task of the placed wheel
    } cases[] = {{63, "object_stg07_cl_mine_frame", false},   {54, "object_stg07_cl_mine_lift", false},
                 {53, "object_stg07_cl_mine_bar", false},     {64, "object_stg07_cl_mine_wood", false},
                 {71, "object_stg07_cl_mine_woody", false},   {62, "object_stg07_cl_mine_board", false},
                 {52, "object_stg07_cl_mine_wheelbase", false}, {52, "object_stg07_cl_mine_wheel", true},
                 {42, "object_stg07_cl_mine_fan", false},     {50, "object_stg07_cl_kiln", false},
                 {68, "object_stg07_cl_mitruck", false}};
    for (const auto& c : cases) {
        const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport(c.land));
        ASSERT_NE(land, nullptr) << c.land;
        ASSERT_NE(land->model, nullptr) << c.land;
        Task* t = PlacedTask(c.type);
        ASSERT_NE(t, nullptr) << c.land;
        if (c.child) t = t->child;
        ASSERT_NE(t, nullptr) << c.land;
        s32 found = 0;
        for (s32 k = 0; k < DynColliCount; k++) {
            const KZS_OBJECT* o = DynColliList[k].object;
            if (!o || o->model != land->model || DynColliList[k].owner != t) continue;
            found++;
            EXPECT_FLOAT_EQ(o->pos[0], t->data1->pos.x + land->pos[0]) << c.land;
            EXPECT_EQ(o->evalFlags & 3u, 0u) << c.land;
        }
        EXPECT_EQ(found, 1) << c.land;
    }

    // The board's face: the first material's texture number, its top two bits kept.
    auto* faceTree = static_cast<KZS_OBJECT*>(GetDataExport("object_stg07_mine_face"));
    ASSERT_NE(faceTree, nullptr);
    auto* face = static_cast<KZS_CHUNK_MODEL*>(faceTree->model);
    ASSERT_NE(face, nullptr);
    u16 list[] = {0x0001, 0x0008, 0xC000, 0x0009, 0x0003, 0x00FF};
    const MadeBlock lent(list, sizeof list); // lent to a model of the data module
    void* kept = face->polygonChunks;
    face->polygonChunks = list;
    PlacedTask(62)->disp(PlacedTask(62));
    face->polygonChunks = kept;
    EXPECT_EQ(list[2], 0xC002);
}

} // namespace

// A template whose model word leads outside the data module gives its kind no land: the node keeps
// no model and nothing is registered, for each kind and the wheel's part alike.
TEST_F(Stage07MineLand, AKindWhoseTemplateModelLiesOutsideTheDataHasNoLand) {
    ASSERT_TRUE(StartAndPlay(7, 4));
    const struct {
        TaskRoutine create;
        const char* land;
    } cases[] = {{MineLiftCreate, "object_stg07_cl_mine_lift"},   {MineBoardCreate, "object_stg07_cl_mine_board"},
                 {MineWheelCreate, "object_stg07_cl_mine_wheelbase"}, {MineFanCreate, "object_stg07_cl_mine_fan"},
                 {KilnCreate, "object_stg07_cl_kiln"}};
    auto* part = static_cast<KZS_OBJECT*>(GetDataExport("object_stg07_cl_mine_wheel"));
    ASSERT_TRUE(part && part->model);
    LandColliModel outsideParts = *static_cast<const LandColliModel*>(part->model);
    void* const partModel = part->model;
    part->model = &outsideParts;
    for (const auto& c : cases) {
        auto* land = static_cast<KZS_OBJECT*>(GetDataExport(c.land));
        ASSERT_TRUE(land && land->model) << c.land;
        LandColliModel outside = *static_cast<const LandColliModel*>(land->model); // a copy in the test's frame
        void* const kept = land->model;
        land->model = &outside;
        Task* t = TaskSpawn(TASK_DATA1, 2, c.create, "mine land");
        ASSERT_NE(t, nullptr);
        t->data1->pos = PlayerData1Tbl[0]->pos;
        t->data1->index = 1; // the lift as the water manager makes it, never culled
        const s32 before = DynColliCount;
        c.create(t);
        if (t->child && t->child->exec == MineWheelPartStart) t->child->exec(t->child);
        land->model = kept;
        EXPECT_EQ(DynColliCount, before) << c.land;
        const auto* node = SlotAs<const KZS_OBJECT*>(t->work64);
        ASSERT_NE(node, nullptr) << c.land;
        EXPECT_EQ(node->model, nullptr) << c.land;
        if (t->child) {
            const auto* partNode = SlotAs<const KZS_OBJECT*>(t->child->work64);
            ASSERT_NE(partNode, nullptr);
            EXPECT_EQ(partNode->model, nullptr);
        }
        TaskRelease(t);
    }
    part->model = partModel;
}
