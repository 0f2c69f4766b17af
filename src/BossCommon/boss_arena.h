// Set-up steps the final boss's two arenas share.
#pragma once

// The final arenas' lights: record 0 the white key light, 1 and 2 the soft fill, 9 (and 8 when
// `sideAt8`) the effects' side light, 6 the pink glow; both players on record 0, record 2 the
// default and the objects' record, then the stage's light file `lightFile`.
void BossFinalLightsSet(const char* lightFile, bool sideAt8);
