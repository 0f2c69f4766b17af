// Character model and motion files: packed files of numbered models or motions registered in
// two shared tables. A number belongs to the first loaded file that provides it.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct KZS_OBJECT;
struct KZS_MOTION;
struct PlayerMotionCtrl;

enum { PLAYER_MODEL_MAX = 532, PLAYER_MOTION_MAX = 300, PLAYER_MOTION_NODE_MAX = 111 };

struct PlayerModelSlot {
    s32 number;
    KZS_OBJECT* model;
};
static_assert(sizeof(PlayerModelSlot) == 8);

struct PlayerMotionSlot {
    s16 number;
    s16 nodeCount; // model nodes the motion animates
    KZS_MOTION* motion;
};
static_assert(sizeof(PlayerMotionSlot) == 8);

extern PlayerModelSlot PlayerModelTbl[PLAYER_MODEL_MAX];
extern PlayerMotionSlot PlayerMotionTbl[PLAYER_MOTION_MAX];

// Every slot to {its own index, empty}.
void PlayerFileTablesReset();
// Load, register and relocate a model file; null when it cannot be loaded.
void* PlayerModelFileLoad(const char* name);
void PlayerModelFileFree(void* block);
void* PlayerMotionFileLoad(const char* name);
void PlayerMotionFileFree(void* block);
// Frame count of the motion of a controller's entry; 0 when the entry or its motion is missing.
s32 PlayerMotionFrameCount(const PlayerMotionCtrl* ctrl, s32 entry);
