// The stage module frame: hook slots by set, the task pattern, the light preset, the music rule
// with the music holder, stage motion tables and data-module look-ups, on the synthetic stage
// with the game started as the program starts it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzlight.h"
#include "src/OBJECT/ef_splash.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/o_messenger.h"
#include "src/land.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/stage_light_file.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_hunt.h"
#include "src/player_hooks.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "tests/support/game_scenario.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

class StageFrameTest : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        TwoPlayerMode = 0;
        SoundMono = 0;
        DirectStart = {0, 0, 0};
    }
};

void OtherRoutine() {}
void HolderExec(Task*) {}

// The word of a slot's global, whatever its routine type.
template <class F> void** Cell(F** global) {
    return reinterpret_cast<void**>(global);
}

// Each slot of a set gets its default only when empty; the clear empties only a slot that still
// holds the default, and a routine another module put in survives both.
TEST_F(StageFrameTest, HookSlotsKeepForeignRoutinesAndClearOnlyTheirDefaults) {
    struct Slot {
        s32 slot;
        void** cell;
        bool hasDefault;
    };
    const Slot slots[] = {
        {STAGE_HOOK_DAMAGE, Cell(&PlayerDamageHook), true},
        {STAGE_HOOK_PARTICLE, Cell(&StageParticleHook), true},
        {STAGE_HOOK_ITEM, Cell(&ItemGetHook), true},
        {STAGE_HOOK_HUNT_TOUCH, Cell(&HuntPieceTouchHook), true},
        {STAGE_HOOK_HUNT_FOUND, Cell(&HuntPieceFoundHook), true},
        {STAGE_HOOK_DIG_BOMB, Cell(&StageDigHookB), true},
        {STAGE_HOOK_DIG_SKULL, Cell(&StageDigHookA), true},
        {STAGE_HOOK_RIPPLE, Cell(&RippleHook), true},
        {STAGE_HOOK_FLASH, Cell(&StageHitHook), true},
        {STAGE_HOOK_SPLASH, Cell(&PlayerSplashHook), true},
        {STAGE_HOOK_GLOW, Cell(&GlowDrawHook), true},
        {STAGE_HOOK_STAND_MOTION, Cell(&SpecialIdleHook), false},
    };
    void* const foreign = reinterpret_cast<void*>(&OtherRoutine);
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.slot);
        *s.cell = nullptr;
        StageHooksInstall(StageHookBit(s.slot));
        EXPECT_EQ(*s.cell != nullptr, s.hasDefault);
        EXPECT_EQ(StageHookIsDefault(s.slot), s.hasDefault);
        StageHooksClear(StageHookBit(s.slot));
        EXPECT_EQ(*s.cell, nullptr);

        *s.cell = foreign;
        StageHooksInstall(StageHookBit(s.slot));
        EXPECT_EQ(*s.cell, foreign);
        StageHooksClear(StageHookBit(s.slot));
        EXPECT_EQ(*s.cell, foreign);
        *s.cell = nullptr;
    }
    // Slots outside the set are left as they are.
    StageHooksInstall(StageHookBit(STAGE_HOOK_DAMAGE));
    EXPECT_EQ(PlayerDamageHook, RingScatter);
    EXPECT_EQ(HuntPieceTouchHook, nullptr);
    StageHooksClear(STAGE_HOOKS_HUNT);
    EXPECT_EQ(PlayerDamageHook, RingScatter);
    StageHooksClear(STAGE_HOOKS_EVERY);
    EXPECT_EQ(PlayerDamageHook, nullptr);
}

// A stage with the splash slot in its set has the splash pictures from its init to its free, also
// when another routine already fills the slot (the slot itself is then left alone).
TEST_F(StageFrameTest, SplashPicturesComeAndGoWithTheStageWhoeverFillsTheSlot) {
    const std::vector<u8> archive = PrsEncode(TextureArchiveImage(3));
    res.Put("BSPLASH.PRS", std::string(archive.begin(), archive.end()));
    Start();
    StageNumber = 10;
    StageFrame f{};
    f.landKind = STAGE_LAND_FX;
    f.landFxValue = 256;
    f.setMin = 2048;
    f.hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_SPLASH);
    void* const foreign = reinterpret_cast<void*>(&OtherRoutine);
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "slot taken" : "slot empty");
        *Cell(&PlayerSplashHook) = taken ? foreign : nullptr;
        ASSERT_EQ(SplashTexList, nullptr);
        StageFrameInit(f);
        ASSERT_NE(SplashTexList, nullptr);
        EXPECT_EQ(SplashTexList->count, 3u);
        EXPECT_EQ(*Cell(&PlayerSplashHook) == foreign, taken);
        StageFrameFree(f);
        EXPECT_EQ(SplashTexList, nullptr);
        EXPECT_EQ(*Cell(&PlayerSplashHook), taken ? foreign : nullptr);
    }
    *Cell(&PlayerSplashHook) = nullptr;
    // Without the splash slot the stage loads no splash pictures.
    f.hooks = STAGE_HOOKS_EVERY;
    StageFrameInit(f);
    EXPECT_EQ(SplashTexList, nullptr);
    StageFrameFree(f);
}

