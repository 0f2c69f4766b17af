// Object-list rows the walker battles (stages 20, 29 and 33) place alike.
#pragma once
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/OBJECT/o_light.h"
#include "src/object_list_head.h"

namespace walkerrows {
using namespace objrow;

// The balloon generator, the reel to the containers, the solid box, rockets, hint box,
// messenger, skull, collision shapes, markers, effect objects and the light switch: rows 13-34 of
// stage 20's list, 14-35 of stages 29 and 33.
inline constexpr ObjListRows<22> kBattleRows = {
    {D1, 2, 0, 0.0f, BalloonGeneratorCreate, "ITEMBOXBAL GEN"},
    ObjHead(16, 21),
    {D1, 2, 0, 0.0f, SolidBoxCreate, "SOLIDBOX"},
    {D1W56, 2, 0, 0.0f, RocketPadCreate, "ROCKET"},
    {D1W56, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"},
    ObjHead(24, 26), // 24-25
    {D1, 2, 0, 0.0f, SkullStaticCreate, "SKULL"},
    ObjHeadBlanked(46, 52),
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1, 2, 0, 0.0f, EffObjCreate, "EFFOBJ0"},
    {D1, 2, FAR, 0.0f, LensFlareCreate, "EFLENSF0"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
};

// Rows 0-36 of the second and third walker battles (stages 29 and 33): rings and item boxes
// that are always placed, springs to the dash panel, the weight and iron ball, the battle rows
// and the MUKKA enemy.
inline constexpr ObjListRows<37> kRivalRows = {
    {D1, 2, 0, 0.0f, Ring, "RING"},
    {D1, 2, 0, 0.0f, RingLinearCreate, "RING_LINEAR"},
    {D1, 2, 0, 0.0f, RingCircleCreate, "RING_CIRCLE"},
    ObjHead(3, 8),
    {D1W56, 2, 0, 0.0f, BunchinCreate, "BUNCHIN"},
    {D1, 2, 0, 0.0f, IronBall2Create, "IRONBALL2"},
    {D1, 2, 0, 0.0f, SwitchExec, "SWITCH"},
    {D1, 2, 0, 0.0f, ItemBoxExec, "ITEMBOX"},
    {D1, 2, 0, 0.0f, ItemBoxAirExec, "ITEMBOXAIR"},
    {D1, 2, 0, 0.0f, ItemBoxBalloonExec, "ITEMBOXBALLOON"},
    ObjRows(kBattleRows.rows),
    {D1, 2, E, 640000.0f, MukkaExec, "MUKKA"},
};
} // namespace walkerrows
