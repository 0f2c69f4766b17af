// The flying messenger through the program's own path: MSGER objects placed from the SET file of
// the synthetic stage 12 with the stage's messenger texts, met by the test character.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/o_messenger.h"
#include "src/Text.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/Kzutil/kzmodel.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/message_writer.h"
#include "tests/support/object_stage.h"

namespace {
class MessengerScenario : public ObjectStage {
  protected:
    void TearDown() override {
        ObjectStage::TearDown();
        MessengerEvent[0] = MessengerEvent[1] = 0;
    }
    void Play(const std::vector<StageFixtureSetObject>& objects) {
        std::vector<std::optional<std::string>> sys;
        for (int i = 0; i < 120; i++)
            sys.push_back("sys " + std::to_string(i));
        for (const char* folder : {"Message/", "MessageK/"}) {
            res.Put(std::string(folder) + "mh0012e.prs", MessageTablePrs({"stage zero", "stage one"}));
            res.Put(std::string(folder) + "mhsyse.prs", MessageTablePrs(sys));
        }
        TextLanguage = 1;
        Start(objects);
    }
    static StageFixtureSetObject Msger(KZS_VECTOR at, f32 line) {
        return {StageFixtureObjectType("MSGER"), {0, 0, 0}, {at.x, at.y, at.z}, {line, 0, 0}};
    }
    static std::string WindowText() {
        const MsgWindow* w = MsgWinRecord(MsgWinCurrent);
        return w && w->textCopy ? w->textCopy : "";
    }
};
} // namespace

TEST_F(MessengerScenario, TouchedItRisesAndSpeaksItsLineThenATouchOnlyTurnsIt) {
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 1.0f),
          Msger({30.0f, kObjectGround + 4.0f, 120.0f}, 40.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->exec, MsgerExec);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(m->child->data1->kind, 6);
    // Hovering at home, it turns toward the player and says nothing.
    for (int f = 0; f < 20; f++)
        Frame();
    EXPECT_EQ(m->data1->action, 0);
    EXPECT_EQ(MsgWinCurrent, nullptr);
    const f32 home = m->data1->pos.y;
    EXPECT_NEAR(home, kObjectGround + 4.0f, 0.1f);

    Sounds((SeId)0x800B);
    Put(0, {30.0f, kObjectGround, -3.0f});
    ASSERT_GE(Until(5, [m] { return m->data1->action == 5; }), 0);
    EXPECT_EQ(Sounds((SeId)0x800B), 1);
    Put(0, {0.0f, kObjectGround, -40.0f});
    ASSERT_GE(Until(300, [m] { return m->data1->action == 7; }), 0);
    EXPECT_GT(m->data1->pos.y, home + 2.0f);
    const MsgWindow* w = MsgWinRecord(MsgWinCurrent);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WindowText(), "stage one");
    EXPECT_EQ(w->windowType, 1);
    EXPECT_EQ(w->displayTime, 600);
    EXPECT_EQ(SlotAs<MsgerWork*>(m->work16)->windowSlot, MsgWinCurrent);

    // The other messenger's line lies outside the table: the placeholder.
    Task* other = Placed(1);
    ASSERT_NE(other, nullptr);
    Task* first = MsgWinCurrent;
    Put(0, {30.0f, kObjectGround, 117.0f});
    for (int f = 0; f < 30; f++) {
        Frame();
        ASSERT_EQ(MsgWinCurrent, first) << f; // touched while a window is open: it only turns
    }
    EXPECT_EQ(other->data1->action, 0);
    TaskRelease(MsgWinCurrent);
    ASSERT_GE(Until(300, [other] { return other->data1->action == 7; }), 0);
    EXPECT_EQ(WindowText(), MessengerNoText);
}

TEST_F(MessengerScenario, ItsWingsFlapOnlyWhileItTurnsAtItsLimit) {
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 1.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    const MsgerWork* w = SlotAs<MsgerWork*>(m->work16);
    // Straight ahead: once it has settled at home and faces the player, the flapping dies away.
    Put(0, {30.0f, kObjectGround, 100.0f});
    ASSERT_GE(Until(200, [w] { return w->part[1] == 0; }), 0);
    EXPECT_EQ(m->data1->action, 0);
    Frame();
    EXPECT_EQ(w->part[1], 0);
    Put(0, {30.0f, kObjectGround, -100.0f}); // behind it: the turn is held at its limit
    Frame();
    EXPECT_EQ(w->part[1], 896);
}

