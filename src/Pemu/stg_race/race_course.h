// The race course: its path between two rails, the objects placed from its SET files, the
// interaction fields the creatures react to, the fetch table of the fruit trees, and the race
// behaviours the course objects and the pits and quiz hand to the creatures.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/motionctrl.h"
#include "src/task.h"

struct SetObjList;

enum : s32 { RACE_FETCH_MAX = 8, RACE_SET_MAX = 1024 };

// A course path as the data module exports it ("RacePath" + the map's stem): a point count and
// the left and right rails of that many 16-byte points.
struct RaceCoursePath {
    s32 count;
    const void* left;
    const void* right;
};

struct RaceFetchRecord {
    Task* tree;
    Task* fruit;
    s32 taken;
};
static_assert(sizeof(RaceFetchRecord) == 12);

// The quiz of course maps 8 and 9, shared by the creatures and the answer panels (the start
// line's lane flags are RaceLaneTaken and RaceLaneCount).
struct RaceQuizTableRec {
    Task* waiting[4];  // per panel, the creature queued behind the active one
    Task* active[4];   // per panel, the creature whose toy the panel judges next
    Task* toys[8];     // emptied when a creature takes the toy, until it is made anew
    s32 delivered[4];  // the active creature has put its toy down
};
extern RaceQuizTableRec RaceQuizTable;

extern RaceFetchRecord RaceFetchTable[RACE_FETCH_MAX];
extern s32 RaceFetchCount;
extern s32 RaceQuizAnswer; // the current quiz's correct answer 0..3
extern SetObjList RaceObjects;

// The file stem of a course map ("BegSwm" ... "JwlLng"; the first for an unknown map).
const char* RaceMapStem(s32 map);
// The path point count of a course map.
s32 RaceMapPathCount(s32 map);
// Loads the course path of the map into the course follower; 0 (no path) when the data module
// has none or it is malformed.
s32 RaceCoursePathLoad(s32 map);
void RaceCoursePathRelease();
// Loads the course and land SET files into one block (at most RACE_SET_MAX entries); null when
// neither exists.
void* RaceSetLoad(s32 map, s32 land);

void RaceFetchClear();
Task* RaceFetchPick();
Task* RaceFetchFruitOf(Task* tree);
// A tree, fruit or toy going away: every race creature that goes for it forgets it (a culled
// tree would otherwise be walked to after its release).
void RaceTargetForget(Task* object);

// Pits and quiz.
void RacePitsCreate();
void RaceQuizCreate();
s32 RaceAnswerSlotTake(Task* creature); // 1 taken as active, 0 as waiting or not at all
// A creature that leaves the quiz without putting a toy down gives its panel entry up: as the
// active one, the creature waiting behind it becomes active.
void RaceAnswerSlotLeave(Task* creature);
Task* RaceKariToyCreate(s32 number, const KZS_VECTOR* at, s32 yaw, const KZS_VECTOR* velocity);
void RaceKariToyRespawn(s32 number);
Task* FallObjectCreate(const KZS_VECTOR* at);

// Draws an object tree of the data module at a point, turned by yaw and scaled evenly, with a
// texture list (kept when null), under the race light (the player light the race set up), the
// draw flags set for that draw only; nothing without the tree.
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;
void RaceObjectDraw(KZS_OBJECT* object, KZS_TEXTURE_LIST* texlist, const KZS_VECTOR& at, s32 yaw, f32 scale,
                    u32 drawFlags);
// The same with one of the race's archive lists (RaceTexList): nothing is drawn where that list
// holds no texture (its archive did not load).
void RaceArchiveObjectDraw(KZS_OBJECT* object, s32 which, const KZS_VECTOR& at, s32 yaw, f32 scale,
                           u32 drawFlags);
// A model export of the race, looked up once through its cache (null when the data lacks it).
struct DataExportCache;
KZS_OBJECT* RaceModel(DataExportCache* cache, const char* name, const char* user);
// The race's texture lists: 0 the land's objects, 1 its water, 2 the signs ("AL_RACE_ZQV_TEX"),
// 3 the common objects ("AL_RACE_OBJ_C_TEX"); null for another number.
KZS_TEXTURE_LIST* RaceTexList(s32 which);

// Course objects of the race object list.
void RaceFieldCube(Task* task);
void RaceDecoration(Task* task);
void RaceSurpriseBox(Task* task);
void RaceTree(Task* task);
void RaceLog(Task* task);
// A crab's work: its offset along its own x axis, where it was placed, its motion controller.
struct RaceCrabWork {
    f32 offset;
    KZS_VECTOR origin;
    MotionCtrl motion;
};
RaceCrabWork* RaceCrabWorkOf(const Task* task);
void RaceCrab(Task* task);
void RaceRobot(Task* task);
// The node of the robot's copied tree that its prop of slot 0 or 1 hangs under, or null.
const KZS_OBJECT* RaceRobotPropNode(const Task* robot, s32 slot);
extern Task* RaceStarterRobot; // the robot with the starter's pistol, or null
// The item stages the race fruit and the quiz toys share (action byte): 0 settling (11 frames of
// movement; a toy taken meanwhile goes to 3), 1 lying (pushed: 2), 2 moving until on the ground
// (1); held in 1 or 2: 3, which the item runs itself.
void RaceItemStep(Task* task, s32* settleFrames, s32 heldWhileSettling);
Task* RaceFruitCreate(const KZS_VECTOR* at, const KZS_VECTOR* velocity);
// A thrown race item's movement record (falls, bounces 0.8, friction 0.7, starting velocity) and
// its collision kind 10.
void RaceItemMoveSet(Task* t, const KZS_VECTOR* velocity);

// The race mind and its behaviours.
void RaceAiStep(Task* task);
void RaceFieldReact(Task* task);
s32 RaceWaterCheck(Task* task);
f32 RaceWaterLevel(Task* task);
s32 RaceWaitStart(Task* task);
s32 RaceRun(Task* task);
s32 RaceQuizRun(Task* task);
s32 RaceRest(Task* task);
s32 RaceGlide(Task* task);
s32 RaceJump(Task* task);
s32 RaceSwim(Task* task);
s32 RaceClimb(Task* task);
s32 RaceGoalWalk(Task* task);
s32 RaceGoalStop(Task* task);
s32 RaceWinPose(Task* task);
s32 RaceLosePose(Task* task);
s32 RaceStopEmote(Task* task);
s32 RaceEmoteWait(Task* task);
s32 RaceThink(Task* task);
s32 RacePause(Task* task);
s32 RaceBoxOpen(Task* task);
s32 RaceFall(Task* task);
s32 RaceKnockedDown(Task* task);
s32 RaceQuizDecide(Task* task);
s32 RaceFetchWalk(Task* task);
s32 RaceTreeShake(Task* task);
s32 RaceFruitTake(Task* task);
s32 RaceToySearch(Task* task);
s32 RaceToyCarry(Task* task);
s32 RaceToyQueue(Task* task);
s32 RaceToyDeliver(Task* task);