// The task pattern: a task whose common record cannot be had is released at once and nothing is
// kept; otherwise the task comes with its TaskData1.
TEST_F(StageFrameTest, TaskPatternReleasesATaskWithoutItsCommonRecord) {
    Start();
    {
        MemoryProbe probe;
        probe.failAfter(1); // the task itself, then no TaskData1
        EXPECT_EQ(StageTaskCreate(1, HolderExec, "BgExec"), nullptr);
        probe.failAfter(1000);
        EXPECT_EQ(TaskFindByName("BgExec"), nullptr);
    }
    Task* t = StageTaskCreate(1, HolderExec, "BgExec");
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->data1, nullptr);
    EXPECT_EQ(TaskFindByName("BgExec"), t);
}

// The light preset puts row A into records 0, 2 and 3 and row B into record 1 and resets the
// indices; the light file then overrides the records it holds, and a missing file keeps them
// (but record 0, which the loader clears before reading).
TEST_F(StageFrameTest, LightPresetAndTheLightFileOverride) {
    Start();
    const StageLightRecord a = {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}};
    const StageLightRecord b = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}};
    StageLightPlayer[0] = StageLightPlayer[1] = 3;
    StageLightPlayerDefault = 4;
    StageLightObjIndex = 5;
    StageLightPreset(&a, &b);
    for (s32 i : {0, 2, 3})
        EXPECT_EQ(std::memcmp(&StageLightRecords[i], &a, sizeof(a)), 0) << i;
    EXPECT_EQ(std::memcmp(&StageLightRecords[1], &b, sizeof(b)), 0);
    EXPECT_EQ(StageLightPlayer[0], 0);
    EXPECT_EQ(StageLightPlayer[1], 0);
    EXPECT_EQ(StageLightPlayerDefault, 0);
    EXPECT_EQ(StageLightObjIndex, 2);

    StageLightLoad("stg13_light.bin"); // not written: the preset stays
    EXPECT_EQ(std::memcmp(&StageLightRecords[1], &b, sizeof(b)), 0);
    EXPECT_EQ(std::memcmp(&StageLightRecords[2], &a, sizeof(a)), 0);
    StageLightLoad("stg12_light.bin");
    const StageLightRecord file = StageFixtureDefaultLight();
    EXPECT_EQ(std::memcmp(&StageLightRecords[0], &file, sizeof(file)), 0);
}

// The music rule at init: full level, 5.5 dB lower in mono; in two-player play a stage with a
// music holder makes its "BgmStart" task and starts no music.
TEST_F(StageFrameTest, MusicAtInitAndTheTwoPlayerHolder) {
    Start();
    ASSERT_NE(AdxTaskCreate(), nullptr);
    ASSERT_NE(MusicStatePtr, nullptr);
    StageNumber = 12;
    StageFrame f{};
    f.landKind = STAGE_LAND_FX;
    f.landFxValue = 128;
    f.setMin = 2048;
    f.music = "r_hwy.adx";
    f.bgmStart = HolderExec;
    struct Case {
        u8 twoPlayer, mono;
        bool music; // the music rule ran
        s32 level;
    };
    const Case cases[] = {{0, 0, true, 0}, {0, 1, true, -55}, {1, 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "two-player " << (int)c.twoPlayer << " mono " << (int)c.mono);
        TwoPlayerMode = c.twoPlayer;
        SoundMono = c.mono;
        MusicStatePtr->pendingState = 0;
        MusicStatePtr->level = 99;
        StageFrameInit(f);
        EXPECT_EQ(MusicStatePtr->pendingState != 0, c.music);
        EXPECT_EQ(MusicStatePtr->level, c.music ? c.level : 99);
        EXPECT_EQ(TaskCountByName("BgmStart"), c.twoPlayer ? 1 : 0);
        EXPECT_EQ(TaskCountByName("ParticleCoreTask"), 1);
        StageFrameFree(f);
        EXPECT_EQ(TaskCountByName("ParticleCoreTask"), 0);
        while (Task* t = TaskFindByName("BgmStart"))
            TaskRelease(t);
    }
}

