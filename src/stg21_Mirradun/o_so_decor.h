// Stage 21's remaining scenery: the pot "TSUBO" that bursts at the first attack and never comes
// back, the box "HAKO" that breaks down to a stump and stays broken, the grave, the two waving
// flags and the flag stand, and the ruined columns "PILLAR2", "PILLAR3" and the walkable
// "PILLAR4", and the fence and the wall corner (stage 23's rules and shapes,
// src/stg23_Ulmaro/o_ul_objects.h, with stage 21's own models).
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 {
    HAKO_WHOLE = 0,
    HAKO_BROKEN = 1,
    HATA_FRAMES = 90,
};

void Stg21TsuboCreate(Task* task);
void Stg21TsuboExec(Task* task);
void Stg21TsuboBurst(Task* task);
void HakoCreate(Task* task);
void HakoExec(Task* task);
void HakoBreak(Task* task);
void GraveCreate(Task* task);
void Stg21HataCreate(Task* task);
void Stg21Hata2Create(Task* task);
// A flag's cloth frame at game frame n.
s32 Stg21HataFrame(const Task* task, u32 n);
void HatadaiCreate(Task* task);
void Pillar2Create(Task* task);
void Pillar3Create(Task* task);
void Pillar4Create(Task* task);
void Pillar4Exec(Task* task);
void Stg21TsuboDraw(Task* task);
void HakoDraw(Task* task);
void GraveDraw(Task* task);
void Stg21HataDraw(Task* task);
void Stg21Hata2Draw(Task* task);
void HatadaiDraw(Task* task);
void Pillar2Draw(Task* task);
void Pillar3Draw(Task* task);
void Pillar4Draw(Task* task);
void Stg21CornerCreate(Task* task);
void Stg21CornerDraw(Task* task);
void Stg21FenceCreate(Task* task);
void Stg21FenceDraw(Task* task);
