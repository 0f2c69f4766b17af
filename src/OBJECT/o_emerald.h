// Hunt pieces ("EMERALD", "EMERALD_F"): the hidden pieces of the treasure hunt. Each placed piece
// offers itself to the hunt manager as a candidate, asks until the manager has chosen, and then,
// chosen, shows itself, spins and waits for a player to touch it; unchosen pieces stay as
// invisible tasks. Pieces made by the hunt manager or by other objects, the pieces that move along
// a stage's paths and the found sign that rises over the finder are here too.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/task.h"

struct KZS_TEXTURE_LIST;

// Piece kinds: the high byte of the first rotation word, modulo the row count.
enum : s32 { EMERALD_KIND_COUNT = 11 };

// One row of the kind table.
struct EmeraldKindRow {
    s32 kind;
    const char* name;
    TaskRoutine start;
    TaskRoutine exec;
    TaskRoutine display;
    TaskRoutine destroy;
    s32 look; // 0-2
};
extern const EmeraldKindRow EmeraldKindTable[EMERALD_KIND_COUNT];

// The look of the pieces, restyled by the hunt stages. Per look: its model (null: the built-in
// piece, "object_emerald_piece" with a highlight overlay of three, "object_emerald_shine0"-"2",
// from the data module), its glow model drawn in a second pass (null: none) and its material
// colour (alpha 0: the model's own colours).
struct EmeraldLookRec {
    KZS_CHUNK_MODEL* model[3];
    KZS_CHUNK_MODEL* glow[3];
    KzColourF material[3];
    f32 bobAmplitude;
    s32 bobRate; // KZS_ANGLE per game frame, 0: no bob
    s32 spin;    // per frame
    KZS_TEXTURE_LIST* texList[3]; // per look, set before its own model is drawn (null: the current one)
};
extern EmeraldLookRec EmeraldLook;
// The look a stage copies back at its free.
extern const EmeraldLookRec EmeraldLookDefault;
// One look for all three kinds: the model, its glow model and its texture list, with the spin per
// frame and the bob (amplitude and rate); the material colours are left as they are.
void EmeraldLookSetAll(KZS_CHUNK_MODEL* model, KZS_CHUNK_MODEL* glow, KZS_TEXTURE_LIST* texList, s32 spin,
                       f32 bobAmplitude, s32 bobRate);

// A piece path: a closed polyline around the centre of its points' bounding box. The moving
// pieces take theirs from the stage's hunt routes (HuntPieceRoutes, src/player_hunt.h).
struct EmeraldPath {
    s16 flag; // 0 for a usable path
    s16 count;
    const KZS_VECTOR* points;
};
static_assert(sizeof(EmeraldPath) == 8);

struct EmeraldPathWork {
    KZS_VECTOR world;  // the piece's position
    KZS_VECTOR centre; // the path's centre
};

void EmeraldCreate(Task* task);
// A piece made by the hunt manager (kind and id of a hiding place at the position); null when it
// cannot be made.
Task* ObjectEmeraldCreate(const KZS_VECTOR* position, s32 kind, s32 id);
// A piece carried by another object (reported as kind 7); null when it cannot be made.
Task* EmeraldSpawnChild(Task* parent, const KZS_VECTOR* position, s32 id);
// The found sign over player 0 or 1; null when it cannot be made.
Task* EmeraldGetSignCreate(s32 player, s32 look);

s32 EmeraldContactAllowed(Task* task, s32 kind, s32 id);
s32 EmeraldUndergroundAllowed(s32 kind, s32 player);
// Walks the closed path from point *segment by distance (backward when negative); the point
// reached in *out; 1 when the walk wrapped past an end.
s32 EmeraldPathAdvance(const EmeraldPath* path, s32* segment, f32* fraction, f32 distance, KZS_VECTOR* out);
void EmeraldPathCentre(const EmeraldPath* path, KZS_VECTOR* out);

// Draws a piece's look at a position (bobbing by the look record), turned about z, x and y by
// the non-zero angles and scaled uniformly: fog off and stage light 4 for it, the look's material,
// its model (the built-in piece with the highlight band the view direction picks), then its glow.
void EmeraldDraw(const KZS_VECTOR* position, const KZS_ANGLE* angles, s32 look, f32 scale);
// The built-in piece under the current matrix: the base model, then the highlight overlay of the
// band of the view direction, tinted from clear toward white with alpha 224.
void EmeraldModelDraw();
// The highlight band (0-2) and its strength (0-1) for the view direction's x after the y is dropped.
void EmeraldHighlight(f32 viewX, s32* band, f32* strength);
// The glow pass's intensity at a game frame: rising 0.25 a frame over the first 5 of every 30.
f32 EmeraldGlowIntensity(u32 frame);

// The defaults of the stage's hunt hooks (HuntPieceTouchHook, HuntPieceFoundHook): a hunt piece
// at a point, the found sign of a player.
void HuntPieceCreate(const KZS_VECTOR* position, s32 kind, s32 id);
void HuntPieceSignCreate(s32 player, s32 look);
