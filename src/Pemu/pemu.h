// The Pemu creature: its permanent save slot (PemuSlot, one of the garden record's 24 creature
// slots) and the work record of its "PEMU" task (PemuWork), the task's creation, exec, display
// and destructor, and the routines the garden and the behaviours share.
#pragma once
#include <cstddef>
#include <initializer_list>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/motionctrl.h"
#include "src/task.h"

struct ALW_Entry;
struct ColliShape;
struct KZS_MATRIX;
struct KZS_OBJECT;
struct KZS_MOTION;
struct KZS_TEXTURE_LIST;

// The creature's permanent record (2048 bytes; the creature code uses the first 1244).
struct PemuSlot {
    u8 valid; // 0xFF: must never become a creature
    u8 keep1[17];
    u8 name[8];
    u8 keep26[6];
    u8 statProgress[8]; // 0..99
    u8 statGrade[8];    // 0..5
    u8 statLevel[8];    // 0..99
    u16 statPoints[8];  // at most 4000 from level gains
    u8 keep72[56];
    u8 kind;     // 0 empty, 1 ziv, 2 child, 5..25 grown kinds
    u8 homeArea; // 1..3
    s16 attachment; // -100..100
    u8 kinderChoice; // 255 none
    u8 keep133;
    u16 ageTicks;
    u16 grownTicks;
    u16 lifeLow;
    u16 lifePoints; // 0..9999
    u16 rebirths;
    u8 gardenId[8];
    u8 keep152[8];
    u32 serial;
    u32 lifeRuns; // life-timer runs since the last age tick
    f32 axisA;
    f32 axisB;
    f32 alignment;
    f32 keep180[3];
    f32 growth; // 0..1.2
    u8 keep196[13];
    u8 lookA, lookB, lookC;
    u8 keep212;
    u8 lookD[3];
    u8 colour, colourFlag, colour2, colourFlag2;
    u8 zivColour;
    u8 form;      // 0 and 4 body, 1 ziv model, 2 runner model, 3 special model, others nothing
    u8 formModel;
    u8 keep223[57];
    u32 marks;
    u8 bodyParts[8];
    u16 paramWord0;
    u16 emotionTicks;
    u16 ailmentTicks;
    u16 needTicks; // also the need-tick marker of the behaviours
    u8 emotions[8]; // 0..200
    u16 needs[11];  // 0..10000
    s8 personality[13];
    u8 tastes[3];
    s8 ailments[6];
    u8 lessons[4];
    u16 knownBits;
    u8 keep358[2];
    u32 memoryRuns;
    u8 charMemory[6][6]; // like s8, fear u8, absence u16, meetings u16
    u8 keep400[20];
    u8 pemuMemory[20][28]; // u16 absence count at offset 2 of each
    u8 keep980[100];
    u8 genes[164];
    u8 unused1244[804];
};
static_assert(sizeof(PemuSlot) == 2048);
static_assert(offsetof(PemuSlot, statProgress) == 32 && offsetof(PemuSlot, statPoints) == 56);
static_assert(offsetof(PemuSlot, kind) == 128 && offsetof(PemuSlot, attachment) == 130);
static_assert(offsetof(PemuSlot, kinderChoice) == 132 && offsetof(PemuSlot, ageTicks) == 134);
static_assert(offsetof(PemuSlot, rebirths) == 142);
static_assert(offsetof(PemuSlot, lifePoints) == 140 && offsetof(PemuSlot, gardenId) == 144);
static_assert(offsetof(PemuSlot, serial) == 160 && offsetof(PemuSlot, growth) == 192);
static_assert(offsetof(PemuSlot, lookA) == 209 && offsetof(PemuSlot, lookD) == 213);
static_assert(offsetof(PemuSlot, form) == 221 && offsetof(PemuSlot, marks) == 280);
static_assert(offsetof(PemuSlot, emotionTicks) == 294 && offsetof(PemuSlot, needTicks) == 298);
static_assert(offsetof(PemuSlot, emotions) == 300 && offsetof(PemuSlot, needs) == 308);
static_assert(offsetof(PemuSlot, personality) == 330 && offsetof(PemuSlot, ailments) == 346);
static_assert(offsetof(PemuSlot, knownBits) == 356 && offsetof(PemuSlot, memoryRuns) == 360);
static_assert(offsetof(PemuSlot, charMemory) == 364 && offsetof(PemuSlot, pemuMemory) == 420);
static_assert(offsetof(PemuSlot, genes) == 1080 && offsetof(PemuSlot, unused1244) == 1244);

enum : u32 { PEMU_SLOT_USED = 1244 };

// The 50-byte summary of a creature that races and the garden pass around.
struct PemuSummary {
    u8 kind;
    u8 look[3];   // lookA, lookB, lookC
    u8 look2[7];  // slot bytes 213..219: lookD, colour, colourFlag, colour2, colourFlag2
    u8 bodyParts[8];
    u8 pad;
    s16 axisA, axisB, alignment, growth; // value x 10000, truncated
    u8 name[8];
    u16 statPoints[7];
};
static_assert(sizeof(PemuSummary) == 50);
static_assert(offsetof(PemuSummary, axisA) == 20 && offsetof(PemuSummary, statPoints) == 36);
void PemuSummaryFromSlot(const PemuSlot* slot, PemuSummary* out);
void PemuSummaryToSlot(const PemuSummary* summary, PemuSlot* slot);

// A behaviour routine: 0 continue, 1 done (next queued), 2 done (think), 3 give up (idle).
typedef s32 (*PemuBhvRoutine)(Task*);

