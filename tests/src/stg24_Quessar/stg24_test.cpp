// Stage 24, the walker run inside the engine: its module through the program's own path (direct
// start, game-mode machine, stage frame loop), the power core shot apart by the walker, and the
// stage's objects on small synthetic placements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/scripted_input.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/OBJECT/o_gravsource.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stagelight.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg22_Fennick/o_cg_mecha.h"
#include "src/stg22_Fennick/stg22.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg24_Quessar/o_ee_capsulebomb.h"
#include "src/stg24_Quessar/o_ee_cont.h"
#include "src/stg24_Quessar/o_ee_drr.h"
#include "src/stg24_Quessar/o_ee_bridge.h"
#include "src/stg24_Quessar/ef_ee_hatchair.h"
#include "src/stg24_Quessar/o_ee_hatch.h"
#include "src/stg24_Quessar/o_ee_lamp.h"
#include "src/stg24_Quessar/o_ee_shutter.h"
#include "src/stg24_Quessar/o_ee_mujingun.h"
#include "src/stg24_Quessar/o_ee_tank.h"
#include "src/stg24_Quessar/stg24.h"
#include "src/stg27_Nimbrel/o_dmgcol.h"
#include "src/stg27_Nimbrel/o_lc_cont.h"
#include "src/stg27_Nimbrel/o_nb_common.h"
#include "src/Enemy/enemy.h"
#include "src/OBJECT/o_switch.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/list_draws.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

// The power core's part mask (its user word): bit j clear while target j lives.
u32 PowerCoreMask(const Task* core) {
    return core ? core->userWord : 0xFFFFFFFFu;
}
// A container's travel s (0 .. 2 L + G), the first float of its 64-byte record.
f32 EeContTravel(const Task* task) {
    const f32* s = reinterpret_cast<const f32*>(task->work64);
    return s ? *s : 0.0f;
}

constexpr f32 kGround = -20.0f;

s32 CountByName(const char* name) {
    s32 n = 0;
    for (Task* head : TaskLevelHeads) {
        if (!head) continue;
        Task* t = head;
        do {
            if (t->name && std::strcmp(t->name, name) == 0) n++;
            t = t->next;
        } while (t != head);
    }
    return n;
}

// The fox's walker: body with its marked nodes (the eye 22 up), launchers and guns; the walker
// faces -x in model space.
std::string FoxWalkerModel() {
    struct Node {
        int32_t number, parent;
        float x, y, z;
    };
    const Node nodes[] = {{293, -1, 0, 0, 0}, {294, 293, -3, 14, 4}, {296, 293, 0, 18, 0}, {302, 293, 3, 22, 0},
                          {310, 293, -4, 12, 2}, {316, 293, -2, 15, 0}, {318, 293, 2, 6, 3}, {320, 293, 2, 6, -3},
                          {304, -1, 0, 0, 0}, {303, 304, -5, 0, 0}, {306, -1, 0, 0, 0}, {305, 306, -8, 0, 0}};
    std::vector<PlayerFileEntry> entries;
    for (const Node& n : nodes) {
        PlayerFileEntry e{n.number};
        e.parent = n.parent;
        e.hasPos = true;
        e.pos[0] = n.x, e.pos[1] = n.y, e.pos[2] = n.z;
        entries.push_back(e);
    }
    return PlayerModelFileBytes(entries);
}

// Whether the task is still in the ring of its level (checked before it is read again).
bool Alive(const Task* task, s32 level) {
    Task* head = TaskLevelHeads[level];
    if (!head) return false;
    Task* t = head;
    do {
        if (t == task) return true;
        t = t->next;
    } while (t != head);
    return false;
}

Task* Placed(s32 i) {
    return i < SetStatusCount ? SetStatusTask(i) : nullptr;
}

class Stage24Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 24;
        stage.objectList = &Stage24Objects;
        stage.setObjects = objects;
        pads.input.SetPadConnected(0, true);
        res.Put("TWALKMDL.PRS", FoxWalkerModel());
    }
    std::vector<StageFixtureSetObject> objects = {{0, {0, 0, 0}, {0.0f, kGround, 400.0f}, {0, 0, 0}, "RING"}};
    bool Play() { return StartAndPlay(24, 6, 0) && Until(400, [] { return PlayerData1Tbl[0] != nullptr; }) >= 0; }
};

// The module: its own init, the engine music, the background task with its two passes, the
// damaged walker's smoke, the explosion textures' holder, "ObjSetManExec" and the walker's motion;
// leaving clears the hooks and the motion.
// The stage without a light file: its own light rows stay as its init set them.
class Stage24Unlit : public Stage24Scenario {
  protected:
    void Prepare() override {
        Stage24Scenario::Prepare();
        stage.lightFile = false;
    }
};

TEST_F(Stage24Unlit, RunsItsModuleAndLeavesClean) {
    ASSERT_TRUE(Play());
    EXPECT_EQ(CurrentMode->init, Stage24Init);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "STG24   ", 8), 0);
    EXPECT_EQ(Stage24Objects.count, 93u);
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg, Stage24BgTask);
    EXPECT_EQ(bg->disp, Stage24BgDraw);
    EXPECT_EQ(bg->disp3, Stage24BgDrawPoison);
    ASSERT_NE(MusicStatePtr, nullptr);
    EXPECT_TRUE((MusicStatePtr->fileName && MusicNameEqual(MusicStatePtr->fileName, "q_essar.adx")) ||
                MusicNameEqual(DeferredMusicName, "q_essar.adx"));
    EXPECT_NE(TaskFindByName("BrokenDownSmokeExec"), nullptr);
    EXPECT_NE(ExplosionTexHolder, nullptr);
    ASSERT_NE(ObjSetManTask, nullptr);
    EXPECT_EQ(ObjSetManTask->exec, stg24::ObjSetManExec);
    EXPECT_EQ(ObjSetManTask->child, nullptr); // far from the core point
    EXPECT_TRUE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
    // Without a light file: the common light rows (records 2 and 3, and 1; the loader clears record
    // 0 before it reads) and the library light straight up.
    for (int i : {2, 3}) EXPECT_EQ(StageLightRecords[i].ambient, 0.45f) << i;
    EXPECT_EQ(StageLightRecords[1].ambient, 0.43f);
    EXPECT_EQ(StageLightRecords[1].intensity, 0.5f);
    EXPECT_EQ(StageLightRecords[2].direction[1], 0.1f);
    EXPECT_EQ(KzDefaultLightVectors[0].y, 1.0f);
    // The walker's motion 86 (33 nodes) is the data module's, lent while the stage runs.
    ASSERT_NE(GetDataExport("motion_stg24_player086"), nullptr);
    EXPECT_EQ(PlayerMotionTbl[86].motion, GetDataExport("motion_stg24_player086"));
    EXPECT_EQ(PlayerMotionTbl[86].nodeCount, 33);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_FALSE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
    EXPECT_EQ(PlayerMotionTbl[86].motion, nullptr);
}

TEST(Stage24Tables, SkyUvLandAndPoisonFrames) {
    const s32 uv[18] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 3, 3, 2, 2, 1, 1};
    for (s32 f = 0; f < 36; f++)
        EXPECT_EQ(Stage24UvLandFrame(f), uv[f % 18]) << f;
    EXPECT_EQ(Stage24PoisonFrame(25), 12);
    EXPECT_EQ(Stage24PoisonFrame(26), 0);
    EXPECT_FALSE(Stage24SkyVisible(-11.0f + 179.9f, -9150.0f));
    EXPECT_TRUE(Stage24SkyVisible(-11.0f + 180.0f, -9150.0f));
    EXPECT_TRUE(Stage24SkyVisible(0.0f, 0.0f));
}

