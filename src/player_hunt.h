// Treasure hunt: on the hunt stages the hiding places of the stage register as candidates, one
// manager task ("SearchEmeraldsGameManager") chooses which three hold a piece, cues the players
// by beeps and voices, counts the pieces found, awards points and declares the winner; its
// screen side (found-piece icons, radar, near marker) and the stage's hint text file are here
// too. Everything does nothing (or returns its "no manager" value) while HuntManager is null.
#pragma once
struct PathData;
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct Task;
struct KZS_TEXTURE_LIST;

// A registered hiding place.
struct HuntCandidate {
    u8 kind; // hiding-place kind 0-10
    u8 id;   // number of the place within its kind
    u16 pad;
    KZS_VECTOR pos;
};
static_assert(sizeof(HuntCandidate) == 16);

// One of the three pieces.
struct HuntSlot {
    s8 kind; // HUNT_SLOT_UNSET, HUNT_SLOT_FOUND, else the chosen place's kind
    s8 id;   // the place's id; once found, the finder's player index
    u16 pad;
    KZS_VECTOR pos; // kept current by HuntEmeraldSetPos
};
static_assert(sizeof(HuntSlot) == 16);
enum : s8 { HUNT_SLOT_UNSET = -1, HUNT_SLOT_FOUND = -2 };

// Candidate tables.
enum : s32 { HUNT_TABLE_C = 0, HUNT_TABLE_B, HUNT_TABLE_A, HUNT_TABLE_ENEMY, HUNT_TABLE_COUNT };
enum : s32 { HUNT_TABLE_CAPACITY = 48, HUNT_ENEMY_CAPACITY = 128 };

// Hiding-place kinds.
enum : s32 {
    HUNT_B_NORMAL = 0,
    HUNT_C_NORMAL,
    HUNT_B_HIDDEN,
    HUNT_C_HIDDEN,
    HUNT_A_UNDERGND,
    HUNT_B_UNDERGND,
    HUNT_A_2P_UNDGND,
    HUNT_A_PATHMOVE,
    HUNT_A_1P_TECH,
    HUNT_FINAL,
    HUNT_INENEMY,
};

struct HuntManagerWork {
    u8 state;                   // 0 set-up, 1 wait for placement, 2-3 choose, 4 search, 5 won, 6-7 wait
    u8 restartRequest;          // 1: choose all pieces anew (read and cleared by the next exec)
    u8 resumeRequest;           // 1: choose the pieces not yet found anew
    s8 hintLevel;               // hints read for the current target, 0-3
    u8 nearVoice;               // one player: 1 once the near voice played; two players: bit per player
    s8 left;                    // pieces placed and not yet found
    s8 count[HUNT_TABLE_COUNT]; // entries of the C, B, A and enemy tables
    u8 radarLevel[2];           // two players: 0 beyond 500, 1 beyond 300, 2 beyond 100, 3 within 100
    HuntCandidate spare[2];     // kinds set to -1 at every reset; not read
    HuntSlot piece[3];
    HuntCandidate* table[HUNT_TABLE_COUNT];
    s32 timer;                 // frames since the last reset or the last piece found
    KZS_TEXTURE_LIST* texlist; // the hunt's HUD pictures
};
static_assert(offsetof(HuntManagerWork, count) == 6);
static_assert(offsetof(HuntManagerWork, radarLevel) == 10);
static_assert(offsetof(HuntManagerWork, piece) == 44);
static_assert(offsetof(HuntManagerWork, table) == 92);
static_assert(offsetof(HuntManagerWork, timer) == 108);
static_assert(sizeof(HuntManagerWork) == 116);

// A hint-index entry of a hunt stage: the three hint text numbers of one hiding place.
struct HuntHintEntry {
    s8 kind; // -1 ends the index
    s8 id;
    s16 hint[3];
};
static_assert(sizeof(HuntHintEntry) == 8);

