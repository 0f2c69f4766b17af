// Gravity sources: the registry of source tasks and the gravity query.
#include "src/OBJECT/o_gravsource.h"

#include <cmath>

// Chains the sources through their own 16-byte slots, so registering allocates nothing. GravityAt
// walks that chain and lets each routine add to one shared record, then normalises the sum if bit
// 0 ended up set. Add a source once: adding the head again would link it to itself and the walks
// would not end.
Task* GravSourceList = nullptr;

namespace {
Task* Next(const Task* t) {
    return SlotAs<Task*>(t->work16);
}
} // namespace

void GravSourceAdd(Task* source, GravityContribution routine) {
    if (!source) return;
    SlotSet(source->work16, GravSourceList);
    SlotSet(source->work64, routine);
    GravSourceList = source;
}

void GravSourceRemove(Task* source) {
    if (!source) return;
    if (GravSourceList == source) {
        GravSourceList = Next(source);
    } else {
        for (Task* t = GravSourceList; t; t = Next(t)) {
            if (Next(t) == source) {
                SlotSet(t->work16, Next(source));
                break;
            }
        }
    }
    source->work16 = nullptr;
    source->work64 = nullptr;
}

void GravityAt(GravityRecord* record, const KZS_VECTOR* point) {
    if (!record) return;
    *record = {};
    for (Task* t = GravSourceList; t; t = Next(t)) {
        const GravityContribution routine = SlotAs<GravityContribution>(t->work64);
        if (routine) routine(t, point, record);
    }
    if (record->flags & 1) {
        KZS_VECTOR& d = record->direction;
        const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Contributions that cancel out skip the division by zero; (0, 3, 4) becomes (0, 0.6,
        // 0.8).
        if (len > 0.0001f) d = {d.x / len, d.y / len, d.z / len};
    }
}
