// The second final boss's parts one at a time: its attack rows, the weak point's mounts, hits and
// the warning's growth, the roe launcher's volleys and its end at a hand-over, and the cannon's
// stop and finish reports.
#include <gtest/gtest.h>

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossLast1/last1.h"
#include "src/BossLast2/last2.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/c_colli.h"
#include "src/figure/drumlow/foot_draw.h"
#include "src/figure/figure.h"
#include "src/player.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"

namespace {
// Each test gets a zeroed player 0 at z = 400 and a plain body task on which the parts can be
// mounted. Time moves only through Steps, so the counts in the tests are whole task passes and an
// action change can be pinned to one exact step.
class Last2Parts : public ::testing::Test {
  protected:
    void SetUp() override {
        player = {};
        player.pos = {0.0f, 0.0f, 400.0f};
        // The table now points into this fixture object, so TearDown has to null the entry before
        // the fixture is destroyed.
        PlayerData1Tbl[0] = &player;
        body = TaskSpawn(TASK_DATA1, 2, NullRoutine, "Last2PartsBody");
        ASSERT_NE(body, nullptr);
        body->data1->ang[1] = -0x4000;
        // No model is drawn in most tests, so the node points the parts mount on are set up from
        // the body here, after its facing is in place.
        LastBoss2NodesFromBody(body->data1);
    }
    // Tasks go first, while the player entry they may read is still valid; the collision lists and
    // the table entry follow, so nothing carries over to the next test.
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        PlayerData1Tbl[0] = nullptr;
    }
    static void Steps(int n) {
        for (int i = 0; i < n; i++)
            TaskRunLevels();
    }
    TaskData1 player;
    Task* body = nullptr;
};

// Each case reads four picks, so a shorter row shows its wrap. At health 5 the row 8, 6, 2 comes
// back to 8, and at health 2 the pair 11, 2 repeats. Health 4.5 has a row of its own, different
// from those of 5 and 3.
TEST_F(Last2Parts, TheAttackRowsFollowTheHealthLeftAndWrapAtTheirEnd) {
    Task* boss = LastBoss2Create();
    ASSERT_NE(boss, nullptr);
    struct Case {
        f32 health;
        s32 phases[4];
    } cases[] = {
        {6.0f, {5, 5, 5, 5}},  {5.0f, {8, 6, 2, 8}}, {4.5f, {9, 7, 2, 9}},  {3.0f, {10, 7, 2, 10}},
        {2.0f, {11, 2, 11, 2}}, {1.0f, {12, 12, 12, 12}},
        {9.0f, {5, 5, 5, 5}},  {0.0f, {12, 12, 12, 12}}, // out of the table: clamped to its rows
    };
    for (const Case& c : cases) {
        BossWorkOf(boss)->health = c.health;
        // With 255 stored, the next pick is the row's first entry. Without this reset, a case
        // would start at the position the previous one reached.
        LastBoss2ExtraOf(boss)->attackIndex = 255;
        for (s32 i = 0; i < 4; i++)
            EXPECT_EQ(LastBoss2NextPhase(boss), c.phases[i]) << c.health << " " << i;
    }
    EXPECT_EQ(LastBoss2Holding(), 0);
    LastBoss2Hold();
    EXPECT_EQ(LastBoss2Holding(), 1);
    EXPECT_EQ(LastBoss2ExtraOf(boss)->pauseCounter, 180);
    // Once the boss is released the queries answer 255 instead of 0 or 1, so a caller comparing
    // with 1 does not mistake a missing boss for a holding or defeated one.
    TaskRelease(boss);
    EXPECT_EQ(LastBoss2Task, nullptr);
    EXPECT_EQ(LastBoss2Holding(), 255);
    EXPECT_EQ(LastBoss2Defeated(), 255);
}

