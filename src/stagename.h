// Stage name card ("StageNameDisplayExecutor"): the stage's title picture sliding in with its
// decorating pieces, the mission window under it, and the end code that lets play start.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;

extern KZS_TEXTURE_LIST* StageTitleTex;   // "stg_titleNN", while a card runs
extern KZS_TEXTURE_LIST* MissionTexList;  // "MISSIONTEX_<code>": bg, w0, w1, numall, kazari0
extern KZS_TEXTURE_LIST* MissionTexList2; // "MISSIONTEX_<code>2"

// The title digits of a stage into out (3 bytes), 1; 0 when the stage has no card.
s32 StageTitleDigits(s32 stage, s32 player1Char, char* out);
// The two-letter mission code of the play and character.
const char* MissionCode(s32 twoPlayers, s32 player1Char, s32 stage);
// 1 when a card was started (it sets StageEndCode 6 when play may start), 0 without a card.
s32 StageNameShow();
void StageNameExec(Task* task);
void StageNameDisplay(Task* task);
void StageNameEnd(Task* task);
