// Stage 17, the city street: its helpers and catalogues on their own, then the stage through the
// program's own path (direct start of a walker, game-mode machine, stage frame loop): the module,
// the shaking and falling road slab, the road object shot apart and the parked car crashed.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_spark.h"
#include "src/datalib.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stg17_mission/ef_ms_paper.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/stg17_mission/o_ms_car.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/stg13_brisvale/o_carcrash.h"
#include "src/stg13_brisvale/o_hammer.h"
#include "src/stg17_mission/o_ms_fixtures.h"
#include "src/player_colli.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg17_mission/o_ms_hammer3.h"
#include "src/stg17_mission/o_ms_light.h"
#include "src/stg17_mission/o_ms_sign.h"
#include "src/stg17_mission/o_vq_robj.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg17_mission/o_ms_shakelane.h"
#include "src/stg17_mission/stg17.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/colli_inject.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// The paper sheets alive in the flying-paper list.
s32 PaperSheetCount() {
    s32 n = 0;
    for (const PaperSheet* s = PaperSheetList; s; s = s->next)
        n++;
    return n;
}

// ---- Helpers and tables ------------------------------------------------------------------------

TEST(Stage17Helpers, WaveSumTakesTheLow16BitsOfTheAngle) {
    const WaveTerm one[4] = {{16384, 1.0f}, {0, 5.0f}, {0, 0.0f}, {0, 0.0f}}; // sin(angle x 0x4000)
    EXPECT_EQ(WaveSum(0, WaveShakeX), 0.0f);
    EXPECT_EQ(WaveSum(65536, WaveLane), WaveSum(0, WaveLane));
    EXPECT_NEAR(WaveSum(1, one), 1.0f, 1e-4f);      // a quarter turn
    EXPECT_NEAR(WaveSum(65537, one), 1.0f, 1e-4f);  // the angle wraps first
    EXPECT_NEAR(WaveSum(3, one), -1.0f, 1e-4f);     // only the product's low 16 bits count
}

TEST(Stage17Helpers, ViewFacingAlphaClampsAndTakesTheAbsoluteValue) {
    ASSERT_EQ(kzInitMatrixStack(), 1); // the identity: view z is the direction's z
    struct Case {
        KZS_VECTOR dir;
        f32 factor, absFactor;
        u32 colour, absColour;
    } const cases[] = {
        {{0.0f, 0.0f, -1.0f}, 0.0f, 1.0f, 0x00FFFFFFu, 0xFFFFFFFFu},
        {{0.0f, 0.0f, 2.0f}, 2.0f, 2.0f, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {{0.0f, 0.0f, 0.5f}, 0.5f, 0.5f, 0x7FFFFFFFu, 0x7FFFFFFFu},
        // A direction that is no number (a damaged place under the matrix) gives no light.
        {{0.0f, 0.0f, std::nanf("")}, 0.0f, 0.0f, 0x00FFFFFFu, 0x00FFFFFFu},
    };
    for (const Case& c : cases) {
        f32 f = -1.0f;
        u32 col = 0;
        EXPECT_EQ(ViewFacingAlpha(&c.dir, &f, &col), c.colour);
        EXPECT_EQ(col, c.colour);
        EXPECT_EQ(f, c.factor);
        EXPECT_EQ(ViewFacingAlphaAbs(&c.dir, &f, nullptr), c.absColour);
        EXPECT_EQ(f, c.absFactor);
    }
}

// A slab takes a tenth of its distance to its column as the delay of its tremble. A slab placed
// farther from its column than the delay word holds, or at a place that is not a number, starts
// with no delay: the distance is never cast beyond the word.
TEST(Stage17Helpers, ASlabTooFarFromItsColumnForItsDelayWordStartsWithNone) {
    struct Case {
        f32 z;
        s16 delay;
    } cases[] = {{250.0f, 25}, {400000.0f, 0}, {std::nanf(""), 0}, {INFINITY, 0}, {1e30f, 0}};
    Task** const kept = ShakeColumnTable;
    for (const Case& c : cases) {
        TaskData1 cd{}, ld{};
        Task column{}, slab{};
        column.data1 = &cd;
        cd.action = 1; // a player in the column
        Task* table[SHAKE_COLUMN_SLOTS] = {&column};
        ShakeColumnTable = table;
        ShakeLaneWork w{};
        SetStatus status{};
        status.flags = SET_STATUS_NOCULL;
        slab.data1 = &ld;
        slab.setStatus = &status;
        SlotSet(slab.work64, &w);
        ld.pos = {0.0f, 0.0f, c.z};
        ld.timer = 77;
        Stg17ShakeLaneExec(&slab);
        slab.work64 = nullptr;
        EXPECT_EQ(ld.action, SLANE_SHAKING) << c.z;
        EXPECT_EQ(ld.timer, c.delay) << c.z;
    }
    ShakeColumnTable = kept;
}

// A slab whose fall distance is not a number (a damaged SET value) lands where it was placed, a
// number: its landing took the raw distance and put the slab at no place.
TEST(Stage17Helpers, ASlabWithAFallThatIsNotANumberLandsWhereItWasPlaced) {
    const f32 nan = std::nanf("");
    Task** const kept = ShakeColumnTable;
    TaskData1 cd{}, ld{};
    Task column{}, slab{};
    column.data1 = &cd;
    Task* table[SHAKE_COLUMN_SLOTS] = {&column};
    ShakeColumnTable = table;
    ShakeLaneWork w{};
    SetFileEntry entry{};
    entry.pos[1] = 40.0f;
    entry.param[1] = nan;
    SetStatus status{};
    status.flags = SET_STATUS_NOCULL;
    status.entry = &entry;
    slab.data1 = &ld;
    slab.setStatus = &status;
    SlotSet(slab.work64, &w);
    ld.pos = {0.0f, 40.0f, 0.0f};
    ld.scale.y = nan;
    ld.action = SLANE_FALLING;
    for (int f = 0; f < 5 && ld.action == SLANE_FALLING; f++)
        Stg17ShakeLaneExec(&slab);
    slab.work64 = nullptr;
    EXPECT_NE(ld.action, SLANE_FALLING);
    EXPECT_TRUE(std::isfinite(ld.pos.y));
    EXPECT_FLOAT_EQ(ld.pos.y, 40.0f);
    ShakeColumnTable = kept;
}

TEST(Stage17Helpers, SetIndicesStayInRange) {
    struct IndexCase {
        f32 parameter;
        s32 record;
    } const records[] = {{-3.0f, 0}, {0.0f, 0}, {12.9f, 12}, {20.0f, 20}, {21.0f, 20}, {500.0f, 20}};
    for (const IndexCase& c : records)
        EXPECT_EQ(RoadObjIndexClamp(c.parameter, Stg17RoadObjTable.count), c.record) << c.parameter;
    EXPECT_EQ(Stg17RoadObjTable.count, 21u);
    EXPECT_EQ(Stg17PoleObjTable.count, 3u);
    EXPECT_EQ(Stg17PoleLampTable.count, 1u);
    // Car type & 15 (9..15 repeat 2..8).
    EXPECT_EQ(CarTypeIndex(2.0f), 2);
    EXPECT_EQ(CarTypeIndex(1.95f), 2);
    EXPECT_EQ(CarTypeIndex(18.0f), 2);
    EXPECT_STREQ(CarTypeTable[9].name, CarTypeTable[2].name);
    EXPECT_EQ(CarTypeTable[15].flags, CarTypeTable[8].flags);
    // Slab variants: SLANE from rotation z, SLANE2 from rotation x bits 12-15, both mod 6.
    const KZS_ANGLE a[3] = {(KZS_ANGLE)0x7000, 0, 13};
    EXPECT_EQ(ShakeLaneVariant(a, false), 1);
    EXPECT_EQ(ShakeLaneVariant(a, true), 1);
    const KZS_ANGLE b[3] = {(KZS_ANGLE)0xF0FF, 0, 0xFFF5};
    EXPECT_EQ(ShakeLaneVariant(b, false), 5);
    EXPECT_EQ(ShakeLaneVariant(b, true), 3);
}

} // namespace

namespace {
// ---- The stage through the program -------------------------------------------------------------

constexpr f32 kGround = -20.0f;

s32 ChildCount(const Task* t) {
    s32 n = 0;
    if (!t || !t->child) return 0;
    const Task* c = t->child;
    do {
        n++;
        c = c->next;
    } while (c && c != t->child);
    return n;
}

// Player 1's pad request as its vibration task holds it; null without one.
const VibRecord* PadRequest() {
    if (PlayerPort[0] < 0 || !VibTasks[PlayerPort[0]]) return nullptr;
    return SlotAs<VibRecord*>(VibTasks[PlayerPort[0]]->work16->word[VIB_WORK_RECORD]);
}
struct PadCase {
    u8 mode;
    u8 duration;
    s32 length; // frames plus 1
    s8 strength;
};
void ExpectPad(const PadCase& c, const char* what) {
    const VibRecord* vib = PadRequest();
    ASSERT_NE(vib, nullptr) << what;
    EXPECT_EQ(vib->mode, c.mode) << what;
    EXPECT_EQ(vib->duration, c.duration) << what;
    EXPECT_EQ(vib->length, c.length) << what;
    EXPECT_EQ(vib->strength, c.strength) << what;
}

class Stage17Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 17;
        stage.objectList = &Stage17Objects;
        stage.setObjects = objects;
    }
    std::vector<StageFixtureSetObject> objects = {{0, {0, 0, 0}, {0.0f, kGround, 400.0f}, {0, 0, 0}, "RING   "}};
    bool Play() { return StartAndPlay(17, 6, 0) && Until(400, [] { return PlayerData1Tbl[0] != nullptr; }) >= 0; }
    static Task* Placed(s32 i) {
        return i < SetStatusCount ? SetStatusTask(i) : nullptr;
    }
};