// The core kept near its point, the story voices, and a hatch's answer of bits 1 and 2 in one frame.
TEST_F(Stage24Scenario, CoreNearItsPointVoicesAndGravityBits) {
    ASSERT_TRUE(Play());
    ASSERT_NE(ObjSetManTask, nullptr);
    TaskData1* p = PlayerData1Tbl[0];
    const KZS_VECTOR c = Stage24CorePoint;
    PlayerSetPosition(0, c.x + 1400.0f, c.y, c.z);
    Frame(); // the walker's shapes follow
    stg24::ObjSetManExec(ObjSetManTask);
    ASSERT_NE(ObjSetManTask->child, nullptr);
    EXPECT_EQ(ObjSetManTask->child->data1->pos.z, c.z);
    // Made at 1400, it stays made there (its own distance is its maker's), frame after frame.
    Task* core = ObjSetManTask->child;
    for (int i = 0; i < 3; i++)
        Frame();
    EXPECT_EQ(ObjSetManTask->child, core);
    EXPECT_EQ(core->exec, PowerCoreExec);
    PlayerSetPosition(0, c.x + 1600.0f, c.y, c.z);
    Frame();
    stg24::ObjSetManExec(ObjSetManTask);
    EXPECT_TRUE(!ObjSetManTask->child || ObjSetManTask->child->exec == TaskRelease);
    Frame();
    EXPECT_EQ(ObjSetManTask->child, nullptr); // not made again out of reach

    // Story 1, player 1 at the voice point: 205 on the trigger frame, 206 239 frames later.
    Progress.currentStory = 1;
    ObjSetManTask->data1->timer = 0;
    const KZS_VECTOR v = Stage24VoicePoint;
    PlayerSetPosition(0, v.x + 100.0f, v.y + 20.0f, v.z);
    stg24::ObjSetManExec(ObjSetManTask);
    EXPECT_EQ(MusicStatePtr->voice[VoiceLastChannel].clip, 205);
    for (int f = 1; f < 239; f++)
        stg24::ObjSetManExec(ObjSetManTask);
    EXPECT_EQ(MusicStatePtr->voice[VoiceLastChannel].clip, 205);
    stg24::ObjSetManExec(ObjSetManTask);
    EXPECT_EQ(MusicStatePtr->voice[VoiceLastChannel].clip, 206);
    Progress.currentStory = 0;

    // A pull by the offset, then one gravity step up, in the same frame.
    PlayerSetPosition(0, 0.0f, 0.0f, 0.0f);
    GravityRecord g{};
    g.flags = 0x2 | 0x4;
    g.second = {3.0f, 0.0f, -2.0f};
    const f32 step = PlayerWorkTbl[0]->phys.gravity;
    Stage24GravityEffects(0, g);
    EXPECT_EQ(p->pos.x, 3.0f);
    EXPECT_EQ(p->pos.z, -2.0f);
    EXPECT_FLOAT_EQ(p->pos.y, step);
}

class Stage24Core : public Stage24Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {-40.0f, 90.0f, 0.0f}, {0, 0, 0}, "DORYOKURO"},
                   {0, {0, 0, 0}, {60.0f, kGround, 150.0f}, {0, 0, 0}, "TANK"},
                   {0, {0, 0, 0}, {60.0f, 40.0f, -150.0f}, {1.0f, 30.0f, 0.0f}, "CAPSULEBOMB"}};
        Stage24Scenario::Prepare();
    }
};

// The walker turns toward the first living target with the stick, holds its sight for four marks,
// lets go and waits for its homing lasers, until all nine targets are gone (1500 frames at most).
TEST_F(Stage24Core, WalkerShootsTheNineTargetsAndTheCoreBreaksOnce) {
    ASSERT_TRUE(Play());
    Task* core = Placed(0);
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->exec, PowerCoreExec);
    ASSERT_NE(CoreTask, nullptr);
    Task* inner = CoreTask;
    EXPECT_EQ(PowerCoreMask(core), 0xFFFFFE00u); // nine targets made
    EXPECT_EQ(inner->data1->colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    TaskData1* p = PlayerData1Tbl[0];
    WalkerWork* ww = WalkerWorkOf(0);
    ASSERT_NE(ww, nullptr);
    int frames = 0;
    bool gone = false;
    // Runs up to n frames; stops after the frame in which the last target went.
    auto run = [&](int n) {
        for (int i = 0; i < n && !gone; i++, frames++) {
            Frame();
            gone = PowerCoreMask(core) == 0xFFFFFFFFu;
        }
    };
    while (!gone && frames < 1500) {
        Task* aim = nullptr;
        for (Task* c : TaskRingLive(core->child))
            if (c->exec == CoreTargetExec && (!aim || c->data1->byte3 < aim->data1->byte3)) aim = c;
        ASSERT_NE(aim, nullptr);
        const f32 dx = aim->data1->pos.x - p->pos.x, dz = aim->data1->pos.z - p->pos.z;
        const f32 len = std::sqrt(dx * dx + dz * dz);
        const s32 want = (s32)(std::atan2(dz, dx) * 65536.0f / 6.2831855f);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, (int)(32000.0f * dx / len));
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, (int)(-32000.0f * dz / len));
        for (int f = 0; f < 20 && !gone && std::abs((s16)(p->ang[1] - want)) > 0x500; f++)
            run(1);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
        run(4);
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        run(34); // marks on frames 1, 9, 17 and 25 of the sight
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
        for (int f = 0; f < 90 && !gone && (ww->lockCount > 0 || ww->laserCount > 0); f++)
            run(1);
    }
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    ASSERT_TRUE(gone) << std::hex << PowerCoreMask(core);
    EXPECT_LE(frames, 1500);
    // A turret shot in flight as the last target goes.
    const KZS_VECTOR v = {0.0f, 0.0f, 0.0f}, at = {p->pos.x + 100.0f, p->pos.y + 60.0f, p->pos.z};
    ASSERT_NE(DrrTamaCreate(&v, &at), nullptr);
    EXPECT_NE(CoreTask, nullptr); // the inner core breaks in its next frame
    const s32 score = Score, pieces = CrashPieceCount();
    Frame();
    EXPECT_EQ(CoreTask, nullptr);
    EXPECT_EQ(CrashPieceCount() - pieces, DRR_PIECES);
    EXPECT_EQ(Score - score, DRR_PIECES * DRR_PIECE_POINTS);
    // Each piece is its node's model with its own texture list, flying from the inner core's
    // middle (195.25, -41.5, 0 of the core's frame) at length 2 (1 up, 1 back); the last node
    // (0.3 from the middle) keeps its short offset. Core yaw 0: world axes are the frame's.
    struct PieceCase {
        int k;
        f32 vx, vz; // hand-computed: v / |v| * 2, then x - 1
    };
    const PieceCase cases[] = {{0, -1.0f, 1.66410f},  // v (0, 40, 60), |v| 72.111
                               {3, -1.0f, -1.66410f}, // v (0, -40, -60)
                               {4, -1.32880f, 1.97279f}, // v (-20, 0, 120), |v| 121.655
                               {6, 1.0f, 0.0f},       // v (20, 0, 0)
                               {7, -1.0f, 0.3f}};     // v (0, 0, 0.3): not scaled
    ASSERT_NE(CrashManager, nullptr);
    for (const PieceCase& c : cases) {
        const std::string n = std::to_string(c.k);
        const auto* node = static_cast<const KZS_OBJECT*>(GetDataExport(("meshobject_stg24_drr_piece" + n).c_str()));
        const void* list = GetDataExport(("texlist_stg24_drr_piece" + n).c_str());
        ASSERT_NE(node, nullptr);
        ASSERT_NE(list, nullptr);
        const CrashPiece* found = nullptr;
        for (auto* q = SlotAs<CrashPiece*>(CrashManager->work16); q; q = q->next)
            if (q->texList == list) found = q;
        ASSERT_NE(found, nullptr) << c.k;
        EXPECT_EQ(found->meshModel, node->model) << c.k;
        // The pieces' manager has run once on them in the same frame: air drag 0.989.
        EXPECT_NEAR(found->vel.x, c.vx * 0.989f, 1e-3f) << c.k;
        EXPECT_NEAR(found->vel.z, c.vz * 0.989f, 1e-3f) << c.k;
    }
    EXPECT_EQ(CountByName("TaVibExec"), 1);
    Frame();
    EXPECT_EQ(CountByName("DrrTamaExec"), 0); // every shot in flight fizzled
    for (int f = 0; f < 260; f++) {
        Frame();
        ASSERT_EQ(CountByName("DrrTamaExec"), 0) << f; // the turrets fire no more
    }
    EXPECT_NE(inner->data1->colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(Placed(0), core);

    // A gun's shot (it outlives the core) whose player is out of its range from the first frame:
    // its age jumps to 1020 and it fizzles in the 182nd exec frame after that.
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f}, high = {p->pos.x, p->pos.y + 600.0f, p->pos.z};
    const KZS_VECTOR far = {p->pos.x + 5000.0f, p->pos.y, p->pos.z};
    Task* shot = DrrTamaCreateRanged(&still, &high, &far, 100.0f);
    ASSERT_NE(shot, nullptr);
    Frame();
    ASSERT_TRUE(Alive(shot, 3));
    EXPECT_EQ(shot->data1->timer, DRR_SHOT_OUT_AGE);
    for (int f = 0; f < 181; f++)
        Frame();
    ASSERT_TRUE(Alive(shot, 3));
    EXPECT_EQ(shot->exec, DrrTamaExec);
    Frame();
    EXPECT_TRUE(!Alive(shot, 3) || shot->exec == TaskRelease);
}