TEST_F(MessengerScenario, CarriedBySpringUserItSaysASpringLine) {
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 0.0f),
          {StageFixtureObjectType("SPRA   "), {0, 0, 0}, {0.0f, kObjectGround, 40.0f}, {0, 5.0f, 0}}});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    Frame();
    PlayerWorkTbl[0]->held = m;
    m->data1->status |= 0x8000;
    Frame();
    const std::string first = WindowText();
    EXPECT_TRUE(first == "sys 8" || first == "sys 9" || first == "sys 10" || first == "sys 11") << first;
    for (int f = 0; f < 6 && MessengerEvent[0] == 0; f++) {
        Put(0, {0.0f, kObjectGround, 40.0f}, false);
        Frame();
    }
    ASSERT_EQ(MessengerEvent[0], 1);
    Frame();
    const std::string said = WindowText();
    EXPECT_TRUE(said == "sys 78" || said == "sys 79" || said == "sys 80" || said == "sys 81") << said;
    EXPECT_EQ(MessengerEvent[0], 0);
}

TEST_F(MessengerScenario, FarFromHomeAndUnseenItSpinsUpAndGoes) {
    Play({Msger({380.0f, kObjectGround + 4.0f, 0.0f}, 0.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    // Kept behind the camera, more than 400 from its home, it is never drawn (and, held there,
    // never culled).
    const KZS_VECTOR away = {-250.0f, kObjectGround + 4.0f, 0.0f};
    auto keep = [&] { m->data1->pos = away; };
    // One frame there to be out of sight; the count then starts afresh.
    m->data1->pos = away;
    Frame();
    MsgerWork* w = SlotAs<MsgerWork*>(m->work16);
    w->farCount = 0;
    for (int f = 1; f <= 1000; f++) {
        keep();
        Frame();
        ASSERT_EQ(Placed(0), m) << f;
        ASSERT_EQ(m->data1->index & 0x4, 0) << f;
    }
    EXPECT_EQ(w->farCount, 3000);
    keep();
    Frame();
    EXPECT_EQ(w->farCount, 3003); // now it spins and rises 5 a frame
    EXPECT_GT(m->data1->pos.y, away.y + 4.0f);
    for (int f = 1002; f <= 2000; f++) {
        keep();
        Frame();
        ASSERT_EQ(Placed(0), m) << f;
    }
    EXPECT_EQ(Placed(0), m);
    Sounds((SeId)0x800C);
    keep();
    Frame();
    EXPECT_EQ(Placed(0), nullptr);
    EXPECT_EQ(Sounds((SeId)0x800C), 1);
}

// The body transform: while a player holds it, the messenger is turned by the holder's z and x
// rotations before it is raised by its bob (2.3 at a sway of 90 degrees) and turned by its own.
TEST_F(MessengerScenario, HeldItsBodyTurnsByItsHolderFirst) {
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 0.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    Frame();
    PlayerWorkTbl[0]->held = m;
    m->data1->status |= 0x8000;
    Frame();
    MsgerWork* w = SlotAs<MsgerWork*>(m->work16);
    ASSERT_NE(w, nullptr);
    const struct {
        bool held;
        s32 holderX, holderZ, ownY;
        KZS_VECTOR point, offset; // a body point and where it lands from the position
    } cases[] = {
        {false, 0, 0x4000, 0, {0, 0, 0}, {0.0f, 2.3f, 0.0f}},
        {true, 0, 0x4000, 0, {0, 0, 0}, {-2.3f, 0.0f, 0.0f}},
        {true, 0x4000, 0, 0, {0, 0, 0}, {0.0f, 0.0f, 2.3f}},
        {true, 0, 0x4000, 0x4000, {1, 0, 0}, {-2.3f, 0.0f, -1.0f}},
    };
    for (const auto& c : cases) {
        m->data1->status = c.held ? (u16)(m->data1->status | 0x8000) : (u16)(m->data1->status & ~0x8000);
        PlayerWorkTbl[0]->held = c.held ? m : nullptr;
        PlayerData1Tbl[0]->ang[0] = c.holderX;
        PlayerData1Tbl[0]->ang[2] = c.holderZ;
        m->data1->ang[0] = m->data1->ang[2] = 0;
        m->data1->ang[1] = c.ownY;
        w->part[2] = 0x4000;
        KZS_MATRIX mat;
        MsgerBodyMatrix(m, w, &mat);
        KZS_VECTOR at;
        kzCalcPoint(&mat, &at, &c.point, 0);
        EXPECT_NEAR(at.x - m->data1->pos.x, c.offset.x, 1e-4f) << c.held << c.holderX << c.holderZ;
        EXPECT_NEAR(at.y - m->data1->pos.y, c.offset.y, 1e-4f) << c.held << c.holderX << c.holderZ;
        EXPECT_NEAR(at.z - m->data1->pos.z, c.offset.z, 1e-4f) << c.held << c.holderX << c.holderZ;
    }
    PlayerData1Tbl[0]->ang[0] = PlayerData1Tbl[0]->ang[2] = 0;
}

// The wing-tip trails add light with the fog off and leave blend and fog as they found them.
TEST_F(MessengerScenario, WingTipTrailsAddLightWithTheFogOff) {
    GpuFixture harness;
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 0.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    Frame();
    MsgerWork* w = SlotAs<MsgerWork*>(m->work16);
    ASSERT_NE(w, nullptr);
    m->data1->pos = {0.0f, 0.0f, -30.0f};
    for (s32 i = 0; i < 2; i++) { // three points recorded along each trail, 5 apart
        TrailRec* t = w->trails[i];
        ASSERT_NE(t, nullptr);
        t->trailHead = 0;
        t->trailCount = 3;
        for (s32 k = 0; k < 3; k++)
            t->trailPoints[k] = {5.0f * (f32)k, 10.0f * (f32)i, -30.0f};
    }
    KzFogEnable = 1;
    const u32 blend = kzCurrentTexState->attribute;
    kzInitMatrixStack();
    *kzMatrixStack.current = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}}; // the eye at the origin
    CameraCurScreen = 0;
    harness.gpu.draws.clear();
    MsgerTrailDisplay(m);
    ASSERT_EQ(harness.gpu.draws.size(), 2u);
    for (const auto& d : harness.gpu.draws)
        EXPECT_EQ(d.destBlend, (uint32_t)plat::GpuBlendOne);
    EXPECT_EQ(kzCurrentTexState->attribute, blend);
    EXPECT_EQ(KzFogEnable, 1);
}

// On a dark stage the messenger's body is drawn with the fog off (the program without fog), and
// the fog comes back after it; elsewhere it is drawn in the stage's fog.
TEST_F(MessengerScenario, OnADarkStageItsBodyIsDrawnWithTheFogOff) {
    GpuFixture harness;
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 0.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    Frame();
    m->data1->pos = {0.0f, 0.0f, -30.0f};
    const s32 dark = DarkStageFlag;
    const s32 mode = KzFogMode;
    KzFogMode = 1;
    auto program = [&](s32 flag, u8 fog) {
        DarkStageFlag = flag;
        KzFogEnable = fog;
        kzUpdateFog();
        kzInitMatrixStack();
        *kzMatrixStack.current = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}}; // the eye at the origin
        CameraCurScreen = 0;
        harness.gpu.draws.clear();
        MsgerDisplay(m);
        EXPECT_EQ(KzFogEnable, fog);
        EXPECT_FALSE(harness.gpu.draws.empty());
        return harness.gpu.draws.empty() ? std::make_pair(0u, 0u)
                                         : std::make_pair(harness.gpu.draws[0].vertexShader, harness.gpu.draws[0].pixelShader);
    };
    const auto withoutFog = program(0, 0);
    const auto inFog = program(0, 1);
    EXPECT_NE(inFog, withoutFog);
    EXPECT_EQ(program(1, 1), withoutFog);
    DarkStageFlag = dark;
    KzFogMode = mode;
    KzFogEnable = 0;
    kzUpdateFog();
}

