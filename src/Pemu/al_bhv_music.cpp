// Performances: a bored creature sings a song, dances a dance or plays an instrument it learnt
// in the kindergarten, inside a field of its own (song, tuneless song, dance, music) that lasts
// as long as the performance. Creatures touching such a field come and listen or watch, dance
// along when they know the same dance, play along when they know an instrument, or turn away
// from a tuneless song. Every performance and audience routine ends when its field is gone; a
// playing radio's music field is one too.
// The instruments are the data module's models.
#include <cmath>

#include "src/Pemu/al_look.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
constexpr f32 kFieldRadius = 20.0f;
constexpr s32 kSongsA[5] = {24702, 24697, 24698, 24699, 24704};
constexpr s32 kSongsB[3] = {24694, 24695, 24696};

// The lesson bytes: dances, songs, instruments.
enum : s32 { LESSON_DANCE = 1, LESSON_SONG = 2, LESSON_INSTRUMENT = 3 };

Task* FieldOn(Task* task, s32 tag) {
    return ColliFirstHitOnShapeByTag(task, 1, static_cast<u8>(tag));
}

void Motion(Task* task, s32 entry, s32 frames = 0) {
    PemuWorkOf(task)->bhvState2 = static_cast<s16>(entry);
    PemuMotionTo(task, entry, frames);
}

// A switch that keeps the new motion at the same point of its cycle as the current one.
void MotionSamePhase(Task* task, s32 entry) {
    PemuWork* w = PemuWorkOf(task);
    w->bhvState2 = static_cast<s16>(entry);
    if (w->motion.table) MotionCtrlBlendToSync(&w->motion, entry);
}

void NeedFall(u16& need, s32 by) {
    need = static_cast<u16>(need > by ? need - by : 0);
}

s32 BitCount(u32 bits) {
    s32 n = 0;
    for (; bits; bits &= bits - 1) ++n;
    return n;
}

// One of the set bits, counted from bit 0 upward: entry int(rand x (n - 0.00001)).
s32 RandomSetBit(u32 bits) {
    const s32 n = BitCount(bits);
    s32 pick = static_cast<s32>(PemuRand() * (static_cast<f32>(n) - 0.00001f));
    for (s32 bit = 0; bit < 32; ++bit) {
        if (!(bits & (1u << bit))) continue;
        if (pick-- == 0) return bit;
    }
    return -1;
}

// The point a performance faces: 8 units ahead of the creature.
KZS_VECTOR PerformancePoint(Task* task) {
    const PemuWork* w = PemuWorkOf(task);
    const f32 a = static_cast<f32>(w->common.ang[1]) * (2.0f * 3.14159265f / 65536.0f);
    return {w->common.pos.x + std::sin(a) * 8.0f, w->common.pos.y, w->common.pos.z + std::cos(a) * 8.0f};
}

void Perform(Task* task, PemuBhvRoutine routine, s32 tag, s32 lo, s32 hi) {
    PemuBehaviorSet(task, routine, -1);
    const KZS_VECTOR at = PerformancePoint(task);
    AlFieldAttach(PemuRandRange(lo, hi), &at, task, tag, kFieldRadius);
}

const PemuBhvRoutine kSongs[8] = {PemuBhvSong0, PemuBhvSong1, PemuBhvSong2, PemuBhvSong3,
                                  PemuBhvSong4, PemuBhvSong4, PemuBhvSong4, PemuBhvSong4};
const PemuBhvRoutine kDances[5] = {PemuBhvDance0, PemuBhvDance1, PemuBhvDance2, PemuBhvDance3, PemuBhvDance4};
const PemuBhvRoutine kInstruments[8] = {PemuBhvInstrumentH, PemuBhvInstrumentB, PemuBhvInstrumentD,
                                        PemuBhvInstrumentI, PemuBhvInstrumentA, PemuBhvInstrumentG,
                                        PemuBhvInstrumentC, PemuBhvInstrumentE};

