// Routines of the dark base's objects that the engine stage's objects share: the shutter's opening
// condition, the near flag of plain solid pieces and the set-up of table decorations.
#pragma once
#include "src/gametypes.h"

struct DataExportCache;
struct KZS_TEXTURE_LIST;
struct RoadObjRecord;
struct Task;
struct RoadObjTable;

// Whether the condition of a shutter's kind (angle z & 3) holds for its number (angle x low
// byte): 0 the switch flag is on, 1 the enemy group's count is 0, 2 the dynamite group's count
// is 0, 3 player 1 or 2 stands in front of it (in its frame -100 < x < 100, -10 < y < 80,
// -80 < z < 150).
bool ShutterOpenCondition(const Task* shutter);
// The cull test with the SET clip distance, then status bit 8 := a player lies within 100.
void NearFlagExec(Task* task);
// Set-up of a table decoration: the table (in the 16-byte-record slot, where DecoObjExec reads
// it), the entry by parameter 1 clamped to the table and stored back, its shapes attached for
// list kind 4, its display, exec DecoObjExec, destructor DecoTableFree, and the index byte from
// the SET status user byte.
void KazObjSetup(Task* task, const RoadObjTable* table);
// The decorations' texture list taken from the data module's export into `out`, which the
// table's records name: an empty list where the module lacks the export, its record does not
// lie whole within the data or it holds no texture (its archive did not load).
void KazObjListTake(KZS_TEXTURE_LIST* out, DataExportCache* cache, const char* name, const char* user);
// A decoration's list made current; false (and nothing made current) where it holds no textures,
// so that the decoration draws nothing rather than with a list another display left current.
bool KazObjListSet(const RoadObjRecord* record);
