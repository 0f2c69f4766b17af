// Stage clear, end poses and the choice of what follows: a player clears the stage, the result
// screens decide a match and put the players into their end poses with a voice line and a
// camera motion, an object ends the stage for an in-place restart; when play has ended with
// code 1 the next state and stage are chosen (next round, the garden, the final chain).
#pragma once
#include "src/gametypes.h"

struct KZS_MOTION;

// The round stages of two-player matches by BattleKind 1-4: [kind - 1][column][round]; column 0
// for Player1Char 0 and 1, 1 for 4 and 5; 0 marks an empty slot.
extern const s32 RoundStageTable[4][2][3];

// Chooses what follows the end of play (StageEndCode 1): StageLoopState and NextStageNumber.
void NextStageChoose();
// Player i has cleared the stage (a second clear, or one after a loss, does nothing).
void StageClearByPlayer(s32 player);
// An object ends the stage for an in-place restart (code 7); the camera of screen s freezes.
void StageEndKeep(s32 screen);
// The match or battle is decided for player i: end poses, voice line and camera motion; i above
// 1 is a draw (BattleEndPose). Nothing on stage 70.
void StageLostByPlayer(s32 player);
void BattleEndPose();
// The voice clip of player i's end pose (-1 none).
s32 EndPoseVoiceClip(s32 player);
// The camera motion of an end pose for a base character kind and character id (null none).
const KZS_MOTION* EndPoseCameraMotion(s32 kind, s32 charId);
// Freezes the camera of screen s: FIX2 one level above the top (when below 16), adjust reset.
void CameraFreezeTop(s32 screen);
