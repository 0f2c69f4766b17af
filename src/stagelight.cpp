// Stage light selection state and its setters.
#include "src/stagelight.h"

#include "src/Kzutil/kzlight.h"
#include "src/gamelog.h"

// Keeps the stage's light records and entries, and which of them players and objects use, as plain
// globals. The record setters here share one index check that logs and drops anything outside 0 to
// 11, while the selector bytes are stored as given.
StageLightRecord StageLightRecords[STAGE_LIGHT_COUNT];
StageLightEntry StageLightEntries[STAGE_LIGHT_COUNT];
u8 StageLightObjIndex = 2;
u8 StageLightPlayerDefault;
u8 StageLightPlayer[2];
u8 StageLightExtra[2];

void StageLightEntriesClear() {
    for (StageLightEntry& e : StageLightEntries)
        e = {};
}

void StageLightStateReset() {
    StageLightPlayerDefault = 0;
    StageLightPlayer[0] = StageLightPlayer[1] = 0;
    StageLightExtra[0] = StageLightExtra[1] = 0;
    StageLightObjIndex = 2;
    // Kind 0 is switched on before kinds 1 to 4 are masked off, so a bit shared between them ends
    // cleared; other bits keep their value.
    KzLightMask =
        (KzLightMask | (u32)KzLightKindTable[0]) &
        ~(u32)(KzLightKindTable[1] | KzLightKindTable[2] | KzLightKindTable[3] | KzLightKindTable[4]);
}

static bool IndexOk(s32 index, const char* who) {
    if (index >= 0 && index < STAGE_LIGHT_COUNT) return true;
    GameLogWarn("%s: stage light %d out of range", who, index);
    return false;
}

void StageLightRecordSet(s32 index, const StageLightRecord* record) {
    if (!record || !IndexOk(index, "StageLightRecordSet")) return;
    StageLightRecords[index] = *record;
}

void LightSetAmbient(s32 index, f32 value) {
    if (!IndexOk(index, "LightSetAmbient")) return;
    StageLightRecords[index].ambient = value;
}

void StageLightPlayerDefaultSet(u8 value) {
    StageLightPlayerDefault = value;
}
void StageLightObjIndexSet(u8 value) {
    StageLightObjIndex = value;
}
// The low bit of player picks the slot, so 2 writes slot 0.
void StageLightPlayerSet(s32 player, u8 index) {
    StageLightPlayer[player & 1] = index;
}