// Guns, a capsule bomb and a tank near the start: a gun of strength 150 and circle 400.25, a gun
// of strength 0, an upward capsule (speed 1, half travel 30, wait 0) and a tank.
class Stage24Objects : public Stage24Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {100.0f, 0.0f, 0.0f}, {150.0f, 1.0f, 400.25f}, "MUJINGUN"},
                   {0, {0, 0, 0}, {-100.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 300.0f}, "MUJINGUN"},
                   {0, {0, 0, 0}, {0.0f, 40.0f, 120.0f}, {1.0f, -30.0f, 0.0f}, "CAPSULEBOMB"},
                   {0, {0, 0, 0}, {60.0f, kGround, -100.0f}, {0, 0, 0}, "TANK"}};
        Stage24Scenario::Prepare();
    }
};

TEST_F(Stage24Objects, GunsAimWithinTheirCircleAndFireByStrength) {
    ASSERT_TRUE(Play());
    Task* gun = Placed(0);
    Task* idle = Placed(1);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(idle, nullptr);
    ASSERT_EQ(gun->exec, MujinGunExec);
    EXPECT_EQ(gun->disp, MujinGunDraw); // stage 24's own look
    EXPECT_EQ(gun->data1->scale.x, 100.0f); // 150 is stored as 100
    KZS_VECTOR c;
    s32 r = 0;
    MujinGunCircle(gun, &c, &r);
    EXPECT_EQ(r, 400);
    EXPECT_NEAR(c.x, 100.0f - 250.0f, 0.01f);
    EXPECT_NEAR(c.z, 0.0f, 0.01f);
    MujinGunCircle(idle, &c, &r);
    EXPECT_EQ(r, 300);
    EXPECT_NEAR(c.x, -100.0f, 0.01f);
    s32 largestTurn = 0, shots = 0;
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, -32000); // the walker walks; the gun follows
    for (int f = 0; f < 60; f++) {
        const s16 h = gun->data1->timer;
        Frame();
        largestTurn = std::max(largestTurn, std::abs((s16)(gun->data1->timer - h)));
        for (Task* t = TaskLevelHeads[3]; t; t = t->next == TaskLevelHeads[3] ? nullptr : t->next) {
            if (!t->name || std::strcmp(t->name, "DrrTamaExec") != 0 || t->data1->timer != 1) continue;
            shots++;
            EXPECT_EQ(t->data1->index, 0); // the gun's shots do not die with the core
            EXPECT_NEAR(DrrTamaRecordOf(t)->origin.x, -150.0f, 0.01f); // all from the strong gun
            EXPECT_EQ(DrrTamaRecordOf(t)->range, 400.0f);
        }
    }
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
    EXPECT_GT(largestTurn, 0);
    EXPECT_LE(largestTurn, 128); // at most 0.7 degrees a frame

    EXPECT_GT(shots, 5); // 30 % a frame

    // While time is stopped the gun keeps aiming but fires nothing.
    auto liveShots = [] {
        int n = 0;
        for (Task* t = TaskLevelHeads[3]; t; t = t->next == TaskLevelHeads[3] ? nullptr : t->next)
            if (t->name && std::strcmp(t->name, "DrrTamaExec") == 0) n++;
        return n;
    };
    TimeStopMask = 2;
    const int before = liveShots();
    for (int f = 0; f < 20; f++) Frame();
    EXPECT_LE(liveShots(), before);
    TimeStopMask = 0;
}

// Stage 24's circle is tested squared: a negative parameter 3 (-400.25: radius -400, centre 250
// along the gun's local +x, 250 from the player at the origin) holds the player as 400.25 would.
class Stage24NegativeGun : public Stage24Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {100.0f, 0.0f, 0.0f}, {100.0f, 1.0f, -400.25f}, "MUJINGUN"}};
        Stage24Scenario::Prepare();
    }
};

TEST_F(Stage24NegativeGun, ANegativeCircleHoldsAsItsSize) {
    ASSERT_TRUE(Play());
    Task* gun = Placed(0);
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->exec, MujinGunExec);
    const Task* shot = nullptr;
    for (int f = 0; f < 60 && !shot; f++) {
        Frame();
        for (Task* t = TaskLevelHeads[3]; t && !shot; t = t->next == TaskLevelHeads[3] ? nullptr : t->next)
            if (t->name && std::strcmp(t->name, "DrrTamaExec") == 0) shot = t;
    }
    ASSERT_NE(shot, nullptr);
    EXPECT_NEAR(DrrTamaRecordOf(shot)->origin.x, 350.0f, 0.01f);
    EXPECT_EQ(DrrTamaRecordOf(shot)->range, -400.0f);
}

// The circle of parameter 3 for a gun at (100, 0, 0) facing 0: the whole part is the radius, the
// fraction (sign kept) puts the centre at -1000 x it along local x. A number past the integers
// has no fraction: its centre is the gun, its radius held at the integers' end.
TEST(Stage24GunCircle, WholePartAndFractionOfParameter3) {
    struct Row {
        f32 p3;
        f32 centreX;
        s32 radius;
    } const rows[] = {
        {400.25f, -150.0f, 400},
        {-300.5f, 600.0f, -300},
        {3.0e9f, 100.0f, 2147483647},
        {-3.0e9f, 100.0f, (s32)0x80000000u},
    };
    for (const Row& row : rows) {
        TaskData1 d{};
        d.pos = {100.0f, 0.0f, 0.0f};
        d.scale = {100.0f, 1.0f, row.p3};
        Task gun{};
        gun.data1 = &d;
        KZS_VECTOR c{};
        s32 r = 0;
        MujinGunCircle(&gun, &c, &r);
        EXPECT_NEAR(c.x, row.centreX, 0.01f) << row.p3;
        EXPECT_NEAR(c.z, 0.0f, 0.01f) << row.p3;
        EXPECT_EQ(r, row.radius) << row.p3;
    }
}

