// The wooden crate ("CONTWOOD"): a stackable crate that any attack breaks into dust and panels
// for 20 points, maybe freeing a small animal; the crates above it drop. On the stages 60 to 62
// crates near the camera are hidden but the one nearest the camera's target, drawn see-through.
#pragma once

struct Task;

void ContWoodCreate(Task* task);
void ContWoodExec(Task* task);
void ContWoodDisplay(Task* task);
void ContWoodNearDisplay(Task* task);
// The crate's plain draw (with or without the dynamic point lights).
void ContWoodDraw(Task* task, bool pointLights);
