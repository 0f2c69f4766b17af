// The guard figures of the weapons base: standing figures ("FIG_AI", "FIG_AI2") and the large
// figure the walker can also stand on ("FIG_ENE"). A figure is an enemy target that falls at the
// first hit: one flying piece per node of its model (each node only with probability 0.4 while
// 10 or more pieces fly), 20 points and the enemy's defeat, and it never comes back. The large
// figure is drawn with its simpler tree from 300 units on.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    FIG_AI = 0,
    FIG_ENE = 1,
    FIG_AI2 = 2,
    FIG_KINDS = 3,
    FIG_POINTS = 20,
    FIG_CROWD = 10, // pieces flying from which each node survives with probability 0.4
};

void Stg12FigureAiCreate(Task* task);  // "FIG_AI"
void Stg12FigureEneCreate(Task* task); // "FIG_ENE"
void Stg12FigureAi2Create(Task* task); // "FIG_AI2"
// The common creation: byte 3 of the common record holds the kind (reduced to 0..2).
void Stg12FigureCreate(Task* task);
void Stg12FigureExec(Task* task);
void Stg12FigureDisplay(Task* task);
void Stg12FigureDestruct(Task* task);
// 1 when the figure is drawn with its far tree for an eye at that point.
s32 Stg12FigureFarTree(const Task* task, const KZS_VECTOR* eye);
// The near tree of a kind (its nodes give the pieces).
KZS_OBJECT* Stg12FigureTree(s32 kind);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* WbFigureTextureLists[];
