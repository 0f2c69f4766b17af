// Player sub-tasks: the look-at task (endless and one-frame requests, the head's limit passing
// the rest to the eyes, the body's pending turn), the afterimage's 20 frames, the delayed and
// the per-action sounds, the special-move pose (ended at once early in a stage or without its
// motion), the pose cameras by base character, the idle voice tables, the two-player start poses
// in turn and the water splash sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/main_gc.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/task_disp.h"
#include "tests/support/list_draws.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

// The stage data module (without the exports named) loaded for a test's draws, unloaded after.
struct DataModule {
    explicit DataModule(const std::vector<const char*>& without = {}) {
        res.Put("DLL/Win32/Data_DLL.dll", without.empty() ? StageDataModuleBytes() : StageDataModuleWithout(without));
        EXPECT_EQ(LoadDataLibrary(), 1);
    }
    ~DataModule() { DataLibraryUnload(); }
    ResourceFolder res;
    FakeTextureSlots slots;
    DataListsBound lists; // the module's lists bind as under a stage's texture table
};

class PlayerSub : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        SoundStartup();
        SeTable->tables[1] = &SeCommonTable;
        music.voice[0].lastStatus = music.voice[1].lastStatus = -1;
        MusicStatePtr = &music;
        VoiceOn = 1;
        PlayerTablesReset();
        ASSERT_NE(TestCharacterCreate(0, 4, PLBASE_HUNTER), nullptr);
        pw = PlayerWorkTbl[0];
        d = PlayerData1Tbl[0];
        StageNumber = 12;
        TwoPlayerMode = 0;
        MiniEventActive = 0;
        StageCleared = StageLost = 0;
        GameFrameCount = 100;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
        MusicStatePtr = nullptr;
        VoiceOn = 0;
        SoundShutdown();
        FrozenPlayer = 0;
        SplitDrawSingle = 0;
        ObjectLevelsHidden = 0;
        GameFrameCount = 0;
        PlayerSplashHook = nullptr;
        PlayerMotionTbl[2].motion = nullptr;
    }
    std::vector<s32> Voices() {
        std::vector<s32> out;
        for (VoiceChannel& ch : music.voice) {
            if (ch.clip > 0) out.push_back(ch.clip);
            ch.clip = -1;
        }
        return out;
    }
    int Sounds(SeId id) {
        int n = 0;
        for (SeSlot& s : SeTable->slots)
            if (s.id == id) n++;
        return n;
    }
    // The look-at task over three nodes with rest angles.
    Task* Look() {
        head.ang[0] = 100;
        eye1.ang[1] = 10;
        eye2.ang[1] = 20;
        head.evalFlags = eye1.evalFlags = eye2.evalFlags = 0x3;
        EXPECT_EQ(PlayerLookCreate(0, &head, &eye1, &eye2), 1);
        EXPECT_EQ(head.evalFlags, 0x1u);
        return PlayerTaskTbl[0]->child;
    }
    MusicState music{};
    PlayerWork* pw = nullptr;
    TaskData1* d = nullptr;
    KZS_OBJECT head{}, eye1{}, eye2{};
};