// The module: its own init, the sky task, the street music, the smoke of the damaged walker; a
// walker exactly at -260 stays, below it misses once; leaving clears the hooks.
TEST_F(Stage17Scenario, RunsItsModuleAndMissesBelowTheStreet) {
    ASSERT_TRUE(Play());
    EXPECT_EQ(CurrentMode->init, Stage17Init);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "STG17   ", 8), 0);
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg, Stage17BgTask);
    EXPECT_EQ(bg->disp, Stg17BgDisplay);
    ASSERT_NE(MusicStatePtr, nullptr);
    EXPECT_TRUE((MusicStatePtr->fileName && MusicNameEqual(MusicStatePtr->fileName, "m_street.adx")) ||
                MusicNameEqual(DeferredMusicName, "m_street.adx"));
    EXPECT_NE(TaskFindByName("BrokenDownSmokeExec"), nullptr);
    EXPECT_TRUE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
    EXPECT_EQ(Stage17Objects.count, 85u);

    ASSERT_NE(FallKillTask, nullptr);
    TaskData1* p = PlayerData1Tbl[0];
    p->pos.y = STG17_FALL_HEIGHT;
    Stage17Exec(nullptr);
    EXPECT_EQ(ChildCount(FallKillTask), 0);
    p->pos.y = STG17_FALL_HEIGHT - 0.5f;
    Stage17Exec(nullptr);
    Stage17Exec(nullptr);
    EXPECT_EQ(ChildCount(FallKillTask), 1); // once: the miss under way stops a second

    // The glow slot holding its default (left by no routine of this stage) is emptied at the free.
    ASSERT_EQ(GlowDrawHook, nullptr);
    StageHooksInstall(STAGE_HOOKS_WALKER);
    ASSERT_TRUE(StageHookIsDefault(STAGE_HOOK_GLOW));
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_FALSE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
    EXPECT_EQ(GlowDrawHook, nullptr);
}

// The street: a shake column (slot 1, radius 40) with a slab bound to it (type 0, falls 30), a
// taxi and a road object of record 12 (a paper bin that breaks toward the player). The walker
// walks up the street (-z) for 100 frames; the slab shakes, falls 120 counter frames later and
// rests 30 lower; then the bin and the car are shot.
// Where sparks were thrown (the spark spawners hand every spark to the stage's flash hook).
std::vector<KZS_VECTOR> g_sparksAt;
void SparkRecord(const KZS_VECTOR* point, const void*, f32, f32) {
    g_sparksAt.push_back(*point);
}

class Stage17Street : public Stage17Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {1, 0, 0}, {0.0f, kGround, -60.0f}, {30.0f, 0, 0}, "SCOL"},
                   {0, {1, 0, 0}, {0.0f, kGround, -60.0f}, {0, 30.0f, 0}, "SLANE"},
                   {0, {0, 0, 0}, {90.0f, kGround, -260.0f}, {0, 2.0f, 0}, "CARKAZ"},
                   {0, {0, 0, 0}, {70.0f, kGround, -120.0f}, {12.0f, 0, 0}, "ROBJ"}};
        Stage17Scenario::Prepare();
    }
};

TEST_F(Stage17Street, SlabFallsBinBreaksIntoPaperAndCarCrashes) {
    ASSERT_TRUE(Play());
    Task* column = Placed(0);
    Task* slab = Placed(1);
    ASSERT_NE(column, nullptr);
    ASSERT_NE(slab, nullptr);
    ASSERT_EQ(slab->exec, Stg17ShakeLaneExec);
    EXPECT_EQ(ShakeColumnTable[1], column);
    EXPECT_EQ(slab->data1->action, SLANE_WAITING);

    // 1. Up the street: the column shakes the camera and the slab shakes, throwing a spark from
    // each of the eleven points after the first of the stage's spark chain (the writers' chain:
    // x = -44 + 8k on the near edge, z -48) on the odd counter frames 57 to 77.
    g_sparksAt.clear();
    SparkHook = SparkRecord;
    pads.Key("UP", true);
    s32 peakTimer = 0;
    for (int f = 0; f < 100; f++) {
        Frame();
        // The first trigger rumbles player 1's pad: 60 frames, kept 15, strength 3.
        if (peakTimer == 0 && column->data1->byte3 == 60) ExpectPad({VIB_MODE_LENGTH, 15, 61, 3}, "trigger");
        peakTimer = column->data1->byte3 > peakTimer ? column->data1->byte3 : peakTimer;
    }
    pads.Key("UP", false);
    EXPECT_LT(PlayerData1Tbl[0]->pos.z, -100.0f);
    EXPECT_EQ(slab->data1->action, SLANE_SHAKING);
    EXPECT_EQ(peakTimer, 59); // refreshed to 60 each triggered frame, then counted down once
    EXPECT_EQ(column->data1->index, 1);
    ASSERT_GE(Until(200, [&] { return slab->data1->action == SLANE_FALLING; }), 0);
    SparkHook = nullptr;
    EXPECT_EQ(column->data1->timer, SLANE_FALL_COUNT);
    ASSERT_EQ(g_sparksAt.size(), 11u);
    for (size_t k = 1; k <= 11; k++) {
        EXPECT_EQ(g_sparksAt[k - 1].x, -44.0f + 8.0f * (f32)k) << k;
        EXPECT_EQ(g_sparksAt[k - 1].y, kGround) << k;
        EXPECT_EQ(g_sparksAt[k - 1].z, -60.0f - 48.0f) << k;
    }
    ASSERT_GE(Until(200, [&] { return slab->data1->action == SLANE_FALLEN; }), 0);
    EXPECT_EQ(slab->data1->pos.y, kGround - 30.0f);
    // The landing: the length from the strength (5 - 1 frames), kept 15.
    ExpectPad({VIB_MODE_STRENGTH, 15, 5, 5}, "landing");
    EXPECT_EQ(slab->setStatus->userByte, 1);

    // 2. The bin's hittable part is shot: 20 points, pieces, eight sheets, and its stub stays.
    Task* bin = Placed(3);
    ASSERT_NE(bin, nullptr);
    ASSERT_EQ(bin->exec, DecoObjExec);
    ASSERT_NE(bin->child, nullptr);
    const s32 score = Score;
    bin->child->data1->status |= 0x4;
    ASSERT_GE(Until(5, [&] { return PaperManagerTask != nullptr; }), 0);
    EXPECT_EQ(PaperSheetCount(), ROBJ_PAPER_SHEETS);
    EXPECT_EQ(Score - score, ROBJ_POINTS);
    ASSERT_GE(Until(12, [&] { return (bin->data1->index & ROBJ_STUB) != 0; }), 0);
    // Hit by no walker's shot, in one-player play: broken by player 1, not by a second player.
    EXPECT_EQ(bin->data1->index & (ROBJ_HIT | ROBJ_HIT_P2), ROBJ_HIT);
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(3), bin); // the stub stands
    EXPECT_EQ(Score - score, ROBJ_POINTS);

    // 3. The car is shot: it is gone for good and its crashed car flies, then goes.
    Task* car = Placed(2);
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->exec, Stg17CarExec);
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    Task* shot = ColliTestObject(1, &ball, 1, car->data1->pos);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(ColliInjectHit(car, 0, shot, 0), 1);
    Frame();
    TaskRelease(shot);
    Frame();
    EXPECT_EQ(Placed(2), nullptr);
    EXPECT_EQ(SetStatusTbl[2].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    ASSERT_NE(TaskFindByName("ObjectCarCrashExec"), nullptr);
    EXPECT_GE(Until(300, [] { return TaskFindByName("ObjectCarCrashExec") == nullptr; }), 0);
}
} // namespace