TEST_F(Stage24Objects, CapsuleBreaksExplodesAndComesBackExploded) {
    ASSERT_TRUE(Play());
    Task* bomb = Placed(2);
    ASSERT_NE(bomb, nullptr);
    ASSERT_EQ(bomb->exec, CapsuleBombExec);
    TaskData1* d = bomb->data1;
    ASSERT_EQ(d->action, CAPSULE_TRAVEL);
    ASSERT_GE(Until(80, [&] { return bomb->child && d->pos.y < 40.0f + 30.0f; }), 0);
    bomb->child->data1->status |= 0x4; // a shot on the hit part
    const s32 pieces = CrashPieceCount();
    ASSERT_GE(Until(4, [&] { return d->action == CAPSULE_BREAKING; }), 0);
    EXPECT_EQ(CrashPieceCount() - pieces, CAPSULE_SHELL_PIECES);
    int fuse = 1; // the frame of the break
    while (d->action != CAPSULE_EXPLODED && fuse < 40) {
        Frame();
        fuse++;
    }
    EXPECT_EQ(fuse, 22); // the blast in the 22nd frame
    ASSERT_EQ(d->action, CAPSULE_EXPLODED);
    Task* dmg = TaskFindByName("DmgColExec");
    ASSERT_NE(dmg, nullptr);
    const f32 r0 = dmg->data1->scale.x;
    Frame();
    EXPECT_FLOAT_EQ(dmg->data1->scale.x - r0, 1.5f);
    EXPECT_EQ(dmg->data1->colli->shapes[0].a, dmg->data1->scale.x);
    EXPECT_GE(Until(60, [] { return TaskFindByName("DmgColExec") == nullptr; }), 0); // gone above 80
    // Removed while exploded: it comes back exploded.
    ASSERT_EQ(d->action, CAPSULE_EXPLODED);
    TaskRelease(bomb);
    ASSERT_GE(Until(10, [] { return Placed(2) != nullptr; }), 0);
    bomb = Placed(2);
    d = bomb->data1;
    EXPECT_EQ(d->action, CAPSULE_EXPLODED);
    EXPECT_EQ(d->timer, 0);
    // In its 182nd frame it restarts at the bottom of the shaft (b - a - 20), then rises.
    int frames = 0;
    while (d->action == CAPSULE_EXPLODED && frames < 300) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 182);
    EXPECT_FLOAT_EQ(d->pos.y, 40.0f - 30.0f - 20.0f + 1.0f);
    // Removed again once rearmed: it comes back armed, with no blast's shake or light to replay.
    TaskRelease(bomb);
    ASSERT_GE(Until(10, [] { return Placed(2) != nullptr; }), 0);
    EXPECT_EQ(Placed(2)->data1->action, CAPSULE_TRAVEL);
}

TEST_F(Stage24Objects, TankKeepsItsBrokenValvesAndBurstsForGood) {
    ASSERT_TRUE(Play());
    Task* tank = Placed(3);
    ASSERT_NE(tank, nullptr);
    ASSERT_EQ(tank->exec, Stg24TankExec);
    std::vector<Task*> valves = TaskRingLive(tank->child);
    ASSERT_EQ(valves.size(), 4u);
    valves[1]->data1->status |= 0x4;
    Frame();
    EXPECT_EQ(tank->data1->index, 0x2);
    EXPECT_EQ(TankSpringOf(tank)->velocity.y, 1.5f);
    // Culled and back: valve 1 stays broken.
    TaskRelease(tank);
    ASSERT_GE(Until(10, [] { return Placed(3) != nullptr; }), 0);
    tank = Placed(3);
    EXPECT_EQ(tank->data1->index, 0x2);
    Frame();
    valves = TaskRingLive(tank->child);
    ASSERT_EQ(valves.size(), 3u);
    for (Task* v : valves)
        EXPECT_NE(v->data1->byte3, 1);
    const s32 score = Score;
    for (Task* v : valves)
        v->data1->status |= 0x4;
    Frame();
    EXPECT_EQ(tank->data1->index, 0xF);
    EXPECT_EQ(Placed(3), tank); // it bursts in its next frame
    Frame();
    EXPECT_EQ(Score - score, TANK_POINTS);
    EXPECT_EQ(CountByName("TaVibExec"), 1);
    // Its fifteen burst parts are the top nodes of the data module's parts tree, with its list.
    const auto* parts = static_cast<const KZS_OBJECT*>(GetDataExport("meshobject_stg24_tank_parts"));
    ASSERT_NE(parts, nullptr);
    const void* tankList = GetDataExport("texlist_stg24_tank");
    s32 thrown = 0;
    for (CrashPiece* p = CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr; p; p = p->next)
        thrown += p->meshModel == parts->model && p->texList == tankList;
    EXPECT_EQ(thrown, 15);
    Frame();
    EXPECT_EQ(Placed(3), nullptr);
    EXPECT_EQ(SetStatusTbl[3].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(3), nullptr); // never back
}

TEST(Stage24Pulses, FourPulsesTenApartThenGone) {
    Task* t = TaVibStart(5, 4, 10, 60);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->userWord, 5u);
    std::vector<int> pulses;
    int frame = 0;
    while (t->exec == TaVibExec && frame < 100) {
        frame++;
        if (t->data1->timer == t->data1->byte3) pulses.push_back(frame);
        TaVibExec(t);
    }
    EXPECT_EQ(pulses, (std::vector<int>{1, 11, 21, 31}));
    EXPECT_EQ(frame, 40);
    TaskRelease(t);
}

// A wall hatch and a floor hatch of group 1 (no charges: they open), a floor hatch of group 0,
// a proximity shutter in front of the player and a shutter of mode 0 beside it.
class Stage24Doors : public Stage24Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {1, 0, 0}, {-65.0f, kGround, 0.0f}, {0, 0, 0}, "HATCH_B"},
                   {0, {1, 0, 0}, {300.0f, 0.0f, 300.0f}, {0, 0, 0}, "HATCH_A"},
                   {0, {0, 0, 0}, {-300.0f, 0.0f, 300.0f}, {0, 0, 0}, "HATCH_A"},
                   {0, {0, 0, 3}, {0.0f, kGround, 60.0f}, {0, 0, 0}, "SHUTTER"},
                   {0, {0, 0, 0}, {0.0f, kGround, -60.0f}, {0, 0, 0}, "SHUTTER"}};
        Stage24Scenario::Prepare();
    }
};

// A hatch on its culled frame (its exec already the release while it still draws) keeps its own
// texture list: the wall hatch does not draw as a floor hatch.
TEST_F(Stage24Doors, ACulledHatchDrawsWithItsOwnList) {
    ASSERT_TRUE(Play());
    const struct {
        s32 placed;
        const char* list;
    } cases[] = {{0, "texlist_stg24_hatch_b"}, {1, "texlist_stg24_hatch_a"}};
    for (const auto& k : cases) {
        Task* hatch = Placed(k.placed);
        ASSERT_NE(hatch, nullptr);
        ASSERT_NE(GetDataExport(k.list), nullptr);
        hatch->exec = TaskRelease; // as the cull leaves it
        kzCurrentTexState->texList = nullptr;
        hatch->disp(hatch);
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(k.list)) << k.list;
    }
}

