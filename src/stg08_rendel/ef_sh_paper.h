// The paper-effect manager of the vault hall ("EfShPaper3DExec"): flat pieces (banknotes) kept in
// one list that fly, spin, bounce or sink on their floor and fade. The manager task exists while
// a piece lives; a piece added after the list ran empty makes a new one.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : u16 {
    PAPER_DUST = 0x1,
    PAPER_SPARK_ONCE = 0x2,
    PAPER_VANISH_ON_FLOOR = 0x4,
    PAPER_LARGE = 0x40,
    PAPER_NO_STOP = 0x80,
    PAPER_VERTEX_ALPHA = 0x200,
    PAPER_FLUTTER = 0x400,
    PAPER_BANKNOTE_FLAGS = 0x680,
};

struct PaperPiece {
    KZS_VECTOR pos, vel;
    s32 ang[3];
    f32 spin[3];
    KZS_TEXTURE_LIST* tex;
    KZS_OBJECT* node;
    u32 hide; // non-zero: the plain draw is skipped
    f32 floor;
    s16 life;
    u16 flags;
    f32 alpha;
    PaperPiece* next;
};
static_assert(sizeof(PaperPiece) == 76);

extern Task* PaperManager;
extern PaperPiece* PaperList;
extern KZS_OBJECT BanknoteNode; // the banknote template
// The banknote template with the data module's banknote model.
KZS_OBJECT* Banknote();

PaperPiece* PaperPieceAdd(const KZS_VECTOR* point, const s32* angles, f32 floor, const KZS_VECTOR* vel,
                          const f32* spin, KZS_OBJECT* node);
void PaperExec(Task* task);
void PaperDisplay(Task* task);
void PaperDestruct(Task* task);
