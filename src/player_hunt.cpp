// Treasure-hunt rules: the manager task, the candidate tables, the choice of the three pieces,
// the search cues, collection, points, hints and the win (see player_hunt.h).
#include "src/player_hunt.h"

#include <array>
#include <cmath>

#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_message.h"
#include "src/adx.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/random.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/texture.h"

// Runs the hunt as a per-frame state machine: set-up allocates the candidate tables, placed
// objects register through HuntCandidateAdd, and one pass fills up to three piece slots at random.
// From then on each frame measures how far the players are from the first unfound slot and gives
// beeps and voices, until collection has marked enough slots found to end the stage. All functions
// share the record behind HuntManager, whose state decides what is accepted: places only in states
// 1 to 3, restart and resume requests only after that. A restart or resume empties the tables, so
// every place must register again before the next choice.
HuntManagerWork* HuntManager = nullptr;
const HuntHintEntry* HuntHintIndex = nullptr;

namespace {
// The hiding places: kinds 0 to 10 in order with ids 0..n-1; row k names hints 3k, 3k+1, 3k+2.
constexpr s32 kHintKindCounts[11] = {8, 24, 8, 8, 16, 16, 8, 8, 8, 3, 41};
// Rows are numbered straight through the kinds, so a row's hints follow from its position. Kind 1
// id 0 comes after the 8 rows of kind 0, is row 8 and names hints 24, 25 and 26. The counts add up
// to 148 rows; row 148 holds kind -1, which ends the walk in FindHint.
constexpr std::array<HuntHintEntry, 149> MakeHintTable() {
    std::array<HuntHintEntry, 149> t{};
    s32 row = 0;
    for (s32 kind = 0; kind < 11; kind++)
        for (s32 id = 0; id < kHintKindCounts[kind]; id++, row++)
            t[row] = {(s8)kind, (s8)id, {(s16)(3 * row), (s16)(3 * row + 1), (s16)(3 * row + 2)}};
    t[148] = {-1, 0, {0, 0, 0}};
    return t;
}
constexpr std::array<HuntHintEntry, 149> kHintTable = MakeHintTable();
// Fails the build when the counts no longer add up to 148: the last real row must be kind 10, id
// 40, and its last hint is 3 * 147 + 2 = 443.
static_assert(kHintTable[147].kind == 10 && kHintTable[147].id == 40 && kHintTable[147].hint[2] == 443);
} // namespace

// The macros write out all 149 rows, 14 blocks of ten and nine single ones, because a C array
// cannot be initialised from a std::array directly.
const HuntHintEntry HuntHintTable[149] = {
#define R(i) kHintTable[i]
#define R10(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7), R(i + 8), R(i + 9)
    R10(0), R10(10), R10(20), R10(30), R10(40), R10(50), R10(60), R10(70), R10(80), R10(90), R10(100),
    R10(110), R10(120), R10(130), R(140), R(141), R(142), R(143), R(144), R(145), R(146), R(147), R(148)};
#undef R10
#undef R

PathData** HuntPieceRoutes = nullptr;
// -1 stands for no route table; HuntStageTablesFree puts it back.
s32 HuntPieceRouteCount = -1;
void (*HuntPieceTouchHook)(const KZS_VECTOR*, s32, s32) = nullptr;
void (*HuntPieceFoundHook)(s32, s32) = nullptr;