// A learnt routine by a random set bit of a lesson byte; null (logged) when a set bit lies
// beyond the table or none is set.
PemuBhvRoutine LessonPick(Task* task, s32 byte, const PemuBhvRoutine* table, s32 count, const char* what) {
    const u32 bits = PemuSlotOf(task)->lessons[byte];
    if (!bits) return nullptr;
    if (bits >> count) {
        GameLogRefuse("creature lessons", "Pemu: %s lesson bits 0x%02x beyond the %d known; nothing started", what,
                      bits, count);
        return nullptr;
    }
    const s32 bit = RandomSetBit(bits);
    return bit >= 0 && bit < count ? table[bit] : nullptr;
}

// ---- Instruments: the data module's models (a missing one is logged once and not drawn) ----
// 0 a drum stick, 1 a small drum, 2 a horn.
const char* const kInstrumentNames[3] = {"object_al_instrument_stick", "object_al_instrument_drum",
                                         "object_al_instrument_horn"};
DataExportTable<3> g_instruments = {kInstrumentNames, "creature instruments"};

KZS_OBJECT* Instrument(s32 which) {
    return g_instruments.Object(which >= 0 && which < 3 ? which : 0);
}

void Hold(Task* task, s32 which, s32 node) {
    const PemuAttachSpec spec = {Instrument(which), AlTexList("AL_TOY"), 0.0f, 0.0f, 0.0f, 0, 0, 0};
    PemuNodeAttach(task, &spec, node);
}

// The act is over: the instruments go from the hands.
s32 PutAway(Task* task) {
    PemuNodeAttachReleaseAll(task);
    if (PemuLook* l = PemuLookOf(task)) l->held[0].growing = 0.0f;
    return 1;
}

// ---- Songs ----
struct SongSpec {
    const s32* sounds;
    s32 choices; // entries 0..choices - 1
    s32 period;
    s32 tag;
};

void SongSound(Task* task, s32 id, s32 frames) {
    if (!GardenAreaChanging())
        SeKeepOwned(id, task, &PemuWorkOf(task)->common.pos, 0, 0, static_cast<s16>(frames));
}

// One frame of a song. bhvState2 is Song4's phase (0 first, 1 the long song).
s32 Sing(Task* task, const SongSpec& s, bool withLongSong) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuEyes(task, 4);
        PemuMotionTo(task, 289, 0);
        w->bhvState = 1;
    }
    if (PemuMotionStopped(task)) PemuMotionTo(task, PemuRand() < 0.5f ? 289 : 293, 0);
    const s32 period = withLongSong && w->bhvState2 == 1 ? 450 : s.period;
    if (++w->bhvCountA > period) {
        w->bhvCountA = 0;
        if (withLongSong && PemuRand() < 0.3f) {
            w->bhvState2 = 1;
            SongSound(task, kSongsA[4], 440);
        } else if (s.tag == AL_FIELD_SONG_TUNELESS) {
            PemuSoundVol(task, 24700, 0);
        } else {
            w->bhvState2 = 0;
            SongSound(task, s.sounds[static_cast<s32>(PemuRand() * (static_cast<f32>(s.choices) - 0.01f))], 230);
        }
    }
    if (++w->bhvCountB >= 30) {
        w->bhvCountB = 0;
        PemuMouth(task, PemuRand() < 0.5f ? 2 : 3);
    }
    return FieldOn(task, s.tag) ? 0 : 1;
}

// ---- Audiences ----
// Sits listening or watching (a new pose every 300..600 frames) while the field touches, then
// gets up slowly and is done after 180..300 frames.
s32 Listen(Task* task, s32 tag, s32 poseA, s32 poseB, s32 after) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, PemuRand() < 0.5f ? poseA : poseB, 0);
        PemuEyes(task, 4);
        PemuMouth(task, 3);
        w->bhvCountA = PemuRandRange(300, 600);
        w->bhvState = 1;
        [[fallthrough]];
    case 1:
        if (!FieldOn(task, tag)) {
            PemuMotionTo(task, after, 0);
            w->bhvCountA = PemuRandRange(180, 300);
            w->bhvState = 2;
        } else if (--w->bhvCountA <= 0) {
            w->bhvState = 0;
        }
        return 0;
    default:
        return --w->bhvCountA <= 0 ? 1 : 0;
    }
}

// The creature that owns a field (its parent), or null for a field of a garden object.
Task* Performer(Task* field) {
    Task* p = field ? field->parent : nullptr;
    const ALW_Entry* e = p ? ALW_EntryOf(p) : nullptr;
    return e && e->category == ALW_CAT_PEMU && p->data1 ? p : nullptr;
}