namespace {
// Slabs bound to columns that hold the walker (radius 1010): a tilting one (slot 2), a seesaw
// (slot 3, tilt mirrored by bit 8), one that only trembles with the tilting one's column (slot 2),
// one that falls 0 and fades
// (slot 5), and one whose slot has no column (6).
class Stage17Slabs : public Stage17Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {2, 0, 0}, {0.0f, kGround, 0.0f}, {1000.0f, 0, 0}, "SCOL"},
                   {0, {3, 0, 0}, {0.0f, kGround, 0.0f}, {1000.0f, 0, 0}, "SCOL"},
                   {0, {4, 0, 0}, {0.0f, kGround, 0.0f}, {1000.0f, 0, 0}, "SCOL"},
                   {0, {5, 0, 0}, {0.0f, kGround, 0.0f}, {1000.0f, 0, 0}, "SCOL"},
                   {0, {2, 0, 2}, {200.0f, kGround, 0.0f}, {0, 30.0f, 0}, "SLANE"},
                   {0, {0x103, 0, 3}, {-200.0f, kGround, 0.0f}, {0, 30.0f, 0}, "SLANE"},
                   {0, {2, 0, 5}, {200.0f, kGround, 200.0f}, {0, 30.0f, 0}, "SLANE"},
                   {0, {5, 0, 0}, {-200.0f, kGround, 200.0f}, {0, 0.0f, 0}, "SLANE"},
                   {0, {6, 0, 0}, {0.0f, kGround, 300.0f}, {0, 30.0f, 0}, "SLANE"}};
        Stage17Scenario::Prepare();
    }
};

TEST_F(Stage17Slabs, VariantsTiltSeesawTrembleFadeAndAnEmptySlotIsInert) {
    ASSERT_TRUE(Play());
    Task* tilt = Placed(4);
    Task* seesaw = Placed(5);
    Task* tremble = Placed(6);
    Task* lone = Placed(8);
    ASSERT_TRUE(tilt && seesaw && tremble && Placed(7) && lone);
    // The seesaw stands on its own collision model.
    const auto* seesawLand = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg17_cl_shakelane_seesaw"));
    const auto* slabLand = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg17_cl_shakelane"));
    ASSERT_TRUE(seesawLand && slabLand && seesawLand->model && seesawLand->model != slabLand->model);
    EXPECT_EQ(ShakeLaneWorkOf(seesaw)->node.model, seesawLand->model);
    EXPECT_EQ(ShakeLaneWorkOf(tilt)->node.model, slabLand->model);
    f32 tiltMax = 0.0f, seesawMin = 0.0f, trembleMax = 0.0f;
    s32 tiltRollMax = 0, seesawRollMin = 0, fadeFrames = 0;
    f32 lastFade = -1.0f;
    for (int f = 0; f < 150; f++) {
        Frame();
        tiltMax = std::fmax(tiltMax, ShakeLaneWorkOf(tilt)->degrees);
        tiltRollMax = std::max(tiltRollMax, ShakeLaneWorkOf(tilt)->roll);
        seesawMin = std::fmin(seesawMin, -std::fabs(ShakeLaneWorkOf(seesaw)->degrees));
        seesawRollMin = std::min(seesawRollMin, ShakeLaneWorkOf(seesaw)->roll);
        trembleMax = std::fmax(trembleMax, std::fabs(ShakeLaneWorkOf(tremble)->shakeOffset));
        EXPECT_EQ(tremble->data1->action, SLANE_WAITING);
        EXPECT_EQ(lone->data1->action, SLANE_WAITING);
        EXPECT_EQ(ShakeLaneWorkOf(lone)->shakeOffset, 0.0f);
        if (Task* t = Placed(7); t && t->data1->action == SLANE_FADING) {
            const f32 now = ShakeLaneWorkOf(t)->fade;
            if (lastFade >= 0.0f) { EXPECT_NEAR(lastFade - now, 1.0f / 70.0f, 1e-5f); }
            lastFade = now;
            fadeFrames++;
        }
    }
    EXPECT_EQ(tilt->data1->action, SLANE_TILTING);
    EXPECT_EQ(tiltMax, 15.0f);
    EXPECT_EQ(tiltRollMax, (s32)(15.0f * 182.04445f));
    EXPECT_EQ(seesaw->data1->action, SLANE_SEESAW);
    EXPECT_EQ(seesawMin, -30.0f);
    EXPECT_EQ(seesawRollMin, -(s32)(30.0f * 182.04445f)); // bit 8 mirrors the roll
    EXPECT_GT(trembleMax, 0.0f);
    // Fall 0: fading 1/70 a frame (70 frames), then gone for good.
    EXPECT_EQ(fadeFrames, 70);
    EXPECT_EQ(Placed(7), nullptr);
    EXPECT_EQ(SetStatusTbl[7].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    EXPECT_EQ(Placed(8), lone);
    EXPECT_EQ(lone->userWord, 0u);
}

// A shake column reads its radius as a SET number: a damaged one (infinite, not a number) is 0,
// a sphere of 10 that holds no player 300 away; a radius that reaches him holds him.
class Stage17DamagedColumns : public Stage17Scenario {
  protected:
    void Prepare() override {
        const f32 inf = std::numeric_limits<f32>::infinity();
        objects = {{0, {7, 0, 0}, {0.0f, kGround, 300.0f}, {inf, 0, 0}, "SCOL"},
                   {0, {8, 0, 0}, {0.0f, kGround, 300.0f}, {-inf, 0, 0}, "SCOL"},
                   {0, {9, 0, 0}, {0.0f, kGround, 300.0f}, {std::nanf(""), 0, 0}, "SCOL"},
                   {0, {10, 0, 0}, {0.0f, kGround, 300.0f}, {400.0f, 0, 0}, "SCOL"}};
        Stage17Scenario::Prepare();
    }
};

TEST_F(Stage17DamagedColumns, AColumnWithADamagedRadiusHoldsNoPlayerFarFromIt) {
    ASSERT_TRUE(Play());
    Frame();
    const u8 held[4] = {0, 0, 0, 1};
    for (s32 i = 0; i < 4; i++) {
        Task* column = Placed(i);
        ASSERT_NE(column, nullptr) << i;
        EXPECT_EQ(column->data1->action, held[i]) << i;
        EXPECT_TRUE(std::isfinite(column->data1->scale.x)) << i;
    }
}

// A fallen slab comes back fallen, lowered at once; its column slot is cleared with the column.
TEST_F(Stage17Street, FallenSlabRespawnsFallenAndColumnsFreeTheirTable) {
    ASSERT_TRUE(Play());
    Task* slab = Placed(1);
    ASSERT_NE(slab, nullptr);
    slab->setStatus->userByte = 1;
    TaskRelease(slab);
    Frame();
    Task* again = nullptr;
    ASSERT_GE(Until(5, [&] { return (again = Placed(1)) != nullptr; }), 0);
    EXPECT_EQ(again->data1->action, SLANE_FALLEN);
    EXPECT_EQ(again->data1->pos.y, kGround - 30.0f);
    ASSERT_NE(ShakeColumnTable, nullptr);
    TaskRelease(Placed(0));
    EXPECT_EQ(ShakeColumnTable, nullptr); // its only column gone: the table is freed
}

// Tilted slabs (SLANE2, variant 5: they only tremble) pitched an eighth of a turn by their
// rotation z: one bound to a column that holds the walker, one whose slot has no column. Each
// stands on land turned as it is drawn, pitched about its own x axis only, from its creation on.
class Stage17TiltedSlabs : public Stage17Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {2, 0, 0}, {0.0f, kGround, 0.0f}, {1000.0f, 0, 0}, "SCOL"},
                   {0, {0x5002, 0, 0x2000}, {300.0f, kGround, 0.0f}, {0, 30.0f, 0}, "SLANE2"},
                   {0, {0x5006, 0, 0x2000}, {-300.0f, kGround, 0.0f}, {0, 30.0f, 0}, "SLANE2"}};
        Stage17Scenario::Prepare();
    }
};

TEST_F(Stage17TiltedSlabs, StandOnLandPitchedAsTheyAreDrawn) {
    ASSERT_TRUE(Play());
    for (int f = 0; f < 3; f++)
        Frame();
    for (const s32 i : {1, 2}) {
        Task* slab = Placed(i);
        ASSERT_NE(slab, nullptr) << i;
        ASSERT_EQ(slab->exec, Stg17ShakeLane2Exec) << i;
        const ShakeLaneWork* w = ShakeLaneWorkOf(slab);
        ASSERT_NE(w->node.model, nullptr) << i;
        EXPECT_EQ(w->roll, 0) << i;
        EXPECT_EQ(w->node.ang[0], 0x2000) << i; // the pitch, about the slab's x axis
        EXPECT_EQ(w->node.ang[1], 0) << i;
        EXPECT_EQ(w->node.ang[2], 0) << i; // no roll about the world's z axis
        const f32 x = slab->data1->pos.x;
        const f32 left = LandGetGroundHeight(x - 30.0f, kGround + 60.0f, 0.0f, nullptr);
        const f32 right = LandGetGroundHeight(x + 30.0f, kGround + 60.0f, 0.0f, nullptr);
        EXPECT_NEAR(left, kGround, 0.01f) << i; // level across its width
        EXPECT_NEAR(right, kGround, 0.01f) << i;
        // Pitched along its length: 20 up 20 units toward -z.
        EXPECT_NEAR(LandGetGroundHeight(x, kGround + 60.0f, -20.0f, nullptr), kGround + 20.0f, 0.01f) << i;
    }
}

