// Villain on foot: the playable body of base character 3. It walks, jumps, lifts, carries,
// throws and sets objects down, punches and kicks (action 60), and otherwise uses the shared
// player actions. The fox on foot reuses its carrying handlers, its held-object placement and
// the free move of action 58 (PlayerFreeMove), which the hero type calls as well.
#pragma once
#include "src/player.h"

struct KZS_TEXTURE_LIST;
struct KZS_OBJECT;
struct Task;
struct FootModule;

// The villain's character record: the common head followed by the villain fields.
struct DrumlowWork {
    PlayerWork head;
    s16 lockedFrames;          // frames with TaskData1 status 0x100 (free orientation) set
    s16 struggleTimer;         // struggle counter of action 38: 180 on entry, -20 per press
    KZS_TEXTURE_LIST* texList; // the body textures
    void* modelFile;           // the model file block
    void* motionFile;          // the motion file block
};
static_assert(offsetof(DrumlowWork, lockedFrames) == sizeof(PlayerWork));
static_assert(offsetof(DrumlowWork, texList) == 864);
static_assert(sizeof(DrumlowWork) == 876);

enum { DRUMLOW_MOTION_COUNT = 164 };
extern const PlayerMotionEntry* const DrumlowMotionTable; // 164 entries

// Creation for player 0 or 1; on failure no player is registered.
void CreateDrumlow(s32 player);
void DrumlowDestroy(Task* task);
void DrumlowExec(Task* task);
// Body, centre and head shapes at their heights up the body axis.
void DrumlowShapesPlace(TaskData1* data1, PlayerWork* pw);

// The creation and destruction steps both on-foot modules share.
struct FootFiles {
    const char* tex;         // body texture archive
    const char* model;       // model file
    const char* motion;      // motion file
    KZS_TEXTURE_LIST* icons; // the lives-icon list of the base character
    const char* source;      // allocation source name
    s32 texFreeLine;         // line the texture list is freed against
};
struct FootFileSlots {
    KZS_TEXTURE_LIST** texList;
    void** modelFile;
    void** motionFile;
};
struct ColliShape;
struct FootCreation {
    TaskRoutine exec;
    const char* name;
    u32 size;    // bytes of the module's record
    s32 line;    // its allocation line
    s8 baseChar; // also the character id
    const PlayerMotionEntry* table;
    const ColliShape* shapes;
    s32 shapeCount;
    const FootFiles* files;
    FootFileSlots (*slots)(PlayerWork*);
};
// The level-1 task with its three records, the zeroed record registered for the player, the
// motion table, the shapes (the first one's radius from the physics row), the files and one
// motion step; the record, or null with nothing registered.
PlayerWork* FootCreate(s32 player, const FootCreation& creation);
// The action window's routines and the task's destructor and displays.
void FootFinish(s32 player, Task* task, TaskRoutine dest, TaskRoutine disp, TaskRoutine silhouette);
// Unregisters the player, stops its sounds and releases its textures, icons and files.
void FootDestroy(Task* task, PlayerWork* pw, const FootFiles& files, const FootFileSlots& slots);