TEST_F(PlayerSub, LookBeyondTheHeadsLimitGoesToTheEyesAndNeverEnds) {
    Task* look = Look();
    ASSERT_NE(look, nullptr);
    pw->lookMode = 3;
    pw->lookTime = -1;
    pw->lookAng[0] = -12000; // yaw
    pw->lookAng[1] = 0;
    for (int i = 0; i < 20; i++)
        PlayerLookExec(look);
    EXPECT_EQ(head.ang[0], 8192 + 100); // the head stops at its limit
    EXPECT_EQ(eye1.ang[1], -512 + 10);  // the rest, -3808, clamped per eye
    EXPECT_EQ(eye2.ang[1], -3808 + 20);
    EXPECT_EQ(pw->lookMode, 3);
    EXPECT_EQ(pw->lookTime, -1);

    // One frame: counted down and used, then dropped without an update, then the body's turn.
    pw->lookTime = 1;
    PlayerLookExec(look);
    EXPECT_EQ(pw->lookTime, 0);
    PlayerLookExec(look);
    EXPECT_EQ(pw->lookMode, 0);
    EXPECT_EQ(head.ang[0], 8192 + 100);
    PlayerMove(PlayerWork64Tbl[0])->target[1] = d->ang[1] - 2048; // a pending turn
    PlayerLookExec(look);
    EXPECT_EQ(head.ang[0], 8192 - 4096 + 100); // toward +2048 by at most 0x1000
    PlayerLookExec(look);
    EXPECT_EQ(head.ang[0], 2048 + 100);
    EXPECT_EQ(eye2.ang[1], 20); // the eyes went back to 0 by 0x800 a frame

    // A target task that is gone drops the request.
    Task* target = TaskSpawn(TASK_DATA1, 2, NullRoutine, "Target");
    PlayerLookAt(pw, target, nullptr, -1);
    TaskRetire(target);
    PlayerLookExec(look);
    EXPECT_EQ(pw->lookMode, 0);
    EXPECT_EQ(head.ang[0], 100); // no yaw: the head went back by one step
}

// A look at a point is measured from the player's facing, its tilt included: on a slope a
// point level ahead of the body makes the head take the slope's pitch back.
TEST_F(PlayerSub, LookAtAPointIsMeasuredFromTheTiltedFacing) {
    Task* look = Look();
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(d->colli && d->colli->shapes);
    for (const KZS_ANGLE tilt : {0, 0x400, -0x400}) {
        SCOPED_TRACE(tilt);
        d->ang[0] = 0;
        d->ang[1] = 0x1000;
        d->ang[2] = tilt;
        KZS_VECTOR forward = {1.0f, 0.0f, 0.0f};
        VecLocalToWorld(&forward, d);
        KZS_VECTOR centre;
        ColliShapeWorldCenter(d, &d->colli->shapes[0], &centre);
        const f32 h = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        pw->lookMode = 2;
        pw->lookTime = -1;
        pw->lookOfs = {centre.x + 10.0f * forward.x / h, centre.y, centre.z + 10.0f * forward.z / h};
        PlayerLookExec(look);
        // The head takes back the facing's own pitch (up from the horizontal, in angle units).
        const s32 pitch = (s32)std::lround(std::atan2(forward.y, h) * 32768.0 / 3.14159265358979);
        if (tilt != 0) {
            EXPECT_GT(std::abs(pitch), 0x300);
        }
        EXPECT_NEAR(head.ang[2], pitch, 1);
        EXPECT_NEAR(head.ang[0], 100, 1); // straight ahead: no yaw
        pw->lookMode = 3;                 // back to rest for the next case
        pw->lookAng[0] = pw->lookAng[1] = 0;
        PlayerLookExec(look);
    }
}

TEST_F(PlayerSub, AfterimageFadesInTwentyFrames) {
    KZS_OBJECT model{};
    Task* t = PlayerAfterimageCreate(&model, nullptr, nullptr, 0.0f, 0);
    ASSERT_NE(t, nullptr);
    int frames = 0;
    while (t->exec != TaskRelease && frames < 40) {
        PlayerAfterimageExec(t);
        frames++;
    }
    EXPECT_EQ(frames, 20);
}

