// Object-list rows the jungle, lake, mountain, mine and prison stages (3, 4, 6, 7 and 11) place
// alike, in their own order of the common objects.
#pragma once
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/OBJECT/o_linklink.h"
#include "src/object_list_head.h"

namespace junglerows {
using namespace objrow;

// Rows 0-31 of the prison's list (stage 11). The mine (7) places them all with a switch and an
// emerald of its own (rows 5 and 14); the jungle and the lake (3, 4) rows 0-8, 9-10 and 12-27
// between rows of their own; the mountain (6), whose first names are blank-padded, rows 12-31.
inline constexpr ObjListRows<32> kOpenRows = {
    ObjHead(0, 1),   // RING
    ObjHead(3, 5),   // 1-2 SPRA, SPRB
    ObjHead(7, 8),   // 3 KASOKU
    {D1W16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"},
    ObjHead(9, 12),  // 5-7 SWITCH, ITEMBOX, ITEMBOXAIR
    ObjHead(55, 56), // 8 IRONBALL2
    ObjHead(6, 7),   // 9 BIGJUMP
    ObjHead(21, 22), // 10 ROCKET
    ObjHead(51, 52), // 11 MODMOD
    ObjHead(12, 13), // 12 ITEMBOXBALLOON
    ObjHead(14, 16), // 13-14 GOALRING, EMERALD
    ObjRows(objhead::kJungleOrderRows), // 15-27
    ObjHead(23, 25), // 28-29 SCHBOX, HINTBOX
    {D1W56, 2, 0, 0.0f, GrodaiCreate, "GRODAI"},
    ObjHead(26, 27), // 31 SSS
};

// The mini-game pieces in these lists' order (1-4), between the gliding platform and the solid
// box and placeholder as the jungle and the lake (3, 4) place them.
inline constexpr SetObjListEntry kKdRows[7] = {
    {D1W56, 2, 0, 0.0f, GrodaiCreate, "GRODAI"},
    {D1W56, 2, 0, 0.0f, KdFootholdCreate, "KDASIBA"},
    {D1, 2, 0, 0.0f, KdWarpHoleCreate, "KDWARPHOLE"},
    {D1W56, 2, 0, 0.0f, KdDoorCreate, "KDDOOR"},
    {D1, 2, 0x30, 0.0f, KdItemBoxCreate, "KDITEMBOX"},
    {D1, 2, 0, 0.0f, SolidBoxCreate, "SOLIDBOX"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
};

// The container, the mini-game rings and springs, the collision shapes, the messenger and the
// enemies after them: the lake (4) places them all, the jungle (3) from row 1, the mountain (6)
// rows 0-11 and 12-14 around its lens flare, the prison (11) rows 0-11.
inline constexpr ObjListRows<16> kTailRows = {
    {D1, 2, 0, 0.0f, ContPemuCreate, "CONTPEMU"},
    ObjHead(42, 46),
    {D1, 2, 0, 0.0f, EffObjCreate, "EFFOBJ0"}, // 5
    ObjHead(46, 51),
    {D1W64, 2, 0, 0.0f, MsgerCreate, "MSGER"}, // 11
    {D1, 2, E, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, C | E, Sq(1000), EPathExec, "E PATH"},
    {D1, 2, E, 0.0f, EGoldExec, "E GOLD"},
};
} // namespace junglerows
