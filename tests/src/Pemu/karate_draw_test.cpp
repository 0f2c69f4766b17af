// The karate screen on the recording device: the menu and bout elements draw their sprites from
// the caption sheet in the states that show them, and the help ticker lays its messages out on
// its text canvases with the language's spacing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "src/OBJECT/ef_message.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_karate/karate.h"
#include "src/Text.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/task.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/message_writer.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"

namespace {
void Idle(Task*) {}

class KarateScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        GameModeInit();
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = GARDEN_AREA_KARATE;
        work = {};
        KarateWorkPtr = &work;
        main = TaskSpawn(TASK_DATA1, 2, Idle, "KarateMainExec");
        KarateMainTask = main;
        main->data1->action = KARATE_FLOW_FIGHT;
    }
    void TearDown() override {
        sheets.reset();
        TaskReleaseAll();
        KarateWorkPtr = nullptr;
        KarateMainTask = nullptr;
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
        AreaMessageFree();
        MsgFontsFree();
        VertexBatchBufferFree();
        GameShutdown();
        gpu.reset();
    }
    // A fighter of side from a plain child record.
    void Fighter(s32 side) {
        GardenChildSlot(&slots[side], 1);
        const KZS_VECTOR at = {side ? 10.0f : -10.0f, 8.0f, 19.0f};
        work.fighter[side] = KaratePemuCreate(&slots[side], &at, side == 0 ? 16384 : -16384, side, 1);
        ASSERT_NE(work.fighter[side], nullptr);
    }
    size_t Draws(Task* t) {
        const size_t before = gpu->gpu.draws.size();
        if (t && t->disp) t->disp(t);
        return gpu->gpu.draws.size() - before;
    }
    // The child of the main task whose position is (x, y).
    Task* ChildAt(f32 x, f32 y) {
        for (Task* c = main->child; c; c = c->next == main->child ? nullptr : c->next)
            if (c->data1 && c->data1->pos.x == x && c->data1->pos.y == y) return c;
        return nullptr;
    }

    std::unique_ptr<GpuFixture> gpu;
    ResourceFolder res;
    KarateWork work{};
    Task* main = nullptr;
    PemuSlot slots[2]{};
    std::optional<TextureListsLoaded> sheets; // the 2D sheets, as the area's load gives them
};

// Every element draws in a state that shows it, and draws nothing where it is hidden: a
// transparent banner, a faded announcement, the clock's dark half of a blink in the last seconds.
TEST_F(KarateScreen, EveryElementDrawsInTheStatesThatShowIt) {
    sheets.emplace(std::vector<KZS_TEXTURE_LIST*>{KarateCaptionTexList(), &AlCommonTexList});
    Fighter(0);
    Fighter(1);
    std::memcpy(PemuSlotOf(KarateFighterOf(work.fighter[1])->pemu)->name, "KOTA", 5);
    work.timeLeft = 42;
    work.boutState = 2;
    KarateBoutDisplaysCreate(main, 1);
    struct Case {
        const char* what;
        std::function<Task*()> make;
        std::function<void(Task*)> arrange;
        bool draws;
    };
    auto shown = [](Task* t) { t->data1->scale.y = 1.0f; };
    const std::vector<Case> cases = {
        {"letterbox", [&] { return KarateLetterboxCreate(main); }, [](Task* t) { t->data1->pos.y = 72.0f; }, true},
        {"title bar", [&] { return KarateTitleBarCreate(main); }, nullptr, true},
        {"panel fade", [&] { return KaratePanelFadeCreate(main); }, shown, true},
        {"class panel", [&] { return KaratePanelCreate(main, 2); }, nullptr, true},
        {"item list", [&] { return KarateItemListCreate(main, 1); }, nullptr, true},
        {"two-player plate", [&] { return KarateTwoPlayerPlateCreate(main); }, shown, true},
        {"bout frame", [&] { return ChildAt(0.0f, 0.0f); }, shown, true},
        {"health gauge", [&] { return ChildAt(379.0f, 0.0f); }, nullptr, true},
        {"spirit gauge", [&] { return ChildAt(267.0f, 414.0f); }, nullptr, true},
        {"name plate", [&] { return ChildAt(608.0f, 60.0f); }, nullptr, true},
        {"opponent plate", [&] { return ChildAt(31.0f, 83.0f); }, nullptr, true},
        {"clock", [&] { return ChildAt(296.0f, 65.0f); }, nullptr, true},
        {"clock blinked off",
         [&] { return ChildAt(296.0f, 65.0f); },
         [&](Task* t) {
             work.timeLeft = 5;
             t->data1->timer = 3;
         },
         false},
        {"announcement", [&] { return KarateAnnounceCreate(main, 5); }, nullptr, true},
        {"faded announcement",
         [&] { return KarateAnnounceCreate(main, 2); },
         [](Task* t) { t->data1->scale.y = 0.0f; },
         false},
        {"end caption", [&] { return KarateEndCaptionCreate(main, 31); }, shown, true},
        {"result banner", [&] { return KarateResultBannerCreate(main, 2, 320.0f, 200.0f, 1.0f); }, nullptr, true},
        {"transparent banner",
         [&] { return KarateResultBannerCreate(main, 0, 320.0f, 200.0f, 1.0f); },
         [](Task* t) { t->data1->scale.y = 0.0f; },
         false},
        {"champion banner", [&] { return KarateChampionBannerCreate(main); }, [](Task* t) { t->data1->scale = {1, 1, 0}; }, true},
    };
    for (const Case& c : cases) {
        Task* t = c.make();
        ASSERT_NE(t, nullptr) << c.what;
        ASSERT_NE(t->disp, nullptr) << c.what;
        if (c.arrange) c.arrange(t);
        if (c.draws) {
            EXPECT_GT(Draws(t), 0u) << c.what;
        } else {
            EXPECT_EQ(Draws(t), 0u) << c.what;
        }
    }
}

