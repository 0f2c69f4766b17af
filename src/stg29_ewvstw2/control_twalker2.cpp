// The stage-29 walker battle's opponent (see control_twalker2.h; minimal stand-in).
#include "src/stg29_ewvstw2/control_twalker2.h"

#include "src/figure/ewalker/ewalker.h"
#include "src/pad.h"
#include "src/player.h"

s32 TWalkerLockCheck() {
    const PlayerWork* pw = PlayerWorkTbl[1];
    const bool walker = pw && (pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER);
    if (walker && reinterpret_cast<const WalkerWork*>(pw)->lockCount > 0) return 1;
    return PadActionHeld[0] ? 1 : 0;
}