TEST_F(Stage24Doors, HatchesPullAndShuttersRunTheirSequence) {
    ASSERT_TRUE(Play());
    Task* wall = Placed(0);
    Task* floor = Placed(1);
    Task* shut = Placed(2);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(shut, nullptr);
    EXPECT_EQ(wall->data1->action, HATCH_OPEN);
    EXPECT_EQ(floor->data1->action, HATCH_OPEN);
    EXPECT_EQ(shut->data1->action, HATCH_CLOSED); // group 0 never opens
    EXPECT_GT(HatchBlockOf(wall)->opening, 25.0f);
    ASSERT_NE(wall->child, nullptr); // the air stream
    // The stream's 35 particles stand still while it has been unseen for more than 3 frames and
    // move again once seen; its draw binds the data module's sprite list.
    Task* air = wall->child;
    HatchAirRecord* stream = HatchAirRecordOf(air);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->count, 35);
    const KZS_VECTOR before = stream->points[0];
    air->data1->byte3 = 4;
    HatchAirExec(air);
    EXPECT_EQ(stream->points[0].z, before.z);
    air->data1->byte3 = 0;
    HatchAirExec(air);
    EXPECT_NE(stream->points[0].z, before.z);
    kzCurrentTexState->texList = nullptr;
    HatchAirDraw(air);
    ASSERT_EQ(air->data1->byte3, 0); // seen from the player's camera
    EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg24_hatchair"));
    EXPECT_NE(kzCurrentTexState->texList, nullptr);
    struct Case {
        KZS_VECTOR at;
        u32 flags;
        KZS_VECTOR offset;
    } cases[] = {
        {{-65.0f + 131.0f, kGround, 0.0f}, 0, {0, 0, 0}},          // wall hatch: beyond 130
        {{-65.0f + 65.0f, kGround, 0.0f}, 0x2, {-1.0f, 0, 0}},     // 65 in the room: 1 a frame
        {{-65.0f + 5.0f, kGround, 0.0f}, 0x6, {-3.0f, 0, 0}},      // in the opening: lifted too
        {{-65.0f - 6.0f, kGround, 0.0f}, 0xE, {-3.0f, 0, 0}},      // sucked through
        {{300.0f, -6.0f, 300.0f}, 0x2, {0, -2.25f, 0}},            // inside the floor hole
        {{300.0f, -21.0f, 300.0f}, 0xA, {0, -2.25f, 0}},           // below -20 within 100
        {{-300.0f, -6.0f, 300.0f}, 0, {0, 0, 0}},                  // the closed hatch
    };
    for (const Case& k : cases) {
        GravityRecord g;
        GravityAt(&g, &k.at);
        EXPECT_EQ(g.flags, k.flags) << k.at.x << " " << k.at.y;
        EXPECT_NEAR(g.second.x, k.offset.x, 1e-4f) << k.at.x;
        EXPECT_NEAR(g.second.y, k.offset.y, 1e-4f) << k.at.y;
    }

    // The proximity shutter: 16 + 20 + 67 frames to open; its blocking child goes in the first
    // sliding frame. The mode-0 shutter stays shut.
    Task* door = Placed(3);
    Task* never = Placed(4);
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->exec, EeShutterExec);
    EXPECT_EQ(never->data1->action, SHUTTER_CLOSED);
    // The player stood in front since the start: bring it back to the beginning of the sequence.
    PlayerSetPosition(0, 0.0f, kGround, -300.0f);
    ASSERT_GE(Until(400, [&] { return door->data1->action == SHUTTER_CLOSED; }), 0);
    Frame(); // closed again: the blocking child is made anew
    ASSERT_NE(door->child, nullptr);
    PlayerSetPosition(0, 0.0f, kGround, 0.0f);
    ASSERT_GE(Until(3, [&] { return door->data1->action == SHUTTER_UNLOCKING; }), 0);
    int frames = 1;
    bool childInLamps = false;
    while (door->data1->action != SHUTTER_SLIDING && frames < 200) {
        Frame();
        frames++;
        childInLamps = door->child != nullptr;
    }
    EXPECT_EQ(frames, 16 + 20);
    EXPECT_TRUE(childInLamps);
    Frame(); // the first sliding frame
    frames++;
    EXPECT_TRUE(door->child == nullptr || door->child->exec == TaskRelease);
    while (door->data1->action != SHUTTER_OPEN && frames < 300) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 16 + 20 + 67);
    EXPECT_EQ(never->data1->action, SHUTTER_CLOSED);
    // The player leaves: 86 frames of closing and 21 of locking.
    PlayerSetPosition(0, 0.0f, kGround, -300.0f);
    ASSERT_GE(Until(3, [&] { return door->data1->action == SHUTTER_CLOSING; }), 0);
    frames = 1; // the frame that began the closing closed a step too
    while (door->data1->action == SHUTTER_CLOSING && frames < 200) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 86);
    EXPECT_EQ(door->data1->action, SHUTTER_LOCKING);
    frames = 0;
    while (door->data1->action == SHUTTER_LOCKING && frames < 200) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(door->data1->action, SHUTTER_CLOSED);

    // The condition by kind, on the second shutter's record (number 5); the player stands 60 in
    // front of it.
    TaskData1* n = never->data1;
    PlayerSetPosition(0, 0.0f, kGround, 0.0f);
    n->ang[0] = 5;
    const struct {
        s32 kind;
        u8 enemies, switchOn;
        bool open;
    } kinds[] = {{0, 0, 0, false}, {0, 0, SWITCH_ON, true}, {1, 1, 0, false}, {1, 0, 0, true},
                 {2, 0, 0, true}, {3, 0, 0, true}};
    for (const auto& k : kinds) {
        n->ang[2] = k.kind;
        EnemyGroupCount[5] = k.enemies;
        SwitchFlags[5] = k.switchOn;
        EXPECT_EQ(ShutterOpenCondition(never), k.open) << k.kind;
    }
    PlayerSetPosition(0, 0.0f, kGround + 100.0f, 0.0f); // above its reach
    EXPECT_FALSE(ShutterOpenCondition(never));
    EnemyGroupCount[5] = 0;
    SwitchFlags[5] = 0;
    n->ang[2] = 0;
}

// Where each draw of a display puts its model: the x, y, z translation of the world matrix
// uploaded at the draw.
std::vector<KZS_VECTOR> g_drawnAt;
void (*g_outerDrawSeen)(plat::RecordingGpu&, const plat::GpuDrawRecord&) = nullptr;
void TranslationAtDraw(plat::RecordingGpu& gpu, const plat::GpuDrawRecord& d) {
    g_drawnAt.push_back({gpu.VertexConstant(0)[3], gpu.VertexConstant(1)[3], gpu.VertexConstant(2)[3]});
    if (g_outerDrawSeen) g_outerDrawSeen(gpu, d);
}

// An open shutter draws its leaves slid apart and its bolt raised above its own node: the left
// leaf by -30.5 and the right leaf by 95 along x, the bolt only by 55 along y.
TEST_F(Stage24Doors, AnOpenShutterDrawsItsBoltRaisedAboveItsNode) {
    ASSERT_TRUE(Play());
    Task* door = Placed(4); // the mode-0 shutter: no see-through, all its lamps
    ASSERT_NE(door, nullptr);
    EeShutterWork* w = EeShutterWorkOf(door);
    ASSERT_NE(w, nullptr);
    door->data1->action = SHUTTER_OPEN;
    w->slide = 1.0f;
    w->lampSlide = 1.0f;
    for (s32 k = 0; k < 3; k++)
        w->bolt[k] = w->boltSpeed[k] = 0.0f;
    GpuFixture harness;
    CameraCurScreen = 0;
    kzInitMatrixStack();
    g_drawnAt.clear();
    g_outerDrawSeen = plat::RecordingGpu::drawObserver;
    plat::RecordingGpu::drawObserver = TranslationAtDraw;
    door->disp(door);
    LateDrawFlush();
    plat::RecordingGpu::drawObserver = g_outerDrawSeen;
    // The left leaf first, the housing and the lamps (quad by quad), then the right leaf and the
    // bolt last.
    const size_t n = g_drawnAt.size();
    ASSERT_GE(n, 3u);
    const KZS_VECTOR at = door->data1->pos;
    const struct {
        size_t draw;
        KZS_VECTOR want;
    } cases[] = {{0, {at.x - 50.0f - 30.5f, at.y, at.z}},
                 {n - 2, {at.x + 20.0f + 95.0f, at.y, at.z}},
                 {n - 1, {at.x + 20.0f, at.y + 60.0f + 55.0f, at.z}}};
    for (const auto& c : cases) {
        EXPECT_NEAR(g_drawnAt[c.draw].x, c.want.x, 1e-3f) << c.draw;
        EXPECT_NEAR(g_drawnAt[c.draw].y, c.want.y, 1e-3f) << c.draw;
        EXPECT_NEAR(g_drawnAt[c.draw].z, c.want.z, 1e-3f) << c.draw;
    }
}

