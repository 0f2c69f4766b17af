// Sound-effect table and requests: parameter lookup, slot choice, the request family, the
// per-frame slot update with distance volume, automatic pan and Doppler pitch, pause and resume
// of all sound, mono output, start-up and shutdown.
#include "src/sound.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/adx.h"
#include "src/event_sound.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/sound_mgr.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"

// Plays sound effects through a fixed array of slots in the shared SeTable. A request looks up its
// id in the installed parameter tables, picks a slot by class and writes owner, timer, flags and
// position there; SE_START then waits for SeUpdate, which sends the slot to the sound player,
// counts its timer and frees it. Stops and changes of single sounds edit timers and flags in the
// same way, while SeStopAll and the pause functions call the players at once. SoundStartup must
// have made SeTable, and parameter tables must be installed, before an ordinary request can
// succeed; SoundPaused and StageCleared narrow which ids are accepted.
SeTableRecord* SeTable = nullptr;
u8 SoundPaused = 0;
u8 SoundMono = 0;
// The first pair serves one-player play and alternates sides with the ring count. The other two
// pairs belong to players 0 and 1, and both values of a pair are equal, so in two-player play each
// player keeps one side whatever the count.
s8 SeRingPanTable[6] = {-64, 64, -64, -64, 64, 64};

namespace {

const char kFile[] = "sound.cpp";

// Entries not listed below play cue = entry index, class 0, flags 0, audible distance 0.
struct SeEntryPatch {
    u8 index;
    u8 bank;
    s8 cue;
    s8 cls;
    u8 flags;
    u16 distance;
};

// Fills every entry with its default first, then lets the patches overwrite by index. In table 0,
// unlisted entry 5 plays cue 5, while patched entry 21 plays cue 20. The tables are built as
// constants, so a patch index of N or more fails to compile.
template <int N> struct SeFixedTable {
    SeParam entries[N];
    constexpr SeFixedTable(u8 bank, const SeEntryPatch* patches, int patchCount) : entries() {
        for (int i = 0; i < N; ++i)
            entries[i] = SeParam{bank, (s8)i, 0, 0, 0, 0};
        for (int k = 0; k < patchCount; ++k) {
            const SeEntryPatch& p = patches[k];
            entries[p.index] = SeParam{p.bank, p.cue, p.cls, p.flags, 0, p.distance};
        }
    }
};

// Columns are index, bank, cue, class, flags and audible distance. A cue of 50 or more also
// decides the slot range: entry 20 has cue 50 and no flags, so IsLong sends it to the long slots.
constexpr SeEntryPatch kTable0Patches[] = {
    {0, 0, 0, 2, 4, 0},   {1, 0, 1, 2, 4, 0},   {2, 0, 2, 2, 4, 0},   {3, 0, 3, 0, 4, 0},
    {4, 0, 4, 1, 4, 0},   {6, 0, 6, 0, 4, 0},   {18, 0, 18, 2, 4, 0}, {20, 0, 50, 2, 0, 0},
    {21, 0, 20, 0, 0, 0}, {22, 0, 29, 0, 0, 0}, {23, 0, 21, 0, 0, 0}, {24, 0, 22, 0, 0, 0},
    {25, 0, 32, 0, 0, 0}, {26, 0, 23, 0, 0, 0}, {27, 0, 24, 0, 0, 0}, {28, 0, 25, 2, 4, 0},
    {29, 0, 33, 0, 4, 0}, {30, 0, 34, 0, 4, 0}, {31, 0, 26, 0, 4, 0}, {32, 0, 35, 0, 0, 0},
    {33, 0, 36, 0, 0, 0},
};
// Entries 13 and 14 borrow cues 30 and 31 from bank 0, although this table's default bank is 1.
constexpr SeEntryPatch kTable1Patches[] = {
    {8, 1, 8, 1, 4, 0},   {13, 0, 30, 0, 0, 0}, {14, 0, 31, 0, 0, 0},   {15, 1, 50, 0, 0, 0},
    {16, 1, 15, 0, 0, 0}, {17, 1, 16, 0, 0, 0}, {18, 1, 17, 0, 0, 0},   {19, 1, 18, 0, 0, 0},
    {20, 1, 19, 0, 0, 0}, {21, 1, 20, 2, 0, 0}, {22, 1, 21, 0, 0, 0},   {23, 1, 22, 0, 0, 0},
    {24, 1, 23, 0, 0, 0}, {25, 1, 60, 0, 8, 0}, {26, 1, 37, 0, 0, 200}, {27, 1, 24, 0, 0, 0},
    {28, 1, 25, 0, 0, 0}, {29, 1, 40, 0, 0, 0}, {30, 1, 41, 0, 0, 0},   {31, 1, 42, 0, 0, 0},
    {32, 1, 27, 0, 0, 0}, {33, 1, 28, 0, 0, 0}, {34, 1, 29, 0, 0, 0},   {35, 1, 30, 0, 0, 0},
    {36, 1, 31, 0, 0, 0},
};
constexpr SeEntryPatch kTable4Patches[] = {
    {8, 4, 8, 0, 8, 0},   {13, 4, 13, 0, 8, 0}, {16, 4, 16, 0, 8, 0},    {25, 4, 26, 0, 0, 0},
    {26, 4, 27, 0, 0, 0}, {27, 4, 28, 0, 0, 0}, {28, 4, 53, 0, 8, 200},  {29, 4, 36, 0, 8, 0},
    {30, 4, 37, 0, 8, 0}, {31, 4, 38, 0, 0, 0}, {32, 4, 29, 0, 0, 2000}, {33, 4, 30, 0, 8, 0},
    {34, 4, 31, 0, 0, 0}, {35, 4, 42, 0, 8, 0}, {36, 4, 43, 0, 8, 100},  {37, 4, 44, 0, 0, 0},
};
constexpr SeEntryPatch kTable7Patches[] = {
    {0, 7, 0, 0, 0, 0}, {1, 7, 1, 0, 0, 0}, {2, 7, 8, 0, 0, 0},   {3, 7, 2, 0, 0, 0}, {4, 7, 7, 0, 0, 0},
    {5, 7, 3, 0, 0, 0}, {6, 7, 4, 0, 0, 0}, {7, 7, 5, 0, 8, 400}, {8, 7, 6, 0, 0, 0},
};

template <int N> constexpr int Count(const SeEntryPatch (&)[N]) {
    return N;
}

// The sizes here are repeated as counts in the SeParamTable constants further down; change both
// together, since SeParamLookup trusts the count as its bound.
constexpr SeFixedTable<34> kTable0(0, kTable0Patches, Count(kTable0Patches));
constexpr SeFixedTable<37> kTable1(1, kTable1Patches, Count(kTable1Patches));
constexpr SeFixedTable<38> kTable4(4, kTable4Patches, Count(kTable4Patches));
constexpr SeFixedTable<9> kTable7(7, kTable7Patches, Count(kTable7Patches));

// The ids that still play while SoundPaused is 1: requests for them are accepted, SeUpdate keeps
// serving their slots, and SeEffectsPause does not mute them.
bool PausedId(SeId id) {
    return id >= 0x8000 && id <= 0x8002;
}

// Table index of an id: 0x8nnn 0, 0x1nnn-0x4nnn 1-4, 0x0nnn 5, 0x6nnn 6, 0x7nnn 7; else -1.
s32 TableOf(SeId id) {
    switch ((id >> 12) & 0xF) {
    case 0x8:
        return 0;
    case 0x1:
        return 1;
    case 0x2:
        return 2;
    case 0x3:
        return 3;
    case 0x4:
        return 4;
    case 0x0:
        return 5;
    case 0x6:
        return 6;
    case 0x7:
        return 7;
    default:
        return -1;
    }
}

// The kind rule: long sounds take slots 38-42.
bool IsLong(const SeParam* p) {
    // The order of the tests is the rule: the long flag beats the short flag, and both beat bank
    // and cue. A null entry counts as short. Bank 6 is long as a whole below stage 90; from stage
    // 90 on its cue decides, as for other banks.
    if (!p) return false;
    if (p->flags & SE_PARAM_LONG) return true;
    if (p->flags & SE_PARAM_SHORT) return false;
    if (p->bank == 6 && StageNumber < 90) return true;
    return p->cue >= 50;
}

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

f32 ListenerDistance(s32 screen, const KZS_VECTOR* position) {
    const CameraView* v = CameraViewPtr[screen];
    // A real distance cannot be negative, so -1 can stand for a screen without a camera.
    return v ? Distance(v->pos, *position) : -1.0f;
}

// The screen whose camera serves pan and pitch: 0 in one-player play, the nearer one in two.
s32 SoundScreen(const SeSlot& s) {
    // In two-player play the result is -1 when neither screen has a camera, which the pan and
    // pitch code must test before indexing.
    if (!TwoPlayerMode) return 0;
    s32 screen = -1;
    SeNearestListener(&s.position, &screen);
    return screen;
}

// Adds a falling offset to the slot's volume: nothing within 20 units, then linearly down to -127
// at the audible distance. With an audible distance of 600 and volume 0, a sound 310 away gives t
// = 290 / 580 = 0.5 and a result of -63. The result is kept between -127 and the volume ceiling.
s8 DistanceVolume(const SeSlot& s) {
    f32 audible = s.audibleDistance;
    if (!(audible > 0.0f)) audible = 600.0f;
    s32 atten = 0;
    f32 d = -1.0f;
    bool haveDistance = true;
    if (TwoPlayerMode) {
        d = SeNearestListener(&s.position, nullptr);
    } else if (CameraViewPtr[0]) {
        d = ListenerDistance(0, &s.position);
    } else {
        haveDistance = false;
    }
    // In two-player play without cameras the distance is -1, which fails this test and leaves the
    // volume unattenuated. A distance that is not a number passes it, and the check on t below
    // then turns it into no attenuation.
    if (haveDistance && !(d < 20.0f)) {
        f32 t = (d - 20.0f) / (audible - 20.0f);
        if (!(t > 0.0f)) t = 0.0f; // also a distance of exactly 20 at an audible distance of 20
        if (t > 16.0f) t = 16.0f;  // far beyond the floor; keeps the conversion defined
        atten = -(s32)(t * 127.0f);
    }
    s32 v = atten + s.volume;
    if (v < -127) v = -127;
    if (v > s.volumeCeiling) v = s.volumeCeiling;
    return (s8)v;
}

s8 AutoPanValue(const SeSlot& s) {
    if (SoundMono == 1) return 0;
    const s32 screen = SoundScreen(s);
    if (screen < 0 || !CameraViewPtr[screen]) return 0;
    const CameraView* cam = CameraViewPtr[screen];
    KZS_VECTOR dir = {s.position.x - cam->pos.x, s.position.y - cam->pos.y, s.position.z - cam->pos.z};
    kzUnitVector(&dir);
    KZS_VECTOR view = cam->dir;
    kzUnitVector(&view);
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    const KZS_ANGLE a = VecAngleBetween(&up, &dir, &view);
    // Taking off half a turn flips the sign of the sine, which sets which side counts as positive
    // pan; the mask keeps the angle within 16 bits.
    const f32 sn = kzSin((a - 0x8000) & 0xFFFF);
    const f32 edge = 0.42261f; // sine of 25 degrees
    if (std::fabs(sn) < edge) return 0;
    // Subtracting the edge makes pan grow from 0 at the border of the dead zone instead of
    // jumping. The factor stretches the remaining 0.57739 to about 127; a sine of 0.7 gives
    // 0.27739 * 219.9553, so a pan of 61.
    s32 pan = (s32)((sn > 0.0f ? sn - edge : sn + edge) * 219.9553f);
    if (pan < -127) pan = -127;
    if (pan > 127) pan = 127;
    return (s8)pan;
}

// Derives pitch from how much the distance changed since the last call: approaching raises it,
// receding lowers it. Going from 100 to 95 units gives 5 * 20 = 100. Each call stores the new
// distance, so it must run once per update for a slot.
s16 AutoPitchValue(SeSlot& s) {
    const s32 screen = SoundScreen(s);
    if (screen < 0 || !CameraViewPtr[screen]) return s.pitch; // no camera: the pitch stays
    const f32 d = Distance(CameraViewPtr[screen]->pos, s.position);
    if (std::isnan(d)) {
        // A sound (or camera) at no place: the pitch stays, and a real place measures afresh.
        s.previousDistance = 0.0f;
        return s.pitch;
    }
    s16 result;
    // A previous distance of 0 means nothing was measured yet, so the first measurement gives
    // pitch 0 rather than a jump from a false distance.
    if (s.previousDistance == 0.0f && d != 0.0f) {
        result = 0;
    } else if (d > 800.0f) {
        // Beyond 800 units the pitch is held, but the distance is still stored below, so coming
        // back into range compares against the last update and not against an old place.
        result = s.pitch;
    } else {
        f32 r = (s.previousDistance - d) * 20.0f;
        // The limit is reached at a change of 307.2 units in one update, so a teleporting sound or
        // camera cannot push the value out of the s16 range.
        if (r < -6144.0f) r = -6144.0f;
        if (r > 6144.0f) r = 6144.0f;
        result = (s16)(s32)r;
    }
    s.previousDistance = d;
    return result;
}

// Once the stage is cleared, sounds without the after-clear flag run out. One with timer -1 gets
// 10 updates, others keep the time they had; pending starts and repeats are dropped so nothing
// begins again. The bits are changed in the caller's copy, which SeUpdate writes back to the slot.
void StageClearRule(SeSlot& s, u16* flags) {
    if (StageCleared != 1) return;
    const SeParam* p = SeParamLookup(s.id);
    if (!p || (p->flags & SE_PARAM_AFTER_CLEAR)) return;
    if (s.timer == -1) s.timer = 10;
    *flags = (u16)((*flags & ~(SE_START | SE_TASK_TIED | SE_REPEAT)) | SE_STOP_AT_ZERO);
}

// Resets the record only and stops no player. The id of -1 is what marks a slot free; the searches
// and SeUpdate test for a negative id.
void FreeSlot(SeSlot& s) {
    s.bank = s.cue = s.cls = -1;
    s.pan = s.sentVolume = s.volume = s.volumeCeiling = 0;
    s.state = 0;
    s.flags = 0;
    s.pitch = s.timer = s.period = 0;
    s.owner = nullptr;
    s.id = -1;
    s.positionSource = nullptr;
    s.position = {0.0f, 0.0f, 0.0f};
    s.audibleDistance = s.previousDistance = 0.0f;
}

// An entry's audible distance; 600 where it gives none.
f32 AudibleDistance(const SeParam* p) {
    return p->audibleDistance ? (f32)p->audibleDistance : 600.0f;
}

// A picked slot takes the entry's bank, cue and audible distance, the class it plays in, and no
// pan or pitch.
void EntryTake(SeSlot& s, const SeParam* p, s8 cls) {
    s.bank = (s8)p->bank;
    s.cue = p->cue;
    s.pan = 0;
    s.pitch = 0;
    s.cls = cls;
    s.audibleDistance = AudibleDistance(p);
}

// The fields every request writes.
void Fill(SeSlot& s, void* owner, SeId id, s8 volume, const KZS_VECTOR* position, const KZS_VECTOR* source) {
    // The position is copied, with null becoming the origin, but the source is kept as a pointer
    // and read again at later updates. What it points into must outlive the slot or be dropped
    // through TaskTiedStop.
    s.owner = owner;
    s.id = id;
    s.volume = s.volumeCeiling = volume;
    s.position = position ? *position : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    s.positionSource = source;
}

// A claimed slot's request fields: start pending plus the request's bits.
s32 FillNew(s32 slot, s16 timer, u16 bits, void* owner, SeId id, s8 volume, const KZS_VECTOR* position,
            const KZS_VECTOR* source) {
    SeSlot& s = SeTable->slots[slot];
    s.timer = timer;
    s.flags = (u16)(SE_START | bits);
    Fill(s, owner, id, volume, position, source);
    return slot;
}

// What differs between the requests that renew the slot an owner already has for an id or
// else claim a new one (loops, kept sounds, repeats, the task-tied requests).
struct SeRenewal {
    s16 timer = 0;           // frames to run, -1 for ever; for a repeat, its period
    u16 bits = 0;            // request bits a renewed slot gains and a new slot starts with
    s8 cls = 0;              // class a new slot is claimed with
    bool repeat = false;     // the timer is a repeat period: a renewed slot keeps its running timer
    bool clearFlags = false; // a renewed slot's flags become the bits instead of gaining them
};

// Renews the owner's slot for the id, or claims one (only a positional request is refused out
// of hearing). Returns the slot or -1.
s32 SeRenewOrClaim(const SeRenewal& r, void* owner, SeId id, s8 volume, const KZS_VECTOR* position,
                   const KZS_VECTOR* source) {
    s32 slot = SeFind(owner, id);
    if (slot >= 0) {
        SeSlot& s = SeTable->slots[slot];
        // A renewed repeat changes only the period, which takes effect at the next lap. Writing
        // the timer instead would push the lap back at each renewal, and a request made every
        // frame would never repeat.
        if (r.repeat)
            s.period = r.timer;
        else
            s.timer = r.timer;
        // Renewal does not add SE_START, so a sound that is already playing carries on without
        // restarting.
        s.flags = r.clearFlags ? r.bits : (u16)(s.flags | r.bits);
        Fill(s, owner, id, volume, position, source);
        return slot;
    }
    // SeOnTaskKeep, for example, passes a position without SE_POSITIONAL, so its claim gets null
    // here and is not refused for distance.
    slot = SeSlotClaim((r.bits & SE_POSITIONAL) ? position : nullptr, id, r.cls);
    if (slot < 0) return -1;
    if (r.repeat) SeTable->slots[slot].period = r.timer;
    return FillNew(slot, r.timer, r.bits, owner, id, volume, position, source);
}

// A task request is refused for a task without a common record, without an exec or retiring.
bool TaskUsable(const Task* task) {
    // The callers take the address of data1's position right after this test, so the common record
    // must exist. A task without an exec, or with TaskRelease, would be stopped again by the tie
    // check in SeUpdate.
    return task && task->data1 && task->exec && task->exec != TaskRelease;
}

// Visits the occupied slots matching owner and id (-1 any when anyId).
template <class F> void ForMatching(const void* owner, SeId id, bool anyId, F f) {
    if (!SeTable) return;
    for (SeSlot& s : SeTable->slots) {
        if (s.id < 0 || s.owner != owner) continue;
        if (!(anyId && id == -1) && s.id != id) continue;
        f(s);
    }
}

void StopMatching(SeSlot& s) {
    // Calls no player: timer 0 and the stop bit are left for SeUpdate to act on. While sound is
    // paused, a slot outside the three pause ids keeps this pending until the resume.
    s.timer = 0;
    s.flags = (u16)((s.flags & ~SE_TASK_TIED) | SE_STOP_AT_ZERO);
}

// The stop of a sound whose task retires: it no longer follows the task's position.
void TaskTiedStop(SeSlot& s, u16* flags) {
    // The flags come by pointer because SeUpdate works on a local copy that it writes back later,
    // while SeForgetTask passes the slot's own field.
    s.timer = 0;
    s.positionSource = nullptr;
    *flags = (u16)((*flags & ~SE_TASK_TIED) | SE_STOP_AT_ZERO);
}

f32 SendLevel(s8 value) {
    // Maps the signed byte to a fraction: -128 gives 0, 0 gives 0.5 and 127 gives about 0.996.
    return ((f32)value + 128.0f) / 256.0f;
}

void SendLevelSet(f32 level) {
    if (SoundManagerPtr) SoundManagerPtr->sendLevel = level;
}

void MusicMonoLevel(u8 mono) {
    MusicLevelSet(mono ? MUSIC_LEVEL_MONO : 0);
}

} // namespace