struct PemuBehaviorQueue {
    PemuBhvRoutine previous; // routine replaced last
    s32 count;               // entries queued
    s32 index;               // running entry
    PemuBhvRoutine routines[16];
    s32 frameLimits[16]; // -1 none
};
static_assert(sizeof(PemuBehaviorQueue) == 140);

struct PemuPerceptEntry {
    s16 key[4]; // -1 after a reset
    f32 distance;
    u32 filled;
    u32 word[2];
    ALW_Entry* registryEntry; // null for the player
};
static_assert(sizeof(PemuPerceptEntry) == 28);

struct PemuPerceptList {
    s16 count;
    s16 gap;
    u32 found;
    u32 word[2];
    f32 nearestDistance;
    s16 nearestIndex;
    s16 gap2;
    PemuPerceptEntry entries[32];
};
static_assert(sizeof(PemuPerceptList) == 920);

enum : s32 { PEMU_PERCEPT_LISTS = 6, PEMU_PERCEPT_MAX = 32 };

// PemuWork flag bits.
enum : u32 {
    PEMU_FLAG_HAND_A = 0x400,    // hand point A carries the held object
    PEMU_FLAG_HAND_B = 0x800,    // hand point B carries the held object
    PEMU_FLAG_MOVE = 0x2,        // apply the movement record each frame
    PEMU_FLAG_MOTION = 0x4,      // step the body motion
    PEMU_FLAG_COLLI = 0x8,       // take part in collision
    PEMU_FLAG_AI = 0x10,         // the behaviour engine runs
    PEMU_FLAG_SCRIPT = 0x2000,   // script mode of the engine
    PEMU_FLAG_LIFE = 0x20000,    // the life timer runs
    PEMU_FLAG_SHADOW = 0x80000,  // a ground shadow each frame
    PEMU_FLAG_BALL = 0x100000,   // the emotion ball is drawn
};

// The work record of a "PEMU" task (7540 bytes, zeroed); it is the task's common record.
struct PemuWork {
    TaskData1 common; // byte3 is the registry index
    u32 frameCount;
    Task* cocoonTask;
    Task* attachedTaskA;
    s32 flowerKeep;
    Task* attachedTaskB;
    void* turnObject;
    u32 resourceA, resourceB;
    u32 changeWord; // cleared at every behaviour change
    u32 word84;
    u32 slotOwned; // 1 when slot is a copy owned by the task
    PemuSlot* slot;
    u8 snapProgress[8];
    u8 snapGap[8];
    u8 snapLevel[8];
    u16 snapPoints[8];
    u32 flags; // PEMU_FLAG_*
    s16 moveMode; // 0 ground, 2 race strip
    s16 walkFrames; // counted by the walk step
    f32 stripProgress;
    MotionCtrl motion;
    MotionCtrl formMotion;
    u8 formMotionTable[112];
    s16 bhvState;
    s16 bhvState2;
    u32 bhvWord2; // cleared by a resume
    s32 bhvCountA;
    s32 bhvCountB;
    s32 bhvLongTimer;
    s16 followUp;
    s16 followUpArg;
    s32 cooldowns[16];
    u32 cooldownTail[2]; // cleared with the cool-downs
    u32 bhvWord;
    f32 wanderRadius;
    KZS_VECTOR wanderCentre;
    PemuBehaviorQueue queue;
    u8 bodyBlock[180]; // body model nodes and shape lists
    KZS_VECTOR bodyPoint[2];
    KZS_VECTOR handPoint[2];
    u8 lookBlock[240];
    u16 lookFlags; // 2 the body morphs again, 8 on a water field
    s16 emote;
    s32 emoteTimer;
    s32 emoteParam;
    u8 ballBlock[64];
    f32 stripPlane[6];
    f32 viewRange;
    s32 viewAngle;
    s32 viewHalfAngle;
    f32 viewWord[2];
    PemuPerceptList percept[PEMU_PERCEPT_LISTS];
    f32 laneWeight; // the race lane: 0 the left rail, 1 the right rail
    u8 spare[756];  // the face, the emotion ball and the ziv keep their state here
    u16 waterFlags; // PEMU_WATER_*
    u16 spareWord;
};
static_assert(offsetof(PemuWork, frameCount) == 48);
static_assert(sizeof(PemuWork) == 7540);

inline PemuWork* PemuWorkOf(Task* task) {
    return reinterpret_cast<PemuWork*>(task->data1);
}
inline PemuSlot* PemuSlotOf(Task* task) {
    return PemuWorkOf(task)->slot;
}