// The afterimage draws blended with its alpha and gives back the blend, the colour and the draw
// flags it found.
TEST_F(PlayerSub, AfterimageDrawGivesBackTheRenderStateItFound) {
    KZS_OBJECT model{};
    FakeTextureSlots slots;
    KZS_TEXTURE_LIST list{};
    const TextureListsLoaded loaded({&list}, 1); // the body's pictures, as after their archive's load
    Task* t = PlayerAfterimageCreate(&model, nullptr, &list, 0.0f, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(kzCurrentTexState, nullptr);
    const u32 attr = 0x84000020u, ctrl = DrawCtrlFlags;
    kzCurrentTexState->attribute = attr;
    PlayerAfterimageDraw(t);
    EXPECT_EQ(kzCurrentTexState->attribute, attr);
    EXPECT_EQ(DrawCtrlFlags, ctrl);
    EXPECT_EQ(ConstMaterialColour.a, 0.0f);
    EXPECT_EQ(kzCurrentTexState->texList, &list);
}

// An afterimage draws only with the body's own texture list: without it (the character's archive
// did not load) it draws nothing, where it drew with whatever list an earlier display left current.
TEST(PlayerSubDraws, AnAfterimageWithoutItsTextureListDrawsNothing) {
    const ListDraws draws = DrawsWithAndWithoutList("texlist_stg22_beam", [] {
        auto* model = static_cast<KZS_OBJECT*>(GetDataExport("object_stg22_beam"));
        ASSERT_NE(model, nullptr);
        kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -60.0f); // the matrix the afterimage keeps
        Task* t = PlayerAfterimageCreate(
            model, nullptr, static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_stg22_beam")), 0.0f, 0);
        ASSERT_NE(t, nullptr);
        PlayerAfterimageDraw(t);
        TaskRelease(t);
    });
    EXPECT_GT(draws.whole, 0u);
    EXPECT_EQ(draws.lacking, 0u);
}

// A flute note and an afterimage draw only while their lists hold their textures: with the
// notes' list of the data module or the body's list there but unfilled (their archives did not
// load) neither draws, where both drew untextured; filled, both draw.
TEST(PlayerSubDraws, ANoteAndAnAfterimageDrawOnlyWithTheirListsTextures) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    auto* notes = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_note"));
    auto* model = static_cast<KZS_OBJECT*>(GetDataExport("object_stg22_beam"));
    ASSERT_NE(notes, nullptr);
    ASSERT_NE(model, nullptr);
    KZS_TEXTURE_NAME names[1] = {};
    KZS_TEXTURE_LIST body = {names, 1};
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f}, at = {0.0f, 0.0f, -60.0f};
    for (const bool filled : {false, true}) {
        std::optional<TextureListsLoaded> loaded;
        if (filled) loaded.emplace(std::vector<KZS_TEXTURE_LIST*>{notes, &body}, 1);
        kzInitMatrixStack();
        Task* note = NoteCreate(&up, &at);
        ASSERT_NE(note, nullptr);
        size_t before = fx.gpu.draws.size();
        NoteDraw(note);
        EXPECT_EQ(fx.gpu.draws.size() > before, filled) << "note";
        kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -60.0f); // the matrix the afterimage keeps
        Task* image = PlayerAfterimageCreate(model, nullptr, &body, 0.0f, 0);
        ASSERT_NE(image, nullptr);
        before = fx.gpu.draws.size();
        PlayerAfterimageDraw(image);
        EXPECT_EQ(fx.gpu.draws.size() > before, filled) << "afterimage";
        TaskRelease(note);
        TaskRelease(image);
    }
    DataLibraryUnload();
}

// Without memory for its own record a sub-task is not made and its task is released again.
TEST_F(PlayerSub, SubTasksWithoutTheirRecordAreNotMade) {
    KZS_OBJECT model{};
    const KZS_VECTOR dir = {0, 0, 1}, pos = {0, 0, 0};
    const struct {
        const char* name;
        Task* (*create)(KZS_OBJECT*, const KZS_VECTOR*, const KZS_VECTOR*);
    } cases[] = {
        {"ExecutePlayerDrawMotionWithAlphaReducing",
         [](KZS_OBJECT* m, const KZS_VECTOR*, const KZS_VECTOR*) {
             return PlayerAfterimageCreate(m, nullptr, nullptr, 0.0f, 0);
         }},
        {"psExecuteFlute", [](KZS_OBJECT*, const KZS_VECTOR*, const KZS_VECTOR*) { return FluteCreate(0); }},
        {"psExecuteNote",
         [](KZS_OBJECT*, const KZS_VECTOR* d, const KZS_VECTOR* p) { return NoteCreate(d, p); }},
    };
    for (const auto& c : cases) {
        MemoryProbe probe;
        probe.failAfter(1); // the task itself, not its record
        EXPECT_EQ(c.create(&model, &dir, &pos), nullptr) << c.name;
        probe.failAfter(1000);
        TaskRunLevels();
        EXPECT_EQ(TaskCountByName(c.name), 0) << c.name;
        Task* made = c.create(&model, &dir, &pos);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_NE(made->work64, nullptr) << c.name;
        probe.flushAll();
    }
}

