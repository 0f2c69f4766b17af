// Object-list rows the two-player stages place alike.
#pragma once
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/OBJECT/o_light.h"
#include "src/object_list_head.h"

namespace twoprows {
using namespace objrow;

// Rows 0-56 of stages 52 and 57: the common head with its blank-padded names, the emerald made
// on the first pass, the out-of-range delete at the skull's row 31 and the first enemy.
inline constexpr ObjListRows<57> kHead = {
    ObjHeadBlanked(0, 15),
    {D1, 2, E, 0.0f, EmeraldCreate, "EMERALD"}, // 15
    ObjHeadBlanked(16, 31),
    {D1W64, 2, 0, 0.0f, ObjectDeleteOutOfRange, "PSKULL"}, // 31
    ObjHeadBlanked(32, 56),
    {D1, 2, E, 0.0f, EKumiExec, "E KUMI"}, // 56
};

// Rows 1-33 of the battle stages 39 and 45: rings, springs to the dash panel, switch, item boxes
// and balloon generator, the reel to the containers, solid box, rockets, weight, iron ball,
// collision shapes, light switch, markers and effect objects.
inline constexpr ObjListRows<33> kBattleRows = {
    {D1, 2, 0, 0.0f, RingLinearCreate, "RING_LINEAR"}, // 1
    {D1, 2, 0, 0.0f, RingCircleCreate, "RING_CIRCLE"},
    ObjHead(3, 8),
    {D1, 2, 0, 0.0f, SwitchExec, "SWITCH"}, // 8
    {D1, 2, 0, 0.0f, ItemBoxExec, "ITEMBOX"},
    {D1, 2, 0, 0.0f, ItemBoxAirExec, "ITEMBOXAIR"}, // 10
    {D1, 2, 0, 0.0f, ItemBoxBalloonExec, "ITEMBOXBALLOON"},
    {D1, 2, 0, 0.0f, BalloonGeneratorCreate, "ITEMBOXBAL GEN"},
    {D1, 2, 0, 0.0f, ReelCreate, "UDREEL"},
    {D1, 2, 0, 0.0f, DynamiteCreate, "DYNAMITE"},
    {D1, 2, 0, 0.0f, OriCreate, "ORI"}, // 15
    {D1, 2, 0, 0.0f, ContWoodCreate, "CONTWOOD"},
    {D1, 2, 0, 0.0f, ContIronCreate, "CONTIRON"},
    {D1, 2, 0, 0.0f, SolidBoxCreate, "SOLIDBOX"},
    {D1W56, 2, 0, 0.0f, RocketPadCreate, "ROCKET   "},
    {D1W56, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"}, // 20
    {D1W56, 2, 0, 0.0f, BunchinCreate, "BUNCHIN"},
    {D1, 2, 0, 0.0f, IronBall2Create, "IRONBALL2"},
    ObjHeadBlanked(46, 52), // 23-28
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"}, // 30
    {D1, 2, FAR, 0.0f, LensFlareCreate, "EFLENSF0"},
    {D1, 2, 0, 0.0f, EffObjCreate, "EFFOBJ0"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
};
} // namespace twoprows
