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
    ObjHead(9, 10), // 8 SWITCH
    {D1, 2, 0, 0.0f, ItemBoxExec, "ITEMBOX"},
    {D1, 2, 0, 0.0f, ItemBoxAirExec, "ITEMBOXAIR"}, // 10
    {D1, 2, 0, 0.0f, ItemBoxBalloonExec, "ITEMBOXBALLOON"},
    {D1, 2, 0, 0.0f, BalloonGeneratorCreate, "ITEMBOXBAL GEN"},
    ObjHead(16, 17),        // 13 UDREEL
    ObjHead(18, 19),        // 14 DYNAMITE
    ObjHead(17, 18),        // 15 ORI
    ObjHead(19, 21),        // 16-17 CONTWOOD, CONTIRON
    ObjHead(27, 28),        // 18 SOLIDBOX
    ObjHeadBlanked(21, 23), // 19-20 ROCKET, ROCKETMISSSILE
    ObjHead(54, 56),        // 21-22 BUNCHIN, IRONBALL2
    ObjHeadBlanked(46, 52), // 23-28
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"}, // 30
    ObjHead(53, 54), // 31 EFLENSF0
    ObjHead(52, 53), // 32 EFFOBJ0
    ObjHead(28, 29), // 33 DMYOBJ
};
} // namespace twoprows
