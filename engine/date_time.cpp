// Local date and time records of the engine.
#include "engine/date_time.h"

#include "platform/system.h"

void DateTimeNow(DateTimeRecord* out) {
    if (!out) return;
    plat::LocalTime now = plat::LocalTimeNow();
    *out = DateTimeRecord{uint16_t(now.year), uint16_t(now.month),  uint16_t(now.weekday), uint16_t(now.day),
                          uint16_t(now.hour), uint16_t(now.minute), uint16_t(now.second)};
}