// The two miss voices by character: the same clip each (none past character 8); the second also
// sets the miss motion of characters 0, 1, 6, 7 and 12.
TEST_F(PlayerSub, MissVoicesByCharacter) {
    struct Case {
        s8 charId;
        s32 clip; // 0: none
        s16 motion; // of the second voice; -1 unchanged
    } cases[] = {
        {0, 1571, 199}, {1, 1568, 199}, {2, 1679, -1}, {3, 1678, -1}, {4, 1304, -1}, {5, 1305, -1},
        {6, 1679, 189}, {7, 1678, 138}, {8, 2666, -1}, {9, 0, -1},    {12, 0, 199},  {-1, 0, -1},
    };
    const s8 charWas = pw->charId;
    for (const Case& c : cases) {
        pw->charId = c.charId;
        Voices();
        PlayerMissVoice(0);
        EXPECT_EQ(Voices(), c.clip ? std::vector<s32>{c.clip} : std::vector<s32>{}) << int(c.charId);
        pw->motion.request = -1;
        PlayerMissVoiceB(0);
        EXPECT_EQ(Voices(), c.clip ? std::vector<s32>{c.clip} : std::vector<s32>{}) << int(c.charId);
        EXPECT_EQ(pw->motion.request, c.motion) << int(c.charId);
    }
    pw->charId = charWas;
}

TEST_F(PlayerSub, DelayedAndPerActionSounds) {
    Task* delayed = PSubCallSEWithWaitCreate(0x1008, 3);
    ASSERT_NE(delayed, nullptr);
    TaskRunLevel(3);
    TaskRunLevel(3);
    EXPECT_EQ(Sounds(0x1008), 0);
    TaskRunLevel(3);
    EXPECT_EQ(Sounds(0x1008), 1);
    EXPECT_EQ(delayed->exec, TaskRelease);

    d->action = 7;
    Task* mode = LoopSECallForTheModeCreate(0x1009, 0, 7);
    TaskRunLevel(3);
    EXPECT_EQ(Sounds(0x1009), 1);
    d->action = 8;
    TaskRunLevel(3);
    EXPECT_EQ(mode->exec, TaskRelease);
}

TEST_F(PlayerSub, GrenadeFollowsTheHandAndTheThrowerCallsOnItsThirtiethFrame) {
    d->action = 43;
    pw->nodePos[0] = {10.0f, 20.0f, 30.0f};
    Task* g = PemunadeCreate(0);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->data1->colli, nullptr);
    const ColliShape& s = g->data1->colli->shapes[0];
    EXPECT_EQ(s.tag, 2);
    EXPECT_EQ(s.form, COLLI_FORM_CYLINDER);
    EXPECT_EQ(s.attr, 0x48000u);
    EXPECT_EQ(ColliGetKind(g), 6);
    for (int f = 1; f <= 29; f++) {
        pw->nodePos[0].x = 10.0f + (f32)f;
        TaskRunLevel(2);
    }
    EXPECT_EQ(g->data1->pos.x, 39.0f); // at the hand of this frame
    EXPECT_EQ(g->data1->pos.z, 30.0f);
    EXPECT_TRUE(Voices().empty());
    TaskRunLevel(2);
    EXPECT_EQ(Voices(), std::vector<s32>{1242}); // the treasure hunter's call
    d->action = 0; // the throw is over
    TaskRunLevel(2);
    EXPECT_EQ(g->exec, TaskRelease);
}

