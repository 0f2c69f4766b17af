// Claims of the conversion pass: in a damaged console image two records may overlap, or a record
// may lie on a table its loader converted. Every step that relocates, converts or resolves a unit
// (a word, a halfword, a list) claims its bytes with the unit's kind; the same step over the same
// unit again (a record shared by two others) finds it done, and any other step over a claimed byte
// is refused, so that no unit is ever turned twice or turned into something of another kind.
#pragma once
#include "src/gametypes.h"

// Kinds of converted units.
enum ConvertUnitKind : u8 {
    CONVERT_UNIT_ANY,     // a word claimed by a caller that names no kind: taken as done by any step
    CONVERT_UNIT_WORD,    // a 32-bit value in host order (a count, a float, a frame number)
    CONVERT_UNIT_HALF,    // a 16-bit value in host order
    CONVERT_UNIT_POINTER, // a pointer word relocated or resolved into a host pointer (or null)
    CONVERT_UNIT_WORDS,   // an array of 32-bit values swapped as one unit
    CONVERT_UNIT_HALVES,  // an array of 16-bit values swapped as one unit
};
enum ConvertStepResult : s32 {
    CONVERT_STEP_REFUSED = -1, // overlaps a unit of another step: left as it is (logged)
    CONVERT_STEP_DONE = 0,     // the same step took this unit before in the pass: left as it is
    CONVERT_STEP_NOW = 1,      // claimed now: the caller converts it
};

// The one gate of every conversion step: while a pass is open, claims the size bytes at p for a
// unit of this kind. A unit outside every registered region, and any unit with no pass open, is
// given (CONVERT_STEP_NOW), as long as the pass's address set has not seen p (then DONE).
s32 ConvertStep(const void* p, u32 size, ConvertUnitKind kind);
// ConvertStep for a unit of no named kind: 1 when claimed now, 0 otherwise.
s32 ConvertClaim(const void* p, u32 size);
// Forgets every claim (the pass guard calls it when a pass opens or closes).
void ConvertClaimsRelease();
