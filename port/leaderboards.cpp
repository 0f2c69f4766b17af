// The leaderboard manager (see the header).
#include "port/leaderboards.h"

#include <cstdio>
#include <new>

#include "platform/system.h"
#include "port/steam_client.h"

// Finds the store's leaderboards one after another, uploads the save's best results to them and
// runs the screen that lists their entries. The store answers asynchronously: a request puts its
// call number in one of three slots (find, upload, download), and OnStoreCallResult leads the
// answer back through the slot's handler to the matching Done method, which moves the state on.
// LeaderboardSync and RunScreen are state machines that advance by one step per call, so both must
// be called repeatedly. They share the board handles and the sync state: the screen stops a
// running sync before its first download and starts a new one when the player leaves with B.
QELLB* LeaderboardManager = nullptr;
// Set to 1 by the setup step of RunScreen, and back to 0 when the player leaves with B or is no
// longer logged on.
s32 LeaderboardScreenActive = 0;

namespace {
// Bits of the press word that StoreGameSvc.padPressed returns. They are not the bits of
// PortPadRecord: left is 0x40 here and 0x1 there.
constexpr u32 PAD_B = 0x2, PAD_A = 0x4, PAD_UP = 0x10, PAD_DOWN = 0x20, PAD_LEFT = 0x40, PAD_RIGHT = 0x80,
              PAD_X = 0x400;
constexpr s32 SE_CURSOR = 0x8000, SE_CONFIRM = 0x8001, SE_CANCEL = 0x8009, SE_ERROR = 0x800A;
constexpr size_t kNameMax = 127; // user names kept for the screen

std::string NameCut(std::string name) {
    if (name.size() > kNameMax) name.resize(kNameMax);
    return name;
}

plat::Store* StoreOf() {
    return plat::StoreGet();
}

// A missing store counts as not logged on, so RunScreen closes the screen in that case too.
bool UserLoggedOn() {
    plat::Store* store = StoreOf();
    return store && store->UserAvailable() && store->LoggedOn();
}

// A best time below zero comes only from a damaged record (its minutes, seconds or hundredths
// byte above 127); said once per board.
bool TimeDamaged(s32 index, s32 time) {
    // One bit per board index, so an index must stay below 64. The bits outlive the manager: a
    // board reported once stays quiet after LeaderboardRelease and a new Instance().
    static u64 said = 0;
    if (time >= 0) return false;
    const u64 bit = 1ull << index;
    if (!(said & bit)) {
        said |= bit;
        char line[128];
        std::snprintf(line, sizeof line, "Leaderboards: best time %d of %s is damaged; not uploaded\n", time,
                      LeaderboardTable[index].apiName);
        plat::DebugOutput(line);
    }
    return true;
}

// The second pad counts only outside one-player mode; its presses are merged with the first pad's,
// so either player can work the screen.
u32 ScreenPadPress() {
    u32 press = StoreGameSvc.padPressed(0);
    if (!StoreGameSvc.onePlayerMode()) press |= StoreGameSvc.padPressed(1);
    return press;
}
} // namespace

