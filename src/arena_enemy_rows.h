// The enemies the test stage and the golem E arena place right after the arena head (rows 33-40 of
// both lists: kumi, emi, ai, kyoko, namie, shouko and its switch, ghost), for ObjRows.
#pragma once
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/object_list_head.h"

namespace arenarows {
using namespace objrow;

inline constexpr SetObjListEntry kArenaEnemyRows[8] = {
    {D1, 2, 0, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, 0, 0.0f, EmiExec, "E EMI"},
    {D1, 2, 0, 0.0f, AiExec, "E AI"},
    {D1, 2, 0, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, 0, 0.0f, NamieExec, "E NAMIE"},
    {D1, 2, SET_CLIP_DISTANCE, 2000.0f * 2000.0f, ShoukoExec, "E SHOUKO"},
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},
    {D1, 2, 0, 0.0f, EGhostExec, "E GHOST"},
};
} // namespace arenarows
