// Stage 0, the test stage: a plain land with sample and test objects of the other subsystems and
// the gravity cylinder, without music, background, fog or messenger. Reached only by the direct
// start of stage 0 (ZELVARO2_STAGE=0). It is the worked example of a stage module on the frame of
// src/stage_frame.h.
#pragma once
#include "src/gametypes.h"

struct SetObjList;

// The 59-entry object list.
extern SetObjList Stg00Objects;
// The SET data block of the running stage, or null.
extern void* Stg00SetBlock;

void Stg00Prolog();
void Stg00Init();
void Stg00Free();