// The position in this table is the board index used by boards, bestScore, bestTime and bestRead.
// LeaderboardBoardKind and LeaderboardIsTimeBoard test fixed positions (8, 25 and those above 30)
// instead of reading the second column, so a row inserted or moved here needs both functions
// changed as well.
const LeaderboardInfo LeaderboardTable[LEADERBOARD_COUNT] = {
    {"LBBOARD_HERO1", 0, LB_SOURCE_STAGE, 13},          {"LBBOARD_HERO2", 0, LB_SOURCE_STAGE, 16},
    {"LBBOARD_HERO3", 0, LB_SOURCE_STAGE, 9},           {"LBBOARD_HERO4", 0, LB_SOURCE_STAGE, 10},
    {"LBBOARD_HERO5", 0, LB_SOURCE_STAGE, 3},           {"LBBOARD_HERO6", 0, LB_SOURCE_STAGE, 5},
    {"LBBOARD_HERO7", 0, LB_SOURCE_STAGE, 17},          {"LBBOARD_HERO8", 0, LB_SOURCE_STAGE, 7},
    {"LBBOARD_HERO9", 1, LB_SOURCE_TIME_A, 0},          {"LBBOARD_HERO10", 0, LB_SOURCE_STAGE, 23},
    {"LBBOARD_HERO11", 0, LB_SOURCE_STAGE, 28},         {"LBBOARD_HERO12", 0, LB_SOURCE_STAGE, 25},
    {"LBBOARD_HERO13", 0, LB_SOURCE_STAGE, 24},         {"LBBOARD_HERO14", 0, LB_SOURCE_STAGE, 32},
    {"LBBOARD_HERO15", 0, LB_SOURCE_STAGE, 22},         {"LBBOARD_HERO16", 0, LB_SOURCE_STAGE, 30},
    {"LBBOARD_DARK1", 0, LB_SOURCE_STAGE, 11},          {"LBBOARD_DARK2", 0, LB_SOURCE_STAGE, 18},
    {"LBBOARD_DARK3", 0, LB_SOURCE_STAGE, 21},          {"LBBOARD_DARK4", 0, LB_SOURCE_STAGE, 14},
    {"LBBOARD_DARK5", 0, LB_SOURCE_STAGE, 26},          {"LBBOARD_DARK6", 0, LB_SOURCE_STAGE, 27},
    {"LBBOARD_DARK7", 0, LB_SOURCE_STAGE, 12},          {"LBBOARD_DARK8", 0, LB_SOURCE_STAGE, 8},
    {"LBBOARD_DARK9", 0, LB_SOURCE_STAGE, 4},           {"LBBOARD_DARK10", 1, LB_SOURCE_TIME_B, 0},
    {"LBBOARD_DARK11", 0, LB_SOURCE_STAGE, 6},          {"LBBOARD_DARK12", 0, LB_SOURCE_STAGE, 44},
    {"LBBOARD_DARK13", 0, LB_SOURCE_STAGE, 43},         {"LBBOARD_DARK14", 0, LB_SOURCE_STAGE, 40},
    {"LBBOARD_FINAL", 0, LB_SOURCE_STAGE, 34},          {"LBBOARD_KART_BEGIN", 1, LB_SOURCE_KART, 0},
    {"LBBOARD_KART_STANDARD", 1, LB_SOURCE_KART, 1},    {"LBBOARD_KART_EXPERT", 1, LB_SOURCE_KART, 2},
    {"LBBOARD_BOSS_ATTACK_HERO", 1, LB_SOURCE_BOSS, 0}, {"LBBOARD_BOSS_ATTACK_DARK", 1, LB_SOURCE_BOSS, 1},
    {"LBBOARD_BOSS_ATTACK_ALL", 1, LB_SOURCE_BOSS, 2},
};

// Positions 8 and 25 are the rows with LB_SOURCE_TIME_A and LB_SOURCE_TIME_B. The kart and boss
// rows give 2 here although they are time boards.
s32 LeaderboardBoardKind(s32 index) {
    return (index == 8 || index == 25) ? 1 : 2;
}

// Agrees with the second column of the table: 30 (LBBOARD_FINAL) is still a score board, and the
// kart and boss rows start at 31. The answer decides the sort order at creation, what is uploaded
// as the score and how a downloaded score is read.
s32 LeaderboardIsTimeBoard(s32 index) {
    return (index > 30 || index == 8 || index == 25) ? 1 : 0;
}

// The old call is unregistered first, while the slot still holds its number and owner; overwriting
// them before that would leave a registration nobody could remove. A call of 0 is stored but not
// registered.
void LeaderboardCallSet(LeaderboardCallSlot* slot, QELLB* owner, u64 call, s32 handler) {
    if (!slot) return;
    LeaderboardCallClear(slot);
    slot->call = call;
    slot->owner = owner;
    slot->handler = handler;
    if (call != 0)
        if (plat::Store* store = StoreOf()) store->CallResultRegister(owner, call);
}

// Once cleared, a late answer to the old call matches no slot and is dropped by OnStoreCallResult.
// Clearing an empty slot does nothing harmful, so callers need not test it first. The owner stays
// in the slot, but is used only together with a non-zero call.
void LeaderboardCallClear(LeaderboardCallSlot* slot) {
    if (!slot) return;
    if (slot->call != 0 && slot->owner)
        if (plat::Store* store = StoreOf()) store->CallResultUnregister(slot->owner, slot->call);
    slot->call = 0;
    slot->handler = LB_HANDLER_NONE;
}

// Null when the allocation fails; the functions that take a manager pointer test for that.
QELLB* QELLB::Instance() {
    if (!LeaderboardManager) LeaderboardManager = new (std::nothrow) QELLB();
    return LeaderboardManager;
}

