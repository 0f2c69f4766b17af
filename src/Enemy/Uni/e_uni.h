// Rolling enemy E UNI and its orbiting balls: a ball-shaped creature that rolls about its zone
// with four balls circling it, turning on the spot toward a new random point at the zone's edge,
// at a cliff or at a stage object, and rolling at a player it sees in its zone. The urchin's
// spiked balls circle on tilted orbits and it sprays snow while it attacks; the fluffy
// creature's puff balls circle level with it, spread out while it attacks and puff now and then.
// Its balls break when it is destroyed (puff balls also when touched or on a wall).
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_CHUNK_MODEL;

// Actions of the body.
enum : u8 { UNI_INIT = 0, UNI_ROLL = 1, UNI_TURN = 2, UNI_ATTACK = 3, UNI_DESTROYED = 4 };
// Variants.
enum : u8 { UNI_URCHIN = 0, UNI_PUFF = 1 };
// Body status bit read by the balls: the body is destroyed.
enum : u16 { UNI_DEAD = 0x1000 };
// Actions of a ball.
enum : u8 { UNI_BALL_ORBIT = 0, UNI_BALL_BREAK = 1 };

extern KZS_TEXTURE_LIST UniTexList;   // urchin and its balls
extern KZS_TEXTURE_LIST GhoraTexList; // puff-ball creature and its balls
extern Task* UniTexHolder;
extern Task* GhoraTexHolder;

// Object-list routine and exec of "E UNI".
void EUniExec(Task* task);
void EUniDraw(Task* task);
void EUniSpikeBallExec(Task* task);
void EUniSpikeBallDraw(Task* task);
void EUniPuffBallExec(Task* task);
void EUniPuffBallDraw(Task* task);
// Writes V of every strip vertex of a polygon chunk list of the given length (halfwords): the
// vertices of strip k get scroll + the k-th of the three offsets, in turn. A chunk or strip
// that runs past the list is left alone (logged once per call). The vertices written.
s32 EUniPuffScrollWrite(u16* poly, u32 words, s32 scroll);
// Destructors of the texture holders.
void UniTexRelease(Task* task);
void GhoraTexRelease(Task* task);