TEST_F(Last2Parts, DrawingTheModelRecordsTheTrackedNodesUnderAnyCamera) {
    Task* boss = LastBoss2Create();
    ASSERT_NE(boss, nullptr);
    // A root with 28 children in a row: preorder node n (1-28) at (n, 2n, -n); the 28th is
    // not tracked.
    static KZS_OBJECT tree[29];
    for (int n = 0; n < 29; n++) {
        tree[n] = {};
        // A zeroed object has scale 0, which would collapse every node onto its parent, so unit
        // scale is set explicitly.
        tree[n].scale[0] = tree[n].scale[1] = tree[n].scale[2] = 1.0f;
        if (n > 0) {
            tree[n].pos[0] = (f32)n;
            tree[n].pos[1] = 2.0f * (f32)n;
            tree[n].pos[2] = -(f32)n;
            tree[n].sibling = n < 28 ? &tree[n + 1] : nullptr;
        }
    }
    tree[0].child = &tree[1];
    TaskData1* d = boss->data1;
    d->pos = {100.0f, 50.0f, -30.0f};
    d->scale = {2.0f, 2.0f, 2.0f}; // facing -0x4000 and the model's quarter turn cancel
    LastBoss2Model = tree;
    // The points are filled with a value far from every expected one, so a node that the draw
    // fails to record shows up as a mismatch.
    const KZS_VECTOR far = {9999.0f, 9999.0f, 9999.0f};
    for (KZS_VECTOR& v : LastBoss2Nodes)
        v = far;
    KZS_MATRIX camera;
    // The camera has both an offset and an eighth of a turn (0x2000 of 0x10000). The recorded
    // points must be world positions, so any camera part left in them would break the checks
    // below.
    kzMakeTranslate(&camera, 5.0f, -6.0f, 7.0f);
    kzRotateY(&camera, 0x2000);
    kzInitMatrixStack();
    *kzMatrixStack.current = camera;
    LastBoss2Display(boss);
    // Index i holds node i + 1, because the root is not recorded. For i = 4 the node is at (5, 10,
    // -5); scaled by 2 and moved by the boss position it lands at (110, 70, -40).
    for (int i = 0; i < L2_NODES; i++) {
        const f32 n = (f32)(i + 1);
        EXPECT_NEAR(LastBoss2Nodes[i].x, 100.0f + 2.0f * n, 1e-2f) << i;
        EXPECT_NEAR(LastBoss2Nodes[i].y, 50.0f + 4.0f * n, 1e-2f) << i;
        EXPECT_NEAR(LastBoss2Nodes[i].z, -30.0f - 2.0f * n, 1e-2f) << i;
    }
    // The mount matrices: the node's frame, scale included.
    const KZS_VECTOR one = {1.0f, 0.0f, 0.0f};
    KZS_VECTOR at;
    // Index 4 is node 5, whose origin is at x = 110. The local point one unit along x ends at 112,
    // not 111, which shows that the matrix keeps the boss's scale of 2.
    kzCalcPoint(&LastBoss2NodeMatrices[4], &at, &one, 0);
    EXPECT_NEAR(at.x, 100.0f + 10.0f + 2.0f, 1e-2f);
    EXPECT_NEAR(at.y, 50.0f + 20.0f, 1e-2f);
    EXPECT_NEAR(at.z, -30.0f - 10.0f, 1e-2f);
    EXPECT_EQ(kzNodeHook, nullptr); // the hook is gone after the draw
    // The boss's step leaves the drawn points alone.
    Steps(1);
    // Index 18 is node 19, drawn at x = 100 + 38 = 138. Were the step to rebuild the points from
    // the body, this drawn value would be lost.
    EXPECT_NEAR(LastBoss2Nodes[18].x, 100.0f + 38.0f, 1e-2f);
    *kzMatrixStack.current = kzUnitMatrix;
    // Releasing the boss also clears the global model pointer, so the next boss does not start
    // with this test's tree.
    TaskRelease(boss);
    EXPECT_EQ(LastBoss2Model, nullptr);
}