// The garden's character-scale routine: the movement record's reach for a body size.
s32 CharScale(f32 value);
// A task whose common record is a new zeroed work record; null when either cannot be made.
Task* PemuTaskNew(s32 level, TaskRoutine exec, const char* name);
// The body's movement record of the creature and of its ziv: probed 3 above its feet, bounce 0.7,
// its own gravity, ground friction and reach (CharScale of `reach`); null when none is made.
struct MoveWork;
MoveWork* PemuBodyMoveCreate(Task* task, f32 gravity, f32 friction, f32 reach);
// The task's slot: a copy of the given one (owned), the given one, or a new zeroed one with a
// new gene block (owned); null when memory runs out.
PemuSlot* PemuSlotAdopt(Task* task, PemuSlot* slot, s32 copy);
// A slot whose gene block is not yet initialised gets its home area and new-creature values.
void PemuSlotFirstValues(PemuSlot* slot);
// A new creature from a slot (or a brand-new child without one); null when refused.
Task* CreatePemu(PemuSlot* slot, s32 copy, const void* summary, const f32* position, s32 yaw);
void PemuExec(Task* task);
// The body's part of a creature's frame after its mind: motion, emotion ball, face, shape, the
// held item's point, movement, the frame count and the collision entry.
void PemuBodyStep(Task* task);
void PemuDisplay(Task* task);
void PemuDisplayBall(Task* task);
void PemuFree(Task* task);
void PemuReleaseSlot(Task* task);
void PemuMotionTableInit(Task* task);
// Form 3: copies the special model `index`'s motion table into the work record (zeroed, 0, when
// the data module does not hold it; 1 when copied).
s32 PemuFormMotionTableSet(Task* task, s32 index);
// Sets up the form 3 motion controller from the slot's `formModel` and blends it into entry 1.
void PemuFormMotionInit(Task* task);
// The special model `index`, or null when the data module does not hold it.
KZS_OBJECT* PemuFormModel(s32 index);
// Marks the creature's collision shape 1 (push bits 0x70) before a behaviour poses it; the shape
// or null.
ColliShape* PemuColliShape1Mark(Task* task);
ColliShape* PemuColliShape1Unmark(Task* task);
void PemuColliBodyOn(Task* task);
void PemuColliBodyOff(Task* task);
// The task of the first object touching shape `shape` of task with a shape of that tag, or null.
Task* ColliFirstHitOnShapeByTag(Task* task, s32 shape, u8 tag);
// Draws a ziv, runner or special model posed by a motion controller (blended while it blends).
void PemuSpecialModelDraw(const MotionCtrl* ctrl, KZS_OBJECT* model);
// A tree of the data module at the task's place and yaw with a garden area's texture list, posed
// by a motion at a frame (wrapped into the motion's length) or drawn as it stands without one.
void PemuPosedDraw(const TaskData1* d, KZS_OBJECT* tree, KZS_MOTION* motion, f32 frame,
                   KZS_TEXTURE_LIST* textures);
// Number of "PEMU" tasks created since start-up (a count for the garden's checks).
extern s32 PemuCreatedCount;

// Display row and kinds.
s32 PemuKindRow(Task* task);
s32 PemuIsHeroKind(Task* task);
s32 PemuIsDarkKind(Task* task);
s32 PemuAlignKind(Task* task);
s32 PemuStatEffective(Task* task, s32 index);
s32 PemuKnowsBit(Task* task, s32 bit);

// ---- Genes ----
// Gene block offsets (pairs of alleles, A then B).
enum : s32 {
    PEMU_GENE_BYTES = 164,
    PEMU_GENE_ZIV_COLOUR = 1, // 0..68, consumed by the new-creature values
    PEMU_GENE_STATS = 92,     // 8 pairs, 0..5
    PEMU_GENE_LIFE = 108,     // 0..9
    PEMU_GENE_AXIS_A = 110,   // signed
    PEMU_GENE_AXIS_B = 112,   // signed
    PEMU_GENE_ALIGNMENT = 114, // signed
    PEMU_GENE_PERSONALITY = 116, // 13 pairs, 0..4
    PEMU_GENE_TASTES = 142,      // 3 pairs, 0..5
    PEMU_GENE_COLOUR = 148,
    PEMU_GENE_COLOUR_FLAG = 150,
    PEMU_GENE_COLOUR2 = 152,
    PEMU_GENE_COLOUR2_FLAG = 154,
    PEMU_GENE_MIX_END = 156,
};
void PemuGenesNew(u8* genes);
// Clamps every allele to its range (blocks from a save or the link).
void PemuGenesClamp(u8* genes);
void PemuZivColourExpand(u8* genes, s32 code);
void PemuSlotNewInit(u8* genes, PemuSlot* slot);
void PemuNeedsInit(PemuSlot* slot);
void PemuGenesMix(const u8* a, const u8* b, u8* out);
void PemuGenesBreed(Task* a, Task* b, u8* out);
void PemuRebirth(PemuSlot* slot, u8* genes);
void PemuEvolveGeneStep(PemuSlot* slot, u8* genes);
void PemuGenesFromLinkA(u8* genes, const u8* record);
void PemuGenesFromLinkB(u8* genes, const u8* record);