namespace {
// Usable entries of each table: the counts are signed bytes, so the enemy table's last slot of
// 128 is never filled (a 128th entry would turn its count negative).
constexpr s32 kCapacity[HUNT_TABLE_COUNT] = {HUNT_TABLE_CAPACITY, HUNT_TABLE_CAPACITY, HUNT_TABLE_CAPACITY,
                                             HUNT_ENEMY_CAPACITY - 1};
constexpr u32 kUpgradeMask = 0x2000400u; // upgrade bits 10 and 25 of player 1
constexpr s32 kMaxScore = 99999999;

bool TwoPlayers() {
    return TwoPlayerMode != 0;
}

// The candidate table of a kind, or -1 (kind 9 and unknown kinds).
s32 TableOfKind(s32 kind) {
    switch (kind) {
    case HUNT_C_NORMAL:
    case HUNT_C_HIDDEN:
        return HUNT_TABLE_C;
    case HUNT_B_NORMAL:
    case HUNT_B_HIDDEN:
    case HUNT_B_UNDERGND:
        return HUNT_TABLE_B;
    case HUNT_A_UNDERGND:
    case HUNT_A_2P_UNDGND:
    case HUNT_A_PATHMOVE:
    case HUNT_A_1P_TECH:
        return HUNT_TABLE_A;
    case HUNT_INENEMY:
        return HUNT_TABLE_ENEMY;
    default:
        return -1;
    }
}

// Stages 5 and 26 in one-player play count the path-move and technique places only while
// player 1 owns one of the two upgrades.
bool UpgradeGateOpen() {
    // Two-player games pass before the upgrades are looked at. On the two gated stages a missing
    // player record counts as owning nothing, so the gate stays shut.
    if (TwoPlayers() || (StageNumber != 5 && StageNumber != 26)) return true;
    const PlayerWork* pw = PlayerWorkTbl[0];
    return pw && (pw->upgrades & kUpgradeMask) != 0;
}

// Applied when a place registers, so a refused kind never takes table space or a share of the
// random draw.
bool KindAllowed(s32 kind) {
    switch (kind) {
    case HUNT_A_2P_UNDGND:
        return TwoPlayers();
    case HUNT_A_PATHMOVE:
        return UpgradeGateOpen();
    case HUNT_A_1P_TECH:
        return !TwoPlayers() && UpgradeGateOpen();
    default:
        return true;
    }
}

f32 Uniform() {
    return (f32)GameRandom() / 32768.0f;
}

// The result is an index below n only as long as Uniform stays below 1; callers make sure n is
// above zero first.
s32 UniformIndex(s32 n) {
    return (s32)(Uniform() * (f32)n);
}

// The rank picked in the upper half of n ranked candidates.
s32 FarHalfPick(s32 n) {
    // With n = 10 the value runs from 10 down to just above 5, giving ranks 5 to 9. A random value
    // of 0 yields n itself, which the next line pulls back to the last rank. With two or more
    // candidates rank 0, the nearest or least spread, is never picked.
    s32 p = (s32)((f32)n - Uniform() * (f32)n * 0.5f);
    return p >= n ? n - 1 : p;
}

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const f32 sq = dx * dx + dy * dy + dz * dz;
    // Squares under 0.025, about 0.16 units, count as no distance at all.
    return sq < 0.025f ? 0.0f : std::sqrt(sq);
}

// Length of the cross product of the lines from p to a and to b, which is twice the area of the
// triangle they form. It is 0 when the three points lie on one line, so high values favour widely
// scattered pieces. For a = (0,0,0), b = (10,0,0), p = (5,0,4) it gives 40.
f32 Spread(const KZS_VECTOR& p, const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const KZS_VECTOR u = {p.x - a.x, p.y - a.y, p.z - a.z};
    const KZS_VECTOR v = {p.x - b.x, p.y - b.y, p.z - b.z};
    const KZS_VECTOR c = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
}

// Fills the gap with the last entry, so table order is not kept and pointers or indices into the
// table may name another place afterwards. An empty table has last = -1, which turns every index
// away.
void Remove(HuntManagerWork* m, s32 table, s32 index) {
    const s32 last = m->count[table] - 1;
    if (index < 0 || index > last) return;
    m->table[table][index] = m->table[table][last];
    m->count[table] = (s8)last;
}

// A list of candidates drawn from several tables, in the order given.
struct CandidateList {
    // Room for all four tables at full capacity. The items point into the tables, so a list holds
    // good only until the next Remove.
    enum { MAX = HUNT_TABLE_CAPACITY * 3 + HUNT_ENEMY_CAPACITY };
    const HuntCandidate* item[MAX];
    f32 measure[MAX];
    s32 n = 0;
    void Add(const HuntManagerWork* m, s32 table) {
        if (!m->table[table]) return;
        for (s32 i = 0; i < m->count[table] && n < MAX; i++)
            item[n++] = &m->table[table][i];
    }
    // The candidate of rank p: the p-th smallest measure, equal measures in list order; a measure
    // that is not a number (places far beyond the stage) ranks above every number.
    static bool Before(f32 a, f32 b) { return a < b || (a == a && b != b); }
    // Two NaN measures compare unequal with ==, so they are matched here explicitly. Without this
    // they would tie on one rank, leaving other ranks empty and Ranked returning null for them.
    static bool Same(f32 a, f32 b) { return a == b || (a != a && b != b); }
    // Counts for each item how many come before it instead of sorting. Since ties go by list
    // position, every rank from 0 to n-1 belongs to exactly one item: measures 5, 2, 5 get ranks
    // 1, 0, 2. An out-of-range p gives null, which Fill ignores.
    const HuntCandidate* Ranked(s32 p) const {
        for (s32 i = 0; i < n; i++) {
            s32 rank = 0;
            for (s32 j = 0; j < n; j++)
                if (Before(measure[j], measure[i]) || (Same(measure[j], measure[i]) && j < i)) rank++;
            if (rank == p) return item[i];
        }
        return nullptr;
    }
};
// Scratch space shared by ChooseSecond and ChooseThird; each sets n to 0 before adding and uses
// the result before returning.
CandidateList g_list;

