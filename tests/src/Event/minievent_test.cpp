// In-stage mini events: mini event 117 on stage 19 with character 1, played through the stage
// frame loop from the event writer's files (subtitle, cue sounds, vibration, the players at
// the origin and back), a camera word that turns the motion, the vibration codes, a stage whose
// mini-event files are missing, and one whose camera motion's node table lies inside a word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Camera/camera_modes.h"
#include "src/Event/minievent.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/OBJECT/ef_message.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stg19_tarvovsdravik/stg19.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/event_writer.h"
#include "tests/support/log_count.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_session_fixture.h"

namespace {

constexpr s32 kSound1 = 3, kSound2 = 4;

class MiniEventScenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 19;
        stage.objectList = &Stage19Objects;
        stage.setObjects = {};
        me.mask = 1u << 1; // character 1 acts
        me.camera.frames = 120;
        me.subtitles = {{10, 60}};
        me.cues = {{20, 0, kSound1, kSound2, 0, "", "", 21530}}; // player 0, strength 2, 15, 30
        me.origin[0] = 50.0f;
        me.origin[2] = 70.0f;
        me.rotation[1] = 0x4000;
        if (withFiles) {
            for (int language = 0; language < 6; language++) {
                me.language = language;
                MiniEventFilesWrite(res, me);
                EventMessagesWrite(res, 'D', language, {{117, {"Over here!"}}});
            }
        }
    }
    // Starts stage 19 with character 1 as a story step would and runs until player 1 exists.
    void StartStoryStage() {
        DirectStart = {19, 1, 0};
        ASSERT_GE(Until(60, [] { return DirectStart.stage == 0; }), 0);
        Progress.currentStory = 1; // a story step: the stage's mini event may play
        ASSERT_GE(Until(90, [] { return PlayerData1Tbl[0] != nullptr || MiniEventActive; }), 0);
    }

    MiniEventSpec me;
    bool withFiles = true;
};

TEST_F(MiniEventScenario, PlaysThroughTheStageFrameLoop) {
    StartStoryStage();
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    ASSERT_EQ(MiniEventActive, 0) << "the player exists before the fade-in starts the event";
    const KZS_VECTOR start = PlayerData1Tbl[0]->pos;
    ASSERT_GE(Until(30, [] { return MiniEventActive == 1; }), 0);
    EXPECT_EQ(MiniEventNumber, 117);
    EXPECT_EQ(Progress.storyMode, 0); // once per story step
    EXPECT_EQ(PlayShowFlag, 0);
    ASSERT_NE(MiniEventTask, nullptr);
    // Every player stands at the origin, turned as the script says.
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.x, 50.0f);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, 70.0f);
    EXPECT_EQ(PlayerData1Tbl[0]->ang[1], 0x4000);

    ASSERT_GE(Until(20, [] { return PoseFrame >= 10.0f; }), 0);
    EXPECT_NE(MsgWinCurrent, nullptr); // the subtitle at 10
    EXPECT_LT(SeFind(nullptr, kSound1), 0);
    ASSERT_GE(Until(20, [] { return PoseFrame >= 20.0f; }), 0);
    EXPECT_GE(SeFind(nullptr, kSound1), 0); // both sounds of the cue at 20
    EXPECT_GE(SeFind(nullptr, kSound2), 0);
    Task* vib = VibTasks[PlayerPort[0]];
    ASSERT_NE(vib, nullptr);
    const VibRecord* rec = SlotAs<VibRecord*>(vib->work16->word[VIB_WORK_RECORD]);
    EXPECT_EQ(rec->strength, 2);
    EXPECT_EQ(rec->duration, 15);
    EXPECT_EQ(rec->length, 31);
    EXPECT_EQ(MiniEventActive, 1);

    // The camera motion's end ends it: the players go back to where they stood.
    const int frames = Until(200, [] { return MiniEventActive == 0; });
    ASSERT_GE(frames, 0) << "frame " << PoseFrame << " of " << MiniEventLength;
    // 120 frames of camera motion: the camera ends it when its next frame would pass frame 119.
    EXPECT_NEAR(PoseFrame, 118.0f, 1.0f);
    EXPECT_EQ(PlayShowFlag, 1);
    EXPECT_EQ(MiniEventTask, nullptr);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.x, start.x);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, start.z);
    // The event had no music cue: at its end the stage's own music, kept for it, is selected.
    ASSERT_NE(MusicStatePtr, nullptr);
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "BOSS_04.ADX");
}

// A script whose camera word turns the motion by a quarter and a little: the camera takes it as
// the motion's turn about the origin, with the record's own flags (the end call and the turn
// about the origin), so the low bits of the angle neither hold nor loop the motion and the event
// ends when the motion does.
class MiniEventTurnedCamera : public MiniEventScenario {
  protected:
    void Prepare() override {
        me.cameraYaw = 0x4003;
        MiniEventScenario::Prepare();
    }
};

TEST_F(MiniEventTurnedCamera, TheScriptsCameraWordTurnsTheMotionAndTheEventStillEnds) {
    StartStoryStage();
    ASSERT_GE(Until(30, [] { return MiniEventActive == 1; }), 0);
    ASSERT_NE(CameraMotionWork[0], nullptr);
    EXPECT_EQ(CameraMotionWork[0]->request.yaw, 0x4003);
    EXPECT_EQ(CameraMotionWork[0]->request.flags, (u32)(CAMERA_MOTION_CALL_END | CAMERA_MOTION_PIVOT));
    ASSERT_GE(Until(200, [] { return MiniEventActive == 0; }), 0) << "frame " << PoseFrame;
    EXPECT_EQ(PlayShowFlag, 1);
}