// ---- Behaviour engine ----
void PemuBehaviorSet(Task* task, PemuBhvRoutine routine, s32 limit);
void PemuBehaviorAppend(Task* task, PemuBhvRoutine routine);
s32 PemuBehaviorAdvance(Task* task);
void PemuBehaviorResume(Task* task);
// The routine the queue runs now (null when none).
PemuBhvRoutine PemuBehaviorRunning(Task* task);
// ---- Food: fruit, drives and small animals ----
s32 PemuCheckFruit(Task* task);
s32 PemuBhvFruitApproach(Task* task);
s32 PemuBhvFruitSeek(Task* task);
s32 PemuBhvItemPickUp(Task* task);
s32 PemuBhvFruitEat(Task* task);
s32 PemuCheckAnimal(Task* task);
s32 PemuBhvAnimalApproach(Task* task);
s32 PemuBhvAnimalAbsorb(Task* task);
void PemuAbsorbGlitterExec(Task* task);
// The absorption of a held drive or small animal (its kind in the common record's byte 3).
void PemuAbsorb(Task* task, Task* object);
// ---- Seeds, planting and tree care ----
s32 PemuCheckSeed(Task* task);
s32 PemuBhvSeedApproach(Task* task);
s32 PemuBhvSeedHappy(Task* task);
s32 PemuBhvSeedCarry(Task* task);
s32 PemuBhvSeedPlant(Task* task);
s32 PemuBhvSoilPat(Task* task);
s32 PemuBhvPlantDone(Task* task);
void PemuCandTree(Task* task, f32* best);
s32 PemuBhvTreeApproach(Task* task);
void PemuAiReset(Task* task);
void PemuAiMain(Task* task);
s32 PemuInterruptChecks(Task* task);
void PemuFaceReset(Task* task);
void PemuEmoteSet(Task* task, s32 mark, s32 parameter);
void PemuMoveStep(Task* task);
// The movement step of garden objects that move as the creature does (eggs, drives, animals).
void PemuObjectMoveStep(Task* task);
// The race course strip between two rails (set by the race; null when none): rails of 16-byte
// points, segment i from point i to point i + 1, segments 0..lastSegment.
struct PemuStripPoint {
    u32 word;
    f32 x, y, z;
};
static_assert(sizeof(PemuStripPoint) == 16);
struct PemuStripCourse {
    const PemuStripPoint* left;
    const PemuStripPoint* right;
    s32 lastSegment;
};
extern const PemuStripCourse* PemuStripCourseCurrent;
s32 PemuRaceStripStep(Task* task);
s32 PemuBhvPause(Task* task);
s32 PemuBhvPauseThenIdle(Task* task);
void PemuThink(Task* task);
f32 PemuScoreRamp(f32 value, f32 threshold);
f32 PemuScoreRamp200(f32 value, f32 threshold);
f32 PemuScoreJitter(f32 score);
// The play wish of the field and toy candidates from need 4: 0 at or below threshold, else its
// ramp above threshold x 0.99, jittered; lifted adds 3000 to a need below 7000 first.
f32 PemuNeedFourScore(const PemuSlot* slot, f32 threshold, bool lifted);
// A uniform number in [0, 1) from the game's generator.
f32 PemuRand();
// The task's move record stands on the ground (false without a record).
bool PemuOnGround(Task* task);
// The length of a move record's velocity.
f32 PemuSpeed(const MoveWork* m);
// Blends the body motion to an entry of the creature motion table (nothing without a table).
void PemuMotionTo(Task* task, s32 entry, s32 frames);
// The motion with a face: PemuMotionTo, then the eyes and the mouth.
void PemuMotionFace(Task* task, s32 entry, s32 frames, s32 eyes, s32 mouth);
// A behaviour's first frame (state 0): the motion and the state 1; 1 on that frame.
bool PemuMotionOpen(Task* task, s32 entry, s32 frames);
// The same with the face set after the motion.
bool PemuPoseOpen(Task* task, s32 entry, s32 frames, s32 eyes, s32 mouth);

// ---- Perception ----
void PemuPerceptionInit(Task* task);
void PemuPerceptListReset(PemuPerceptList* list);
void PemuPerceptionUpdate(Task* task);
Task* PemuSeenPlayer(Task* task);
Task* PemuSeenToy(Task* task);
// The nearest entry of a perception list when it is nearer than `within` (null otherwise).
const PemuPerceptEntry* PemuNearestSeen(Task* task, s32 list, f32 within);
// 1 for a resting place: a category-4 object of kind 3 or 5.
s32 PemuIsRestPlace(const ALW_Entry* e);

// ---- Parameters and growth ----
void PemuLifeTimerSchedule();
void PemuLifeTimerReset();
void PemuLifeTimer(Task* task);
void PemuGrowthAdd(Task* task, f32 x);
void PemuAxisAAdd(Task* task, f32 x);
void PemuAxisBAdd(Task* task, f32 x);
void PemuAlignmentAdd(Task* task, f32 x);
s32 PemuLifeAdd(Task* task, s32 n);
void PemuAttachmentAdd(Task* task, s32 n, f32 x);
void PemuCharLikeAdd(Task* task, s32 n);
void PemuCharFearAdd(Task* task, s32 n);
void PemuCharMeet(Task* task);
s32 PemuCharIndex();
s32 PemuNeedGet(Task* task, s32 index);
s32 PemuNeedTickTake(Task* task);
void PemuStatGain(Task* task, s32 row, s32 tableKind, s32 last);
void PemuStatSnapshot(Task* task);