const SeParamTable SeCommonPlayerTable = {34, kTable0.entries};
const SeParamTable SeCommonTable = {37, kTable1.entries};
const SeParamTable SeCommonActionTable = {38, kTable4.entries};
const SeParamTable SeTable7 = {9, kTable7.entries};

// ---- Lookups ----

const SeParam* SeParamLookup(SeId id) {
    if (id < 0 || !SeTable) return nullptr;
    const s32 t = TableOf(id);
    if (t < 0) return nullptr;
    const SeParamTable* table = SeTable->tables[t];
    if (!table || !table->entries) return nullptr;
    // Only the low byte picks the entry and the top nibble the table; bits 8 to 11 are ignored. In
    // a table of 34 entries, index 0x21 is the last that resolves.
    const u32 index = (u32)id & 0xFF;
    if (index >= table->count) return nullptr;
    return &table->entries[index];
}

bool SeIdPlayable(SeId id) {
    // Pause is tested before the stage-clear rule, so the pause ids are accepted on a cleared
    // stage too. This test does not look them up; SeSlotClaim still refuses an id without an
    // entry.
    if (SoundPaused == 1) return PausedId(id);
    const SeParam* p = SeParamLookup(id);
    if (StageCleared == 1) return p && (p->flags & SE_PARAM_AFTER_CLEAR);
    return p != nullptr;
}

