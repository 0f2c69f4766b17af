// What the two golem arenas (stage 64 "boss_golem", stage 67 "boss_golemE") share of their stage
// module: one init and free over a GolemArenaData record, the first-frame routine and the arena
// rule (golem.h).
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct TexTableEntry;
struct KZS_TEXTURE_LIST;
struct SeParamTable;
struct GolemStageKind;

struct GolemArenaData {
    const GolemStageKind* kind;
    const char* land;         // land table export
    TexTableEntry* textures;  // row 3 takes the object texture export
    const char* objTexExport; //
    KZS_TEXTURE_LIST*** groups; // row 0 takes the texture-list group export
    const char* groupExport;
    TexTableEntry* bgTextures;
    const char* setFirst;
    const char* setSecond;
    SetObjList* objects;
    void** setBlock;
    const char* messenger;
    const char* seBank;
    const SeParamTable* seTable;
    void (*early)(); // the variant's own tasks before the smoke task
};

extern SetObjList GolemObjects;
extern void* GolemSetBlock;
// The arena's foot smoke: player 1's smoke slot, which the task's destructor empties (also when the
// task ends itself for want of a player).
extern Task*& GolemSmokeTask;
extern KZS_TEXTURE_LIST GolemTitleTexList;
// The title card's letters: the data module's "texlist_titletex_golem" (or GolemTitleTexList when
// it has none), into which the arena loads the archive "titletex_golem".
extern KZS_TEXTURE_LIST* GolemTitleList;

void GolemArenaInit(const GolemArenaData& arena);
void GolemArenaFree(const GolemArenaData& arena);