// Fills slot i from a candidate; a found piece keeps its slot. An empty choice leaves the slot
// unset and uncounted.
void Fill(HuntManagerWork* m, s32 i, const HuntCandidate* c) {
    // The id is stored as a signed byte, so id 200 becomes -56; SamePlace undoes this when
    // comparing. left counts only pieces placed here, so after a resume with one piece already
    // found it ends at 2, not 3.
    if (!c || m->piece[i].kind == HUNT_SLOT_FOUND) return;
    m->piece[i].kind = (s8)c->kind;
    m->piece[i].id = (s8)c->id;
    m->piece[i].pos = c->pos;
    m->left++;
}

// Whether a slot or hint entry (its id a signed byte) names the place of this kind and id: the
// id is the low byte of the place's SET data, so ids 128-255 are compared as that byte.
bool SamePlace(s32 heldKind, s32 heldId, s32 kind, s32 id) {
    return heldKind == kind && (u8)heldId == (u8)id;
}

bool SlotFound(const HuntManagerWork* m, s32 i) {
    return m->piece[i].kind == HUNT_SLOT_FOUND;
}

// Piece 1 from the C and enemy tables; the chosen entry leaves its table (the C entry only in
// two-player play).
void ChooseFirst(HuntManagerWork* m, bool removeC) {
    // Returning before the draw means a kept piece uses up no random number and takes no entry
    // from the tables.
    if (SlotFound(m, 0)) return;
    const s32 nc = m->count[HUNT_TABLE_C], ne = m->count[HUNT_TABLE_ENEMY];
    if (nc + ne <= 0) return;
    // One draw covers both tables, giving each entry the same chance. With 5 C and 2 enemy
    // entries, 0 to 4 pick from C, while 5 and 6 pick enemy entries 0 and 1.
    const s32 u = UniformIndex(nc + ne);
    if (u < nc) {
        const HuntCandidate c = m->table[HUNT_TABLE_C][u];
        Fill(m, 0, &c);
        if (removeC) Remove(m, HUNT_TABLE_C, u);
    } else {
        const HuntCandidate c = m->table[HUNT_TABLE_ENEMY][u - nc];
        Fill(m, 0, &c);
        Remove(m, HUNT_TABLE_ENEMY, u - nc);
    }
}

// Piece 2: the B and enemy tables ranked by distance from piece 1.
void ChooseSecond(HuntManagerWork* m) {
    // The distance is taken from the position in slot 0 even when piece 1 was found earlier, since
    // finding a piece changes its kind and id but not its position.
    if (SlotFound(m, 1)) return;
    g_list.n = 0;
    g_list.Add(m, HUNT_TABLE_B);
    g_list.Add(m, HUNT_TABLE_ENEMY);
    if (g_list.n == 0) return;
    for (s32 i = 0; i < g_list.n; i++)
        g_list.measure[i] = Distance(g_list.item[i]->pos, m->piece[0].pos);
    Fill(m, 1, g_list.Ranked(FarHalfPick(g_list.n)));
}

// Piece 3: the given tables ranked by the spread against pieces 1 and 2.
void ChooseThird(HuntManagerWork* m, const s32* tables, s32 tableCount) {
    if (SlotFound(m, 2)) return;
    g_list.n = 0;
    for (s32 t = 0; t < tableCount; t++)
        g_list.Add(m, tables[t]);
    if (g_list.n == 0) return;
    for (s32 i = 0; i < g_list.n; i++)
        g_list.measure[i] = Spread(g_list.item[i]->pos, m->piece[0].pos, m->piece[1].pos);
    Fill(m, 2, g_list.Ranked(FarHalfPick(g_list.n)));
}

void HuntChoose1P(HuntManagerWork* m) {
    // The C entry may stay in its table because the two later picks draw only from B, enemy and A.
    // An enemy entry has to leave, or piece 2 could land on the same place.
    ChooseFirst(m, false);
    ChooseSecond(m);
    const s32 tables[] = {HUNT_TABLE_A};
    ChooseThird(m, tables, 1);
}