// The whole frame over the shared writer's stage files: the attribute picture, the fog file
// through the fog manager with the fog switched on, the messenger and hint texts; the free takes
// each down again and leaves the fog off.
TEST_F(StageFrameTest, FrameLoadsTheWritersFilesAndFreesThem) {
    stage.fogFiles = true;
    stage.messengerTexts = {"line"};
    stage.hintTexts = {"hint"};
    stage.attrPicture = "ATTR12.BMP";
    Start();
    StageNumber = 12;
    static const u32 colours[] = {0xFF0000FFu, 1, 0xFF00FF00u, 2};
    static const KZS_VECTOR origin = {-100.0f, 0.0f, -100.0f}, cell = {100.0f, 0.0f, 100.0f};
    static FogRecord fog;
    StageFrame f{};
    f.landKind = STAGE_LAND_FX;
    f.landFxValue = 128;
    f.attrMap = "ATTR12.BMP";
    f.attrColours = colours;
    f.attrOrigin = &origin;
    f.attrCell = &cell;
    f.setMin = 2048;
    f.fogKind = STAGE_FOG_MANAGER;
    f.fogName = "stg12_fog.bin";
    f.fogRecord = &fog;
    f.fogSwitch = STAGE_FOG_SWITCH_ON;
    f.messenger = 1;
    f.hints = 1;
    f.objLight = 1;
    // Without preset rows the light indices are still reset.
    StageLightPlayer[0] = StageLightPlayer[1] = 3;
    StageLightPlayerDefault = 4;
    StageLightObjIndex = 5;
    StageFrameInit(f);
    EXPECT_EQ(StageLightPlayer[0], 0);
    EXPECT_EQ(StageLightPlayer[1], 0);
    EXPECT_EQ(StageLightPlayerDefault, 0);
    EXPECT_EQ(StageLightObjIndex, 2);
    EXPECT_EQ(LandAttrMapOn, 1);
    EXPECT_EQ(TaskCountByName("FogtaskManExec"), 1);
    EXPECT_FLOAT_EQ(fog.farDist, stage.fogFar);
    EXPECT_EQ(KzFogEnable, 1);
    EXPECT_NE(HintTable, nullptr);
    EXPECT_NE(MessengerStageTable, nullptr);
    EXPECT_EQ(TaskCountByName("EfObjLightExec"), 1);
    EXPECT_NE(GardenHooks[STAGE_CB_TRAIL_ALLOC], nullptr);
    StageFrameFree(f);
    EXPECT_EQ(LandAttrMapOn, 0);
    EXPECT_EQ(KzFogEnable, 0);
    EXPECT_EQ(HintTable, nullptr);
    EXPECT_EQ(MessengerStageTable, nullptr);
    EXPECT_EQ(TaskCountByName("EfObjLightExec"), 0);

    // Without the files: no picture, and fog records that mean no fog.
    static FogRecord a, b;
    StageFrame missing = f;
    missing.attrMap = "NONE.BMP";
    missing.fogKind = STAGE_FOG_RECORDS;
    missing.fogName = "stg13_fog.bin";
    missing.fogNameB = "stg13_fogB.bin";
    missing.fogRecord = &a;
    missing.fogRecordB = &b;
    StageFrameInit(missing);
    EXPECT_EQ(LandAttrMapOn, 0);
    EXPECT_FLOAT_EQ(a.farDist, 100000.0f);
    EXPECT_FLOAT_EQ(b.farDist, 100000.0f);
    StageFrameFree(missing);

    // A stage that asks for the attribute map without a picture has it switched on as the last
    // step, after its own extras.
    static u8 seenByExtras = 0xFF;
    missing.landAttrMap = 1;
    missing.extras = [] { seenByExtras = LandAttrMapOn; };
    StageFrameInit(missing);
    EXPECT_EQ(seenByExtras, 0);
    EXPECT_EQ(LandAttrMapOn, 1);
    StageFrameFree(missing);
    EXPECT_EQ(LandAttrMapOn, 0);
}

