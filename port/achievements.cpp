// Store achievements.
//! Placeholder: see the header.
#include "port/achievements.h"

#include <new>

namespace {
QELWAchievement* g_achievements = nullptr;
}

QELWAchievement* QELWAchievement::Instance() {
    if (!g_achievements) g_achievements = new (std::nothrow) QELWAchievement();
    return g_achievements;
}

void AchievementUnlock(s32 number, s32 value) {
    if (number < 1 || number > 15) return;
    AchievementQueueUnlock(value, number - 1, QELWAchievement::Instance());
}

void AchievementQueueUnlock(s32, s32 index, QELWAchievement* manager) {
    if (!manager || index < 0 || index > 14) return;
    ++manager->queued;
}

void AchievementUpdate(QELWAchievement*) {}

s32 AchievementOverlayOpen() { return 0; }
