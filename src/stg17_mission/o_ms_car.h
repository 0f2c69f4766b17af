// Parked cars of the city street (CARKAZ). A car is a solid box that pushes the walkers out of
// itself; a strong enough hit (the classifier of the city stage's cars), an attack, or a walk into
// a never-push car crashes it: the car is gone for good and a knocked-away car
// "ObjectCarCrashExec" tumbles off, comes to rest on its roof and fades. A standing car casts a
// shadow volume made from the common eight-vertex box and, with the camera inside it, is drawn
// see-through. The knocked-away car is
// the city stage's record, display and shadow (src/stg13_brisvale/o_carcrash.h) run by this
// street's own frame, Stg17CarCrashExec, whose landing, bounce and stop rules are its own. Police and department-store cars carry beacons, and the
// police car a siren child (o_ms_light.h).
//
// Car TaskData1: index = CARMS_* bits; byte3 = frames since the set-up (up to 125); parameter 1
// non-zero = never push; parameter 2 = type (0: a random type 2..8 chosen at every spawn and
// written back). The Stg17CarWork rides in the TaskWork64 slot.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/stg13_brisvale/o_car.h"

struct Task;

enum : u8 {
    CARMS_NOPUSH = 0x01,
    CARMS_MADE = 0x04,   // set by the creation
    CARMS_UNSEEN = 0x10, // drawn by no screen this frame: neither solid nor crashable
    CARMS_RANDOM = 0x20,
    CARMS_HIDDEN = 0x80,
};
enum : u32 {
    CARMS_TYPE_NOPUSH = 0x2,
    CARMS_TYPE_PLAIN_SPIN = 0x4,
    CARMS_TYPE_LIST4 = 0x8,
    CARMS_TYPE_POLICE = 0x10,
    CARMS_TYPE_STORE = 0x20,
};

// 16 types indexed by (parameter 2 + 0.1) & 15; 9..15 repeat 2..8. Shapes: three spheres of the
// standing car, then the crashed car's sphere.
extern const CarKind CarTypeTable[16];
s32 CarTypeIndex(f32 parameter);

struct Stg17CarWork {
    f32 bodyOffset;
    f32 bodyLift;
    KZS_ANGLE tilt[3];
    u32 unseenScreens; // bit n: screen n did not draw the car this frame
    u32 spare[12];
};
static_assert(sizeof(Stg17CarWork) == 72);
Stg17CarWork* Stg17CarWorkOf(const Task* task);

// Frames after the set-up during which a car cannot crash.
inline constexpr s32 CARMS_CALM_FRAMES = 20;
inline constexpr s32 CARMS_POINTS = 20;

void Stg17CarCreate(Task* task);
void Stg17CarSetup(Task* task);
void Stg17CarExec(Task* task);
void Stg17CarDisplay(Task* task);
void Stg17CarFree(Task* task);
// The car's shadow volume for its drawn rotation: the common eight-vertex box's vertex list
// copied into a scratch list, each upper vertex (y above 0) taking in turn the car's outline
// corners (-w, 3.5, -l), (-w, 3.5, l), (w, 3.5, -l), (w, 3.5, l) turned by Ry Rx Rz, each lower
// one in turn the corner's far point (0.12 x + 70, -200, 0.12 z + 70); w and l are the type's
// shadow half sizes. The model over the scratch list (the box's strips), or null without the box.
struct KZS_CHUNK_MODEL;
KZS_CHUNK_MODEL* Stg17CarShadowVolume(const CarKind* kind, const KZS_ANGLE rot[3]);
// The knocked-away car's frame: smoke, life, ground probe every 4 frames, flight with wall
// bounces that kick the spins, landing on its support height (the car's corners and body turned
// into the floor's frame) with bounces 0.6 x the fall (at least 1.0 for a strong hit, else 0.38)
// upright and 0.15 (0.4 for the strongest hit) on its roof, steering onto its roof, a stop when
// it lies flat and still on its roof; solid while seen in the last 20 frames, gone 56 frames
// into its fade or after 20 frames unseen.
void Stg17CarCrashExec(Task* task);
// Its displays: the crash model (the type's wreck tree) while it flies, over the type's shadow
// volume, and fading; the special pass renders the crash model into its projected shadow texture.
void Stg17CarCrashDisplay(Task* task);
void Stg17CarCrashDisplayShade(Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg17CarTextureLists[];