f32 SeNearestListener(const KZS_VECTOR* position, s32* screenOut) {
    const f32 d0 = ListenerDistance(0, position);
    const f32 d1 = ListenerDistance(1, position);
    s32 screen;
    f32 d;
    // Screens without a camera drop out of the comparison; with none left, both results are -1.
    // Equal distances go to screen 0.
    if (d0 < 0.0f && d1 < 0.0f) {
        screen = -1;
        d = -1.0f;
    } else if (d1 < 0.0f) {
        screen = 0;
        d = d0;
    } else if (d0 < 0.0f) {
        screen = 1;
        d = d1;
    } else if (d1 < d0) {
        screen = 1;
        d = d1;
    } else {
        screen = 0;
        d = d0;
    }
    if (screenOut) *screenOut = screen;
    return d;
}

// Writes only what comes from the table entry. The slot's id, owner, timer and flags still belong
// to its previous sound until the caller fills them in, so a claim must be followed by FillNew
// before anything else reads the slot.
s32 SeSlotClaim(const KZS_VECTOR* position, SeId id, s8 cls) {
    if (!SeTable) return -1;
    const SeParam* p = SeParamLookup(id);
    if (!p || p->cue < 0) return -1;
    const f32 audible = AudibleDistance(p);
    if ((p->flags & SE_PARAM_AUDIBLE_ONLY) && position) {
        const f32 d = SeNearestListener(position, nullptr);
        // A negative distance means there is no camera to hear the sound, which refuses it just
        // like being too far away.
        if (d > audible || d < 0.0f) return -1;
    }
    // A class above 0 in the entry overrides the caller's: entry 0 of table 0 has class 2 and is
    // claimed with 2 even when the request says 0.
    const s8 useCls = p->cls > 0 ? p->cls : cls;
    const s32 slot = SeSlotPick(useCls, id);
    if (slot < 0) return -1;
    EntryTake(SeTable->slots[slot], p, useCls);
    return slot;
}

