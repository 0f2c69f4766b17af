// The mech-boss library that the three walker-fight bosses share: their stage modules' texture
// loader and arena rules, small helpers (debris rings, shape levels, bursts, hover steering,
// burner flames, quake, boss-point presets, engine roar), the pilot's voice lines, the cockpit
// weak point, the gun turret record, the gun cursor with its machine-gun fire, the homing
// missiles and the typed name title.
//
// Boss kinds index every per-boss table: 0 Brommik (stage 60), 1 Varkel (61), 2 Skavver (62).
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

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
// The library's effect drawing manner around a sprite or glow: fog off, blend 0x21, the
// constant colour; everything back after.
void GroboEffectBegin(u32 colour);
void GroboEffectEnd();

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
