// The boss record, the retry hint, the health gauge and the title card, stepped through the task
// levels as the frame runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/BossLast2/last2.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kzviewport.h"
#include "src/Kzutil/kztexture.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/memory_probe.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/texture_archive.h"

namespace {
class BossFrame : public ::testing::Test {
  protected:
    void TearDown() override {
        TaskReleaseAll();
        StageRetryCount = 0;
        PlayerData1Tbl[0] = nullptr;
        KzWindowWidth = 640.0f;
        KzWindowHeight = 480.0f;
        probe.flushAll();
    }
    static void Steps(int n) {
        for (int i = 0; i < n; i++)
            TaskRunLevels();
    }
    static s32 Children(const Task* t) {
        s32 n = 0;
        for (const Task* c = t->child; c; c = c->next == t->child ? nullptr : c->next)
            n++;
        return n;
    }
    MemoryProbe probe;
};

TEST_F(BossFrame, TheRecordCarriesItsMovementWorkOnlyWhenAskedAndFreesWhatItOwns) {
    Task* walker = TaskSpawn(TASK_DATA1, 2, NullRoutine, "walker");
    Task* still = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, NullRoutine, "still");
    BossWork* w = BossWorkCreateMoving(walker);
    BossWork* s = BossWorkCreate(still, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(BossWorkOf(walker), w);
    EXPECT_NE(w->moveWork, nullptr);
    EXPECT_EQ(static_cast<void*>(w->moveWork), static_cast<void*>(walker->work64));
    EXPECT_EQ(s->moveWork, nullptr);
    EXPECT_NE(s->motion, nullptr);
    EXPECT_EQ(BossWorkExtraAlloc(nullptr, 32), nullptr);
    void* extra = BossWorkExtraAlloc(s, 32);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(s->extra, extra);

    TaskWork64* own = still->work64;
    BossWorkFree(still);
    EXPECT_EQ(still->work64, own); // a block of its own stays
    EXPECT_EQ(s->extra, nullptr);
    EXPECT_EQ(s->motion, nullptr);
    BossWorkFree(walker);
    EXPECT_EQ(walker->work64, nullptr);
    EXPECT_EQ(w->moveWork, nullptr);
    EXPECT_EQ(BossWorkOf(walker), w); // the record goes with the task

    const KZS_VECTOR at = {1, 2, 3}, off = {10, 20, 30};
    BossPointSet(&at, w, &off);
    EXPECT_EQ(w->point.y, 22.0f);
}

TEST_F(BossFrame, AFailedAllocationLeavesNothingBehind) {
    Task* t = TaskSpawn(TASK_DATA1, 2, NullRoutine, "boss");
    const int live = MemLiveBlockCount();
    probe.failAfter(1); // the record, then the motion controller fails
    EXPECT_EQ(BossWorkCreate(t, 0), nullptr);
    probe.failAfter(1000000);
    EXPECT_EQ(t->work16, nullptr);
    EXPECT_EQ(MemLiveBlockCount(), live);
}

// A boss table of the data module is taken only when all the records the boss reads lie within
// the module; a shorter one is refused (said once) and the boss keeps its plain table.
TEST_F(BossFrame, ATableRunningPastTheDataModuleIsRefused) {
    u32 records[6] = {};
    const void* base = records;
    const u32 size = sizeof(records);
    ConvertModuleSpansSet(&base, &size, 1);
    plat::DebugCaptureStart();
    void* const fits = BossTableWithin(records, 3, 2 * sizeof(u32), "BossTestTable");
    void* const past = BossTableWithin(records + 2, 3, 2 * sizeof(u32), "BossTestTable");
    const std::string log = plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(fits, records);
    EXPECT_EQ(past, nullptr);
    EXPECT_NE(log.find("BossTestTable"), std::string::npos) << log;
    EXPECT_EQ(BossTableWithin(nullptr, 3, 8, "BossTestTable"), nullptr);
    u32 own[2] = {}; // the program's own memory is no image: taken as it is
    EXPECT_EQ(BossTableWithin(own, 3, 8, "BossTestTable"), own);
}

TEST_F(BossFrame, TheHintSpeaksTheMessageOfTheRetriesOnceThePlayerHasFailed) {
    TaskData1 player{};
    player.pos = {5.0f, 10.0f, 15.0f};
    PlayerData1Tbl[0] = &player;
    const struct {
        s16 retries;
        s32 hints;
        s32 message; // -1: no messenger
    } cases[] = {{0, 5, -1}, {-1, 5, -1}, {1, 5, 0}, {7, 5, 4}, {2, 3, 1}, {9, 3, 2}};
    for (const auto& c : cases) {
        Task* boss = TaskSpawn(TASK_DATA1, 2, NullRoutine, "boss");
        StageRetryCount = c.retries;
        BossHintShow(c.hints, 0, boss);
        if (c.message < 0) {
            EXPECT_EQ(boss->child, nullptr) << c.retries;
        } else {
            ASSERT_NE(boss->child, nullptr) << c.retries;
            EXPECT_EQ(boss->child->data1->scale.x, (f32)c.message) << c.retries;
            EXPECT_EQ(boss->child->data1->pos.y, 30.0f);
        }
        TaskRelease(boss);
    }
}

TEST_F(BossFrame, TheGaugeWaitsFillsFollowsDownOnlyAndClosesItself) {
    f32 health = 6.0f;
    Task* g = BossGaugeCreate(nullptr, &health);
    ASSERT_NE(g, nullptr);
    TaskData1* d = g->data1;
    Steps(40);
    EXPECT_EQ(d->action, BOSS_GAUGE_WAIT);
    Steps(1);
    EXPECT_EQ(d->action, BOSS_GAUGE_FILL);
    health = 5.0f; // struck while the bar fills: the fill still goes to full
    Steps(239);
    EXPECT_EQ(d->action, BOSS_GAUGE_FILL);
    Steps(1);
    EXPECT_EQ(d->action, BOSS_GAUGE_FOLLOW);
    EXPECT_EQ(d->pos.x, 192.0f);
    Steps(79);
    EXPECT_NEAR(d->pos.x, 160.4f, 0.01f);
    Steps(1);
    EXPECT_NEAR(d->pos.x, 160.0f, 0.01f);
    health = 6.0f; // healing does not lengthen the bar
    Steps(10);
    EXPECT_NEAR(d->pos.x, 160.0f, 0.01f);
    health = 0.0f;
    Steps(399); // 160 pixels at 0.4 (the last step may be left with a float's remainder)
    EXPECT_EQ(d->action, BOSS_GAUGE_FOLLOW);
    Steps(2);
    EXPECT_EQ(d->action, BOSS_GAUGE_CLOSE);
    EXPECT_EQ(d->pos.x, 192.0f);
    // Closing at 1.6 a frame until below 10, then the gauge frees itself.
    Steps(113);
    EXPECT_EQ(g->exec, BossPowerGuageExec);
    Steps(1);
    EXPECT_EQ(g->exec, TaskRelease);
}

TEST_F(BossFrame, AGaugeOfNoHealthClosesOnTheStepAfterItsFillAndAChildGoesWithItsBoss) {
    f32 health = 0.0f;
    Task* boss = TaskSpawn(TASK_DATA1, 2, NullRoutine, "boss");
    Task* g = BossGaugeCreate(boss, &health);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->parent, boss);
    EXPECT_EQ(BossGaugeWatched(g), &health);
    Steps(42);
    EXPECT_EQ(g->data1->action, BOSS_GAUGE_FOLLOW);
    Steps(1);
    EXPECT_EQ(g->data1->action, BOSS_GAUGE_CLOSE);
    TaskRelease(boss);
    EXPECT_EQ(TaskLevelHeads[2], nullptr);
}

