// The headless store: one local user, achievements and leaderboard rows kept in a small text
// file under the program's folder, callbacks and call results delivered on the next callback
// pump, and switches for tests (no store running, user logged off, every call failing,
// connection changes, other users and their rows). No network.
//
// The file ("SAVEDATA/localstore.txt" unless another path is set) holds one entry per line:
//   zelvaro2-localstore 1
//   achievement <name>
//   board <name> <sort method> <display type>
//   row <board name> <user id> <score> <detail 0> <detail 1>
// Names are 1-63 characters of letters, digits and '_'. A file that does not read back exactly
// so is reported once and ignored (the store starts empty); it is replaced whole through a
// temporary file and a rename, never written in place.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/store.h"

namespace plat {

class LocalStore : public Store {
  public:
    static constexpr const char* kDefaultPath = "SAVEDATA/localstore.txt";
    static constexpr StoreUserId kLocalUser = 0x0110000100000001ull;
    static constexpr uint32_t kDefaultAppId = 0x00A1B2C3u;
    static constexpr int kBoardMax = 64;
    static constexpr int kRowMax = 4096; // rows per board
    static constexpr size_t kFileLimit = 1u << 20;

    explicit LocalStore(std::string path = kDefaultPath);

    // ---- switches and scripting ----
    void RunningSet(bool running) { running_ = running; } // false: Init fails
    void LoggedOnSet(bool on) { loggedOn_ = on; }         // silently, without a callback
    void FailingSet(bool failing) { failing_ = failing; } // calls fail or answer with failures
    void AppIdSet(uint32_t id) { appId_ = id; }
    void PersonaSet(const std::string& name) { persona_ = name; }
    // Connection changes: the user state changes now, the callback arrives on the next pump.
    void ScriptConnect();
    void ScriptDisconnect();
    void ScriptConnectFailure();
    void ScriptOverlay(bool active);
    // A callback of any kind, as given (for tests of odd answers).
    void ScriptCallback(const StoreCallback& callback);
    void ScriptUser(StoreUserId user, const std::string& name, bool isFriend);
    // Puts a row on a board (the board is made when missing, sorted higher-first); kept in memory
    // and in the file with the next save.
    void ScriptRow(const std::string& board, StoreUserId user, int32_t score, int32_t detail0,
                   int32_t detail1);

    // ---- inspection ----
    bool Achieved(const std::string& name) const { return achieved_.count(name) != 0; }
    std::vector<StoreLeaderboardEntry> Rows(const std::string& board) const;
    size_t PendingCount() const { return pending_.size(); }
    int initCalls = 0, shutdownCalls = 0, pumps = 0;
    const std::string& Path() const { return path_; }

    // ---- Store ----
    bool Init() override;
    void Shutdown() override;
    void RunCallbacks() override;
    void CallbackRegister(StoreListener* listener, int id) override;
    void CallbackUnregister(StoreListener* listener, int id) override;
    void CallResultRegister(StoreCallResultHandler* handler, StoreHandle call) override;
    void CallResultUnregister(StoreCallResultHandler* handler, StoreHandle call) override;
    bool UserAvailable() override { return initialized_; }
    bool StatsAvailable() override { return initialized_; }
    bool FriendsAvailable() override { return initialized_; }
    bool LoggedOn() override { return initialized_ && loggedOn_; }
    StoreUserId UserId() override { return kLocalUser; }
    uint32_t AppId() override { return appId_; }
    bool StatsRequest() override;
    bool AchievementGet(const char* name, bool* achieved) override;
    bool AchievementSet(const char* name) override;
    std::string AchievementDisplayAttribute(const char* name, const char* key) override;
    bool StatsStore() override;
    StoreHandle LeaderboardFindOrCreate(const char* name, int sortMethod, int displayType) override;
    std::string LeaderboardName(StoreHandle board) override;
    int LeaderboardEntryCount(StoreHandle board) override;
    StoreHandle LeaderboardDownload(StoreHandle board, int kind, int rangeStart, int rangeEnd) override;
    StoreHandle LeaderboardUpload(StoreHandle board, int method, int32_t score, const int32_t* details,
                                  int detailCount) override;
    std::string PersonaName(StoreUserId user) override;
    void OverlayOpen(const char* dialog) override;
    void OverlayOpenToUser(const char* dialog, StoreUserId user) override;

    // True for 1-63 characters of letters, digits and '_'.
    static bool NameValid(const char* name);

  private:
    struct Row {
        StoreUserId user;
        int32_t score;
        int32_t details[kStoreDetailMax];
    };
    struct Board {
        std::string name;
        int sort = STORE_SORT_DESCENDING;
        int display = STORE_DISPLAY_NUMERIC;
        std::vector<Row> rows; // kept in rank order
    };
    struct Pending {
        bool isResult;
        StoreCallback callback;
        StoreCallResult result;
    };

    void Load();
    bool Save();
    void Sort(Board& board);
    Board* BoardOf(StoreHandle handle);
    Board* BoardNamed(const std::string& name, bool make);
    StoreHandle Queue(StoreCallResult result);

    std::string path_;
    bool running_ = true, loggedOn_ = true, failing_ = false;
    bool initialized_ = false, loaded_ = false;
    bool damaged_ = false;       // the file found at the load could not be taken: kept aside on the next save
    bool saveFailNamed_ = false; // a failed save was reported; said again only after a save that worked
    uint32_t appId_ = kDefaultAppId;
    std::string persona_ = "Player";
    std::set<std::string> achieved_;
    std::vector<std::string> unstored_; // set since the last store, in order
    std::vector<Board> boards_;         // handle = index + 1
    struct User {
        std::string name;
        bool isFriend;
    };
    std::map<StoreUserId, User> users_;
    std::vector<Pending> pending_;
    std::map<int, std::vector<StoreListener*>> listeners_;
    std::map<StoreHandle, StoreCallResultHandler*> results_;
    StoreHandle nextCall_ = 1;
};

// The headless metrics library: events are recorded ("metrics.event <name>|<key>|<value>") while
// initialised; the application key is only checked to be there and is never recorded.
class LocalMetrics : public Metrics {
  public:
    bool Initialize(const char* version, int number, const std::string& applicationKey) override;
    void LogEvent(const char* name, const char* key, const char* value) override;
    void Shutdown() override;
    bool Initialized() const { return initialized_; }
    int events = 0;

  private:
    bool initialized_ = false;
};

} // namespace plat
