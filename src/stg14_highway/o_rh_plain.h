// The highway's plain furniture: the toll gate "TOLLGATE" (dynamic land with six sphere shapes),
// the fork sign "FORKED" (three shapes) and the panel "PANEL" (no collision). Each takes its model
// from the data module by name; the toll gate also its land template, without which it is not set
// up.
#pragma once

struct Task;

void Stg14TollGateCreate(Task* task);
void Stg14ForkedCreate(Task* task);
void Stg14PanelCreate(Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg14PlainTextureLists[];
