// The rows most stages' object lists open with, the small flag constants the lists are written
// in, and the record a stage's list is built in.
//
// A stage's object list is the shared head's rows (whole, or in slices where the stage leaves a
// row out or writes it its own way) followed by its own rows. The row index is the object kind
// the SET files place, so the order of the pieces is data:
//
//     constinit ObjListRows<86> g_objects = {
//         ObjHead(0, 56),                                             // rows 0-55, the head
//         {D1, 2, SET_CLIP_FIRST | C, Sq(1000), EPathExec, "E PATH"}, // row 56
//         ...
//     };
//     SetObjList Stage12Objects = {g_objects.kCount, g_objects.rows};
//
// ObjHead(first, last) appends head rows first..last-1; ObjHeadBlanked does the same with the
// blank-padded SET names some stages store for the first rows ("RING   ", "KASOKU " ...);
// ObjArenaHead slices the head the test stage and the boss arenas open with instead, and
// ObjRows a family's shared rows (stages that place another stage's objects). A
// row the stage writes otherwise (other flags, clip or name) is written out in its place. The
// list is built while the program is compiled (constinit), so lists that copy another stage's
// list at start-up find it filled; a list whose pieces do not add up to its count does not
// compile.
#pragma once
#include <initializer_list>

#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_kd_asiba.h"
#include "src/OBJECT/o_kd_door.h"
#include "src/OBJECT/o_kd_itembox.h"
#include "src/OBJECT/o_kd_ring.h"
#include "src/OBJECT/o_kd_warphole.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_sampleblock.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/minimal/minimal.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"

namespace objrow {
// Task flags of a row: the common record, and the work records the spawn allocates.
inline constexpr u8 D1 = TASK_DATA1;
inline constexpr u8 D1W64 = TASK_DATA1 | TASK_WORK64;
inline constexpr u8 D1W56 = TASK_DATA1 | TASK_WORK56;
inline constexpr u8 D1W16 = TASK_DATA1 | TASK_WORK16;
inline constexpr u8 D1W56W16 = TASK_DATA1 | TASK_WORK56 | TASK_WORK16;
// Clip flags: the row's own spawn distance; made on the first spawn pass wherever it is (the
// enemies); made at once and never culled.
inline constexpr u16 C = SET_CLIP_DISTANCE;
inline constexpr u16 E = SET_CLIP_FIRST;
inline constexpr u16 FAR = SET_CLIP_ALWAYS;
// A spawn distance is stored squared.
constexpr f32 Sq(f32 v) {
    return v * v;
}
} // namespace objrow

