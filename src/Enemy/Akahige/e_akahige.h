// Orb robot E AKAHIGE: a second jet-propelled robot carrying three or six orb bombs. It is
// E NAMIE's orb-carrying robot of types 0 and 1 with its own models and texture list, points
// 100 and 200, orb sounds kept at the orbs, and fresh orbs whenever it comes back after a cull.
#pragma once
#include "src/Kzutil/kztexture.h"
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
