// The headless store and metrics library (see the header), and the accessors of the ones in use.
#include "platform/local_store.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/fs.h"
#include "platform/record.h"
#include "platform/system.h"

namespace plat {

namespace {
// Keeps achievements and leaderboards in memory, backed by one text file, and plays the part of an
// online store for one local user. Init loads the file and must succeed before requests are
// accepted. Leaderboard requests and scripted events don't call back at once: they join one
// pending queue, which RunCallbacks later hands to the registered handlers and listeners.
// StatsStore and score uploads write the whole state back through Save. The accessors return a
// replacement object if one was put in, otherwise a local one made on first use; the metrics half
// just records events.
constexpr const char* kFileHeader = "zelvaro2-localstore 1";

// The replacement pointers are null unless StoreSet or MetricsSet put something in. The local
// objects are separate, so setting null again returns to the same local object with its state
// intact.
Store* g_store = nullptr;
LocalStore* g_localStore = nullptr;
Metrics* g_metrics = nullptr;
LocalMetrics* g_localMetrics = nullptr;

void Report(const std::string& text) {
    DebugOutput(("[store] " + text + "\n").c_str());
}

// Accepts a whole decimal number and nothing after it. Twenty characters are enough for the
// longest value, "-9223372036854775808"; a value out of range is caught through errno, which is
// why it is cleared first. On failure *out is left alone.
bool ParseInt64(const std::string& text, long long* out) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}
bool ParseS32(const std::string& text, int32_t* out) {
    long long v;
    if (!ParseInt64(text, &v) || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}
// The digits-only test comes first because strtoull accepts a minus sign and wraps the value, so
// "-1" would otherwise become the largest id.
bool ParseUser(const std::string& text, StoreUserId* out) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}
} // namespace

Store* StoreGet() {
    if (g_store) return g_store;
    if (!g_localStore) g_localStore = new LocalStore();
    return g_localStore;
}
void StoreSet(Store* store) {
    g_store = store;
}

Metrics* MetricsGet() {
    if (g_metrics) return g_metrics;
    if (!g_localMetrics) g_localMetrics = new LocalMetrics();
    return g_localMetrics;
}
void MetricsSet(Metrics* metrics) {
    g_metrics = metrics;
}

// ---- LocalStore ----------------------------------------------------------------------------

LocalStore::LocalStore(std::string path) : path_(std::move(path)) {}

// A name has 1 to 63 letters, digits or underscores. With no blanks or line breaks allowed, a name
// is always one word in the store file, which Load splits at white space.
bool LocalStore::NameValid(const char* name) {
    if (!name) return false;
    size_t n = 0;
    for (; name[n]; ++n) {
        char c = name[n];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        // n is the index of the current character, so a 64th character (index 63) fails while a
        // name of exactly 63 passes.
        if (!ok || n >= 63) return false;
    }
    return n > 0;
}