void GoalAt(Task* task, const Task* at) {
    MoveWork* m = MoveWorkOf(task);
    if (m && at && at->data1) m->goal = at->data1->pos;
}

// The field candidates' common start: the field of the tag touching and the score to beat.
Task* FieldCandidate(Task* task, const f32* best, s32 tag) {
    if (*best >= 1.0f) return nullptr;
    return FieldOn(task, tag);
}
} // namespace

// ---- Starting ----
s32 PemuStartSong(Task* task) {
    if (FieldOn(task, AL_FIELD_SONG)) return 0;
    PemuSlot* s = PemuSlotOf(task);
    const s32 k = BitCount(s->lessons[LESSON_SONG]) - 1;
    if (k >= 0) {
        Perform(task, kSongs[k], AL_FIELD_SONG, 1500, 3300);
        return 1;
    }
    if (!(s->marks & 0x400)) return 0;
    if (s->alignment >= -0.5f) {
        Perform(task, PemuBhvSongFree, AL_FIELD_SONG, 1200, 2400);
    } else {
        Perform(task, PemuBhvSongTuneless, AL_FIELD_SONG_TUNELESS, 1800, 3600);
    }
    return 1;
}

s32 PemuStartDance(Task* task) {
    if (FieldOn(task, AL_FIELD_DANCE)) return 0;
    const PemuBhvRoutine r = LessonPick(task, LESSON_DANCE, kDances, 5, "dance");
    if (!r) return 0;
    Perform(task, r, AL_FIELD_DANCE, 1800, 4200);
    return 1;
}

s32 PemuStartInstrument(Task* task) {
    if (FieldOn(task, AL_FIELD_MUSIC)) return 0;
    const PemuBhvRoutine r = LessonPick(task, LESSON_INSTRUMENT, kInstruments, 8, "instrument");
    if (!r) return 0;
    Perform(task, r, AL_FIELD_MUSIC, 1800, 4200);
    return 1;
}

// ---- Songs ----
s32 PemuBhvSong0(Task* task) {
    return Sing(task, {kSongsA, 1, 240, AL_FIELD_SONG}, false);
}
s32 PemuBhvSong1(Task* task) {
    return Sing(task, {kSongsA, 2, 240, AL_FIELD_SONG}, false);
}
s32 PemuBhvSong2(Task* task) {
    return Sing(task, {kSongsA, 3, 240, AL_FIELD_SONG}, false);
}
s32 PemuBhvSong3(Task* task) {
    return Sing(task, {kSongsA, 4, 240, AL_FIELD_SONG}, false);
}
s32 PemuBhvSong4(Task* task) {
    return Sing(task, {kSongsA, 4, 240, AL_FIELD_SONG}, true);
}
s32 PemuBhvSongFree(Task* task) {
    return Sing(task, {kSongsB, 3, 180, AL_FIELD_SONG}, false);
}
s32 PemuBhvSongTuneless(Task* task) {
    return Sing(task, {nullptr, 0, 220, AL_FIELD_SONG_TUNELESS}, false);
}

// ---- Dances ----
namespace {
// The first frame of a dance: eyes 4 and the motion; the rest by the dance.
bool DanceStart(Task* task, s32 motion) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState != 0) return false;
    PemuEyes(task, 4);
    if (motion >= 0) Motion(task, motion);
    w->bhvState = 1;
    return true;
}

s32 DanceGoesOn(Task* task) {
    return FieldOn(task, AL_FIELD_DANCE) ? 0 : 1;
}

// A dance of four steps picked at random whenever the last one stops.
s32 DancePicking(Task* task, const s32 (&motion)[4], const f32 (&below)[3]) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0 || PemuMotionStopped(task)) {
        DanceStart(task, -1);
        const f32 r = PemuRand();
        Motion(task, r < below[0] ? motion[0] : r < below[1] ? motion[1] : r < below[2] ? motion[2] : motion[3]);
    }
    return DanceGoesOn(task);
}
} // namespace

s32 PemuBhvDance0(Task* task) {
    return DancePicking(task, {369, 371, 373, 375}, {0.25f, 0.5f, 0.75f});
}

s32 PemuBhvDance1(Task* task) {
    return DancePicking(task, {377, 379, 381, 382}, {0.25f, 0.5f, 0.85f});
}

