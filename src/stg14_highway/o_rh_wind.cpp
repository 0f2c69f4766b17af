// The highway's updraft zones (see o_rh_wind.h).
#include "src/stg14_highway/o_rh_wind.h"

#include <cmath>

#include "src/c_colli.h"
#include "src/task.h"

s32 ZoneContains(const TaskData1* zone, const KZS_VECTOR* point) {
    if (!zone || !point) return 0;
    KZS_VECTOR l;
    ColliToLocal(&zone->pos, point, (KZS_ANGLE)-zone->ang[1], &l);
    if (!(std::fabs(l.x) < zone->scale.x) || !(std::fabs(l.z) < zone->scale.z)) return 0;
    if (zone->index == 1) return std::fabs(l.y) < zone->scale.y ? 1 : 0;
    return l.y < 0.0f ? 1 : 0;
}
