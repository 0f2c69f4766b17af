// Stage 8, the vault hall (see stg08.h).
#include "src/stg08_rendel/stg08.h"


#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/fog_task.h"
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
#include "src/OBJECT/o_linklink.h"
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
#include "src/adx.h"
#include "src/datalib.h"
#include "src/object_list_head.h"
#include "src/sound_cues.h"
#include "src/stage_models.h"
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/path.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/o_sh_bombe.h"
#include "src/stg08_rendel/o_sh_cashbox.h"
#include "src/stg08_rendel/o_sh_cont.h"
#include "src/stg08_rendel/o_sh_dobj.h"
#include "src/stg08_rendel/o_sh_fogsw.h"
#include "src/stg08_rendel/o_sh_lamp.h"
#include "src/stg08_rendel/o_sh_lazer.h"
#include "src/stg08_rendel/o_sh_money.h"
#include "src/stg08_rendel/o_sh_pic.h"
#include "src/stg08_rendel/o_sh_stage.h"
#include "src/stg08_rendel/o_sh_tank.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/utility.h"

void* Stage8SetBlock = nullptr;
Task* Stg08BgTask = nullptr;
// Read by the late draw's point-light pick (the lift stays at its default until that pick reads
// it).
f32 LateLightLift = 150.0f;

