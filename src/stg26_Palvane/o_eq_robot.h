// The two flying guard robots of the dark building ("ObjectRobotExec"): they follow one closed
// path backward with a search light. A player who stands in the light is chased; 150 frames in
// sight, or a bump into a robot, raise the alarm and the eyes appear around player 1 (o_eq_eye).
// Hiding (o_eq_hide) loses the robots. Created by the stage's first frame in one-player play.
#pragma once
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct KZS_CHUNK_MODEL;
struct Task;
struct CameraSetRecord;

enum : s32 {
    ROBOT_PATH_POINTS = 301,
    ROBOT_PATH_SEGMENTS = 300,
    ROBOT_SIGHT_FRAMES = 150,
    ROBOT_LAMP_OFF_FRAMES = 600,
    ROBOT_GLOW_MAX = 8,
    ROBOT_DUST_MAX = 32,
};
enum : s32 { ROBOT_WAIT = 0, ROBOT_PATROL = 1, ROBOT_CHASE = 2, ROBOT_ALARM = 3 };

// A lamp glow or a beam dust speck.
struct RobotNode {
    KZS_VECTOR pos;
    f32 size;
    s32 age; // -1: free
};

struct RobotWork {
    s32 number;
    s32 state;
    s32 next;
    s32 word;
    s32 frames;
    s32 lampOff; // frames the lamp stays off, counted down in patrol
    KZS_VECTOR startPos;
    s32 startAng[3];
    KZS_VECTOR prevPos;
    s32 point;     // current path point
    f32 fraction;  // 0 to 1 along the current segment
    s32 pathAng[2];
    s32 bankSpeed;
    KZS_MATRIX matrix;
    s32 lampOn;
    CameraSetRecord* camera;
    s32 enlisted;
    s32 visible;
    Task* body;
    RobotNode glow[ROBOT_GLOW_MAX];
    RobotNode dust[ROBOT_DUST_MAX];
};

// The path: 301 points, segments from point i to point (i + 1) mod 300, from the data module
// ("pathlist_stg26_robot": its first record, 301 points of form 0; without it no robot is made);
// tests may point this at their own 301 points (null: the data module's).
extern const KZS_VECTOR* Stage26RobotPath;
// Non-zero: no path movement at all (0 in this stage).
extern s16 RobotPathSwitch;

extern RobotWork* RobotTable[2];
extern KZS_VECTOR RobotPositions[2];
extern s32 RobotAlarmFlag;
extern s32 RobotLiveEyes;
extern s32 RobotFreeEyeCount;
extern s32 RobotFreeEyes[12];
extern s32 RobotRadarOn;

// 1 when player 1 was in a HIDELIGHT or HIDECOLI zone in the previous frame.
s32 Stage26PlayerHidden();
// The stage's first frame: the two robots, then the alarm words cleared.
void Stage26RobotsCreate();
// Robot n's work (zeroed, glow and dust lists empty), or null when it cannot be had.
RobotWork* ObjectRobotWorkNew(s32 n);
Task* ObjectRobotCreate(s32 n);
void ObjectRobotExec(Task* task);
void RobotBodyExec(Task* task);
void ObjectRobotEnd(Task* task);
void ObjectRobotDisp(Task* task);
void ObjectRobotLightDisp(Task* task);
void RobotStateStart(RobotWork* w, Task* task);
void RobotStateStep(RobotWork* w, Task* task);
// Whether play runs (not cleared, not frozen, no mini event).
bool RobotPlayRuns();
// 1 when this robot is fewer than 149 points behind the other along the circuit.
s32 RobotTrailsOther(const RobotWork* w);
// 1 when player 1 lies ahead of the robot on its segment.
s32 RobotPlayerAhead(const RobotWork* w, const KZS_VECTOR* player);
// Moves (point, fraction) by distance along the path (backward when negative); zero-length
// segments are stepped over. 1 when it wrapped past the end or the start.
s32 RobotPathAdvance(s32* point, f32* fraction, f32 distance, KZS_VECTOR* pos, s32* angX, s32* angY);
// The lamp glow's grey (all four bytes) and the beam dust's colour at an age: both fade from full
// at age 0 toward nothing as the age's eighth of a turn nears 45 degrees.
// The floor spot's vertex list copied into out with every position and normal turned by minus
// the robot's z angle, then minus its x angle: the vertices turned, or -1 (out empty) when the
// model has no vertex list or the list runs past its image.
s32 RobotSpotBend(const KZS_CHUNK_MODEL* spot, s32 angZ, s32 angX, std::vector<u32>& out);
u32 RobotGlowColour(s32 age);
u32 RobotDustColour(s32 age);
// 0 beyond 600 from player 1; else 1 when the robot's area is the camera's or a neighbour.
s32 RobotAreaVisible(const KZS_VECTOR* robot);
