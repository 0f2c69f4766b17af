// The rows the hunt lists of stages 30, 32 and 40 open with: the shared head with its blank-padded
// names and a goal ring, emerald, dynamite and skull of their own, then (rows 56-62 of each) the
// five enemies that spawn on the first pass, the link chains and the light zones.
#pragma once
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_linklink.h"
#include "src/OBJECT/o_skull.h"
#include "src/object_list_head.h"

namespace stg30rows {
using namespace objrow;
inline constexpr SetObjListEntry kHuntRows[7] = {
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EVendraExec, "E VENDRA"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EPathExec, "E PATH"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, NamieExec, "E NAMIE"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, 0, 0.0f, ::LightZoneCreate, "LIGHT SW"},
};

// Rows 0-62 of stages 30 and 40; stage 32 places them with an emerald of its own (row 15).
inline constexpr ObjListRows<63> kHeadRows = {
    ObjHeadBlanked(0, 14),
    {D1, 2, C, 1210000.0f, GoalRingCreate, "GOALRING"},
    {D1, 2, E, 0.0f, EmeraldCreate, "EMERALD"}, // 15
    ObjHead(16, 18), // 16-17
    {D1, 2, C, 1210000.0f, DynamiteCreate, "DYNAMITE"},
    ObjHeadBlanked(19, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHeadBlanked(32, 56),
    ObjRows(kHuntRows), // 56-62
};
} // namespace stg30rows