void HuntChoose2P(HuntManagerWork* m) {
    // Piece 3 draws from all four tables here, so the places of pieces 1 and 2 must both be taken
    // out first.
    ChooseFirst(m, true);
    ChooseSecond(m);
    // The place of piece 2 leaves the B and enemy tables (a found piece 2 has kind -2).
    if (m->piece[1].kind >= 0) {
        for (s32 t : {HUNT_TABLE_B, HUNT_TABLE_ENEMY}) {
            // Runs downwards because Remove moves the last entry into the gap: that entry has
            // already been checked, whereas an upward loop would skip it. Repeated registrations
            // of the same place all go.
            for (s32 i = m->count[t] - 1; i >= 0; i--) {
                const HuntCandidate& c = m->table[t][i];
                if (SamePlace(m->piece[1].kind, m->piece[1].id, c.kind, c.id)) Remove(m, t, i);
            }
        }
    }
    const s32 tables[] = {HUNT_TABLE_A, HUNT_TABLE_B, HUNT_TABLE_C, HUNT_TABLE_ENEMY};
    ChooseThird(m, tables, 4);
}

void HuntChooseOne(HuntManagerWork* m) {
    if (SlotFound(m, 0)) return;
    const s32 order[] = {HUNT_TABLE_C, HUNT_TABLE_B, HUNT_TABLE_A, HUNT_TABLE_ENEMY};
    s32 total = 0;
    for (s32 t : order)
        total += m->count[t];
    if (total <= 0) return;
    // The draw is carried through the tables by subtracting each count. With counts C 3, B 2, A 4
    // and u = 6, passing C leaves 3, passing B leaves 1, and entry 1 of A is chosen.
    s32 u = UniformIndex(total);
    for (s32 t : order) {
        if (u < m->count[t]) {
            const HuntCandidate c = m->table[t][u];
            Fill(m, 0, &c);
            if (t != HUNT_TABLE_C) Remove(m, t, u);
            return;
        }
        u -= m->count[t];
    }
}

void Choose(HuntManagerWork* m) {
    // Mission 4 places its pieces directly in the slots through HuntCandidateAdd, so nothing is
    // drawn and the count is set to three whatever was added up there.
    if (Mission == 4) {
        m->left = 3;
        return;
    }
    if (DemoKind == 0) {
        // Discards 0 to 1023 random numbers depending on the frame count, so the choice varies
        // with timing. For other DemoKind values the sequence is untouched, and the same random
        // state and places give the same pieces.
        const u32 skip = RealFrameCount % 1024u;
        for (u32 i = 0; i < skip; i++)
            GameRandom();
    }
    if (TwoPlayers() && BattleKind == 1)
        HuntChooseOne(m);
    else if (TwoPlayers() && (BattleKind == 0 || BattleKind == 2))
        HuntChoose2P(m);
    else
        HuntChoose1P(m);
}

// The current target: the first slot (in slot order) holding a piece not found yet; -1 none.
s32 TargetSlot(const HuntManagerWork* m) {
    for (s32 i = 0; i < 3; i++)
        if (m->piece[i].kind >= 0) return i;
    return -1;
}

// In a found slot the id no longer names the place but holds the index of the player who took it.
s32 FoundBy(const HuntManagerWork* m, s32 player) {
    s32 n = 0;
    for (const HuntSlot& s : m->piece)
        if (s.kind == HUNT_SLOT_FOUND && s.id == player) n++;
    return n;
}

s32 CharIdOf(s32 player) {
    const PlayerWork* pw = player >= 0 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
    return pw ? pw->charId : -1;
}

// A clip of the finder's character: a for Grotha (id 4), b for Vireen (id 5).
void HunterVoice(s32 player, s32 a, s32 b) {
    const s32 c = CharIdOf(player);
    if (c == 4) VoiceStart(2, a);
    if (c == 5) VoiceStart(2, b);
}

f32 PlayerDistance(s32 player, const KZS_VECTOR& point) {
    const TaskData1* d = PlayerData1Tbl[player];
    // A missing player lies beyond every threshold, so it causes no beep, voice or radar level.
    return d ? Distance(d->pos, point) : 1.0e30f;
}

bool CuesAllowed() {
    return StageLoopState == 16 && MiniEventActive == 0 && StageCleared == 0;
}

