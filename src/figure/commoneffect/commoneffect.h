// Player effects: short-lived tasks that find their player again each frame through the
// per-player tables and end themselves. This folder offers the effect-texture holders of the
// hero-type characters, the effect-task creators and the player-point queries they share, and
// one file per family: bubbles, dust and lines, walker shots, walker battle attacks, hero-type
// balls and sparks, ribbons and flashes, special-move models, glows and rings, bolts.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/task.h"

struct KZS_OBJECT;
struct PlayerWork;

// ---- Effect textures ----
enum { EFF_TEX_COUNT = 39 };
enum : s32 {
    EFFTEX_TARVO = 0, // the hero (character id 0)
    EFFTEX_DRAVIK,    // the rival (character id 1)
    EFFTEX_LIRRA,     // the hero's two-player alternate (character id 8)
    EFFTEX_METAL,     // the rival's two-player alternate (character id 12)
    EFFTEX_LIST_COUNT,
};
// Entry indices every effect list shares.
enum : s32 {
    EFFTEX_BALL_A = 0,
    EFFTEX_BALL_B = 1,
    EFFTEX_DASH01 = 2,
    EFFTEX_CHARGE_STRIP = 25,
    EFFTEX_CHARGE_HEAD = 26,
    EFFTEX_FIRE01 = 27,
    EFFTEX_GLIGHT = 35,
};
extern KZS_TEXTURE_LIST EffTexListTarvo;
extern KZS_TEXTURE_LIST EffTexListDravik;
extern KZS_TEXTURE_LIST EffTexListLirra;
extern KZS_TEXTURE_LIST EffTexListMetalTarvo;
// The "ManTex" task that keeps each list loaded (by EFFTEX_*); null when none exists.
extern Task* EffTexHolder[EFFTEX_LIST_COUNT];
// The common player-effect list (shield ripples and sparks, invincibility, bubble, flames),
// filled with the stage's common textures.
enum : s32 { PLEFFTEX_BUBBLE = 28, PLEFFTEX_BARRIA_N08 = 7, PLEFFTEX_BARRIA_T10 = 17 };
extern KZS_TEXTURE_LIST PlayerEffTexList;
// The common player-effect list as the effects draw with it: bound by name to the textures of the
// stage's loaded texture tables (its "efftex_common"), again after a table is loaded or released.
KZS_TEXTURE_LIST* PlayerEffTex();
// Makes picture `entry` of the common player-effect list the current texture, only where the
// stage's tables gave that picture its texture: false, with no list made current, where they did
// not (the effect then draws nothing; each such picture is said once).
bool PlayerEffPictureSet(s32 entry);

// Load the archive into the list and create its holder, unless a holder exists.
void EffTexLoadTarvo();
void EffTexLoadDravik();
void EffTexLoadLirra();
void EffTexLoadMetalTarvo();
// Destructor of a holder: releases its list's textures and empties its slot.
void EffTexHolderFree(Task* task);

// ---- Effect tasks ----
// The 36-byte record most hero-type effects keep in the work16 slot.
struct EffectWork36 {
    u8 mode;
    s8 pl; // player the effect belongs to
    s16 count;
    KZS_VECTOR pos;
    KZS_OBJECT* model;
    KZS_TEXTURE_LIST texOne; // a one-entry texture list: entry pointer and count 1
    f32 size;                // uniform draw scale; the effect ends at 0 or less
    u32 spare;
};
static_assert(sizeof(EffectWork36) == 36);
static_assert(offsetof(EffectWork36, model) == 16 && offsetof(EffectWork36, size) == 28);

enum { TRAIL_VERTEX_MAX = 32 };
// The private record of a trail task: up to 32 world vertices.
struct EffectTrailRecord {
    KzWorldTexVertex v[TRAIL_VERTEX_MAX];
    u32 mode;
};
static_assert(sizeof(EffectTrailRecord) == 772);

inline EffectWork36* EffWork(Task* task) {
    return reinterpret_cast<EffectWork36*>(task->work16);
}

