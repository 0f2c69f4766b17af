// The mech-boss library that the three walker-fight bosses share: their stage modules' texture
// loader and arena rules, small helpers (debris rings, shape levels, bursts, hover steering,
// burner flames, quake, boss-point presets, engine roar), the pilot's voice lines, the cockpit
// weak point, the gun turret record, the gun cursor with its machine-gun fire, the homing
// missiles and the typed name title.
//
// Boss kinds index every per-boss table: 0 Brommik (stage 60), 1 Varkel (61), 2 Skavver (62).
#pragma once
#include "src/BossCommon/boss_shadow.h"
#include <cstddef>
#include <cstring>

#include "src/BossCommon/boss.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;
struct KzColourF;
struct DataExportCache;

enum : s32 { GROBO_BROMMIK = 0, GROBO_VARKEL = 1, GROBO_SKAVVER = 2, GROBO_KIND_COUNT = 3 };

// 16-bit angle of atan2(a, b) (radians x 10430.38, truncated).
s32 GroboAtan2(f32 a, f32 b);
// v turned about y by a (the convention of kzRotateY: (0, 0, 1) turns to (sin a, 0, cos a)).
KZS_VECTOR GroboRotY(const KZS_VECTOR& v, s32 a);
// Random float in 0..1.
f32 GroboRandom();

// ---- Stage modules (grobo_stage.cpp) ----
// Boss textures of a kind: "grobo_tex", "grobo_title_mojitex", the kind's title texture,
// "boss_pwguage_tex" (the gauge's list), "grobo_eff2_tex"; released in the same order.
void GroboTexLoad(s32 kind);
void GroboTexRelease(s32 kind);
extern KZS_TEXTURE_LIST GroboTex;
extern KZS_TEXTURE_LIST GroboTitleMojiTex;
extern KZS_TEXTURE_LIST GroboTitleTex[GROBO_KIND_COUNT];
extern KZS_TEXTURE_LIST GroboEff2Tex;
// "grobo_eff_tex" of the arenas' texture tables (the glow and shot sprites of the energy gun).
extern KZS_TEXTURE_LIST GroboEffTex;
// Player 1 kept in the box x -200..200, z -175..175 (Varkel, Skavver) or within 120 of the
// centre (Brommik).
void ArenaKeepInBox(Task* task);
void ArenaKeepInCircle(Task* task);
// Skavver's red screen tint, pulsing every 64 frames; its colour for a frame count.
void SkavverScreenTint(Task* task);
u32 SkavverTintColour(s32 frame);
// The three module routines and the creation routines their exec calls.
void BossBrommikInit();
void BossBrommikFree();
void BossVarkelInit();
void BossVarkelFree();
void BossSkavverInit();
void BossSkavverFree();
void BossGroboStart(Task* task);
Task* BrommikCreate(const KZS_VECTOR* position);
Task* VarkelCreate(const KZS_VECTOR* position);
Task* SkavverCreate(const KZS_VECTOR* position);
struct SetObjList;
extern SetObjList BrommikObjects;
extern SetObjList VarkelObjects;
extern SetObjList SkavverObjects;
extern void* GroboSetBlock;

// ---- Helpers (b_grobo_common.cpp) ----
struct GroboDebrisDesc {
    s8 count; // 4, 6, 8 or 16
    f32 radius;
    f32 size;
    KZS_VECTOR velocity; // local: x sideways, y up, z outward
};
struct GroboBurstDesc {
    u8 count; // points in the list
    s32 angles[3];
    KZS_VECTOR position;
};
// The angular step of a debris ring of count particles (0 for a count it does not take).
s32 GroboDebrisStep(s32 count);
void GroboDebrisRing(const GroboDebrisDesc* desc, const KZS_VECTOR* centre);
void GroboShapesMark(Task* task);
void GroboShapesSet(Task* task, const u8* levels);
void GroboExplosionBurst(const GroboBurstDesc* desc, const KZS_VECTOR* points);
s32 GroboPlaceIfLost(Task* task, const KZS_VECTOR* point);