// The shutter's looks go by view depths taken under the view, not under the shutter's own
// matrix: a closed shutter 150 in front with its face turned from the camera draws its one-piece
// far view (fewer draws than its full part set 80 in front); the proximity shutter with the
// screen's player farther from the camera than it is seen through (its two leaves only), and
// not with the player in front of it.
TEST_F(Stage24Doors, TheShuttersLooksGoByTheirViewDepths) {
    ASSERT_TRUE(Play());
    Task* plain = Placed(4);
    Task* near = Placed(3);
    ASSERT_TRUE(plain && near);
    GpuFixture harness;
    CameraCurScreen = 0;
    TaskData1* p = PlayerData1Tbl[0];
    const KZS_VECTOR keptPlayer = p->pos;
    // The view is the unit matrix: the eye at the origin looks down -z.
    const auto draws = [&](Task* door, f32 z, f32 playerZ) {
        door->data1->action = SHUTTER_CLOSED;
        door->data1->pos = {0.0f, 0.0f, z};
        door->data1->ang[1] = 0x8000;
        p->pos = {0.0f, 0.0f, playerZ};
        kzInitMatrixStack();
        const size_t before = harness.gpu.draws.size();
        door->disp(door);
        LateDrawFlush();
        return harness.gpu.draws.size() - before;
    };
    const size_t full = draws(plain, -80.0f, -20.0f);
    const size_t far = draws(plain, -150.0f, -20.0f);
    EXPECT_GT(far, 0u);
    EXPECT_LT(far, full);
    // The see-through look (the two leaves) is the same at any depth; with the player in front,
    // the full part set near and the far view far off.
    const size_t seeThrough = draws(near, -80.0f, -300.0f);
    EXPECT_GT(seeThrough, 0u);
    EXPECT_EQ(draws(near, -150.0f, -300.0f), seeThrough);
    EXPECT_GT(draws(near, -80.0f, -20.0f), seeThrough);
    EXPECT_NE(draws(near, -150.0f, -20.0f), seeThrough);
    p->pos = keptPlayer;
}

TEST(Stage24PlatformTravel, RatioByFrame) {
    struct Case {
        s32 frame;
        f32 distance, speed;
        s32 wait;
        f32 ratio;
    } cases[] = {
        {0, 10.0f, 0.9f, 0, 0.0f},   {5, 10.0f, 0.9f, 0, 0.5f},  {10, 10.0f, 0.9f, 0, 1.0f},
        {15, 10.0f, 0.9f, 0, 0.5f},  {20, 10.0f, 0.9f, 0, 0.0f}, // W = 0 rises from the first frame
        {2, 10.0f, 0.9f, 3, 0.0f},   {8, 10.0f, 0.9f, 3, 0.5f},  {14, 10.0f, 0.9f, 3, 1.0f},
        {5, 0.0f, 0.9f, 20, 0.0f},   {25, 0.0f, 0.9f, 20, 1.0f}, // W >= C: never leaves its ends
        {0, 0.0f, 0.9f, 0, 0.0f},    {1, 0.0f, 0.9f, 0, 1.0f},   // a zero period is one frame
        {7, 10.0f, -5.0f, 0, 0.007f}, // the speed is at least 0.01
    };
    for (const Case& k : cases)
        EXPECT_NEAR(StepTravelRatio(k.frame, k.distance, k.speed, k.wait), k.ratio, 1e-5f) << k.frame << " " << k.wait;
    // A wait at the lowest whole number (a damaged parameter 3) against the longest period: the
    // ratio is the plain quotient (2^31 / (2^31 + 0x3FFFFFFF)), not one of wrapped differences.
    EXPECT_NEAR(StepPeriodRatio(0, 0x3FFFFFFF, INT32_MIN), 2147483648.0 / 3221225471.0, 1e-4);
    EXPECT_NEAR(StepPeriodRatio(0x3FFFFFFF, 0x3FFFFFFF, INT32_MIN), 1.0 - 2147483648.0 / 3221225471.0, 1e-4);
    EXPECT_EQ(StepTravelType(0x0107), 1); // bits 0-3 mod 6
    EXPECT_EQ(StepTravelType(0x000B), 5);
}

// Vertex source settings seen by a draw hook, and those made under the draw bits 0x2400.
s32 g_attribCalls, g_attribCallsLit;

// A STEP going up and down by the frame count, a rising lift and the last step; the core far
// away keeps the last step's clamps ready.
class Stage24Platforms : public Stage24Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {1, 0, 0}, {200.0f, 0.0f, 200.0f}, {20.0f, 0.9f, 0.0f}, "STEP"},
                   {0, {4, 0, 0}, {-200.0f, 0.0f, 200.0f}, {40.0f, 0.9f, 0.0f}, "STEP"},
                   {0, {0, 0, 0}, {200.0f, 0.0f, -200.0f}, {0, 0, 0}, "LASTSTEP"},
                   {0, {0, 0, 0}, {-300.0f, 90.0f, -300.0f}, {0, 0, 0}, "DORYOKURO"}};
        Stage24Scenario::Prepare();
    }
};

TEST_F(Stage24Platforms, UpAndDownLiftAndLastStepHold) {
    ASSERT_TRUE(Play());
    Task* step = Placed(0);
    Task* lift = Placed(1);
    Task* last = Placed(2);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(step->exec, StepExec);
    ASSERT_NE(step->child, nullptr); // its rails
    // Type 1, D 20 at speed 1: 20 frames up, 20 down, by the frame count.
    ASSERT_GE(Until(60, [] { return GameFrameCount % 40 == 6; }), 0);
    EXPECT_FLOAT_EQ(step->data1->pos.y, 5.0f);
    ASSERT_GE(Until(60, [] { return GameFrameCount % 40 == 31; }), 0);
    EXPECT_FLOAT_EQ(step->data1->pos.y, 10.0f);

    // The lift at rest: player 1 lands after more than 30 frames away and it sets off.
    EXPECT_GT(lift->data1->byte3, 30);
    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* p = PlayerData1Tbl[0];
    pw->carrier = lift;
    p->status |= PLST_GROUND;
    StepExec(lift);
    EXPECT_EQ(lift->data1->index, STEP_MOVING);
    EXPECT_EQ(lift->data1->byte3, 0);
    const f32 y0 = lift->data1->pos.y;
    StepExec(lift);
    EXPECT_FLOAT_EQ(lift->data1->pos.y - y0, 1.0f);

    // The last step holds player 1 while the core lives: pulled 65 % toward its centre.
    ASSERT_NE(CoreTask, nullptr);
    for (int f = 0; f < 3; f++)
        Frame(); // its core counter rises
    PlayerSetPosition(0, 200.0f + 10.0f, 0.0f, -200.0f);
    pw->carrier = last;
    p->status |= PLST_GROUND;
    LastStepExec(last);
    EXPECT_NE(last->data1->index & STEP_HOLDING, 0);
    const StepWork* w = StepWorkOf(last);
    const f32 cx = last->data1->pos.x;
    LastStepExec(last);
    EXPECT_NEAR(p->pos.x - cx, 3.5f, 1e-3f);
    EXPECT_NEAR(p->pos.y, 0.65f * (w->bob + 1.0f), 0.05f);
    LastStepExec(last);
    EXPECT_NEAR(p->pos.x - cx, 1.225f, 1e-3f);
    // The core goes: the clamps let go once the hold lasted 121 frames and the core is 50 gone.
    TaskRelease(Placed(3));
    EXPECT_EQ(CoreTask, nullptr);
    int calls = 0;
    while ((last->data1->index & STEP_HOLDING) && calls < 300) {
        pw->carrier = last;
        p->status |= PLST_GROUND;
        LastStepExec(last);
        calls++;
        if (last->data1->index & STEP_HOLDING) {
            EXPECT_TRUE(w->holdTimer <= 121 || w->coreCount > 0) << calls;
        }
    }
    EXPECT_EQ(last->data1->index & STEP_HOLDING, 0);
    EXPECT_EQ(w->coreCount, 0);
    EXPECT_GE(calls, 121 - 3);
    // With the core gone for 50 frames it holds no more.
    for (int f = 0; f < 40; f++) {
        pw->carrier = nullptr;
        LastStepExec(last);
    }
    pw->carrier = last;
    p->status |= PLST_GROUND;
    LastStepExec(last);
    EXPECT_EQ(last->data1->index & STEP_HOLDING, 0);
    pw->carrier = nullptr;

    // Each platform's model (and the last step's two clamps, still out) is drawn under the draw
    // bits 0x2400 (the point lights' want); the flags are as before afterwards.
    ASSERT_GT(w->clamp, 0);
    const auto hook = KzPort.attribSourceSet;
    KzPort.attribSourceSet = [](s32, const void*, s32, s32) {
        g_attribCalls++;
        if ((DrawCtrlFlags & 0x2400u) == 0x2400u) g_attribCallsLit++;
    };
    for (Task* t : {step, lift, last}) {
        kzInitMatrixStack();
        DrawCtrlFlags = 0;
        g_attribCalls = g_attribCallsLit = 0;
        t->disp(t);
        EXPECT_EQ(DrawCtrlFlags, 0u);
        EXPECT_GT(g_attribCalls, 0);
        EXPECT_EQ(g_attribCallsLit, g_attribCalls);
    }
    KzPort.attribSourceSet = hook;
}