// A level-3 task "exec" with a zeroed 36-byte record; null when the task or record cannot be had.
Task* EffectTaskCreate(TaskRoutine exec);
// The same with the fire-spark step.
Task* EffectSparkTaskCreate();
// A level-3 task "exec" with a data1 record and a zeroed 772-byte trail record.
Task* EffectTrailTaskCreate(TaskRoutine exec);

// ---- Player points ----
// The centre of the player's first collision shape; out untouched without player or shapes.
void PlayerBodyCentre(s32 player, KZS_VECTOR* out);
// nodePos[4] for walkers, nodePos[6] for all others; out untouched without player.
void PlayerEffectPoint(s32 player, KZS_VECTOR* out);

// ---- Helpers the families share ----
// The player's record, or null when the number is out of range or the entry empty.
PlayerWork* EffPlayerWork(s32 player);
TaskData1* EffPlayerData1(s32 player);
// Entry n of the shared model table, null when out of range or empty.
KZS_OBJECT* EffModel(s32 number);
// The hero-type effect list of a player: Lirra's, the metal double's, the rival's or the hero's.
KZS_TEXTURE_LIST* EffTexListFor(const PlayerWork* pw);
// The ball model (stretch = 0) or stretch model (stretch = 1) of a hero-type player.
KZS_OBJECT* EffBallModelFor(const PlayerWork* pw, s32 stretch);
// One entry of a list as a one-entry list (count 0 when the entry does not exist).
void EffTexOneSet(KZS_TEXTURE_LIST* one, KZS_TEXTURE_LIST* list, s32 entry);
// Fog off for an effect's draw and back as it was found after it (the fog lock is respected).
void EffFogOff();
void EffFogRestore();
// Blend bits of the current texture state: additive, or back to normal.
void EffBlendAdd();
void EffBlendNormal();
// The effect ends: released at its next exec, its disp and disp2 draws cleared.
void EffEnd(Task* task);
// Upload the draw matrices and draw a model tree with the standard chunk-model callback.
void EffDrawModel(KZS_OBJECT* model);
// An effect's own texture list (a one-entry list of its record or of its draw) is bound only while
// it draws: EffListBind binds it and gives back the list bound before, EffListRestore binds that
// again, so no texture state keeps naming the record after the task is freed.
KZS_TEXTURE_LIST* EffListBind(KZS_TEXTURE_LIST* list);
void EffListRestore(KZS_TEXTURE_LIST* kept);
// GameRandom() / 32768.
f32 EffRandom();
// v scaled to unit length by the graphics library's normalisation.
KZS_VECTOR EffUnit(const KZS_VECTOR& v);
// A task of the level with a zeroed record of size bytes in its work16 slot and the null
// destructor; null, and nothing left behind, when either cannot be had.
Task* EffTaskWithRecord(s32 level, TaskRoutine exec, const char* name, u32 size);
// That record, as the effect's own record type.
template <class R> R* EffRecordOf(Task* task) {
    return reinterpret_cast<R*>(task->work16);
}
// The drift of the small sparks: the count goes up; until it reaches end the spark swells by
// 1.5 %, moves and slows by 5 %, at end it ends (exec released, disp2 cleared). 1 while it lives.
s32 EffSparkDrift(Task* task, s16* count, s16 end, f32* size, KZS_VECTOR* pos, KZS_VECTOR* vel);
// Jet flames: fade step and size by kind (rows for kinds 0, 1 and 3, then every other kind);
// kind 3 multiplies its size by the size argument.
struct EffJetKind {
    f32 fade, size, spread; // size := size + spread x random
};
// A jet of the player: a child with data1 of its task, or a level-3 task of that name without
// one; action = kind, index = player, scale = (alpha 1, fade, size), disp2 = display.
Task* EffJetNew(s32 player, TaskRoutine exec, TaskRoutine display, const char* name, s32 kind, f32 size,
                const EffJetKind* rows);