// The hovering flight's own words of the movement work (in its owner words).
struct GroboFlight {
    s32 sway[3];      // sway phases
    f32 yawRate;      // degrees per frame
    f32 rollRate;
    f32 pitchRate;
    f32 previousQ;    // vx^2 + vz^2 of the previous frame
    f32 burnerScale;
    s32 spareCount;
};
static_assert(sizeof(GroboFlight) == 36);
GroboFlight* GroboFlightOf(Task* task);
// The hover steering toward the movement work's goal: yaw, roll and pitch rates with their gains
// and dampings; the library's own also advances the sway phases.
struct GroboSteerFactors {
    f32 rollGain, rollDamping, pitchGain, pitchDamping;
    bool sway;
};
void GroboSteerWith(Task* task, f32 gain, const GroboSteerFactors* factors);
void GroboSteer(Task* task, f32 gain);

enum : u8 { GROBO_FLAME_A = 1, GROBO_FLAME_B = 2 };
Task* GroboBurnCreate(Task* parent, const KZS_VECTOR* point, s32 type, const KZS_VECTOR* velocity);
void GroboBurnExec(Task* task);
void GroboQuake(const KZS_VECTOR* point);
void GroboBossPointWide();
void GroboBossPointClose();
extern Task* GroboRoarTask;
Task* GroboRoarCreate(Task* parent);
void GroboRoarFade();
void GroboRoarExec(Task* task);
// The common start of a boss part with its own work in the 64-byte slot (the cursor, a
// missile): the work set, no destructor, its display, its first action and kind 6; its data.
TaskData1* GroboPartStart(Task* part, void* work, TaskRoutine display, u8 action);
// The library's effect drawing manner around a sprite or glow: fog off, blend 0x21, the
// constant colour; everything back after.
void GroboEffectBegin(u32 colour);
void GroboEffectBeginColour(const KzColourF& colour);
void GroboEffectEnd();
// Two crossed strips (one flat, one standing, each 2 x halfWidth wide) from start along the
// heading and pitch of angles (x, y) for length, in the effect manner, shaded from the start's
// colour to the end's (ARGB).
void GroboCrossedStrips(const KZS_VECTOR* start, const s32* angles, f32 length, f32 halfWidth, u32 startColour,
                        u32 endColour);

// ---- Voice lines (b_grobo_adx.cpp) ----
struct GroboVoiceLine {
    s32 clip;
    s32 followUp; // -1 none
    s16 words[2]; // not read by the sequence
    u8 trigger;   // health at which the line may start; 10 at once
    u8 fill[3];
};
static_assert(sizeof(GroboVoiceLine) == 16);
extern const GroboVoiceLine GroboVoiceTable[GROBO_KIND_COUNT][3];
Task* GroboAdxCreate(s32 kind, f32* health);
void GroboAdxExec(Task* task);

// ---- Cockpit weak point (b_grobo_pit.cpp) ----
struct GroboPitDesc {
    u8 kind;
    KZS_VECTOR* position;
    s32* angles;
    f32 limit; // lockable within this horizontal distance of the centre
};
enum : u16 { GROBO_PIT_LOCKABLE = 0x100, GROBO_PIT_OFF = 0x4 };
Task* GroboPitCreate(Task* boss, const GroboPitDesc* desc);
void GroboPitHit(Task* pit);
void GroboPitRestore(Task* pit);
void GroboPitExec(Task* task);

// ---- Gun turret record (b_grobo_gun.cpp) ----
struct GroboGun {
    s32 current[3];
    s32 rest[3];
    s32 step[3];
    s32 maximum[3];
    s32 minimum[3];
    KZS_VECTOR* point; // the muzzle's world point
    u32 zero;
    KZS_OBJECT* node;
};
static_assert(sizeof(GroboGun) == 72);
static_assert(offsetof(GroboGun, point) == 60 && offsetof(GroboGun, node) == 68);
// One angle turned toward target by at most step (16-bit wrap-around), as an unsigned 16-bit value.
s32 GroboTurnStep(s32 current, s32 target, s32 step);
GroboGun* GroboGunCreate(KZS_OBJECT* node, KZS_VECTOR* point);
void GroboGunFree(GroboGun* gun);
void GroboGunSetLimits(GroboGun* gun, const s32* values);
void GroboGunTrack(const KZS_VECTOR* target, GroboGun* gun, const Task* owner, f32 range);
s32 GroboGunStep(GroboGun* gun);
void GroboGunAim(GroboGun* gun, const s32* angles);
void GroboGunRest(GroboGun* gun);