namespace {
using namespace objrow;

SetObjListEntry g_objects[] = {
    {D1, 2, C | 0x10, Sq(300), Ring, "RING"},
    {D1, 2, 0x21, Sq(300), RingLinearCreate, "RING_LINEAR"},
    {D1, 2, 0x21, Sq(300), RingCircleCreate, "RING_CIRCLE"},
    {D1, 2, C, Sq(300), SpringAExec, "SPRA"},
    {D1, 2, C, Sq(300), SpringBExec, "SPRB"},
    {D1, 2, C, Sq(300), ThreeSpringCreate, "3SPRING"},
    {D1W56, 2, C, Sq(300), BigJumpExec, "BIGJUMP"},
    {D1, 2, C, Sq(300), DashPanelExec, "KASOKU"},
    {D1W16, 2, C, Sq(300), SavePointExec, "SAVEPOINT"},
    {D1, 2, C, Sq(300), SwitchExec, "SWITCH"},
    {D1, 2, 0x31, Sq(300), ItemBoxExec, "ITEMBOX"},
    {D1, 2, 0x31, Sq(300), ItemBoxAirExec, "ITEMBOXAIR"},
    {D1, 2, 0x31, Sq(300), ItemBoxBalloonExec, "ITEMBOXBALLOON"},
    {D1, 2, C, Sq(300), UpgradeStandCreate, "LEVUPDAI"},
    {D1, 2, C, Sq(300), GoalRingCreate, "GOALRING"},
    {D1, 2, 0x85, Sq(300), EmeraldCreate, "EMERALD"},
    {D1, 2, C, Sq(600), ReelCreate, "UDREEL"},
    {D1, 2, C, Sq(500), OriCreate, "ORI"},
    {D1, 2, C, Sq(300), DynamiteCreate, "DYNAMITE"},
    {D1, 2, C, Sq(600), ContWoodCreate, "CONTWOOD"},
    {D1, 2, C, Sq(600), ContIronCreate, "CONTIRON"},
    {D1W56, 2, C, Sq(300), RocketPadCreate, "ROCKET"},
    {D1, 2, C, Sq(300), RocketMissileCreate, "ROCKETMISSSILE"},
    {D1, 2, C, Sq(500), SearchBoxCreate, "SCHBOX"},
    {D1, 2, C, Sq(300), HintBoxCreate, "HINTBOX"},
    {D1W64, 2, C, Sq(250), MsgerCreate, "MSGER"},
    {D1W64, 2, C, Sq(300), WeightBlockCreate, "SSS"},
    {D1, 2, C, Sq(600), SolidBoxCreate, "SOLIDBOX"},
    {D1, 2, C, Sq(300), DmyObjCreate, "DMYOBJ"},
    {D1, 2, C, Sq(300), SoapSwitchCreate, "SOAP SW"},
    {D1, 2, C, Sq(300), SkullStaticCreate, "SKULL"},
    {D1, 2, C, Sq(200), ObjectDeleteOutOfRange, "PSKULL"},
    {D1, 2, C, Sq(300), PemuPipeCreate, "PEMUPIPE"},
    {D1, 2, C, Sq(300), MinimalSetCreate, "MINIMAL"},
    {D1, 2, C, Sq(300), WsmmlsCreate, "WSMMLS"},
    {D1, 2, C, Sq(600), ContPemuCreate, "CONTPEMU"},
    {D1, 2, C, Sq(300), StopLsdCreate, "STOPLSD"},
    {D1W56, 2, C, Sq(800), GrodaiCreate, "GRODAI"},
    {D1W56, 2, C, Sq(300), KdFootholdCreate, "KDASIBA"},
    {D1, 2, 0x5, Sq(300), KdWarpHoleCreate, "KDWARPHOLE"},
    {D1W56, 2, C, Sq(300), KdDoorCreate, "KDDOOR"},
    {D1, 2, 0x31, Sq(300), KdItemBoxCreate, "KDITEMBOX"},
    {D1, 2, 0x21, Sq(300), KdRingLineCreate, "KDDRNGL"},
    {D1, 2, 0x21, Sq(300), KdRingCircleCreate, "KDDRNGC"},
    {D1, 2, C, Sq(300), KdSpringCreate, "KDSPRING"},
    {D1, 2, C, Sq(300), KdSpringBCreate, "KDSPRINGB"},
    {D1, 2, C, Sq(300), ColliSphereExec, "SPHERE"},
    {D1, 2, C, Sq(300), ColliCylinderExec, "CCYL"},
    {D1, 2, C, Sq(300), ColliCubeExec, "CCUBE"},
    {D1, 2, C, Sq(300), ColliWallExec, "CWALL"},
    {D1, 2, C, Sq(300), ColliCircleExec, "CCIRCLE"},
    {D1, 2, C, Sq(300), ModModCreate, "MODMOD"},
    {D1, 2, C, Sq(300), EffObjCreate, "EFFOBJ0"},
    {D1, 2, SET_CLIP_ALWAYS, Sq(300), LensFlareCreate, "EFLENSF0"},
    {D1W56, 2, C, Sq(600), BunchinCreate, "BUNCHIN"},
    {D1, 2, C, Sq(300), IronBall2Create, "IRONBALL2"},
    {D1, 2, 0x5, Sq(300), EKumiExec, "E KUMI"},
    {D1, 2, 0x5, Sq(300), EmiExec, "E EMI"},
    {D1, 2, 0x5, Sq(300), AiExec, "E AI"},
    {D1, 2, 0x5, Sq(300), KyokoExec, "E KYOKO"},
    {2, 2, C, Sq(1000), PanelAreaCreate, "PANELAREA"},
    {2, 2, C, Sq(1200), LaserCreate, "LAZER"},
    {2, 2, C, Sq(800), GasTankCreate, "TANK"},
    {2, 2, C, Sq(300), Stg08BombeCreate, "BOMBE"},
    {6, 2, 0x5, Sq(300), CashBoxCreate, "CASHBOX"},
    {2, 2, C, Sq(500), FanCreate, "FUN"},
    {2, 2, C, Sq(1000), Stg08WindCreate, "WIND"},
    {2, 2, C, Sq(200), ObjectDeleteOutOfRange, "REDLAMP"},
    {2, 2, C, Sq(200), LightLampCreate, "LIGHT"},
    {6, 2, C, Sq(800), ContCreate, "CONT"},
    {3, 2, C, Sq(300), Stg08PicCreate, "PIC"},
    {2, 2, C, Sq(600), FogSwitchCreate, "FOGSW"},
    {2, 2, C, Sq(300), MoneyCreate, "MONEY"},
    {D1, 2, 0x5, Sq(300), MukkaExec, "MUKKA"},
    {D1, 2, C, Sq(300), LinkLinkCreate, "LINKLINK"},
    {D1, 2, 0x5, Sq(1000), EPathExec, "E PATH"},
    {D1, 2, 0x5, Sq(200), EGoldExec, "E GOLD"},
    {6, 2, C, Sq(1000), DobjCreate, "DOBJF"},
    {2, 2, C, Sq(1000), Stg08Wind2Create, "WIND2"},
    {D1, 2, C, Sq(300), ItemBoxSightExec, "SG_ITEMBOX"},
    {D1, 2, C | 0x10, Sq(300), SgRing, "SG_RING"},
    {D1, 2, C, Sq(300), SgSpringAExec, "SG_SPRA"},
    {D1, 2, C, Sq(300), SgSpringBExec, "SG_SPRB"},
    {D1, 2, C, Sq(300), SearchBoxCreateSg, "SG_SEARCHBOX"},
    {6, 2, C, Sq(1000), StageFloorCreate, "STAGE"},
};
static_assert(sizeof(g_objects) / sizeof(g_objects[0]) == 85);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx08" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg08", "efftex_common", "objtex_common"}};
const char* const kTextureExports[] = {"texlist_landtx08", nullptr};