// Reads the file at most once per object, all or nothing: lines are parsed into local containers
// and moved into the members only if the whole file is valid. A missing file is a normal empty
// start; an unreadable or corrupt one also starts empty but sets damaged_, which makes Save keep
// the old file aside.
void LocalStore::Load() {
    if (loaded_) return;
    // Set before the attempt, so a failed load isn't repeated and can't later replace what has
    // been built up in memory.
    loaded_ = true;
    std::string text;
    if (!fs::Exists(path_)) return;
    if (!fs::ReadAll(path_, &text, kFileLimit)) {
        Report("cannot read " + path_ + ": starting empty");
        damaged_ = true;
        return;
    }
    std::set<std::string> achieved;
    std::vector<Board> boards;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool ok = true;
    while (ok && std::getline(in, line)) {
        ++lineNo;
        if (lineNo == 1) {
            ok = (line == kFileHeader);
            continue;
        }
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string word;
        // Collecting stops at eight words, more than the six of the longest valid line, so a line
        // with surplus words still has the wrong count and is refused below.
        while (fields >> word && f.size() < 8)
            f.push_back(word);
        if (f.empty()) continue;
        if (f[0] == "achievement" && f.size() == 2 && NameValid(f[1].c_str())) {
            achieved.insert(f[1]);
        } else if (f[0] == "board" && f.size() == 4 && NameValid(f[1].c_str())) {
            int32_t sort, display;
            ok = ParseS32(f[2], &sort) && ParseS32(f[3], &display) && (sort == 1 || sort == 2) &&
                 display >= 1 && display <= 3 && (int)boards.size() < kBoardMax;
            // A second board of the same name makes the file corrupt, since rows find their board
            // by name.
            for (const Board& b : boards)
                ok = ok && b.name != f[1];
            if (ok) {
                Board b;
                b.name = f[1];
                b.sort = sort;
                b.display = display;
                boards.push_back(b);
            }
        } else if (f[0] == "row" && f.size() == 6) {
            // A row must come after its board's line: if no board read so far has the name, the
            // pointer stays null and the file counts as corrupt.
            Board* board = nullptr;
            for (Board& b : boards)
                if (b.name == f[1]) board = &b;
            Row row{};
            ok = board && ParseUser(f[2], &row.user) && ParseS32(f[3], &row.score) &&
                 ParseS32(f[4], &row.details[0]) && ParseS32(f[5], &row.details[1]) &&
                 (int)board->rows.size() < kRowMax;
            if (ok) {
                // One row per user and board. Upload and ScriptRow replace a user's row instead of
                // adding another, and the rank search relies on that.
                for (const Row& r : board->rows)
                    ok = ok && r.user != row.user;
                if (ok) board->rows.push_back(row);
            }
        } else {
            ok = false;
        }
    }
    // A line count of zero means the file was empty, without even the header, and is treated as
    // corrupt too.
    if (!ok || lineNo == 0) {
        Report("corrupt file " + path_ + " (line " + std::to_string(lineNo) + "): starting empty");
        damaged_ = true;
        return;
    }
    // The file's row order isn't relied on; each board is sorted here because ranks are taken from
    // positions.
    achieved_ = std::move(achieved);
    boards_ = std::move(boards);
    for (Board& b : boards_)
        Sort(b);
}

// Writes everything to a temporary file and then renames it over the real one, so a failed write
// leaves the previous contents in place. Achievements set but not yet passed to StatsStore are
// written as well, for example when a score upload saves.
bool LocalStore::Save() {
    std::string text = std::string(kFileHeader) + "\n";
    for (const std::string& a : achieved_)
        text += "achievement " + a + "\n";
    for (const Board& b : boards_) {
        text += "board " + b.name + " " + std::to_string(b.sort) + " " + std::to_string(b.display) + "\n";
        for (const Row& r : b.rows)
            text += "row " + b.name + " " + std::to_string(r.user) + " " + std::to_string(r.score) + " " +
                    std::to_string(r.details[0]) + " " + std::to_string(r.details[1]) + "\n";
    }
    // The folder of the file is made when missing (one level, as the save folder is).
    size_t slash = path_.find_last_of("/\\");
    if (slash != std::string::npos && !fs::IsDirectory(path_.substr(0, slash)))
        fs::DirectoryCreate(path_.substr(0, slash));
    // The store saves again after every change and is retried every frame: a failure is said
    // once, and again only after a save that worked.
    auto failed = [this](const std::string& line) {
        if (!saveFailNamed_) Report(line);
        saveFailNamed_ = true;
        return false;
    };
    const std::string temp = path_ + ".tmp";
    std::FILE* file = fs::Open(temp, "wb");
    if (!file) return failed("cannot write " + temp);
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first in the expression so that it runs even after a short write; a failure
    // of either one counts.
    written = fs::CloseSynced(file) && written;
    // The file the load could not take is not overwritten: what it still holds stays beside.
    const std::string aside = path_ + ".bad";
    // The damaged file is moved only once its replacement is completely written.
    const bool damagedThere = written && damaged_ && fs::Exists(path_);
    const bool setAside = damagedThere && fs::Rename(path_, aside);
    if (damagedThere && !setAside) Report("cannot keep the unreadable " + path_ + " aside; it is replaced");
    if (!written || std::rename(fs::MapPath(temp).c_str(), fs::MapPath(path_).c_str()) != 0) {
        // Undoes the move aside, so the file is back under its own name for the next attempt;
        // damaged_ stays set and that attempt sets it aside again.
        if (setAside) fs::Rename(aside, path_);
        fs::Remove(temp);
        return failed("cannot replace " + path_ + ": the previous file is kept");
    }
    if (setAside) Report("the unreadable " + path_ + " is kept as " + aside);
    damaged_ = false;
    saveFailNamed_ = false;
    return true;
}