TEST_F(BossFrame, TheGaugeAnchorMovesRightOnWideWindows) {
    const struct {
        f32 w, h, x;
    } cases[] = {{640, 480, 582.0f}, {1280, 720, 679.333f}, {800, 600, 582.0f}};
    for (const auto& c : cases) {
        KzWindowWidth = c.w;
        KzWindowHeight = c.h;
        EXPECT_NEAR(BossGaugeAnchorX(), c.x, 0.01f) << c.w;
    }
}

// The bar drawn for a shown value in a state: its quads' colours and the span they cover.
constexpr u32 kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u;
struct BarSeen {
    int frame = 0, bar = 0;
    u32 colour = 0;
    float left = 1e9f, right = -1e9f;
};

TEST_F(BossFrame, TheBarCoversItsValueLeftOfTheRightEndAndTurnsRedOnlyWhenFollowing) {
    raster::DrawHarness harness;
    kzInitMatrixStack();
    kzInitLibrary();
    kzSetViewAngle(10922);
    ViewportReset();
    FakeTextureSlots slots;
    const TextureListsLoaded gauge({&BossGaugeTexList}); // as the stage's table loads it
    f32 health = 6.0f;
    Task* g = BossGaugeCreate(nullptr, &health);
    ASSERT_NE(g, nullptr);
    const struct {
        u8 state;
        f32 value;
        u32 colour; // of the bar pieces as the device's vertices hold it (ARGB; 0: none drawn)
    } cases[] = {{BOSS_GAUGE_FILL, 20.0f, kBlue},   {BOSS_GAUGE_FOLLOW, 32.0f, kRed}, {BOSS_GAUGE_FOLLOW, 33.0f, kBlue},
                 {BOSS_GAUGE_FOLLOW, 150.0f, kBlue}, {BOSS_GAUGE_WAIT, 0.0f, 0u}};
    for (const auto& c : cases) {
        g->data1->action = c.state;
        g->data1->pos.x = c.value;
        harness.gpu.draws.clear();
        BossGaugeDisplay(g);
        BarSeen seen;
        for (const ScreenQuad& q : ScreenQuads(harness.gpu.draws)) {
            if (q.colour == 0xFFFFFFFFu) {
                seen.frame++;
                continue;
            }
            seen.bar++;
            seen.colour = q.colour;
            seen.left = std::min(seen.left, std::min(q.x0, q.x1));
            seen.right = std::max(seen.right, std::max(q.x0, q.x1));
        }
        EXPECT_EQ(seen.frame, 14 + 5) << c.value; // 2 x 6 + 2 frame pieces, 5 caption pieces
        EXPECT_EQ(seen.colour, c.colour) << (int)c.state << " " << c.value;
        if (c.colour) {
            EXPECT_NEAR(seen.right, 582.0f - 8.0f, 0.6f) << c.value;
            EXPECT_NEAR(seen.right - seen.left, c.value, 0.6f) << c.value;
        }
    }
    EXPECT_EQ(ConstMaterialColour.a, 0.0f);
}

