// Store achievements (see the header).
#include "port/achievements.h"

#include <cstdio>
#include <new>

#include "platform/system.h"

namespace {
// Steps through a small state machine once per frame, while the store's callbacks move it out of
// its two waiting states. Unlock requests wait in a queue, and the one being sent stays at the
// front until a confirmation, a refusal or an already set flag removes it. The per-frame step
// sends nothing until the stats request has been answered, well or badly. The table of records is
// shared state outside the manager, so its flags survive InstanceReset.
QELWAchievement* g_achievements = nullptr;

plat::Store* StoreOf() {
    return plat::StoreGet();
}

void Log(const char* text) {
    plat::DebugOutput(text);
}
} // namespace

AchievementRecord AchievementTable[ACHIEVEMENT_COUNT] = {
    {"achievement01", {}, {}, 0, 0}, {"achievement02", {}, {}, 0, 0}, {"achievement03", {}, {}, 0, 0},
    {"achievement04", {}, {}, 0, 0}, {"achievement05", {}, {}, 0, 0}, {"achievement06", {}, {}, 0, 0},
    {"achievement07", {}, {}, 0, 0}, {"achievement08", {}, {}, 0, 0}, {"achievement09", {}, {}, 0, 0},
    {"achievement10", {}, {}, 0, 0}, {"achievement11", {}, {}, 0, 0}, {"achievement12", {}, {}, 0, 0},
    {"achievement13", {}, {}, 0, 0}, {"achievement14", {}, {}, 0, 0}, {"achievement15", {}, {}, 0, 0},
};

QELWAchievement* QELWAchievement::Instance() {
    // The non-throwing new gives null when memory runs out; AchievementQueueUnlock and the
    // per-frame functions accept a null manager for that reason.
    if (!g_achievements) g_achievements = new (std::nothrow) QELWAchievement();
    return g_achievements;
}

void QELWAchievement::InstanceReset() {
    delete g_achievements;
    g_achievements = nullptr;
}

QELWAchievement::QELWAchievement() {
    // Both slots name this object as the listener, so the two kinds of answer arrive through
    // OnStoreCallback, which sorts them by id.
    StoreCallbackRegister(&statsReceived, this, plat::STORE_USER_STATS_RECEIVED);
    StoreCallbackRegister(&achievementStored, this, plat::STORE_USER_ACHIEVEMENT_STORED);
    plat::Store* store = StoreOf();
    gameId[0] = store ? (store->AppId() & 0xFFFFFFu) : 0;
    gameId[1] = 0;
}

QELWAchievement::~QELWAchievement() {
    queue.clear();
    // The slots are members of this object: they are unregistered here so that no registration
    // outlives it.
    StoreCallbackUnregister(&achievementStored);
    StoreCallbackUnregister(&statsReceived);
}

void QELWAchievement::OnStoreCallback(const plat::StoreCallback& callback) {
    if (callback.id == plat::STORE_USER_STATS_RECEIVED)
        OnUserStatsReceived(callback);
    else if (callback.id == plat::STORE_USER_ACHIEVEMENT_STORED)
        OnAchievementStored(callback);
}

namespace {
bool GameMatches(const QELWAchievement& m, u64 gameIdOfCallback) {
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
    return gameIdOfCallback == (static_cast<u64>(m.gameId[1]) << 32 | m.gameId[0]);
}
} // namespace

void QELWAchievement::OnUserStatsReceived(const plat::StoreCallback& callback) {
    plat::Store* store = StoreOf();
    if (!store || !store->StatsAvailable() || !GameMatches(*this, callback.gameId)) return;
    char line[64];
    if (callback.result != plat::STORE_RESULT_OK) {
        std::snprintf(line, sizeof(line), "RequestStats - failed, %d\n", callback.result);
        Log(line);
        // The next update empties the queue and goes idle, so requests made before the failure are
        // lost and later ones are still tried.
        state = STATE_ERROR;
        return;
    }
    Log("Received stats and achievements from the local store\n");
    statsArrived = 1;
    for (AchievementRecord& rec : AchievementTable) {
        bool achieved = false;
        // When the store cannot answer for a record, its flag keeps the value it had.
        if (store->AchievementGet(rec.apiName, &achieved)) rec.achieved = achieved ? 1 : 0;
        // Longer names are cut to 127 characters plus the terminator. The "%s" keeps a percent
        // sign in the store's text from being read as a format.
        std::snprintf(rec.displayName, sizeof(rec.displayName), "%s",
                      store->AchievementDisplayAttribute(rec.apiName, "name").c_str());
        std::snprintf(rec.description, sizeof(rec.description), "%s",
                      store->AchievementDisplayAttribute(rec.apiName, "desc").c_str());
    }
    state = STATE_STATS_RECEIVED;
    statsReady = 1;
}