TEST_F(PlayerSub, FluteFadesInSendsNotesAndEndsWithItsMotion) {
    pw->motion.request = pw->motion.cur = 82;
    pw->motion.frame = 0.0f;
    Task* flute = FluteCreate(0);
    ASSERT_NE(flute, nullptr);
    TaskRunLevel(4);
    EXPECT_EQ(TaskCountByName("psExecuteNote"), 0); // alpha 0 at the first frame: no note
    for (int f = 1; f <= 60; f++) {
        pw->motion.frame = (f32)f;
        TaskRunLevel(4);
    }
    EXPECT_GE(TaskCountByName("psExecuteNote"), 3); // at most 18 frames apart once fully shown
    Task* note = TaskFindByName("psExecuteNote");
    ASSERT_NE(note, nullptr);
    pw->motion.request = pw->motion.cur = 16; // the flute motion is over
    TaskRunLevel(4);
    EXPECT_EQ(flute->exec, TaskRelease);
    for (int f = 0; f < 200; f++)
        TaskRunLevel(4);
    EXPECT_EQ(TaskFindByName("psExecuteNote"), nullptr); // faded after 120 frames
}

// The matrix the flute's root node is drawn with (through the posing walk's node hook).
KZS_MATRIX g_fluteRoot;
KZS_OBJECT g_fluteModel;
s32 CaptureFluteRoot(KZS_OBJECT* node) {
    if (node == &g_fluteModel) g_fluteRoot = *kzMatrixStack.current;
    return 0;
}

// The flute is placed as the body is: at the player's position, turned by its angles z and x,
// then by the heading (0x8000 - angle y).
TEST_F(PlayerSub, TheFluteIsPlacedWithTheBodysAngles) {
    g_fluteModel = {};
    g_fluteModel.scale[0] = g_fluteModel.scale[1] = g_fluteModel.scale[2] = 1.0f;
    KZS_MOTION fluteMotion = {nullptr, 30, 0, 0}; // entry 82 plays motion 0
    PlayerMotionTbl[0].motion = &fluteMotion;
    KZS_OBJECT* const kept = PlayerModelTbl[420].model;
    PlayerModelTbl[420].model = &g_fluteModel;
    pw->motion.request = pw->motion.cur = 82;
    pw->motion.frame = 10.0f;
    d->pos = {5.0f, 6.0f, 7.0f};
    d->ang[0] = 0x0800;
    d->ang[1] = 0x1000;
    d->ang[2] = 0x0400;
    const DataModule module; // the flute draws with its list of the data module
    Task* flute = FluteCreate(0);
    ASSERT_NE(flute, nullptr);
    FluteExec(flute);
    kzSetNodeHook(CaptureFluteRoot);
    flute->disp(flute);
    kzSetNodeHook(nullptr);
    PlayerModelTbl[420].model = kept;
    PlayerMotionTbl[0].motion = nullptr;
    KZS_MATRIX want = kzUnitMatrix;
    kzTranslate(&want, 5.0f, 6.0f, 7.0f);
    kzRotateZ(&want, 0x0400);
    kzRotateX(&want, 0x0800);
    kzRotateY(&want, 0x8000 - 0x1000);
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(g_fluteRoot.m[i], want.m[i], 1e-5f) << i;
}

TEST_F(PlayerSub, SpecialMovePoseHoldsPlayUntilItsMotionEnds) {
    const s32 pose = 2; // the test character's entry 2 plays motion 2
    KZS_MOTION poseMotion = {nullptr, 30, 0, 0};
    PlayerMotionTbl[2].motion = &poseMotion;
    Task* t = PoseEffectManCreate(0, pose);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(d->action, 54);
    EXPECT_EQ(FrozenPlayer, 1);
    EXPECT_EQ(SplitDrawSingle, 1);
    EXPECT_EQ(ObjectLevelsHidden & 1, 1);
    pw->motion.cur = pose;
    PoseEffectManExec(t);
    PoseEffectManExec(t);
    EXPECT_NE(t->exec, TaskRelease);
    pw->motion.flags = PLMOT_FLAG_DONE; // the pose has played
    PoseEffectManExec(t);
    EXPECT_EQ(t->exec, TaskRelease);
    EXPECT_EQ(FrozenPlayer, 0);
    EXPECT_EQ(SplitDrawSingle, 0);
    EXPECT_EQ(d->index, 15); // back to standing by request
    EXPECT_TRUE(d->status & 0x1000);

    // In the first 60 frames of a stage it ends at once and lets play go on.
    GameFrameCount = 59;
    t = PoseEffectManCreate(0, pose);
    PoseEffectManExec(t);
    EXPECT_EQ(t->exec, TaskRelease);
    EXPECT_EQ(FrozenPlayer, 0);
    // Not at all once the stage is cleared.
    StageCleared = 1;
    EXPECT_EQ(PoseEffectManCreate(0, pose), nullptr);
}