// Without their texture list in the data module the platforms draw nothing (their model, or the
// last step's clamps), whatever list an earlier display left current.
class Stage24PlatformsUnlisted : public Stage24Platforms {
  protected:
    void Prepare() override {
        Stage24Platforms::Prepare();
        stage.dataModuleWithout = {"texlist_stg24_step"};
    }
};

TEST_F(Stage24PlatformsUnlisted, DrawNothing) {
    ASSERT_TRUE(Play());
    Task* last = Placed(2);
    ASSERT_NE(last, nullptr);
    StepWorkOf(last)->clamp = 40; // the clamps out
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (s32 i : {0, 1, 2}) {
        Task* t = Placed(i);
        ASSERT_NE(t, nullptr);
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        EXPECT_EQ(harness.gpu.draws.size(), before) << i;
    }
}

// A last step that is a rising lift and holds player 1 while it moves (release mode 1).
class Stage24LastStepLift : public Stage24Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0x104, 0, 0}, {200.0f, 0.0f, -200.0f}, {20.0f, 0.9f, 0.0f}, "LASTSTEP"}};
        Stage24Scenario::Prepare();
    }
};

// The lift's arrival at its far end leaves the hold to the clamps: they let go with the release
// request once the platform has stopped and the hold has lasted its 121 frames, and the player
// is not left posed on it for good.
TEST_F(Stage24LastStepLift, ArrivalKeepsTheHoldUntilTheRelease) {
    ASSERT_TRUE(Play());
    Task* last = Placed(0);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->exec, LastStepExec);
    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* p = PlayerData1Tbl[0];
    TaskData1* d = last->data1;
    pw->carrier = nullptr;
    for (int f = 0; f < 35; f++)
        LastStepExec(last); // more than 30 frames off it
    s32 held = 0, arrivedAt = -1;
    bool releasedAtFar = false;
    for (int f = 0; f < 300; f++) {
        pw->carrier = last;
        p->status |= PLST_GROUND;
        LastStepExec(last);
        if (arrivedAt < 0 && (d->index & STEP_AT_FAR)) arrivedAt = f;
        if (!(d->index & STEP_HOLDING)) {
            releasedAtFar = (d->index & STEP_AT_FAR) != 0 && !(d->index & STEP_MOVING);
            break;
        }
        held++;
    }
    ASSERT_GE(arrivedAt, 0);
    EXPECT_LT(arrivedAt, 30); // 20 up by 1 a frame
    EXPECT_TRUE(releasedAtFar);
    EXPECT_GE(held, 121);
    EXPECT_EQ(p->index, PLREQ_RELEASE);
    EXPECT_NE(p->status & PLST_REQUEST, 0);
    pw->carrier = nullptr;
}

TEST(Stage24Lamps, BlinkLevelOverTwentySteps) {
    const f32 t = 1.0f / 3.0f;
    const f32 levels[20] = {1, 2 * t, t, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, t, 2 * t, 1, 1};
    for (s32 n = 0; n < 20; n++)
        EXPECT_NEAR(LampBlinkLevel(n), levels[n], 1e-6f) << n;
    EXPECT_EQ(LampBlinkLevel(20), 1.0f);
    EXPECT_EQ(LampBlinkLevel(-5), 1.0f);
}

// A camera sweeping up and down, a sideways one of phase step 0, a bridge and a bridge held by
// the (empty) dynamite group 3.
class Stage24Props : public Stage24Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {100.0f, 30.0f, 100.0f}, {2.0f, 0, 0}, "CAMV"},
                   {0, {0, 0, 0}, {-100.0f, 30.0f, 100.0f}, {40.0f, 0, 0}, "CAMH"},
                   {0, {0, 0, 0}, {100.0f, 0.0f, -150.0f}, {0, 0, 0}, "BRIDGE"},
                   {0, {3, 0, 0}, {-100.0f, 0.0f, -150.0f}, {0, 0, 0}, "BRIDGE_DYNA"}};
        Stage24Scenario::Prepare();
    }
};

TEST_F(Stage24Props, CamerasBreakOnceAndTheBridgeFlies) {
    ASSERT_TRUE(Play());
    Task* camv = Placed(0);
    Task* camh = Placed(1);
    ASSERT_NE(camv, nullptr);
    ASSERT_NE(camh, nullptr);
    EXPECT_EQ(camh->data1->pos.x, -100.0f); // phase step 0: at its base point
    EXPECT_EQ(camh->data1->pos.z, 100.0f);
    // Hit twice in one frame: one piece, 20 points.
    const s32 score = Score, pieces = CrashPieceCount();
    ASSERT_NE(camv->child, nullptr);
    camv->data1->index |= 1;
    camv->data1->index |= 1;
    Frame();
    EXPECT_EQ(camv->data1->action, CAMERA_BROKEN);
    EXPECT_EQ(Score - score, CAMERA_POINTS);
    EXPECT_EQ(CrashPieceCount() - pieces, 1);
    Frame();
    EXPECT_EQ(Score - score, CAMERA_POINTS);
    // Culled and back: still broken.
    TaskRelease(camv);
    ASSERT_GE(Until(10, [] { return Placed(0) != nullptr; }), 0);
    EXPECT_EQ(Placed(0)->data1->action, CAMERA_BROKEN);

    Task* bridge = Placed(2);
    Task* dyna = Placed(3);
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(dyna, nullptr);
    EXPECT_EQ(dyna->data1->action, BRIDGE_FLYING); // its group has no charge
    const BridgeWork* w = BridgeWorkOf(dyna);
    const f32 vy = w->velocity.y;
    Frame();
    EXPECT_NEAR(w->velocity.y, vy * 0.995f - 0.05f, 1e-5f);
    for (int f = 0; f < 300; f++)
        Frame();
    EXPECT_LT(w->velocity.y, -5.0f); // falling ever faster, toward 10 a frame
    EXPECT_GT(w->velocity.y, -10.0f);
    EXPECT_EQ(bridge->data1->action, BRIDGE_IN_PLACE);
}

namespace {
s32 g_bridgeFreeLine = 0;
void BridgeFreeSeen(void* block, const char* file, s32 line) {
    if (file && std::strcmp(file, "o_ee_bridge") == 0) g_bridgeFreeLine = line;
    MemFreeDeferred(block, file, line);
}
const MemManager kBridgeFreeSeen = {MemTableAlloc, BridgeFreeSeen, MemTableCalloc, MemTableRealloc};
} // namespace

// A bridge's record is freed under its kind's tag, whether the held piece is in place or flying,
// and when a cull has already made its exec the release.
TEST_F(Stage24Props, BridgeRecordsAreFreedUnderTheirKind) {
    ASSERT_TRUE(Play());
    const struct {
        s32 placed;
        u8 action;
        bool culled;
        s32 line;
    } cases[] = {{2, BRIDGE_IN_PLACE, false, 418}, {3, BRIDGE_IN_PLACE, false, 191},
                 {3, BRIDGE_FLYING, false, 191},   {2, BRIDGE_IN_PLACE, true, 418},
                 {3, BRIDGE_FLYING, true, 191}};
    for (const auto& c : cases) {
        ASSERT_GE(Until(10, [&] { return Placed(c.placed) != nullptr; }), 0) << c.placed;
        Task* t = Placed(c.placed);
        Frame();
        t->data1->action = c.action;
        if (c.culled) t->exec = TaskRelease; // what the far cull leaves for the next step
        const MemManager* kept = MemManagerPtr;
        MemManagerPtr = &kBridgeFreeSeen;
        g_bridgeFreeLine = 0;
        TaskRelease(t);
        MemManagerPtr = kept;
        EXPECT_EQ(g_bridgeFreeLine, c.line) << c.placed << " " << (int)c.action << " " << c.culled;
    }
}

