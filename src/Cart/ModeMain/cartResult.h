// How a kart race ends: the two-player result choice "cartResultExec" (winner sign, then retry or
// quit), the story course's time over "CartTimeOverExec" and its goal-in show, where the kart
// chases a vehicle ("CartLimousineExec") and catches it.
#pragma once
#include "src/gametypes.h"

struct Task;

// Result choice states (the task's action byte) and its selection (the fourth byte).
enum : u8 { KART_RESULT_SIGN = 0, KART_RESULT_CHOICE = 1, KART_RESULT_CHOSEN = 2 };
enum : u8 { KART_RESULT_RETRY = 0, KART_RESULT_QUIT = 1 };

// Created by the referee when a player kart decides a two-player race.
Task* KartResultChoiceCreate();
void cartResultExec(Task* task);
void KartResultChoiceDraw(Task* task);
void KartResultChoiceDestroy(Task* task);

void KartTimeOverStart();
void CartTimeOverExec(Task* task);

// The chased vehicle of the story course (limousine on kind 0, aeroplane on kind 1).
Task* KartLimousineCreate(Task* kart);
void CartLimousineExec(Task* task);
void KartLimousineDraw(Task* task);
void KartLimoTexLoad();
void KartLimoTexRelease();