// The pose cameras by base character: a special move's for bases 0, 1 and 4-7 only; Lirra (base
// 8) has one for the two-player start pose alone.
TEST_F(PlayerSub, PoseCamerasByBaseCharacter) {
    KZS_MOTION poseMotion = {nullptr, 30, 0, 0};
    PlayerMotionTbl[2].motion = &poseMotion;
    const struct {
        s8 base;
        bool special, start;
    } cases[] = {{0, true, true}, {2, false, false}, {6, true, true}, {8, false, true}};
    for (const auto& c : cases) {
        pw->baseChar = c.base;
        CameraReleaseLevel(0, CAMERA_LEVEL_MOTION);
        CameraMotionWork[0] = nullptr;
        Task* t = PoseEffectManCreate(0, 2);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(CameraMotionWork[0] != nullptr, c.special) << (int)c.base;
        TaskRelease(t);
        CameraReleaseLevel(0, CAMERA_LEVEL_MOTION);
        CameraMotionWork[0] = nullptr;
        PoseStart2P(d, pw, 1);
        EXPECT_EQ(CameraMotionWork[0] != nullptr, c.start) << (int)c.base;
    }
    CameraReleaseLevel(0, CAMERA_LEVEL_MOTION);
    CameraMotionWork[0] = nullptr;
    PlayerMotionTbl[2].motion = nullptr;
}

// The pose effect draws with the fog off during the draw and gives the fog back as it found it:
// on a stage drawn without fog, what is drawn after it stays unfogged.
TEST_F(PlayerSub, SpecialMovePoseEffectGivesTheFogBackAsItFoundIt) {
    KZS_MOTION poseMotion = {nullptr, 30, 0, 0};
    PlayerMotionTbl[2].motion = &poseMotion;
    KZS_OBJECT effect{};
    for (s32 n = 440; n < 451; n++)
        PlayerModelTbl[n].model = &effect;
    const DataModule module; // the effect draws with its list of the data module
    Task* t = PoseEffectManCreate(0, 2);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->disp, nullptr);
    for (u8 fog : {0, 1}) {
        KzFogEnable = fog;
        kzUpdateFog();
        kzInitMatrixStack();
        t->disp(t);
        EXPECT_EQ(KzFogEnable, fog);
    }
    for (s32 n = 440; n < 451; n++)
        PlayerModelTbl[n].model = nullptr;
    PlayerMotionTbl[2].motion = nullptr;
    KzFogEnable = 0;
    kzUpdateFog();
}

// The nodes a display walked (through the posing walk's node hook).
s32 g_walked = 0;
s32 CountWalked(KZS_OBJECT*) {
    g_walked++;
    return 0;
}

