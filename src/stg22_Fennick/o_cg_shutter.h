// Stage 22's SHUTTER: the shared door of stage 34's folder with stage 22's differences (three
// turned leaf shapes and no child wall, sounds at any distance and a silent close, a proximity
// box reaching in front of the door, a mode-1 door that also waits for a player within
// parameter 1 + 100, a see-through draw for every door between camera and player, a far view).
#pragma once

struct Task;

bool Stg22ShutterCanOpen(Task* task);
void Stg22ShutterCreate(Task* task);
void Stg22ShutterExec(Task* task);
void Stg22ShutterDraw(Task* task);