// The z of the source is mirrored only when it lies far enough on the other side: for player 1,
// 101 becomes -101, while 100 and 50 both give 100. For player 0, -300 becomes 300 and 50 gives
// -120. The x passes through unchanged.
TEST_F(Last2Parts, EachPlayerMeetsTheWeakPointOnItsOwnSideAndReopeningMovesIt) {
    struct Case {
        KZS_VECTOR src;
        s32 player;
        f32 z;
    } cases[] = {{{1, 2, 50}, 0, -120}, {{1, 2, 50}, 1, 100}, {{1, 2, -300}, 0, 300}, {{1, 2, 100}, 1, 100},
                 {{1, 2, 101}, 1, -101}};
    for (const Case& c : cases) {
        KZS_VECTOR out;
        LastBoss2WeakPointPos(&c.src, &out, c.player);
        EXPECT_EQ(out.x, 1.0f);
        EXPECT_EQ(out.z, c.z) << c.src.z << " " << c.player;
    }
    // The pick can differ from call to call, so each current mount is tried 50 times. A current of
    // -1 matches no mount and therefore excludes none of the eight.
    for (s32 current = -1; current < 8; current++)
        for (s32 i = 0; i < 50; i++) {
            const s32 m = WeakMountPick(current);
            ASSERT_GE(m, 0);
            ASSERT_LE(m, 7);
            ASSERT_NE(m, current);
        }
}