// Without their texture lists of the data module the flute and the special move's pose effect
// draw nothing, whatever list an earlier display left current (they drew with that list); with
// them both draw.
TEST_F(PlayerSub, FluteAndPoseEffectDrawOnlyWithTheirOwnTextureLists) {
    KZS_MOTION motion = {nullptr, 30, 0, 0};
    PlayerMotionTbl[0].motion = &motion; // entry 82 (the flute) plays motion 0
    PlayerMotionTbl[2].motion = &motion; // entry 2 (the pose) plays motion 2
    PlayerMotionTbl[282].motion = &motion; // the pose effect's own motion of character id 4
    KZS_OBJECT model{};
    model.scale[0] = model.scale[1] = model.scale[2] = 1.0f;
    KZS_OBJECT* const keptFlute = PlayerModelTbl[420].model;
    PlayerModelTbl[420].model = &model;
    PlayerModelTbl[442].model = &model; // the pose effect of character id 4
    pw->motion.request = pw->motion.cur = 82;
    pw->motion.frame = 10.0f;
    Task* flute = FluteCreate(0);
    ASSERT_NE(flute, nullptr);
    FluteExec(flute); // shown while the flute motion is requested
    Task* pose = PoseEffectManCreate(0, 2);
    ASSERT_NE(pose, nullptr);
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (bool listed : {false, true}) {
        const DataModule module(listed ? std::vector<const char*>{}
                                       : std::vector<const char*>{"texlist_flute", "texlist_poseeffect_04"});
        for (Task* t : {flute, pose}) {
            kzInitMatrixStack();
            kzSetTextureList(&other);
            g_walked = 0;
            kzSetNodeHook(CountWalked);
            t->disp(t);
            kzSetNodeHook(nullptr);
            EXPECT_EQ(g_walked > 0, listed) << t->name << (listed ? " listed" : " unlisted");
            if (!listed) {
                EXPECT_EQ(kzCurrentTexState->texList, &other) << t->name;
            }
        }
    }
    PlayerModelTbl[420].model = keptFlute;
    PlayerModelTbl[442].model = nullptr;
    PlayerMotionTbl[0].motion = nullptr;
    PlayerMotionTbl[282].motion = nullptr;
}

// A pose whose motion is not loaded would never play: it ends at its first frame with one
// line, lets play go on and sends the player back to standing.
TEST_F(PlayerSub, SpecialMovePoseWithoutItsMotionEndsAtOnce) {
    ASSERT_EQ(PlayerMotionTbl[2].motion, nullptr);
    Task* t = PoseEffectManCreate(0, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(FrozenPlayer, 1);
    plat::DebugCaptureStart();
    PoseEffectManExec(t);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "motion entry 2 is not loaded"), 1u);
    EXPECT_EQ(t->exec, TaskRelease);
    EXPECT_EQ(FrozenPlayer, 0);
    EXPECT_EQ(SplitDrawSingle, 0);
    EXPECT_EQ(ObjectLevelsHidden & 1, 0);
    EXPECT_EQ(d->index, 15);
}

TEST_F(PlayerSub, IdleVoiceByCharacterAndStage) {
    struct Case {
        s32 r;
        s8 pl;
        u8 twoPlayer;
        s16 stage;
        s32 frame;
        s32 i;
        std::vector<s32> voices;
    } cases[] = {
        {20000, 0, 0, 12, 100, 1, {1465}}, // above one half: the character's pair, odd i
        {20000, 0, 0, 12, 100, 2, {1459}},
        {16384, 0, 0, 16, 3, 0, {1822}}, // r 0.5: the stage's pair, int(0.5 x 3) odd
        {16384, 0, 0, 16, 4, 0, {1823}},
        {16384, 0, 0, 12, 3, 0, {}},   // no entry for the stage
        {20000, 1, 0, 12, 100, 1, {}}, // player 2
        {20000, 0, 1, 12, 100, 1, {}}, // two-player play
        {20000, 0, 0, 90, 100, 1, {}}, // the garden
    };
    for (const Case& c : cases) {
        ScriptedRandom random({c.r});
        pw->pl = c.pl;
        TwoPlayerMode = c.twoPlayer;
        StageNumber = c.stage;
        GameFrameCount = c.frame;
        Voices();
        PlayerIdleVoice(pw, c.i);
        EXPECT_EQ(Voices(), c.voices) << c.r << " " << c.stage << " " << c.i;
    }
    pw->pl = 0;
    TwoPlayerMode = 0;
}