// ---- Lights, fog, sound, zones, motions -------------------------------------------------------
FogRecord g_fog;  // "stg08_fog.bin"
FogRecord g_fogB; // "stg08_fogB.bin": while player 1 stands in a fog switch
// The stage's own sounds 0-6 (the laser's hum and sparks, the cash box's dial and doors, the
// updraft's fan, the money's rustle), each cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<7>();
const SeParamTable g_seTable = {7, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 8, .zoneCount = 1, .zoneFlags = 0x3FFFF};
// The 62-node player motion 86 of the stage, from the data module.
const StageMotionName kMotionNames[] = {{86, 62, "motion_stg08_player086"}, {-1, 0, nullptr}};
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

void Background() {
    Task* t = TwoPlayerBgExecCreate({Stg08BgExec, Stg08BgDisplay, nullptr, nullptr, Stg08BgDestruct});
    if (t && !Stg08BgTask) Stg08BgTask = t;
}

// The hunt pieces' look on this stage: the stage's piece model for all three kinds, each kind with
// its own texture list, a slower spin and a small bob.
KZS_TEXTURE_NAME g_pieceNames[3] = {
    {"zud64_sh014", 0, nullptr}, {"zud64_sh015", 0, nullptr}, {"zud64_sh013", 0, nullptr}};
KZS_TEXTURE_LIST g_pieceTex[3] = {{&g_pieceNames[0], 1}, {&g_pieceNames[1], 1}, {&g_pieceNames[2], 1}};
// The stage's own model lists, bound by texture name to the archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_pieceTex[0], &g_pieceTex[1], &g_pieceTex[2], nullptr};
KZS_TEXTURE_LIST** g_modelGroups[] = {g_modelLists, nullptr};
DataExportCache g_pieceModel;
void PieceLookSet() {
    void* found = StageObjectModel(&g_pieceModel, "object_stg08_hunt_piece", "hunt piece");
    auto* model = static_cast<KZS_CHUNK_MODEL*>(found);
    for (s32 k = 0; k < 3; k++) {
        EmeraldLook.model[k] = model;
        EmeraldLook.texList[k] = &g_pieceTex[k];
    }
    EmeraldLook.spin = 192;
    EmeraldLook.bobAmplitude = 1.0f;
    EmeraldLook.bobRate = 384;
}

// The eight routes the moving hunt pieces follow (point form 0), from the data module.
PathData g_routes[8];
PathData* g_routeList[9];

// The land flags as they were before the two-player change of this visit.
StageLandFlags g_landFlags = {};

void Extras() {
    // The far pictures of a visit name that visit's SET records: a new load starts with none.
    CashBoxFarCount = 0;
    // Hunt data: the hiding places and their hint texts, the routes and the pieces' look.
    const s32 routes = StagePathListLoad("pathlist_stg08_hunt", 8, 0, nullptr, nullptr, g_routes, g_routeList);
    HuntStageTablesSet(HuntHintTable, "eh0008", routes > 0 ? g_routeList : nullptr, routes);
    PieceLookSet();
    // Breath of the heroine (and of player 2 in two-player play).
    WhiteBreathCreate(0);
    if (TwoPlayerMode) WhiteBreathCreate(1);
    if (TwoPlayerMode) {
        // The module's table serves every later visit too: its flags come back in the free.
        auto* land = static_cast<LandTable*>(StageExport("objLandTable%04d", 8));
        StageLandFlagsKeep(&g_landFlags, land);
        Stage8TwoPlayerLand(land);
    }
    LateLightLift = 50.0f;
}