// Road objects: a leaning post hit by an attack (20 points once, then rocking between 0 and 1
// with dust until its count reaches 60), a gantry whose lamp child comes back broken (0x41) when
// the gantry remembers it, without points.
class Stage17Road : public Stage17Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {100.0f, kGround, 100.0f}, {5.0f, 0, 0}, "ROBJ"},
                   {0, {0, 0, 0}, {-100.0f, kGround, 100.0f}, {2.0f, 0, 0}, "POLEOBJ"},
                   {0, {0, 0, 0}, {0.0f, kGround, 300.0f}, {-4.0f, 0, 0}, "ROBJ"}};
        Stage17Scenario::Prepare();
    }
};

TEST_F(Stage17Road, LeaningPostAndRememberedPoleLamp) {
    ASSERT_TRUE(Play());
    Task* post = Placed(0);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(Placed(2)->data1->scale.x, 0.0f); // record clamped and stored back
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    Task* shot = ColliTestObject(1, &ball, 1, post->data1->pos);
    ASSERT_NE(shot, nullptr);
    const s32 score = Score;
    ASSERT_EQ(ColliInjectHit(post, 0, shot, 0), 1);
    Frame();
    TaskRelease(shot);
    EXPECT_EQ(Score - score, ROBJ_POINTS);
    for (int f = 0; f < 120; f++) {
        Frame();
        ASSERT_GE(RoadObjLean(post), 0.0f);
        ASSERT_LE(RoadObjLean(post), 1.0f);
    }
    EXPECT_EQ(post->data1->index, 60);
    EXPECT_EQ(Score - score, ROBJ_POINTS);
    TaskRelease(post);
    EXPECT_EQ(SetStatusTbl[0].userByte, 60); // leaning survives a respawn

    Task* pole = Placed(1);
    ASSERT_NE(pole, nullptr);
    ASSERT_NE(pole->child, nullptr);
    pole->data1->index = 1; // lamp 0 broken before
    TaskRelease(pole->child);
    Frame();
    Frame();
    ASSERT_NE(pole->child, nullptr);
    const s32 before = Score;
    for (int f = 0; f < 12; f++)
        Frame();
    EXPECT_EQ(pole->child->data1->index, ROBJ_HIT | ROBJ_DONE | ROBJ_STUB);
    EXPECT_EQ(Score, before);
}

// The glowing signal (record 14): a lamp drawn plainly after another lamp's glow keeps the
// record's texture list, not the glow's, and the fog is given back as found. At frame 6 of the cycle lamp 0 fades (glow only) and
// lamp 2 comes on past half (model, then glow).
TEST_F(Stage17Road, GlowingSignalLampKeepsTheRecordsTextures) {
    ASSERT_TRUE(Play());
    const RoadObjRecord& r = Stg17RoadObjTable.records[14];
    ASSERT_TRUE(r.flags & ROBJ_F_EXTRA);
    auto* mesh = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg17_buffer"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->opaqueCount, 0);
    const KZS_OBJECT keptNode = *r.node;
    KZS_OBJECT lamps[3] = {};
    for (s32 i = 0; i < 3; i++) {
        lamps[i].model = mesh;
        lamps[i].pos[0] = 4.0f * (f32)i;
        lamps[i].sibling = i < 2 ? &lamps[i + 1] : nullptr;
    }
    *r.node = {};
    r.node->model = mesh;
    r.node->child = &lamps[0];
    mesh->translucentMeshes = mesh->opaqueMeshes, mesh->translucentCount = mesh->opaqueCount;
    Task* sign = Placed(0);
    ASSERT_NE(sign, nullptr);
    const TaskData1 keptData = *sign->data1;
    void* const keptTable = sign->work16;
    SlotSet(sign->work16, &Stg17RoadObjTable);
    sign->data1->scale.x = 14.0f;
    sign->data1->index = 0;
    const u32 keptFrame = GameFrameCount;
    GameFrameCount = 90 * 10 + 6;
    const KZS_VECTOR at = sign->data1->pos;
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, -at.x, -at.y, -at.z - 60.0f);
    LateDrawList.count = 0;
    // Drawn on a pass without fog: the glows give the fog back as they found it.
    const u8 keptFog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    r.display(sign);
    EXPECT_EQ(KzFogEnable, 0);
    KzFogEnable = keptFog;
    kzUpdateFog();
    ASSERT_EQ(LateDrawList.count, 2); // the sign and lamp 2
    for (s32 i = 0; i < LateDrawList.count; i++) {
        KZS_TEXTURE_LIST* list;
        std::memcpy(&list, (const u8*)LateDrawList.entries[i].textureState + offsetof(KzTexState, texList),
                    sizeof(list));
        EXPECT_EQ(list, r.texList) << i;
    }
    LateDrawList.count = 0;
    mesh->translucentMeshes = nullptr, mesh->translucentCount = 0;
    GameFrameCount = keptFrame;
    sign->work16 = static_cast<TaskWork16*>(keptTable);
    *sign->data1 = keptData;
    *r.node = keptNode;
}

// Paper: a sheet far above its floor lives 80 to 84 frames and fades for 15; the manager frees
// itself with its last sheet, and a spawn after that makes a new one.
TEST_F(Stage17Scenario, PaperSheetLivesItsTimeAndTheManagerGoesWithIt) {
    ASSERT_TRUE(Play());
    const KZS_VECTOR at = {0.0f, 5000.0f, 0.0f}, up = {0.0f, 0.0f, 0.0f};
    const KZS_ANGLE ang[3] = {0, 0, 0};
    PaperSheet* s = PaperSheetSpawn(&at, ang, -100000.0f, &up, nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_GE(s->timer, 80);
    EXPECT_LE(s->timer, 84);
    EXPECT_EQ(s->flags, PAPER_NEW);
    const s32 life = s->timer + 15;
    Task* manager = PaperManagerTask;
    ASSERT_NE(manager, nullptr);
    const s32 n = Until(120, [] { return PaperSheetList == nullptr; });
    EXPECT_EQ(n, life);
    EXPECT_EQ(PaperManagerTask, nullptr);
    ASSERT_NE(PaperSheetSpawn(&at, ang, -100000.0f, &up, nullptr, nullptr, nullptr), nullptr);
    EXPECT_NE(PaperManagerTask, nullptr);
}
} // namespace

namespace {
// Cars: a taxi, a never-push car, a random one and a police car.
class Stage17Cars : public Stage17Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {0.0f, kGround, 100.0f}, {0, 2.0f, 0}, "CARKAZ"},
                   {0, {0, 0, 0}, {200.0f, kGround, 100.0f}, {1.0f, 2.0f, 0}, "CARKAZ"},
                   {0, {0, 0, 0}, {-200.0f, kGround, 100.0f}, {0, 0.0f, 0}, "CARKAZ"},
                   {0, {0, 0, 0}, {0.0f, kGround, 300.0f}, {0, 7.0f, 0}, "CARKAZ"}};
        Stage17Scenario::Prepare();
    }
    // An attack on the car this frame.
    static void Shoot(Task* car) {
        const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
        Task* shot = ColliTestObject(1, &ball, 1, car->data1->pos);
        ASSERT_NE(shot, nullptr);
        ASSERT_EQ(ColliInjectHit(car, 0, shot, 0), 1);
        Stg17CarExec(car);
        TaskRelease(shot);
    }
};

// A car is drawn see-through while the camera of the screen being drawn is inside it; the
// other screen's camera plays no part (the street of the two-player stage has two screens). The
// see-through draw gives the strip masks back as it found them.
TEST_F(Stage17Cars, SeeThroughFollowsTheCameraOfTheDrawnScreen) {
    ASSERT_TRUE(Play());
    Task* car = Placed(0);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    CameraView* const kept1 = CameraViewPtr[1];
    const CameraView kept0 = *CameraViewPtr[0];
    const s32 keptScreen = CameraCurScreen;
    CameraView second = kept0;
    CameraViewPtr[1] = &second;
    const u32 keptAnd = StripFlagAndMask, keptOr = StripFlagOrMask;
    const KZS_VECTOR inside = car->data1->pos, away = {car->data1->pos.x, car->data1->pos.y, car->data1->pos.z - 300.0f};
    // The taxi's body queued for the late pass (its meshes taken as translucent too), so the
    // queued entry shows how it was drawn.
    const KZS_OBJECT* node = CarTypeTable[2].simpleObject;
    auto* body = node ? static_cast<KZS_MESH_MODEL*>(node->model) : nullptr;
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->translucentCount == 0 && body->opaqueCount > 0);
    body->translucentMeshes = body->opaqueMeshes, body->translucentCount = body->opaqueCount;
    struct Case {
        s32 screen;
        bool firstInside, secondInside, seeThrough;
    } const cases[] = {{0, false, true, false}, {1, false, true, true}, {0, true, false, true}, {1, true, false, false}};
    for (const Case& c : cases) {
        CameraViewPtr[0]->pos = c.firstInside ? inside : away;
        second.pos = c.secondInside ? inside : away;
        CameraCurScreen = c.screen;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -car->data1->pos.x, -car->data1->pos.y, -car->data1->pos.z - 60.0f);
        LateDrawList.count = 0;
        // Strip masks an earlier draw of the frame set: the car's draw gives them back as found.
        StripFlagAndMask = 0xFFFF1FFFu;
        StripFlagOrMask = 0x100u;
        Stg17CarDisplay(car);
        ASSERT_EQ(LateDrawList.count, 1) << c.screen << c.firstInside;
        EXPECT_EQ(LateDrawList.entries[0].routine, body);
        EXPECT_EQ(LateDrawList.entries[0].kind, c.seeThrough ? (s32)0x60FFFFFF : -1) << c.screen << c.firstInside;
        EXPECT_EQ(StripFlagAndMask, 0xFFFF1FFFu) << c.screen << c.firstInside;
        EXPECT_EQ(StripFlagOrMask, 0x100u) << c.screen << c.firstInside;
    }
    LateDrawList.count = 0;
    body->translucentMeshes = nullptr, body->translucentCount = 0;
    StripFlagAndMask = keptAnd;
    StripFlagOrMask = keptOr;
    *CameraViewPtr[0] = kept0;
    CameraViewPtr[1] = kept1;
    CameraCurScreen = keptScreen;
}