TEST_F(PlayerSub, TwoPlayerStartPosesInTurn) {
    ASSERT_NE(TestCharacterCreate(1, 5, PLBASE_HEROINE), nullptr);
    TwoPlayerMode = 1;
    RoundWinnerChar = 0xFF;
    StageLoopState = 16;
    PlayerData1Tbl[1]->index = 7; // a request of the second player still pending
    Task* t = PoseEffect2PStartManCreate();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(d->action, 54);
    EXPECT_EQ(PlayerData1Tbl[1]->action, 54);
    EXPECT_EQ(PlayerData1Tbl[1]->index, 0);           // dropped
    EXPECT_EQ(PlayerWorkTbl[1]->motion.request, 180); // the start pose of character id 5
    EXPECT_EQ(FrozenPlayer, 1);
    Voices();
    PoseEffect2PStartManExec(t); // player 1's pose with its first-round line
    EXPECT_EQ(Voices(), std::vector<s32>{1310});
    EXPECT_EQ(pw->motion.request, 136);
    EXPECT_EQ(PoseStart2PCountdown, 243);
    int frames = 0;
    while (FrozenPlayer == 1 && frames < 200) {
        PoseEffect2PStartManExec(t);
        frames++;
    }
    EXPECT_EQ(frames, 120);
    EXPECT_EQ(FrozenPlayer, 2);
    EXPECT_EQ(Voices(), std::vector<s32>{2284});
    StageLoopState = 17; // paused: nothing moves
    PoseEffect2PStartManExec(t);
    EXPECT_EQ(PoseStart2PCounter, 0);
    StageLoopState = 16;
    frames = 0;
    while (t->exec != TaskRelease && frames < 200) {
        PoseEffect2PStartManExec(t);
        frames++;
    }
    EXPECT_EQ(frames, 120);
    EXPECT_EQ(FrozenPlayer, 0);
    EXPECT_EQ(PoseStart2PCountdown, 3);
    for (s32 p = 0; p < 2; p++)
        EXPECT_EQ(PlayerData1Tbl[p]->index, 15) << p; // back to standing by request
    TwoPlayerMode = 0;
    StageLoopState = 0;
}

// Lirra (character id 8 on the hero's base) poses by her own row: her own first-round line, and
// her phase of the start runs 60 frames longer, as does the whole sequence.
TEST_F(PlayerSub, LirraPosesByHerOwnStartRow) {
    ASSERT_NE(TestCharacterCreate(1, 8, PLBASE_HERO), nullptr);
    TwoPlayerMode = 1;
    RoundWinnerChar = 0xFF;
    StageLoopState = 16;
    Task* t = PoseEffect2PStartManCreate();
    ASSERT_NE(t, nullptr);
    PoseEffect2PStartManExec(t);
    EXPECT_EQ(PoseStart2PCountdown, 303);
    ScriptedRandom random({1, 1, 1});
    Voices();
    while (FrozenPlayer == 1 && t->exec != TaskRelease) // to her pose's start
        PoseEffect2PStartManExec(t);
    EXPECT_EQ(Voices(), std::vector<s32>{2685});
    EXPECT_EQ(PoseStart2PCounter, -60);
    int frames = 0;
    while (t->exec != TaskRelease && frames < 400) {
        PoseEffect2PStartManExec(t);
        frames++;
    }
    EXPECT_EQ(frames, 180);
    TwoPlayerMode = 0;
    StageLoopState = 0;
}

f32 g_splashSize = -1.0f;
void SplashHook(const KZS_VECTOR*, f32 size, f32) {
    g_splashSize = size;
}

TEST_F(PlayerSub, SplashSizeByBodyAndGround) {
    PlayerSplashHook = SplashHook;
    struct Case {
        s8 base;
        f32 speed, height;
        f32 size; // -1: no splash
    } cases[] = {{PLBASE_HERO, 2, 50, 1.0f},       {PLBASE_FOX, 2, 50, 0.8f}, {PLBASE_VILLAIN, 2, 50, 2.0f},
                 {PLBASE_FOX_WALKER, 2, 50, 3.0f}, {PLBASE_HERO, 2, 8, 0.0f}, {PLBASE_HERO, 1, 50, -1.0f}};
    const KZS_VECTOR point = {0, 0, 0};
    for (const Case& c : cases) {
        g_splashSize = -1.0f;
        pw->baseChar = c.base;
        pw->spd = {c.speed, 0.0f, 0.0f};
        d->pos.y = c.height;
        pw->probe.floorHeight = 0.0f;
        PlayerSplashSpawn(&point, 0);
        EXPECT_EQ(g_splashSize, c.size) << (int)c.base << " " << c.height;
    }
}

} // namespace