// The cursor's plate pulses at full alpha, the others are drawn at 0.7; without class 3 on offer
// the class list shows four plates, with it five.
TEST_F(KarateScreen, ClassPlatesFollowTheOfferAndTheCursorPulses) {
    sheets.emplace(std::vector<KZS_TEXTURE_LIST*>{KarateCaptionTexList(), &AlCommonTexList});
    for (bool offered : {false, true}) {
        main->data1->status = offered ? KARATE_CLASS3 : 0;
        Task* list = KarateItemListCreate(main, 1);
        ASSERT_NE(list, nullptr);
        work.cursor = 1;
        const size_t first = gpu->gpu.draws.size();
        EXPECT_EQ(Draws(list), offered ? 5u : 4u);
        int full = 0, dimmed = 0;
        for (size_t i = first; i < gpu->gpu.draws.size(); ++i) {
            const auto& v = gpu->gpu.draws[i].vertices;
            ASSERT_GE(v.size(), 16u);
            const u8 alpha = v[15]; // the first vertex's colour word after x, y, z: alpha in its high byte
            (alpha == 255 ? full : dimmed) += 1;
            EXPECT_TRUE(alpha == 255 || alpha == 178) << int(alpha);
        }
        EXPECT_EQ(full, 1);
        EXPECT_EQ(dimmed, offered ? 4 : 3);
        TaskRelease(list);
    }
}

// A menu left open for minutes: the item plates still leave on the phase that ends the menu.
TEST_F(KarateScreen, ItemPlatesLeaveOnThePhaseAfterALongWait) {
    Task* list = KarateItemListCreate(main, 0);
    ASSERT_NE(list, nullptr);
    work.phase = 0;
    for (int f = 0; f < 40000; ++f) // over 11 minutes in the menu
        list->exec(list);
    work.phase = 1; // a phase lasts one frame
    list->exec(list);
    work.phase = 0;
    for (int f = 0; f < 100 && list->exec != TaskRelease; ++f)
        list->exec(list);
    EXPECT_EQ(list->exec, TaskRelease);
    if (list->exec == TaskRelease) TaskRelease(list);
}

// The cursor's plate pulse keeps turning after hours in a menu: the item list's and the
// two-player plate's phases stay within one turn where they pass the integer range's end (the
// phase is set by hand to where about six and a half hours of 1536 a frame take it).
TEST_F(KarateScreen, PlatePulsesKeepTurningAfterHours) {
    const struct {
        const char* what;
        Task* (*create)(Task*);
    } cases[] = {{"item list", [](Task* m) { return KarateItemListCreate(m, 0); }},
                 {"two-player plate", KarateTwoPlayerPlateCreate}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Task* t = c.create(main);
        ASSERT_NE(t, nullptr);
        t->data1->ang[2] = 0x7FFFFF00;
        t->exec(t);
        EXPECT_EQ(t->data1->ang[2], 0x500); // 0xFF00 + 0x600 within the turn
        t->exec(t);
        EXPECT_EQ(t->data1->ang[2], 0xB00);
        TaskRelease(t);
    }
}

// A menu decided on the frame it opened (a phase lasts that one frame): its panel and its item
// plates leave all the same, for a decide (the plates hold their 12 frames) and a back alike.
TEST_F(KarateScreen, AMenuDecidedOnTheFrameItOpenedStillLeaves) {
    for (const u8 phase : {1, 2}) {
        SCOPED_TRACE(phase);
        Task* panel = KaratePanelCreate(main, 2);
        Task* list = KarateItemListCreate(main, 1);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(list, nullptr);
        work.phase = phase;
        panel->exec(panel);
        list->exec(list);
        work.phase = 0;
        for (int f = 0; f < 200 && (panel->exec != TaskRelease || list->exec != TaskRelease); ++f) {
            if (panel->exec != TaskRelease) panel->exec(panel);
            if (list->exec != TaskRelease) list->exec(list);
        }
        EXPECT_EQ(panel->exec, TaskRelease);
        EXPECT_EQ(list->exec, TaskRelease);
        TaskRelease(panel);
        TaskRelease(list);
    }
}

