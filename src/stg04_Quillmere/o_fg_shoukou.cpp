// Stage 4's lifts (see o_fg_props.h): stage 3's lifts, still without speed.
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/stg04_Quillmere/o_fg_props.h"

void FgShoukouLiftCreate(Task* task) {
    ShoukouLiftSetup(task, 0, true);
}
void FgShoukouLiftKCreate(Task* task) {
    ShoukouLiftSetup(task, 1, true);
}
void FgShoukouLiftBoxCreate(Task* task) {
    ShoukouLiftSetup(task, 2, true);
}