s32 SeSlotPick(s8 cls, SeId id) {
    if (!SeTable) return -1;
    SeSlot* slots = SeTable->slots;
    if (IsLong(SeParamLookup(id))) {
        s32 cursor = SeTable->longCursor;
        // A cursor outside the long range, such as the 0 of a zeroed table, falls back to the
        // first long slot.
        if (cursor < SE_LONG_FIRST || cursor > SE_LONG_LAST) cursor = SE_LONG_FIRST;
        s32 chosen = -1, lower = -1, same = -1;
        s8 mark = 0;
        for (s32 k = 0; k < 5; ++k) {
            // Walks the five long slots as a ring from the cursor: starting at 41, the order is
            // 41, 42, 38, 39, 40.
            const s32 i = SE_LONG_FIRST + (cursor - SE_LONG_FIRST + k) % 5;
            const SeSlot& s = slots[i];
            if (s.id < 0) {
                chosen = i;
                break;
            }
            if (s.cls < cls) {
                lower = i;
            } else if (s.cls == cls) {
                if (lower < 0) {
                    lower = i;
                    mark = (s8)s.timer;
                } else if (s.timer <= mark) {
                    same = i;
                    mark = (s8)s.timer;
                }
            }
        }
        if (chosen < 0) chosen = same >= 0 ? same : lower;
        // Slots of a higher class are never candidates, so when all five hold one the request
        // fails.
        if (chosen < 0) return -1;
        SeTable->longCursor = (u8)(chosen + 1 > SE_LONG_LAST ? SE_LONG_FIRST : chosen + 1);
        return chosen;
    }

    s32 chosen = -1;
    // While paused, class plays no part: a free or run-out slot of the pause range is preferred,
    // otherwise one is taken over by its timer. This branch therefore yields a slot every time.
    if (SoundPaused == 1) {
        s32 candidate = SE_PAUSED_FIRST;
        s8 mark = (s8)slots[SE_PAUSED_FIRST].timer;
        for (s32 i = SE_PAUSED_FIRST; i <= SE_PAUSED_LAST; ++i) {
            if (slots[i].id < 0 || slots[i].timer == 0) {
                chosen = i;
                break;
            }
            if (slots[i].timer < mark) {
                candidate = i;
                mark = (s8)slots[i].timer;
            }
        }
        if (chosen < 0) chosen = candidate;
    } else {
        s32 cursor = SeTable->shortCursor % SE_SHORT_SLOTS;
        s32 same = -1;
        for (s32 k = 0; k < SE_SHORT_SLOTS; ++k) {
            const s32 i = (cursor + k) % SE_SHORT_SLOTS;
            const SeSlot& s = slots[i];
            // The first free or lower-class slot after the cursor wins outright. A slot of equal
            // class is only remembered as a fallback, and higher classes are left alone. Starting
            // from the cursor spreads new sounds over the range instead of cutting off the latest
            // one.
            if (s.id < 0 || s.cls < cls) {
                chosen = i;
                break;
            }
            if (s.cls == cls && same < 0) same = i;
        }
        if (chosen < 0) chosen = same;
        SeTable->shortCursor = (u8)((chosen + 1) % SE_SHORT_SLOTS);
        if (chosen < 0) return -1;
    }
    // Silences the slot's old sound at once; the new one starts only at the next SeUpdate.
    SoundPlayerStop(chosen);
    return chosen;
}

