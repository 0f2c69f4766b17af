// The leaderboard manager: finds the game's 37 boards in the store once, uploads the best values
// of the save image one board at a time, and runs the logic of the in-game leaderboard screen
// (the player's own entry, pages of ten rows, three range modes, board and cursor moves, the
// store overlay on a listed user). Drawing the screen is the front end's. Every store answer
// arrives as a call result during the store client's callback pump.
#pragma once
#include <string>
#include <vector>

#include "platform/store.h"
#include "base/types.h"

struct SaveImage;

constexpr s32 LEADERBOARD_COUNT = 37;
constexpr s32 LEADERBOARD_PAGE_ROWS = 10;
// Best times above this (hundredths of a second) are not uploaded.
constexpr s32 LEADERBOARD_TIME_MAX = 179999;

// Where a board's best values come from in the save image.
enum LeaderboardSource : u8 {
    LB_SOURCE_STAGE,  // a stage record: best score and best time
    LB_SOURCE_TIME_A, // the separate best time of board 8
    LB_SOURCE_TIME_B, // the separate best time of board 25
    LB_SOURCE_KART,   // kart course best time 0-2
    LB_SOURCE_BOSS,   // boss-attack best time 0-2
};
struct LeaderboardInfo {
    const char* apiName;
    u8 timeBoard;   // 1: lower first, shown as a time; 0: higher first, a number
    u8 source;      // LeaderboardSource
    u8 sourceIndex; // stage number, or course / mode 0-2
};
extern const LeaderboardInfo LeaderboardTable[LEADERBOARD_COUNT];

struct LeaderboardRow {
    u64 userId;
    s32 globalRank;
    s32 score;
    s32 time; // hundredths of a second
    std::string name;
};

// Which handler the pending call of a call-result slot goes to.
enum LeaderboardHandler : s32 {
    LB_HANDLER_NONE,
    LB_HANDLER_FIND,
    LB_HANDLER_USER_ENTRY,
    LB_HANDLER_PAGE,
    LB_HANDLER_UPLOAD,
};
struct LeaderboardCallSlot {
    u64 call = 0; // pending call handle, 0 none
    class QELLB* owner = nullptr;
    s32 handler = LB_HANDLER_NONE;
};

class QELLB : public plat::StoreCallResultHandler {
  public:
    // Screen states.
    enum : s32 {
        SCREEN_SETUP = 0,
        SCREEN_STOP_SYNC = 1,
        SCREEN_WAIT_IDLE = 2,
        SCREEN_REQUEST_USER = 3,
        SCREEN_WAIT_USER = 4,
        SCREEN_REQUEST_PAGE = 5,
        SCREEN_WAIT_PAGE = 6,
        SCREEN_PAGE = 7,
        SCREEN_EMPTY = 8,
    };
    // Range modes.
    enum : s32 { RANGE_GLOBAL = 0, RANGE_FRIENDS = 1, RANGE_AROUND_USER = 2 };

    // The manager, made on first use.
    static QELLB* Instance();

    QELLB();
    ~QELLB() override;
    virtual void Reserved() {}

    // One frame of the leaderboard screen; 1 when the screen is finished.
    s32 RunScreen();
    void OnStoreCallResult(const plat::StoreCallResult& result) override;

    LeaderboardCallSlot findResult, downloadResult, uploadResult;
    s32 findIndex = 0; // next board to find (0-37)
    u64 boards[LEADERBOARD_COUNT] = {};
    s32 findPending = 0;
    s32 downloadKind = 0;
    s32 bestScore[LEADERBOARD_COUNT] = {};
    s32 bestTime[LEADERBOARD_COUNT] = {};
    s32 uploadScore = 0;
    s32 uploadDetails[2] = {};
    std::vector<LeaderboardRow> entries;
    s32 userRank = -1; // -1: the user has no entry
    std::string userName;
    s32 userTime = 0;
    s32 userScore = 0;
    // The screen.
    s32 board = 0;
    s32 pageStart = 1; // rank of the first row, from 1
    s32 pageEnd = 0;
    s32 pageRows = 0;
    s32 cursor = 0;
    s32 total = 0; // entries of the board
    s32 blink = 0; // 0-59
    s32 screenState = SCREEN_SETUP;
    s32 rangeMode = RANGE_GLOBAL;
    s32 screenOpen = 0;
    // The upload.
    s32 syncState = 0;
    s32 syncIndex = 0;
    s32 syncExtra = 0;

  private:
    void FindDone(const plat::StoreCallResult& result);
    void UserEntryDone(const plat::StoreCallResult& result);
    void PageDone(const plat::StoreCallResult& result);
    void UploadDone(const plat::StoreCallResult& result);
    s32 ScreenInput(); // 1 when B left the screen
    void PageRequest();
    void UserEntryRequest();
};

// The manager, or null.
extern QELLB* LeaderboardManager;
// 1 while RunScreen runs the screen (read by the menus and the screen's drawing).
extern s32 LeaderboardScreenActive;

// Puts a call into a slot: the slot's previous pending call is dropped first.
void LeaderboardCallSet(LeaderboardCallSlot* slot, QELLB* owner, u64 call, s32 handler);
void LeaderboardCallClear(LeaderboardCallSlot* slot);

// Finds the board at the find index when nothing is pending.
void LeaderboardFindStep(QELLB* manager);
// Starts an upload of the best values (the form without arguments uses the instance).
void LeaderboardSyncStart(QELLB* manager);
void LeaderboardSyncStart();
// The per-frame upload step (after the achievement step).
void LeaderboardSync(QELLB* manager);
// 1 for boards 8 and 25, else 2.
s32 LeaderboardBoardKind(s32 index);
// 1 for the boards whose values are times (8, 25 and 31-36).
s32 LeaderboardIsTimeBoard(s32 index);
// Resets the screen fields (board 0, first page, no rows, state 0, global range), clears the
// rows and the screen-open flag; the first call also loads the screen's pictures.
void LeaderboardScreenReset(QELLB* manager);
// Destroys and frees the manager and clears its pointer.
void LeaderboardRelease();
