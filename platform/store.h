// The game store as the port sees it: the user, the stats and achievements, the leaderboards,
// the overlay and the friends' names, with callbacks and asynchronous call results delivered
// during the callback pump; and the store's metrics library. Our own small interface: only what
// the port's store client, achievements, leaderboards and metrics agent call.
//
// Callbacks are broadcasts a listener registers for by id; call results answer one call, named
// by the handle the call returned (0 means the call was refused), and reach the handler
// registered for that handle. Both arrive only inside RunCallbacks, on the caller's thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

using StoreHandle = uint64_t; // a pending call, or a found leaderboard; 0 is none
using StoreUserId = uint64_t;

// Broadcast callbacks.
enum StoreCallbackId : int {
    STORE_SERVERS_CONNECTED = 101,
    STORE_SERVER_CONNECT_FAILURE = 102,
    STORE_SERVERS_DISCONNECTED = 103,
    STORE_OVERLAY_ACTIVATED = 331,
    STORE_USER_STATS_RECEIVED = 1101,
    STORE_USER_ACHIEVEMENT_STORED = 1103,
};
// Call results.
enum StoreCallResultId : int {
    STORE_LEADERBOARD_FIND_RESULT = 1104,
    STORE_LEADERBOARD_SCORES_DOWNLOADED = 1105,
    STORE_LEADERBOARD_SCORE_UPLOADED = 1106,
};
enum StoreResultCode : int { STORE_RESULT_OK = 1, STORE_RESULT_FAIL = 2, STORE_RESULT_NO_CONNECTION = 3 };

// Leaderboard sort methods, display types, download kinds and upload methods.
enum StoreSortMethod : int { STORE_SORT_ASCENDING = 1, STORE_SORT_DESCENDING = 2 };
enum StoreDisplayType : int {
    STORE_DISPLAY_NUMERIC = 1,
    STORE_DISPLAY_SECONDS = 2,
    STORE_DISPLAY_MILLISECONDS = 3
};
enum StoreDownloadKind : int {
    STORE_DOWNLOAD_GLOBAL = 0,
    STORE_DOWNLOAD_AROUND_USER = 1,
    STORE_DOWNLOAD_FRIENDS = 2
};
enum StoreUploadMethod : int { STORE_UPLOAD_KEEP_BEST = 1, STORE_UPLOAD_FORCE = 2 };

constexpr int kStoreDetailMax = 2; // detail words kept per leaderboard entry
constexpr int kStoreNameMax = 128; // achievement names in callbacks, with the terminator

struct StoreCallback {
    int id = 0;
    uint64_t gameId = 0;           // stats callbacks: the game they belong to
    int result = 0;                // stats received: a StoreResultCode
    uint8_t active = 0;            // overlay activated: non-zero when it opened
    char name[kStoreNameMax] = {}; // achievement stored: the API name
    uint32_t curProgress = 0;      // achievement stored: 0 and 0 for a completed unlock
    uint32_t maxProgress = 0;
};

struct StoreLeaderboardEntry {
    StoreUserId user = 0;
    int32_t globalRank = 0; // from 1
    int32_t score = 0;
    int32_t details[kStoreDetailMax] = {};
    int detailCount = 0;
};

struct StoreCallResult {
    int id = 0;
    StoreHandle call = 0;
    bool ioFailure = false;
    // find: found flag and the board; download: the board and its entries; upload: success.
    uint8_t found = 0;
    StoreHandle board = 0;
    std::vector<StoreLeaderboardEntry> entries;
    uint8_t success = 0;
    uint8_t scoreChanged = 0;
    int32_t score = 0;
    int32_t newRank = 0;
};

class StoreListener {
  public:
    virtual ~StoreListener() = default;
    virtual void OnStoreCallback(const StoreCallback& callback) = 0;
};
class StoreCallResultHandler {
  public:
    virtual ~StoreCallResultHandler() = default;
    virtual void OnStoreCallResult(const StoreCallResult& result) = 0;
};

class Store {
  public:
    virtual ~Store() = default;

    // Start-up, shutdown and the callback pump.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual void RunCallbacks() = 0;
    virtual void CallbackRegister(StoreListener* listener, int id) = 0;
    virtual void CallbackUnregister(StoreListener* listener, int id) = 0;
    virtual void CallResultRegister(StoreCallResultHandler* handler, StoreHandle call) = 0;
    virtual void CallResultUnregister(StoreCallResultHandler* handler, StoreHandle call) = 0;

    // The user and the application. The interfaces are missing before Init succeeded.
    virtual bool UserAvailable() = 0;
    virtual bool StatsAvailable() = 0;
    virtual bool FriendsAvailable() = 0;
    virtual bool LoggedOn() = 0;
    virtual StoreUserId UserId() = 0;
    virtual uint32_t AppId() = 0;

    // Stats and achievements.
    virtual bool StatsRequest() = 0;
    virtual bool AchievementGet(const char* name, bool* achieved) = 0;
    virtual bool AchievementSet(const char* name) = 0;
    virtual std::string AchievementDisplayAttribute(const char* name, const char* key) = 0;
    virtual bool StatsStore() = 0;

    // Leaderboards.
    virtual StoreHandle LeaderboardFindOrCreate(const char* name, int sortMethod, int displayType) = 0;
    virtual std::string LeaderboardName(StoreHandle board) = 0;
    virtual int LeaderboardEntryCount(StoreHandle board) = 0;
    virtual StoreHandle LeaderboardDownload(StoreHandle board, int kind, int rangeStart, int rangeEnd) = 0;
    virtual StoreHandle LeaderboardUpload(StoreHandle board, int method, int32_t score,
                                          const int32_t* details, int detailCount) = 0;

    // Friends and the overlay.
    virtual std::string PersonaName(StoreUserId user) = 0;
    virtual void OverlayOpen(const char* dialog) = 0;
    virtual void OverlayOpenToUser(const char* dialog, StoreUserId user) = 0;
};

// The store's metrics library.
class Metrics {
  public:
    virtual ~Metrics() = default;
    // The key is handed to the library and never written anywhere by the program.
    virtual bool Initialize(const char* version, int number, const std::string& applicationKey) = 0;
    virtual void LogEvent(const char* name, const char* key, const char* value) = 0;
    virtual void Shutdown() = 0;
};

// The store and the metrics library in use: the headless LocalStore and LocalMetrics unless a
// test put others in (null puts the built-in ones back; the caller keeps ownership of its own).
Store* StoreGet();
void StoreSet(Store* store);
Metrics* MetricsGet();
void MetricsSet(Metrics* metrics);

} // namespace plat
