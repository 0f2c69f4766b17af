// The first final boss's parts one at a time: the near/far pose blend and the drawing tree copy,
// the arena geometry, the defend effect's one-at-a-time rule, the splash watcher, the energy
// orbs' reach, the roe rain's rings and half rule, the glide chain and the updraft column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "src/BossLast1/last1.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/path.h"
#include "src/player.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "tests/support/colli_inject.h"
#include "tests/support/memory_probe.h"

namespace {
class Last1Parts : public ::testing::Test {
  protected:
    void SetUp() override {
        player = {};
        PlayerData1Tbl[0] = &player;
        LastBoss1StunRequest = 0;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerData1Tbl[0] = nullptr;
        LastBoss1StunRequest = 0;
        for (auto& r : LastBoss1FarMotions)
            r = {nullptr, nullptr};
    }
    static void Steps(int n) {
        for (int i = 0; i < n; i++)
            TaskRunLevels();
    }
    TaskData1 player;
};

KZS_OBJECT Node(f32 x, s32 ang, f32 scale) {
    KZS_OBJECT n = {};
    n.pos[0] = n.pos[1] = n.pos[2] = x;
    n.ang[0] = n.ang[1] = n.ang[2] = ang;
    n.scale[0] = n.scale[1] = n.scale[2] = scale;
    return n;
}

TEST_F(Last1Parts, TheBlendTakesNearAtZeroFarPositionsAndAnglesAtOneAndAlwaysTheNearScale) {
    KZS_OBJECT a[2] = {Node(10.0f, 0xFFF0, 2.0f), Node(1.0f, 0, 1.0f)};
    KZS_OBJECT b[2] = {Node(30.0f, 0x0010, 5.0f), Node(3.0f, 0x100, 4.0f)};
    a[0].child = &a[1];
    b[0].child = &b[1];
    struct Case {
        f32 t, pos;
        s32 ang;
    } cases[] = {{0.0f, 10.0f, 0xFFF0}, {1.0f, 30.0f, 0x0010}, {0.5f, 20.0f, 0x8000}};
    for (const Case& c : cases) {
        KZS_OBJECT out[2] = {};
        out[0].child = &out[1];
        BodyTreeBlend(a, b, out, c.t);
        EXPECT_FLOAT_EQ(out[0].pos[1], c.pos) << c.t;
        EXPECT_EQ(out[0].ang[2], c.ang) << c.t; // no wrap-around: 0xFFF0 and 0x10 meet at 0x8000
        EXPECT_EQ(out[0].scale[0], 2.0f) << c.t;
        EXPECT_EQ(out[1].scale[2], 1.0f) << c.t;
    }
}

TEST_F(Last1Parts, TheDrawingTreeIsAWholeCopyWithoutTheKeepFlagsAndPartnersAreFoundBothWays) {
    KZS_OBJECT tree[3] = {Node(1.0f, 5, 1.0f), Node(2.0f, 6, 1.0f), Node(3.0f, 7, 1.0f)};
    tree[0].child = &tree[1];
    tree[1].sibling = &tree[2];
    tree[2].evalFlags = 0x43;
    const int before = MemLiveBlockCount();
    KZS_OBJECT* copy = BodyTreeCopy(tree);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(MemLiveBlockCount(), before + 3);
    ASSERT_NE(copy->child, nullptr);
    ASSERT_NE(copy->child->sibling, nullptr);
    EXPECT_EQ(copy->child->sibling->pos[0], 3.0f);
    EXPECT_EQ(copy->child->sibling->evalFlags, 0x40u);
    EXPECT_NE(copy->child, &tree[1]);
    BodyTreeFree(copy);
    EXPECT_EQ(MemLiveBlockCount(), before);

    KZS_MOTION nearA = {}, farA = {}, other = {};
    LastBoss1FarMotions[3] = {&nearA, &farA};
    EXPECT_EQ(LastBoss1FarMotion(&nearA), &farA);
    EXPECT_EQ(LastBoss1FarMotion(&farA), &nearA);
    EXPECT_EQ(LastBoss1FarMotion(&other), nullptr);
    EXPECT_EQ(LastBoss1FarMotion(nullptr), nullptr);
}

TEST_F(Last1Parts, TheArenaGeometryMeasuresAboutTheCentre) {
    const KZS_VECTOR east = {100.0f, 50.0f, 0.0f}, north = {0.0f, 0.0f, 100.0f}, south = {0.0f, 0.0f, -100.0f};
    KZS_VECTOR d;
    EXPECT_FLOAT_EQ(LastBoss1CentreDist(&east, &d), 100.0f);
    EXPECT_FLOAT_EQ(d.y, 53.0f);
    EXPECT_EQ(LastBoss1AngleDiff(&north, &east), 0x4000);
    EXPECT_EQ(LastBoss1AngleDiff(&east, &north), -0x4000);
    EXPECT_EQ(LastBoss1AngleGap(&east, &north), 0x4000);
    EXPECT_EQ(LastBoss1AngleGap(&north, &south), 0x8000);
    EXPECT_EQ(LastBoss1Heading(&north), 0x4000); // no boss: no right stance
    KZS_VECTOR r;
    LastBoss1RotateAboutCentre(&north, 0x4000, &r);
    EXPECT_NEAR(r.x, 100.0f, 0.01f);
    EXPECT_NEAR(r.z, 0.0f, 0.01f);
    LastBoss1CentrePoint(&east, &r, 10.0f);
    EXPECT_NEAR(std::hypot(r.x, r.y - LastBoss1Centre.y), 10.0f, 0.001f);
    EXPECT_EQ(LastBoss1PatternRow(-3.0f), 0);
    EXPECT_EQ(LastBoss1PatternRow(6.9f), 5);
    EXPECT_EQ(LastBoss1PatternRow(40.0f), 5);
}

TEST_F(Last1Parts, ADefendEffectStartsOnlyWhenNoRingLives) {
    const KZS_VECTOR at = {0.0f, 10.0f, 0.0f}, dir = {1.0f, 0.0f, 0.0f};
    Task* ctl = BL1DefendCtlCreate(&at, &dir);
    ASSERT_NE(ctl, nullptr);
    Steps(1);
    ASSERT_NE(DefendRingTask, nullptr);
    EXPECT_EQ(BL1DefendCtlCreate(&at, &dir), nullptr);
    EXPECT_EQ(BL1DefendCreate(&at, &dir), nullptr);
    Steps(41); // the controller's 40 frames and its retirement
    EXPECT_EQ(DefendRingTask, nullptr);
    EXPECT_NE(BL1DefendCtlCreate(&at, nullptr), nullptr);
}

TEST_F(Last1Parts, ASplashWatcherSplashesBelowOneAndAgainOnlyAfterRisingAboveFour) {
    Task* owner = TaskSpawn(TASK_DATA1, 2, NullRoutine, "owner");
    KZS_VECTOR limb = {0.0f, 60.0f, 0.0f};
    Task* w = SplashWatchCreate(owner, &limb, -56.0f);
    ASSERT_NE(w, nullptr);
    struct Step {
        f32 y;
        bool below;
    } steps[] = {{60.0f, false}, {56.5f, true}, {59.0f, true}, {60.5f, false}, {56.9f, true}};
    for (const Step& s : steps) {
        limb.y = s.y;
        Steps(1);
        EXPECT_EQ((w->data1->status & 1) != 0, s.below) << s.y;
    }
}

TEST_F(Last1Parts, AHighOrbHitsAt38UnlessThePlayerDucksALowOneMissesAt36) {
    Task* owner = TaskSpawn(TASK_DATA1, 2, NullRoutine, "owner");
    KZS_VECTOR head = {0.0f, 0.0f, 0.0f}, tail = {0.0f, 0.0f, -100.0f};
    const EnergyParams params = {8, -1, 0, &head, &tail, 2.0f, nullptr, 8.0f, 17.0f};
    s16 word = 0;
    Task* ctl = EnergyCtlCreate(owner, &params, &word);
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(word, 88);
    EXPECT_EQ(EnergyShotsLeft(ctl), 8);
    Task* low = EnergyShotCreate(ctl, 0, 0);
    Task* high = EnergyShotCreate(ctl, 1, 0);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    struct Case {
        Task* orb;
        f32 dist;
        u8 action;
        bool hit;
    } cases[] = {{low, 36.0f, 0, false}, {low, 35.0f, 0, true},  {high, 38.0f, 0, true},
                 {high, 38.0f, 62, false}, {high, 38.0f, 67, false}, {high, 38.0f, 65, true}};
    for (const Case& c : cases) {
        c.orb->data1->pos = {0.0f, 47.0f, 200.0f};
        player = {};
        player.action = c.action;
        player.pos = {0.0f, 47.0f, 200.0f + c.dist};
        LastBoss1StunRequest = 0;
        EnergyShotHit(c.orb);
        EXPECT_EQ(LastBoss1StunRequest == 1, c.hit) << c.dist << " " << (int)c.action;
        EXPECT_EQ((player.status & PLST_HIT) != 0, c.hit) << c.dist << " " << (int)c.action;
    }
    // While the boss pauses, the controller makes no orb.
    ctl->data1->action = 2;
    LastBoss1StunRequest = 1;
    Steps(1);
    EXPECT_EQ(EnergyShotsLeft(ctl), 8);
    LastBoss1StunRequest = 0;
    Steps(1);
    EXPECT_EQ(EnergyShotsLeft(ctl), 7);
}

TEST_F(Last1Parts, TheRainsRaiseTheirRingsAndEndAtHalf) {
    Task* owner = TaskSpawn(TASK_DATA1, 2, NullRoutine, "owner");
    struct Case {
        s32 final;
        s32 made;
        s16 endsAt;
        u8 nextAction;
    } cases[] = {{0, 80, 40, 6}, {1, 54, 27, 7}};
    for (const Case& c : cases) {
        Task* rain = RoeRainCreate(owner, 0, c.final, nullptr);
        ASSERT_NE(rain, nullptr);
        Steps(1);
        EXPECT_EQ(std::count_if(std::begin(RoeSlots), std::end(RoeSlots), [](Task* t) { return t != nullptr; }), c.made)
            << c.final;
        RoeRainRec* r = RoeRainRecOf(rain);
        r->remaining = (s16)(c.endsAt + 1);
        rain->data1->action = 2;
        Steps(1);
        EXPECT_EQ(rain->data1->action, 2) << c.final;
        r->remaining = c.endsAt;
        Steps(1);
        EXPECT_EQ(rain->data1->action, c.nextAction) << c.final;
        TaskRelease(rain);
    }
    u8 sectors[3];
    player.pos = {0.0f, 0.0f, 100.0f}; // straight ahead of a head point at the centre's north
    LastBoss1Points[5] = {0.0f, 0.0f, 300.0f};
    RoePlayerSectors(sectors);
    EXPECT_EQ(sectors[0], 7);
    EXPECT_EQ(sectors[1], 0);
    EXPECT_EQ(sectors[2], 1);
}

// A raise cut short by a bubble that cannot be made counts only the bubbles it has: once half
// of them are gone the rain ends, where counting the missing ones kept the boss waiting.
TEST_F(Last1Parts, ARaiseCutShortEndsAtHalfOfTheBubblesItMade) {
    Task* owner = TaskSpawn(TASK_DATA1, 2, NullRoutine, "owner");
    Task* rain = RoeRainCreate(owner, 0, 0, nullptr);
    ASSERT_NE(rain, nullptr);
    {
        MemoryProbe probe;
        probe.failAfter(40);
        Steps(1);
    }
    std::vector<Task*> drops;
    std::copy_if(std::begin(RoeSlots), std::end(RoeSlots), std::back_inserter(drops), [](Task* t) { return t; });
    ASSERT_GT(drops.size(), 0u);
    ASSERT_LT(drops.size(), 80u);
    RoeRainRec* r = RoeRainRecOf(rain);
    EXPECT_EQ(r->total, (s16)drops.size());
    EXPECT_EQ(r->remaining, (s16)drops.size());
    for (Task* d : drops)
        RoeBubbleBurst(d);
    rain->data1->action = 2;
    Steps(1);
    EXPECT_EQ(rain->data1->action, 6);
}

// The last rain sends its bubbles up and away and ends once they have all left; without the
// updraft (it could not be made) they still rise and leave, where they hung in the air and kept
// the boss waiting for good.
TEST_F(Last1Parts, TheLastRainEndsWhenItsBubblesRiseAwayWithoutTheUpdraft) {
    ASSERT_EQ(UpdraftTask, nullptr);
    Task* owner = TaskSpawn(TASK_DATA1, 2, NullRoutine, "owner");
    Task* rain = RoeRainCreate(owner, 0, 1, nullptr);
    ASSERT_NE(rain, nullptr);
    Steps(1);
    rain->data1->action = 2;
    RoeRainRecOf(rain)->remaining = 27;
    Steps(1);
    ASSERT_EQ(rain->data1->action, 7);
    Steps(300);
    EXPECT_EQ(rain->child, nullptr);
    EXPECT_EQ(rain->data1->action, 4);
    EXPECT_EQ(RoeRainDone(rain), 1);
}

TEST_F(Last1Parts, AFullAttackBouncesOffABubbleWhileATouchPausesTheBoss) {
    Task* owner = TaskSpawn(TASK_DATA1, 2, NullRoutine, "owner");
    struct Case {
        u8 defence;
        s32 stun;
    } cases[] = {{3, 0}, {0, 1}};
    for (const Case& c : cases) {
        Task* rain = RoeRainCreate(owner, 0, 0, nullptr);
        ASSERT_NE(rain, nullptr);
        const KZS_VECTOR at = {100.0f, 30.0f, 0.0f};
        Task* drop = RoeDropCreate(rain, &at, 0, 0);
        ASSERT_NE(drop, nullptr);
        const ColliShape body = ColliTestShape(COLLI_FORM_SPHERE, 5.0f, 0.0f, 0.0f, {0, 0, 0}, 0, 0, (u8)(c.defence << 2));
        Task* hero = ColliTestObject(0, &body, 1, {100.0f, 0.0f, 0.0f});
        ASSERT_NE(hero, nullptr);
        hero->data1->kind = 1;
        player.pos = {100.0f, 0.0f, 0.0f};
        LastBoss1StunRequest = 0;
        ASSERT_EQ(ColliInjectHit(drop, 0, hero, 0), 1);
        RoeDropExec(drop);
        EXPECT_EQ(LastBoss1StunRequest, c.stun) << (int)c.defence;
        EXPECT_EQ(drop->exec, TaskRelease) << (int)c.defence; // burst either way
        EXPECT_EQ(RoeRainRecOf(rain)->remaining, 79) << (int)c.defence;
        // The burst bubble has left the slot table: the rain's next shot, before the bubble is
        // freed, neither fires it nor counts it again.
        EXPECT_EQ(RoeSlots[0], nullptr) << (int)c.defence;
        rain->data1->action = 2;
        rain->data1->timer = 0;
        RoeRainExec(rain);
        EXPECT_EQ(RoeRainRecOf(rain)->remaining, 79) << (int)c.defence;
        EXPECT_NE(drop->data1->action, 2) << (int)c.defence;
        TaskRelease(hero);
        TaskRelease(rain);
    }
}

TEST_F(Last1Parts, TheTopChainHasNoEndMarkerAndTheInhaleChainFollowsTheHeading) {
    Task* chain = GlideChainCreate(LastBoss1TopList, 4, 0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(GlideChainCreate(LastBoss1TopList, 4, 0), nullptr); // one chain at a time
    ASSERT_NE(GlidePathFirst, nullptr);
    EXPECT_EQ(GlidePathFirst->count, 4);
    // Only the tube emitter hangs from the first task.
    EXPECT_EQ(chain->child->next, chain->child);
    TaskRetire(chain);
    Steps(5); // each freed task retires the next
    EXPECT_EQ(GlideChainFirst, nullptr);
    EXPECT_EQ(GlidePathFirst, nullptr);

    Task* inhale = GlideChainCreate(LastBoss1InhaleListL, 1, 0x4000);
    ASSERT_NE(inhale, nullptr);
    EXPECT_NE(inhale->child->next, inhale->child); // emitter and end marker
    KZS_VECTOR p;
    ASSERT_EQ(PathGetPoint(GlidePathFirst, 0, &p), 1);
    EXPECT_NEAR(p.x, 207.67f, 0.01f); // turned a quarter about y
    EXPECT_NEAR(p.z, 195.71f, 0.01f);
    EXPECT_NEAR(GlidePathFirst->length, 423.57f, 0.5f);
    TaskRetire(inhale);
    Steps(2);
    EXPECT_EQ(GlideChainFirst, nullptr);
}

namespace {
int g_linkCalls = 0;
// The second chain link record of a use finds no memory.
void* SecondLinkFailingAlloc(u32 size, const char* file, s32 line) {
    if (file && std::string(file) == "glidepath" && line == 265 && ++g_linkCalls == 2) return nullptr;
    return MemTableAlloc(size, file, line);
}
const MemManager kSecondLinkFailing = {SecondLinkFailingAlloc, MemFreeDeferred, MemTableCalloc, MemTableRealloc};
} // namespace

// A path whose link record cannot be had goes alone; the other three stay the named chain.
TEST_F(Last1Parts, AFailedLinkLeavesTheOtherPathsTheNamedChain) {
    const MemManager* kept = MemManagerPtr;
    MemManagerPtr = &kSecondLinkFailing;
    g_linkCalls = 0;
    Task* chain = GlideChainCreate(LastBoss1TopList, 4, 0);
    MemManagerPtr = kept;
    ASSERT_NE(chain, nullptr);
    PathData* first = GlidePathFirst;
    Steps(1); // the refused task is freed
    EXPECT_EQ(GlideChainFirst, chain);
    EXPECT_EQ(GlidePathFirst, first);
    EXPECT_EQ(GlideChainCreate(LastBoss1TopList, 4, 0), nullptr); // still one chain at a time
    TaskRetire(chain);
    Steps(5);
    EXPECT_EQ(GlideChainFirst, nullptr);
    EXPECT_EQ(GlidePathFirst, nullptr);
}

TEST_F(Last1Parts, TheUpdraftRisesTwoAFrameToItsTopAndEndsWithTheRain) {
    Task* boss = TaskSpawn(TASK_DATA1, 2, NullRoutine, "boss");
    boss->data1->action = L1_BUBBLE;
    Task* up = UpdraftCreate(boss);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(UpdraftTask, up);
    Steps(10);
    EXPECT_FLOAT_EQ(up->data1->pos.y, 20.0f);
    Steps(70);
    EXPECT_FLOAT_EQ(up->data1->pos.y, 150.0f);
    EXPECT_EQ(up->data1->action, UPDRAFT_HOLD);
    boss->data1->action = L1_BUMP; // the pause keeps it
    Steps(1);
    EXPECT_EQ(up->data1->action, UPDRAFT_HOLD);
    boss->data1->action = L1_WALK;
    Steps(3);
    EXPECT_EQ(UpdraftTask, nullptr);
}

// An older updraft that goes leaves the global naming the newer one.
TEST_F(Last1Parts, AnOlderUpdraftGoingKeepsTheNewerOneNamed) {
    Task* boss = TaskSpawn(TASK_DATA1, 2, NullRoutine, "boss");
    boss->data1->action = L1_BUBBLE;
    Task* older = UpdraftCreate(boss);
    Task* newer = UpdraftCreate(boss);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    TaskRelease(older);
    EXPECT_EQ(UpdraftTask, newer);
}
} // namespace

namespace {
// Which of a task's display slots hold the routine: each is replaced by one that counts.
int g_drawn = 0;
void CountDraw(Task*) {
    g_drawn++;
}
void CountInPlaceOf(Task* t, TaskRoutine r) {
    for (TaskRoutine* slot : {&t->disp, &t->disp2, &t->disp3, &t->disp4, &t->disp5})
        if (*slot == r) *slot = CountDraw;
}
} // namespace

// The tube particles (under a glide chain's link at level 0) and the energy orbs (under the
// boss's controller) are drawn by the frame's display passes; they were given the depth-sorted
// slot, which those passes read only for ring tasks that have one themselves and a TaskData1,
// and neither the link nor the boss has: no tube and no orb was ever drawn.
TEST_F(Last1Parts, TubeParticlesAndEnergyOrbsAreDrawnByTheDisplayPasses) {
    Task* chain = GlideChainCreate(LastBoss1InhaleListL, 1, 0);
    ASSERT_NE(chain, nullptr);
    Steps(12); // the emitter's first particle
    Task* emitter = nullptr;
    for (Task* c : {chain->child, chain->child->next})
        if (c->exec == TubeEmitterExec) emitter = c;
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(emitter->child, nullptr);
    Task* boss = TaskSpawn(TASK_DATA1, 2, NullRoutine, "boss");
    KZS_VECTOR origin = {0.0f, 0.0f, 0.0f}, target = {100.0f, 0.0f, 0.0f};
    EnergyParams params = {1, -1, 0, &origin, &target, 2.0f, nullptr, 8.0f, 17.0f};
    Task* ctl = EnergyCtlCreate(boss, &params, nullptr);
    ASSERT_NE(ctl, nullptr);
    Task* orb = EnergyShotCreate(ctl, 0, 0);
    ASSERT_NE(orb, nullptr);
    const struct {
        Task* task;
        TaskRoutine display;
    } cases[] = {{emitter->child, TubeParticleDisplay}, {orb, EnergyShotDisplay}};
    for (const auto& c : cases) {
        CountInPlaceOf(c.task, c.display);
        g_drawn = 0;
        TaskDrawPasses();
        EXPECT_EQ(g_drawn, 1) << (c.display == TubeParticleDisplay ? "tube" : "orb");
        c.task->disp = c.task->disp2 = c.task->disp3 = c.task->disp4 = c.task->disp5 = nullptr;
    }
}