// The car shadow copies the data module's shadow box only from inside the box's image: a vertex
// list whose image ends before its end word gives no shadow.
TEST_F(Stage17Cars, AShadowBoxPastItsImageCastsNoShadow) {
    ASSERT_TRUE(Play());
    const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport("object_common_shadowbox"));
    ASSERT_NE(tree, nullptr);
    auto* box = static_cast<KZS_CHUNK_MODEL*>(tree->model);
    ASSERT_NE(box, nullptr);
    const KZS_ANGLE rot[3] = {0, 0, 0};
    ASSERT_NE(Stg17CarShadowVolume(&CarTypeTable[0], rot), nullptr); // whole, it casts one
    ASSERT_EQ(ConvertImageRegister(box->vertexChunks, 30 * 4), 1);   // the list's image ends early
    EXPECT_EQ(Stg17CarShadowVolume(&CarTypeTable[0], rot), nullptr);
    ConvertRegionRelease(box->vertexChunks);
}

// The shadow volume moves the box's corners where the draw reads them: a vertex chunk that holds
// spare words after its vertices keeps its vertices at their own size apart.
TEST_F(Stage17Cars, AShadowBoxChunkWithSpareWordsHasItsCornersMoved) {
    ASSERT_TRUE(Play());
    const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport("object_common_shadowbox"));
    ASSERT_NE(tree, nullptr);
    auto* box = static_cast<KZS_CHUNK_MODEL*>(tree->model);
    ASSERT_NE(box, nullptr);
    // One position, normal and colour chunk (7 words a vertex) of the eight corners, with 8 spare
    // words, then the end word; the four upper corners first.
    constexpr u32 kSpare = 8;
    static u32 list[2 + 8 * 7 + kSpare + 1];
    list[0] = ((1u + 8u * 7u + kSpare) << 16) | 42u;
    list[1] = 8u << 16;
    for (u32 i = 0; i < 8; i++) {
        const f32 p[3] = {(i & 2) ? 15.0f : -15.0f, i < 4 ? 15.0f : -15.0f, (i & 1) ? 15.0f : -15.0f};
        std::memcpy(&list[2 + i * 7], p, sizeof p);
    }
    list[2 + 8 * 7 + kSpare] = 0xFFu;
    ASSERT_EQ(ConvertImageRegister(list, sizeof list), 1);
    void* const keptList = box->vertexChunks;
    box->vertexChunks = list;
    const KZS_ANGLE rot[3] = {0, 0, 0};
    const KZS_CHUNK_MODEL* volume = Stg17CarShadowVolume(&CarTypeTable[0], rot); // half sizes 15 and 30
    box->vertexChunks = keptList;
    ConvertRegionRelease(list);
    ASSERT_NE(volume, nullptr);
    const u32* w = static_cast<const u32*>(volume->vertexChunks);
    ASSERT_EQ(w[0], list[0]);
    const f32 corner[4][2] = {{-15.0f, -30.0f}, {-15.0f, 30.0f}, {15.0f, -30.0f}, {15.0f, 30.0f}};
    for (u32 i = 0; i < 8; i++) {
        f32 p[3];
        std::memcpy(p, &w[2 + i * 7], sizeof p);
        const f32* c = corner[i & 3];
        if (i < 4) {
            EXPECT_FLOAT_EQ(p[0], c[0]) << i;
            EXPECT_FLOAT_EQ(p[1], 3.5f) << i;
            EXPECT_FLOAT_EQ(p[2], c[1]) << i;
        } else {
            EXPECT_FLOAT_EQ(p[0], 0.12f * c[0] + 70.0f) << i;
            EXPECT_FLOAT_EQ(p[1], -200.0f) << i;
            EXPECT_FLOAT_EQ(p[2], 0.12f * c[1] + 70.0f) << i;
        }
    }
    EXPECT_EQ(w[2 + 8 * 7 + kSpare], 0xFFu);
}

TEST_F(Stage17Cars, TypesCalmFramesOffScreenAndPushOut) {
    ASSERT_TRUE(Play());
    Task* taxi = Placed(0);
    Task* random = Placed(2);
    Task* police = Placed(3);
    ASSERT_TRUE(taxi && random && police);
    ASSERT_EQ(taxi->exec, Stg17CarExec);
    EXPECT_GE(random->data1->scale.y, 2.0f);
    EXPECT_LE(random->data1->scale.y, 8.0f);
    EXPECT_NE(random->data1->index & CARMS_RANDOM, 0);
    EXPECT_EQ(Placed(1)->data1->index & CARMS_NOPUSH, CARMS_NOPUSH); // parameter 1
    ASSERT_NE(police->child, nullptr);                                  // the siren rides along
    EXPECT_EQ(police->child->data1->index, 1);

    // The walker inside the taxi's push box (13 x 8 x 27) is pushed out on the axis of the
    // smaller overlap.
    TaskData1* p = PlayerData1Tbl[0];
    PlayerMove(PlayerWork64Tbl[0])->velocity = {0.0f, 0.0f, 0.0f};
    struct PushCase {
        KZS_VECTOR at;
        KZS_VECTOR move;
    } const pushes[] = {{{10.0f, kGround, 100.0f}, {3.0f, 0.0f, 0.0f}},    // x overlap 3, z 27
                        {{-5.0f, kGround, 125.0f}, {0.0f, 0.0f, 2.0f}}};   // z overlap 2, x 8
    // The walker's body sphere (kept in world space by the collision step) put level with the car.
    ASSERT_NE(p->colli, nullptr);
    ColliShape& body = p->colli->shapes[0];
    ASSERT_NE(body.attr & COLLI_ATTR_WORLD, 0u);
    for (const PushCase& c : pushes) {
        p->pos = c.at;
        body.centre = c.at;
        taxi->data1->index &= (u8)~CARMS_UNSEEN; // behind the camera here: the display's flag
        PlayerWorkTbl[0]->carriedMove = {0.0f, 0.0f, 0.0f};
        Stg17CarExec(taxi);
        const KZS_VECTOR m = PlayerWorkTbl[0]->carriedMove;
        EXPECT_NEAR(m.x, c.move.x, 1e-4f);
        EXPECT_NEAR(m.y, c.move.y, 1e-4f);
        EXPECT_NEAR(m.z, c.move.z, 1e-4f);
    }
    p->pos = {0.0f, kGround, -200.0f};

    // Calm for its first 21 frames, and not solid while off the screen.
    struct CrashCase {
        u8 age;
        u8 flags;
        bool crashes;
    } const crashes[] = {{10, 0, false}, {19, 0, false}, {30, CARMS_UNSEEN, false}, {20, 0, true}};
    for (const CrashCase& c : crashes) {
        taxi->data1->byte3 = c.age; // counts up once before the test
        taxi->data1->index = (u8)((taxi->data1->index & ~CARMS_UNSEEN) | c.flags);
        const s32 score = Score;
        Shoot(taxi);
        EXPECT_EQ(taxi->exec == Stg17CarExec, !c.crashes) << (int)c.age;
        if (c.flags & CARMS_UNSEEN) { EXPECT_NE(taxi->data1->colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u); }
        EXPECT_EQ(Score, score); // no player drove into it
    }
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    EXPECT_NE(TaskFindByName("ObjectCarCrashExec"), nullptr);
}