// Best score first in the board's direction, equal scores by lower user id. As users are unique on
// a board, the order is fully determined, and a row's rank is its index plus 1.
void LocalStore::Sort(Board& board) {
    const bool ascending = board.sort == STORE_SORT_ASCENDING;
    std::stable_sort(board.rows.begin(), board.rows.end(), [ascending](const Row& a, const Row& b) {
        if (a.score != b.score) return ascending ? a.score < b.score : a.score > b.score;
        return a.user < b.user;
    });
}

// A handle is the board's index plus 1, so 0 can mean none: handle 3 is boards_[2]. Boards are
// appended and not reordered or removed after loading, which keeps handles valid.
LocalStore::Board* LocalStore::BoardOf(StoreHandle handle) {
    if (handle == 0 || handle > boards_.size()) return nullptr;
    return &boards_[static_cast<size_t>(handle - 1)];
}

// Returns null if the name is absent and make is false, or if kBoardMax is reached. The pointer
// leads into boards_, so adding another board can invalidate it; use it at once and keep the
// handle instead.
LocalStore::Board* LocalStore::BoardNamed(const std::string& name, bool make) {
    for (Board& b : boards_)
        if (b.name == name) return &b;
    if (!make || (int)boards_.size() >= kBoardMax) return nullptr;
    Board b;
    b.name = name;
    boards_.push_back(b);
    return &boards_.back();
}

// Gives the answer its call number and holds it for a later pump. The caller has until then to
// pass that number to CallResultRegister; an answer with no handler at delivery is dropped.
StoreHandle LocalStore::Queue(StoreCallResult result) {
    result.call = nextCall_++;
    // Copied out first because result is moved from on the next line.
    StoreHandle call = result.call;
    pending_.push_back(Pending{true, StoreCallback{}, std::move(result)});
    return call;
}

// The logged-on state changes at once, but listeners hear of it on a later RunCallbacks. Requests
// made in between already see the new state.
void LocalStore::ScriptConnect() {
    loggedOn_ = true;
    StoreCallback cb;
    cb.id = STORE_SERVERS_CONNECTED;
    ScriptCallback(cb);
}
void LocalStore::ScriptDisconnect() {
    loggedOn_ = false;
    StoreCallback cb;
    cb.id = STORE_SERVERS_DISCONNECTED;
    ScriptCallback(cb);
}
void LocalStore::ScriptConnectFailure() {
    loggedOn_ = false;
    StoreCallback cb;
    cb.id = STORE_SERVER_CONNECT_FAILURE;
    ScriptCallback(cb);
}
void LocalStore::ScriptOverlay(bool active) {
    StoreCallback cb;
    cb.id = STORE_OVERLAY_ACTIVATED;
    cb.active = active ? 1 : 0;
    ScriptCallback(cb);
}
// Events queued before Init wait, because RunCallbacks delivers nothing until the store is
// initialized; Shutdown discards those still pending.
void LocalStore::ScriptCallback(const StoreCallback& callback) {
    pending_.push_back(Pending{false, callback, {}});
}

void LocalStore::ScriptUser(StoreUserId user, const std::string& name, bool isFriend) {
    users_[user] = User{name, isFriend};
}

void LocalStore::ScriptRow(const std::string& board, StoreUserId user, int32_t score, int32_t detail0,
                           int32_t detail1) {
    // Loading first matters: a later load would replace boards_ and lose the scripted row. The
    // Load in Init then does nothing.
    Load();
    if (!NameValid(board.c_str())) return;
    Board* b = BoardNamed(board, true);
    if (!b) return;
    for (Row& r : b->rows)
        if (r.user == user) {
            r = Row{user, score, {detail0, detail1}};
            Sort(*b);
            return;
        }
    if ((int)b->rows.size() >= kRowMax) return;
    b->rows.push_back(Row{user, score, {detail0, detail1}});
    Sort(*b);
}