// ---- Idling, wandering, walking ----
s32 PemuBhvIdle(Task* task);
s32 PemuBhvWander(Task* task);
void PemuWalkStart(Task* task);
s32 PemuWalkStep(Task* task);
s32 PemuBhvCrawl(Task* task);
s32 PemuBhvWalkSlow(Task* task);
s32 PemuBhvWalkMid(Task* task);
s32 PemuBhvWalkFast(Task* task);
s32 PemuBhvStumble(Task* task);
s32 PemuBhvHop(Task* task);
s32 PemuBhvClimb(Task* task);
s32 PemuBhvGlide(Task* task);
s32 PemuBhvWanderCry(Task* task);
void PemuCandWanderCry(Task* task, f32* best);
// The boredom candidate and the act starters it picks from (1 when one started).
void PemuCandBored(Task* task, f32* best);
s32 PemuStartInstrument(Task* task);
s32 PemuStartDance(Task* task);
s32 PemuStartSong(Task* task);
s32 PemuKnownActStart(Task* task);
s32 PemuTrickStart(Task* task);
// ---- Performances: songs, dances, instruments and their audiences ----
s32 PemuBhvSong0(Task* task);
s32 PemuBhvSong1(Task* task);
s32 PemuBhvSong2(Task* task);
s32 PemuBhvSong3(Task* task);
s32 PemuBhvSong4(Task* task);
s32 PemuBhvSongFree(Task* task);
s32 PemuBhvSongTuneless(Task* task);
s32 PemuBhvDance0(Task* task);
s32 PemuBhvDance1(Task* task);
s32 PemuBhvDance2(Task* task);
s32 PemuBhvDance3(Task* task);
s32 PemuBhvDance4(Task* task);
s32 PemuBhvInstrumentA(Task* task);
s32 PemuBhvInstrumentB(Task* task);
s32 PemuBhvInstrumentC(Task* task);
s32 PemuBhvInstrumentD(Task* task);
s32 PemuBhvInstrumentE(Task* task);
s32 PemuBhvInstrumentG(Task* task);
s32 PemuBhvInstrumentH(Task* task);
s32 PemuBhvInstrumentI(Task* task);
s32 PemuBhvSongListen(Task* task);
s32 PemuBhvDanceWatchA(Task* task);
s32 PemuBhvDanceWatchB(Task* task);
s32 PemuBhvPlayAlong(Task* task);
s32 PemuBhvAnnoyed(Task* task);
void PemuCandMusicJoin(Task* task, f32* best);
void PemuCandDanceJoin(Task* task, f32* best);
void PemuCandSongJoin(Task* task, f32* best);
void PemuCandSongAnnoyed(Task* task, f32* best);
// The animal tricks, one per absorbed animal kind (some kinds teach none).
s32 PemuBhvTrickRoll(Task* task);
s32 PemuBhvTrickSideStep(Task* task);
s32 PemuBhvTrickLoopA(Task* task);
s32 PemuBhvTrickLoopB(Task* task);
s32 PemuBhvTrickSequence(Task* task);
s32 PemuBhvTrickForward(Task* task);
s32 PemuBhvTrickPlay(Task* task);
s32 PemuBhvTrickPlayEnd(Task* task);
s32 PemuBhvTrickShake(Task* task);
s32 PemuBhvTrickPose(Task* task);
s32 PemuBhvTrickGoLoop(Task* task);
s32 PemuBhvTrickLoopC(Task* task);
s32 PemuBhvTrickDig(Task* task);
s32 PemuBhvTrickRun(Task* task);
s32 PemuBhvTrickCall(Task* task);
s32 PemuBhvTrickSparkle(Task* task);
s32 PemuBhvTrickOnce(Task* task);
s32 PemuBhvTrickStand(Task* task);
// The trick routine of an animal kind (null when the kind teaches none or lies outside 0..20).
PemuBhvRoutine PemuTrickOf(s32 kind);
// Sitting down and standing up before a walk.
s32 PemuBhvSitDown(Task* task);
s32 PemuBhvStandUp(Task* task);
s32 PemuBhvTurnAroundA(Task* task);

// Shared by the behaviours: a whole number n..m; the follow-up words cleared; a winning
// candidate's routine set, its score the best; a push along the yaw while on the ground.
s32 PemuRandRange(s32 n, s32 m);
void PemuFollowUpClear(PemuWork* w);
void PemuCandWin(Task* task, PemuBhvRoutine routine, f32 score, f32* best);
void PemuPushAlongYaw(Task* task, f32 speed);
// ---- Moods: sleep, naps and rest, ailments, fright, crying, tantrums and joy ----
void PemuCandYawn(Task* task, f32* best);
void PemuCandGrumpy(Task* task, f32* best);
void PemuCandSleep(Task* task, f32* best);
void PemuCandNap(Task* task, f32* best);
void PemuCandRest(Task* task, f32* best);
void PemuCandAilment(Task* task, f32* best);
void PemuCandScared(Task* task, f32* best);
void PemuCandCry(Task* task, f32* best);
void PemuCandTantrum(Task* task, f32* best);
void PemuCandJoy(Task* task, f32* best);
s32 PemuBhvYawn(Task* task);
s32 PemuBhvGrumpy(Task* task);
s32 PemuBhvSleepStart(Task* task);
s32 PemuBhvSleepDeep(Task* task);
s32 PemuBhvSleepDoze(Task* task);
// One step of the sleep needs per need tick, the phase in bhvState2.
void PemuSleepNeedStep(Task* task);
// 1 when sleepiness is below 1000 and the sleep depth below 2000.
s32 PemuRested(Task* task);
s32 PemuBhvNap(Task* task);
s32 PemuBhvSleep(Task* task);
s32 PemuBhvGoToPlayer(Task* task);
s32 PemuBhvLookUpAtPlayer(Task* task);
s32 PemuBhvRest(Task* task);
// ---- Courtship and breeding ----
void PemuCandCourtship(Task* task, f32* best);
void PemuCandCourtshipJoin(Task* task, f32* best);
s32 PemuBhvCourtship(Task* task);
s32 PemuBhvCourtshipJoin(Task* task);
s32 PemuBhvAilment0(Task* task);
s32 PemuBhvAilment1(Task* task);
s32 PemuBhvAilment2(Task* task);
s32 PemuBhvAilment3(Task* task);
s32 PemuBhvAilment4(Task* task);
s32 PemuBhvAilment5(Task* task);
s32 PemuBhvScaredCry(Task* task);
s32 PemuBhvFlee(Task* task);
// A flee point into the movement goal; 0 (goal untouched) when there is none.
s32 PemuFleeGoalPick(Task* task);
s32 PemuBhvCryStart(Task* task);
s32 PemuBhvSulk(Task* task);
s32 PemuBhvCry(Task* task);
s32 PemuBhvWail(Task* task);
s32 PemuBhvTantrum(Task* task);
s32 PemuBhvJoy(Task* task);

