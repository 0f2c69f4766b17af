// The object list of Ferrun's stage, which its two-player stage (53) places too with one row
// more.
#pragma once
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_linklink.h"
#include "src/object_list_head.h"
#include "src/stg43_Ferrun/o_cw_lazer.h"
#include "src/stg43_Ferrun/o_cw_meteo.h"
#include "src/stg43_Ferrun/o_cw_pathcart.h"
#include "src/stg43_Ferrun/o_cw_stage.h"
#include "src/stg43_Ferrun/o_cw_valucan.h"

namespace stg43rows {
using namespace objrow;
// Gives each SET type its creator by position, so the order is fixed: inserting or moving a row
// shifts the types behind it, and the TYPE_ constants from 64 on must follow. The numbers passed
// to ObjHead and ObjHeadBlanked are a start and an exclusive end in the shared head list, not
// places in this one. ObjHead(32, 37) adds five rows at 30 to 34, which puts GRODAI at 35. D1W56
// rows ask for the 56-byte work record that VulcanInit's turret needs. One creator may serve
// several types, as LockonInit does for 71 and 76.
inline constexpr ObjListRows<77> kRows = {
    ObjHeadBlanked(0, 14),
    {D1, 2, 0x1, 1210000.0f, GoalRingCreate, "GOALRING"},
    {D1, 2, 0x4, 0.0f, EmeraldCreate, "EMERALD"}, // 15
    ObjHead(16, 17), // 16
    {D1, 2, 0x1, 1000000.0f, OriCreate, "ORI"},
    {D1, 2, 0x5, 160000.0f, DynamiteCreate, "DYNAMITE"},
    {D1, 2, 0x1, 640000.0f, ContWoodCreate, "CONTWOOD"},
    {D1, 2, 0x1, 640000.0f, ContIronCreate, "CONTIRON"}, // 20
    ObjHeadBlanked(21, 26),
    {D1, 2, 0, 0.0f, SolidBoxCreate, "SOLIDBOX"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1, 2, 0, 0.0f, SkullStaticCreate, "SKULL"},
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 37),
    {D1W56, 2, 0x1, 250000.0f, GrodaiCreate, "GRODAI"}, // 35
    ObjHeadBlanked(38, 56),
    {D1, 2, 0x4, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, 0x4, 0.0f, EGoldExec, "E GOLD"}, // 55
    {D1, 2, 0x4, 0.0f, EVendraExec, "E VENDRA"},
    {D1, 2, 0x5, 490000.0f, EPathExec, "E PATH"},
    {D1, 2, 0x4, 0.0f, NamieExec, "E NAMIE"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"}, // 60
    {D1, 2, 0x1, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, 0x4, 640000.0f, MukkaExec, "MUKKA"},
    {D1, 2, 0x4, 0.0f, EPathVendraExec, "E PATHVENDRA"},
    {D1, 2, 0, 0.0f, ArrowInit, "ARROW"},
    {D1W56, 2, 0x1, 640000.0f, Stage43PieceInit, "STAGE"}, // 65
    {D1, 2, 0, 0.0f, DrillColInit, "DRILLCOL"},
    {D1, 2, 0, 0.0f, SignEndInit, "SIGNEND"},
    {D1W56, 2, 0, 0.0f, stg43::GateInit, "GATE"},
    {D1, 2, 0, 0.0f, IndctrInit, "INDCTR"},
    {D1W56, 2, 0, 0.0f, VulcanInit, "VULCAN"}, // 70
    {D1, 2, 0, 0.0f, LockonInit, "LOCKON"},
    {D1, 2, 0, 0.0f, Stage43LazerInit, "LAZER"},
    {D1, 2, 0x1, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, 0x1, 640000.0f, MeteoBulletInit, "METEOBULLET"},
    {D1, 2, 0x1, 640000.0f, MeteoBullet2Init, "METEOBULLET2"}, // 75
    {D1, 2, 0x1, 640000.0f, LockonInit, "LOCKON_FAR"},
};
} // namespace stg43rows