// Lists a board in rank order, relying on its rows having been sorted after their last change. An
// unknown name gives an empty list.
std::vector<StoreLeaderboardEntry> LocalStore::Rows(const std::string& board) const {
    std::vector<StoreLeaderboardEntry> out;
    for (const Board& b : boards_) {
        if (b.name != board) continue;
        for (size_t i = 0; i < b.rows.size(); ++i) {
            StoreLeaderboardEntry e;
            e.user = b.rows[i].user;
            e.globalRank = static_cast<int32_t>(i + 1);
            e.score = b.rows[i].score;
            e.details[0] = b.rows[i].details[0];
            e.details[1] = b.rows[i].details[1];
            e.detailCount = kStoreDetailMax;
            out.push_back(e);
        }
    }
    return out;
}

bool LocalStore::Init() {
    // Counts attempts, including those refused because running_ is false.
    ++initCalls;
    Record(std::string("store.init ") + (running_ ? "ok" : "none"));
    if (!running_) return false;
    Load();
    initialized_ = true;
    return true;
}

// Doesn't save, and leaves the boards, achievements and registrations in memory, so another Init
// carries on with them.
void LocalStore::Shutdown() {
    ++shutdownCalls;
    Record("store.shutdown");
    initialized_ = false;
    pending_.clear();
}

void LocalStore::RunCallbacks() {
    ++pumps;
    if (!initialized_) return;
    // Only what was queued before this pump is delivered; answers to calls made from inside the
    // handlers wait for the next pump.
    std::vector<Pending> now;
    // Swapping empties pending_ before any handler runs, so handlers can queue more without
    // disturbing this loop.
    now.swap(pending_);
    for (Pending& p : now) {
        if (p.isResult) {
            auto it = results_.find(p.result.call);
            if (it == results_.end()) continue;
            StoreCallResultHandler* handler = it->second;
            // The registration is good for one answer and is removed before the call, so the
            // handler can register again from inside it.
            results_.erase(it);
            handler->OnStoreCallResult(p.result);
        } else {
            // A copy, because a listener may register or unregister during the calls and change
            // the list being walked.
            std::vector<StoreListener*> targets = listeners_[p.callback.id];
            for (StoreListener* l : targets) {
                // The live list is looked up again before each call, so a listener that an earlier
                // one unregistered, perhaps as it was being destroyed, isn't called.
                const std::vector<StoreListener*>& still = listeners_[p.callback.id];
                if (std::find(still.begin(), still.end(), l) != still.end()) l->OnStoreCallback(p.callback);
            }
        }
    }
}

void LocalStore::CallbackRegister(StoreListener* listener, int id) {
    if (!listener) return;
    std::vector<StoreListener*>& list = listeners_[id];
    // A repeated registration for the same id is ignored, so a listener gets each event once and a
    // single unregister is enough.
    if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}
void LocalStore::CallbackUnregister(StoreListener* listener, int id) {
    std::vector<StoreListener*>& list = listeners_[id];
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}
void LocalStore::CallResultRegister(StoreCallResultHandler* handler, StoreHandle call) {
    if (handler && call != 0) results_[call] = handler;
}
void LocalStore::CallResultUnregister(StoreCallResultHandler* handler, StoreHandle call) {
    auto it = results_.find(call);
    // Removes the entry only if it still belongs to this handler; one that another handler has
    // since taken over stays.
    if (it != results_.end() && it->second == handler) results_.erase(it);
}

// False means that no answer will come. With failing_ set the request is still accepted, and the
// failure arrives in the callback's result.
bool LocalStore::StatsRequest() {
    if (!LoggedOn()) return false;
    StoreCallback cb;
    cb.id = STORE_USER_STATS_RECEIVED;
    // The low 24 bits of the id are what the callback carries as its game id.
    cb.gameId = appId_ & 0xFFFFFFu;
    cb.result = failing_ ? STORE_RESULT_FAIL : STORE_RESULT_OK;
    ScriptCallback(cb);
    return true;
}

bool LocalStore::AchievementGet(const char* name, bool* achieved) {
    if (!initialized_ || !NameValid(name) || !achieved) return false;
    *achieved = achieved_.count(name) != 0;
    return true;
}