// The never-push car crashes as soon as the walker overlaps it.
// A police car's siren starts at the pitch of its real approach: its first frame measures the
// change from the distance it had when it was made, not from a distance of 0 (which sounded the
// siren at its lowest pitch, as of a car racing away, in the frame its sound began). The siren is
// made as the car's creation makes it, once the camera has come to rest.
TEST_F(Stage17Cars, ASirenStartsAtThePitchOfItsApproach) {
    ASSERT_TRUE(Play());
    Task* police = Placed(3);
    ASSERT_TRUE(police && police->child);
    for (s32 f = 0; f < 60; f++)
        Frame();
    TaskRelease(police->child);
    Task* siren = TaskSpawnChild(TASK_DATA1, Stg17SirenStart, police);
    ASSERT_NE(siren, nullptr);
    siren->data1->pos = police->data1->pos;
    siren->data1->index = 1;
    ASSERT_TRUE(Until(3, [siren] { return siren->exec == Stg17SirenExec; }) >= 0);
    Frame(); // the siren's first frame with its sound
    const SeSlot* sound = nullptr;
    for (const SeSlot& slot : SeTable->slots)
        if (slot.owner == siren->data1 && slot.id == 7) sound = &slot;
    ASSERT_NE(sound, nullptr);
    EXPECT_LT(std::abs(sound->pitch), 0x1000) << sound->pitch;
}

TEST_F(Stage17Cars, NeverPushCarCrashesWhenTheWalkerOverlapsIt) {
    ASSERT_TRUE(Play());
    Task* car = Placed(1);
    ASSERT_NE(car, nullptr);
    PlayerData1Tbl[0]->pos = {200.0f, kGround, 100.0f};
    ASSERT_GE(Until(5, [] { return Placed(1) == nullptr; }), 0);
    EXPECT_NE(TaskFindByName("ObjectCarCrashExec"), nullptr);
}

// A car knocked away by a moving object (not a player) takes 0.3 of that object's velocity and
// 0.7 up; by one without a velocity record it takes 1.1 up. The random parts stay within 0.5.
TEST_F(Stage17Cars, KnockedAwayCarTakesTheHittingObjectsVelocity) {
    ASSERT_TRUE(Play());
    // The taxi is hit by a moving object, the police car by a still one.
    for (const bool moving : {true, false}) {
        Task* taxi = Placed(moving ? 0 : 3);
        ASSERT_NE(taxi, nullptr);
        taxi->data1->byte3 = 30;
        taxi->data1->index &= (u8)~CARMS_UNSEEN;
        const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
        Task* shot = ColliTestObject(1, &ball, 1, taxi->data1->pos);
        ASSERT_NE(shot, nullptr);
        if (moving) {
            shot->work64 = TaskWork64New();
            ASSERT_NE(shot->work64, nullptr);
            const KZS_VECTOR v = {20.0f, 0.0f, 0.0f};
            std::memcpy(shot->work64, &v, sizeof v);
        }
        ASSERT_EQ(ColliInjectHit(taxi, 0, shot, 0), 1);
        Stg17CarExec(taxi);
        TaskRelease(shot);
        Task* wreck = TaskFindByName("ObjectCarCrashExec");
        ASSERT_NE(wreck, nullptr);
        const KZS_VECTOR launch = CarCrashWorkOf(wreck)->velocity;
        // The base launch (-0.5, 2.3, -0.01) at heading 0; a weak hit (strength 0) keeps 0.7 of
        // the up speed.
        const f32 k = wreck->data1->action == 0 ? 0.7f : 1.0f;
        if (moving) {
            EXPECT_NEAR(launch.x, -0.5f + 6.0f, 0.5f);
            EXPECT_NEAR(launch.y, 3.0f * k, 1e-4f);
        } else {
            EXPECT_NEAR(launch.x, 0.0f, 1.0f);
            EXPECT_NEAR(launch.y, 3.4f * k, 1e-4f);
        }
        TaskRelease(wreck);
    }
}

// The knocked-away car runs the street's own frame. Landing on flat ground (the taxi's support
// height is its body's half-height 8 when level or on its roof) it bounces 0.6 x its fall speed
// upright (at least 0.38, or 1.0 for a strong hit), keeps 0.15 of its speed on its roof (0.4 for
// the strongest hit), and stops when it lies on its roof slower than 0.3.
TEST_F(Stage17Cars, KnockedAwayCarLandsBouncesAndRestsByTheStreetsRules) {
    ASSERT_TRUE(Play());
    Task* taxi = Placed(0);
    ASSERT_NE(taxi, nullptr);
    taxi->data1->byte3 = 30;
    taxi->data1->index &= (u8)~CARMS_UNSEEN;
    Shoot(taxi);
    Task* wreck = TaskFindByName("ObjectCarCrashExec");
    ASSERT_NE(wreck, nullptr);
    EXPECT_EQ(wreck->exec, Stg17CarCrashExec);
    CarCrashWork* w = CarCrashWorkOf(wreck);
    ASSERT_NE(w, nullptr);
    // It starts where the taxi stood and draws the taxi's crash model: flying over the shadow
    // volume and its darkening quad, fading alone; its special pass renders that model into its
    // light's texture. With the crash model taken away none of them draws a model.
    EXPECT_EQ(wreck->data1->pos.x, 0.0f);
    EXPECT_EQ(wreck->data1->pos.y, kGround);
    EXPECT_EQ(wreck->data1->pos.z, 100.0f);
    EXPECT_EQ(wreck->disp, Stg17CarCrashDisplay);
    EXPECT_EQ(wreck->dispExtra, Stg17CarCrashDisplayShade);
    {
        const CarKind* kind = CarCrashKindOf(wreck);
        ASSERT_TRUE(kind && kind->nearObject);
        ASSERT_NE(kind->nearObject->model, nullptr);
        GpuFixture fx;
        // The wreck draws with the cars' list holding its pictures, as after the stage's archive.
        const TextureListsLoaded cars({Stg17CarTextureLists[0], Stg17CarTextureLists[1]});
        TaskData1* d = wreck->data1;
        const KZS_VECTOR kept = d->pos;
        d->pos = {0.0f, 0.0f, 0.0f};
        auto draws = [&](TaskRoutine pass) {
            kzInitMatrixStack();
            kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
            const size_t before = fx.gpu.draws.size();
            pass(wreck);
            LateDrawFlush();
            return fx.VertexCountsSince(before, 1, 400);
        };
        using Counts = std::map<uint32_t, int>;
        void* const crashModel = kind->nearObject->model;
        for (const bool present : {true, false}) {
            kind->nearObject->model = present ? crashModel : nullptr;
            d->timer = 0; // volume, darkening quad, crash model
            EXPECT_EQ(draws(wreck->disp), present ? (Counts{{34, 2}, {4, 1}}) : (Counts{{34, 1}, {4, 1}}));
            d->timer = 1; // tinted: the box face by face
            EXPECT_EQ(draws(wreck->disp), present ? (Counts{{4, 6}}) : Counts{});
            d->timer = 0;
            EXPECT_EQ(draws(wreck->dispExtra), present ? (Counts{{34, 1}}) : Counts{});
        }
        kind->nearObject->model = crashModel;
        d->pos = kept;
    }
    struct Case {
        KZS_ANGLE turnX; // 0 upright, 0x8000 on its roof
        s8 strength;
        KZS_VECTOR in, out; // velocity before the frame (gravity 0.1 comes first) and after it
    } const cases[] = {
        {0, 0, {1.0f, -0.9f, 0.0f}, {1.0f, 0.6f, 0.0f}},
        {0, 0, {1.0f, -0.2f, 0.0f}, {1.0f, 0.38f, 0.0f}},
        {0, 1, {1.0f, -0.2f, 0.0f}, {1.0f, 1.0f, 0.0f}},
        {0x8000, 1, {3.0f, -0.9f, 0.0f}, {0.45f, 0.15f, 0.0f}},
        {0x8000, 2, {1.0f, -0.9f, 0.0f}, {0.4f, 0.4f, 0.0f}},
        {0x8000, 1, {0.1f, -0.15f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        TaskData1* d = wreck->data1;
        d->action = (u8)c.strength;
        d->timer = 0;
        d->ang[0] = c.turnX;
        d->ang[1] = d->ang[2] = 0;
        d->pos = {0.0f, kGround + 8.0f, 100.0f};
        w->spin[0] = w->spin[1] = w->spin[2] = 0;
        w->groundPoint = {0.0f, kGround, 100.0f};
        w->groundAngles[0] = w->groundAngles[1] = w->groundAngles[2] = 0;
        w->probe = LandAxesQuery{};
        w->age = 1; // no ground probe this frame
        w->unseen = 0;
        w->velocity = c.in;
        Stg17CarCrashExec(wreck);
        EXPECT_NEAR(w->velocity.x, c.out.x, 1e-4f) << c.turnX << " " << (int)c.strength;
        EXPECT_NEAR(w->velocity.y, c.out.y, 1e-4f) << c.turnX << " " << (int)c.strength;
        EXPECT_NEAR(w->velocity.z, c.out.z, 1e-4f) << c.turnX << " " << (int)c.strength;
        EXPECT_NEAR(d->pos.y, kGround + 8.11f, 1e-3f); // on its support height
    }
    // Unseen for 20 frames it is gone at once.
    w->unseen = 20;
    Stg17CarCrashExec(wreck);
    EXPECT_EQ(wreck->exec, TaskRelease);
}

// Toppling slabs: group 1 has no dynamite left, so it topples at once and ends down; group 0
// waits for an explosion sphere; only the falling slab's collision child moves with it; a
// respawned slab is down already, shifted 9 along its heading.
class Stage17Topple : public Stage17Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 1}, {0.0f, kGround, 200.0f}, {0, 0, 0}, "HAMMER3"},
                   {0, {0, 0, 0}, {0.0f, kGround, -200.0f}, {0, 0, 0}, "HAMMER3"}};
        Stage17Scenario::Prepare();
    }
};