// A stage that asks for the late-draw list task gets it right after the land manager (the next
// task of the land manager's level), before the textures and the SET objects.
TEST_F(StageFrameTest, TheLateListTaskFollowsTheLandManager) {
    Start();
    StageNumber = 12;
    ASSERT_EQ(EpTaskPtr, nullptr);
    StageFrame f{};
    f.setMin = 2048;
    f.epTask = 1;
    StageFrameInit(f);
    ASSERT_NE(LandManagerTask, nullptr);
    ASSERT_NE(EpTaskPtr, nullptr);
    EXPECT_EQ(LandManagerTask->next, EpTaskPtr);
    EXPECT_STREQ(EpTaskPtr->name, "epTaskExec");
    StageFrameFree(f);
}

// A missing export is looked up once, logged and passed on as null.
TEST_F(StageFrameTest, ExportsAreLookedUpByName) {
    Start();
    EXPECT_NE(StageExport("objLandTable%04d", 0), nullptr);
    EXPECT_NE(StageExportNamed("texlist_landtx03_suimen"), nullptr);
    EXPECT_NE(StageExportNamed("header_stg13"), nullptr);
    EXPECT_EQ(StageExport("objLandTable%04d", 1), nullptr);
}

// Texture exports go into the lists of their table rows, consecutive from the given row or at the
// rows named; the names of those rows and of their neighbours stay as they were.
TEST_F(StageFrameTest, TextureExportsFillTheirRowsLists) {
    Start();
    StageNumber = 0;
    KZS_TEXTURE_LIST* const mainList = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_landtx03_main"));
    KZS_TEXTURE_LIST* const waterList = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_landtx03_suimen"));
    ASSERT_NE(mainList, nullptr);
    ASSERT_NE(waterList, nullptr);
    static const char* const exports[] = {"texlist_landtx03_main", "texlist_landtx03_suimen", nullptr};
    static const s32 rows[] = {3, 1};
    struct Case {
        TexTableEntry* (*table)(TexTableEntry*); // the table pointer handed to the frame
        const s32* rows;
        s32 mainRow, waterRow;
    };
    const Case cases[] = {
        {[](TexTableEntry* t) { return &t[1]; }, nullptr, 1, 2},
        {[](TexTableEntry* t) { return t; }, rows, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainRow);
        KZS_TEXTURE_LIST other = {nullptr, 0};
        TexTableEntry table[5] = {{"a", &other}, {"b", nullptr}, {"c", nullptr}, {"d", nullptr}, {nullptr, nullptr}};
        StageFrame f{};
        f.textureExports = exports;
        f.textureExportTable = c.table(table);
        f.textureExportRows = c.rows;
        f.setMin = 2048;
        StageFrameInit(f);
        EXPECT_EQ(table[c.mainRow].list, mainList);
        EXPECT_EQ(table[c.waterRow].list, waterList);
        const char* const names[] = {"a", "b", "c", "d"};
        for (s32 i = 0; i < 4; i++) EXPECT_STREQ(table[i].name, names[i]) << i;
        EXPECT_EQ(table[0].list, &other);
        EXPECT_EQ(table[4].name, nullptr);
        EXPECT_EQ(table[4].list, nullptr);
        StageFrameFree(f);
    }
}

// A data module's motion table is read within the module: one without its end row stops at the
// module's end, and a row whose motion lies outside the module fills no slot.
TEST_F(StageFrameTest, ADataModuleMotionTableIsReadWithinTheModule) {
    struct Module {
        KZS_MOTION held;
        StageMotionRecord rows[2]; // no end row: the module ends after them
    } m = {};
    KZS_MOTION outside = {};
    m.rows[0] = {297, 2, &m.held};
    m.rows[1] = {298, 2, &outside};
    const PlayerMotionSlot kept[2] = {PlayerMotionTbl[297], PlayerMotionTbl[298]};
    PlayerMotionTbl[297] = {297, 0, nullptr};
    PlayerMotionTbl[298] = {298, 0, nullptr};
    const void* base = &m;
    const u32 size = sizeof m;
    ConvertModuleSpansSet(&base, &size, 1);
    StageMotionTableAdd(m.rows);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(PlayerMotionTbl[297].motion, &m.held);
    EXPECT_EQ(PlayerMotionTbl[298].motion, nullptr);
    PlayerMotionTbl[297] = kept[0];
    PlayerMotionTbl[298] = kept[1];
}