extern HuntManagerWork* HuntManager;
extern const HuntHintEntry* HuntHintIndex; // set by a hunt stage's module; null elsewhere
// The hint index of the hunt stages that share one (5, 8 and 25): 148 hiding places, kinds 0 to 10
// in order with ids from 0, row k naming hints 3k, 3k+1 and 3k+2; ended by kind -1.
extern const HuntHintEntry HuntHintTable[149];
// The routes of the hunt pieces that travel (the moving pieces of src/OBJECT/o_emerald.h take
// theirs from here), set by a hunt stage's module at init (count -1 and null outside such a stage).
extern PathData** HuntPieceRoutes;
extern s32 HuntPieceRouteCount;
// The loaded hint text file: a table of offsets (host order once loaded) ended by 0xFFFFFFFF,
// then the texts. HuntHintTextsSize is its size in bytes, HuntHintTextCount the offsets before
// the end mark.
extern void* HuntHintTexts;
extern u32 HuntHintTextsSize;
extern s32 HuntHintTextCount;
// Stage hooks of a hunt stage (null elsewhere).
extern void (*HuntPieceTouchHook)(const KZS_VECTOR* position, s32 kind, s32 id);
extern void (*HuntPieceFoundHook)(s32 player, s32 code);

// Stage end: the hunt stage's hint index and hint texts are forgotten (the stage module owns
// and frees them; its hook slots are cleared by its free).
void HuntStageHooksClear();
// A hunt stage's tables at init: its hint index, its hint texts (the "eh" file of that name; a
// missing file is logged and the stage plays without hints) and the routes of its moving pieces.
void HuntStageTablesSet(const HuntHintEntry* hints, const char* texts, PathData** routes, s32 routeCount);
// And at its free: the hint texts freed, the index forgotten (no pointer is left at the module's
// rows), no routes (count -1).
void HuntStageTablesFree();

// Creates the manager (one per stage; nothing on the stages and missions without a hunt). While
// it lives the play counters' hunt link gives its counts (HuntFoundCounts).
void SearchEmeraldsGameCreate();
void SearchEmeraldsGameExec(Task* task);
void SearchEmeraldsGameDestroy(Task* task);
// The pieces of the hunt marked found with this player as their finder; of the three pieces the
// player holds the same ones (0 and 0 without a hunt).
void HuntFoundCounts(s32 player, s32* found, s32* held);

// Registers a hiding place (states 1-3 only); a full table drops the registration.
void HuntCandidateAdd(s32 kind, s32 id, const KZS_VECTOR* position);
// A hiding place was reached: by player 0 or 1, or (any other value) by something else.
void HuntEmeraldCollect(s32 kind, s32 id, s32 player, const KZS_VECTOR* position);
// The unfound slot 1-3 holding the place (its position updated when given), 0 none, 4 no manager.
s32 HuntEmeraldSetPos(s32 kind, s32 id, const KZS_VECTOR* position);
// The first hint of a hiding place, or null.
const char* HuntHintFirst(s32 kind, s32 id);
// The next hint for the current target (hints 1, 2, 3, then 3 again), or null.
const char* HuntHintNext();
// Hint text n of the loaded file, or null when n, its offset or its end lie outside the file.
const char* HuntHintText(s32 n);

// The technique bonus of a piece found with the given hint level and timer (0: none).
s32 HuntTechniqueBonus(s32 hintLevel, s32 timer);

// Display: the found-piece icon, the radar (the manager's fifth display pass), the near marker.
void HuntGottenIconCreate(s32 slot, s32 player);
void HuntGottenIconExec(Task* task);
void HuntGottenIconDisplay(Task* task);
void HuntRadarDisplay(Task* task);
void HuntRadarIconDraw(s32 texture, s32 k);
void HuntNearMarkDraw(s32 player);

// Loads "<folder><name><language letter>.prs" as the hint text file; the block, or null (the
// previous file stays) when it is missing or has no valid offset table.
void* LoadStageMessageFile(const char* name);