void Beep(f32 d) {
    // Limits belong to the farther band: exactly 300 beeps every 32 frames, exactly 100 every 16.
    // Beyond 500 the interval is 0, which must be tested before the modulo to avoid dividing by
    // zero.
    const s32 every = d > 500.0f ? 0 : d > 300.0f ? 64 : d > 100.0f ? 32 : 16;
    if (every && GameFrameCount % every == 0) SeStart(0x1009, nullptr, 0, 0);
}

void Search1P(HuntManagerWork* m) {
    const s32 t = TargetSlot(m);
    if (t < 0) return;
    const f32 d = PlayerDistance(0, m->piece[t].pos);
    if (!CuesAllowed()) return;
    Beep(d);
    // nearVoice lets the line play once per approach; collecting a piece or a reset clears it, so
    // the next target can trigger it again.
    if (d <= 100.0f && m->nearVoice == 0) {
        HunterVoice(0, 1286, 1287);
        m->nearVoice = 1;
    }
}

// Two players: 1 when the win check moved the hunt to state 5.
bool Search2P(HuntManagerWork* m) {
    const s32 f1 = FoundBy(m, 0), f2 = FoundBy(m, 1);
    // Two of the three pieces decide a match, or a single one when BattleKind is 1, so the hunt
    // can end with pieces still hidden. Win itself runs on the next frame, from state 5.
    if (f1 >= 2 || f2 >= 2 || ((f1 >= 1 || f2 >= 1) && BattleKind == 1)) {
        m->state = 5;
        return true;
    }
    const s32 t = TargetSlot(m);
    if (t < 0) return false;
    const f32 d[2] = {PlayerDistance(0, m->piece[t].pos), PlayerDistance(1, m->piece[t].pos)};
    for (s32 p = 0; p < 2; p++) {
        // nearVoice serves as a bit per player here, so each can speak once for the same target.
        // Voices and radar levels go on while CuesAllowed is false; only the beep waits for it.
        if (!(m->nearVoice & (1 << p)) && d[p] < 100.0f) {
            HunterVoice(p, 1286, 1287);
            m->nearVoice |= (u8)(1 << p);
        }
        m->radarLevel[p] = d[p] > 500.0f ? 0 : d[p] > 300.0f ? 1 : d[p] > 100.0f ? 2 : 3;
    }
    constexpr s32 kOressa = 15;
    // The beep follows the nearer player, but character 15 counts only within 300 units; farther
    // out the partner's distance takes its place. With that character at 400 and the partner at
    // 600 the beep is silent instead of sounding every 64 frames.
    f32 near1 = d[0], near2 = d[1];
    if (d[0] > 300.0f && CharIdOf(0) == kOressa) near1 = d[1];
    if (d[1] > 300.0f && CharIdOf(1) == kOressa) near2 = near1;
    if (CuesAllowed()) Beep(near1 < near2 ? near1 : near2);
    return false;
}

void Win(HuntManagerWork* m) {
    if (!TwoPlayers()) {
        StageClearByPlayer(0);
    } else if (BattleKind == 1) {
        StageClearByPlayer(m->piece[0].kind == HUNT_SLOT_FOUND && m->piece[0].id == 1 ? 1 : 0);
    } else {
        StageClearByPlayer(FoundBy(m, 1) >= 2 ? 1 : 0);
    }
    m->state = 6;
}

// Counts and slots back to the set-up values; found pieces stay when keepFound.
void Reset(HuntManagerWork* m, bool keepFound) {
    // Only the counts are cleared: the tables stay allocated and slot positions keep their values.
    for (s8& c : m->count)
        c = 0;
    m->left = 0;
    m->hintLevel = 0;
    m->nearVoice = 0;
    for (HuntSlot& s : m->piece) {
        if (keepFound && s.kind == HUNT_SLOT_FOUND) continue;
        s.kind = HUNT_SLOT_UNSET;
        s.id = 0;
    }
    for (HuntCandidate& s : m->spare)
        s.kind = 0xFF;
    m->timer = 0;
}

bool SetUp(HuntManagerWork* m) {
    for (s32 t = 0; t < HUNT_TABLE_COUNT; t++) {
        // Only missing tables are allocated, so a retry after a partial failure keeps those
        // already obtained.
        if (!m->table[t]) m->table[t] = (HuntCandidate*)MEM_CALLOC((u32)kCapacity[t], sizeof(HuntCandidate));
        if (!m->table[t]) {
            // Tried again each frame: said at most once a second.
            GameLogRefuse("hunt", "hunt: the candidate tables cannot be allocated; waiting");
            return false;
        }
    }
    Reset(m, false);
    return true;
}

