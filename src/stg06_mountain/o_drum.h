// DRMCN: the drum of stage 6 that breaks into pieces when a player attacks it or when a linked
// object announces its key (rotation z & 31), for 20 points once and the rebound of player 1.
// A broken drum is retired for the rest of the play.
#pragma once

struct Task;

// Its destructor is the drums' shared DrumDestroy (src/stg05_pumpkin/o_pp_drum.h).
void Stage6DrumCreate(Task* task);
void Stage6DrumExec(Task* task);
void Stage6DrumDisplay(Task* task);
// The drum's link word (its parameter 1 field): what the linked object of its key wrote.
void** DrumLinkWord(const Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* DrumTextureLists[];