// The common step of a jet: culled without parent, ended when the stage is lost, freed once its
// alpha is spent, still while its player is held by a time stop; otherwise the alpha falls and
// the timer counts. 1 when it lives on and has stepped (the caller moves it).
s32 EffJetFade(Task* task);

// ---- Water bubbles ----
struct BubbleNode {
    f32 surfaceY; // water surface height taken at the bubble's birth
    KZS_VECTOR pos;
    KZS_VECTOR vel;
    s16 angle;  // sprite rotation
    s16 spin;   // rotation added each frame
    f32 squash; // sprite height against its width
    f32 radius;
    f32 maxRadius;
    BubbleNode* prev;
    BubbleNode* next;
};
static_assert(sizeof(BubbleNode) == 52);

// One parameter row; three rows a character.
struct BubbleParam {
    s32 baseChar;
    f32 unread[3];
    f32 pushOffset;    // push-out centre along the second body direction
    f32 dirScale;      // first body direction added to a new bubble's velocity
    f32 maxRadiusHigh; // largest possible maximum radius
    f32 maxRadiusLow;  // smallest possible maximum radius
    f32 squashRange;
    f32 drag;
    f32 rise;
    f32 velRange;
    f32 chance;    // chance per frame of a new bubble
    f32 spinRange; // degrees
    f32 growth;
    f32 wobbleChance;
    f32 wobble;
};
static_assert(sizeof(BubbleParam) == 68);
enum { BUBBLE_ROW_GROUPS = 5 };
extern const BubbleParam BubbleParamTable[BUBBLE_ROW_GROUPS * 3];

void ObjectMizuikiCreate(s32 player);
void ObjectMizuikiInit(Task* task);
void ObjectMizuikiExec(Task* task);
void ObjectMizuikiDisplay(Task* task);
void ObjectMizuikiFree(Task* task);
BubbleNode* BubbleSpawn(Task* task);
// The release direction, the release point and (when p2 is given) the push-out point.
void BubblePoints(Task* task, KZS_VECTOR* dir, KZS_VECTOR* p1, KZS_VECTOR* p2);

// ---- Dust, waves, gunfire flashes, speed lines ----
struct PowderRecord {
    u8 mode;
    s8 pl;
    s16 life; // frames left
    u32 colour;
    KZS_VECTOR pos;
    KZS_VECTOR vel;
};
static_assert(sizeof(PowderRecord) == 32);

struct WaveRecord {
    u8 mode; // 0 first wave, 1 second wave, 2 frozen
    s8 pl;
    s16 count; // frames lived
    u32 colour;
    f32 width;    // 0.7 to 1.2: scale of the splash model
    KZS_VECTOR a; // fixed edge points
    KZS_VECTOR b;
    KZS_VECTOR c; // moving edge points
    KZS_VECTOR d;
};
static_assert(sizeof(WaveRecord) == 60);

struct LineRecord {
    u8 mode;
    s8 pl;
    s16 life;
    u32 colour; // of the head end
    KZS_VECTOR head;
    KZS_VECTOR tail;
};
static_assert(sizeof(LineRecord) == 32);

void PowderSpawn(const KZS_VECTOR* baseVel, s32 count, const KZS_VECTOR* pos, s32 player);
// The shared effect exec: byte 3 of the common record counts up to 16, then the task retires.
void EffectAgeStep(Task* task);
void WaveSpawn(s32 player);
void GunfireSpawn(const KZS_VECTOR* dir, const KZS_VECTOR* pos);
void GunfireSpawnSmall(const KZS_VECTOR* dir, const KZS_VECTOR* pos);
void GunfireSpawnBurst(const KZS_VECTOR* pos);
void LineEffectSpawn(s32 player, s32 count, const KZS_VECTOR* pos, const KZS_VECTOR* vel);
void PowderExec(Task* task);
void PowderDisplay(Task* task);
void WaveExec(Task* task);
void WaveDisplay(Task* task);
void GunfireExec(Task* task);
void GunfireDisplay(Task* task);
void LineExec(Task* task);
void LineDisplay(Task* task);

