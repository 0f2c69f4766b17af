// Capturing bullet: a slow energy capsule that, touching a player (its body or an attack object
// of the player's), becomes a bubble enclosing that player in its captured action; it bursts
// into eight fading fragments once the player has broken free. Anything else, or land, pops it.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_CHUNK_MODEL;

// Actions of the capsule.
enum : u8 { CAPT_FLYING = 0, CAPT_HOLDING = 1, CAPT_POPPING = 2, CAPT_DONE = 3 };
enum : s32 {
    CAPT_REQUEST = 22,       // the request a caught player receives
    CAPT_PLAYER_ACTION = 38, // the captured action the player stays in
};
// Status bit the firer receives when its capsule catches a player.
enum : u16 { CAPT_FIRER_CAUGHT = 0x400 };

// A fragment's record (in the task's 16-byte record slot).
struct CaptPiece {
    KZS_VECTOR pos;
    KZS_VECTOR vel;
    f32 scale;
    f32 alpha; // alpha offset, 1.0 down to -1.0
};
static_assert(sizeof(CaptPiece) == 32);

extern KZS_TEXTURE_LIST CaptTexList;
extern Task* CaptTexHolder;
// Flying capsule, holding bubble, popping sphere, fragment.
// From the data module by name; null when it is missing.
KZS_CHUNK_MODEL* CaptModel(s32 i);

// Fires a capsule (a child of parent when given).
void EnemyCaptureBulletCreate(Task* parent, const KZS_VECTOR* position, const KZS_VECTOR* velocity);
// Loads "E_CAPTEX" with its holder unless the holder exists.
void CaptureTexturesLoad();
void EnemyCaptureBulletExec(Task* task);
void EnemyCaptureBulletDisp(Task* task);
// Eight fragments from the point, thrown around the rotation.
void CapturePiecesSpawn(const KZS_VECTOR* point, const KZS_ANGLE* rotation);
void CapturePieceExec(Task* task);
void CapturePieceDisp(Task* task);