// Stage motions: a row goes into an empty slot only, ids outside 0..299 are skipped, and the
// release empties only the slots that still hold the row's motion; it stands the players in
// action 0 with the action's frame counter cleared, except one holding a special-move pose alone
// (action 54 while FrozenPlayer names it); the confusion timer is left as it was.
TEST_F(StageFrameTest, StageMotionsKeepOccupiedSlotsAndStandThePlayers) {
    stage.stage = 12;
    Start();
    DirectStart = {12, 0, 0};
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    KZS_MOTION own = {}, mine = {}, other = {};
    PlayerMotionSlot& five = PlayerMotionTbl[295];
    PlayerMotionSlot& six = PlayerMotionTbl[296];
    five = {295, 0, nullptr};
    six = {296, 7, &own};
    const StageMotionRecord table[] = {{295, 3, &mine}, {296, 2, &other}, {300, 1, &other}, {-2, 1, &other}, {-1, 0, nullptr}};
    StageMotionTableAdd(table);
    EXPECT_EQ(five.motion, &mine);
    EXPECT_EQ(five.nodeCount, 3);
    EXPECT_EQ(six.motion, &own);
    EXPECT_EQ(six.nodeCount, 7);

    struct Case {
        s8 frozen; // FrozenPlayer: index + 1 of the one player that moves (the one posing)
        u8 action;
        u8 after;
    };
    const Case cases[] = {{1, 54, 54}, {2, 54, 0}, {0, 54, 0}, {1, 30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frozen " << (int)c.frozen << " action " << (int)c.action);
        FrozenPlayer = c.frozen;
        PlayerData1Tbl[0]->action = c.action;
        PlayerWorkTbl[0]->actCount = 37;
        PlayerWorkTbl[0]->timer2 = 90;
        StageMotionTableRemove(table);
        EXPECT_EQ(PlayerData1Tbl[0]->action, c.after);
        // Stood: the counter starts again (the standing motion may count this frame).
        if (c.after == 0)
            EXPECT_LE(PlayerWorkTbl[0]->actCount, 1);
        else
            EXPECT_EQ(PlayerWorkTbl[0]->actCount, 37);
        EXPECT_EQ(PlayerWorkTbl[0]->timer2, 90);
        EXPECT_TRUE(PlayerWorkTbl[0]->motion.flags & 4);
    }
    FrozenPlayer = 0;
    EXPECT_EQ(five.motion, nullptr);
    EXPECT_EQ(five.nodeCount, 0);
    EXPECT_EQ(six.motion, &own);
}

// Stage motions held by the data module: a named table fills only the slots whose motion is
// there (with the row's node count), says once per module which name is missing, and its release
// empties what it filled; before any add it empties nothing.
TEST_F(StageFrameTest, NamedStageMotionsComeFromTheDataModule) {
    stage.stage = 12;
    Start();
    DirectStart = {12, 0, 0};
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    ASSERT_NE(GetDataExport("motion_stg03_player185"), nullptr);

    PlayerMotionTbl[294] = {294, 0, nullptr};
    PlayerMotionTbl[295] = {295, 0, nullptr};
    const StageMotionName names[] = {
        {294, 62, "motion_stg03_player185"}, {295, 62, "motion_stg99_nothing"}, {-1, 0, nullptr}};
    DataExportCache cache[2] = {};
    StageMotionRecord records[3] = {};
    StageNamedMotions table = {names, cache, records};
    static KZS_MOTION other = {};
    PlayerMotionTbl[293] = {293, 5, &other};
    StageNamedMotionsRemove(&table); // before any add: nothing to empty
    EXPECT_EQ(PlayerMotionTbl[293].motion, &other);
    PlayerMotionTbl[293] = {293, 0, nullptr};
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        plat::DebugCaptureStart();
        StageNamedMotionsAdd(&table, "NamedTest");
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, "NamedTest: \"motion_stg99_nothing\" is not in the data module"), round == 0 ? 1u : 0u);
        EXPECT_EQ(Occurrences(log, "motion_stg03_player185"), 0u);
        EXPECT_EQ(PlayerMotionTbl[294].motion, GetDataExport("motion_stg03_player185"));
        EXPECT_EQ(PlayerMotionTbl[294].nodeCount, 62);
        EXPECT_EQ(PlayerMotionTbl[295].motion, nullptr);
        StageNamedMotionsRemove(&table);
        EXPECT_EQ(PlayerMotionTbl[294].motion, nullptr);
        EXPECT_EQ(PlayerMotionTbl[294].nodeCount, 0);
    }
}

} // namespace
