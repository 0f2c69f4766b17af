// Stage 45, the two-player arena over fire: a battle on its own ground dressed with stage 21's
// objects and the turning platform KAITEN. The battle music comes from the shared "BgmStart";
// "BgExec" draws the fire below, the sky and a far piece.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct KZS_CHUNK_MODEL;
struct KZS_OBJECT;
struct UvAnim;

namespace stg45 {
enum : u16 { TYPE_KAITEN = 35, TYPE_COUNT = 45 };
} // namespace stg45

extern SetObjList Stage45Objects;
extern void* Stage45SetBlock;

void Stage45Prolog();
void Stage45Init();
void Stage45Free();
// The fire sheet, the sky and the far model, the data module's by name (a missing one is logged
// once and not drawn; the fire without its UV record does not scroll).
void Stage45BgDisplay(Task* task);
void Stage45MotionsRegister();
void Stage45MotionsRelease();
