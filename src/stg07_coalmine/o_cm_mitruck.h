// MITRUCK, stage 7's mine cart (solid, part of the land while it stands; a player's attack smashes
// it for 20 points), and stage 7's drum DRMCN (20 points once, on its break).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;

struct MineCartWork {
    KZS_OBJECT node;
    KZS_VECTOR centre;
    u8 registered;
    u8 pad[3];
};

enum : s32 { MINECART_POINTS = 20 };

void MineCartCreate(Task* task);
void MineCartExec(Task* task);
void MineCartDisplay(Task* task);
void MineCartDestroy(Task* task);
void Stg07DrumCreate(Task* task);
void Stg07DrumExec(Task* task);
// Stage 7's drum draws its own mesh model with its own texture list (stage 5's is a chunk model).
void Stg07DrumDisplay(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* MineTruckTextureLists[];
