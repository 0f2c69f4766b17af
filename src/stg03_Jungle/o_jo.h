// Stage 3's jungle scenery (also placed by stage 19): the solid rock and root formations JO and
// JO_FAR (three variants) and the fallen trunk TOBOKU, TOBOKU_FAR, registered as dynamic land so
// that players stand on them; the plants JP, JP_FAR (one of 18 models, no collision) and the
// scalable tree TESTWOOD. The _FAR kinds cull at a fixed distance instead of the SET status's.
#pragma once
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_OBJECT;
struct KZS_MATRIX;
struct KZS_TEXTURE_LIST;

enum : s32 { JP_VARIANTS = 18, JO_VARIANTS = 3 };
enum : u16 { DYNLAND_NEAR = 0x100 };

void JoCreate(Task* task);       // "JO "
void JoFarCreate(Task* task);    // "JO_FAR"
void JoExec(Task* task);
void JoFarExec(Task* task);      // also stage 4's far rock
void JoDisplay(Task* task);      // variants 0 and 1 (with the 0x2400 draw flags)
void JoDisplayPlain(Task* task); // variant 2
void TobokuCreate(Task* task);    // "TOBOKU "
void TobokuFarCreate(Task* task); // "TOBOKU_FAR"
void TobokuDisplay(Task* task);
// The trunk's creation with its display routine and land node template (stage 4 has its own):
// cull (810 when far, else the status distance), land registration, the dynamic land exec and
// destructor.
void TobokuSetup(Task* task, bool far, TaskRoutine display, const KZS_OBJECT* land);
// The dynamic land exec (cull, near test) and destructor (registration and slot given back),
// shared with stage 4.
void DynLandExec(Task* task);
// The near flag (DYNLAND_NEAR) while a player is within the land model's radius + margin of its
// centre, turned with the object (translate, rotate Z, Y, X).
void JungleLandNear(Task* task, f32 margin);
// A land slot filled from the land node template at the object's place and angles, registered as
// dynamic land with flags and the size class of classRadius, kept in the task's TaskWork64 slot
// (given back by LandSlotDestroy); null without a template or when no slot is left (the object
// stands without collision).
KZS_OBJECT* JungleLandRegister(Task* task, const KZS_OBJECT* land, u32 flags, f32 classRadius);
// translate(position), then the object's angles Z, Y, X (zyx) or Z, X, Y; zero angles skipped.
void JunglePlacedMatrix(const TaskData1* d, KZS_MATRIX* m, bool zyx);
// The matrix pushed with the texture list set, at the object turned by its y angle (not at 0);
// false without data, without the list's textures or without room on the stack.
bool JunglePushTurned(const TaskData1* d, KZS_TEXTURE_LIST* tex);
void JpCreate(Task* task);    // "JP "
void JpFarCreate(Task* task); // "JP_FAR"
void JpDisplay(Task* task);
void TestWoodCreate(Task* task); // "TESTWOOD"
void TestWoodDisplay(Task* task);
// "TEST": a static tree model without collision.
void TestTreeCreate(Task* task);
void TestTreeDisplay(Task* task);
// The plant variant of a parameter: the non-negative remainder of its whole part by 18.
s32 JpVariant(f32 p1);
// The rock variant of a parameter: min(whole part & 0xFF, 2).
s32 JoVariant(f32 p1);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* JoTextureLists[];