// A broken camera keeps no hit part, whether a shot broke it or it was placed again broken.
TEST_F(Stage24Props, BrokenCamerasKeepNoHitPart) {
    ASSERT_TRUE(Play());
    Task* camv = Placed(0);
    ASSERT_NE(camv, nullptr);
    ASSERT_NE(camv->child, nullptr);
    camv->data1->index |= 1;
    Frame();
    Frame();
    EXPECT_EQ(camv->child, nullptr);
    TaskRelease(camv);
    ASSERT_GE(Until(10, [] { return Placed(0) != nullptr; }), 0);
    Task* again = Placed(0);
    EXPECT_EQ(again->data1->action, CAMERA_BROKEN);
    Frame();
    EXPECT_EQ(again->child, nullptr);
    EXPECT_EQ(again->data1->action, CAMERA_BROKEN);
}

TEST(Stage24Container, FadeOverTheEnds) {
    const struct {
        f32 s, L, G, fade;
    } cases[] = {
        {0.0f, 10.0f, 20.0f, 0.0f}, {5.0f, 10.0f, 20.0f, 0.5f},  {10.0f, 10.0f, 20.0f, 1.0f},
        {25.0f, 10.0f, 20.0f, 1.0f}, {35.0f, 10.0f, 20.0f, 0.5f}, {40.0f, 10.0f, 20.0f, 0.0f},
        {5.0f, 0.0f, 20.0f, 1.0f},  {5.0f, -3.0f, 20.0f, 1.0f}, // no fade length: no fade
    };
    for (const auto& k : cases)
        EXPECT_FLOAT_EQ(EeContFadeAt(k.s, k.L, k.G), k.fade) << k.s << " " << k.L;
}

// The table decorations this stage shares with stages 22 and 27, and stage 27's container, draw
// only with their own texture list of the data module: without it they drew with an empty list
// (untextured) or with none at all.
TEST(Stage24Decorations, EachDrawsOnlyWithItsOwnTextureList) {
    const struct Case {
        const char* name;
        TaskRoutine create;
        const char* list;
    } cases[] = {
        {"KAZOBJ", KazObjCreate24, "texlist_stg24_deco"},
        {"KAZOBJ27", stg27::KazObjCreate, "texlist_stg27_deco"},
        {"KAZ3", stg22::Kaz3Create, "texlist_stg22_kaz3"},
        {"CONT27", stg27::ContCreate, "texlist_stg27_cont"},
    };
    for (const Case& c : cases) {
        const ListDraws draws = CreatedObjectDrawsWithAndWithoutList(c.list, TASK_DATA1, c.create, c.name);
        EXPECT_GT(draws.whole, 0u) << c.name;
        EXPECT_EQ(draws.lacking, 0u) << c.name << " lacking";
    }
}

// Updrafts whose half extents are infinite (damaged SET values) are zones of no size: they push no
// player 300 away, where the column or box took in the stage around it.
class Stage24DamagedWinds : public Stage24Scenario {
  protected:
    void Prepare() override {
        const f32 inf = INFINITY;
        objects = {{0, {0, 0, 0}, {0.0f, 100.0f, 300.0f}, {inf, 0, inf}, "WIND"},
                   {0, {0, 0, 0}, {0.0f, 0.0f, 300.0f}, {inf, inf, inf}, "WIND2"}};
        Stage24Scenario::Prepare();
    }
};

TEST_F(Stage24DamagedWinds, AnUpdraftOfDamagedSizesPushesNoPlayerFarFromIt) {
    ASSERT_TRUE(Play());
    for (int i = 0; i < 2; i++) {
        PlayerSetPosition(0, 0.0f, 0.0f, 0.0f);
        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
        Frame();
    }
    for (s32 i = 0; i < 2; i++) {
        Task* wind = Placed(i);
        ASSERT_NE(wind, nullptr) << i;
        ASSERT_EQ(wind->exec, static_cast<TaskRoutine>(WindExec24)) << i;
        EXPECT_EQ(wind->data1->timer, 0) << i;
        EXPECT_EQ(wind->data1->scale.x, 0.0f) << i;
    }
}

// A container running backwards, a machine, decorations 9.7 and 4, and an updraft zone around
// the player's start.
class Stage24Small : public Stage24Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {100.0f, 0.0f, 100.0f}, {10.0f, 20.0f, -3.0f}, "EECONT"},
                   {0, {0, 0, 0}, {-100.0f, 0.0f, 100.0f}, {0, 0, 2.0f}, "MACHINE"},
                   {0, {0, 0, 0}, {100.0f, 0.0f, -100.0f}, {9.7f, 0, 0}, "KAZOBJ"},
                   {0, {0, 0, 0}, {-100.0f, 0.0f, -100.0f}, {4.0f, 0, 0}, "KAZOBJ"},
                   {0, {0, 0, 0}, {0.0f, 100.0f, 0.0f}, {50.0f, 0, 50.0f}, "WIND"}};
        Stage24Scenario::Prepare();
    }
};

TEST_F(Stage24Small, ContainerMachineDecorationsAndUpdraft) {
    ASSERT_TRUE(Play());
    Task* cont = Placed(0);
    Task* machine = Placed(1);
    Task* deco = Placed(2);
    Task* empty = Placed(3);
    Task* wind = Placed(4);
    ASSERT_NE(cont, nullptr);
    ASSERT_NE(machine, nullptr);
    ASSERT_NE(deco, nullptr);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(wind, nullptr);
    // Backwards at 3 a frame over 2 L + G = 40: it wraps from below 0 to 40.
    f32 prev = EeContTravel(cont);
    bool wrapped = false;
    for (int f = 0; f < 20; f++) {
        Frame();
        const f32 s = EeContTravel(cont);
        if (s > prev) {
            EXPECT_EQ(s, 40.0f);
            wrapped = true;
        }
        prev = s;
    }
    EXPECT_TRUE(wrapped);
    // The pistons step every 12 frames: B from -12 goes -24, -36, -24, -12, 0, -12.
    std::vector<f32> b;
    f32 last = machine->data1->scale.y;
    for (int f = 0; f < 12 * 7 && b.size() < 6; f++) {
        Frame();
        if (machine->data1->scale.y != last) b.push_back(last = machine->data1->scale.y);
    }
    EXPECT_EQ(b, (std::vector<f32>{-24.0f, -36.0f, -24.0f, -12.0f, 0.0f, -12.0f}));
    // Decorations: 9.7 takes entry 7; entry 4 shows nothing.
    EXPECT_EQ(deco->data1->scale.x, 7.0f);
    EXPECT_EQ(deco->exec, DecoObjExec);
    EXPECT_EQ(deco->disp, KazObjDraw24);
    EXPECT_EQ(empty->disp, static_cast<TaskRoutine>(NullRoutine));
    // The updraft: the player stands below it, rising slowly, and is pushed.
    EXPECT_EQ(wind->exec, WindExec24);
    EXPECT_GT(wind->data1->timer, 0);
}

// A decoration (stage 27's share its display) without its texture list in the data module draws
// nothing, whatever list an earlier display left current.
class Stage24DecorationUnlisted : public Stage24Scenario {
  protected:
    void Prepare() override {
        objects = {{0, {0, 0, 0}, {100.0f, 0.0f, -100.0f}, {9.7f, 0, 0}, "KAZOBJ"}};
        Stage24Scenario::Prepare();
        stage.dataModuleWithout = {"texlist_stg24_deco"};
    }
};

TEST_F(Stage24DecorationUnlisted, DrawsNothing) {
    ASSERT_TRUE(Play());
    Task* deco = Placed(0);
    ASSERT_NE(deco, nullptr);
    ASSERT_EQ(deco->disp, KazObjDraw24);
    GpuFixture harness;
    kzInitMatrixStack();
    const size_t before = harness.gpu.draws.size();
    deco->disp(deco);
    LateDrawFlush();
    EXPECT_EQ(harness.gpu.draws.size(), before);
}

} // namespace
