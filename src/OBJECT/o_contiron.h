// Stackable boxes: the iron container ("CONTIRON") that only a player with the character's
// object-breaking upgrade breaks open, and the pieces every breakable box shares with it: the
// drop step of a box whose support broke, the ground probe, the burst of dust, the panel pieces
// and the one-time animal of its contents byte. The wooden crate, the cage, the solid box and
// the Pemu container stand in files of their own and call these.
#pragma once
#include "src/Kzutil/kzmodel.h"

struct Task;
struct TaskData1;
struct ColliShape;
struct KZS_TEXTURE_LIST;

// The box states kept in the common record's index byte.
enum : u8 { CONT_INTACT = 0, CONT_BREAKING = 1, CONT_BROKEN = 2 };

// The SET flag that records a box's contents as decided (also across respawns).
inline constexpr u16 CONT_CONTENTS_DECIDED = 0x20;
// "No ground found yet" of the ground word.
inline constexpr f32 CONT_NO_GROUND = -1000000.0f;

// One kind of break-up piece: its model, texture list and how many fly.
struct ContPieceKind {
    KZS_TEXTURE_LIST* texList;
    KZS_CHUNK_MODEL* model;
    s32 count;
};

// The ground height under a box, kept as a float in its 16-byte record slot.
f32 ContGround(const Task* task);
void ContGroundSet(Task* task, f32 height);
// Common start of every box: state intact, no ground yet, no pending drop.
void ContStart(Task* task);
// The set-up of a plain box (unless it was culled: false): exec and display, unregistered when
// freed, the common start, its contents from angle z, the shape shared as a kind-4 record, and
// registered with the common objects.
bool ContainerCreate(Task* task, TaskRoutine exec, TaskRoutine disp, ColliShape* shape);
// While a drop is pending the box falls with a collision child held at its landing place; the
// step a drop ends raises dust when the box came to rest within 5 of its ground.
void StackedDropStep(Task* task, const ColliShape* shape);
// timer += 1, and every 32nd step until it is found the ground is probed from 5 above.
void ContGroundProbe(Task* task);
// Fourteen kind-D dust puffs in random directions from the point.
void ContDustBurst(const KZS_VECTOR* at);
// The break-up pieces of the kinds (three by default) around (x, y + 10, z); floor per the
// caller. Each flies at speedBase + speedRange x r (r random in 0..1).
void ContPiecesAdd(const TaskData1* d, const ContPieceKind* kinds, f32 floor, f32 speedBase = 0.7f,
                   f32 speedRange = 1.2f, s32 kindCount = 3);
// The floor of the pieces: none with noLand, else the ground, or the box's height without one.
f32 ContPieceFloor(const Task* task, bool noLand);
// The contents byte (high nibble chance in hundredths, 10 and up always; low nibble mod 3 the
// animal kind): decided once per SET entry, never without one.
void ContAnimalRelease(Task* task, u8 contents);
// The first hitter of this step's entries, from the last to the first, whose hit is an attack
// (and, with needUpgrade, who owns the object-breaking upgrade); null when none.
Task* ContAttacker(Task* task, bool needUpgrade);
// The break of a box by a hitter: the sound (class 1, volume 127, 80 steps) at soundAt, 14 dust
// puffs from 10 above the box, the breaking state and 20 points; a player hitter is stopped
// unless keepsSpeed(base character, action) says otherwise (null: always stopped), and with
// rumble a stopped player's pad rumbles (7 frames, strength 3).
void ContBreakStart(Task* task, Task* hitter, s32 se, const KZS_VECTOR* soundAt,
                    bool (*keepsSpeed)(s32 base, s32 action), bool rumble = false);
// The breaking state: the boxes above drop on its second step, the pieces fly on its fourth
// (never landing with bit 0 of rotation x, at the speeds of ContPiecesAdd) and the box is broken.
void ContBreakingStep(Task* task, const ContPieceKind* kinds, f32 speedBase = 0.7f, f32 speedRange = 1.2f,
                      s32 kindCount = 3);
// Gone for good: never respawns; a box without a SET entry frees itself.
void ContRetire(Task* task);

// What a plain box kind puts into ContainerFrame: its shared shape, whether only a hitter with
// the object-breaking upgrade breaks it, its break sound (heard soundLift above the box; 0 at its
// position), who keeps speed, its pieces and their speeds, and the upgrade test that sets the
// shape's bit 0x4000 after each step (null: the bit is left as it is). With
// breakingBitStopsEnlist a breaking box is enlisted only while that bit is off; pieceKinds is the
// number of rows pieces returns, and with stopRumble the player it stops gets a rumble.
struct ContainerRules {
    ColliShape* shape;
    bool needUpgrade;
    s32 se;
    f32 soundLift;
    bool (*keepsSpeed)(s32 base, s32 action);
    const ContPieceKind* (*pieces)(const TaskData1* d);
    f32 speedBase, speedRange;
    bool (*upgradeOn)();
    bool breakingBitStopsEnlist;
    s32 pieceKinds = 3;
    bool stopRumble = false;
};
// The exec of a plain box: culled, the drop step, then intact (broken open by the first
// attacker, else the ground probe and enlisted), breaking (the break-up step) or broken (its
// animal, then gone for good).
void ContainerFrame(Task* task, const ContainerRules& rules);

// The iron container's rules, for the stage copies that change only some of them.
const ContainerRules& ContIronRules();

void ContIronCreate(Task* task);
void ContIronExec(Task* task);
void ContIronDisplay(Task* task);
// The iron container's plain draw (with or without the dynamic point lights).
void ContIronDraw(Task* task, bool pointLights);
