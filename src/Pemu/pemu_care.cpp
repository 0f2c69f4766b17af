// What the kindergarten reads and writes of a creature: ailments and their healing, its name,
// its character code and its grade band.
#include <cstring>

#include "src/Pemu/pemu.h"
#include "src/card.h"
#include "src/random.h"

namespace {
constexpr s32 kDiagnosis[6] = {3, 0, 4, 2, 5, 1}; // by ailment byte 346..351
} // namespace

// Reads the six ailments without changing them; PemuDiagnose does the same search but also heals.
// Both return -1 for a null slot and for a creature with nothing wrong.
s32 PemuAilmentFind(const PemuSlot* slot) {
    if (!slot) return -1;
    for (s32 i = 0; i < 6; i++)
        if (slot->ailments[i] < 0) return kDiagnosis[i];
    return -1;
}

// Heals one ailment per call. The search goes by byte order, not by the code returned: with bytes
// 1 and 3 negative, the first call gives 0 and sets byte 1 to 100, the second gives 2.
s32 PemuDiagnose(Task* task) {
    PemuSlot* slot = task && task->data1 ? PemuSlotOf(task) : nullptr;
    if (!slot) return -1;
    for (s32 i = 0; i < 6; i++) {
        if (slot->ailments[i] < 0) {
            slot->ailments[i] = 100;
            return kDiagnosis[i];
        }
    }
    return -1;
}

void PemuNameSet(Task* task, const u8* name) {
    PemuSlot* slot = task && task->data1 ? PemuSlotOf(task) : nullptr;
    if (!slot || !name) return;
    // Clearing all seven bytes first keeps the tail of a longer old name from showing behind a
    // shorter new one.
    std::memset(slot->name, 0, 7);
    for (s32 i = 0; i < 7 && name[i]; i++)
        slot->name[i] = name[i];
    AchievementUnlock(2);
}

s32 PemuMoodCode(const PemuSlot* slot) {
    if (!slot) return -1;
    const s8* p = reinterpret_cast<const s8*>(slot);
    const bool conditions[7] = {
        p[332] > 45, p[336] > 45, p[330] > 45, p[341] > 45, p[332] < -45, p[332] > 45 && p[331] < -45, p[333] < -40,
    };
    constexpr s32 kCodes[7] = {2, 4, 7, 8, 11, 12, 16};
    s32 code = -1;
    f32 best = 0.0f;
    for (s32 i = 0; i < 7; i++) {
        if (!conditions[i]) continue;
        const f32 r = PemuRand();
        // Among the conditions that hold, the highest draw wins. If codes 2 and 7 apply and draw
        // 0.3 and 0.7, the result is 7. The test on code lets the first one in even when it draws
        // 0.
        if (code < 0 || r > best) {
            code = kCodes[i];
            best = r;
        }
    }
    return code;
}

s32 PemuGradeBand(const PemuSlot* slot) {
    if (!slot) return -1;
    const u8 b = reinterpret_cast<const u8*>(slot)[343];
    if (b <= 1) return 43;
    if (b <= 3) return 45;
    if (b <= 5) return 47;
    return -1;
}

// Within 6 to 22 the kinds run in threes: 6, 9 up to 21 give 1, then 7, 10 up to 22 give 2, and 8,
// 11 up to 20 give 0, as does a kind outside the range.
s32 PemuKindSide(s32 kind) {
    if (kind >= 6 && kind <= 22) {
        if ((kind - 6) % 3 == 0) return 1;
        if ((kind - 7) % 3 == 0) return 2;
    }
    return 0;
}
