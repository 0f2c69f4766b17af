// Orb robot E AKAHIGE: a second jet-propelled robot carrying three or six orb bombs. It is
// E NAMIE's orb-carrying robot of types 0 and 1 with its own models and texture list, points
// 100 and 200, orb sounds kept at the orbs, and fresh orbs whenever it comes back after a cull.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct NamieRobotKind;

extern KZS_TEXTURE_LIST AkahigeTexList;
extern Task* AkahigeTexHolder;
extern const NamieRobotKind AkahigeKind;

// Object-list routine and exec of "E AKAHIGE".
void AkahigeExec(Task* task);
// Destructor of the texture holder.
void AkahigeTexRelease(Task* task);

// ---- The pods (children of the robot; their states are the orb states of the family) ----
void AkahigePodExec(Task* pod);
// Hit test of a pod: on a hit it blows up small (player body or attack task) or big.
void AkahigePodHitTest(Task* pod);
// The big blast at the point: a chain blast of kind 8/9 next to a fresh full blast of a sibling,
// else a full blast of kind 0/1 with 20 sparks, sound 0x4019 and a flash.
void AkahigePodBlast(Task* pod, bool fromBelow, const KZS_VECTOR* point);
void AkahigePodDisplay(Task* pod);