// The boss pieces drawn without fog (the gauge, the title card's 2D run, the guard robots'
// glowing effects, the last boss's stars) give the fog back as they found it: in an arena or pass
// drawn without fog the draws after them stay unfogged; with fog, fogged.
TEST_F(BossFrame, FoglessPiecesGiveTheFogBackAsTheyFoundIt) {
    raster::DrawHarness harness;
    kzInitMatrixStack();
    // The gauge's and the stars' pictures, as the arena's tables load them.
    FakeTextureSlots slots;
    const TextureListsLoaded pictures({&BossGaugeTexList, LastBoss2HosiTextureLists[0]});
    f32 health = 6.0f;
    const struct {
        const char* what;
        std::function<void()> draw;
    } rows[] = {
        {"gauge",
         [&] {
             Task* g = BossGaugeCreate(nullptr, &health);
             ASSERT_NE(g, nullptr);
             g->data1->action = BOSS_GAUGE_FOLLOW;
             g->data1->pos.x = 32.0f;
             BossGaugeDisplay(g);
             TaskRelease(g);
         }},
        {"title card run",
         [] {
             Boss2DBegin();
             Boss2DEnd();
         }},
        {"guard robot effect",
         [] {
             GroboEffectBegin(0xFFFFFFFFu);
             GroboEffectEnd();
         }},
        {"last boss stars",
         [] {
             CameraView view{};
             CameraView* const kept = CameraViewPtr[0];
             CameraViewPtr[0] = &view;
             CameraCurScreen = 0;
             Task* t = LastBoss2HosiCreate();
             ASSERT_NE(t, nullptr);
             t->data1->byte3 = 0; // the first screen's
             LastBoss2HosiDisplay(t);
             TaskRelease(t);
             CameraViewPtr[0] = kept;
         }},
    };
    const u8 kept = KzFogEnable;
    for (const auto& r : rows)
        for (u8 fog : {0, 1}) {
            SCOPED_TRACE(std::string(r.what) + (fog ? " fogged" : " unfogged"));
            KzFogEnable = fog;
            kzUpdateFog();
            r.draw();
            EXPECT_EQ(KzFogEnable, fog);
        }
    KzFogEnable = kept;
    kzUpdateFog();
}

// ---- Title card ----
BossTitleLetter g_letters[6] = {{300, 20, 30, 5, 32, 32, 0}, {1, 20, 30, 5, 32, 32, 0}, {0, 10, 30, 5, 32, 32, 0},
                                {2, 20, 30, 5, 32, 32, 0},   {1, 20, 30, 5, 32, 32, 0}, {1, 20, 30, 5, 32, 32, 0}};