// ---- Gun cursor and machine-gun fire (b_grobo_cursor.cpp) ----
struct GroboCursorDesc {
    f32 reach;
    s32 turnStep;
    s32 unused2;
    s32 maxYaw;
    s32 maxPitch;
    s32 unused5;
    s32 minYaw;
    s32 unused7;
    KZS_VECTOR* gunPoint;
};
static_assert(sizeof(GroboCursorDesc) == 36);
struct GroboCursorWork {
    GroboCursorDesc desc;
    KZS_VECTOR* player;
    KZS_VECTOR* bossPos;
    s32* bossAngles;
    u32 spare[6];
};
static_assert(sizeof(GroboCursorWork) == 72);
enum : u8 { GROBO_CURSOR_HOME = 0, GROBO_CURSOR_TRACK = 1 };
struct GroboMarkerDesc {
    u8 kind;
    KZS_VECTOR* muzzle;
    KZS_VECTOR* target;
    KZS_VECTOR* bossVelocity;
};
Task* GroboCursorCreate(const GroboCursorDesc* desc, Task* boss);
GroboCursorWork* GroboCursorWorkOf(const Task* cursor);
void GroboCursorExec(Task* task);
// Player 1's hit test of the beam: height at most the gun's and within 10 of the line from the
// cursor's foot up to the gun.
bool GroboCursorBeamHits(const KZS_VECTOR* cursor, const KZS_VECTOR* gun, const KZS_VECTOR* player);
Task* GroboMarkerCreate(const GroboMarkerDesc* desc, Task* cursor);
void GroboMarkerExec(Task* task);
void GroboTracerExec(Task* task);
void GroboGunFireExecute(Task* task);
void GroboGroundFlashExec(Task* task);

// ---- Missiles (b_grobo_missile.cpp) ----
struct GroboMissileWork {
    KZS_VECTOR velocity;
    s32 yawOffset;
    KZS_VECTOR* launcher;
    s32* launcherAngles;
    f32 speed;
    f32 t;
    f32 step;
    KZS_VECTOR target;
    KZS_VECTOR curve[4];
    u32 spare[9];
};
static_assert(sizeof(GroboMissileWork) == 132);
enum : u8 { GROBO_MISSILE_LOADED = 0, GROBO_MISSILE_FLYING = 1 };
Task* GroboMissileCreate(Task* boss, KZS_VECTOR* launcher, s32* launcherAngles, f32 limit);
void GroboMissileLaunch(Task* missile, f32 x, f32 y, f32 z, s32 yawOffset, f32 speed);
GroboMissileWork* GroboMissileWorkOf(const Task* missile);
void GroboMissileExec(Task* task);
void BossGroboMSmokeCExec(Task* task);

// ---- Name title (b_grobo_title.cpp) ----
enum : u8 { GROBO_GLYPH_SPACE = 19, GROBO_GLYPH_END = 20 };
extern const u8 GroboGlyphWidth[20];
extern const u8* GroboTitleSequences[GROBO_KIND_COUNT];
Task* GroboTitleCreate(Task* boss, const KZS_VECTOR* point, s32 kind);
// The typing child starting a given sequence (tests and bosses with their own letters).
Task* GroboTitleCreateWith(Task* boss, const KZS_VECTOR* point, s32 kind, const u8* sequence);
void GroboTitleTypeExec(Task* task);
void GroboTitleBarExec(Task* task);
void GroboTitlePictureExec(Task* task);