// Handlers of the action machine; each returns 1 when it changed the action.
s32 DrumlowRequest(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
s32 DrumlowHeldRequest(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
s32 DrumlowOfferAct(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
s32 DrumlowJumpStart(TaskData1* data1, PlayerWork* pw);
// The requests and offers of both on-foot modules (the fox handles its own codes first).
s32 FootRequest(const FootModule& m, TaskData1* data1, TaskWork64* work64, PlayerWork* pw, bool held);
s32 FootOfferAct(const FootModule& m, TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
// The jump of both on-foot modules with their sound and voice.
s32 FootJumpStart(TaskData1* data1, PlayerWork* pw, u16 sound, s32 voice);
void DrumlowAct60(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
void DrumlowAttackShapes(TaskData1* data1, PlayerWork* pw);
s32 DrumlowLiftStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
s32 DrumlowSitStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
s32 DrumlowThrowRelease(TaskData1* data1, PlayerWork* pw);
s32 DrumlowHeldThrow(TaskData1* data1, PlayerWork* pw, Task* task);

// What the fox's carrying handlers change against the villain's: voices and frame limits.
struct CarryVoices {
    s32 gripFrame;    // lift: the grip is tried from this motion frame
    s32 gripVoice;    // lift and seated wait: voice on taking the object
    s32 throwVoice;   // throws
    s32 setDownFrame; // set-down: released at this backward frame or earlier
    s32 setDownVoice; // set-down
};
extern const CarryVoices DrumlowCarry;
s32 CarryLiftStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64, const CarryVoices& v);
s32 CarrySitStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64, const CarryVoices& v);
s32 CarryThrowRelease(TaskData1* data1, PlayerWork* pw, const CarryVoices& v);
s32 CarryHeldThrow(TaskData1* data1, PlayerWork* pw, Task* task, const CarryVoices& v);

// Free move of action 58 (a debugging mode): pad bit 0x2 puts the player back at its start;
// with pad bit 0x400 held the stick moves it 5 units up or down, else 5 units across in the
// stick's direction as the camera sees it.
void PlayerFreeMove(PlayerWork* pw, TaskData1* data1);

// The on-foot action machine shared by the villain and the fox: each module names its handlers
// and the few values in which it differs; the fox adds its own actions before this machine.
struct FootModule {
    s32 (*request)(TaskData1*, TaskWork64*, PlayerWork*);
    s32 (*heldRequest)(TaskData1*, TaskWork64*, PlayerWork*);
    s32 (*offerAct)(TaskData1*, PlayerWork*, TaskWork64*);
    s32 (*jumpStart)(TaskData1*, PlayerWork*);
    s32 (*liftStep)(TaskData1*, PlayerWork*, TaskWork64*);
    s32 (*sitStep)(TaskData1*, PlayerWork*, TaskWork64*);
    s32 (*throwRelease)(TaskData1*, PlayerWork*);
    s32 (*heldThrow)(TaskData1*, PlayerWork*, Task*);
    void (*act60)(TaskData1*, PlayerWork*, TaskWork64*); // offer 60
    void (*flightStart)(TaskData1*, PlayerWork*);        // jump pressed in the air; null: none
    s16* (*struggle)(PlayerWork*);                       // the module's struggle counter
    s16 motionCount;                                     // entries of the action-motion table
    u16 skidSound;                                       // the skid's sound
    s32 windUpVoice;                                     // the wind-up's voice clip
    s32 wallVoice;   // a hard wall stop or bump: voice clip in place of the bump sound (0: sound)
    f32 windUpScale; // the held object's wind-up words per motion frame
    bool fox;        // two landing motions, the landing snap, skids that chain to entry 0
};
extern const FootModule DrumlowModule;
// The prologue and the per-action checks; 1 when a check changed the action.
s32 FootCheckAction(const FootModule& m, Task* task, TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// The two halves: damage and the offers pushed; the checks of the current action.
void FootPrologue(const FootModule& m, Task* task, TaskData1* data1, PlayerWork* pw);
s32 FootChecks(const FootModule& m, Task* task, TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// The movement step of the shared actions.
void FootMove(const FootModule& m, TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// Actions 55 and 57 take request 36 only.
void FootStopRequest(TaskData1* data1, PlayerWork* pw);
// The frame's collision entry: enlisted with a radius that covers the frame's motion.
void FootColliEnlist(Task* task, TaskData1* data1, PlayerWork* pw);
// The fox's landing snap: onto the probed ground when within 1.0 above it, not on water.
void FootLandingSnap(TaskData1* data1, PlayerWork* pw);

// Drawing.
void DrumlowDisplay(Task* task);
void DrumlowSilhouetteDraw(Task* task);
void DrumlowNodeCallback(KZS_OBJECT* object);
// Puts a held object that may be thrown between (or, in the throws, at) the hands.
void DrumlowHeldPlace(PlayerWork* pw, TaskData1* data1);