bool LocalStore::AchievementSet(const char* name) {
    if (!initialized_ || !NameValid(name)) return false;
    // Changes memory only. insert reports whether the name is new, so setting an achievement twice
    // succeeds both times but queues one stored notice for StatsStore.
    if (achieved_.insert(name).second) unstored_.push_back(name);
    return true;
}

std::string LocalStore::AchievementDisplayAttribute(const char* name, const char* key) {
    if (!initialized_ || !NameValid(name) || !key) return "";
    if (std::strcmp(key, "name") == 0) return name;
    return "";
}

// Saves, then queues one notice for each newly set achievement. If it returns false, unstored_ is
// untouched and a later call still announces them.
bool LocalStore::StatsStore() {
    if (!LoggedOn() || failing_) return false;
    if (!Save()) return false;
    for (const std::string& name : unstored_) {
        StoreCallback cb;
        cb.id = STORE_USER_ACHIEVEMENT_STORED;
        cb.gameId = appId_ & 0xFFFFFFu;
        std::snprintf(cb.name, sizeof(cb.name), "%s", name.c_str());
        ScriptCallback(cb);
    }
    unstored_.clear();
    return true;
}

// Returns 0, with no answer to follow, for an invalid name or before Init. When offline or failing
// it returns a real call number whose answer has ioFailure set, so callers must handle both.
StoreHandle LocalStore::LeaderboardFindOrCreate(const char* name, int sortMethod, int displayType) {
    if (!initialized_ || !NameValid(name)) return 0;
    StoreCallResult r;
    r.id = STORE_LEADERBOARD_FIND_RESULT;
    if (!loggedOn_ || failing_) {
        r.ioFailure = true;
        return Queue(r);
    }
    Board* b = BoardNamed(name, false);
    if (!b) {
        // The sort and display arguments count only for a board made here; an existing one keeps
        // its own. Any sort other than ascending becomes descending, and a display outside 1 to 3
        // becomes numeric. The new board reaches the file with the next Save.
        b = BoardNamed(name, true);
        if (b) {
            b->sort = sortMethod == STORE_SORT_ASCENDING ? STORE_SORT_ASCENDING : STORE_SORT_DESCENDING;
            b->display = (displayType >= 1 && displayType <= 3) ? displayType : STORE_DISPLAY_NUMERIC;
        }
    }
    if (b) {
        r.found = 1;
        r.board = static_cast<StoreHandle>(b - boards_.data()) + 1;
    }
    return Queue(r);
}

std::string LocalStore::LeaderboardName(StoreHandle board) {
    Board* b = BoardOf(board);
    return b ? b->name : std::string();
}

int LocalStore::LeaderboardEntryCount(StoreHandle board) {
    Board* b = BoardOf(board);
    return b ? static_cast<int>(b->rows.size()) : 0;
}

// Picks rows by kind and queues them with their global ranks, even when only friends are listed.
// The range is ignored for friends.
StoreHandle LocalStore::LeaderboardDownload(StoreHandle board, int kind, int rangeStart, int rangeEnd) {
    if (!initialized_) return 0;
    Board* b = BoardOf(board);
    if (!b) return 0;
    StoreCallResult r;
    r.id = STORE_LEADERBOARD_SCORES_DOWNLOADED;
    r.board = board;
    if (!loggedOn_ || failing_) {
        r.ioFailure = true;
        return Queue(r);
    }
    std::vector<StoreLeaderboardEntry> all = Rows(b->name);
    // With last below first the range is empty. It stays so for an around-user request when the
    // local user has no row.
    long long first = 0, last = -1; // indices into all
    if (kind == STORE_DOWNLOAD_GLOBAL) {
        // Global ranges are ranks from 1, both ends included: 1 to 10 becomes indices 0 to 9, and
        // a start below 1 counts as 1. The wider type keeps the subtraction from overflowing.
        first = std::max(1, rangeStart) - 1LL;
        last = static_cast<long long>(rangeEnd) - 1;
    } else if (kind == STORE_DOWNLOAD_AROUND_USER) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].user == kLocalUser) {
                // Here the range is relative to the local user: at index 2, a range of -4 to 5
                // gives first = max(0, -2) = 0 and last = 7. An end beyond the list is cut off by
                // the loop below.
                first = std::max(0LL, static_cast<long long>(i) + rangeStart);
                last = static_cast<long long>(i) + rangeEnd;
            }
    }
    for (long long i = 0; i < static_cast<long long>(all.size()); ++i) {
        const StoreLeaderboardEntry& e = all[static_cast<size_t>(i)];
        if (kind == STORE_DOWNLOAD_FRIENDS) {
            auto u = users_.find(e.user);
            if (e.user == kLocalUser || (u != users_.end() && u->second.isFriend)) r.entries.push_back(e);
        } else if (i >= first && i <= last) {
            r.entries.push_back(e);
        }
    }
    return Queue(r);
}