// ---- 3D cursor (b_grobo_3dcur.cpp) ----
struct Grobo3DCursorWork {
    s32 spin[3];   // accumulated spin (not drawn)
    s32 angles[3]; // drawn angles
    s32 locked;    // 1 while an energy shot aimed at the cursor is under way
    s16 frames;    // counts to the next speed-up of the animation
    s16 pad;
    const KZS_VECTOR* target; // the chased point
    f32 maxStep;
    f32 animFrame; // 0 .. 3
    f32 animSpeed;
    KZS_VECTOR previous; // where the target stood a frame ago
    u32 spare[6];
};
static_assert(sizeof(Grobo3DCursorWork) == 84);
enum : u16 { GROBO_3DCUR_FIRE = 0x100, GROBO_3DCUR_HIDDEN = 0x200 };
// The cursor of the living boss's energy attack, null when none.
extern Task* Grobo3DCursorLive;
Task* Grobo3DCursorCreate(Task* boss, const KZS_VECTOR* target, f32 maxStep);
Grobo3DCursorWork* Grobo3DCursorWorkOf(const Task* cursor);
// 0 (and nothing done) while a shot is locked on the cursor; else hides it and answers 1.
s32 Grobo3DCursorHide(Task* cursor);
// Retires the cursor in the slot (when any), empties the slot and clears the live cursor.
void Grobo3DCursorRetire(Task** slot);
void Grobo3DCursorExec(Task* task);

// ---- Energy gun and energy bomb (b_grobo_egun.cpp) ----
// The gun follows a gun point of the boss with the boss's angles and holds a charging ball.
Task* GroboEGunCreate(Task* boss, KZS_VECTOR* gunPoint, s32* angles);
void GroboEGunReload(Task* gun);
// Shoots the loaded ball at the target: the cursor is marked locked until the bomb of the shot
// ends (while it is still the live cursor).
void GroboEGunFire(Task* gun, Task* cursor, const KZS_VECTOR* target);
// The shot on its own (the gun fires through it): from a point with angles toward a target.
Task* GroboEShotCreate(Task* parent, const KZS_VECTOR* from, const s32* angles, const KZS_VECTOR* target,
                       Task* cursor);
Task* GroboEBombCreate(const KZS_VECTOR* at, Task* cursor);
void GroboEGunExec(Task* task);
void GroboEBallExec(Task* task);
void GroboEHumExec(Task* task);
void GroboEGlowExec(Task* task);
void GroboEShotExec(Task* task);
void BossGroboEBeamCExec(Task* task);
void BossGroboEBombExec(Task* task);
void BossGroboETorusExec(Task* task);
void BossGroboEHasiraExec(Task* task);
// Draws a model of the boss data (nothing when absent) in the effect manner with the two extra
// render flags: at the point, turned about y, x, z by the angles (or not), scaled.
void GroboEffectModel(KZS_OBJECT* model, const KZS_VECTOR* at, const s32* angles, const KZS_VECTOR& scale,
                      const KzColourF& colour);

// ---- The body frame of the hovering mech bosses (grobo_body.cpp) ----
// One frame serves every mech boss body: creation with its turret records, cockpit and shapes,
// engine sounds, sway, the collision refresh, the node points captured while the model is drawn,
// the blinking display, the shadow pass and the end. Each boss gives it a table.
struct GroboNodes {
    KZS_VECTOR body, bodyLocal;  // body node: world and in the boss's own space
    KZS_VECTOR side[2], sideLocal[2];
    KZS_VECTOR gun[3];           // the gun nodes' origins (by the boss: gun, muzzle, cannon)
    KZS_VECTOR launcher[2][4];   // two launcher rows
    KZS_VECTOR burner[9];
};
extern GroboNodes GroboNodePoints[GROBO_KIND_COUNT];

