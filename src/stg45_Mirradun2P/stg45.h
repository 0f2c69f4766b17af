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
// The fire, sky and far models and the fire's UV animation are stage data (null: not drawn).
extern KZS_CHUNK_MODEL* Stage45FireModel;
extern const UvAnim* Stage45FireUv;
extern KZS_OBJECT* Stage45SkyModel;
extern KZS_CHUNK_MODEL* Stage45FarModel;

void Stage45Prolog();
void Stage45Init();
void Stage45Free();
void Stage45BgDisplay(Task* task);
void Stage45MotionsRegister();
void Stage45MotionsRelease();
