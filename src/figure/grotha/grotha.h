// Treasure-hunter module: the playable body of base characters 4 and 5. One module serves the
// treasure hunter (Grotha), the heroine (Vireen) and their two-player alternates (Oressa,
// Vendra0): one task name, exec and destructor, with per-variant files, motion tables, drawing
// and voices. The hunter glides, latches onto walls and climbs them, digs into floors and walls,
// swims and punches (the heroine kicks) in combos.
#pragma once
#include "src/figure/figure_work.h"
#include "src/player.h"

struct KZS_TEXTURE_LIST;
struct KZS_MOTION;
struct KZS_OBJECT;
struct ModelDeform;
struct Task;
struct TaskData1;
struct TaskWork64;
struct LandSphereQuery;

// One blend record of the heroine's face motion.
struct GrothaFaceBlend {
    KZS_MOTION* a;
    KZS_MOTION* b;
    f32 frame;
    f32 factor;
};

// The module's character record: the common head followed by the treasure-hunter fields.
struct GrothaWork {
    PlayerWork head;
    u8 modeFlag;       // glide bump counter (+12 per bump, -1 per gliding frame, 60 ends the glide);
                       // the ground turn of the player core reads this byte too
    u8 comboNext;      // action the running combo goes on to when the blow ends (1: the end)
    s8 stickHistIndex; // write index of stickHist (taken modulo 64)
    u8 stickHist[64];  // the last 64 stick angles >> 8, 0 in frames without stick input
    u8 pad0;
    s16 spinTimer;         // frames in which a detected full stick circle counts
    s16 lockedFrames;      // frames counted while TaskData1 status 0x100 is set
    s16 actTimer;          // the running action's frame counter or time limit
    s16 idleTimer;         // climbing frames left without wall contact
    s16 tiltAngle;         // bank of the gliding body in drawing
    s16 digCount;          // frame counter of the dig actions
    s16 actTimer2;         // counter of the glide turn-back
    s16 faceState;         // heroine: face motion state; Vendra0: water skin frame 0-13
    s32 faceMotion;        // heroine: entry of the face motion being played
    f32 digDepth;          // how far the body has sunk while digging (0 down to below -20)
    f32 faceFrame;         // frame of the face motion, or the blend factor while blending
    s32 shadesAngle;       // angle of the sunglasses, 0x2000 when lowered onto the eyes
    KZS_VECTOR digOutPos;  // where the last dig ended
    KZS_VECTOR deformPos2; // previous position of the node driving deform2 and deform3
    KZS_VECTOR deformPos1; // previous position of the node driving deform1
    ModelDeform* deform1;
    ModelDeform* deform2;         // heroine only
    ModelDeform* deform3;         // heroine in the normal costume only
    KZS_TEXTURE_LIST* texList;    // the body textures
    KZS_TEXTURE_LIST* effTexList; // the effect textures
    void* modelFile;              // the character model file block
    void* motionFile;             // the character motion file block
    GrothaFaceBlend faceBlend[2];
};
static_assert(offsetof(GrothaWork, modeFlag) == sizeof(PlayerWork));
static_assert(offsetof(GrothaWork, stickHist) == 863);
static_assert(offsetof(GrothaWork, spinTimer) == 928);
static_assert(offsetof(GrothaWork, actTimer) == 932);
static_assert(offsetof(GrothaWork, faceMotion) == 944);
static_assert(offsetof(GrothaWork, digDepth) == 948);
static_assert(offsetof(GrothaWork, digOutPos) == 960);
static_assert(offsetof(GrothaWork, deform1) == 996);
static_assert(offsetof(GrothaWork, texList) == 1008);
static_assert(offsetof(GrothaWork, faceBlend) == 1024);
static_assert(sizeof(GrothaWork) == 1056);

// Character ids of the four variants.
enum : s8 { GROTHA_ID = 4, VIREEN_ID = 5, ORESSA_ID = 15, VENDRA0_ID = 16 };