s32 PemuBhvDance2(Task* task) {
    DanceStart(task, 387);
    return DanceGoesOn(task);
}

s32 PemuBhvDance3(Task* task) {
    if (!DanceStart(task, 388) && PemuMotionEnded(task)) {
        const s32 next = PemuRand() < 0.1f ? 389 : 388;
        if (next != PemuWorkOf(task)->bhvState2) Motion(task, next);
    }
    return DanceGoesOn(task);
}

// A fixed figure: 312 until, at one of its ends (30%), 314, 315 twice, 316 and 317 follow.
s32 PemuBhvDance4(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (!DanceStart(task, 312) && PemuMotionEnded(task)) {
        static const s32 kFigure[5] = {314, 315, 315, 316, 317};
        if (w->bhvCountA == 0) {
            if (PemuRand() < 0.3f) Motion(task, kFigure[w->bhvCountA++]);
        } else if (w->bhvCountA < 5) {
            Motion(task, kFigure[w->bhvCountA++]);
        } else {
            w->bhvCountA = 0;
            Motion(task, 312);
        }
    }
    return DanceGoesOn(task);
}

// ---- Instruments ----
namespace {
// The first frame of an act: its motion, eyes and mouth, counter A 300..600.
bool ActStart(Task* task, s32 motion, s32 eyes, s32 mouth) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState != 0) return false;
    Motion(task, motion);
    PemuEyes(task, eyes);
    PemuMouth(task, mouth);
    w->bhvCountA = PemuRandRange(300, 600);
    w->bhvCountB = 0;
    w->bhvState = 1;
    return true;
}

s32 MusicGoesOn(Task* task) {
    return FieldOn(task, AL_FIELD_MUSIC) ? 0 : PutAway(task);
}

// Two motions taking turns over 10 frames whenever counter A runs out (counter A lo..hi after,
// counter B from 0); the sound at counter B 29 while the second one plays.
s32 TwoMotionAct(Task* task, s32 first, s32 second, s32 lo, s32 hi, s32 sound, s32 volume) {
    PemuWork* w = PemuWorkOf(task);
    if (--w->bhvCountA <= 0) {
        Motion(task, w->bhvState2 == first ? second : first, 10);
        w->bhvCountB = 0;
        w->bhvCountA = PemuRandRange(lo, hi);
    }
    if (++w->bhvCountB == 29 && w->bhvState2 != first) PemuSoundVol(task, sound, volume);
    return MusicGoesOn(task);
}

// A one-motion act: a 50% chance of its sound every 180 frames; it starts over when counter A
// runs out.
s32 SteadyAct(Task* task, s32 sound, s32 volume) {
    PemuWork* w = PemuWorkOf(task);
    if (++w->bhvCountB >= 180) {
        w->bhvCountB = 0;
        if (PemuRand() < 0.5f) PemuSoundVol(task, sound, volume);
    }
    if (--w->bhvCountA <= 0) w->bhvState = 0;
    return MusicGoesOn(task);
}
} // namespace

s32 PemuBhvInstrumentA(Task* task) {
    if (ActStart(task, 355, 4, 3)) Hold(task, 0, 11);
    return SteadyAct(task, 16394, -40);
}

s32 PemuBhvInstrumentB(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (ActStart(task, 357, 4, 3)) Hold(task, 0, 4);
    if (--w->bhvCountA <= 0) {
        Motion(task, w->bhvState2 == 357 ? (PemuRand() < 0.6f ? 358 : 359) : 357, 10);
        w->bhvCountB = 0;
        w->bhvCountA = PemuRandRange(60, 240);
    }
    ++w->bhvCountB;
    if ((w->bhvState2 == 358 && w->bhvCountB == 29) || (w->bhvState2 == 359 && (w->bhvCountB == 29 || w->bhvCountB == 60)))
        PemuSoundVol(task, 16397, 120);
    return MusicGoesOn(task);
}

s32 PemuBhvInstrumentC(Task* task) {
    if (ActStart(task, 361, 4, 3)) {
        if (PemuLook* l = PemuLookOf(task)) l->held[0] = {Instrument(2), AlTexList("AL_TOY"), 1.0f, 1.0f};
    }
    return SteadyAct(task, 16400, 56);
}