void QELWAchievement::OnAchievementStored(const plat::StoreCallback& callback) {
    if (!GameMatches(*this, callback.gameId)) return;
    char name[plat::kStoreNameMax];
    // The precision bounds the read as well, so a name field filled to its end without a
    // terminator is not overrun.
    std::snprintf(name, sizeof(name), "%.*s", plat::kStoreNameMax - 1, callback.name);
    char line[320];
    if (callback.maxProgress == 0) {
        std::snprintf(line, sizeof(line), "Achievement '%s' unlocked!", name);
        Log(line);
        // New requests join at the back, so the front is still the one AchievementSet sent.
        if (!queue.empty()) queue.pop_front();
        state = STATE_IDLE;
    } else {
        std::snprintf(line, sizeof(line), "Achievement '%s' progress callback, (%u,%u)\n", name,
                      callback.curProgress, callback.maxProgress);
        Log(line);
        // A progress answer is handled as an error: the next update drops the whole queue.
        state = STATE_ERROR;
    }
}

void AchievementUnlock(s32 number, s32 value) {
    // Numbers start at 1 and indices at 0, so number 3 becomes index 2. The check comes first, so
    // a refused number does not create the manager.
    if (number < 1 || number > ACHIEVEMENT_COUNT) return;
    AchievementQueueUnlock(value, number - 1, QELWAchievement::Instance());
}

void AchievementQueueUnlock(s32 value, s32 index, QELWAchievement* manager) {
    if (!manager || index < 0 || index >= ACHIEVEMENT_COUNT) return;
    manager->queue.push_back(AchievementRequest{value, index});
}

void AchievementSet(QELWAchievement* manager, s32 index) {
    // The index must be that of the front request, since the paths that give up remove the front.
    if (!manager) return;
    if (index < 0 || index >= ACHIEVEMENT_COUNT) { // never queued, but drop it rather than index with it
        if (!manager->queue.empty()) manager->queue.pop_front();
        return;
    }
    AchievementRecord& rec = AchievementTable[index];
    plat::Store* store = StoreOf();
    // The table holds the store's flags only once the stats arrived (a failed stats request
    // leaves it empty): the store is asked too, since setting an achievement it already holds
    // brings no confirmation and the queue would wait for one for the rest of the run.
    bool stored = false;
    if (!rec.achieved && store && store->AchievementGet(rec.apiName, &stored) && stored) rec.achieved = 1;
    if (rec.achieved) {
        if (!manager->queue.empty()) manager->queue.pop_front();
        manager->state = QELWAchievement::STATE_IDLE;
        return;
    }
    if (!store || !store->AchievementSet(rec.apiName)) {
        // Refused: no confirmation will come. The request is dropped and the flag left clear,
        // so that a later grant asks again.
        char line[96];
        std::snprintf(line, sizeof(line), "Achievement '%s' could not be set\n", rec.apiName);
        Log(line);
        if (!manager->queue.empty()) manager->queue.pop_front();
        manager->state = QELWAchievement::STATE_IDLE;
        return;
    }
    // Set before the confirmation, so a second request for the same achievement is dropped without
    // a store call.
    rec.achieved = 1;
    rec.progress = 0;
    manager->state = QELWAchievement::STATE_WAIT_STORED;
    manager->storePending = 1;
}

void AchievementUpdate(QELWAchievement* manager) {
    if (!manager) return;
    plat::Store* store = StoreOf();
    switch (manager->state) {
    case QELWAchievement::STATE_NOT_REQUESTED:
        if (!store || !store->StatsAvailable() || !store->UserAvailable() || !store->LoggedOn()) return;
        //! A request the store refuses brings no answer: it is asked again next frame rather
        //! than waited for.
        if (!store->StatsRequest()) return;
        manager->state = QELWAchievement::STATE_WAIT_STATS;
        break;
    case QELWAchievement::STATE_STATS_RECEIVED:
        manager->state = QELWAchievement::STATE_IDLE;
        break;
    case QELWAchievement::STATE_IDLE:
        if (!manager->queue.empty()) AchievementSet(manager, manager->queue.front().index);
        break;
    case QELWAchievement::STATE_ERROR:
        manager->queue.clear();
        manager->state = QELWAchievement::STATE_IDLE;
        break;
    default: // waiting
        break;
    }
    // Runs in the same step as a successful AchievementSet, and again each frame until the store
    // accepts. The early returns above leave the flag pending.
    if (manager->storePending) manager->storePending = (store && store->StatsStore()) ? 0 : 1;
}

s32 AchievementOverlayOpen() {
    plat::Store* store = StoreOf();
    if (store && store->FriendsAvailable()) store->OverlayOpen("Achievements");
    return 0;
}

void AchievementsStoreStarted() {
    // Reads the pointer directly, since Instance() would create a manager.
    QELWAchievement* m = g_achievements;
    if (!m || (m->state != QELWAchievement::STATE_WAIT_STATS && m->state != QELWAchievement::STATE_WAIT_STORED))
        return;
    // A request that was waiting for its confirmation is still at the front. The fresh stats then
    // decide: it is dropped if the store holds the achievement, and sent again if the store
    // reports it as not achieved.
    m->state = QELWAchievement::STATE_NOT_REQUESTED;
    m->statsReady = 0;
    m->statsArrived = 0;
}