// ---- The player: the call, greeting, seeking, pestering; held, stroked, struck, startled ----
s32 PemuCheckPlayerCall(Task* task);
s32 PemuBhvCallAnswer(Task* task);
s32 PemuBhvRunToPlayer(Task* task);
void PemuCandPlayerMood(Task* task, f32* best);
void PemuCandMischief(Task* task, f32* best);
s32 PemuBhvCheer(Task* task);
s32 PemuBhvMeetPlayer(Task* task);
s32 PemuBhvSulkAtPlayer(Task* task);
s32 PemuBhvSeekPlayer(Task* task);
s32 PemuBhvCuddle(Task* task);
s32 PemuBhvSnicker(Task* task);
s32 PemuBhvPester(Task* task);
s32 PemuBhvKickA(Task* task);
s32 PemuBhvKickB(Task* task);
s32 PemuBhvKickC(Task* task);
s32 PemuBhvKickD(Task* task);
s32 PemuCheckHeld(Task* task);
s32 PemuBhvHeldStart(Task* task);
s32 PemuBhvHeldHappy(Task* task);
s32 PemuBhvHeldCalm(Task* task);
s32 PemuBhvHeldDislike(Task* task);
s32 PemuBhvHeldSleepy(Task* task);
// The step every held reaction ends with: carried, it follows the player; let go, it stands,
// falls or is flung.
s32 PemuHeldStep(Task* task);
s32 PemuCheckPlayerHit(Task* task);
s32 PemuBhvKnockedDown(Task* task);
s32 PemuBhvDropped(Task* task);
s32 PemuCheckStroked(Task* task);
s32 PemuBhvStroked(Task* task);
s32 PemuCheckStartle(Task* task);
s32 PemuBhvStartled(Task* task);
// ---- The parameter pop-up ----
extern Task* PemuParamPopupCurrent;
void PemuParamPopupOpen(Task* task);
void PemuParamPopupOpenInGarden(Task* task);
void PemuParamPopupClose(Task* task);
// The creature is going: every pop-up that names it fades out without reading it again.
void PemuParamPopupForget(Task* task);
void PemuParamPopupCloseLater(Task* task);

// ---- Toys: the television and radio, and the creature with the toys ----
extern Task* AlTvTask;
extern Task* AlRadioTask;
// A place to watch the television or listen to the radio from: 10..13 before the set, within 40
// degrees of its front, at its height; 0 when the set does not stand.
s32 PemuTvSpot(KZS_VECTOR* out);
s32 PemuRadioSpot(KZS_VECTOR* out);
Task* TvCreate(const KZS_VECTOR* position);
Task* RadioCreate(const KZS_VECTOR* position);
// The neutral garden's surprise box (toy kind 8) and its task while it stands.
extern Task* AlBoxTask;
Task* BoxCreate(const KZS_VECTOR* position);
void AlBoxDisplay(Task* task);
// The garden's ball: its task, moving (faster than 0.4 while rolling) and in-water flags.
extern Task* AlBallTask;
extern s32 AlBallMoving;
extern s32 AlBallInWater;
Task* BallCreate(const KZS_VECTOR* position, const KZS_VECTOR* velocity);
// The held ball's frame: its holder's command 2 chews (a chew is 181 frames; the 256th ends the
// ball and tells the holder by command 4), command 3 or letting go rolls it. 1 when it ended.
s32 BallChewStep(Task* ball);
// This frame's roll of the ball (16-bit units; 0 when still, in hand or not a ball) and its axis.
s32 BallRollAngle(Task* ball, KZS_VECTOR* axis);
// Every roll of the ball so far (starts as the identity; null when not a ball).
const KZS_MATRIX* BallRollMatrix(Task* ball);
// The rocking horse: rocks 1800 frames when touched (tag 175) while its rider is paired with it.
Task* HorseCreate(const KZS_VECTOR* position);
// A soap bubble: drifts, slows, rises with a wobble and bursts after 1800 frames.
Task* ShabonCreate(const KZS_VECTOR* position, const KZS_VECTOR* velocity);
// A picture book in a reading creature's hands (its older book goes first); null when none.
// Its state: 0 opening, 1 open, 2 turning a page, 4 closing (it goes once shut).
Task* BookCreate(Task* pemu);
// A toy of a registry kind (2 television, 3 radio, 4 ball, 7 horse) at a place; kinds with no
// object and kinds outside 0..8 make nothing (the latter logged).
Task* GardenToyCreate(s32 kind, const KZS_VECTOR* position);
// The toys' models; null while the data module has none (the toy draws nothing).
enum : s32 {
    AL_TOY_MODEL_TV,
    AL_TOY_MODEL_TV_SCREEN,
    AL_TOY_MODEL_RADIO,
    AL_TOY_MODEL_HORSE,
    AL_TOY_MODEL_BALL_NEUTRAL, // then the hero and the dark garden's
    AL_TOY_MODEL_BALL_HERO,
    AL_TOY_MODEL_BALL_DARK,
    AL_TOY_MODEL_BOOK,
    AL_TOY_MODEL_PROP_330, // the props the play behaviours hold
    AL_TOY_MODEL_PROP_335,
    AL_TOY_MODEL_PROP_328,
    AL_TOY_MODEL_PROP_334,
    AL_TOY_MODEL_PROP_331,
    AL_TOY_MODEL_PROP_332,
    AL_TOY_MODEL_BUBBLE_WAND,
    AL_TOY_MODEL_BUBBLE_POT,
    AL_TOY_MODEL_COUNT,
};
KZS_OBJECT* AlToyModel(s32 which);
// The play behaviours by the creature's play skills (knownBits): one of the known ones starts
// (1), or nothing when it knows none (0). The garden's known acts are the same.
s32 PemuPlaySkillPick(Task* task);
s32 PemuBhvPlay330(Task* task);   // skill 1
s32 PemuBhvPropPlay(Task* task);  // skill 2
s32 PemuBhvReading(Task* task);   // skill 3
s32 PemuBhvPlay328(Task* task);   // skill 5
s32 PemuBhvPlay334(Task* task);   // skill 6
s32 PemuBhvPlay331(Task* task);   // skill 7
s32 PemuBhvPlay332(Task* task);   // skill 8
s32 PemuBhvBubbles(Task* task);   // skill 10
s32 PemuCheckBall(Task* task);
s32 PemuBhvBallChase(Task* task);
// The toys of garden 0..2 (neutral, hero, dark) by the record's toy flags.
void GardenToysPlace(s32 garden);
void PemuCandTv(Task* task, f32* best);
void PemuCandRadio(Task* task, f32* best);
void PemuCandToy(Task* task, f32* best);
s32 PemuBhvGoToTv(Task* task);
s32 PemuBhvGoToRadio(Task* task);
s32 PemuBhvWatchTv(Task* task);
s32 PemuBhvListenRadio(Task* task);
s32 PemuBhvGoShowOff(Task* task);
s32 PemuBhvGoRide(Task* task);
s32 PemuBhvRide(Task* task);
s32 PemuBhvJumpOff(Task* task);

