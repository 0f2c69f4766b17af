// SET object placement.
#include "src/set.h"

void SetStatusMarkDead(SetStatus* status) {
    if (status) status->flags &= static_cast<u16>(~SET_STATUS_ALIVE);
}
