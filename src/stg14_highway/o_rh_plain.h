// The highway's plain furniture: the toll gate "TOLLGATE" (dynamic land with six sphere shapes),
// the fork sign "FORKED" (three shapes) and the panel "PANEL" (no collision). Their models and
// the toll gate's land model are stage data; until they come the toll gate stands on a built-in
// block and nothing is drawn.
#pragma once

struct Task;

void Stg14TollGateCreate(Task* task);
void Stg14ForkedCreate(Task* task);
void Stg14ForkedExec(Task* task);
void Stg14PanelCreate(Task* task);
