// Weak stand-ins of globals owned by the stage loop, the play frame and the front end.
#include "src/card_standins.h"

__attribute__((weak)) u8 StageLost = 0;
__attribute__((weak)) u8 PausedBy = 0;
__attribute__((weak)) s32 DebugUnlockAll = 0;
__attribute__((weak)) u8 KartCharacter = 0;
__attribute__((weak)) s32 KartCourse = 0;
__attribute__((weak)) s32 SavedScore = 0;
__attribute__((weak)) s32 RingTotalBase = 0;
