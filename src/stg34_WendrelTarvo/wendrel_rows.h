// Object-list rows the Wendrel stages (34-38) place alike.
#pragma once
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_skull.h"
#include "src/object_list_head.h"
#include "src/stg34_WendrelTarvo/o_cc_breakdoor.h"
#include "src/stg34_WendrelTarvo/o_cc_capsulebomb.h"
#include "src/stg34_WendrelTarvo/o_cc_lastasiba.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/stg34_WendrelTarvo/o_wd_asiba.h"
#include "src/stg34_WendrelTarvo/o_wd_block.h"
#include "src/stg34_WendrelTarvo/o_wd_lazer.h"
#include "src/stg34_WendrelTarvo/o_wd_shutter.h"
#include "src/stg34_WendrelTarvo/o_wd_switch.h"

namespace wendrelrows {
using namespace objrow;

// Rows 0-55 of stages 35-38: the common head with its blank-padded names, the ring at row 15
// (drawn from the start) and the placeholder skull at row 31. Stages 35-37 write the dynamite
// and the gliding platform with clip distances of their own.
inline constexpr ObjListRows<56> kHead = {
    ObjHeadBlanked(0, 15),
    {D1, 2, 0x10, 0.0f, Ring, "RING   "}, // 15
    ObjHeadBlanked(16, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"}, // 31
    ObjHeadBlanked(32, 56),
};

// Rows 0-56 of stages 35 and 36: the head above with their own dynamite and gliding platform
// clip distances, and the first enemy.
inline constexpr ObjListRows<57> kDrumlowHead = {
    ObjRows(kHead.rows, 0, 18),
    {D1, 2, C, 4410000.0f, DynamiteCreate, "DYNAMITE"}, // 18
    ObjRows(kHead.rows, 19, 37),
    {D1W56, 2, C, 1440000.0f, GrodaiCreate, "GRODAI"}, // 37
    ObjRows(kHead.rows, 38, 56),
    {D1, 2, E, 0.0f, EKumiExec, "E KUMI"}, // 56
};

// The steps, lasers, switches, blocks and the enemies after them, in the order stages 37 and 38
// place them (rows 58-72 of stage 37's list, 61-75 of stage 38's); stage 34 places the steps and
// lasers (1-6), stages 35 and 36 the lasers to the enemies (5-14).
inline constexpr SetObjListEntry kStepRows[15] = {
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1W56, 2, C, 1000000.0f, Stg34StepCreate, "STEP"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1W56, 2, 0, 0.0f, stg34::LazerCreate, "LAZER"}, // 5
    {D1W56, 2, C, 1000000.0f, Stg34StepBCreate, "STEPB"},
    {D1, 2, 0, 0.0f, WdSwitchExec, "CC SWITCH"},
    {D1W56W16, 2, C, 360000.0f, stg34::BlockCreate, "BLOCK"},
    {D1W56W16, 2, C, 360000.0f, stg34::Block2Create, "BLOCK2"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"}, // 10
    {D1, 2, E, 0.0f, AiExec, "E AI"},
    {D1, 2, E, 0.0f, NamieExec, "E NAMIE"},
    {D1, 2, E, 0.0f, EVendraExec, "E VENDRA"},
    {D1, 2, E, 0.0f, EPathVendraExec, "E PATHVENDRA"},
};

// Rows 60-81 of stage 35's list: the shouko enemy and its switch, the light switch, the path
// enemy, the stop marker, the shutter, the steps, the capsule bomb, the lasers to the enemies,
// the goal door and the MUKKA enemy. Stage 36 places them too, with rows 63 and 67 its own.
inline constexpr ObjListRows<22> kDoorRows = {
    {D1, 2, E | C, 4000000.0f, ShoukoExec, "E SHOUKO"}, // 60
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},
    {D1, 2, C, 1000000.0f, GLightSwCreate, "G LIGHT SW"},
    {D1, 2, E, 0.0f, EPathExec, "E PATH"},
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, C, 1000000.0f, stg34::ShutterCreate, "SHUTTER"}, // 65
    {D1W56, 2, C, 1000000.0f, Stg34StepCreate, "STEP"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1W56, 2, C, 1000000.0f, LastStep34Create, "LASTSTEP"},
    {D1, 2, C, 1440000.0f, CapsuleBomb34Create, "CAPSULEBOMB"},
    ObjRows(kStepRows, 5, 15), // 70-79
    {D1, 2, 0, 0.0f, BreakDoorCreate, "GOALDOOR"}, // 80
    {D1, 2, E, 0.0f, MukkaExec, "MUKKA"},
};
} // namespace wendrelrows
