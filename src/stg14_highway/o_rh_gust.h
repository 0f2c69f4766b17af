// The highway's gust sound source "SE_TOPPU": every object keeps the one gust sound running at its
// place (they share one owner key, so the sound follows the object that refreshed it last and
// stops 121 frames after the last refresh).
#pragma once

struct Task;

void GustSoundCreate(Task* task);
void GustSoundExec(Task* task);
