// The creature's perception: before each think step it lists what it sees in front of it within
// its view range (player 1, other creatures, fruit, trees, toys), nearest first noted.
#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/player.h"

namespace {
// Adds other to the list if it is near enough and within the view angle. Once the list is full
// later candidates are dropped, however near, so the order of the calls matters.
void Consider(Task* self, PemuPerceptList* list, Task* other, ALW_Entry* entry) {
    if (!other || !other->data1 || other == self) return;
    if (list->count >= PEMU_PERCEPT_MAX) return;
    PemuWork* w = PemuWorkOf(self);
    const KZS_VECTOR& p = w->common.pos;
    const KZS_VECTOR& q = other->data1->pos;
    const f32 d = kzDistance(&p, &q);
    if (!(d < w->viewRange)) return;
    // Direction in 65536ths of a turn from +z towards +x: a target straight along +x gives 16384.
    const s32 dir = kzDoubleToInt(std::atan2(q.x - p.x, q.z - p.z) * (65536.0 / (2.0 * 3.14159265358979)));
    // The 16-bit casts wrap the difference to the shorter way round: facing 32000 with the target
    // at -32000 gives 64000, which becomes -1536.
    const s32 diff = static_cast<s16>(static_cast<u16>(w->common.ang[1] - dir));
    if (!((diff < 0 ? -diff : diff) < w->viewHalfAngle)) return;
    const s32 i = list->count;
    PemuPerceptEntry& e = list->entries[i];
    list->found = 1;
    e.distance = d;
    e.filled = 1;
    e.registryEntry = entry;
    // Strictly less, so of two equally near the first listed stays the nearest.
    if (d < list->nearestDistance) {
        list->nearestDistance = d;
        list->nearestIndex = static_cast<s16>(i);
    }
    ++list->count;
}

void FillFromCategory(Task* self, PemuPerceptList* list, s32 category) {
    for (s32 n = ALW_Count[category] - 1; n >= 0; --n) {
        ALW_Entry* e = ALW_GetNthEntry(category, n);
        if (e) Consider(self, list, e->task, e);
    }
}
} // namespace

void PemuPerceptListReset(PemuPerceptList* list) {
    list->count = 0;
    list->found = 0;
    list->word[0] = list->word[1] = 0;
    list->nearestDistance = 100000.0f;
    list->nearestIndex = -1;
    for (PemuPerceptEntry& e : list->entries) {
        for (s16& k : e.key) k = -1;
        e.distance = 100000.0f;
        e.filled = 0;
        e.word[0] = e.word[1] = 0;
        e.registryEntry = nullptr;
    }
}

void PemuPerceptionInit(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    w->viewRange = 50.0f;
    // 10012 of 65536 to a turn, about 55 degrees to either side of the facing.
    w->viewHalfAngle = 10012;
    for (PemuPerceptList& l : w->percept) PemuPerceptListReset(&l);
}

void PemuPerceptionUpdate(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    for (PemuPerceptList& l : w->percept) PemuPerceptListReset(&l);
    Consider(task, &w->percept[0], PlayerTaskTbl[0], nullptr);
    FillFromCategory(task, &w->percept[1], ALW_CAT_PEMU);
    FillFromCategory(task, &w->percept[2], ALW_CAT_FRUIT);
    // This category and the next share a list, so trees get only the places the others leave.
    FillFromCategory(task, &w->percept[3], ALW_CAT_OTHER);
    FillFromCategory(task, &w->percept[3], ALW_CAT_TREE);
    FillFromCategory(task, &w->percept[4], ALW_CAT_TOY);
}

// The player is listed without a registry entry, so the task is taken from the player table again.
Task* PemuSeenPlayer(Task* task) {
    PemuPerceptList& l = PemuWorkOf(task)->percept[0];
    return l.found && l.nearestIndex >= 0 ? PlayerTaskTbl[0] : nullptr;
}

Task* PemuSeenToy(Task* task) {
    PemuPerceptList& l = PemuWorkOf(task)->percept[4];
    if (!l.found || l.nearestIndex < 0) return nullptr;
    ALW_Entry* e = l.entries[l.nearestIndex].registryEntry;
    return e ? e->task : nullptr;
}

// The result points into the creature's own list and holds only until PemuPerceptionUpdate resets
// it. An empty list, or a nearest entry at exactly the given distance, gives null.
const PemuPerceptEntry* PemuNearestSeen(Task* task, s32 list, f32 within) {
    if (list < 0 || list >= PEMU_PERCEPT_LISTS) return nullptr;
    const PemuPerceptList& l = PemuWorkOf(task)->percept[list];
    if (!l.found || l.nearestIndex < 0 || l.nearestIndex >= PEMU_PERCEPT_MAX || !(l.nearestDistance < within))
        return nullptr;
    return &l.entries[l.nearestIndex];
}

s32 PemuIsRestPlace(const ALW_Entry* e) {
    return e && e->task && e->category == ALW_CAT_OTHER && (e->kind == 3 || e->kind == 5) ? 1 : 0;
}
