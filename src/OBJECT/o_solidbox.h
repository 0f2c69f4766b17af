// The solid box ("SOLIDBOX"): an unbreakable stackable box that drops when a box below it breaks.
#pragma once

struct Task;

void SolidBoxCreate(Task* task);
void SolidBoxExec(Task* task);
void SolidBoxDisplay(Task* task);
