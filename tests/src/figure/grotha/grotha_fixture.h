// Shared fixtures of the treasure-hunter tests: a play session with the hunter's motion file,
// the two-player flags put back afterwards, and two hunters standing on the stage.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/input.h"
#include "src/c_colli.h"
#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/screen_fade.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "src/player_file.h"
#include "src/score.h"
#include "src/stage_session.h"
#include "tests/support/carry_object.h"
#include "tests/support/land_builder.h"
#include "tests/support/memory_probe.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/character_session.h"

// Mission 2 keeps the hunt off: a hunt on a stage without pieces would end the stage at once.
constexpr s32 kMission = 2;

class Grotha : public CharacterSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("GROTHMTN.PRS", PlayerMotionFileForTable(GrothaMotionTable, GROTHA_MOTION_COUNT));
    }
};

// The frame counter of a special move's record.
inline int MoveFrames(Task* t) {
    u16 f = 0;
    std::memcpy(&f, reinterpret_cast<u8*>(t->work16) + 2, sizeof(f));
    return f;
}

// Two treasure hunters standing on the stage: player 0 made by the stage start, player 1 made
// here, both grounded.
class GrothaPair : public Grotha {
  protected:
    void Both() {
        ASSERT_TRUE(StartAndPlay(12, 4, kMission));
        CreateGrotha(1);
        ASSERT_NE(PlayerData1Tbl[1], nullptr);
        PlayerData1Tbl[1]->pos.x += 30.0f;
        ASSERT_GE(Until(60,
                        [] {
                            return (PlayerData1Tbl[0]->status & PLST_GROUND) &&
                                   (PlayerData1Tbl[1]->status & PLST_GROUND) &&
                                   PlayerData1Tbl[1]->action == 0;
                        }),
                  0);
    }
};

// Whether the action window holds offer n after the last frame.
inline bool Offered(const PlayerWork* pw, int n) {
    for (int i = 0; i < pw->offerCount && i < 8; i++)
        if (pw->offer[i] == n) return true;
    return false;
}

inline s32 YawZero(s32) {
    return 0;
}

// A floor at y 0, an upright wall 60 high across x = 60 facing the origin, and a flat top behind it.
class GrothaWallScenario : public Grotha {
  protected:
    void Prepare() override {
        Grotha::Prepare();
        res.Put("VIREENMTN.PRS", PlayerMotionFileForTable(VireenMotionTable, GROTHA_MOTION_COUNT));
        res.Put("ORESSAMTN.PRS", PlayerMotionFileForTable(OressaMotionTable, ORESSA_MOTION_COUNT));
        res.Put("VENDRA0MTN.PRS", PlayerMotionFileForTable(Vendra0MotionTable, VENDRA0_MOTION_COUNT));
        floorM.Quad({-400, 0, -400}, {-400, 0, 400}, {60, 0, -400}, {60, 0, 400});
        floorO = MakeObject(floorM.Finish({-170, 0, 0}, 600.0f), {0, 0, 0});
        wallM.Quad({60, 0, 400}, {60, 60, 400}, {60, 0, -400}, {60, 60, -400});
        wallO = MakeObject(wallM.Finish({60, 30, 0}, 450.0f), {0, 0, 0});
        topM.Quad({60, 60, -400}, {60, 60, 400}, {300, 60, -400}, {300, 60, 400});
        topO = MakeObject(topM.Finish({180, 60, 0}, 500.0f), {0, 0, 0});
        entries = {MakeEntry(&floorO, {-170, 0, 0}, 600.0f, 1), MakeEntry(&wallO, {60, 30, 0}, 450.0f, 1),
                   MakeEntry(&topO, {180, 60, 0}, 500.0f, 1)};
        table = MakeTable(entries, 0);
        StageFixtureLand(&table);
    }
    void SetUp() override {
        Grotha::SetUp();
        savedYaw = PadCameraYaw;
        PadCameraYaw = YawZero;
    }
    void TearDown() override {
        PadCameraYaw = savedYaw;
        Grotha::TearDown();
    }
    // The stick toward +x (x) and up (y).
    void Stick(int x, int y) {
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, x);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, y);
    }
    void Jump(bool down) { pads.input.SetPadButton(0, plat::PAD_SLOT_A, down); }

    TestColliModel floorM, wallM, topM;
    KZS_OBJECT floorO{}, wallO{}, topO{};
    std::vector<LandEntry> entries;
    LandTable table{};
    s32 (*savedYaw)(s32) = nullptr;
};

// The wall stage with two pools over its floor: 20 deep at x -300 to -100, 5 deep at x -80 to -20,
// each with a bed of its own (the floor probe reaches only polygons whose corners lie near).
class GrothaPoolScenario : public GrothaWallScenario {
  protected:
    void Prepare() override {
        GrothaWallScenario::Prepare();
        deepM.Quad({-300, 20, -100}, {-300, 20, 100}, {-100, 20, -100}, {-100, 20, 100});
        deepO = MakeObject(deepM.Finish({-200, 20, 0}, 150.0f), {0, 0, 0});
        shallowM.Quad({-80, 5, -100}, {-80, 5, 100}, {-20, 5, -100}, {-20, 5, 100});
        shallowO = MakeObject(shallowM.Finish({-50, 5, 0}, 110.0f), {0, 0, 0});
        bedM.Quad({-300, 0, -100}, {-300, 0, 100}, {-100, 0, -100}, {-100, 0, 100});
        bedM.Quad({-80, 0, -100}, {-80, 0, 100}, {-20, 0, -100}, {-20, 0, 100});
        bedO = MakeObject(bedM.Finish({-160, 0, 0}, 200.0f), {0, 0, 0});
        entries.push_back(MakeEntry(&bedO, {-160, 0, 0}, 200.0f, 1));
        entries.push_back(MakeEntry(&deepO, {-200, 20, 0}, 150.0f, 0x2));
        entries.push_back(MakeEntry(&shallowO, {-50, 5, 0}, 110.0f, 0x2));
        table = MakeTable(entries, 0);
        StageFixtureLand(&table);
    }
    TestColliModel deepM, shallowM, bedM;
    KZS_OBJECT deepO{}, shallowO{}, bedO{};
};