// ---- The ziv ----
// The ziv's own record, kept in its work record.
struct PemuZivRecord {
    s32 zivKind;    // 0 ordinary, 1 laid (grows in), 2 rebirth, 3 item
    s32 moving;     // 1 while it moves (for counting shakes)
    s32 shakesLeft; // starts or stops of movement still needed
    s32 word3;
    f32 shakePhase; // frame in the shake or hatch pose
    s32 hatchTimer; // frames until it hatches by itself
    f32 size;       // overall scale, grows to 1
    f32 squash, squashSpeed;
    s32 colliDelay;   // frames before it collides
    s32 yawToPlayer;  // its yaw less player 1's while carried
    s32 shakesToHatch; // shakes of the hatching start still to go
};
static_assert(sizeof(PemuZivRecord) == 48);
enum : s32 { PEMU_ZIV_RECORD_AT = 384 }; // in the work record's spare room, after the face and ball
Task* PemuZivCreate(const u8* genes, PemuSlot* slot, s32 copy, const f32* position, s32 zivKind);
void PemuZivExec(Task* task);
void PemuZivDisplay(Task* task);
void PemuZivFree(Task* task);
PemuZivRecord* PemuZivOf(Task* task);
void PemuZivShakeCount(Task* task);

// ---- Cocoon, evolution, death and rebirth; hatching ----
void PemuCandCocoon(Task* task, f32* best);
void PemuCandDeath(Task* task, f32* best);
s32 PemuBhvEvolve(Task* task);
s32 PemuBhvDeath(Task* task);
// The grown kind by the axes, alignment and life so far; stored in the slot.
s32 PemuEvolveKindPick(Task* task);
s32 PemuRebirthAllowed(Task* task);
void PemuRebirthAsZiv(Task* task);
// The cocoon (model 0 evolution, 1 rebirth, 2 death): a child task of the creature.
void PemuCocoonSpawn(Task* task, s32 model);
void PemuCocoonOpen(Task* task);
void PemuCocoonExec(Task* task);
void PemuCocoonDisplay(Task* task);
void PemuCocoonDestroy(Task* task);
s32 PemuBhvHatchA(Task* task);
s32 PemuBhvHatchB(Task* task);
s32 PemuBhvHatchTumble(Task* task);

// ---- Swimming ----
// Interrupt check: 1 while the creature is in water (it starts swimming on the way in).
s32 PemuCheckWater(Task* task);
s32 PemuBhvSwimChoose(Task* task);
void PemuSwimGoalPick(Task* task);
void PemuSwimStep(Task* task);
void PemuSwimFloatStep(Task* task);
s32 PemuBhvSwimPaddle(Task* task);
s32 PemuBhvSwimBreast(Task* task);
s32 PemuBhvSwimCrawl(Task* task);
s32 PemuBhvSwimSide(Task* task);
s32 PemuBhvSwimFloat(Task* task);

// ---- Approach and take (fruit, drives and animals, headwear) ----
// One approach: the family's tag, the facing bound, whether a give-up count runs (and its
// sound), and the routine that follows the take.
struct PemuApproachSpec {
    u8 tag;
    s32 facing;
    bool giveUp;
    s32 giveUpSound;
    PemuBhvRoutine next;
};
// The check's start: an object of the tag touches the creature and nothing holds it: its place
// becomes the goal and the approach starts (1).
s32 PemuApproachStart(Task* task, u8 tag, PemuBhvRoutine approach);
// One frame of the approach: turn to the goal, then take the touching object (the spec's next
// routine follows) or give up.
s32 PemuApproachStep(Task* task, const PemuApproachSpec& s);

// ---- Headwear ----
s32 PemuCheckHeadwear(Task* task);
s32 PemuBhvHeadwearApproach(Task* task);
s32 PemuBhvHeadwearLook(Task* task);
s32 PemuBhvHeadwearPutOn(Task* task);
s32 PemuBhvHeadwearPutDown(Task* task);