const HuntHintEntry* FindHint(s32 kind, s32 id) {
    if (!HuntHintIndex) return nullptr;
    // Has no length check, so an installed hint table must end with a row of kind -1.
    for (const HuntHintEntry* e = HuntHintIndex; e->kind != -1; e++)
        if (SamePlace(e->kind, e->id, kind, id)) return e;
    return nullptr;
}

HuntManagerWork* WorkOf(Task* task) {
    return task && task->work16 ? SlotAs<HuntManagerWork*>(task->work16) : nullptr;
}
} // namespace

void HuntStageTablesSet(const HuntHintEntry* hints, const char* texts, PathData** routes, s32 routeCount) {
    HuntHintIndex = hints;
    LoadStageMessageFile(texts);
    HuntPieceRoutes = routes;
    HuntPieceRouteCount = routeCount;
}

void HuntStageTablesFree() {
    // The texts must be released first, as HuntStageHooksClear drops the only pointer used here
    // without freeing it.
    if (HuntHintTexts) FileFree(HuntHintTexts);
    HuntStageHooksClear();
    HuntPieceRouteCount = -1;
    HuntPieceRoutes = nullptr;
}

void HuntStageHooksClear() {
    HuntHintIndex = nullptr;
    HuntHintTexts = nullptr;
    HuntHintTextsSize = 0;
    HuntHintTextCount = 0;
}

void SearchEmeraldsGameCreate() {
    if (StageNumber > 60 || StageNumber == 33 || StageNumber == 37 || StageNumber == 38) return;
    // An existing manager blocks a second one, which would otherwise take over the shared pointer.
    if (Mission == 1 || Mission == 2 || HuntManager) return;
    Task* task = TaskSpawn(0, 1, SearchEmeraldsGameExec, "SearchEmeraldsGameManager");
    if (!task) return;
    HuntManagerWork* m = (HuntManagerWork*)MEM_CALLOC(1, sizeof(HuntManagerWork));
    if (!m) {
        GameLogWarn("hunt: no manager record; no hunt on this stage");
        TaskRelease(task);
        return;
    }
    SlotSet(task->work16, m);
    task->disp5 = HuntRadarDisplay;
    task->dest = SearchEmeraldsGameDestroy;
    // The record starts zeroed, so its state is 0 and HuntCandidateAdd turns places away until
    // SetUp has provided the tables.
    HuntManager = m;
    PlayCounterLink.huntCounts = HuntFoundCounts;
    const char* archive = "KGAMETEX";
    if (StageNumber == 8)
        archive = "KGAMETEXSH";
    else if ((StageNumber == 25 || StageNumber == 26) && !TwoPlayers())
        archive = "KGAMETEXDZ";
    m->texlist = TexArchiveLoadNew(archive);
}

void HuntFoundCounts(s32 player, s32* found, s32* held) {
    s32 n = 0;
    if (HuntManager)
        for (const HuntSlot& slot : HuntManager->piece)
            if (slot.kind == HUNT_SLOT_FOUND && slot.id == player) n++;
    if (found) *found = n;
    if (held) *held = n;
}

void SearchEmeraldsGameDestroy(Task* task) {
    HuntManagerWork* m = WorkOf(task);
    if (!m) return;
    // The shared pointer and counter link are cleared only if they still belong to this task's
    // record, and before the memory goes.
    if (HuntManager == m) {
        HuntManager = nullptr;
        PlayCounterLink.huntCounts = nullptr;
    }
    for (HuntCandidate*& t : m->table) {
        if (t) MEM_FREE(t);
        t = nullptr;
    }
    if (m->texlist) {
        kzReleaseTextureList(m->texlist);
        MEM_FREE(m->texlist);
        m->texlist = nullptr;
    }
    MEM_FREE(m);
    // With the slot empty, WorkOf returns null and a later call on this task does nothing.
    task->work16 = nullptr;
}