// Starts the chain of finds: from here FindDone asks for the next board after each answer. Without
// a store nothing is sent, and the setup step of the screen tries again.
QELLB::QELLB() {
    LeaderboardFindStep(this);
}

// The store holds this object as the owner of pending calls, so they are unregistered before the
// memory goes; otherwise an answer could be delivered to a deleted manager.
QELLB::~QELLB() {
    LeaderboardCallClear(&uploadResult);
    LeaderboardCallClear(&downloadResult);
    LeaderboardCallClear(&findResult);
}

// Sends the request for the board at findIndex, with at most one find under way. It never moves
// findIndex itself; that is left to FindDone. When the store is not ready or refuses the call,
// findPending stays 0 and a later call of this function resumes at the same board.
void LeaderboardFindStep(QELLB* manager) {
    if (!manager || manager->findPending || manager->findIndex < 0 || manager->findIndex >= LEADERBOARD_COUNT)
        return;
    if (manager->boards[manager->findIndex] != 0) return;
    plat::Store* store = StoreOf();
    if (!store || !store->StatsAvailable()) return;
    const LeaderboardInfo& info = LeaderboardTable[manager->findIndex];
    const bool time = LeaderboardIsTimeBoard(manager->findIndex) != 0;
    // Time boards rank the smallest value first, score boards the largest.
    u64 call = store->LeaderboardFindOrCreate(
        info.apiName, time ? plat::STORE_SORT_ASCENDING : plat::STORE_SORT_DESCENDING,
        time ? plat::STORE_DISPLAY_MILLISECONDS : plat::STORE_DISPLAY_NUMERIC);
    if (call != 0) {
        LeaderboardCallSet(&manager->findResult, manager, call, LB_HANDLER_FIND);
        manager->findPending = 1;
    }
}

void QELLB::OnStoreCallResult(const plat::StoreCallResult& result) {
    LeaderboardCallSlot* slot = nullptr;
    if (findResult.call == result.call)
        slot = &findResult;
    else if (downloadResult.call == result.call)
        slot = &downloadResult;
    else if (uploadResult.call == result.call)
        slot = &uploadResult;
    // Empty slots hold call 0, so an answer numbered 0 would match one of them; the second test
    // rejects it.
    if (!slot || result.call == 0) return;
    const s32 handler = slot->handler;
    // The slot is emptied before the handler runs because the handler may fill it again: FindDone
    // sends the next find through the same findResult. Emptying it afterwards would lose that new
    // call.
    slot->call = 0; // delivered: the store forgets the registration itself
    slot->handler = LB_HANDLER_NONE;
    switch (handler) {
    case LB_HANDLER_FIND:
        FindDone(result);
        break;
    case LB_HANDLER_USER_ENTRY:
        UserEntryDone(result);
        break;
    case LB_HANDLER_PAGE:
        PageDone(result);
        break;
    case LB_HANDLER_UPLOAD:
        UploadDone(result);
        break;
    default:
        break;
    }
}

void QELLB::FindDone(const plat::StoreCallResult& result) {
    findPending = 0;
    // findIndex is left as it is, so the same board is asked for again.
    if (result.ioFailure) return; // finding resumes on the next connection or screen
    if (findIndex < 0 || findIndex >= LEADERBOARD_COUNT) return;
    if (result.found) {
        plat::Store* store = StoreOf();
        // The handle is kept only if the store's name for it is the one that was asked for.
        // Otherwise boards[findIndex] stays 0, which makes the sync pass over the board and the
        // screen show it as empty.
        if (store && store->LeaderboardName(result.board) == LeaderboardTable[findIndex].apiName)
            boards[findIndex] = result.board;
    }
    // Moves on whether or not the board was found, so one missing board does not stop the chain.
    ++findIndex;
    if (findIndex < LEADERBOARD_COUNT) LeaderboardFindStep(this);
}

// Starts only from state 0. That state also covers the wait for an upload's answer, since
// LeaderboardSync goes from 7 to 0 before the answer arrives.
void LeaderboardSyncStart(QELLB* manager) {
    if (!manager || manager->syncState != 0) return;
    // An upload answer still on its way belongs to the sync before: the new one starts from
    // board 0 and must not be moved on by it.
    LeaderboardCallClear(&manager->uploadResult);
    const SaveImage* image = StoreGameSvc.saveImage();
    // The results are copied out of the save once, and the whole sync works from these copies.
    // Without a save image they stay 0, and state 2 then skips every board.
    for (s32 i = 0; i < LEADERBOARD_COUNT; ++i) {
        manager->bestScore[i] = 0;
        manager->bestTime[i] = 0;
        if (image) StoreGameSvc.bestRead(*image, i, &manager->bestScore[i], &manager->bestTime[i]);
    }
    manager->syncState = 1;
    manager->syncIndex = 0;
}

