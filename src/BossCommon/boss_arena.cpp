/*
 * Sets the final arenas' lights and hands out their sound table. BossFinalLightsSet writes the
 * constant records below first, then assigns records to the players and objects, and loads the
 * light file last. BossFinalSeTable builds one block of rows on its first call and returns one of
 * two tables that share it.
 */
#include "src/BossCommon/boss_arena.h"

#include "src/OBJECT/stage_light_file.h"
#include "src/sound.h"
#include "src/stagelight.h"

namespace {
const StageLightRecord kKey = {{0.0f, 0.707f, 0.707f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord kFill = {{0.0f, 0.707f, 0.707f}, 0.3f, 0.6f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord kSide = {{1.0f, 0.707f, 0.0f}, 0.5f, 0.5f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord kGlow = {{0.0f, 0.707f, 0.707f}, 0.0f, 1.0f, {1.0f, 0.5f, 0.5f}};
} // namespace

void BossFinalLightsSet(const char* lightFile, bool sideAt8) {
    StageLightRecordSet(0, &kKey);
    StageLightRecordSet(1, &kFill);
    StageLightRecordSet(2, &kFill);
    if (sideAt8) StageLightRecordSet(8, &kSide);
    StageLightRecordSet(9, &kSide);
    StageLightRecordSet(6, &kGlow);
    StageLightPlayerSet(0, 0);
    StageLightPlayerSet(1, 0);
    StageLightPlayerDefaultSet(2);
    StageLightObjIndexSet(2);
    StageLightLoad(lightFile);
}

const SeParamTable* BossFinalSeTable(bool row19) {
    struct Rows {
        SeParam rows[20];
        Rows() : rows{} {
            for (s32 i = 0; i < 16; i++)
                rows[i] = {5, (s8)i, 0, 0, 0, 0};
            for (s32 i = 0; i < 3; i++)
                rows[16 + i] = {6, (s8)i, 2, 2, 0, 0};
            rows[19] = {6, 3, 0, 2, 0, 0};
        }
    };
    static const Rows kRows;
    // The tables differ only in length: a count of 19 leaves row 19 outside. They are static
    // because the caller receives a pointer to one.
    static const SeParamTable kTables[2] = {{19, kRows.rows}, {20, kRows.rows}};
    return &kTables[row19 ? 1 : 0];
}