void SearchEmeraldsGameExec(Task* task) {
    HuntManagerWork* m = WorkOf(task);
    if (!m) return;
    // Before the first choice there is nothing to restart, so requests made in states 0 and 1 are
    // dropped by the clearing below. When both are set, restart wins over resume.
    if (m->state != 0 && m->state != 1) {
        if (m->restartRequest == 1)
            m->state = 6;
        else if (m->resumeRequest == 1 && Mission != 4)
            m->state = 7;
    }
    m->restartRequest = 0;
    m->resumeRequest = 0;
    switch (m->state) {
    case 0:
        if (SetUp(m)) m->state = 1;
        break;
    case 1:
        // Choosing has to wait for the first placement pass, since a place that registers after
        // the choice is refused.
        if (SetFirstPassDone) m->state = 2;
        break;
    case 2:
    case 3:
        m->state = 3;
        Choose(m);
        //! A stage whose hiding places gave no piece at all has nothing to find: the hunt stays
        //! idle instead of winning at once (which would end the stage during its fade-in).
        if (m->left == 0 && !SlotFound(m, 0) && !SlotFound(m, 1) && !SlotFound(m, 2))
            GameLogWarn("hunt: no hiding place registered on stage %d; nothing to find", (int)StageNumber);
        m->state = 4;
        break;
    case 4:
        if (TwoPlayers()) {
            if (Search2P(m)) break;
        } else {
            Search1P(m);
        }
        if (m->left == 0 && (SlotFound(m, 0) || SlotFound(m, 1) || SlotFound(m, 2))) m->state = 5;
        break;
    case 5:
        Win(m);
        break;
    case 6:
    case 7:
        if ((StageLoopState == 7 || StageLoopState == 16) && StageCleared != 1) {
            // State 7 keeps found pieces, state 6 forgets them. Going back to state 1 rather than
            // 0 reopens registration with the tables already allocated.
            Reset(m, m->state == 7);
            m->state = 1;
        }
        break;
    default:
        break;
    }
    // Stops at the largest value instead of overflowing, which would make it negative and earn the
    // fastest bonus column.
    if (m->timer < 0x7FFFFFFF) m->timer++;
}

void HuntCandidateAdd(s32 kind, s32 id, const KZS_VECTOR* position) {
    HuntManagerWork* m = HuntManager;
    if (!m || m->state < 1 || m->state > 3 || !position) return;
    if (!std::isfinite(position->x) || !std::isfinite(position->y) || !std::isfinite(position->z)) {
        GameLogWarn("hunt: place %d/%d lies at a position that is not a finite number; dropped", (int)kind,
                    (int)id);
        return;
    }
    if (TwoPlayers() && BattleKind != 1) {
        const char* hint = HuntHintFirst(kind, id);
        // A place without a hint text passes; one whose first hint fails the header test is left
        // out of the draw.
        if (hint && !MsgPageHeaderTestD(hint)) return;
    }
    if (kind == HUNT_FINAL) {
        // Here the id is the slot number itself, so it must be 0 to 2, and a second registration
        // for a filled slot is ignored.
        if (Mission != 4 || id < 0 || id > 2 || m->piece[id].kind != HUNT_SLOT_UNSET) return;
        m->piece[id].kind = HUNT_FINAL;
        m->piece[id].id = (s8)id;
        m->piece[id].pos = *position;
        m->left++;
        return;
    }
    const s32 t = TableOfKind(kind);
    if (t < 0 || !KindAllowed(kind) || !m->table[t]) return;
    if (m->count[t] < 0 || m->count[t] >= kCapacity[t]) {
        GameLogWarn("hunt: candidate table %d is full; place %d/%d dropped", (int)t, (int)kind, (int)id);
        return;
    }
    HuntCandidate& c = m->table[t][m->count[t]];
    c.kind = (u8)kind;
    c.id = (u8)id;
    c.pad = 0;
    c.pos = *position;
    m->count[t]++;
}

s32 HuntTechniqueBonus(s32 hintLevel, s32 timer) {
    static const s32 kTable[4][4] = {
        {2000, 1000, 1000, 200},
        {1500, 800, 800, 100},
        {600, 600, 500, 0},
        {400, 400, 300, 0},
    };
    if (hintLevel < 0 || hintLevel > 3) return 0;
    // Upper limits are inclusive: 3600 still falls in column 0 and 3601 in column 1. One hint used
    // and a timer of 5000 give row 1, column 1, so 800 points.
    const s32 column = timer <= 3600 ? 0 : timer <= 10800 ? 1 : timer <= 18000 ? 2 : 3;
    return kTable[hintLevel][column];
}