void LeaderboardSyncStart() {
    LeaderboardSyncStart(QELLB::Instance());
}

// One transition per call. A board with a result goes through 2 (check), 3 (send), 7 and 0 (idle
// until the answer); UploadDone then sets 5, which steps to the next board and back to 2. After
// the last board the path is 5, 2 with the index at LEADERBOARD_COUNT, 6 and 0.
void LeaderboardSync(QELLB* manager) {
    if (!manager) return;
    switch (manager->syncState) {
    case 1:
        manager->syncExtra = 0;
        manager->syncState = 2;
        break;
    case 2: {
        const s32 i = manager->syncIndex;
        // This test must come first, as the next branch reads bestTime[i]. A best time of 0 means
        // there is nothing to upload, on score boards too. TimeDamaged stands last so that it gets
        // a valid index.
        if (i >= LEADERBOARD_COUNT) {
            manager->syncState = 6;
        } else if (i < 0 || manager->bestTime[i] == 0 || manager->bestTime[i] > LEADERBOARD_TIME_MAX ||
                   TimeDamaged(i, manager->bestTime[i])) {
            manager->syncIndex += 1;
        } else {
            manager->syncState = 3;
        }
        break;
    }
    case 3: {
        const s32 i = manager->syncIndex;
        if (i < 0 || i >= LEADERBOARD_COUNT) {
            manager->syncState = 5;
            break;
        }
        // The time always travels in the first detail, so the screen can show it beside a score.
        // For a time of 7500 and a score of 1200, a time board gets score 7500 with details 7500
        // and 0, and a score board gets score 1200 with details 7500 and 1200.
        if (LeaderboardIsTimeBoard(i)) {
            manager->uploadScore = manager->bestTime[i];
            manager->uploadDetails[0] = manager->bestTime[i];
            manager->uploadDetails[1] = 0;
        } else {
            manager->uploadScore = manager->bestScore[i];
            manager->uploadDetails[0] = manager->bestTime[i];
            manager->uploadDetails[1] = manager->bestScore[i];
        }
        plat::Store* store = StoreOf();
        u64 call = 0;
        if (manager->boards[i] != 0 && store)
            call = store->LeaderboardUpload(manager->boards[i], plat::STORE_UPLOAD_KEEP_BEST,
                                            manager->uploadScore, manager->uploadDetails, 2);
        if (call != 0) {
            LeaderboardCallSet(&manager->uploadResult, manager, call, LB_HANDLER_UPLOAD);
            manager->syncState = 7;
        } else {
            //! A board that was never found (or a refused call) is passed over, so one missing
            //! board does not hold up the others or every later upload.
            manager->syncState = 5;
        }
        break;
    }
    case 5:
        if (manager->syncIndex > LEADERBOARD_COUNT - 1) {
            manager->syncState = 6;
        } else {
            manager->syncState = 2;
            manager->syncIndex += 1;
        }
        break;
    case 6:
    case 7:
        // Idle again; after 7 the upload's slot is still set, and its answer wakes the sync by
        // writing the state directly.
        manager->syncState = 0;
        break;
    default: // 0 idle, 4 waiting
        break;
    }
}

void QELLB::UploadDone(const plat::StoreCallResult& result) {
    // Success sets 5, which goes on to the next board. A failure sets 7, which falls back to 0 and
    // ends this sync; the remaining boards wait until LeaderboardSyncStart begins again from board
    // 0.
    syncState = (result.ioFailure || result.success == 0) ? 7 : 5;
}

namespace {
// The screen's pictures are loaded; they stay until the manager is released at shutdown.
bool picturesLoaded = false;
} // namespace