// A slot whose stop is pending still has its id and is found here, so a request made before the
// next update renews it rather than claiming a second slot.
s32 SeFind(const void* owner, SeId id) {
    if (!SeTable) return -1;
    for (s32 i = 0; i < SE_SLOT_COUNT; ++i) {
        const SeSlot& s = SeTable->slots[i];
        if (s.id >= 0 && s.id == id && s.owner == owner) return i;
    }
    return -1;
}

// ---- Requests ----

s32 SeStart(SeId id, void* owner, s8 cls, s8 volume) {
    if (!SeIdPlayable(id)) return -1;
    const s32 slot = SeSlotClaim(nullptr, id, cls);
    if (slot < 0) return -1;
    // The starting update already counts, so a timer of 120 is stopped and freed on the 120th
    // update, even if the sound itself ends sooner.
    return FillNew(slot, 120, SE_STOP_AT_ZERO, owner, id, volume, nullptr, nullptr);
}

s32 SeStartAt(SeId id, const KZS_VECTOR* position, void* owner, s8 cls, s8 volume) {
    if (!SeIdPlayable(id)) return -1;
    const s32 slot = SeSlotClaim(position, id, cls);
    if (slot < 0) return -1;
    // Without SE_POSITIONAL the distance volume is worked out once, when the sound starts; later
    // updates recompute it only for slots with a position bit.
    return FillNew(slot, 120, SE_STOP_AT_ZERO | SE_DIST_VOLUME, owner, id, volume, position, nullptr);
}

s32 SeLoop(SeId id, void* owner, s8 volume) {
    if (!SeIdPlayable(id)) return -1;
    // With the flags replaced by none and the timer back at -1, calling this again before the next
    // update also cancels a stop requested meanwhile.
    return SeRenewOrClaim({.timer = -1, .cls = 1, .clearFlags = true}, owner, id, volume, nullptr, nullptr);
}

s32 SeLoopAt(SeId id, void* owner, const KZS_VECTOR* position, s8 volume) {
    if (!SeIdPlayable(id)) return -1;
    return SeRenewOrClaim({.timer = -1, .bits = SE_POSITIONAL | SE_DIST_VOLUME, .cls = 1}, owner, id, volume,
                          position, nullptr);
}

s32 SeKeep(SeId id, void* owner, s8 cls, s8 volume, s16 frames) {
    if (!SeIdPlayable(id)) return -1;
    // The extra 1 makes up for the update that follows the request. With frames = 1 the timer is
    // set to 2, drops to 1 and is set to 2 again by the next frame's request, so the sound holds;
    // once the requests cease it runs out.
    return SeRenewOrClaim({.timer = (s16)(frames + 1), .bits = SE_STOP_AT_ZERO, .cls = cls}, owner, id,
                          volume, nullptr, nullptr);
}

s32 SeKeepOwned(SeId id, void* owner, const KZS_VECTOR* position, s8 cls, s8 volume, s16 frames) {
    if (!SeIdPlayable(id)) return -1;
    const u16 bits = SE_STOP_AT_ZERO | SE_POSITIONAL | SE_DIST_VOLUME;
    return SeRenewOrClaim({.timer = (s16)(frames + 1), .bits = bits, .cls = cls}, owner, id, volume, position,
                          nullptr);
}

s32 SeRepeat19(void* owner, s16 frames) {
    const SeId id = 19;
    if (!SeIdPlayable(id)) return -1;
    return SeRenewOrClaim({.timer = (s16)(frames + 1), .bits = SE_REPEAT, .cls = 1, .repeat = true}, owner,
                          id, 0, nullptr, nullptr);
}

s32 SeRepeatAt(SeId id, void* owner, const KZS_VECTOR* position, s8 cls, s8 volume, s16 period) {
    if (!SeIdPlayable(id)) return -1;
    const u16 bits = SE_REPEAT | SE_POSITIONAL | SE_DIST_VOLUME;
    // Successive starts lie period + 1 updates apart: with a period of 30 the timer is 31, and
    // starts fall on updates 1 and 32.
    return SeRenewOrClaim({.timer = (s16)(period + 1), .bits = bits, .cls = cls, .repeat = true}, owner, id,
                          volume, position, nullptr);
}