void HuntEmeraldCollect(s32 kind, s32 id, s32 player, const KZS_VECTOR* position) {
    HuntManagerWork* m = HuntManager;
    // Unset and found slots carry negative kinds, so refusing those keeps them from matching. It
    // also means a piece already collected is not found again and scores only once.
    if (!m || kind < 0) return;
    s32 i = 0;
    while (i < 3 && !SamePlace(m->piece[i].kind, m->piece[i].id, kind, id))
        i++;
    if (i == 3) return;
    HuntSlot& slot = m->piece[i];
    // Anyone but the two players only triggers the touch hook; the piece stays in place and
    // nothing is scored.
    if (player != 0 && player != 1) {
        if (HuntPieceTouchHook) HuntPieceTouchHook(position ? position : &slot.pos, kind, id);
        return;
    }
    // Must be read before the slot is marked found, because TargetSlot would then skip it and the
    // answer would always be false.
    const bool wasTarget = TargetSlot(m) == i;
    m->left--;
    slot.kind = HUNT_SLOT_FOUND;
    slot.id = (s8)player;
    if (HuntPieceFoundHook) {
        static const s32 kCode[3] = {2, 0, 1};
        const bool coded = StageNumber == 8 || ((StageNumber == 25 || StageNumber == 26) && !TwoPlayers());
        HuntPieceFoundHook(player, coded ? kCode[i] : 0);
    }
    HuntGottenIconCreate(i, player);
    SeStart(0x1008, nullptr, 0, 0);
    // Counted after marking, so own includes this piece and own == 1 means the player's first.
    const s32 own = FoundBy(m, player), other = FoundBy(m, 1 - player);
    if (!TwoPlayers()) {
        if (own == 1) HunterVoice(player, 1266, 1267);
        if (own == 2) HunterVoice(player, 1268, 1269);
    } else if (BattleKind != 1 && own == 1) {
        if (other == 0) HunterVoice(player, 1262, 1263);
        if (other == 1) HunterVoice(player, 1264, 1265);
    }
    const PlayerWork* p1 = PlayerWorkTbl[0];
    const s32 points = p1 && (p1->status & PLWS_INVINCIBLE) ? 1000 : 500;
    // Compares before adding so the sum never passes the cap: from 99999700, 500 points would
    // exceed it and the score becomes 99999999.
    Score = Score > kMaxScore - points ? kMaxScore : Score + points;
    if (HudRecord) HudRecord->score = Score;
    // Has to come before the timer and hint level are cleared, as both set the bonus.
    const s32 bonus = HuntTechniqueBonus(m->hintLevel, m->timer);
    if (bonus > 0) TechniqueScoreShow(bonus);
    m->timer = 0;
    // Hints describe the current target, so picking up another piece first leaves the hints
    // already used counted against the target.
    if (wasTarget) m->hintLevel = 0;
    m->nearVoice = 0;
    if (Mission != 3) {
        f32 pos[3];
        s32 ang[3];
        // The checkpoint is saved at the player's start position, not where the piece was found.
        if (StartPositionGet(player, pos, ang)) CheckpointSave(pos, ang, player, 0);
    }
}

// Lets a moving holder keep its piece's position current for the distance cues. Returns the slot
// number plus one, 0 when the place holds no unfound piece, or 4 when no hunt is running.
s32 HuntEmeraldSetPos(s32 kind, s32 id, const KZS_VECTOR* position) {
    HuntManagerWork* m = HuntManager;
    if (!m) return 4;
    if (kind < 0) return 0;
    for (s32 i = 0; i < 3; i++) {
        if (SamePlace(m->piece[i].kind, m->piece[i].id, kind, id)) {
            if (position) m->piece[i].pos = *position;
            return i + 1;
        }
    }
    return 0;
}

const char* HuntHintFirst(s32 kind, s32 id) {
    if (!HuntManager || !HuntHintTexts) return nullptr;
    const HuntHintEntry* e = FindHint(kind, id);
    return e ? HuntHintText(e->hint[0]) : nullptr;
}

const char* HuntHintNext() {
    HuntManagerWork* m = HuntManager;
    if (!m || !HuntHintTexts) return nullptr;
    const s32 t = TargetSlot(m);
    if (t < 0) return nullptr;
    const HuntHintEntry* e = FindHint(m->piece[t].kind, m->piece[t].id);
    if (!e) return nullptr;
    // Each call moves one hint further and lowers the later bonus. Levels 0, 1 and 2 give hints 0,
    // 1 and 2; at level 3 the last hint repeats. A target without a hint entry returns earlier and
    // costs nothing.
    if (m->hintLevel < 3) m->hintLevel++;
    return HuntHintText(e->hint[m->hintLevel - 1]);
}