void LeaderboardScreenReset(QELLB* manager) {
    // The pictures load on the first reset that finds the game's loader installed.
    if (!picturesLoaded && StoreGameSvc.screenPicturesLoad) {
        // Done before the test for a null manager, so the pictures load even when there is no
        // manager.
        picturesLoaded = true;
        StoreGameSvc.screenPicturesLoad();
    }
    if (!manager) return;
    manager->board = 0;
    manager->pageStart = 1;
    manager->pageEnd = 0;
    manager->pageRows = 0;
    manager->cursor = 0;
    manager->total = 0;
    manager->screenState = QELLB::SCREEN_SETUP;
    manager->rangeMode = QELLB::RANGE_GLOBAL;
    manager->entries.clear();
    manager->screenOpen = 0;
    // A download still on its way belongs to the screen being closed: a screen opened again
    // before its answer comes must not take it for its own.
    LeaderboardCallClear(&manager->downloadResult);
}

// Asks for the entries around the user with offsets 0 and 0, that is, the player's own row. The
// rank it brings is what PageRequest needs in the around-user range, so this request precedes
// every page request, also when only the page changes.
void QELLB::UserEntryRequest() {
    entries.clear();
    plat::Store* store = StoreOf();
    u64 call = 0;
    if (board >= 0 && board < LEADERBOARD_COUNT && boards[board] != 0 && store)
        call = store->LeaderboardDownload(boards[board], plat::STORE_DOWNLOAD_AROUND_USER, 0, 0);
    if (call == 0) {
        // A board that was never found shows no entries.
        screenState = SCREEN_EMPTY;
        return;
    }
    downloadKind = plat::STORE_DOWNLOAD_AROUND_USER;
    LeaderboardCallSet(&downloadResult, this, call, LB_HANDLER_USER_ENTRY);
    screenState = SCREEN_WAIT_USER;
}

void QELLB::UserEntryDone(const plat::StoreCallResult& result) {
    // An answer that arrives after the screen has closed must not change the state that the reset
    // left behind.
    if (!screenOpen) return;
    if (result.ioFailure) {
        //! A failed download shows the empty board, so the player can still leave or switch.
        screenState = SCREEN_EMPTY;
        return;
    }
    // The old values are wiped first: a player without an entry keeps rank -1, which PageRequest
    // takes as no rank.
    userRank = -1;
    userName.clear();
    userTime = 0;
    userScore = 0;
    if (!result.entries.empty()) {
        const plat::StoreLeaderboardEntry& e = result.entries[0];
        userRank = e.globalRank;
        plat::Store* store = StoreOf();
        userName = NameCut(store ? store->PersonaName(e.user) : std::string());
        if (LeaderboardIsTimeBoard(board)) {
            userTime = e.score;
            userScore = 0;
        } else {
            userScore = e.score;
            userTime = e.detailCount > 0 ? e.details[0] : 0;
        }
        screenState = SCREEN_REQUEST_PAGE;
    } else {
        // Without an entry of the player there is nothing to centre the around-user range on, but
        // the global and friends lists can still be shown.
        screenState = rangeMode == RANGE_AROUND_USER ? SCREEN_EMPTY : SCREEN_REQUEST_PAGE;
    }
}

void QELLB::PageRequest() {
    if (rangeMode == RANGE_AROUND_USER) {
        if (userRank < 1) {
            screenState = SCREEN_EMPTY;
            return;
        }
        // Only a fresh view (first page, first row) jumps to the player's rank, so later paging is
        // not pulled back. Rank 37 gives r = 7, cursor 6 and pageStart 31; rank 40 gives r = 0,
        // cursor 9 and pageStart 31. In both cases pageStart + cursor is the rank.
        if (pageStart == 1 && cursor == 0) {
            const s32 r = userRank % 10;
            if (r != 0) {
                cursor = r - 1;
                pageStart = userRank + 1 - r;
            } else {
                cursor = 9;
                pageStart = userRank - 9;
            }
        }
    }
    // The around-user range downloads a global page too; it differs only in the start worked out
    // above.
    const s32 kind = rangeMode == RANGE_FRIENDS ? plat::STORE_DOWNLOAD_FRIENDS : plat::STORE_DOWNLOAD_GLOBAL;
    plat::Store* store = StoreOf();
    u64 call = 0;
    if (board >= 0 && board < LEADERBOARD_COUNT && boards[board] != 0 && store)
        call =
            store->LeaderboardDownload(boards[board], kind, pageStart, pageStart + LEADERBOARD_PAGE_ROWS - 1);
    if (call == 0) {
        screenState = SCREEN_EMPTY;
        return;
    }
    downloadKind = kind;
    LeaderboardCallSet(&downloadResult, this, call, LB_HANDLER_PAGE);
    screenState = SCREEN_WAIT_PAGE;
}

