// The rows the golem arenas and the first final boss's arena place after their head: eight rings
// for the ring paths, the soap switch, the speed-shoe stop, the effect object and the dummy
// object. A list takes the block whole or a slice of it through ObjRows.
#pragma once
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_ring.h"
#include "src/object_list_head.h"
#include "src/set.h"

namespace bossrows {
// Rows 0-7 the rings, 8 "SOAP SW", 9 "STOPLSD", 10 "EFFOBJ0", 11 "DMYOBJ".
inline constexpr SetObjListEntry kArenaRingRows[] = {
    {objrow::D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {objrow::D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {objrow::D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {objrow::D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {objrow::D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {objrow::D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {objrow::D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {objrow::D1, 2, 0x10, 0.0f, Ring, "RING   "},
    {objrow::D1, 2, 0, 0.0f, SoapSwitchCreate, "SOAP SW"},
    {objrow::D1, 2, 0, 0.0f, StopLsdCreate, "STOPLSD"},
    {objrow::D1, 2, 0, 0.0f, EffObjCreate, "EFFOBJ0"},
    {objrow::D1, 2, SET_CLIP_ALWAYS, 0.0f, DmyObjCreate, "DMYOBJ"},
};
inline constexpr u32 kArenaRingsEnd = 8;   // the rings end here
inline constexpr u32 kArenaEffObjEnd = 11; // the effect object's row ends here
} // namespace bossrows