class MiniEventMissing : public MiniEventScenario {
  protected:
    void Prepare() override {
        withFiles = false;
        MiniEventScenario::Prepare();
    }
};

TEST_F(MiniEventMissing, StageGoesOnWithoutIt) {
    StartStoryStage();
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    EXPECT_EQ(MiniEventActive, 0);
    EXPECT_EQ(MiniEventTask, nullptr);
    EXPECT_EQ(Progress.storyMode, 0);
}

// A mini-event file whose camera motion's node table lies two bytes into its word: the loader
// names it in one line and cuts it off, and the event plays with a camera motion that poses
// nothing, reading no word of it.
class MiniEventMisalignedCamera : public MiniEventScenario {
  protected:
    void Prepare() override {
        MiniEventScenario::Prepare();
        std::vector<uint8_t> image = MiniEventImage(me);
        const auto word = [&](uint32_t at) {
            return (uint32_t)image[at] << 24 | (uint32_t)image[at + 1] << 16 | (uint32_t)image[at + 2] << 8 |
                   image[at + 3];
        };
        const uint32_t camera = word(4) - kMiniEventBase; // the header's camera motion
        const uint32_t table = word(camera) + 2;
        for (int k = 0; k < 4; k++)
            image[camera + k] = (uint8_t)(table >> (24 - 8 * k));
        const std::vector<uint8_t> packed = PrsEncode(image);
        res.Put("EVENT/me0117.prs", std::string(packed.begin(), packed.end()));
    }
    static constexpr uint32_t kMiniEventBase = 0x816DFE60u;
};

TEST_F(MiniEventMisalignedCamera, TheNodeTableIsNamedOnceAndTheEventPlaysWithoutIt) {
    plat::DebugCaptureStart();
    StartStoryStage();
    ASSERT_GE(Until(30, [] { return MiniEventActive == 1; }), 0);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "motion node table at"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "poses nothing"), 0u) << log;
    ASSERT_NE(MiniEventLoaded(), nullptr);
    ASSERT_NE(MiniEventLoaded()->camera, nullptr);
    EXPECT_EQ(MiniEventLoaded()->camera->data, nullptr);
    ASSERT_GE(Until(200, [] { return MiniEventActive == 0; }), 0);
}

// An actor's part posed by a shape motion of the mini-event file takes the key's vertex
// positions, which keep the file's byte order: vertex 0 of the part's model at (10, 20, 30).
class MiniEventShapedPart : public MiniEventScenario {
  protected:
    void Prepare() override {
        me.actorShape = {10.0f, 20.0f, 30.0f};
        MiniEventScenario::Prepare();
        std::vector<int32_t> numbers(PLAYER_MODEL_MAX);
        for (int32_t i = 0; i < PLAYER_MODEL_MAX; i++)
            numbers[i] = i;
        res.Put("DRAVIKMDL.PRS",
                PlayerFigureModelFileBytes(numbers, 0xFF808080u)); // the acting character's body
    }
};

TEST_F(MiniEventShapedPart, ThePartTakesTheShapeKeysPositions) {
    StartStoryStage();
    ASSERT_GE(Until(30, [] { return MiniEventActive == 1 && PoseFrame >= 2.0f; }), 0);
    ASSERT_NE(kzMorphBuffer, nullptr);
    std::memset(kzMorphBuffer, 0, 64);
    Frame();
    f32 pos[3];
    std::memcpy(pos, kzMorphBuffer + 2, sizeof pos); // behind the chunk's header and count words
    EXPECT_EQ(kzMorphBuffer[0] & 0xFF, 41u);
    EXPECT_FLOAT_EQ(pos[0], 10.0f);
    EXPECT_FLOAT_EQ(pos[1], 20.0f);
    EXPECT_FLOAT_EQ(pos[2], 30.0f);
}

// Codes P S D I, and with the leading ramp digit P S D L, for player index 1 in two-player play.
TEST(MiniEventVibration, CodesSplitIntoTheirDigits) {
    const u8 twoWas = TwoPlayerMode, onWas = VibrationOn;
    const s32 portWas = PlayerPort[1];
    TwoPlayerMode = 1;
    VibrationOn = 1;
    PlayerPort[1] = 1;
    struct Case {
        s32 code;
        u8 mode;
        s32 length; // frames + 1
    } cases[] = {{1021530, VIB_MODE_LENGTH, 31}, {11021530, VIB_MODE_RAMP, 15 * 30 / (2 * 4) + 1}};
    for (const Case& c : cases) {
        MiniEventVibrate(c.code);
        Task* t = VibTasks[1];
        ASSERT_NE(t, nullptr) << c.code;
        const VibRecord* rec = SlotAs<VibRecord*>(t->work16->word[VIB_WORK_RECORD]);
        EXPECT_EQ(rec->mode, c.mode) << c.code;
        EXPECT_EQ(rec->strength, 2) << c.code;
        EXPECT_EQ(rec->duration, 15) << c.code;
        EXPECT_EQ(rec->length, c.length) << c.code;
        TaskRelease(t);
    }
    MiniEventVibrate(0); // none
    EXPECT_EQ(VibTasks[1], nullptr);
    TwoPlayerMode = twoWas;
    VibrationOn = onWas;
    PlayerPort[1] = portWas;
}

} // namespace