// Struck while it speaks, it is knocked out once the talk is over; a later talk, with no strike,
// ends in the flight home as any other.
TEST_F(MessengerScenario, StruckWhileSpeakingItIsKnockedOutAndItsNextTalkEndsAtHome) {
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 1.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    const auto talk = [&] {
        Put(0, {30.0f, kObjectGround, -3.0f});
        ASSERT_GE(Until(120, [m] { return m->data1->action == 5; }), 0);
        Put(0, {0.0f, kObjectGround, -40.0f});
        ASSERT_GE(Until(300, [m] { return m->data1->action == 7; }), 0);
    };
    Frame();
    talk();
    Frame();
    m->data1->status |= 0x4; // an attack lands while it speaks
    Frame();
    TaskRelease(MsgWinCurrent);
    Put(0, {-150.0f, kObjectGround, -150.0f}); // out of its way while it lies knocked out
    ASSERT_GE(Until(400, [m] { return m->data1->action != 7; }), 0);
    EXPECT_EQ(m->data1->action, 2); // struck: knocked out next
    ASSERT_GE(Until(400, [m] { return m->data1->action == 1; }), 0);
    if (MsgWinCurrent) TaskRelease(MsgWinCurrent);
    // Its own collision child touching it is no strike: it flies home and settles.
    ASSERT_GE(Until(400, [m] { return m->data1->action != 1; }), 0);
    ASSERT_EQ(m->data1->action, 0);
    for (int f = 0; f < 120; f++)
        Frame();
    talk();
    TaskRelease(MsgWinCurrent);
    ASSERT_GE(Until(400, [m] { return m->data1->action != 7; }), 0);
    EXPECT_EQ(m->data1->action, 1); // home, not knocked out again
}

