// Claims of the conversion pass: in a damaged console image two records may overlap; a unit
// (word, halfword, list) converted once is never turned again by another one.
#pragma once
#include "src/gametypes.h"

// While a pass is open: claims the size bytes at p for one converted unit. 1 when none of them
// belongs to a unit claimed before in the pass (the unit is converted now), 0 when one does.
// Memory outside every registered region, and any memory with no pass open, is always given.
s32 ConvertClaim(const void* p, u32 size);
// Forgets every claim (the pass guard calls it when a pass opens or closes).
void ConvertClaimsRelease();
