// The wooden crate ("CONTWOOD"): a stackable crate that any attack breaks into dust and panels
// for 20 points, maybe freeing a small animal; the crates above it drop. On the stages 60 to 62
// crates near the camera are hidden but the one nearest the camera's target, drawn see-through.
#pragma once

#include "src/gametypes.h"

struct CameraView;
struct ContainerRules;

void ContWoodCreate(Task* task);
void ContWoodExec(Task* task);
void ContWoodDisplay(Task* task);
void ContWoodNearDisplay(Task* task);
// The crate's rules, for the stage copies that change only some of them.
const ContainerRules& ContWoodRules();
// The crate's plain draw (with or without the dynamic point lights).
void ContWoodDraw(Task* task, bool pointLights);
// Among the registered crates of this exec near the camera (squared distance below 900, or at
// most 900 with atLimit), the one nearest to the camera's target (the first one wins a tie);
// null when none.
const Task* CrateNearestToTarget(const CameraView* v, TaskRoutine exec, bool atLimit);