enum : u8 { GROBO_NODE_BODY = 0, GROBO_NODE_SIDE_A = 1, GROBO_NODE_SIDE_B = 2 };
// The model nodes a body names (GroboBodyDesc::modelNode and rest, in this order): the body, the
// two sides, the three guns and the two launcher rows.
enum : s32 {
    GROBO_SLOT_BODY = 0,
    GROBO_SLOT_SIDE_A = 1,
    GROBO_SLOT_GUNS = 3,
    GROBO_SLOT_LAUNCHERS = 6,
    GROBO_SLOT_COUNT = 8
};
struct GroboShapeRow {
    u8 form;
    u8 state; // attack and defence levels as made (restored after a hit)
    u8 node;  // GROBO_NODE_*: the local point the centre is offset from
    u8 off;   // 1: made switched off
    KZS_VECTOR offset;
    f32 a, b, c;
    u32 attr; // collision attribute bits as made
};
// The engine-sound curve of a body: id 4 at volume base - slope x speed (not below floor) and
// pitch pitchSlope x speed + pitchBase (not above pitchMax); id 6 at volume 60 h + whine (not
// above 120) when above whineFloor.
struct GroboEngineCurve {
    f32 slope, floor, pitchSlope, pitchBase, pitchMax, whine, whineFloor;
};
struct GroboBodyDesc {
    s32 kind;
    const char* name; // the task's name
    TaskRoutine exec;
    const char* motionExport;
    const char* modelExport;
    const GroboShapeRow* shapes;
    s32 shapeCount;
    f32 gravity, health, pitLimit, pitRaise, bob;
    s32 guns;                 // turret records made (on gun nodes 0 and 2, or 0 and 1)
    s8 gunNode[2];            // index into GroboNodes::gun
    const s32* gunLimits[2];  // steps, maxima, minima (x, y, z)
    s8 modelNode[GROBO_SLOT_COUNT]; // depth-first node numbers of the slots (-1 none)
    KZS_VECTOR rest[GROBO_SLOT_COUNT]; // those nodes' origins in the boss's space when not drawn
    // Launchers (8: row 0, then row 1, on their row's node or, without one, the body node), then
    // burners (on the body node): offsets in the node's space (the model is turned a quarter).
    const KZS_VECTOR* bodyOffsets;
    s32 burners;
    GroboEngineCurve engine;
    bool swayLanded;          // the display sways even when landed
    s32 swaySign;             // the display's tilts: +1 the sway added, -1 taken off
    void (*steer)(Task* task, f32 gain);
    f32 shadowRange; // the range of the shadow's light
    // The frame step's tail after the state switch (GroboBodyFrameStep).
    const u8* endFlag; // while it is set the movement is not applied (null: always applied)
    u8 fallState;      // the state that falls through the floor (GROBO_NO_STATE: none)
    f32 floor;         // the height a boss moving down is held at
    f32 zLimit;        // z kept within -zLimit .. zLimit (0: not kept)
    void (*touchDown)(Task* task); // after the floor held a boss moving down (or null)
};
enum : u8 { GROBO_NO_STATE = 0xFF };
struct GroboBody {
    GroboGun* guns[2];
    Task* missiles[16]; // slot i = the i-th missile made
    Task* cursor3D;
    Task* cursor;
    Task* pit;
    Task* eGun;
    f32 lastDistance;
    s32 swayAngles[3];
    KZS_VECTOR pitPoint;
    BossShadow shadow;
    s32 xTarget;        // the nod's target x angle
    f32 motionScale;
    const GroboBodyDesc* desc;
};
static_assert(sizeof(GroboBody) == 212);
// Byte 1 of user0: missiles loaded or energy shots left; byte 2: passes left.
inline u32 GroboLoaded(const BossWork* b) {
    return (b->user0 >> 8) & 0xFF;
}
inline void GroboSetLoaded(BossWork* b, u32 n) {
    b->user0 = (b->user0 & ~0xFF00u) | ((n & 0xFF) << 8);
}
inline u32 GroboPasses(const BossWork* b) {
    return (b->user0 >> 16) & 0xFF;
}
inline void GroboSetPasses(BossWork* b, u32 n) {
    b->user0 = (b->user0 & ~0xFF0000u) | ((n & 0xFF) << 16);
}
Task* GroboBodyCreate(const GroboBodyDesc* desc, const KZS_VECTOR* position);
GroboBody* GroboBodyOf(const Task* task);
GroboNodes* GroboBodyNodes(const Task* task);
void GroboBodySounds(Task* task, bool quiet);
// Sway 1-3 of the phases: degrees on x, height, degrees on z (as angle units for 1 and 3).
void GroboBodySway(Task* task, s32* x, f32* y, s32* z);
void GroboBodySwayRefresh(Task* task);
void GroboBodyColliRefresh(Task* task, bool swayed, f32 zAdd);
void GroboBodyPitRestore(Task* task);
// The node points from the rest pose: all of them when no model is drawn or when all is asked (a
// boss not drawn yet), else those whose node the model lacks (the draw captures the others).
void GroboBodyNodesRest(Task* task, bool all = false);
// Every world node point moved up by dy (the boss was lifted after the draw).
void GroboBodyNodesShift(Task* task, f32 dy);
bool GroboBodyModelDrawn(const Task* task);
// The flight step: thrust along the heading, damping of x and z, the boss's steering, the lift.
void GroboBodyFlight(Task* task, f32 thrust, f32 damping, f32 gain);
// The shared parts of a body's frame step. Held: no body, time stopped, or a mini event playing
// (then only the motion steps): the states do not run. The blink: while hit (status 0x4) byte 3
// counts 0 .. period - 1 round.
bool GroboBodyHeld(Task* task);
// The tail every body's frame step runs after its state switch: the motion stepped, the movement
// applied unless the boss's end flag is set, z kept within its limit, the boss held at its floor
// while moving down (unless in its falling state) with its touch-down, then the node points the
// draw does not capture.
void GroboBodyFrameStep(Task* task);
void GroboBodyBlinkCount(TaskData1* d, u8 period);
// The intro's entry: the state (index, byte 3, timer 0), kind 6, full health, the body point and
// the cockpit at the boss's place, no missiles, cursors or energy gun, the motion entry at once.
void GroboBodyEnterIntro(Task* task, u8 state, s32 motion);
// The take-off's start: goal 40 up over z 0, the sway and burners at rest, the spare count 0,
// shape 8 (the take-off's attack shape) on, the engine roar, the crouch motion (entry 0).
void GroboBodyTakeOffStart(Task* task);
// Player 1 thrown from the boss: local speed (back, up, 0) turned by the angle, 60 frames.
void GroboBodyThrow(f32 back, f32 up, s32 angle);
// The body touch: player 1 thrown back (-1, 1) unless hit or player status 0x100 is as given.
void GroboBodyTouch(Task* task, bool playerFree);
void GroboBodyRetireWeapons(Task* task);
void GroboBodyReleaseChildren(Task* task);
// The missiles still loaded are retired; every slot emptied.
void GroboBodyUnload(Task* task);
// Twelve missiles made on the launcher points (rows and points in the launch order), loaded 12.
void GroboBodyLoad(Task* task, f32 limit);
// The last loaded missile launched at player 1 (an empty slot is counted, not launched); true
// when the count left is a multiple of four.
bool GroboBodyLaunchNext(Task* task);
// Sub-steps 2 and 3 of a volley, each when the timer reaches 0. At 2 the next missile: after
// every fourth 35 frames to sub-step 3, else 12 more. At 3, with none loaded, the hatch closes
// (sound 11, the boss's hatch motion entry, its hatch bit cleared) and sub-step 4 waits
// endFrames; else sub-step 1 starts the next four.
void GroboBodyVolleyStep(Task* task, s32 hatchMotion, u16 hatchBit, s16 endFrames);
// Sub-steps 2 and 3 of the energy attack: the shot, then one shot less; with shots left the gun
// reloads and sub-step 1 tracks for 300 frames, else sub-step 4 waits endFrames.
void GroboBodyEnergyShotStep(Task* task, GroboBody* w, s16 endFrames);
// The energy attack after its start: sub-step 1 tracks with the second gun (the body levelled by
// 0x80 a frame where `level`) until the timer reaches 0; 2 and 3 the shots; then the second gun
// steps with the 3D cursor hidden until the timer reaches 0: true in that frame, for the boss's
// own way out.
bool GroboBodyEnergyStep(Task* task, GroboBody* w, s16 endFrames, bool level);
// The start of a gun pass: the cursor from the gun point `gun` (reach 40, the gun's turn limits)
// with its fire marker at the boss's velocity, tracking at once; none when it could not be made.
void GroboBodyPassCursor(Task* task, GroboBody* w, KZS_VECTOR* gun);
// The far leg of a gunship pass toward +x (`plus`) or -x: the cursor homes once player 1 (at `p`)
// is behind the boss; past x = 200 the cursor goes, the first gun rests, one pass is counted off
// and the boss enters `turnState`. True when the pass is over.
bool GroboBodyPassFarLeg(Task* task, GroboBody* w, bool plus, const KZS_VECTOR& p, u8 turnState);
// During a pass: the boss-point camera's target moves back to player 1 (at `p`) while he stands
// on the ground within 100 of the boss across the floor.
void GroboBodyPassCamera(const Task* task, const KZS_VECTOR& p);
// The energy attack: the 3D cursor on player 1 (also the live cursor) and the gun at a point;
// tracking the cursor with a turret; the shot (with the cursor's fire request); the end.
void GroboBodyEnergyStart(Task* task, f32 maxStep, KZS_VECTOR* gunPoint);
void GroboBodyEnergyTrack(Task* task, GroboGun* gun);
void GroboBodyEnergyFire(Task* task);
void GroboBodyEnergyEnd(Task* task);
void GroboBodyDisplay(Task* task);
void GroboBodyShadePass(Task* task);
void GroboBodyDestroy(Task* task);
s32 GroboTurnToward(s32 value, s32 target, s32 step);
// The x and z angles turned toward level by 0x100.
void GroboLevel(TaskData1* d);
// The intro: the orbiting camera on the marker point (yaw = heading + yawAdd), the gauge, the
// title at a screen point, 450 frames, the pilot's voice; player 1 still at the centre.
void GroboBodyIntroStart(Task* task, s32 yawAdd, s32 sweep, const KZS_VECTOR* title);
// Its end: the boss-point camera, player 1's pad on, the title gone, the restart hint.
void GroboBodyIntroEnd(Task* task);
// The intro state, what differs per boss: the camera's yaw from the heading and its sweep, the
// title's screen point, and the state after the intro.
struct GroboIntroRules {
    s32 yawAdd, sweep;
    KZS_VECTOR title;
    u8 next;
};
// Index 0 starts the intro; when the timer reaches 0 it ends and the boss enters `next`; in
// between the pilot's call repeats from frame 116 to 419.
void GroboBodyIntroStep(Task* task, const GroboIntroRules& rules);
// Timer steps: "reaches 0" fires in the frame it was 1, "passes 0" in the frame it was 0.
bool GroboTimerReaches(TaskData1* d);
bool GroboTimerPasses(TaskData1* d);
// The hovering boss's velocity points to the arena centre along x.
bool GroboTowardCentre(const Task* task);
// The landed stomp may start its walk: player 1's bearing from the boss is more than 0x100 away
// from -0x4000 (straight toward -x); while he stands there the walk waits.
bool GroboStompMayWalk(Task* task);
// The walkers' stomp, what differs per boss.
struct GroboStompRules {
    void (*footsteps)(Task*);    // the step sounds while the walk motion (7) plays
    void (*enter)(Task*, u8);    // how the boss changes state
    u8 takeOff;                  // the state after the stomp
};
// The stomp: index 0 timer 120; 1 waits for GroboStompMayWalk, then motion 7; 2 footsteps and a
// turn to player 1 at 0x80 until the timer ends; 3 footsteps until the walk motion ends, then
// motion 6 and timer 40; 4 the take-off state at the timer's end.
void GroboStomp(Task* task, const GroboStompRules& rules);
// Height hold at 10: true once settled.
bool GroboHeightHold(Task* task);
// The nod: the x angle to its target by 0xE0, then (0x400 set) back to 0; true when done.
bool GroboNod(Task* task, s32* xTarget);
// Player 1's place (the centre when there is none).
KZS_VECTOR GroboPlayerPos();
void GroboSound(s32 id, s8 volume);
// The boss's motion: set an entry; the entry playing; held at its end; its end reached or held.
void GroboMotion(Task* task, s32 entry);
s32 GroboMotionNow(Task* task);
bool GroboMotionHeld(Task* task);
bool GroboMotionEnded(Task* task);
// A state change: action, and index, byte 3 and timer 0.
void GroboEnter(Task* task, u8 state);
void GroboAddSway(Task* task, s32 a, s32 b, s32 c);
// x and z velocity halved, 0 below 0.005.
void GroboHalveVelocity(Task* task);
void GroboDeathSound();

namespace grobo {
// A pointer kept in a 32-bit word of a task's data record (the cursor's and the title's links).
template <class T> T* PtrIn(const s32& word) {
    T* p;
    std::memcpy(&p, &word, sizeof(p));
    return p;
}
template <class T> void PtrSet(s32& word, T* p) {
    std::memcpy(&word, &p, sizeof(p));
}
} // namespace grobo