s32 PemuBhvInstrumentD(Task* task) {
    if (ActStart(task, 363, 4, 3)) {
        PemuPartMotionSet(task, Instrument(0), 4);
        PemuPartMotionSet(task, Instrument(0), 11);
    }
    return TwoMotionAct(task, 363, 364, 60, 240, 16391, 100);
}

s32 PemuBhvInstrumentE(Task* task) {
    if (ActStart(task, 368, 4, 3)) {
        PemuPartMotionSet(task, Instrument(1), 4);
        PemuWorkOf(task)->bhvCountA = PemuRandRange(60, 120);
    }
    return TwoMotionAct(task, 368, 367, 60, 120, 16401, 120);
}

s32 PemuBhvInstrumentG(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (ActStart(task, 349, 1, 1)) {
        PemuPartMotionSet(task, Instrument(0), 4);
        PemuPartMotionSet(task, Instrument(1), 11);
    } else if (--w->bhvCountA <= 0 || PemuMotionStopped(task)) {
        if (w->bhvState2 == 348) {
            Motion(task, 349, 10);
        } else if (PemuRand() < 0.3f) {
            Motion(task, 348, 10);
            PemuSoundVol(task, 16399, 0);
            if (PemuRand() < 0.4f) PemuSoundVol(task, 24627, 0);
        } else {
            MotionSamePhase(task, w->bhvState2 == 349 ? 350 : 349);
        }
        w->bhvCountA = PemuRandRange(60, 120);
    }
    if (w->bhvState2 != 348 && ++w->bhvCountB >= 16) {
        w->bhvCountB = 0;
        PemuSoundVol(task, 16399, 0);
    }
    return MusicGoesOn(task);
}

s32 PemuBhvInstrumentH(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        ActStart(task, PemuRand() < 0.5f ? 351 : 352, 4, 3);
        PemuPartMotionSet(task, Instrument(1), 11);
    }
    if (++w->bhvCountB >= 30) {
        w->bhvCountB = 0;
        PemuSoundVol(task, 16393, 0);
    }
    return MusicGoesOn(task);
}

s32 PemuBhvInstrumentI(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (ActStart(task, 353, 4, 3)) {
        PemuPartMotionSet(task, Instrument(0), 4);
        PemuPartMotionSet(task, Instrument(0), 11);
        PemuPartMotionSet(task, Instrument(2), 35);
    } else if (--w->bhvCountA <= 0) {
        if (w->bhvState2 == 353 && PemuRand() < 0.6f) {
            MotionSamePhase(task, 353);
        } else {
            Motion(task, w->bhvState2 == 353 ? 354 : 353, 10);
        }
        w->bhvCountA = PemuRandRange(60, 240);
    }
    ++w->bhvCountB;
    if (w->bhvState2 == 353 && w->bhvCountB >= 16) {
        w->bhvCountB = 0;
        PemuSoundVol(task, 16392, 0);
    } else if (w->bhvState2 == 354 && w->bhvCountB >= 12) {
        w->bhvCountB = 0;
        if (PemuRand() < 0.4f) PemuSoundVol(task, 16392, 0);
    }
    return MusicGoesOn(task);
}

// ---- Audiences ----
s32 PemuBhvSongListen(Task* task) {
    return Listen(task, AL_FIELD_SONG, 385, 63, 573);
}
s32 PemuBhvDanceWatchA(Task* task) {
    return Listen(task, AL_FIELD_DANCE, 385, 63, 573);
}
s32 PemuBhvDanceWatchB(Task* task) {
    return Listen(task, AL_FIELD_DANCE, 383, 383, 574);
}
s32 PemuBhvPlayAlong(Task* task) {
    return Listen(task, AL_FIELD_MUSIC, 385, 63, 573);
}

s32 PemuBhvAnnoyed(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        const s32 p = PemuPosture(task);
        if (p >= 1 && p <= 3) {
            PemuMotionTo(task, 562, 35);
        } else {
            PemuMotionTo(task, 63, 0);
        }
        PemuEyes(task, PemuRand() < 0.5f ? 1 : 3);
        PemuMouth(task, PemuRand() < 0.5f ? 8 : 4);
        w->bhvCountA = PemuRandRange(300, 600);
        w->bhvState = 1;
        return 0;
    }
    if (--w->bhvCountA > 0) return 0;
    if (PemuRand() < 0.5f) {
        u8& e = w->slot->emotions[1];
        e = static_cast<u8>(e + 150 > 200 ? 200 : e + 150);
    }
    return 1;
}