s32 SeOnTaskLoop(Task* task, SeId id, s8 volume) {
    if (!TaskUsable(task) || !SeIdPlayable(id)) return -1;
    const KZS_VECTOR* pos = &task->data1->pos;
    const u16 bits = SE_TASK_TIED | SE_POSITIONAL | SE_DIST_VOLUME;
    // The task's position is passed twice, as the starting place and as the source read at each
    // update. The task is also the owner, which lets SeForgetTask find the slot.
    return SeRenewOrClaim({.timer = -1, .bits = bits}, task, id, volume, pos, pos);
}

s32 SeOnTaskKeep(Task* task, SeId id, s8 volume) {
    if (!TaskUsable(task) || !SeIdPlayable(id)) return -1;
    const KZS_VECTOR* pos = &task->data1->pos;
    // No position bits and no source: the sound neither follows the task nor fades with distance,
    // but the tie still ends it when the task retires.
    return SeRenewOrClaim({.timer = 16, .bits = SE_TASK_TIED | SE_STOP_AT_ZERO}, task, id, volume, pos,
                          nullptr);
}

s32 SeOnTaskKeepAt(Task* task, SeId id, s8 volume, s16 frames) {
    if (!TaskUsable(task) || !SeIdPlayable(id)) return -1;
    const KZS_VECTOR* pos = &task->data1->pos;
    const u16 bits = SE_TASK_TIED | SE_STOP_AT_ZERO | SE_POSITIONAL | SE_DIST_VOLUME;
    return SeRenewOrClaim({.timer = (s16)(frames + 1), .bits = bits}, task, id, volume, pos, pos);
}

s32 SeStartOnce(SeId id, void* owner, s16 frames) {
    if (!SeIdPlayable(id)) return -1;
    s32 slot = SeFind(owner, id);
    // A sound already held is returned untouched, so calling this every frame does not prolong it.
    if (slot >= 0) return slot;
    slot = SeSlotClaim(nullptr, id, 0);
    if (slot < 0) return -1;
    return FillNew(slot, (s16)(frames + 1), SE_STOP_AT_ZERO, owner, id, 0, nullptr, nullptr);
}

s32 SeStartOnceAt(SeId id, void* owner, const KZS_VECTOR* position, s8 volume, s16 frames) {
    if (!SeIdPlayable(id)) return -1;
    s32 slot = SeFind(owner, id);
    if (slot >= 0) {
        SeTable->slots[slot].position = position ? *position : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        return slot;
    }
    slot = SeSlotClaim(position, id, 1);
    if (slot < 0) return -1;
    return FillNew(slot, (s16)(frames + 1), SE_STOP_AT_ZERO | SE_POSITIONAL | SE_DIST_VOLUME, owner, id,
                   volume, position, nullptr);
}

s32 SePlayerCue(s32 player) {
    if (!SeTable || SoundPaused == 1) return -1;
    const SeParamTable* t0 = SeTable->tables[0];
    // Entry 5 is read directly below, without SeParamLookup's bounds check, so the table must have
    // at least six entries.
    if (!t0 || !t0->entries || t0->count <= 5) return -1;
    if (StageCleared == 1 && !(t0->entries[5].flags & SE_PARAM_AFTER_CLEAR)) return -1;
    if (player < 0 || player > 1) player = 0; //! only players 0 and 1 have a pan of their own
    const SeId id = 0x8005;
    const s32 slot = SeSlotClaim(nullptr, id, 0);
    if (slot < 0) return -1;
    const s32 parity = (Rings[player] & 1) ? 0 : 1; // odd count first in each pair
    // One player with an odd count takes index 0, pan -64, and with an even count index 1, pan 64.
    // Player 1 in two-player play with an even count takes 2 + 2 + 1 = 5, pan 64.
    const s32 index = TwoPlayerMode ? 2 + player * 2 + parity : parity;
    FillNew(slot, 120, SE_STOP_AT_ZERO | SE_PAN_SET, nullptr, id, 0, nullptr, nullptr);
    // Must come after the claim, which sets the slot's pan to 0.
    SeTable->slots[slot].pan = SeRingPanTable[index];
    return slot;
}

// Skips SeIdPlayable, so a request is accepted while paused or after the stage is cleared, though
// SeUpdate still applies its own rules to the slot. It takes class 2 whatever the entry says.
s32 SeStartLong(SeId id) {
    if (!SeTable) return -1;
    const SeParam* p = SeParamLookup(id);
    if (!p || p->cue < 0 || !IsLong(p)) return -1;
    const s32 slot = SeSlotPick(2, id);
    if (slot < 0) return -1;
    SeSlot& s = SeTable->slots[slot];
    EntryTake(s, p, 2);
    // Whether the player has finished is not asked until these 10 updates are over; after that
    // SeUpdate asks at each update and frees the slot once it is done.
    s.timer = 10;
    s.flags = SE_START | SE_STOP_WHEN_DONE;
    Fill(s, nullptr, id, 0, nullptr, nullptr);
    return slot;
}

// ---- Stops and changes ----

void SeStopId(SeId id) {
    if (!SeTable) return;
    for (SeSlot& s : SeTable->slots) {
        if (s.id >= 0 && s.id == id) StopMatching(s);
    }
}

void SeStopOwner(const void* owner) {
    if (!SeTable) return;
    for (SeSlot& s : SeTable->slots) {
        if (s.id >= 0 && s.owner == owner) StopMatching(s);
    }
}

void SeForgetTask(const Task* task) {
    if (!SeTable || !task) return;
    for (SeSlot& s : SeTable->slots) {
        // SeUpdate reads the owner's exec and the position behind the source pointer, so a tied
        // slot must be cut loose before the task's memory goes away. Untied sounds need nothing,
        // as their owner is only compared.
        if (s.id >= 0 && s.owner == task && (s.flags & SE_TASK_TIED)) TaskTiedStop(s, &s.flags);
    }
}

void SeStop(const void* owner, SeId id) {
    ForMatching(owner, id, false, StopMatching);
}

