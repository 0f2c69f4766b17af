// The second final boss's body.
//
// Minimal stand-in until the boss is built: no boss is made, and the stage runs without one (the
// players float in space until they quit), as it does when the boss cannot be made.
#include "src/BossLast2/last2.h"

Task* LastBoss2Task = nullptr;

Task* LastBoss2Create() {
    return nullptr;
}