// More than 100 behind the camera none of its three passes draws: its screen pass neither fills
// its render texture nor adds its light; in front of the camera it does both.
TEST_F(MessengerScenario, BehindTheCameraItsScreenPassDrawsNothingAndAddsNoLight) {
    GpuFixture harness;
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 0.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    Frame();
    MsgerWork* w = SlotAs<MsgerWork*>(m->work16);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->tex.texture, nullptr);
    const struct {
        f32 z; // the eye at the origin looks down -z
        bool drawn;
    } cases[] = {{-30.0f, true}, {90.0f, true}, {110.0f, false}, {400.0f, false}};
    for (const auto& c : cases) {
        m->data1->pos = {0.0f, 0.0f, c.z};
        w->part[2] = 0; // no bob
        kzInitMatrixStack();
        *kzMatrixStack.current = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
        CameraCurScreen = 0;
        PointLightReset();
        harness.gpu.draws.clear();
        MsgerScreenDisplay(m);
        EXPECT_EQ(PointLightTable.count, c.drawn ? 1 : 0) << c.z;
        EXPECT_EQ(!harness.gpu.draws.empty(), c.drawn) << c.z;
        harness.gpu.draws.clear();
        MsgerDisplay(m);
        MsgerTrailDisplay(m);
        if (!c.drawn) {
            EXPECT_TRUE(harness.gpu.draws.empty()) << c.z;
        }
    }
    PointLightReset();
}

// Its first part is left out beyond a view depth of 150 and its second beyond 200: the depth of
// its body under the view, not under the body's own matrix.
TEST_F(MessengerScenario, ItsPartsAreLeftOutByTheBodysViewDepth) {
    GpuFixture harness;
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 0.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    Frame();
    MsgerWork* w = SlotAs<MsgerWork*>(m->work16);
    ASSERT_NE(w, nullptr);
    // The data module's body is one node: four parts of the test's own hang under it while the
    // cases run (the display has already taken the tree).
    m->data1->pos = {0.0f, 0.0f, -30.0f};
    kzInitMatrixStack();
    MsgerDisplay(m);
    auto* body = static_cast<KZS_OBJECT*>(GetDataExport("object_msger"));
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->child, nullptr);
    KZS_OBJECT parts[4] = {};
    for (int i = 0; i < 3; i++)
        parts[i].sibling = &parts[i + 1];
    body->child = parts;
    const struct {
        f32 z; // the eye at the origin looks down -z
        bool first, second;
    } cases[] = {{-120.0f, true, true}, {-180.0f, false, true}, {-260.0f, false, false}};
    for (const auto& c : cases) {
        m->data1->pos = {0.0f, 0.0f, c.z};
        w->part[2] = 0; // no bob
        kzInitMatrixStack();
        *kzMatrixStack.current = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
        CameraCurScreen = 0;
        MsgerDisplay(m);
        EXPECT_EQ((parts[0].evalFlags & KZOBJ_HIDE) == 0, c.first) << c.z;
        EXPECT_EQ((parts[1].evalFlags & KZOBJ_HIDE) == 0, c.second) << c.z;
    }
    body->child = nullptr;
}

// Flying fast and not held, its collision child is switched off (a player's attack on the child
// strikes it only while it is slow); slow again, the child is switched on.
TEST_F(MessengerScenario, FlyingFastItsCollisionChildIsSwitchedOff) {
    Play({Msger({30.0f, kObjectGround + 4.0f, 0.0f}, 0.0f)});
    Task* m = Placed(0);
    ASSERT_NE(m, nullptr);
    Frame();
    ASSERT_NE(m->child, nullptr);
    const ColliInfo* ci = m->child->data1->colli;
    ASSERT_NE(ci, nullptr);
    ASSERT_NE(ci->shapes, nullptr);
    const u8 state = ci->shapes[0].state;
    KZS_VECTOR& v = *reinterpret_cast<KZS_VECTOR*>(m->work64->word);
    for (const auto& c : {std::make_pair(3.0f, true), std::make_pair(0.0f, false)}) {
        v = {c.first, 0.0f, 0.0f};
        Frame();
        EXPECT_EQ((ci->shapes[0].attr & 0x10) != 0, c.second) << c.first << " v " << v.x << " " << v.z;
        EXPECT_EQ(ci->shapes[0].state, state) << c.first; // no false "hit this step"
    }
}