// Enters a score for the local user and queues the outcome. Unless the method is
// STORE_UPLOAD_FORCE, a row is replaced only by a strictly better score: on a descending board 500
// replaces 400, but another 400 changes nothing and isn't saved.
StoreHandle LocalStore::LeaderboardUpload(StoreHandle board, int method, int32_t score,
                                          const int32_t* details, int detailCount) {
    if (!initialized_) return 0;
    Board* b = BoardOf(board);
    if (!b) return 0;
    StoreCallResult r;
    r.id = STORE_LEADERBOARD_SCORE_UPLOADED;
    r.board = board;
    r.score = score;
    if (!loggedOn_ || failing_) {
        r.ioFailure = true;
        return Queue(r);
    }
    Row row{kLocalUser, score, {0, 0}};
    // Details not supplied stay 0, and those beyond kStoreDetailMax are ignored.
    for (int i = 0; i < kStoreDetailMax && details && i < detailCount; ++i)
        row.details[i] = details[i];
    Row* mine = nullptr;
    for (Row& x : b->rows)
        if (x.user == kLocalUser) mine = &x;
    const bool ascending = b->sort == STORE_SORT_ASCENDING;
    bool better = !mine || (ascending ? score < mine->score : score > mine->score);
    r.success = 1;
    if (method == STORE_UPLOAD_FORCE || better) {
        if (mine) {
            *mine = row;
        } else if ((int)b->rows.size() < kRowMax) {
            b->rows.push_back(row);
        }
        Sort(*b);
        r.scoreChanged = 1;
        // A failed save is reported as no success, but the new score stays in memory and goes out
        // with the next Save that works.
        if (!Save()) r.success = 0;
    }
    // Searched afresh because adding and sorting move rows, which leaves mine unreliable. With an
    // unchanged score this gives the rank of the row already there.
    for (size_t i = 0; i < b->rows.size(); ++i)
        if (b->rows[i].user == kLocalUser) r.newRank = static_cast<int32_t>(i + 1);
    return Queue(r);
}

// A user who is neither the local one nor added by ScriptUser has an empty name.
std::string LocalStore::PersonaName(StoreUserId user) {
    if (user == kLocalUser) return persona_;
    auto it = users_.find(user);
    return it != users_.end() ? it->second.name : std::string();
}

void LocalStore::OverlayOpen(const char* dialog) {
    Record(std::string("store.overlay ") + (dialog ? dialog : ""));
}

void LocalStore::OverlayOpenToUser(const char* dialog, StoreUserId user) {
    Record(std::string("store.overlay_user ") + (dialog ? dialog : "") + " " + std::to_string(user));
}

// ---- LocalMetrics --------------------------------------------------------------------------

bool LocalMetrics::Initialize(const char* version, int number, const std::string& applicationKey) {
    // The record holds the version and number but not the key. An empty key leaves the metrics
    // off, and LogEvent then neither counts nor records.
    Record(std::string("metrics.init ") + (version ? version : "") + " " + std::to_string(number));
    initialized_ = !applicationKey.empty();
    return initialized_;
}

void LocalMetrics::LogEvent(const char* name, const char* key, const char* value) {
    if (!initialized_) return;
    ++events;
    Record(std::string("metrics.event ") + (name ? name : "") + "|" + (key ? key : "") + "|" +
           (value ? value : ""));
}

void LocalMetrics::Shutdown() {
    // Recorded only when running, so a repeated shutdown leaves no second entry.
    if (initialized_) Record("metrics.shutdown");
    initialized_ = false;
}

} // namespace plat
