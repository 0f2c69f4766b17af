// The rows the hunt lists of stages 30, 32 and 40 place right after the shared head (rows 56-62
// of each): the five enemies that spawn on the first pass, the link chains and the light zones.
#pragma once
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_linklink.h"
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
} // namespace stg30rows