void SeStopAll() {
    if (!SeTable) return;
    for (SeSlot& s : SeTable->slots) {
        s.timer = 0;
        s.flags = (u16)((s.flags & ~SE_TASK_TIED) | SE_STOP_AT_ZERO);
        // With the id gone SeUpdate skips the slot, so the pending stop would not be carried out
        // there; that is why the players are stopped directly below.
        s.id = -1;
    }
    for (s32 i = 0; i < SE_SLOT_COUNT; ++i)
        SoundPlayerStop(i);
    SeTable->shortCursor = 0;
    SeTable->longCursor = SE_LONG_FIRST;
    if (SeTable->sendFlags & 1) SendLevelSet(SendLevel(SeTable->pausedSendByte));
    SoundSequenceEnd();
    SeqReset();
}

void SeSetVolume(const void* owner, SeId id, s8 volume) {
    ForMatching(owner, id, true, [volume](SeSlot& s) {
        // A volume equal to the current one changes nothing and leaves distance volume switched
        // on. A different one switches it off, as the next distance update would otherwise send
        // its own value.
        if (s.volume == volume) return;
        s.volume = volume;
        s.flags = (u16)((s.flags & ~SE_DIST_VOLUME) | SE_VOLUME_SET);
    });
}

s8 SeVolumeLevel(f32 level) {
    // Clamping comes before the cast because converting a float outside the target range is
    // undefined. Values inside are cut towards zero, so 12.7 becomes 12.
    if (!(level > -128.0f)) return -128; // below the range, or not a number
    if (level >= 127.0f) return 127;
    return (s8)(s32)level;
}

void SeSetPan(const void* owner, SeId id, s8 pan) {
    ForMatching(owner, id, true, [pan](SeSlot& s) {
        s.pan = pan;
        // Fixed and automatic pan exclude each other: left set, SE_AUTO_PAN would replace the
        // value at the next update. SeSetPitch does the same for pitch.
        s.flags = (u16)((s.flags & ~SE_AUTO_PAN) | SE_PAN_SET);
    });
}

void SeSetPitch(const void* owner, SeId id, s16 pitch) {
    ForMatching(owner, id, true, [pitch](SeSlot& s) {
        s.pitch = pitch;
        s.flags = (u16)((s.flags & ~SE_AUTO_PITCH) | SE_PITCH_SET);
    });
}

void SeAutoPan(const void* owner, SeId id) {
    ForMatching(owner, id, false, [](SeSlot& s) { s.flags = (u16)((s.flags & ~SE_PAN_SET) | SE_AUTO_PAN); });
}

void SeSetPosition(const void* owner, SeId id, const KZS_VECTOR* position) {
    ForMatching(owner, id, false, [position](SeSlot& s) {
        // A null position leaves the place as it was and only switches automatic pitch on. A slot
        // that follows a source has its position overwritten again at the next update.
        if (position) s.position = *position;
        s.flags = (u16)((s.flags & ~SE_PITCH_SET) | SE_AUTO_PITCH);
    });
}

// ---- Per frame ----

void SeUpdate() {
    if (!SeTable) return;
    for (s32 i = 0; i < SE_SLOT_COUNT; ++i) {
        SeSlot& s = SeTable->slots[i];
        if (s.id < 0) continue;
        if (SoundPaused == 1 && !PausedId(s.id)) continue; // their timers wait
        // The bits are worked on in this copy, and each way out of the loop body below must store
        // it back, or handled bits would be acted on again.
        u16 flags = s.flags;
        StageClearRule(s, &flags);

        if (flags & SE_START) {
            s.previousDistance = 0.0f;
            // Slots 0 to 37 have their cue set ahead of the start; the long slots get bank and cue
            // only with SoundPlayerStart.
            if (i <= 37) SoundPlayerSetCue(s.bank, i, s.cue);
            const s8 v = (flags & SE_DIST_VOLUME) ? DistanceVolume(s) : s.volume;
            flags &= (u16)~SE_VOLUME_SET;
            SoundPlayerSetVolume(i, v);
            s.sentVolume = v;
            if (flags & SE_AUTO_PAN) s.pan = AutoPanValue(s);
            SoundPlayerSetPan(s.pan, i);
            flags &= (u16)~SE_PAN_SET;
            if (flags & SE_AUTO_PITCH) s.pitch = AutoPitchValue(s);
            SoundPlayerPitchClamped(s.pitch, i);
            flags &= (u16)~SE_PITCH_SET;
            // Started last, once volume, pan and pitch are set, so the sound does not begin with
            // the slot's previous settings.
            SoundPlayerStart(s.bank, s.cue, i);
            flags &= (u16)~SE_START;
            if (s.timer > 0) --s.timer;
            s.flags = flags;
            continue;
        }

        if (flags & SE_TASK_TIED) {
            const Task* task = static_cast<const Task*>(s.owner);
            // A released task (exec cleared) counts as retiring too.
            if (!task || !task->exec || task->exec == TaskRelease) {
                TaskTiedStop(s, &flags);
            } else if ((flags & (SE_POS_CHANGED | SE_POSITIONAL)) && s.positionSource) {
                s.position = *s.positionSource;
            }
        }
        if (s.timer != 0) {
            if (flags & (SE_POS_CHANGED | SE_POSITIONAL)) {
                if (flags & SE_DIST_VOLUME) {
                    const s8 v = DistanceVolume(s);
                    // The player is called only when the value differs from the last one sent, so
                    // a sound at rest costs no calls.
                    if (v != s.sentVolume) {
                        SoundPlayerSetVolume(i, v);
                        s.sentVolume = v;
                    }
                }
                flags &= (u16)~SE_POS_CHANGED;
            }
            if (flags & SE_VOLUME_SET) {
                if (s.volume != s.sentVolume) {
                    SoundPlayerSetVolume(i, s.volume);
                    s.sentVolume = s.volume;
                }
                flags &= (u16)~SE_VOLUME_SET;
            }
            if (flags & SE_AUTO_PAN) {
                const s8 p = AutoPanValue(s);
                if (p != s.pan) {
                    s.pan = p;
                    SoundPlayerSetPan(p, i);
                }
            }
            if (flags & SE_PAN_SET) {
                SoundPlayerSetPan(s.pan, i);
                flags &= (u16)~SE_PAN_SET;
            }
            if (flags & SE_AUTO_PITCH) {
                const s16 q = AutoPitchValue(s);
                if (q != s.pitch) {
                    s.pitch = q;
                    SoundPlayerPitchClamped(q, i);
                }
            }
            if (flags & SE_PITCH_SET) {
                SoundPlayerPitchClamped(s.pitch, i);
                flags &= (u16)~SE_PITCH_SET;
            }
            s.timer = (s16)(s.timer - 1);
            if (s.timer != 0) {
                s.flags = flags;
                continue;
            }
        }
        if ((flags & SE_STOP_WHEN_DONE) && SoundPlayerDone(i)) flags |= SE_STOP_AT_ZERO;
        if (flags & SE_REPEAT) {
            // The repeat bit is used up here, so the sound gets one more lap, started at the next
            // update, and then stops. It goes on repeating only if the owner asks again during
            // that lap, which puts the bit back.
            flags = (u16)((flags & ~SE_REPEAT) | SE_START | SE_STOP_AT_ZERO);
            s.timer = s.period;
        } else if (flags & SE_STOP_AT_ZERO) {
            SoundPlayerStop(i);
            // Pan and pitch are put back to 0 on the player as well as in the slot, so they do not
            // linger there after the sound.
            if (s.pan != 0) {
                SoundPlayerSetPan(0, i);
                s.pan = 0;
            }
            if (s.pitch != 0) {
                SoundPlayerSetPitch(0, i);
                s.pitch = 0;
            }
            s.owner = nullptr;
            s.id = -1;
            s.timer = 0;
            flags = 0;
        }
        s.flags = flags;
    }
    SeqStep();
    SoundKitUpdate();
}