TEST_F(Stage17Topple, GroupAndExplosionTriggersAndRespawnDown) {
    ASSERT_TRUE(Play());
    Task* grouped = Placed(0);
    Task* loose = Placed(1);
    ASSERT_TRUE(grouped && loose);
    ASSERT_GE(Until(300, [&] { return grouped->data1->action == HAMMER3_DOWN; }), 0);
    EXPECT_EQ(Hammer3MotionOf(grouped)->fall, 0x4000);
    EXPECT_EQ(grouped->setStatus->userByte, 1);

    for (int f = 0; f < 5; f++)
        Frame();
    EXPECT_EQ(loose->data1->action, HAMMER3_STANDING);
    ASSERT_NE(loose->child, nullptr);
    EXPECT_EQ(loose->child->data1->pos.y, kGround); // not enlisted, not moved while standing
    ExplosionAdd(&loose->data1->pos, 200.0f);
    ASSERT_GE(Until(10, [&] { return loose->data1->action == HAMMER3_FALLING; }), 0);
    Frame();
    EXPECT_GT(loose->child->data1->pos.y, kGround); // at the falling slab's centre
    // Landing, it rumbles player 1's pad for one frame, kept 30 (strength 2 within 160 of its
    // axis).
    ASSERT_GE(Until(100, [&] { return loose->data1->index == HAMMER3_ROCKING; }), 0);
    ExpectPad({VIB_MODE_LENGTH, 30, 2, 2}, "slab");

    TaskRelease(grouped);
    Frame();
    Task* again = nullptr;
    ASSERT_GE(Until(5, [&] { return (again = Placed(0)) != nullptr; }), 0);
    EXPECT_EQ(again->data1->index, HAMMER3_DOWN); // the state it takes on its first frame
    EXPECT_EQ(Hammer3MotionOf(again)->slideOffset, -9.0f);
    EXPECT_EQ(Hammer3MotionOf(again)->fall, 0x4000);
}

// A slab whose SET height is not a number (a damaged SET value) is a slab of the plain height: its
// land raised by 50 at scale 1, its collision of height 24.5 and its radius sqrt(50^2 + 25^2); it
// topples and quakes by its distance to player 1 (it had its axis nowhere and shook as at its foot).
class Stage17ToppleBroken : public Stage17Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {0.0f, kGround, 200.0f}, {0.0f, std::nanf(""), 0.0f}, "HAMMER3"}};
        Stage17Scenario::Prepare();
    }
};

TEST_F(Stage17ToppleBroken, ASlabOfBrokenHeightIsAPlainSlab) {
    ASSERT_TRUE(Play());
    Task* slab = Placed(0);
    ASSERT_NE(slab, nullptr);
    ASSERT_NE(Hammer3LandOf(slab), nullptr);
    EXPECT_EQ(Hammer3LandOf(slab)->scale[1], 1.0f);
    EXPECT_EQ(Hammer3LandOf(slab)->pos[1], kGround + 50.0f);
    ASSERT_TRUE(slab->child && slab->child->data1->colli);
    EXPECT_EQ(slab->child->data1->colli->shapes[0].c, 24.5f);
    EXPECT_NEAR(SlotAs<f32>(slab->userWord), 55.9017f, 1e-3f);
    ExplosionAdd(&slab->data1->pos, 200.0f);
    ASSERT_GE(Until(100, [&] { return slab->data1->index == HAMMER3_ROCKING; }), 0);
    // player 1 stands beyond 8 of its axis: a weaker shake, a number
    EXPECT_GT(CameraScreens[0].shakeAmp, 0.0f);
    EXPECT_LT(CameraScreens[0].shakeAmp, 16.0f);
}
} // namespace

namespace {
// Fixtures and lights: a sand barrel, a press of speed 0x1000 (speed bits 0..11: 0), a revolving
// lamp, a coloured street light and a plain one.
class Stage17Fixtures : public Stage17Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {100.0f, kGround, 100.0f}, {0, 0, 0}, "BUFFER"},
                   {0, {5, 0, 0x1000}, {-100.0f, kGround, 100.0f}, {0, 0, 20.0f}, "HAMMER"},
                   {0, {0, 0, 0}, {0.0f, kGround, 200.0f}, {0, 0, 0}, "RLIGHT"},
                   {0, {0, 0, 0}, {50.0f, kGround, 150.0f}, {2.0f, 0.5f, -1.0f}, "GLIGHT2"},
                   {0, {0, 0, 0}, {-50.0f, kGround, 150.0f}, {0, 0, 0}, "GLIGHT"}};
        Stage17Scenario::Prepare();
    }
};

// Presses whose stroke and sizes are not numbers or infinite (damaged SET values) stay at their
// places with land of the plain size and hand their riders moves that are numbers: their land, and
// every rider they carried, went to no place. A toppling slab of damaged width keeps the shape and
// land of the plain width.
class Stage17DamagedPress : public Stage17Scenario {
  protected:
    void Prepare() override {
        const f32 strokes[3] = {std::nanf(""), INFINITY, -INFINITY};
        objects.clear();
        for (s32 i = 0; i < 3; i++)
            objects.push_back({0, {5, 0, 0x400}, {-100.0f + 100.0f * (f32)i, kGround, 100.0f}, {strokes[i], strokes[i], strokes[i]}, "HAMMER"});
        objects.push_back({0, {0, 0, 0}, {0.0f, kGround, 250.0f}, {INFINITY, 0, 0}, "HAMMER3"}); // a slab of damaged width
        Stage17Scenario::Prepare();
    }
};

TEST_F(Stage17DamagedPress, APressWithADamagedStrokeStaysAtItsPlace) {
    ASSERT_TRUE(Play());
    for (s32 i = 0; i < 3; i++) ASSERT_NE(Placed(i), nullptr) << i;
    bool numbers = true;
    Until(40, [&] {
        for (s32 i = 0; i < 3; i++) {
            Task* press = Placed(i);
            const KZS_OBJECT* node = LandSlotOf(press);
            const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(press->work56);
            numbers = numbers && node && carry && Stg17PressOffset(press) == 0.0f && node->pos[1] == kGround &&
                      node->scale[0] == 1.0f && node->scale[1] == 1.0f && node->scale[2] == 1.0f &&
                      carry[0].move.y == 0.0f && carry[1].move.y == 0.0f;
        }
        return false;
    });
    EXPECT_TRUE(numbers);
    Task* slab = Placed(3);
    ASSERT_TRUE(slab && slab->child && slab->child->data1->colli);
    EXPECT_EQ(slab->child->data1->colli->shapes[0].a, 5.0f);
    ASSERT_NE(Hammer3LandOf(slab), nullptr);
    EXPECT_EQ(Hammer3LandOf(slab)->scale[0], 1.0f);
}

// A data set without the stage's archives ("objtex_stg17", "bgtex17"): the barrel, the press, the
// road lamp and the sky draw nothing and leave the current list alone, their models there all the
// same (they drew untextured); with the archives each of them draws.
class Stage17FixturesWithoutArchives : public Stage17Fixtures {
  protected:
    void Prepare() override {
        Stage17Fixtures::Prepare();
        if (!archives) stage.dataListArchivesWithout = {"objtex_stg17", "bgtex17"};
    }
    // The draws of every display routine of the task, looked at from 60 in front and 5 above.
    static size_t Draws(GpuFixture& harness, Task* task) {
        const KZS_VECTOR at = task->data1 ? task->data1->pos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -at.x, -at.y - 5.0f, -at.z - 60.0f);
        const size_t before = harness.gpu.draws.size();
        for (TaskRoutine r : {task->disp, task->disp2, task->disp3})
            if (r) r(task);
        LateDrawFlush();
        return harness.gpu.draws.size() - before;
    }
    bool archives = true;
};

TEST_F(Stage17FixturesWithoutArchives, TheFixturesAndTheSkyDrawOnlyWithTheStagesArchives) {
    for (const bool with : {true, false}) {
        if (!with) {
            TearDown();
            archives = false;
            for (const char* file : {"objtex_stg17.PRS", "bgtex17.PRS"})
                std::remove((res.Folder() / (std::string("resource/gd_PC/") + file)).c_str());
            SetUp();
        }
        ASSERT_TRUE(Play()) << with;
        ASSERT_NE(Stage17BgTask, nullptr);
        GpuFixture harness;
        KZS_TEXTURE_LIST other = {nullptr, 0};
        for (Task* t : {Placed(0), Placed(1), Placed(2), Stage17BgTask}) {
            ASSERT_NE(t, nullptr) << with;
            kzSetTextureList(&other);
            const size_t drawn = Draws(harness, t);
            if (with) {
                EXPECT_GT(drawn, 0u) << t->name;
            } else {
                EXPECT_EQ(drawn, 0u) << t->name;
                EXPECT_EQ(kzCurrentTexState->texList, &other) << t->name;
            }
        }
    }
}

