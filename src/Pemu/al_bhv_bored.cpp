// Boredom: a creature whose boredom need has grown starts an act of its own: an instrument, a
// dance, a song or a scribble, or else a known act of the garden or an animal trick.
//
// The starters live with what they start: the performances, the tricks and the play (the known
// acts).
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"

void PemuCandBored(Task* task, f32* best) {
    if (*best >= 1.0f) return;
    PemuSlot* s = PemuSlotOf(task);
    const f32 score = PemuScoreJitter(PemuScoreRamp(s->needs[4], 2000.0f) * 0.99f);
    if (!(score > *best)) return;
    s32 started = 0;
    if (PemuRand() < 0.4f) {
        const f32 r = PemuRand();
        if (r < 0.25f) {
            started = PemuStartInstrument(task);
        } else if (r < 0.5f) {
            started = PemuStartDance(task);
        } else if (r < 0.75f) {
            started = PemuStartSong(task);
        } else {
            started = PemuScribbleChoose(task);
        }
    } else {
        started = PemuRand() < 0.5f ? PemuKnownActStart(task) : PemuTrickStart(task);
    }
    if (!started) return;
    s->needs[4] = static_cast<u16>(s->needs[4] > 5000 ? s->needs[4] - 5000 : 0);
    *best = 0.99f;
    PemuWork* w = PemuWorkOf(task);
    w->followUp = 0;
    w->followUpArg = 0;
}