void FreeTail() {
    StageLandFlagsRestore(&g_landFlags);
    LateLightLift = 150.0f;
    EmeraldLook = EmeraldLookDefault;
    HuntStageTablesFree();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX,
    .landFxValue = 128,
    .textureExports = kTextureExports,
    .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_modelGroups,
    .setMin = 2048,
    .objects = &Stage8Objects,
    .setBlock = &Stage8SetBlock,
    .lightA = &kStageLightA,
    .lightB = &kStageLightB,
    .lightFile = "stg08_light.bin",
    .music = "s_hall.adx",
    .paths = StageNoPaths,
    .world = &kWorld,
    // The hunt's piece and sign, without the dust puff of the other hunt stages.
    .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_HUNT_TOUCH) | StageHookBit(STAGE_HOOK_HUNT_FOUND),
    .fogKind = STAGE_FOG_RECORDS,
    .fogName = "stg08_fog.bin",
    .fogNameB = "stg08_fogB.bin",
    .fogRecord = &g_fog,
    .fogRecordB = &g_fogB,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1,
    .hints = 1,
    .seBank = "se_ac_sh.mlt",
    .seTable = &g_seTable,
    .namedMotions = &g_motions,
    .background = Background,
    .extras = Extras,
    .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '0', '8', ' ', ' ', ' '}, 0, Stage8Init, Stage8Free, MODE_EXEC_TASK(Stg08FrameRoutine)};

struct TimedVoice {
    u8 minutes, seconds, frames;
    s32 clip;
};
const TimedVoice kTimedVoices[] = {{1, 0, 0, 2020}, {2, 0, 0, 2021}, {3, 0, 0, 2022}, {4, 0, 0, 2023}, {4, 55, 0, 2024}};
u32 g_voiceClock = ~0u; // the clock the timed voices last looked at
} // namespace

SetObjList Stage8Objects = {sizeof(g_objects) / sizeof(g_objects[0]), g_objects};

void Stage08Prolog() {
    CurrentMode = &g_mode;
}

void Stage8Init() {
    g_voiceClock = ~0u;
    StageFrameInit(kFrame);
}

void Stage8Free() {
    StageFrameFree(kFrame);
}

void Stg08FrameRoutine(Task* task) {
    FogTaskManCreateEmpty();
    // The cash-box group switches 1-3 work as one radio group.
    if (!task || !task->data1 || task->data1->action == 0) {
        s32 chosen = -1;
        for (s32 g = 0; g < CASHBOX_GROUPS; g++)
            if (g != CashBoxGroup && (SwitchFlags[g + 1] & SWITCH_ON)) chosen = g;
        if (chosen >= 0) CashBoxGroup = chosen;
        for (s32 g = 0; g < CASHBOX_GROUPS; g++) {
            u8& s = SwitchFlags[g + 1];
            s = (u8)((s & ~SWITCH_ON) | (g == CashBoxGroup ? SWITCH_ON : 0) | SWITCH_CHANGED);
        }
    }
    // The timed voice hints of one-player play, each once as the clock reaches its frame.
    if (ClockMoved(&g_voiceClock) && !TwoPlayerMode && Mission == 0 && !MiniEventActive) {
        if (TimeMinutes == 0 && TimeSeconds == 0 && TimeFrames == 10) VoiceStart(0, 2019);
        if (!StageCleared)
            for (const TimedVoice& v : kTimedVoices)
                if (TimeMinutes == v.minutes && TimeSeconds == v.seconds && TimeFrames == v.frames) VoiceStart(0, v.clip);
    }
    // The fall below the hall.
    StagePlayersBelowMiss((f32)STG08_FALL_LIMIT);
}

void Stg08BgExec(Task* task) {
    kzSetBackColor(90, 130, 130);
    if (!task || !task->data1) return;
    if (GameFrameCount < 5) task->data1->index = 0;
    // Player 1 inside a fog switch (byte 1, bit 0): the second fog record.
    FogRecordB = nullptr;
    FogBlend = 0.0f;
    FogRecordA = (task->data1->index & 1) ? &g_fogB : &g_fog;
}

void Stg08BgDisplay(Task*) {
    const CameraView* v = CameraViewPtr[0];
    if (v && v->pos.y <= (f32)STG08_HALL_DIVIDE && CashBoxFarCount > 0) CashBoxFarDraw();
}

void Stg08BgDestruct(Task* task) {
    if (Stg08BgTask == task) Stg08BgTask = nullptr;
}

void Stage8TwoPlayerLand(LandTable* land) {
    const s32 count = LandEntryCount(land); // the entries inside the table's image
    for (s32 i = 0; i < count; i++) {
        LandEntry& e = land->entries[i];
        const bool upper = e.centre.y > (f32)STG08_HALL_DIVIDE;
        if (e.flags & 0x60000000u) {
            e.flags = upper ? (e.flags & ~1u) : (e.flags | 1u);
        } else if (!(e.flags & 0x200u)) {
            e.flags = upper ? (e.flags & ~0x80000000u) : (e.flags | 0x80000000u);
        }
    }
}