void QELLB::PageDone(const plat::StoreCallResult& result) {
    if (!screenOpen) return;
    if (result.ioFailure) {
        screenState = SCREEN_EMPTY;
        return;
    }
    const bool friends = rangeMode == RANGE_FRIENDS;
    const s32 count = static_cast<s32>(result.entries.size());
    s32 c = count;
    // A friends answer is treated as the whole list, from which the page is cut here. With 23
    // friends and pageStart 21, c is 3, pageEnd becomes 23 and the copy below starts at entry 20.
    // A global answer already begins at pageStart.
    if (friends) c -= pageStart - 1;
    if (c > LEADERBOARD_PAGE_ROWS) c = LEADERBOARD_PAGE_ROWS;
    if (c < 1) {
        screenState = SCREEN_EMPTY;
        return;
    }
    plat::Store* store = StoreOf();
    // The total tells ScreenInput whether a further page exists: for friends it is the length of
    // the list, otherwise the store's entry count for the board.
    total = friends ? count : (store ? store->LeaderboardEntryCount(boards[board]) : 0);
    if (total < 1) {
        screenState = SCREEN_EMPTY;
        return;
    }
    entries.clear();
    pageRows = c;
    pageEnd = pageStart + c - 1;
    // Paging up puts the cursor on the last row of a full page, and this page may be shorter.
    if (cursor > c - 1) cursor = c - 1;
    const s32 first = friends ? pageStart - 1 : 0;
    const bool time = LeaderboardIsTimeBoard(board) != 0;
    for (s32 k = 0; k < c && first + k < count; ++k) {
        const plat::StoreLeaderboardEntry& e = result.entries[static_cast<size_t>(first + k)];
        LeaderboardRow row;
        row.userId = e.user;
        row.globalRank = e.globalRank;
        row.name = NameCut(store ? store->PersonaName(e.user) : std::string());
        if (time) {
            row.time = e.score;
            row.score = 0;
        } else {
            row.score = e.score;
            // The first detail holds the time that the sync uploaded with the score; an entry
            // without details shows 0.
            row.time = e.detailCount > 0 ? e.details[0] : 0;
        }
        entries.push_back(row);
    }
    screenState = SCREEN_PAGE;
}

// Returns 1 only when the player leaves. Moving to another page, board or range does not download
// here: it sets SCREEN_REQUEST_USER, and the next RunScreen sends the request.
s32 QELLB::ScreenInput() {
    const u32 press = ScreenPadPress();
    if (press & PAD_B) {
        // The screen stopped the sync when it opened, so leaving starts it again from board 0.
        LeaderboardSyncStart(this);
        LeaderboardScreenActive = 0;
        LeaderboardScreenReset(this);
        StoreGameSvc.seStart(SE_CANCEL);
        return 1;
    }
    auto boardMoved = [this]() {
        screenState = SCREEN_REQUEST_USER;
        total = 0;
        cursor = 0;
        pageStart = 1;
        StoreGameSvc.seStart(SE_CURSOR);
    };
    if (press & PAD_X) {
        // Steps through the three ranges in turn. The page and cursor go back to the start, which
        // also lets the around-user range jump to the player's rank again.
        rangeMode = (rangeMode + 1) % 3;
        screenState = SCREEN_REQUEST_USER;
        total = 0;
        cursor = 0;
        pageStart = 1;
        StoreGameSvc.seStart(SE_CONFIRM);
    }
    if (press & PAD_UP) {
        cursor -= 1;
        if (cursor < 0) {
            // On the first row of the first page the cursor stays put and the error sound plays;
            // on later pages the previous page opens with the cursor on its last row.
            if (pageStart == 1) {
                cursor = 0;
                StoreGameSvc.seStart(SE_ERROR);
            } else {
                pageStart -= LEADERBOARD_PAGE_ROWS;
                if (pageStart < 1) pageStart = 1;
                cursor = LEADERBOARD_PAGE_ROWS - 1;
                screenState = SCREEN_REQUEST_USER;
                StoreGameSvc.seStart(SE_CURSOR);
            }
        } else {
            StoreGameSvc.seStart(SE_CURSOR);
        }
    }
    if (press & PAD_DOWN) {
        cursor += 1;
        if (cursor >= pageRows) {
            // pageEnd is the rank or list position of the last row shown, so a further page exists
            // only while it is below the total.
            if (pageEnd < total) {
                pageStart += LEADERBOARD_PAGE_ROWS;
                //! Kept as it stands; only a start below rank 1 is refused.
                if (pageStart > total) pageStart = total - pageEnd;
                if (pageStart < 1) pageStart = 1;
                cursor = 0;
                screenState = SCREEN_REQUEST_USER;
                StoreGameSvc.seStart(SE_CURSOR);
            } else {
                cursor -= 1;
                StoreGameSvc.seStart(SE_ERROR);
            }
        } else {
            StoreGameSvc.seStart(SE_CURSOR);
        }
    }
    if (press & PAD_RIGHT) {
        // The board index wraps round at both ends: right from the last board gives 0, left from 0
        // gives the last.
        board = board + 1 >= LEADERBOARD_COUNT ? 0 : board + 1;
        boardMoved();
    }
    if (press & PAD_LEFT) {
        board = board - 1 < 0 ? LEADERBOARD_COUNT - 1 : board - 1;
        boardMoved();
    }
    // Works only while a page is shown, since in other states the cursor need not match a loaded
    // row. The confirm sound plays even when the store's friends service is unavailable.
    if ((press & PAD_A) && screenState == SCREEN_PAGE) {
        if (cursor >= 0 && cursor < static_cast<s32>(entries.size())) {
            if (plat::Store* store = StoreOf())
                if (store->FriendsAvailable())
                    store->OverlayOpenToUser("steamid", entries[static_cast<size_t>(cursor)].userId);
            StoreGameSvc.seStart(SE_CONFIRM);
        }
    }
    return 0;
}

