// Event sound sequence: a cut-scene's sound effects driven from the first track of a Standard
// MIDI File. MIDI channel n drives kit player 43 + n through the sound manager's commands:
// program change picks the cue, controller 32 the cue sheet, note-on starts, note-off stops,
// volume, pan and pitch bend set the player. Stepped once per frame by the effect update.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

enum { SEQ_FILE_BUFFER_SIZE = 8192 };

struct SeqState {
    s32 division;  // 16-bit value at file offset 12, read low byte first
    f32 eventTick; // tick of the last event taken
    f32 previousEventTick;
    f32 nowTick; // playback position
    f32 previousNowTick;
    f32 tempo; // beats per minute
    f32 loopTempo;
    s64 startMs;
    s64 lastStepMs;
    u8 runningStatus;
    f32 lastIncrement;    // ticks added by the last advance
    const u8* trackStart; // first event byte (file + 22)
    const u8* cursor;     // next delta time; null once the sequence ended
    const u8* loopPoint;  // null before the first loop marker
    f32 loopEventTick;
    f32 loopNowTick;
    s32 loopCount; // passes left; 0 loops for ever
};
static_assert(offsetof(SeqState, startMs) == 28);
static_assert(offsetof(SeqState, runningStatus) == 44);
static_assert(offsetof(SeqState, trackStart) == 52);
static_assert(sizeof(SeqState) == 76);

extern SeqState SeqStateRec;
extern u8 SeqActive;       // 1 while a sequence plays
extern u8* SeqFileBuffer;  // SEQ_FILE_BUFFER_SIZE bytes from sound start-up, null before
extern s32 SeqFileSize;    // bytes of the loaded sequence file, 0 when none
extern u16 SeqSustainMask; // one bit per channel, kept across sequences
// Millisecond clock of the sequencer (the port timer); tests put their own in.
extern f64 (*SeqClockMs)();

// Allocates the file buffer and clears the sequencer (sound start-up).
void SeqBufferAlloc();
void SeqBufferFree();
// Loads the sequence file (a name under the data folder) into the buffer; its size, 0 when
// missing or larger than the buffer.
s32 SeqFileLoad(const char* name);
// Clears the state record and the active flag.
void SeqReset();
void SeqStart();
void SeqStep();