// The barrel, like the cars, is see-through only for the screen whose camera is inside it.
TEST_F(Stage17Fixtures, BarrelSeeThroughFollowsTheCameraOfTheDrawnScreen) {
    ASSERT_TRUE(Play());
    Task* barrel = Placed(0);
    ASSERT_NE(barrel, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    CameraView* const kept1 = CameraViewPtr[1];
    const CameraView kept0 = *CameraViewPtr[0];
    const s32 keptScreen = CameraCurScreen;
    CameraView second = kept0;
    CameraViewPtr[1] = &second;
    const KZS_VECTOR at = barrel->data1->pos;
    const KZS_VECTOR away = {at.x, at.y, at.z - 300.0f};
    // Both models queued for the late pass (their meshes taken as translucent too), so the
    // queued entry shows which one was drawn and how.
    auto* plain = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg17_buffer"));
    auto* seeThrough = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg17_buffer_seethrough"));
    ASSERT_TRUE(plain && seeThrough);
    ASSERT_TRUE(plain->translucentCount == 0 && seeThrough->translucentCount == 0);
    for (KZS_MESH_MODEL* m : {plain, seeThrough}) {
        ASSERT_GT(m->opaqueCount, 0);
        m->translucentMeshes = m->opaqueMeshes, m->translucentCount = m->opaqueCount;
    }
    for (const s32 screen : {0, 1}) {
        CameraViewPtr[0]->pos = away;
        second.pos = at; // only the second screen's camera is inside
        CameraCurScreen = screen;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -at.x, -at.y, -at.z - 60.0f);
        LateDrawList.count = 0;
        Stg17BufferDisplay(barrel);
        ASSERT_EQ(LateDrawList.count, 1) << screen;
        EXPECT_EQ(LateDrawList.entries[0].routine, screen == 1 ? seeThrough : plain) << screen;
        EXPECT_EQ(LateDrawList.entries[0].kind, screen == 1 ? (s32)0x60FFFFFF : -1) << screen;
    }
    LateDrawList.count = 0;
    for (KZS_MESH_MODEL* m : {plain, seeThrough})
        m->translucentMeshes = nullptr, m->translucentCount = 0;
    *CameraViewPtr[0] = kept0;
    CameraViewPtr[1] = kept1;
    CameraCurScreen = keptScreen;
}

TEST_F(Stage17Fixtures, BarrelBurstsOnceIntoAHeapAndPressAndLightsKeepTheirRules) {
    ASSERT_TRUE(Play());
    Task* barrel = Placed(0);
    ASSERT_NE(barrel, nullptr);
    // Hit twice in one frame (an attack and the hit bit): one burst, 20 points, gone for good.
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    Task* shot = ColliTestObject(1, &ball, 1, barrel->data1->pos);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(ColliInjectHit(barrel, 0, shot, 0), 1);
    barrel->data1->status |= 0x4;
    const s32 score = Score;
    Frame();
    TaskRelease(shot);
    EXPECT_EQ(Score - score, BUFFER_POINTS);
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    // Five pieces fly: the data module's barrel piece tree, with the barrel's own texture list.
    const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg17_buffer_pieces"));
    ASSERT_NE(tree, nullptr);
    s32 pieces = 0;
    for (CrashPiece* p = CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr; p; p = p->next)
        pieces += p->chunkModel == tree->model && p->texList && p->texList->count == 2;
    EXPECT_EQ(pieces, 5);
    Task* heap = TaskFindByName("ObjectSand");
    ASSERT_NE(heap, nullptr);
    // The heap: 0.3 a frame from its third frame, held at 7, then 30 frames and gone.
    f32 last = Stg17SandHeight(heap);
    s32 growing = 0;
    while (heap->data1->action == 0 && growing < 40) {
        Frame();
        const f32 h = Stg17SandHeight(heap);
        if (heap->data1->action == 0 && heap->data1->timer >= 3) { EXPECT_NEAR(h - last, 0.3f, 1e-4f); }
        last = h;
        growing++;
    }
    EXPECT_EQ(Stg17SandHeight(heap), SAND_HEAP_HEIGHT);
    EXPECT_EQ(Until(40, [] { return TaskFindByName("ObjectSand") == nullptr; }), 31);
    EXPECT_EQ(Score - score, BUFFER_POINTS);

    // The press: speed 0 moves for 0x8000 frames, its rest time the whole rotation x.
    Task* press = Placed(1);
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->data1->ang[2], 0);
    GameFrameCount = 100;
    HammerPhase(press);
    EXPECT_EQ(press->data1->action, 0);
    EXPECT_EQ(press->data1->timer, 100);
    GameFrameCount = 0x8000 + 3; // resting: 5 - 3 frames of rest left
    HammerPhase(press);
    EXPECT_EQ(press->data1->timer, 0);
    EXPECT_EQ(press->data1->byte3, 2);
    // Its display leaves the draw-control flags as it found them (0x220 too, which its glow pass
    // clears) and the constant material colour cleared.
    DrawCtrlFlags |= 0x220u;
    const u32 flags = DrawCtrlFlags;
    ConstMaterialColour = {0.5f, 0.25f, 0.25f, 0.25f};
    Stg17PressDisplay(press);
    EXPECT_EQ(DrawCtrlFlags, flags);
    EXPECT_EQ(ConstMaterialColour.a, 0.0f);
    EXPECT_EQ(ConstMaterialColour.r, 0.0f);
    DrawCtrlFlags &= ~0x220u;

    // The lamp turns 384 a frame.
    Task* lamp = Placed(2);
    ASSERT_NE(lamp, nullptr);
    const s16 spin = lamp->data1->timer;
    Frame();
    EXPECT_EQ((u16)(lamp->data1->timer - spin), 384u);

    // GLIGHT2 packs its channels clamped to 255; the halo feeds the trail only within 350, not
    // during a mini event, and leaves it alone more than 100 behind the view.
    Task* coloured = Placed(3);
    Task* plain = Placed(4);
    ASSERT_TRUE(coloured && plain);
    EXPECT_EQ((u32)coloured->data1->ang[0], 0xFFFF7F00u);
    EXPECT_EQ((u32)coloured->data1->ang[1], 0x50FF7F00u);
    // A channel of the SET file that is not a number is 0 (blue here), not a cast of it.
    coloured->data1->scale.z = std::nanf("");
    Frame();
    EXPECT_EQ((u32)coloured->data1->ang[0], 0xFFFF7F00u);
    EXPECT_EQ((u32)coloured->data1->ang[1], 0x50FF7F00u);
    coloured->data1->scale.z = -1.0f;
    TrailRec* trail = Stg17LightRecordOf(plain)->trail[0];
    ASSERT_NE(trail, nullptr);
    const KZS_VECTOR view = {0.0f, 0.0f, 0.0f};
    struct HaloCase {
        f32 depth;
        u8 miniEvent;
        s32 countBefore, countAfter;
    } const halos[] = {{-150.0f, 0, 3, 3}, {400.0f, 0, 3, 0}, {100.0f, 1, 3, 3}};
    CameraCurScreen = 0;
    for (const HaloCase& c : halos) {
        trail->trailCount = c.countBefore;
        MiniEventActive = c.miniEvent;
        Stg17GLightHaloAt(plain, &view, c.depth);
        EXPECT_EQ(trail->trailCount, c.countAfter) << c.depth;
    }
    MiniEventActive = 0;
}

} // namespace

namespace {
// The street arena's twins: ten records without collision; the D bin breaks on the status hit
// bit alone and stays as a stub; the C record breaks silently through its hittable part.
TEST_F(Stage17Scenario, ArenaRoadObjectsBreakOnTheStatusHitBit) {
    ASSERT_TRUE(Play());
    EXPECT_EQ(VqRoadObjTable.count, 10u);
    Task* bin = TaskNewLinked(2, VqRoadObjCreate, "ROBJ");
    ASSERT_NE(bin, nullptr);
    bin->data1 = TaskData1New();
    ASSERT_NE(bin->data1, nullptr);
    bin->data1->pos = {0.0f, kGround, 100.0f};
    bin->data1->scale.x = 0.0f; // record 0: D'
    Frame();
    ASSERT_EQ(bin->exec, DecoObjExec);
    EXPECT_EQ(bin->data1->colli, nullptr);
    const s32 score = Score;
    bin->data1->status |= 0x4;
    for (int f = 0; f < 12; f++)
        Frame();
    EXPECT_EQ(bin->data1->index, ROBJ_HIT | ROBJ_DONE | ROBJ_STUB);
    EXPECT_EQ(Score - score, ROBJ_POINTS);
    TaskRelease(bin);
}
} // namespace
