// The breakable pieces of the vault hall ("BOMBE"; Stg08Bombe*, beside stage 11's own bombe with
// its own pieces and model): the first strike of a player's attack bursts
// one for 20 points, for good.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 { BOMBE_POINTS = 20 };

void Stg08BombeCreate(Task* task);
void Stg08BombeExec(Task* task);
void Stg08BombeDisplay(Task* task);