// Action numbers of the module (0-58 are the shared ones).
enum : u8 {
    GRACT_GLIDE = 59,
    GRACT_GLIDE_TURN = 60,
    GRACT_DIG = 61,
    GRACT_DUG_OUT = 62,
    GRACT_DIG_FAIL = 64,
    GRACT_DIG_WALL = 65,
    GRACT_DUG_OUT_WALL = 66,
    GRACT_DIG_FAIL_WALL = 68,
    GRACT_CLIMB = 69,
    GRACT_CLIMB_OVER = 70,
    GRACT_PUNCH1 = 71,
    GRACT_PUNCH2 = 72,
    GRACT_PUNCH3 = 73,
    GRACT_DASH1 = 74,
    GRACT_DASH2 = 75,
    GRACT_DASH3 = 76,
    GRACT_UPPER = 77,
    GRACT_DIVE = 78,
    GRACT_FLOAT = 79,
    GRACT_SWIM = 80,
    GRACT_UNDERWATER = 81,
    GRACT_SIT = 86,
    GRACT_WATER_HOLD = 87,
};

// The action-motion tables and their entry counts.
enum { GROTHA_MOTION_COUNT = 217, ORESSA_MOTION_COUNT = 260, VENDRA0_MOTION_COUNT = 272 };
extern const PlayerMotionEntry* const GrothaMotionTable;  // 217 entries
extern const PlayerMotionEntry* const VireenMotionTable;  // 217 entries
extern const PlayerMotionEntry* const OressaMotionTable;  // 260 entries
extern const PlayerMotionEntry* const Vendra0MotionTable; // 272 entries
// The entry count of a character id's table (0 for an id of no treasure hunter).
s32 GrothaMotionCount(s32 charId);

// Creation for player index 0-7 (the alternate in two-player play with the player's alternate
// flag set); on failure no player is registered.
void CreateGrotha(s32 player);
void CreateVireen(s32 player);
void CreateOressa(s32 player);
void CreateVendra0(s32 player);
void GrothaDestroy(Task* task);