// ---- Walker shots, aim line, smoke, jet flames, sparks ----
// A bullet (a child of the parent, or a level-3 task without one) and its muzzle flash.
void WalkerBulletSpawn(Task* parent, const KZS_VECTOR* vel, const KZS_VECTOR* muzzle);
void WalkerBazookaSpawn(Task* parent, const KZS_VECTOR* muzzle, const KZS_VECTOR* vel);
void WalkerBulletExec(Task* task);
void WalkerBazookaExec(Task* task);
void WalkerBulletDisplay(Task* task);
void WalkerBazookaDisplay(Task* task);
void WalkerAimLineSpawn(Task* walker, const KZS_VECTOR* start, const KZS_VECTOR* end);
void WalkerBlastSmoke(s32 player, const KZS_VECTOR* dir, const KZS_VECTOR* pos);
void WalkerShotSmoke(const KZS_VECTOR* pos, s32 player, const KZS_VECTOR* dir);
void WalkerSmokePuff(const KZS_VECTOR* pos, s32 player, const KZS_VECTOR* vel);
void WalkerLandingDust(const TaskData1* walker, s32 player, const KZS_VECTOR* point);
void WalkerHoverSmoke(const KZS_VECTOR* pos, s32 player, const KZS_VECTOR* dir);
void WalkerJetSpawn(const KZS_VECTOR* pos, s32 player, s32 kind, const KZS_VECTOR* vel, f32 size);
void WalkerSparkSpawn(const KZS_VECTOR* pos, s32 player);

// ---- Walker battle attacks ----
// An effect task with data1 and a 36-byte record: a child of the parent, or a level-3 "exec".
Task* WalkerEffTaskChild(Task* parent, TaskRoutine exec);
void LaserTrailSpawn(const KZS_VECTOR* end, const KZS_VECTOR* start, s32 player);
void LaserTrailExec(Task* task);
void LaserTrailDisplay(Task* task);
void HomingLaserFan(const KZS_VECTOR* start, Task* parent, s32 target, const KZS_VECTOR* dir);
void HomingLaserExec(Task* task);
// 18 missiles (36 for character 14) that launch one a frame from the shooter's salvo points.
void MissileSalvo(Task* parent, s32 target);
void MissileLaunch(Task* task);
void MissileStep(Task* task);
void MissileStepArena(Task* task);
void LaserSparkSpawn(const KZS_VECTOR* pos, s32 player, const KZS_VECTOR* dir);
void LaserSparkExec(Task* task);
void LaserSparkDisplay(Task* task);
// The bright head of a walker's laser at pos: a camera-facing quad of size 0.5 of the player's
// walkTex, frame 3, or with the laser-blast upgrade (0x400000 or 0x100) frame 51 for the villain
// kind and 4 for the fox kind; drawn under the current fog and blend states; nothing without the
// walker or its textures.
void WalkerLaserHeadDraw(s32 player, const KZS_VECTOR* pos);
// A camera-facing quad of one frame of the player's walkTex at pos, of the given size and roll,
// drawn with the sprite flags under the current blend state, and under the current fog or with
// the fog off around it (fogOff); nothing without the walker or its textures.
void WalkerEffectQuad(s32 player, s32 frame, const KZS_VECTOR* pos, f32 size, KZS_ANGLE roll, u32 flags,
                      bool fogOff);
// The beam: the walker module makes it with WalkerEffTaskChild(null, BeamStep), puts the player
// in record byte 1 and calls BeamInit.
void BeamInit(Task* task);
void BeamStep(Task* task);
void BeamDisplay(Task* task);