void PemuCandSongJoin(Task* task, f32* best) {
    Task* field = FieldCandidate(task, best, AL_FIELD_SONG);
    if (!field) return;
    const f32 score = PemuNeedFourScore(PemuSlotOf(task), 2000.0f, true);
    if (!(*best < score)) return;
    Task* singer = Performer(field);
    GoalAt(task, singer ? singer : field);
    PemuBehaviorSet(task, PemuBhvTurnToGoal, -1);
    PemuBehaviorAppend(task, PemuBhvSitDown);
    PemuBehaviorAppend(task, PemuBhvSongListen);
    *best = 0.99f;
    PemuFollowUpClear(PemuWorkOf(task));
}

void PemuCandSongAnnoyed(Task* task, f32* best) {
    if (!FieldCandidate(task, best, AL_FIELD_SONG_TUNELESS)) return;
    const f32 score = PemuSlotOf(task)->needs[4] > 2000 && PemuRand() < 0.7f ? 0.99f : 0.0f;
    if (*best < score) PemuCandWin(task, PemuBhvAnnoyed, score, best);
}

void PemuCandDanceJoin(Task* task, f32* best) {
    Task* field = FieldCandidate(task, best, AL_FIELD_DANCE);
    if (!field) return;
    PemuWork* w = PemuWorkOf(task);
    const f32 score = PemuNeedFourScore(w->slot, 2000.0f, true);
    if (!(*best < score)) return;
    Task* dancer = Performer(field);
    const PemuBhvRoutine running = PemuBehaviorRunning(dancer);
    s32 dance = -1;
    for (s32 d = 1; d < 5; ++d)
        if (running && running == kDances[d]) dance = d;
    if (dance > 0 && (w->slot->lessons[LESSON_DANCE] & (1u << dance))) {
        GoalAt(task, field);
        PemuBehaviorSet(task, PemuBhvTurnToGoal, -1);
        PemuBehaviorAppend(task, kDances[dance]);
        NeedFall(w->slot->needs[4], 4000);
        NeedFall(w->slot->needs[5], 4000);
        NeedFall(PemuSlotOf(dancer)->needs[5], 3000);
    } else {
        GoalAt(task, dancer);
        PemuBehaviorSet(task, PemuBhvTurnToGoal, -1);
        PemuBehaviorAppend(task, PemuBhvSitDown);
        PemuBehaviorAppend(task, PemuRand() < 0.5f ? PemuBhvDanceWatchA : PemuBhvDanceWatchB);
    }
    *best = 0.99f;
    PemuFollowUpClear(w);
}

void PemuCandMusicJoin(Task* task, f32* best) {
    Task* field = FieldCandidate(task, best, AL_FIELD_MUSIC);
    if (!field) return;
    PemuWork* w = PemuWorkOf(task);
    const f32 score = PemuNeedFourScore(w->slot, 1000.0f, true);
    if (!(*best < score)) return;
    // A field of a garden object (the radio) has its object as parent; a creature's is its own.
    Task* source = field->parent && field->parent->data1 ? field->parent : nullptr;
    if (w->slot->lessons[LESSON_INSTRUMENT]) {
        const PemuBhvRoutine play = kInstruments[RandomSetBit(w->slot->lessons[LESSON_INSTRUMENT]) & 7];
        GoalAt(task, field);
        PemuBehaviorSet(task, PemuBhvTurnToGoal, -1);
        PemuBehaviorAppend(task, play);
        NeedFall(w->slot->needs[4], 4000);
        NeedFall(w->slot->needs[5], 4000);
        if (Task* player = Performer(field)) NeedFall(PemuSlotOf(player)->needs[5], 4000);
    } else {
        GoalAt(task, source);
        PemuBehaviorSet(task, PemuBhvTurnToGoal, -1);
        PemuBehaviorAppend(task, PemuBhvSitDown);
        PemuBehaviorAppend(task, PemuBhvPlayAlong);
    }
    *best = 0.99f;
    PemuFollowUpClear(w);
}
