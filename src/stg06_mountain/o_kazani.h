// KAZANI: a swarm of small flying creatures that wander inside a box around their SET position.
// Each member steers toward a target point, beats its wings in short bursts, banks into its
// turns and picks a new target when it gets within 70 or after a while. No collision; scenery.
// SET: position = centre, rotation y = heading of the swarm's frame, rotation x low byte =
// members - 1, P1..P3 = extent along the frame's x, y, z. Stage 3 has its own copy on the same
// records and steering, with its constants (src/stg03_Jungle/o_gf_kazani.h).
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct KZS_MESH_MODEL;

struct SwarmMember {
    KZS_VECTOR pos;
    KZS_VECTOR target;
    KZS_VECTOR vel;
    f32 speed;
    KZS_ANGLE ang[3]; // pitch, heading, bank
    s32 retarget;     // frames left before a new target
    s32 flap;         // frames left of the current wing burst
};
static_assert(sizeof(SwarmMember) == 60);

struct SwarmWork {
    SwarmMember* members;
    s32 count;
};
static_assert(sizeof(SwarmWork) == 8);

// The constants that set one swarm kind apart (kept in the task's TaskWork16 slot).
struct SwarmParams {
    f32 retargetGain, retargetGainRandom; // speed gain at a new target: base + r x random
    f32 startVelocity;                    // starting velocity components up to +-this
    f32 flapGain;                         // speed gain a frame during a wing burst
    f32 burstApproach;                    // a burst may start below this approach
    f32 dampXZ, dampY;                    // velocity damping outside a burst
    s32 pitchLimit;
    f32 bankRate; // fraction of the clamped bank difference taken a frame
    f32 bob, pitchWobble, rollWobble; // display: bob height, wobbles in degrees
};

extern const SwarmParams Stage6SwarmParams;

enum : s32 { SWARM_MAX_SPEED = 3 };

void SwarmCreate(Task* task); // stage 6's "KAZANI"
// The creation of a swarm of the kind; false while it must be tried again next frame.
bool SwarmCreateWith(Task* task, const SwarmParams* params);
void SwarmExec(Task* task);
void SwarmDisplay(Task* task);
// The swarm's members drawn with a texture list and a model (through the late list) turned about
// a pivot; a null model draws nothing.
void SwarmDisplayWith(Task* task, KZS_TEXTURE_LIST* tex, KZS_MESH_MODEL* model, const KZS_VECTOR& pivot);
// The same placing of each member in view (turned about the pivot, bobbing and wobbling by its
// phase), drawn by draw(ctx, phase) with the texture list current; nothing is drawn when the list
// holds no texture.
void SwarmDisplayEach(Task* task, KZS_TEXTURE_LIST* tex, const KZS_VECTOR& pivot,
                      void (*draw)(const void* ctx, KZS_ANGLE phase), const void* ctx);
void SwarmDestroy(Task* task);
void SwarmRetarget(Task* task, SwarmMember* m);
// One steering step of a member toward its target (sets its bank target).
void SwarmSteer(SwarmMember* m);
SwarmWork* SwarmWorkOf(const Task* task);
const SwarmParams* SwarmParamsOf(const Task* task);
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* KazaniTextureLists[];