BossTitleLetter g_sub[2] = {{400, 16, 16, 0, 16, 16, 0}, {1, 16, 16, 0, 16, 16, 0}};
KZS_TEXTURE_LIST g_list = {nullptr, 0};

BossTitleDesc Desc(u8 flags = 3, s16 hold = 360) {
    return {g_letters, 6, 2, 20, g_sub, 2, flags, hold, &g_list, 320.0f, 275.0f, 1.75f, 0xBCBCBC};
}

TEST_F(BossFrame, TheCardRevealsOneLetterEveryDelayFromFrameFortyAndSkipsTheSpace) {
    const BossTitleDesc desc = Desc();
    Task* card = BossTitleCreate(nullptr, &desc);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(BossTitleCurrent, card);
    EXPECT_EQ(Children(card), 1); // the second line comes first
    const BossTitleDesc* copy = BossTitleDescOf(card);
    ASSERT_NE(copy, nullptr);
    // Texture codes resolved: 300, 301, space, 301, 302, 303.
    const u32 textures[6] = {300, 301, 0, 301, 302, 303};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(copy->text[i].texture, textures[i]) << i;
    EXPECT_EQ(copy->text[3].delay, 20);
    // Main line width (20+20+10+20+20+20 + 6 x 2) x 1.75 = 213.5, centred on 320.
    EXPECT_NEAR(card->data1->pos.y, 320.0f - 106.75f, 0.001f);
    EXPECT_NEAR(card->data1->pos.z, 275.0f - 30.0f * 1.75f, 0.001f);
    const s32 shown[] = {1, 2, 2, 3, 4, 5}; // letter tasks after frames 40, 60, ... (the space makes none)
    Steps(39);
    EXPECT_EQ(Children(card), 1);
    for (int i = 0; i < 6; i++) {
        Steps(i == 0 ? 1 : 20);
        EXPECT_EQ(Children(card), 1 + shown[i]) << i;
        EXPECT_EQ(card->data1->index, i + 1);
    }
    // Every letter advanced the next position, the space too.
    EXPECT_NEAR(card->data1->pos.y, 320.0f + 106.75f, 0.01f);
    // The hold of 360 frees the card (the reveal is over by then) and lets a new one be made.
    Steps(360 - 140 - 1);
    EXPECT_EQ(card->exec, BossTitleExec);
    Steps(1);
    EXPECT_EQ(card->exec, TaskRelease);
    Steps(1);
    EXPECT_EQ(BossTitleCurrent, nullptr);
}

TEST_F(BossFrame, ClosingGrowsTheCardTwentyFramesAndOnlyOneCardExistsAtATime) {
    const BossTitleDesc desc = Desc(2, 0);
    Task* card = BossTitleCreate(nullptr, &desc);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(BossTitleCreate(nullptr, &desc), nullptr);
    BossTitleDesc none = desc;
    Steps(60);
    EXPECT_EQ(Children(card), 3);
    EXPECT_EQ(BossTitleClosing(), 0);
    BossTitleClose(0.05f);
    EXPECT_EQ(BossTitleClosing(), 1);
    Steps(19);
    EXPECT_EQ(card->exec, BossTitleExec);
    EXPECT_NEAR(BossTitleDescOf(card)->scale, 1.75f * std::pow(1.08f, 19.0f), 0.01f);
    // The letters follow the growing line about its centre.
    const Task* first = card->child->next;
    EXPECT_NEAR(first->data1->scale.x, BossTitleDescOf(card)->scale, 0.0001f);
    EXPECT_NEAR(first->data1->pos.x, 320.0f - 61.0f * BossTitleDescOf(card)->scale, 0.01f);
    Steps(1);
    EXPECT_EQ(card->exec, TaskRelease);
    Steps(1);
    EXPECT_EQ(BossTitleCurrent, nullptr);
    // A description without a main line, or without a texture list, makes no card.
    none.text = nullptr;
    EXPECT_EQ(BossTitleCreate(nullptr, &none), nullptr);
    none = desc;
    none.textCount = 0;
    EXPECT_EQ(BossTitleCreate(nullptr, &none), nullptr);
    none = desc;
    none.texList = nullptr;
    EXPECT_EQ(BossTitleCreate(nullptr, &none), nullptr);
    EXPECT_EQ(BossTitleTextWidth(0, g_letters, 2, 1.0f), 0.0f);
}
} // namespace