TEST_F(Last2Parts, OnlyADashingBodyHurtsTheOpenWeakPointAndItsFlashingFramesIgnoreASecondHit) {
    Task* weak = WeakPointCreate(body, 0);
    ASSERT_NE(weak, nullptr);
    // A new weak point has its collision shape disabled; it has to be opened before it can be hit.
    EXPECT_NE(weak->data1->colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    WeakPointOpen(weak, 0);
    const WeakPointRec* r = WeakPointRecOf(weak);
    // The mount number is copied because r points at the live record, which changes when the weak
    // point is reopened below.
    const u8 first = r->mount;
    ASSERT_LT(first, 8);
    EXPECT_EQ(weak->data1->action, L2W_OPENING);
    // Opening takes exactly 50 steps: after 49 it is still opening, and the next one makes it
    // open.
    Steps(49);
    EXPECT_EQ(weak->data1->action, L2W_OPENING);
    Steps(1);
    EXPECT_EQ(weak->data1->action, L2W_OPEN);
    // Side 0's mounts stand on the player-0 side (positive z) of the body.
    EXPECT_GT(r->world.z, 0.0f);
    // The two shapes differ only in their last value, 0x00 against 0x06, so the different outcomes
    // below come from that value and not from size or place.
    const ColliShape hover = ColliTestShape(COLLI_FORM_SPHERE, 5.0f, 0, 0, {0, 0, 0}, 0, 0, 0x00);
    const ColliShape dash = ColliTestShape(COLLI_FORM_SPHERE, 5.0f, 0, 0, {0, 0, 0}, 0, 0, 0x02 | (1 << 2));
    Task* hovering = ColliTestObject(0, &hover, 1, r->world);
    Task* dashing = ColliTestObject(0, &dash, 1, r->world);
    ASSERT_NE(hovering, nullptr);
    ASSERT_NE(dashing, nullptr);
    // (each injection stands for a collision pass: the hit cursor starts afresh)
    ColliHitCursorReset();
    ColliInjectHit(weak, 0, hovering, 0);
    Steps(1);
    EXPECT_EQ(weak->data1->status & 0x4, 0);
    EXPECT_EQ(weak->data1->action, L2W_OPEN);
    ColliHitCursorReset();
    ColliInjectHit(weak, 0, dashing, 0);
    Steps(1);
    EXPECT_NE(weak->data1->status & 0x4, 0);
    EXPECT_EQ(weak->data1->action, L2W_HIT);
    EXPECT_EQ((weak->data1->colli->shapes[0].state >> 2) & 3, 3);
    // A second hit that counted would restart the flash. The timer being just one lower after the
    // next step shows that only the normal countdown ran.
    const s16 timer = weak->data1->timer;
    ColliHitCursorReset();
    ColliInjectHit(weak, 0, dashing, 0);
    Steps(1);
    EXPECT_EQ(weak->data1->action, L2W_HIT);
    EXPECT_EQ(weak->data1->timer, timer - 1);
    // Reopened on the same side: always another mount.
    WeakPointOpen(weak, 0);
    // Reopening works even in the middle of the flash, and it clears the hit mark (status bit 0x4)
    // so the boss does not see an old hit on the new mount.
    EXPECT_NE(r->mount, first);
    EXPECT_EQ(weak->data1->status & 0x4, 0);
}

// Minutes count from 0, so the fourth minute starts at 3:00. Over it x goes from 2.5 to 4 and yz
// from 0.5 to 1, which gives 3.25 and 0.75 at 3:30. The hum starts earlier, at 2:00, jumps from 19
// to 60 at 3:00, and is -1 before that. From 4:00 on the values stay at their ends.
TEST_F(Last2Parts, TheWarningShowsFromTheFourthMinuteAndItsHumGrows) {
    struct Case {
        s32 minutes, seconds;
        f32 x, yz;
        s32 volume;
    } cases[] = {{1, 59, 0, 0, -1},       {2, 0, 0, 0, 0},           {2, 59, 0, 0, 19},
                 {3, 0, 2.5f, 0.5f, 60},  {3, 30, 3.25f, 0.75f, 69}, {4, 0, 4, 1, 80}, {9, 59, 4, 1, 80}};
    for (const Case& c : cases) {
        f32 x, yz;
        s32 v;
        WarningLevels(c.minutes, c.seconds, &x, &yz, &v);
        EXPECT_NEAR(x, c.x, 0.002f) << c.minutes << ":" << c.seconds;
        EXPECT_NEAR(yz, c.yz, 0.001f) << c.minutes << ":" << c.seconds;
        EXPECT_EQ(v, c.volume) << c.minutes << ":" << c.seconds;
    }
}

TEST_F(Last2Parts, TheCharacterDispatchMakesTheSuperFormsWithOneManager) {
    // The fixture's own player is taken out first, because creating the form fills this entry with
    // the form's data.
    PlayerData1Tbl[0] = nullptr;
    struct Case {
        s32 player, character;
    } cases[] = {{0, SUPER_TARVO_ID}, {1, SUPER_DRAVIK_ID}};
    for (const Case& c : cases) {
        Task* t = CharacterCreate(c.player, c.character);
        ASSERT_NE(t, nullptr) << c.character;
        // Both characters run the same exec routine and differ by charId, so code that needs to
        // tell them apart must look at charId and not at the routine.
        EXPECT_EQ(t->exec, SuperTarvoExec);
        ASSERT_NE(PlayerWorkTbl[c.player], nullptr);
        EXPECT_EQ(PlayerWorkTbl[c.player]->charId, c.character);
        EXPECT_EQ(PlayerWorkTbl[c.player]->upgrades, 0x8000u);
        EXPECT_EQ(PlayerData1Tbl[c.player]->action, 59);
    }
    ASSERT_NE(LastBoss2Players, nullptr);
    // Creating the forms has already made the manager, so a further request returns null. Callers
    // must take null as a possible answer here.
    EXPECT_EQ(LastBoss2PlayersCreate(), nullptr) << "one manager for both forms";
    EXPECT_EQ(LastBoss2Players->pool, 50);
    TaskReleaseAll();
    EXPECT_EQ(PlayerTaskTbl[0], nullptr);
    EXPECT_EQ(LastBoss2Players, nullptr);
}

// The level is one byte repeated in all four colour bytes. It is 0 up to frame 14470, starts at
// 0x81 on the next frame instead of rising from 0, and is held at 0xFF from 25764 on.
TEST_F(Last2Parts, TheSuperFormsAuraBrightensFromTheFourthMinute) {
    struct Case {
        s32 frame;
        u32 colour;
    } cases[] = {{0, 0}, {14470, 0}, {14471, 0x81818181u}, {23000, 0xF9F9F9F9u}, {25764, 0xFFFFFFFFu},
                 {40000, 0xFFFFFFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(SuperAuraColour(c.frame), c.colour) << c.frame;
}

// The aura brightens through its materials: every coloured material chunk of its tree that was
// opaque (alpha 0xFF) as loaded takes the level, again on later frames although its alpha is
// then the level's; the others, and the chunks of other kinds, keep their words.
TEST_F(Last2Parts, TheAurasOpaqueMaterialsTakeTheLevelFrameAfterFrame) {
    // Root: a diffuse material (opaque), a texture chunk, a diffuse + ambient material (half
    // alpha), the end. Child: one opaque diffuse material.
    u16 root[] = {0x0011, 2, 0x2030, 0xFF10, 0x0008, 0x0123, 0x0013, 4, 0x4050, 0x8060, 0x1111, 0x2222, 0x00FF};
    u16 leaf[] = {0x0011, 2, 0x0102, 0xFF03, 0x00FF};
    KZS_CHUNK_MODEL rootModel{}, leafModel{};
    rootModel.polygonChunks = root;
    leafModel.polygonChunks = leaf;
    KZS_OBJECT child{}, tree{};
    child.model = &leafModel;
    tree.model = &rootModel;
    tree.child = &child;
    // The mask is taken once, before the first colour change. Bits number the coloured materials
    // in tree order, root first: the root's opaque one is bit 0, its half-alpha one bit 1 (clear),
    // the child's bit 2, which gives 0b101. The texture chunk takes no bit.
    const u64 lit = SuperAuraMaterialsLit(&tree);
    EXPECT_EQ(lit, 0b101u);
    // After the first level the alpha is 0xC0, so looking for 0xFF again would find nothing to
    // change. The second pass works because it goes by the saved mask.
    for (const u32 level : {0xC0C0C0C0u, 0xC1C1C1C1u}) {
        SuperAuraMaterialsSet(&tree, lit, level);
        // A colour is stored as two 16-bit words, low half first, so alpha is the high byte of the
        // second word.
        EXPECT_EQ(root[2] | (u32)root[3] << 16, level);
        EXPECT_EQ(leaf[2] | (u32)leaf[3] << 16, level);
        EXPECT_EQ(root[8] | (u32)root[9] << 16, 0x80604050u);
        EXPECT_EQ(root[5], 0x0123);
        EXPECT_EQ(root[10], 0x1111);
    }
}

// The cases fix the order of choice. Dravik's motions 8 and 10 give the jets even when dashing
// late in the fight, and motion 100 gives the flash even when dashing. In motion 87 a dash wins
// over the lost flag, and the aura needs a frame past 14470 with neither flag set.
TEST_F(Last2Parts, TheSuperFormsOverlayIsTheJetsTheSwitchFlashTheDashModelOrTheLateAura) {
    struct Case {
        s8 charId;
        s32 motion;
        bool dashing, lost;
        s32 frame;
        u8 effect;
    } cases[] = {
        {SUPER_DRAVIK_ID, 8, true, false, 20000, SUPER_EFF_JETS},  {SUPER_DRAVIK_ID, 10, false, true, 0, SUPER_EFF_JETS},
        {SUPER_TARVO_ID, 9, false, false, 0, SUPER_EFF_NONE},      {SUPER_DRAVIK_ID, 11, false, false, 0, SUPER_EFF_NONE},
        {SUPER_TARVO_ID, 100, true, false, 0, SUPER_EFF_FLASH},    {SUPER_DRAVIK_ID, 100, false, true, 0, SUPER_EFF_FLASH},
        {SUPER_TARVO_ID, 87, true, true, 0, SUPER_EFF_DASH},       {SUPER_TARVO_ID, 87, false, false, 14470, SUPER_EFF_NONE},
        {SUPER_TARVO_ID, 87, false, false, 14471, SUPER_EFF_AURA}, {SUPER_DRAVIK_ID, 87, false, true, 20000, SUPER_EFF_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuperEffectPick(c.charId, c.motion, c.dashing, c.lost, c.frame), c.effect)
            << (int)c.charId << " " << c.motion << " " << c.dashing << c.lost << " " << c.frame;
}

// Around a form's body draw the draw flags get 0x2400 unless its light byte is 1 or 5, and bit
// 0x200 of the texture attribute word is cleared; both words are as before afterwards.
TEST_F(Last2Parts, TheFormsDrawStateHoldsOnlyForTheDraw) {
    KzTexState state = {};
    KzTexState* const saved = kzCurrentTexState;
    // The global state pointer is aimed at a local object, so the saved pointer must be put back
    // before the test returns.
    kzCurrentTexState = &state;
    PlayerWork pw = {};
    // pl selects the light byte, so the cases write StageLightPlayer[1] and not entry 0.
    pw.pl = 1;
    const struct {
        u8 light;
        u32 flagsDuring;
    } cases[] = {{0, 0x2411u}, {1, 0x0011u}, {3, 0x2411u}, {5, 0x0011u}};
    for (const auto& c : cases) {
        SCOPED_TRACE((int)c.light);
        StageLightPlayer[1] = c.light;
        DrawCtrlFlags = 0x11u;
        state.attribute = 0x949006C0u;
        // Begin keeps the old words and End puts them back, so the two must be called as a pair
        // around the draw. In between, 0x11 becomes 0x11 | 0x2400 = 0x2411, and clearing 0x200
        // turns 0x949006C0 into 0x949004C0.
        FootStateBegin(&pw);
        EXPECT_EQ(DrawCtrlFlags, c.flagsDuring);
        EXPECT_EQ(state.attribute, 0x949004C0u);
        FootStateEnd();
        EXPECT_EQ(DrawCtrlFlags, 0x11u);
        EXPECT_EQ(state.attribute, 0x949006C0u);
    }
    StageLightPlayer[1] = 0;
    DrawCtrlFlags = 0;
    kzCurrentTexState = saved;
}

// Kind 0 fires one bubble a volley and kinds 1 and 2 fire two, so 40 falls to 38 and then 36. The
// hand-over at the end uses a launcher that has fired nothing, so all its bubbles are still in
// their slots.
TEST_F(Last2Parts, TheLauncherFiresOneOrTwoBubblesAVolleyAndAHandOverRemovesItWithItsBubbles) {
    struct Case {
        s32 kind;
        s16 total;
        s16 afterOne, afterTwo;
    } cases[] = {{0, 9, 8, 7}, {1, 40, 38, 36}, {2, 80, 78, 76}};
    for (const Case& c : cases) {
        Task* launcher = RoeLauncherCreate(body, c.kind);
        ASSERT_NE(launcher, nullptr);
        // The first step builds the whole shell and leaves the launcher ready; before it there are
        // no totals or slots to check.
        Steps(1);
        const RoeRainRec* r = RoeRainRecOf(launcher);
        EXPECT_EQ(r->total, c.total);
        s32 slots = 0;
        for (Task* s : RoeSlots)
            slots += s != nullptr;
        EXPECT_EQ(slots, c.total);
        EXPECT_EQ(launcher->data1->action, L2R_READY);
        // Firing is forced here so that the test does not depend on when the launcher would start
        // by itself. The volley comes when the timer of 30 runs out, on the 30th step, and the
        // next one 30 steps later.
        launcher->data1->action = L2R_FIRE;
        launcher->data1->timer = 30;
        Steps(29);
        EXPECT_EQ(r->remaining, c.total);
        Steps(1);
        EXPECT_EQ(r->remaining, c.afterOne) << c.kind;
        Steps(30);
        EXPECT_EQ(r->remaining, c.afterTwo) << c.kind;
        // Releasing the launcher empties its slots too; otherwise the slot count of the next case
        // would include these bubbles.
        TaskRelease(launcher);
    }
    Task* launcher = RoeLauncherCreate(body, 1);
    Steps(1);
    Task* manager = LastBoss2PlayersCreate();
    ASSERT_NE(manager, nullptr);
    // Setting the manager's state by hand stands for a hand-over between the forms; the launcher
    // reacts to it on its own steps.
    LastBoss2Players->state = L2PL_FADE_OUT;
    Steps(2);
    for (Task* s : RoeSlots)
        EXPECT_EQ(s, nullptr);
    // The launcher task is gone by now and its pointer must not be followed, so the check goes
    // through the body's child list instead.
    EXPECT_EQ(body->child, nullptr) << "the launcher went with its bubbles";
    (void)launcher;
}

TEST_F(Last2Parts, InRepeatModeAnEmptiedLauncherRebuildsItsShellAfter120Frames) {
    player.pos = {0.0f, 0.0f, 260.0f};
    Task* launcher = RoeLauncherCreate(body, 0);
    ASSERT_NE(launcher, nullptr);
    // Status bit 0x100 selects repeat mode, in which running out of bubbles leads to a rebuild.
    launcher->data1->status |= 0x100;
    // The lambda steps until the rebuild wait begins and returns the count. The limit of 2000
    // makes a launcher that gets stuck fail the test instead of looping for ever.
    ASSERT_LT([&] {
        for (int i = 0; i < 2000; i++) {
            if (launcher->data1->action == L2R_REBUILD) return i;
            Steps(1);
        }
        return 2000;
    }(), 2000);
    EXPECT_EQ(launcher->child, nullptr);
    // The wait lasts 120 steps from the change to L2R_REBUILD. The build then runs on a step of
    // its own, which is why the new total of 9 is checked one step later.
    Steps(119);
    EXPECT_EQ(launcher->data1->action, L2R_REBUILD);
    Steps(1);
    EXPECT_EQ(launcher->data1->action, L2R_BUILD);
    Steps(1);
    EXPECT_EQ(RoeRainRecOf(launcher)->total, 9);
    EXPECT_NE(launcher->child, nullptr);
}

TEST_F(Last2Parts, ACannonStoppedWhileWaitingFinishesAtOnceAndASweepRetractsFirst) {
    ASSERT_NE(LastBoss2PlayersCreate(), nullptr);
    const KZS_VECTOR upper = {60.0f, 60.0f, 0.0f}, lower = {60.0f, -60.0f, 0.0f};
    // Waiting: finished on the next step.
    CannonOrder order = {0, 1, &upper, nullptr, nullptr};
    Task* group = CannonGroupCreate(body, &order);
    ASSERT_NE(group, nullptr);
    // The report has three values: 0 while the group is still busy, 1 when it has finished, and
    // 255 when there is nothing left to ask.
    EXPECT_EQ(CannonFinished(group), 0);
    CannonStop(group);
    Steps(1);
    EXPECT_EQ(CannonFinished(group), 1);
    TaskRelease(group);
    // Sweeping: it retracts to its mount before it reports.
    order = {1, 2, &upper, &lower, nullptr};
    group = CannonGroupCreate(body, &order);
    ASSERT_NE(group, nullptr);
    Steps(60);
    // The group's work area holds an array of its beam tasks; entry 1 is the second of the two
    // ordered here.
    Task* last = reinterpret_cast<Task**>(group->work16)[1];
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->data1->action, L2C_SWEEP);
    // A stop is only a request. The beam acts on it in its next step, and the group keeps
    // reporting 0 until the retraction is over.
    CannonStop(group);
    Steps(1);
    EXPECT_EQ(last->data1->action, L2C_RETRACT);
    EXPECT_EQ(CannonFinished(group), 0);
    Steps(60);
    EXPECT_EQ(CannonFinished(group), 1);
    // With its last beam gone the group reports 255.
    TaskRelease(last);
    EXPECT_EQ(CannonFinished(group), 255);
    EXPECT_EQ(CannonFinished(nullptr), 255);
}

TEST_F(Last2Parts, TouchingTheBodyThrowsTheFormBackAndHoldsTheAttacksOnlyOutsideTheDown) {
    TaskWork64 move = {};
    // The throw writes its velocity through this table. The record is a local of the test, so the
    // entry is nulled again at the end.
    PlayerWork64Tbl[0] = &move;
    Task* boss = LastBoss2Create();
    ASSERT_NE(boss, nullptr);
    const ColliShape hover = ColliTestShape(COLLI_FORM_SPHERE, 5.0f, 0, 0, {0, 0, 0}, 0, 0, 0x00);
    Task* form = ColliTestObject(0, &hover, 1, {0.0f, 0.0f, 30.0f});
    ASSERT_NE(form, nullptr);
    struct Case {
        u8 phase;
        u16 status;
        s32 holding;
    } cases[] = {{L2_PAUSE, 0, 1}, {L2_DOWN, L2_ST_HIT, 0}, {L2_DEFEAT, 0, 0}};
    for (const Case& c : cases) {
        // The first case leaves the boss holding. Without this release, the two cases that expect
        // no hold would see the old one.
        LastBoss2Release();
        boss->data1->action = c.phase;
        boss->data1->index = 9; // a step that does nothing
        boss->data1->status = c.status;
        // The velocity is zeroed so that the values read below come from this case's throw and not
        // from the one before.
        PlayerMove(&move)->velocity = {0.0f, 0.0f, 0.0f};
        ColliHitCursorReset();
        ColliInjectHit(boss, 0, form, 0);
        Steps(1);
        // Thrown back toward player 0's own end of the arena at 5.
        EXPECT_FLOAT_EQ(PlayerMove(&move)->velocity.z, 5.0f) << (int)c.phase;
        EXPECT_FLOAT_EQ(PlayerMove(&move)->velocity.y, -2.0f) << (int)c.phase;
        EXPECT_EQ(LastBoss2Holding(), c.holding) << (int)c.phase;
    }
    // Three body touches later the health is still at its starting 6, so touching the body throws
    // the form but costs the boss nothing.
    EXPECT_EQ(BossWorkOf(boss)->health, 6.0f);
    PlayerWork64Tbl[0] = nullptr;
}
TEST_F(Last2Parts, AWeakPointHitCostsOneUnitOnceAlsoWhileTheAttacksAreHeld) {
    // The last hit lands while the boss holds its attacks (a body touch a moment before): its
    // phase steps wait for the hold, and the weak point keeps its hit mark through its flash.
    Task* boss = LastBoss2Create();
    ASSERT_NE(boss, nullptr);
    Task* weak = LastBoss2ExtraOf(boss)->weakPoint;
    ASSERT_NE(weak, nullptr);
    struct Case {
        f32 health;
        u8 phase;
    } cases[] = {{1.0f, L2_DEFEAT}, {3.0f, L2_DOWN}};
    for (const Case& c : cases) {
        BossWorkOf(boss)->health = c.health;
        boss->data1->action = L2_PAUSE;
        boss->data1->index = 9; // a step that does nothing
        boss->data1->status = 0;
        LastBoss2Hold();
        ASSERT_EQ(LastBoss2Holding(), 1);
        // The mark is set by hand, in place of a real collision, because the boss reads the hit
        // from this bit of the weak point's status.
        weak->data1->status |= 0x4;
        Steps(1);
        // The health left decides the phase: 1 falls to 0 and gives the defeat, 3 falls to 2 and
        // gives the down. Both happen although the hold is on.
        EXPECT_EQ(boss->data1->action, c.phase);
        EXPECT_EQ(BossWorkOf(boss)->health, c.health - 1.0f);
        // The mark is set again before each of 30 more steps, as it stays set through a flash. A
        // boss that charged for the mark on every step would lose far more than one unit.
        for (int i = 0; i < 30; i++) {
            weak->data1->status |= 0x4;
            Steps(1);
        }
        EXPECT_EQ(LastBoss2Holding(), 1);
        EXPECT_EQ(BossWorkOf(boss)->health, c.health - 1.0f) << c.health;
        EXPECT_EQ(boss->data1->action, c.phase);
        // The mark is cleared and the hold dropped so that the next case starts with a fresh hit.
        weak->data1->status &= (u16)~0x4;
        LastBoss2Release();
    }
}
} // namespace