// The ticker joins messages of an entry's chain while they fit within 1024 px, starts the line at
// the right screen edge and lays each following text out where the one before ends, less the
// language's spacing (-60 in English), once the newest text's end has come left of x = 900.
TEST_F(KarateScreen, TickerJoinsMessagesWithinTheWidthAndFollowsOnWithTheLanguageSpacing) {
    TextLanguage = 1;
    MsgFontsFree();
    res.Put("efmsgfont_kanji24.bin", FontFileBytes(500, FontBarTexel));
    res.Put("efmsgfont_ascii24S.bin", FontFileBytes(96, FontBarTexel));
    res.Put("efmsgfont_ascii24E.bin", FontFileBytes(96, FontBarTexel));
    AlMsgFontOpen();
    const std::string text(25, 'H');
    std::vector<std::optional<std::string>> messages(33, std::string("x"));
    for (int m = 24; m <= 28; ++m)
        messages[m] = text; // entry 7's chain: messages 24, 25, 26, 27, 28
    res.Put("Message/msgPemuKarate_e.prs", MessageTablePrs(messages));
    AreaMessageLoad("msgPemuKarate");
    const f32 one = 25.0f * static_cast<f32>(MsgGlyphWidth('H', 1)); // one message's width
    ASSERT_GT(one * 2.0f, 0.0f);
    ASSERT_LE(one * 2.0f, 1024.0f);
    ASSERT_GT(one * 3.0f, 1024.0f);
    main->data1->action = KARATE_FLOW_MODE;
    Task* ticker = KarateTickerCreate(main);
    ASSERT_NE(ticker, nullptr);
    KarateTickerSet(7);
    for (int i = 0; i < 30 + 37; ++i) // 30 frames' pause, the band in 7-alpha steps
        ticker->exec(ticker);
    f32 x[3];
    u16 width[3];
    ASSERT_EQ(KarateTickerTexts(x, width, 3), 0);
    ticker->exec(ticker); // the entry is shown
    ASSERT_EQ(KarateTickerTexts(x, width, 3), 1);
    const f32 edge = 640.0f * MenuAspect(); // the right edge of the window's width
    EXPECT_EQ(x[0], edge);
    EXPECT_EQ(width[0], static_cast<u16>(2.0f * one));
    for (int i = 0; i < 10; ++i) // the line stands for ten frames
        ticker->exec(ticker);
    EXPECT_EQ(KarateTickerTexts(x, width, 3), 1);
    EXPECT_EQ(x[0], edge);
    int frames = 0;
    while (KarateTickerTexts(x, width, 3) == 1 && frames < 2000) {
        ticker->exec(ticker);
        ++frames;
    }
    ASSERT_EQ(KarateTickerTexts(x, width, 3), 2);
    EXPECT_LT(x[0] + static_cast<f32>(width[0]), 900.0f);
    EXPECT_GE(x[0] + static_cast<f32>(width[0]) + 2.5f, 900.0f);
    EXPECT_EQ(width[1], static_cast<u16>(2.0f * one));
    EXPECT_FLOAT_EQ(x[1], x[0] + static_cast<f32>(width[0]) - 60.0f);
    while (KarateTickerTexts(x, width, 3) == 2 && frames < 4000) {
        ticker->exec(ticker);
        ++frames;
    }
    ASSERT_EQ(KarateTickerTexts(x, width, 3), 3);
    EXPECT_EQ(width[2], static_cast<u16>(one));
    EXPECT_FLOAT_EQ(x[2], x[1] + static_cast<f32>(width[1]) - 60.0f);
    const size_t first = gpu->gpu.draws.size();
    ticker->disp(ticker);
    EXPECT_GE(gpu->gpu.draws.size() - first, 4u); // the band, the hints and three texts
    AlMsgFontRelease();
}
// The judge and the four drummers draw nothing without the data module and their posed trees
// with it; the drummers draw under their own light and hand the player's back.
TEST_F(KarateScreen, TheJudgeAndTheDrummersDrawTheirPosedTrees) {
    Task* judge = KarateJudgeCreate(main);
    Task* drummers = KarateDrummerMgrCreate();
    ASSERT_TRUE(judge && drummers);
    std::vector<Task*> all = {judge};
    for (Task* c = drummers->child; c; c = c->next == drummers->child ? nullptr : c->next)
        all.push_back(c);
    ASSERT_EQ(all.size(), 5u);
    for (Task* t : all) {
        t->exec(t); // a first step: the judge takes its stand motion
        EXPECT_EQ(Draws(t), 0u);
    }
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    for (Task* t : all) {
        t->data1->pos = {0.0f, -5.0f, -60.0f}; // in front of the identity view
        EXPECT_GT(Draws(t), 0u);
    }
    StageFixtureReset();
    DataLibraryUnload();
}
} // namespace