// The frame: exec, action transitions and the tail steps.
void GrothaExec(Task* task);
void GrothaCheckAction(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
void GrothaShapesPlace(TaskData1* data1, GrothaWork* work);
void GrothaAttackShapes(GrothaWork* work, TaskData1* data1);

// Requests, the action window and the move starts (1 when the action changed).
s32 GrothaRequestCheck(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
s32 GrothaRequestCheckHolding(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
s32 GrothaActionWindowTake(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
s32 GrothaJumpCheck(TaskData1* data1, GrothaWork* work);
void GrothaJumpStart(TaskData1* data1, GrothaWork* work);
s32 GrothaWallJump(TaskData1* data1, GrothaWork* work);
void GrothaGlideStart(TaskData1* data1, GrothaWork* work);
s32 GrothaDiveOffer(TaskData1* data1, GrothaWork* work);
void GrothaDiveStart(TaskData1* data1, GrothaWork* work);
s32 GrothaPunchOffer(TaskData1* data1, GrothaWork* work);
void GrothaCombo(TaskData1* data1, GrothaWork* work);
void GrothaPunchStart(TaskData1* data1, GrothaWork* work);
void GrothaDashPunchStart(TaskData1* data1, GrothaWork* work);
void GrothaSpinUpperStart(TaskData1* data1, GrothaWork* work);
void GrothaComboEnd(TaskData1* data1, GrothaWork* work);
s32 GrothaSunglassesOffer(TaskData1* data1, GrothaWork* work);
void GrothaThrow(TaskData1* data1, GrothaWork* work);
// Held objects: the lift of action 19, the seated pick-up of action 49 and the throw or toss of
// action 44 (1 when the object left the hands).
void GrothaOrbitIdle(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
void GrothaOrbitPickUp(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
s32 GrothaObjectAction(TaskData1* data1, GrothaWork* work, Task* task);

// Drawing: the display routines of the variants, the silhouette pass, the held-object placement
// and the afterimages of the dive and the spin uppercut.
void GrothaDisplay(Task* task);
void VireenDisplay(Task* task);
void OressaDisplay(Task* task);
void Vendra0Display(Task* task);
void Vendra0DisplayLate(Task* task); // Vendra0's second display pass: the outer water skin
void GrothaSilhouetteDraw(Task* task);
void VireenSilhouetteDraw(Task* task);
void GrothaHeldPlace(PlayerWork* pw, TaskData1* data1);
// Node hook of the heroine's silhouette pass: keeps the head node's matrix for her face.
s32 GrothaHeadMatrixHook(KZS_OBJECT* node);
void GrothaSpinAfterimage(TaskData1* data1, GrothaWork* work);
void GrothaBodyAfterimage(TaskData1* data1, GrothaWork* work);

// Gliding, climbing and the rail hang.
s32 GrothaGlideCollide(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
void GrothaGlideDeflect(TaskData1* data1, TaskWork64* work64, GrothaWork* work, const KZS_VECTOR* push);
s32 GrothaWallContact(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
s32 GrothaClimbContact(GrothaWork* work, TaskData1* data1);
void GrothaClimbMotion(GrothaWork* work, TaskData1* data1);
void GrothaRailHang(TaskData1* data1, GrothaWork* work, s32 moved);

// Dig, water, climb and knock-back helpers.
void GrothaDigGroundStart(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
void GrothaDigWallStart(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
void GrothaDigFailGround(TaskData1* data1, GrothaWork* work);
void GrothaDigFailWall(TaskData1* data1, GrothaWork* work);
s32 GrothaDigTest(TaskData1* data1, GrothaWork* work);
s32 GrothaDigOffer(TaskData1* data1, GrothaWork* work);
void GrothaWaterHoldStart(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
void GrothaSwimLift(TaskData1* data1, GrothaWork* work, TaskWork64* work64);
s32 GrothaDiveEndCheck(TaskData1* data1, GrothaWork* work);
s32 GrothaFloatCheck(TaskData1* data1, GrothaWork* work);
s32 GrothaDeepWater(const GrothaWork* work);
s32 GrothaFloatStart(TaskData1* data1, GrothaWork* work);
void GrothaDigReward(TaskData1* data1, GrothaWork* work);
s32 GrothaOutsideArea(const TaskData1* data1, const GrothaWork* work);
void GrothaClimbStart(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
s32 GrothaSeatOffer(TaskData1* data1, GrothaWork* work);
s32 GrothaBattleHitCheck(TaskData1* data1, TaskWork64* work64, GrothaWork* work);
s32 GrothaClimbOverStep(TaskData1* data1, const KZS_VECTOR* move, GrothaWork* work);
// The climb-over's sweep (query move) cut at the nearest floor among the polygons the last land
// query collected: 1 when it was cut.
s32 GrothaClimbOverFloorClip(LandSphereQuery* query);
// One land contact of the climb-over sphere: its normal becomes the wall normal, and a sweep into
// it slides along it (the position follows the centre). Returns 1 when it slid, else result.
s32 GrothaClimbOverContact(TaskData1* data1, PlayerWork* work, LandSphereQuery* query,
                           const KZS_VECTOR* offset, s32 result);

// Bit n set while player n wears the lowered sunglasses (read by the stage's sunglasses objects).
extern u8 SunglassesMask;

// The two-player special moves and the sunglasses move.
extern Task* PowerFlashTask[2]; // per player the running power flash it started, or null
s32 GrothaSpecialMoveOffer(GrothaWork* work, TaskData1* data1);
void GrothaSunglassesStart(TaskData1* data1, GrothaWork* work);
void EarthquakeMoveStart(TaskData1* data1, KZS_VECTOR* velocity, GrothaWork* work);
void EarthFlameMoveStart(TaskData1* data1, GrothaWork* work);
void PowerFlashMoveStart(TaskData1* data1, GrothaWork* work);
void EarthquakeMoveExec(Task* task);
void EarthquakeMoveEnd(Task* task);
void EarthFlameMoveExec(Task* task);
void EarthFlameMoveEnd(Task* task);
void PowerFlashMoveExec(Task* task);
void PowerFlashMoveEnd(Task* task);
void GrothaSunglassesExec(Task* task);
void GrothaSunglassesDisplay(Task* task);
void GrothaSunglassesDestroy(Task* task);

// The dig reward weights: one-player, two-player and mission-1 rows, by reward number.
extern const f32 DigRewardWeights[3][10];

// The treasure-hunter record of a player; null unless the player exists and is of base 4 or 5.
inline GrothaWork* GrothaWorkOf(s32 player) {
    return FigureWorkOf<GrothaWork>(player, PLBASE_HUNTER, PLBASE_HEROINE);
}