// ---- Shared routines, holding and interaction fields ----
enum : u16 {
    PEMU_WATER_SWIMMING = 0x1,
    PEMU_WATER_IN = 0x4,
};
// Field tags of the creature code.
enum : s32 {
    AL_FIELD_ZIV_HIGHLIGHT = 150,
    AL_FIELD_DIG = 151,
    AL_FIELD_STARTLE = 162,
    AL_FIELD_MUSIC = 165,
    AL_FIELD_DANCE = 166,
    AL_FIELD_SONG = 167,
    AL_FIELD_SONG_TUNELESS = 168,
    AL_FIELD_COURTSHIP = 171,
    AL_FIELD_SHOW_OFF = 175,
    AL_FIELD_TELEVISION = 201,
    AL_FIELD_RADIO = 202,
};
// The garden's field debug switch: fields are drawn as spheres while it is on.
extern s32 FieldDebugSwitch;
Task* AlFieldCreate(s32 tag, const KZS_VECTOR* position, f32 radius, s32 lifetime);
Task* AlFieldAttach(s32 lifetime, const KZS_VECTOR* position, Task* creature, s32 tag, f32 radius);
void AlFieldExec(Task* task);
void AlFieldDisplay(Task* task);
void AlFieldDetach(Task* task);
// Keeps (on) or ends a field of the tag that moves with its owner, a child of any garden object
// (a playing radio's music).
void AlFieldFollowKeep(Task* owner, s32 tag, f32 radius, s32 on);
void PemuHoldTake(Task* item, Task* creature);
s32 PemuHeldPosUpdate(Task* creature);
s32 AlHeldFollow(Task* item);
// The posture class of the running motion: 0 standing, 1 seated, 2 and 3 lying.
s32 PemuPosture(Task* task);
// The body motion reached its end this step (no motion table counts as ended).
s32 PemuMotionEnded(Task* task);
// The play-once body motion has stopped (no motion table counts as stopped).
s32 PemuMotionStopped(Task* task);
// Plays a sound at the position of the task's common record (a creature's or a garden object's),
// at the volume, unless an area change is pending.
void PemuSoundVol(Task* task, s32 id, s32 volume);
// The same at volume 0.
void PemuSound(Task* task, s32 id);
s32 PemuBhvTurnToGoal(Task* task);
s32 PemuBhvWalkToGoal(Task* task);
s32 PemuBhvWalkToTarget(Task* task);
// The registry target becomes `target`; the queue walks to it, then runs a and b.
void PemuWalkToTargetThen(Task* task, Task* target, PemuBhvRoutine a, PemuBhvRoutine b);
// A new queue of the routines in order (the first without a frame limit).
void PemuBehaviorSetList(Task* task, std::initializer_list<PemuBhvRoutine> routines);
// The registry target becomes `target`; the creature stands up, notices it, then runs `then`.
void PemuNoticeThen(Task* task, Task* target, std::initializer_list<PemuBhvRoutine> then);
s32 PemuBhvNotice(Task* task);
s32 PemuBhvFaceTarget(Task* task);
s32 PemuBhvTurnAroundB(Task* task);
s32 PemuBhvTurnAroundC(Task* task);
s32 PemuBhvShowOff(Task* task);
// ---- The garden area map ----
enum : s32 {
    PEMU_AREA_COLUMNS = 32,
    PEMU_AREA_ROWS = 40,
    PEMU_AREA_REGIONS = 16, // lists 1-15 by region code (list 0 unused)
    PEMU_AREA_LIST_MAX = 512,
    PEMU_REGION_WALK = 1,
    PEMU_REGION_WATER = 9,
};
// The cells of one region: a count and (column, row) pairs.
struct PemuAreaRegionList {
    s32 count;
    s32 cells[PEMU_AREA_LIST_MAX][2];
};
static_assert(sizeof(PemuAreaRegionList) == 1025 * 4);
extern PemuAreaRegionList PemuAreaLists[PEMU_AREA_REGIONS];
// The cell lists of the current area (empty outside the three gardens).
void PemuAreaMapBuild();
// A random point (x and z; y untouched) in a random cell of the first n cells of a list; an
// empty list leaves the point as it is. Always 1.
s32 PemuAreaMapRandomPoint(const PemuAreaRegionList* list, KZS_VECTOR* out, s32 n);
// The same over a region's whole list; 0 (point untouched) when the region has no cells.
s32 PemuAreaMapRegion(s32 region, KZS_VECTOR* out);
// The region code of the cell under a point (0 outside the gardens and outside the lookup).
s32 PemuAreaMapRegionAt(const KZS_VECTOR* point);

// ---- Care in the kindergarten ----
// The diagnosis code of the first negative ailment byte (slot bytes 346..351 give codes 3, 0,
// 4, 2, 5, 1), which is healed (set to 100); -1 when none is negative.
s32 PemuDiagnose(Task* task);
// The same code without healing (-1 none).
s32 PemuAilmentFind(const PemuSlot* slot);
// Writes up to seven name characters (the name's 0 ends them) into the slot, the rest cleared;
// queues the naming achievement.
void PemuNameSet(Task* task, const u8* name);
// The character code from the personality bytes (-1 none).
s32 PemuMoodCode(const PemuSlot* slot);
// The message of the grade band of slot byte 343 (43, 45, 47; -1 none).
s32 PemuGradeBand(const PemuSlot* slot);
// The side of a grown kind within its group of three (0, 1, 2).
s32 PemuKindSide(s32 kind);