// ---- Hero-type spin balls, dash afterimage, fire sparks ----
// Steps of the balls: shrink by 0.1, 0.2 or 0.3 a frame, or the three-frame step.
void SpinBallShrink01(Task* task);
void SpinBallShrink02(Task* task);
void SpinBallShrink03(Task* task);
void SpinBallThreeFrames(Task* task);
// Inits of balls made with EffectTaskCreate (pl set first), and ball B that makes itself.
void SpinBallA(Task* task);
void SpinBallB(s32 player);
void SpinBallC(Task* task);
void SpinBallD(Task* task, s32 player);
// A stretched copy of the player's stretch model along its move of the next frame.
void DashAfterimageSpawn(s32 player);
void DashAfterimageExec(Task* task);
void FireSparkSpawn(s32 player);
// ---- Hero-type ribbons, flashes, metal jets, upgrade shell ----
// A light ribbon that is a player attack while it grows.
void SpiralTrailSpawn(s32 player);
// The rising, widening ribbon without collision (made by the light-spin charge).
Task* SpiralTrailRiseSpawn(s32 player);
void SpiralTrailStep(Task* task);
void SpiralTrailStepRise(Task* task);
void SpiralTrailFade(Task* task);
void VendraControlFlashSpawn(s32 player);
// A flash burst at pos, or following player 1's effect point when pos is null.
void PlayerOneFlashSpawn(const KZS_VECTOR* pos);
void MetalJetSpawn(s32 player, s32 kind, f32 size);
void MetalJetExec(Task* task);
void MetalJetDisplay(Task* task);
void UpgradeShellDraw(s32 player);

// ---- Special-move models: wind-cutter blades, hearts, kiss, spears ----
void WindCutterSpawn(s32 player, s32 texOwner);
void WindCutterBlade(s32 player, s32 texOwner, KZS_ANGLE angle);
// A 120-frame generator that makes floor(120 x rate) rising hearts.
void StormHeartGenerator(s32 texOwner, s32 player, f32 rate);
void KissHeartSpawn(s32 player);
void VendraSpearFan(s32 texOwner, s32 player);
void VendraSpearSpawn(const KZS_ANGLE* angles, s32 texOwner, s32 player, s32 index);

// ---- Ectoplasm aura and black waves ----
// The black-wave generator's record, filled by the caller after BlackWaveGenerator.
struct BlackWaveRecord {
    u8 texOwner; // the treasure hunter whose effect textures draw the rings
    u8 pl;       // the player the generator lives with
    s16 waves;   // rings still to make
    s16 timer;
    s16 pad;
    u32 word;
    KZS_VECTOR pos;
};
static_assert(sizeof(BlackWaveRecord) == 24);

// A 60-frame emitter of glows round the player.
void EctoplasmAuraSpawn(s32 player);
void EctoplasmGlowSpawn(const KZS_VECTOR* vel, const KZS_VECTOR* pos);
// The generator task with a zeroed record (null when it cannot be made); a ring every 13 frames.
Task* BlackWaveGenerator();
void BlackWaveRing(Task* parent);

void FireSparkExec(Task* task);
void FireSparkDisplay(Task* task);

// ---- Thunder bolts and treasure-hunter sparks ----
// Where a bolt ends it calls the stage's flash hook (StageHitHook) with (point, 9.0, 32, 6.0).
// Five bolts from 100 above the victim to its nodePos[4].
void ThunderStrike(s32 victim);
void ThunderBolt(const KZS_VECTOR* from, const KZS_VECTOR* to, s32 life);
void ThunderBoltPink(const KZS_VECTOR* to, const KZS_VECTOR* from);
void ThunderBoltExec(Task* task);
// One spark (none in two-player play).
void HunterSparkSpawn(const KZS_VECTOR* pos, s32 player);

// Special-move screen veils. A quad in four vertex colours (top left, top right, bottom left,
// bottom right) over the player's half of the screen when half is set, else the whole width,
// with the blend value in the attribute word's top six bits.
void PlayerScreenVeil(s32 player, bool half, const u32 (&colours)[4], u32 blend);
// The same over the full screen's viewport, with the seconds of duration - frames left.
void PlayerVeilWithSeconds(s32 victim, s32 frames, s32 duration, bool half, const u32 (&colours)[4],
                           u32 blend);
// 1 when the victim of a freezing move newly pressed any button (0x306FE) this frame: the press
// word filled from the physical pad whether or not the player's pad is switched on, so the presses
// count while the move holds the victim's pad off.
bool VictimMashed(s32 victim);