void SeTableUpdate() {
    SeUpdate();
}

// ---- Pause, focus, mono ----

void SeEffectsPause() {
    if (!SeTable) return;
    if ((SeTable->sendFlags & 3) == 3) SendLevelSet(SendLevel(SeTable->pausedSendByte));
    for (s32 i = 0; i <= 37; ++i) {
        const SeSlot& s = SeTable->slots[i];
        // These players are muted, not paused. sentVolume is left as it was, because
        // SeEffectsResume restores from it.
        if (s.id >= 0 && !PausedId(s.id)) SoundPlayerSetVolume(i, -128);
    }
    for (s32 i = SE_LONG_FIRST; i <= SE_LONG_LAST; ++i)
        SoundPlayerPause(i, true);
}

void SeEffectsResume() {
    if (!SeTable) return;
    if ((SeTable->sendFlags & 3) == 3) SendLevelSet(SendLevel(SeTable->runningSendByte));
    for (s32 i = 0; i <= 37; ++i) {
        const SeSlot& s = SeTable->slots[i];
        if (s.id >= 0 && !PausedId(s.id)) SoundPlayerSetVolume(i, s.sentVolume);
    }
    for (s32 i = SE_LONG_FIRST; i <= SE_LONG_LAST; ++i) {
        const SeSlot& s = SeTable->slots[i];
        if (s.id < 0) continue;
        // A long sound whose player is not paused at this point is started anew from its cue,
        // except one that plays to its end once, which is left as it is.
        if (SoundPlayerPaused(i)) {
            SoundPlayerPause(i, false);
        } else if (!(s.flags & SE_STOP_WHEN_DONE)) {
            SoundPlayerStart(s.bank, s.cue, i);
        }
    }
}

void SoundPauseAll() {
    SoundPaused = 1;
    MusicPause();
    VoicePauseAll();
    SeEffectsPause();
}

void SoundResumeAll() {
    SoundPaused = 0;
    MusicResumeIfReady();
    VoiceResumeAll();
    SeEffectsResume();
}

void SoundFocusResume() {
    if (StageLoopState == 17) return; // the stage's pause keeps its own pause
    if (PortScreenFlag == 0) {
        SoundResumeAll();
    } else {
        MusicSecondStreamResume();
    }
}

void SoundFocusRegained() {
    SoundFocusResume();
}

void SoundMonoToggle() {
    if (SoundMono != 1) {
        AdxOutputMonoSet(1);
        // Centres all players at once; automatic pan also gives 0 while mono is on. After
        // switching back, automatically panned slots find their side again at the next update.
        for (s32 i = 0; i < SOUND_PLAYER_COUNT; ++i)
            SoundPlayerCentre(i, 0.0f);
        if (SoundManagerPtr) SoundManagerPtr->mono = 1;
        SoundMono = 1;
    } else {
        AdxOutputMonoSet(0);
        if (SoundManagerPtr) SoundManagerPtr->mono = 0;
        SoundMono = 0;
    }
    MusicMonoLevel(SoundMono);
}

void SoundMonoApply() {
    AdxOutputMonoSet(SoundMono == 1 ? 1 : 0);
    MusicMonoLevel(SoundMono == 1);
}

// ---- Start-up and shutdown ----

void SoundStartup() {
    if (SeTable) return;
    SeTable = static_cast<SeTableRecord*>(MemCallocG(1, sizeof(SeTableRecord), kFile, 870));
    if (!SeTable) return;
    if (SoundManagerCreate()) SoundInit();
    SeqBufferAlloc();
    // A free slot has id -1, so zeroed memory would read as occupied by id 0; the reset is what
    // makes the new slots usable.
    SeTableReset();
    if (SoundManagerPtr) SoundManagerPtr->enabled = 1;
}

void SoundShutdown() {
    // The stop needs both the table and the sound manager, so it comes first. The table is freed
    // last and its pointer cleared, after which the slot functions return without doing anything.
    SeStopAll();
    SoundKitShutdown();
    SoundBankBuffersRelease();
    SoundManagerFree();
    SeqBufferFree();
    if (SeTable) MemFreeG(SeTable, kFile, 886);
    SeTable = nullptr;
}

void SeSlotsReset() {
    if (!SeTable) return;
    for (SeSlot& s : SeTable->slots)
        FreeSlot(s);
}

void SeTableReset() {
    if (!SeTable) return;
    SeSlotsReset();
    // After this no id resolves, and ordinary requests return -1 until parameter tables are
    // installed again.
    for (const SeParamTable*& t : SeTable->tables)
        t = nullptr;
}
