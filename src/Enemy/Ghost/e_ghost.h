// Ghost E GHOST and the path ghost E PATHGHOST: floating ghosts with a soft, wobbling three-part
// body (deformable copies of program models), blinking eyes from three texture lists and a fade
// by the constant material colour. Seven ghost types share one routine: a circler that frightens
// a player who sees it, an invisible lurker, a chaser, a chaser that grabs and rides a player, a
// large ghost that takes three hits, a watcher and a decoy. The path ghost drifts along one of
// the path fliers' twelve paths with the small ghost's body.
#pragma once
#include <cstddef>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kztexture.h"
#include "src/deform.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_OBJECT;
struct KZS_MATRIX;

// Types (parameter 1).
enum : u8 {
    GHOST_CIRCLER = 0,
    GHOST_LURKER = 1,
    GHOST_CHASER = 2,
    GHOST_GRABBER = 3,
    GHOST_LARGE = 4,
    GHOST_WATCHER = 5,
    GHOST_DECOY = 6,
    GHOST_TYPE_COUNT = 7,
};

// Actions.
enum : u8 {
    GHOST_INIT = 0,
    GHOST_WANDER1 = 1,
    GHOST_CHASE = 2,
    GHOST_CIRCLE = 3,
    GHOST_LURK = 4,
    GHOST_FRIGHT = 5,
    GHOST_WANDER = 6,
    GHOST_GRAB_CHASE = 7,
    GHOST_HOLD = 8,
    GHOST_LET_GO = 9,
    GHOST_WATCH = 10,
    GHOST_LARGE1 = 11,
    GHOST_LARGE2 = 12,
    GHOST_LARGE3 = 13, // the last stage chases
    GHOST_DECOY_WAIT = 14,
    GHOST_FADED = 15, // faded out after a fright; idle until culled
    GHOST_FADE_AWAY = 16,
    GHOST_GONE = 17,
};

// Status bits of the common record.
enum : u16 { GHOST_AWAY = 0x1000, GHOST_SEES = 0x2000 };

// Player requests and action the ghosts post and test.
enum : s32 { GHOST_REQ_FRIGHT = 33, GHOST_FRIGHT_ARG = 80, GHOST_REQ_GRABBED = 22, GHOST_PLAYER_HELD = 38 };

// The parts record: three part slots laid out like the enemy motion player (only the requested
// entry and the object are used), then the parts' deformation works.
struct GhostPartsWork {
    EnemyMotion part[3];
    ModelDeform* deform[3];
};
static_assert(sizeof(GhostPartsWork) == 156);
static_assert(offsetof(GhostPartsWork, deform) == 144);

// Deformation settings of a part set.
struct GhostDeformSet {
    u8 mode;
    f32 damping;
    s32 phaseStep;
    s32 speed;
};

// The owner fields of EnemyWork the ghosts use.
inline constexpr EnemyOwnerField<&EnemyWork::word1> GhostCircleAngle{};
inline constexpr EnemyOwnerField<&EnemyWork::word4> GhostCircleSpeed{};
inline constexpr EnemyOwnerField<&EnemyWork::short72> GhostCountdown{};
// Fade alpha: 0 visible, -1 gone.
inline constexpr EnemyOwnerField<&EnemyWork::float172, 0> GhostAlpha{};

extern KZS_TEXTURE_LIST GhostTexList, GhostTexList2, GhostTexList3;
extern Task* GhostTexHolder;
// The small ghost's three parts (shared with the path ghost), with the data module's models.
KZS_OBJECT* GhostSmallPartSet();

// Object-list routine and exec of "E GHOST".
void EGhostExec(Task* task);
void EGhostInit(Task* task, TaskData1* data1);
void EGhostDraw(Task* task);
// The ghosts' see-through draw: under stage light 9 with the ghost's fade added to every
// material colour (while it is below 0), a matrix at the ghost's position for pose to turn and
// draw in; then no constant colour, the draw-control flags as they were and the stage's light.
void GhostDrawFaded(Task* task, void (*pose)(Task* task, KZS_MATRIX* m));
void EGhostDestructor(Task* task);
void EGhostScare(EnemyWork* work, TaskData1* data1);
void EGhostHoldPlayer(TaskData1* data1);
void EGhostDamage(Task* task, TaskData1* data1, EnemyWork* work);

// Shared with the path ghost: builds the parts of a set (three models, or one) into deformable
// copies linked into one tree (part 1 the child of part 0, part 2 the sibling of part 1); frees
// them; refreshes every part's requested entry and applies the deformations; draws the tree.
// A zeroed parts record; on failure the task retires and null is returned.
GhostPartsWork* GhostPartsNew(Task* task);
// Frees the parts and the record itself.
void GhostPartsDelete(GhostPartsWork* parts);
void GhostPartsBuild(GhostPartsWork* parts, KZS_OBJECT* models, s32 count, const GhostDeformSet& set);
void GhostPartsFree(GhostPartsWork* parts);
void GhostPartsApply(GhostPartsWork* parts, s8 req);
void GhostPartsDraw(GhostPartsWork* parts);
// Loads the three texture lists once per stage under one "ManTex" task.
void GhostTexturesLoad();
// The parts record of a ghost (its 16-byte record slot).
GhostPartsWork* GhostPartsOf(const Task* task);

// ---- E PATHGHOST ----
void EPathGhostExec(Task* task);
void EPathGhostInit(TaskData1* data1, Task* task);
void EPathGhostMove(EnemyWork* work, TaskData1* data1, Task* task);
void EPathGhostDraw(Task* task);
void EPathGhostDestructor(Task* task);
// The path ghost's parts record (kept in the task's last word).
GhostPartsWork* PathGhostPartsOf(const Task* task);
