// The Varkel body of its mech-boss arena.
// MINIMAL STAND-IN: the body is not built yet; its creation logs once and makes no boss, so the
// arena runs without one (its rule that keeps player 1 inside still runs).
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/gamelog.h"

Task* VarkelCreate(const KZS_VECTOR*) {
    static bool logged = false;
    if (!logged) GameLogWarn("varkel: the boss body is not built; the arena runs without a boss");
    logged = true;
    return nullptr;
}
