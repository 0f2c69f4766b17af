// Set-up steps the final boss's two arenas share.
#pragma once

// The final arenas' lights: record 0 the white key light, 1 and 2 the soft fill, 9 (and 8 when
// `sideAt8`) the effects' side light, 6 the pink glow; both players on record 0, record 2 the
// default and the objects' record, then the stage's light file `lightFile`.
void BossFinalLightsSet(const char* lightFile, bool sideAt8);

struct SeParamTable;
// The final arenas' sound table: ids 0-15 bank 5 entries 0-15, 16-18 bank 6 entries 0-2 (class 2,
// flags 2); with `row19` (the first final arena) also 19: bank 6 entry 3, flags 2.
const SeParamTable* BossFinalSeTable(bool row19);
