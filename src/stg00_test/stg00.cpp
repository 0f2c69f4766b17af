// Stage 0, the test stage (see stg00.h): its mode record, object list and stage data, and the
// init and free, which run the stage frame over the StageFrame record below.
#include "src/stg00_test/stg00.h"

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Akahige/e_akahige.h"
#include "src/Enemy/Batabata/e_batabata.h"
#include "src/Enemy/Beeton/e_beeton.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Enemy/Uni/e_uni.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_linklink.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_sampleblock.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/arena_enemy_rows.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stg00_test/o_gcyl.h"
#include "src/texture.h"

// Describes a stage almost wholly as data and hands it to the shared stage frame. Stg00Prolog
// makes the mode record current; that record points to Stg00Init and Stg00Free, which pass the
// same StageFrame to the frame's init and free. The StageFrame in turn names the object list, the
// SET files, the light file, the sound bank and the hooks. This pointer is the stage's own storage
// for the SET block, and the frame gets its address.
void* Stg00SetBlock = nullptr;

namespace {
using namespace objrow;

// The rows add up to the 59 of the template argument: 0-32 from the head, 33-40 from the arena
// enemies and 41-58 written out here, so "E UNI" is 41 and "DMYOBJ" 58. A row put in the middle
// moves the numbers of the rows after it. Clip distances are given squared: 3000 units are written
// as 3000 x 3000.
constinit ObjListRows<59> g_objects = {
    ObjArenaHead(0, 33),
    ObjRows(arenarows::kArenaEnemyRows), // 33-40
    {D1, 2, 0, 0.0f, EUniExec, "E UNI"},
    {D1, 2, 0, 0.0f, ESaruExec, "E SARU"},
    {D1, 2, 0, 0.0f, E1000Exec, "E 1000"},
    {D1, 2, 0, 0.0f, EVendraExec, "E VENDRA"},
    {D1, 2, 0, 0.0f, EPathVendraExec, "E PATHVENDRA"},
    {D1, 2, 0, 0.0f, EPathExec, "E PATH"},
    {D1, 2, 0, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, 0, 0.0f, EPathGhostExec, "E PATHGHOST"},
    {D1, 2, 0, 0.0f, BeetonExec, "E BEETON"},
    {D1, 2, 0, 0.0f, BatabataExec, "E BATABATA"},
    {D1, 2, 0, 0.0f, AkahigeExec, "E AKAHIGE"},
    {D1, 2, 0, 0.0f, SoapSwitchCreate, "SOAP SW"},
    {D1, 2, SET_CLIP_DISTANCE, 800.0f * 800.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, 0, 0.0f, StopLsdCreate, "STOPLSD"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, SET_CLIP_DISTANCE, 3000.0f * 3000.0f, GCylCreate, "G CYL"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
};

// The stage's texture table (no archives of its own).
TexTableEntry g_textures[] = {{nullptr, nullptr}};
// The test bank's effect table: the bank's cues are played by number, no named effects.
const SeParamTable g_seTable = {0, nullptr};

// Fields not named here are zero or null. The hooks are a set of bits, one for each STAGE_HOOK
// value, joined with OR. Only the address of Stg00Objects is taken, so it may be defined further
// down.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_PLAIN,
    .textures = g_textures,
    .setFirst = "set0000_s.bin", .setSecond = "set0000_u.bin", .setMin = 512, .objects = &Stg00Objects,
    .setBlock = &Stg00SetBlock,
    .lightFile = "stg00_light.bin",
    .paths = StageNoPaths,
    .hooks = StageHookBit(STAGE_HOOK_DAMAGE) | StageHookBit(STAGE_HOOK_PARTICLE) | StageHookBit(STAGE_HOOK_ITEM) |
             StageHookBit(STAGE_HOOK_HUNT_TOUCH) | StageHookBit(STAGE_HOOK_HUNT_FOUND),
    .seBank = "b04_test.mlt", .seTable = &g_seTable
};

// The name fills exactly eight characters, padded with spaces and without a closing zero.
ModeRecord g_mode = {{'S', 'T', 'G', '0', '0', ' ', ' ', ' '}, 0, Stg00Init, Stg00Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

// Count and rows both come from g_objects, so the two cannot drift apart when the list changes
// size.
SetObjList Stg00Objects = {g_objects.kCount, g_objects.rows};

void Stg00Prolog() {
    CurrentMode = &g_mode;
}

void Stg00Init() {
    StageFrameInit(kFrame);
}

void Stg00Free() {
    StageFrameFree(kFrame);
}