// The head and the pieces (apart from the flag names, which stage files take in whole).
namespace objhead {
using namespace objrow;

// The shared head: rings, springs, jump and dash pieces, item boxes, goal, containers, rockets,
// boxes, markers, the mini-game pieces, the collision shapes and the effect objects.
inline constexpr u32 kHeadCount = 56;
inline constexpr SetObjListEntry kHead[kHeadCount] = {
    {D1, 2, 0x10, 0.0f, Ring, "RING"},                              // 0
    {D1, 2, 0x20, 0.0f, RingLinearCreate, "RING_LINEAR"},           // 1
    {D1, 2, 0x20, 0.0f, RingCircleCreate, "RING_CIRCLE"},           // 2
    {D1, 2, 0, 0.0f, SpringAExec, "SPRA"},                          // 3
    {D1, 2, 0, 0.0f, SpringBExec, "SPRB"},                          // 4
    {D1, 2, 0, 0.0f, ThreeSpringCreate, "3SPRING"},                 // 5
    {D1W56, 2, 0, 0.0f, BigJumpExec, "BIGJUMP"},                    // 6
    {D1, 2, 0, 0.0f, DashPanelExec, "KASOKU"},                      // 7
    {D1W56W16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"},             // 8
    {D1, 2, 0, 0.0f, SwitchExec, "SWITCH"},                         // 9
    {D1, 2, 0x30, 0.0f, ItemBoxExec, "ITEMBOX"},                    // 10
    {D1, 2, 0x30, 0.0f, ItemBoxAirExec, "ITEMBOXAIR"},              // 11
    {D1, 2, 0x30, 0.0f, ItemBoxBalloonExec, "ITEMBOXBALLOON"},      // 12
    {D1, 2, 0, 0.0f, UpgradeStandCreate, "LEVUPDAI"},               // 13
    {D1, 2, 0, 0.0f, GoalRingCreate, "GOALRING"},                   // 14
    {D1, 2, 0, 0.0f, EmeraldCreate, "EMERALD"},                     // 15
    {D1, 2, 0, 0.0f, ReelCreate, "UDREEL"},                         // 16
    {D1, 2, 0, 0.0f, OriCreate, "ORI"},                             // 17
    {D1, 2, 0, 0.0f, DynamiteCreate, "DYNAMITE"},                   // 18
    {D1, 2, 0, 0.0f, ContWoodCreate, "CONTWOOD"},                   // 19
    {D1, 2, 0, 0.0f, ContIronCreate, "CONTIRON"},                   // 20
    {D1W56, 2, 0, 0.0f, RocketPadCreate, "ROCKET"},                 // 21
    {D1W56, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"},     // 22
    {D1, 2, 0, 0.0f, SearchBoxCreate, "SCHBOX"},                    // 23
    {D1, 2, 0, 0.0f, HintBoxCreate, "HINTBOX"},                     // 24
    {D1W64, 2, 0, 0.0f, MsgerCreate, "MSGER"},                      // 25
    {D1W64, 2, 0, 0.0f, WeightBlockCreate, "SSS"},                  // 26
    {D1, 2, 0, 0.0f, SolidBoxCreate, "SOLIDBOX"},                   // 27
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},                       // 28
    {D1, 2, 0, 0.0f, SoapSwitchCreate, "SOAP SW"},                  // 29
    {D1, 2, 0, 0.0f, SkullStaticCreate, "SKULL"},                   // 30
    {D1, 2, 0, 0.0f, ObjectDeleteOutOfRange, "PSKULL"},             // 31
    {D1, 2, 0, 0.0f, PemuPipeCreate, "PEMUPIPE"},                   // 32
    {D1, 2, 0, 0.0f, MinimalSetCreate, "MINIMAL"},                  // 33
    {D1, 2, 0, 0.0f, WsmmlsCreate, "WSMMLS"},                       // 34
    {D1, 2, 0, 0.0f, ContPemuCreate, "CONTPEMU"},                   // 35
    {D1, 2, 0, 0.0f, StopLsdCreate, "STOPLSD"},                     // 36
    {D1W56, 2, C, Sq(1000), GrodaiCreate, "GRODAI"},                // 37
    {D1W56, 2, 0, 0.0f, KdFootholdCreate, "KDASIBA"},               // 38
    {D1, 2, SET_CLIP_FIRST, 0.0f, KdWarpHoleCreate, "KDWARPHOLE"},  // 39
    {D1W56, 2, 0, 0.0f, KdDoorCreate, "KDDOOR"},                    // 40
    {D1, 2, 0x30, 0.0f, KdItemBoxCreate, "KDITEMBOX"},              // 41
    {D1, 2, 0x20, 0.0f, KdRingLineCreate, "KDDRNGL"},               // 42
    {D1, 2, 0x20, 0.0f, KdRingCircleCreate, "KDDRNGC"},             // 43
    {D1, 2, 0, 0.0f, KdSpringCreate, "KDSPRING"},                   // 44
    {D1, 2, 0, 0.0f, KdSpringBCreate, "KDSPRINGB"},                 // 45
    {D1, 2, 0, 0.0f, ColliSphereExec, "SPHERE"},                    // 46
    {D1, 2, 0, 0.0f, ColliCylinderExec, "CCYL"},                    // 47
    {D1, 2, 0, 0.0f, ColliCubeExec, "CCUBE"},                       // 48
    {D1, 2, 0, 0.0f, ColliWallExec, "CWALL"},                       // 49
    {D1, 2, 0, 0.0f, ColliCircleExec, "CCIRCLE"},                   // 50
    {D1, 2, 0, 0.0f, ModModCreate, "MODMOD"},                       // 51
    {D1, 2, 0, 0.0f, EffObjCreate, "EFFOBJ0"},                      // 52
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, LensFlareCreate, "EFLENSF0"},    // 53
    {D1W56, 2, 0, 0.0f, BunchinCreate, "BUNCHIN"},                  // 54
    {D1, 2, 0, 0.0f, IronBall2Create, "IRONBALL2"},                 // 55
};

// The blank-padded SET names of the head rows that have them, for ObjHeadBlanked.
constexpr const char* HeadBlankedName(u32 row) {
    switch (row) {
    case 0: return "RING   ";
    case 3: return "SPRA   ";
    case 4: return "SPRB   ";
    case 6: return "BIGJUMP   ";
    case 7: return "KASOKU ";
    case 9: return "SWITCH   ";
    case 10: return "ITEMBOX   ";
    case 11: return "ITEMBOXAIR   ";
    case 21: return "ROCKET   ";
    case 51: return "MODMOD ";
    default: return kHead[row].name;
    }
}

// The head the test stage and the boss arenas open with: the sample blocks, then the common
// objects in an order of their own (rings, springs, boxes, rockets, containers, goal).
inline constexpr u32 kArenaHeadCount = 33;
inline constexpr SetObjListEntry kArenaHead[kArenaHeadCount] = {
    {D1W64, 2, 0, 0.0f, SampleBlockSCreate, "SAMPLE S"},   // 0
    {D1W64, 2, 0, 0.0f, SampleBlockMCreate, "SAMPLE M"},   // 1
    {D1W64, 2, 0, 0.0f, SampleBlockLCreate, "SAMPLE L"},   // 2
    {D1W64, 2, 0, 0.0f, SampleBlockSwCreate, "SAMPLESW"},  // 3
    {D1W64, 2, 0, 0.0f, SampleBlockUCreate, "SAMPLE U"},   // 4
    {D1, 2, 0, 0.0f, ModModCreate, "MODMOD"},              // 5
    {D1, 2, 0, 0.0f, Ring, "RING"},                        // 6
    {D1, 2, 0, 0.0f, RingLinearCreate, "RINGLINE"},        // 7
    {D1, 2, 0, 0.0f, RingCircleCreate, "RINGCIRC"},        // 8
    {D1, 2, 0, 0.0f, SpringAExec, "SPRINGA"},              // 9
    {D1, 2, 0, 0.0f, SpringBExec, "SPRINGB"},              // 10
    {D1, 2, 0, 0.0f, ThreeSpringCreate, "3SPRING"},        // 11
    {D1, 2, 0, 0.0f, DashPanelExec, "KASOKU"},             // 12
    {D1W16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"},       // 13
    {D1, 2, 0, 0.0f, SwitchExec, "SWITCH"},                // 14
    {D1, 2, 0, 0.0f, ItemBoxExec, "ITEMBOX"},              // 15
    {D1, 2, 0, 0.0f, ItemBoxAirExec, "ITEMBOXAIR"},        // 16
    {D1, 2, 0, 0.0f, ItemBoxBalloonExec, "BALLOON"},       // 17
    {D1, 2, 0, 0.0f, IronBall2Create, "IRONBALL2"},        // 18
    {D1W56, 2, 0, 0.0f, BigJumpExec, "BIGJUMP"},           // 19
    {D1W56, 2, 0, 0.0f, RocketPadCreate, "ROCKETK"},       // 20
    {D1W56, 2, 0, 0.0f, RocketMissileCreate, "MISSSILE"},  // 21
    {D1W56, 2, 0, 0.0f, BunchinCreate, "BUNCHIN"},         // 22
    {D1, 2, 0, 0.0f, PemuPipeCreate, "PEMUPIPE"},          // 23
    {D1, 2, 0, 0.0f, OriCreate, "ORI"},                    // 24
    {D1, 2, 0, 0.0f, ContWoodCreate, "CONTWOOD"},          // 25
    {D1, 2, 0, 0.0f, ContIronCreate, "CONTIRON"},          // 26
    {D1, 2, 0, 0.0f, SkullStaticCreate, "SKULL"},          // 27
    {D1, 2, 0, 0.0f, ReelCreate, "UDREEL"},                // 28
    {D1, 2, 0, 0.0f, GoalRingCreate, "GOALRING"},          // 29
    {D1, 2, 0, 0.0f, EmeraldCreate, "EMERALD"},            // 30
    {D1, 2, 0, 0.0f, DynamiteCreate, "DYNAMITE"},          // 31
    {D1, 2, 0, 0.0f, UpgradeStandCreate, "LEVUPDAI"},      // 32
};

// Common objects in the order the jungle, lake, mountain, mine and prison lists (stages 3, 4, 6,
// 7 and 11) give them after their head rows; for ObjRows.
inline constexpr SetObjListEntry kJungleOrderRows[13] = {
    {D1W56, 2, 0, 0.0f, BunchinCreate, "BUNCHIN"},
    {D1, 2, 0x20, 0.0f, RingLinearCreate, "RING_LINEAR"},
    {D1, 2, 0x20, 0.0f, RingCircleCreate, "RING_CIRCLE"},
    {D1, 2, 0, 0.0f, ThreeSpringCreate, "3SPRING"},
    {D1, 2, 0, 0.0f, DynamiteCreate, "DYNAMITE"},
    {D1, 2, 0, 0.0f, ReelCreate, "UDREEL"},
    {D1, 2, 0, 0.0f, PemuPipeCreate, "PEMUPIPE"},
    {D1, 2, 0, 0.0f, OriCreate, "ORI"},
    {D1, 2, 0, 0.0f, ContWoodCreate, "CONTWOOD"},
    {D1, 2, 0, 0.0f, ContIronCreate, "CONTIRON"},
    {D1, 2, 0, 0.0f, UpgradeStandCreate, "LEVUPDAI"},
    {D1, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"},
    {D1, 2, 0, 0.0f, SkullStaticCreate, "SKULL"},
};

// One piece of a list: a slice of a block of rows (a head, or a family's shared rows), or one
// row of the stage's own.
struct Piece {
    SetObjListEntry row{};
    const SetObjListEntry* block = nullptr;
    u32 blockCount = 0; // 0: the piece is the row (a block's address is not compared while
                        // compiling: sanitizer builds do not take it as a constant)
    u32 first = 0; // slice first..last-1 of the block
    u32 last = 0;
    bool blanked = false; // the common head's blank-padded names

    constexpr Piece(u8 subRecords, u8 level, u16 clipFlags, f32 clip, TaskRoutine create, const char* name)
        : row{subRecords, level, clipFlags, clip, create, name} {}
    constexpr Piece(const SetObjListEntry* rows, u32 count, u32 sliceFirst, u32 sliceLast, bool blankedNames)
        : block(rows), blockCount(count), first(sliceFirst), last(sliceLast), blanked(blankedNames) {}
};

// Only reached while a list is built at compile time: a list whose pieces do not fill it exactly,
// or a head slice outside the head, stops the build here.
void ListPiecesDoNotFit();
} // namespace objhead

constexpr objhead::Piece ObjHead(u32 first, u32 last) {
    return objhead::Piece(objhead::kHead, objhead::kHeadCount, first, last, false);
}
constexpr objhead::Piece ObjHeadBlanked(u32 first, u32 last) {
    return objhead::Piece(objhead::kHead, objhead::kHeadCount, first, last, true);
}
constexpr objhead::Piece ObjArenaHead(u32 first, u32 last) {
    return objhead::Piece(objhead::kArenaHead, objhead::kArenaHeadCount, first, last, false);
}
// A slice first..last-1 of a family's shared rows (an inline constexpr array in the family's header).
template <u32 Count>
constexpr objhead::Piece ObjRows(const SetObjListEntry (&rows)[Count], u32 first = 0, u32 last = Count) {
    return objhead::Piece(rows, Count, first, last, false);
}

// A stage's object list of N rows, filled from its pieces in order.
template <u32 N>
struct ObjListRows {
    static constexpr u32 kCount = N;
    SetObjListEntry rows[N];

    constexpr ObjListRows(std::initializer_list<objhead::Piece> pieces) : rows{} {
        u32 n = 0;
        for (const objhead::Piece& p : pieces) {
            if (p.blockCount == 0) {
                if (n >= N) objhead::ListPiecesDoNotFit();
                rows[n++] = p.row;
                continue;
            }
            if (p.first >= p.last || p.last > p.blockCount) objhead::ListPiecesDoNotFit();
            for (u32 i = p.first; i < p.last; ++i) {
                if (n >= N) objhead::ListPiecesDoNotFit();
                rows[n] = p.block[i];
                if (p.blanked) rows[n].name = objhead::HeadBlankedName(i);
                ++n;
            }
        }
        if (n != N) objhead::ListPiecesDoNotFit();
    }
    constexpr SetObjListEntry& operator[](u32 i) { return rows[i]; }
    constexpr const SetObjListEntry& operator[](u32 i) const { return rows[i]; }
};

namespace objhead {
// The head as the lists of stages 10 and 12-15 and 19 give it: the save point with its small
// record only, the missile without a work record, the gliding platform, mini-game platform and
// warp hole without clip flags.
inline constexpr ObjListRows<56> kRoadHead = {
    ObjHead(0, 8),
    {D1W16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"}, // 8
    ObjHead(9, 22),
    {D1, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"}, // 22
    ObjHead(23, 37),
    {D1W56, 2, 0, 0.0f, GrodaiCreate, "GRODAI"}, // 37
    {D1W56, 2, 0, 0.0f, KdFootholdCreate, "KDASIBA"},
    {D1, 2, 0, 0.0f, KdWarpHoleCreate, "KDWARPHOLE"},
    ObjHead(40, 56),
};

// How the hunt stages (16, 18, 21-23, 25, 26, 44) open their lists: rows 0-14 with the
// blank-padded names, then the hunt piece made on the first spawn pass (flags 0x84).
inline constexpr ObjListRows<16> kHuntOpen = {
    ObjHeadBlanked(0, 15),
    {D1, 2, 0x84, 0.0f, EmeraldCreate, "EMERALD"}, // 15
};
} // namespace objhead