// Runs one step of the screen and returns 1 once it has closed, through B or because the user is
// no longer logged on. The second way does not start a sync.
s32 QELLB::RunScreen() {
    if (!UserLoggedOn()) {
        LeaderboardScreenActive = 0;
        LeaderboardScreenReset(this);
        return 1;
    }
    StoreGameSvc.screenEffectExec(0);
    if (StoreGameSvc.portScreenFlag()) StoreGameSvc.padReadAll();
    blink = (blink + 1) % 60;

    switch (screenState) {
    case SCREEN_SETUP:
        // The reset must come first: it sets screenOpen to 0 and the state back to SCREEN_SETUP,
        // which the lines below then overwrite.
        LeaderboardScreenReset(this);
        StoreGameSvc.screenEffectValueSet(0.0f);
        StoreGameSvc.screenEffectRelease();
        StoreGameSvc.screenEffectLoad(1);
        // Resumes a chain of finds that stopped at a failed or refused request.
        LeaderboardFindStep(this);
        LeaderboardScreenActive = 1;
        screenOpen = 1;
        screenState = SCREEN_STOP_SYNC;
        break;
    case SCREEN_STOP_SYNC:
        if (StoreGameSvc.portScreenFlag()) StoreGameSvc.streamPlayerRestart(1);
        // State 6 becomes 0 only in LeaderboardSync, so that function must go on being called
        // while the screen is open, or SCREEN_WAIT_IDLE never ends.
        if (syncState != 0) syncState = 6;
        // A sync idle between an upload and its answer runs too: the answer must not resume it.
        LeaderboardCallClear(&uploadResult);
        screenState = SCREEN_WAIT_IDLE;
        break;
    case SCREEN_WAIT_IDLE:
        // FindDone sends the next find before it returns, so findPending is seen as 0 only when
        // the chain has finished or stopped. The screen therefore waits for the remaining boards,
        // not just for one answer.
        if (syncState == 0 && !findPending) screenState = SCREEN_REQUEST_USER;
        break;
    case SCREEN_REQUEST_USER:
        UserEntryRequest();
        break;
    case SCREEN_REQUEST_PAGE:
        PageRequest();
        break;
    default: // waiting, page shown, no entries
        break;
    }

    // The comparison depends on the order of the state values: buttons are read only in
    // SCREEN_PAGE and the states numbered after it.
    if (screenState >= SCREEN_PAGE && ScreenInput()) return 1;
    return 0;
}

void LeaderboardRelease() {
    delete LeaderboardManager;
    // Reset to null so that a later Instance() builds a new manager instead of returning the
    // deleted one.
    LeaderboardManager = nullptr;
    // The pictures go with the device the shutdown destroys next: a later start loads its own.
    if (picturesLoaded && StoreGameSvc.screenPicturesFree) StoreGameSvc.screenPicturesFree();
    picturesLoaded = false;
}
