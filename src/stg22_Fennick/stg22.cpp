// Stage 22, the machine world whose gravity turns (see stg22.h).
#include "src/stg22_Fennick/stg22.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contpemu.h"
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
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_linklink.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg22_Fennick/o_cg_contwood.h"
#include "src/stg22_Fennick/o_cg_glind.h"
#include "src/stg22_Fennick/o_cg_gsw.h"
#include "src/stg22_Fennick/o_cg_lazer.h"
#include "src/stg22_Fennick/o_cg_mecha.h"
#include "src/stg22_Fennick/o_cg_ori.h"
#include "src/stg22_Fennick/o_cg_poison.h"
#include "src/stg22_Fennick/o_cg_shutter.h"
#include "src/stg22_Fennick/o_cg_tube.h"
#include "src/Kzutil/kzprim.h"
#include "src/particlecore.h"
#include "src/stage_textures.h"
#include "src/stg24_Quessar/o_ee_cont.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/score.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/uvanim.h"

// Stage22Objects and this pointer go into kFrame together: the frame is handed its address as the
// place for the stage's set block.
void* Stage22SetBlock = nullptr;
// The live set manager, or null when there is none. Stage22Exec reads null as the order to create
// one, so every way the task can end has to clear it.
Task* ObjSetManTask = nullptr;

namespace {
using namespace objrow;

// A row's place in this table is the object type, so rows can't be moved or dropped freely. The
// numbers given to ObjHead are the shared head's own and are half open. From 26 on they run two
// ahead of this table: ObjHead(28, 31) fills 26 to 28, PSKULL takes 29, and ObjHead(32, 37) fills
// 30 to 34, which puts GRODAI at 35.
constinit ObjListRows<79> g_objects = {
    ObjRows(objhead::kHuntOpen.rows), // 0-15
    ObjHead(16, 17), // 16
    {D1, 2, C, 1000000.0f, stg22::CageCreate, "ORI"},
    ObjHead(18, 19), // 18
    {D1, 2, C, 4000000.0f, stg22::ContWoodCreate, "CGWOOD"},
    {D1, 2, C, 4000000.0f, stg22::ContIronCreate, "CGIRON"}, // 20
    ObjHeadBlanked(21, 23), // 21-22
    {D1, 2, 0, 0.0f, HintBoxCreate, "HINTBOX"},
    {D1W64, 2, 0, 0.0f, MsgerCreate, "MSGER"},
    {D1, 2, C, 4000000.0f, stg22::SolidBoxCreate, "SGOLID"}, // 25
    ObjHead(28, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 37),
    {D1W56, 2, 0, 0.0f, GrodaiCreate, "GRODAI"}, // 35
    ObjHeadBlanked(38, 56),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"}, // 55
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, 0, 0.0f, SwRingLineCreate, "SWDRNGL"},
    {D1, 2, 0, 0.0f, SwRingCircleCreate, "SWDRNGC"},
    {D1, 2, 0, 0.0f, GravityRingCreate, "SWDRNGC"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"}, // 60
    {D1, 2, SET_CLIP_FIRST, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, C | SET_CLIP_FIRST, Sq(1000), EPathExec, "E PATH"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EVendraExec, "E VENDRA"},
    {D1, 2, C, 1000000.0f, Stg22ShutterCreate, "SHUTTER"}, // 65
    {D1, 2, 0, 0.0f, stg22::RailCreate, "GLIND"},
    {D1, 2, C, 1000000.0f, stg22::Kaz3Create, "KAZ3"},
    {D1W56, 2, 0, 0.0f, GravitySwitchCreate, "GSWITCH2"},
    {D1, 2, C, 1000000.0f, stg22::PoisonCreate, "POISON"},
    {D1, 2, 0, 0.0f, stg22::LightACreate, "LIGHT_A"}, // 70
    {D1, 2, 0, 0.0f, stg22::LightBcdeCreate, "LIGHT_BCDE"},
    {D1, 2, 0, 0.0f, stg22::DitchCreate, "DITCH"},
    {D1, 2, 0, 0.0f, stg22::MechaCreate, "MECHA"},
    {D1, 2, 0, 0.0f, stg22::CapsuleCreate, "CAPSULE"},
    {D1W56, 2, 0, 0.0f, stg22::LaserCreate, "LAZER"}, // 75
    {D1W64, 2, 0, 0.0f, stg22::PicCreate, "PIC"},
    {D1, 2, 0, 0.0f, stg22::ArrowCreate, "ARROW"},
    {D1, 2, C, 1000000.0f, EeContCreate, "EECONT"},
};
// Ties the table to the stage's type enum: adding a row without its type, or the other way round,
// stops the build instead of shifting the types after it.
static_assert(g_objects.kCount == stg22::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx22" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg22", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex22"}};
const char* const kTextureExports[] = {"texlist_landtx22", nullptr};
// The flip-book and pulsing land's lists (the data module's; null when missing).
KZS_TEXTURE_LIST* g_landUvTex = nullptr;
KZS_TEXTURE_LIST* g_landXTex = nullptr;
// The background model lists: the land lists above that the data module has.
KZS_TEXTURE_LIST* g_bgBound[3] = {nullptr};
// Null-ended lists inside a null-ended list. g_bgBound has room for the two land lists and their
// closing null; Early fills it before the frame uses it.
KZS_TEXTURE_LIST** g_bgGroups[] = {g_bgBound, nullptr};

// ---- Attribute map ----------------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0x0,     0xFFFFFF00, 0x8C2,   0xFFFF0000, 0x1886,  0xFFFF00FF, 0x1180,
                            0xFF00FFFF, 0x18004, 0xFFFF7D00, 0x210C,  0xFF0000FF, 0x16300, 0xFF007D00, 0x20010,
                            0xFF7D007D, 0x4200,  0xFF7D0000, 0xC620,  0xFF007D7D, 0x460,   0xFF00FF00, 0x30040,
                            0xFF00007D, 0x60000};
// 26 words are 13 pairs of a colour and the attribute bits it stands for. The 13 is repeated as
// attrColourCount in kFrame, so a new pair changes both numbers.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 26);
const KZS_VECTOR kAttrOrigin = {-11300.0f, 0.0f, 703.1494f};
const KZS_VECTOR kAttrCell = {26.59091f, 0.0f, 26.574802f};

// ---- Lights, fog, sound, zones, paths, motions ------------------------------------------------
FogRecord g_fog;

// Fills the unused fifth field with 0 and leaves the distance at 0 unless given; cue 21 of bank 5
// is the one entry below that sets it, to 900.
constexpr SeParam Se(u8 bank, s8 cue, s8 cls, u8 flags, u16 distance = 0) {
    return {bank, cue, cls, flags, 0, distance};
}
const SeParam kSe[28] = {Se(5, 0, 0, 0),  Se(5, 1, 0, 0),  Se(5, 2, 0, 0),  Se(5, 3, 0, 0),  Se(5, 4, 0, 0),
                         Se(5, 5, 0, 0),  Se(5, 6, 0, 0),  Se(5, 7, 0, 0),  Se(5, 8, 0, 0),  Se(5, 9, 0, 0),
                         Se(5, 10, 0, 0), Se(5, 11, 0, 0), Se(5, 12, 0, 0), Se(5, 13, 0, 0), Se(5, 14, 0, 0),
                         Se(5, 15, 0, 0), Se(5, 16, 0, 0), Se(5, 17, 0, 0), Se(5, 18, 0, 0), Se(5, 19, 0, 0),
                         Se(5, 20, 0, 0), Se(5, 21, 0, 0, 900), Se(5, 22, 0, 0), Se(6, 0, 2, 2), Se(6, 1, 2, 2),
                         Se(6, 2, 2, 2),  Se(6, 3, 0, 2),  Se(6, 4, 2, 2)};
// The 28 has to match the length of kSe: 23 cues of bank 5 followed by 5 of bank 6.
const SeParamTable g_seTable = {28, kSe};

// The stage's own world data from the data module: its seven paths (any point form, no controller) and its nine
// fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 22, .pathCount = 7, .pathForm = STAGE_PATH_ANY_FORM, .zoneCount = 9,
                               .zoneFlags = 0x3FFFF};

// The three motions of the 62-node body, from the data module.
const StageMotionName kMotionNames[4] = {{200, 62, "motion_stg22_player200"},
                                         {201, 62, "motion_stg22_player201"},
                                         {86, 62, "motion_stg22_player086"},
                                         {-1, 0, nullptr}};
// One lookup cache for each named motion above; the closing row with -1 has none. A further motion
// needs a further cache.
DataExportCache g_motionCache[3];

// ---- Hint voices ------------------------------------------------------------------------------
const KZS_VECTOR kHintA = {-10645.0f, -1007.0f, -2908.0f};
const KZS_VECTOR kHintB = {-9835.0f, -1027.0f, -2905.0f};

// ---- Background -------------------------------------------------------------------------------
// The conveyor beams: {p0, p1, angle y}.
struct Beam {
    KZS_VECTOR p0, p1;
    // Either 0 or a half turn. Stage22BgDraw also takes its scroll sign from whether this is zero,
    // so another angle would be drawn with the half turn's sign.
    KZS_ANGLE angY;
};
const Beam kBeams[4] = {{{-5955.0f, -1187.9f, -3083.5f}, {-4955.0f, -1187.9f, -3083.5f}, 0x8000},
                        {{-5955.0f, -1187.9f, -3326.5f}, {-4955.0f, -1187.9f, -3326.5f}, 0},
                        {{-1550.0f, -80.0f, -277.5f}, {-550.0f, -80.0f, -277.5f}, 0x8000},
                        {{-1550.0f, -80.0f, -522.5f}, {-550.0f, -80.0f, -522.5f}, 0}};
// The beam, sky, panel and piece models and their texture lists come from the data module (a
// missing one draws nothing).
DataExportCache g_beamModel, g_beamTex, g_shadowTex;
// Each name needs a cache of its own, since the result is kept there; sharing one between two
// names would mix up their lists.
KZS_TEXTURE_LIST* TexList(DataExportCache* cache, const char* name) {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(cache, name, "stage 22 background"));
}
KZS_CHUNK_MODEL* BgModel(DataExportCache* cache, const char* name) {
    return DataChunkModelOnce(cache, name, "stage 22 background");
}
// Holds the warning about a missing scroll table to one per stage start. UvScroll runs every step
// and would otherwise fill the log; Early clears this again.
bool g_uvWarned = false;

void Background() {
    // Stage22BgExec does the per-step work that both draw passes read: the timer, the shadow's
    // place and its strength. The last handler frees the memory that the first one allocates.
    TwoPlayerBgExecCreate({Stage22BgExec, Stage22BgDraw, nullptr, Stage22BgDraw2, Stage22BgForget});
}

void Early() {
    g_landUvTex = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_landtx22_uv"));
    g_landXTex = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_landtx22_x"));
    g_uvWarned = false;
    // Packs the lists that were found to the front. With the flip-book list missing and the
    // pulsing one present, the result is {x, null}; a hole in slot 0 would end the null-ended list
    // before the second entry.
    s32 bound = 0;
    for (KZS_TEXTURE_LIST* list : {g_landUvTex, g_landXTex})
        if (list) g_bgBound[bound++] = list;
    g_bgBound[bound] = nullptr;
}

void FreeTail() {
    // Without this a second visit to the stage would find the old pointer set and Stage22Exec
    // would not create a new manager.
    ObjSetManTask = nullptr;
}

// The stage's whole description for the shared frame. Stage22Init and Stage22Free pass the same
// record, so what is set up and what is given back come from one place.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 256,
    .attrMap = "FENNI.BMP", .attrColours = kAttrColours, .attrColourCount = 13, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textures2 = g_texBg.rows, .textureGroups2 = g_bgGroups,
    .setMin = 2048, .objects = &Stage22Objects, .setBlock = &Stage22SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg22_light.bin", .lightUp = 1,
    .music = "f_nick.adx",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg22_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .objLight = 1, .messenger = 1, .hints = 1, .seBank = "se_ac_cg.mlt", .seTable = &g_seTable,
    .namedMotions = &Stage22NamedMotions,
    .early = Early, .background = Background, .freeTail = FreeTail,
    .landAttrMap = 1
};

ModeRecord g_mode = {{'S', 'T', 'G', '2', '2', ' ', ' ', ' '}, 0, Stage22Init, Stage22Free, MODE_EXEC_TASK(Stage22Exec)};

// m := translate(node position), rotate z, y, x by its angles, scale (x, 1, z).
void KillVolumeMatrix(const KZS_OBJECT& n, KZS_MATRIX* m) {
    *m = ComObjIdentity;
    kzTranslate(m, n.pos[0], n.pos[1], n.pos[2]);
    kzRotateZ(m, n.ang[2]);
    kzRotateY(m, n.ang[1]);
    kzRotateX(m, n.ang[0]);
    // Columns 0 and 2 hold the volume's own x and z axes, so scaling them after the turns
    // stretches the volume along itself and not along the world. Column 1 is left alone, which
    // keeps its depth in world units.
    for (s32 r = 0; r < 3; r++) {
        m->m[r * 4 + 0] *= n.scale[0];
        m->m[r * 4 + 2] *= n.scale[2];
    }
}
} // namespace

// A volume is a slab hanging 30 units below its position on its own y axis and reaching half the
// scale to each side. The first row, unturned at (-3830, -14, -1700) with 460 by 450, covers x
// -4060 to -3600, y -44 to -14 and z -1925 to -1475.
#define KV(x, y, z, ax, ay, sx, sz) {0, nullptr, {x, y, z}, {ax, ay, 0}, {sx, 1.0f, sz}, nullptr, nullptr, 0}
// Stage22KillVolumeAt names row 5 by its index, so rows can't be put in before it without changing
// that test.
KZS_OBJECT Stage22KillVolumes[STAGE22_KILL_VOLUMES] = {
    KV(-3830, -14, -1700, 0, 0, 460, 450),
    KV(-3830, -14, -1010, 0, 0, 460, 450),
    KV(-3655, -14, -1355, 0, 0, 110, 260),
    KV(-4005, -14, -1355, 0, 0, 110, 260),
    KV(-9230, -1460, -2904, 0, 0, 1400, 1260),
    KV(-9230, -360, -2904, 0x8000, 0, 1400, 1260),
    KV(-9230, -910, -2274, 0x4000, 0x8000, 1400, 1150),
    KV(-9230, -910, -3534, 0x4000, 0, 1400, 1150),
    KV(-8530, -910, -3259.016f, 0x4000, 0xC000, 568.015f, 1150),
    KV(-8530, -910, -2551, 0x4000, 0xC000, 568.015f, 1150),
    KV(-8530, -1298, -2905, 0x4000, 0xC000, 160, 400),
    KV(-8530, -687, -2905, 0x4000, 0xC000, 160, 700),
    KV(-3957, 454, -1355, 0x4000, 0x4000, 300, 300),
    KV(-3826, 454, -1483, 0x4000, 0, 300, 300),
    KV(-3830, -763, -1355, 0, 0, 460, 460),
    KV(-3830, -443, -1580, 0x4000, 0, 450, 700),
    KV(-3605, -443, -1355, 0x4000, 0xC000, 450, 700),
    KV(-3830.422f, -443.952f, -1130.107f, 0x4000, 0, 450, 700),
    KV(-4055, -443, -1511, 0x4000, 0x4000, 160, 700),
    KV(-4055, -443, -1199, 0x4000, 0x4000, 160, 700),
    KV(-4055, -348, -1355, 0x4000, 0x4000, 170, 530),
    KV(-4055, -726, -1355, 0x4000, 0x4000, 170, 84),
    KV(-3702, 454, -1355, 0x4000, 0xC000, 300, 300),
    KV(-8520, -910, -3259.016f, 0x4000, 0xC000, 568.015f, 1150),
    KV(-8520, -687, -2905, 0x4000, 0xC000, 160, 700),
    KV(-8520, -1298, -2905, 0x4000, 0xC000, 160, 400),
    KV(-9230, -910, -2264, 0x4000, 0x8000, 1600, 1150),
    KV(-9230, -910, -3554, 0x4000, 0, 1600, 1150),
    KV(-8520, -910, -2551, 0x4000, 0xC000, 568.015f, 1150),
    KV(-9230, -1470, -2904, 0, 0, 1500, 1500),
    KV(-9230, -350, -2904, 0x8000, 0, 1500, 1500),
    KV(-3830, -443, -1590, 0x4000, 0, 500, 750),
    KV(-3595, -443, -1355, 0x4000, 0xC000, 500, 750),
    KV(-3830.422f, -443.952f, -1120.107f, 0x4000, 0, 500, 750),
    KV(-4065, -443, -1511, 0x4000, 0x4000, 160, 750),
    KV(-4065, -443, -1199, 0x4000, 0x4000, 160, 750),
    KV(-4065, -348, -1355, 0x4000, 0x4000, 170, 530),
    KV(-4065, -731, -1355, 0x4000, 0x4000, 170, 100),
};
#undef KV

SetObjList Stage22Objects = {g_objects.kCount, g_objects.rows};
StageMotionRecord Stage22Motions[4] = {};
StageNamedMotions Stage22NamedMotions = {kMotionNames, g_motionCache, Stage22Motions};

void Stage22Prolog() {
    CurrentMode = &g_mode;
}

namespace {
// All ones stands for no clock looked at yet. Stage22Init puts it back, so a new run isn't
// compared with the clock of the last one.
u32 g_voiceClock = ~0u; // the clock the timed hint voices last looked at
} // namespace

void Stage22Init() {
    g_voiceClock = ~0u;
    StageFrameInit(kFrame);
}

void Stage22Free() {
    StageFrameFree(kFrame);
}

void Stage22Exec(Task*) {
    // The angles and the face are worked out anew from GravityDir in each step, so code that turns
    // gravity has to write the direction; a value written straight to these three lasts until the
    // next step.
    GravityAngX = GravityAngXOf(&GravityDir);
    GravityAngZ = GravityAngZOf(&GravityDir);
    GravityAxis = GravityFaceOf(&GravityDir);
    // Runs in each step, not just the first: a manager that has ended is replaced in the next one,
    // and a failed creation leaves the pointer null and is tried again.
    if (!ObjSetManTask) {
        Task* t = StageTaskCreate(2, stg22::ObjSetManExec, "ObjSetManExec");
        if (t) {
            t->dest = stg22::ObjSetManForget;
            ObjSetManTask = t;
        }
    }
}

namespace stg22 {
void ObjSetManExec(Task* task) {
    TaskData1* d = task->data1;
    // Having a child is the mark that the tubes exist. This stands before the story test so that
    // the tubes are built in every story, while the voices below belong to story 1.
    if (!task->child) TubeBuild(task);
    if (Progress.currentStory != 1) return;
    const u8 m = TimeMinutes, s = TimeSeconds, f = TimeFrames;
    // A clock held on a voice's frame (a miss, an event) speaks once, not every step.
    const bool moved = ClockMoved(&g_voiceClock);
    if (moved && m == 0 && s == 0 && f == 5) VoiceStart(0, 1735);
    // Once the stage is cleared the timed voices stop, but the two place voices below can still
    // speak.
    if (moved && !StageCleared) {
        if (m == 2 && s == 0 && f == 0) VoiceStart(0, 1736);
        // Speaks on the even minutes from 4:00 on (4:00, 6:00, 8:00) until the player has reached
        // the second hint place, which sets bit 2.
        if (!(d->byte3 & 2) && m >= 4 && m % 2 == 0 && s == 0 && f == 0) VoiceStart(0, 1737);
    }
    // Bits 1 and 2 of byte3 latch the two places, so each voice is spoken once in the life of this
    // task however often the player comes back.
    if (!(d->byte3 & 1) && PlayerInSphere(&kHintA, 90.0f)) {
        VoiceStart(0, 1738);
        d->byte3 |= 1;
    }
    if (!(d->byte3 & 2) && PlayerInSphere(&kHintB, 90.0f)) {
        VoiceStart(0, 1739);
        // This bit also ends the repeated voice 1737 above.
        d->byte3 |= 2;
    }
}

void ObjSetManForget(Task* task) {
    // The comparison protects a newer manager: if an old task ends after another has taken its
    // place, the pointer to the new one stays.
    if (ObjSetManTask == task) ObjSetManTask = nullptr;
}
} // namespace stg22

// ---- The background task ----------------------------------------------------------------------

s32 Stage22KillVolumeAt(const KZS_VECTOR* p) {
    // Returns the first volume that holds the point, or -1. KillVolumes needs no more than the
    // sign, so it doesn't matter which of two overlapping volumes answers.
    for (s32 i = 0; i < STAGE22_KILL_VOLUMES; i++) {
        // Volume 5 is turned upside down at y -360 and so reaches up to -330. It counts except
        // when gravity points down.
        if (i == 5 && GravityDir.y <= -0.9f) continue;
        KZS_MATRIX m, inv;
        KillVolumeMatrix(Stage22KillVolumes[i], &m);
        // The inverse brings the point into the volume's frame, where the scale is divided out: x
        // and z run from -0.5 to 0.5, y stays in world units. For volume 4 the point (-8880,
        // -1470, -2904) becomes (0.25, -10, 0) and is inside. The bounds themselves lie outside.
        kzInvertMatrix(&m, &inv);
        KZS_VECTOR q;
        kzCalcPoint(&inv, &q, p, 0);
        if (q.x > -0.5f && q.x < 0.5f && q.y > -30.0f && q.y < 0.0f && q.z > -0.5f && q.z < 0.5f) return i;
    }
    return -1;
}

s32 Stage22ShadowFace(const KZS_VECTOR* g) {
    // The code is twice the gravity axis, plus 1 when gravity points to the positive side: plain
    // downward gravity gives 2. A direction with no component beyond 0.9, such as (0.7, -0.7, 0)
    // in mid turn, also gives 0. ShadowProbe and Slot rely on this numbering.
    s32 l = 0;
    if (g->x > 0.9f) l = 1;
    if (g->x < -0.9f) l = 0;
    if (g->y > 0.9f) l = 3;
    if (g->y < -0.9f) l = 2;
    if (g->z > 0.9f) l = 5;
    if (g->z < -0.9f) l = 4;
    return l;
}

s32 Stage22UvPhase(u16 timer) {
    // Each phase lasts 53 steps and a round 212: timer 52 gives 0, 53 gives 1, 212 gives 0 again.
    // The 16-bit timer wraps inside phase 0, so that one phase is longer but none is skipped.
    return (timer / 53) & 3;
}

GravityShadeWork* Stage22ShadeOf(const Task* task) {
    // The background task's userWord holds the pointer. Null means that there is no task or that
    // Stage22BgExec has not allocated the work yet, and callers have to allow for it.
    return task ? SlotAs<GravityShadeWork*>(task->userWord) : nullptr;
}

namespace {
void UvScroll(u16 timer) {
    // The two tables are read together by phase and visit the four corners of a 128 by 128 step:
    // (0, 0), (128, 0), (0, 128), (128, 128). A timer of 60 is phase 1 and moves the coordinates
    // by (128, 0).
    static const s16 kDu[4] = {0, 128, 0, 128};
    static const s16 kDv[4] = {0, 0, 128, 128};
    const auto* rows = static_cast<const UvScrollEntry*>(GetDataExport("uvcd_stg22"));
    const auto* count = static_cast<const s32*>(GetDataExport("uvcdCount_stg22"));
    if (!rows || !count) {
        if (!g_uvWarned) GameLogWarn("stg22: no UV scroll table (uvcd_stg22 / uvcdCount_stg22); the land does not scroll");
        g_uvWarned = true;
        return;
    }
    const s32 phase = Stage22UvPhase(timer);
    const u32 n = DataTableRows(rows, count, sizeof(UvScrollEntry), "stage 22 UV scroll");
    for (u32 i = 0; i < n; i++) {
        const UvScrollEntry& r = rows[i];
        auto* model = DataRowModel(r.object, "stage 22 UV scroll");
        // A row whose model or scroll record can't be used is passed over by itself; the rows
        // after it still scroll.
        if (!model || !DataRecordWithin(r.uv, sizeof(UvAnim), "stage 22 UV scroll")) continue;
        // Mode 0 slides smoothly, 4 units for each game frame; any other mode jumps between the
        // four corners with the task's timer.
        if (r.mode == 0)
            UvAnimApply(r.uv, model, (u32)GameFrameCount * 4);
        else
            UvOffsetApply(r.uv, model, kDu[phase], kDv[phase]);
    }
}

void KillVolumes() {
    TaskData1* p = PlayerData1Tbl[0];
    // The test waits while the fall-kill task is absent or already has a child.
    if (!p || !FallKillTask || FallKillTask->child) return;
    const PlayerWork* pw = PlayerWorkTbl[0];
    // The player can stay inside a volume for many steps after a miss has begun; without this test
    // each of them would start another.
    if (pw && (pw->status & PLWS_MISSED)) return;
    if (Stage22KillVolumeAt(&p->pos) >= 0) PlayerMissStart(0);
}

// The floor along the shadow face from one probe, or false.
const LandRayResult& Slot(const LandAxesQuery& q, s32 l) {
    // The order has to follow Stage22ShadowFace: x, y, z, with below before above. Index 2,
    // downward gravity, therefore reads yBelow. The missing-floor case in ShadowProbe builds an
    // index by the same rule.
    const LandRayResult* slots[6] = {&q.xBelow, &q.xAbove, &q.yBelow, &q.yAbove, &q.zBelow, &q.zAbove};
    return *slots[l];
}

f32& Axis(KZS_VECTOR& v, s32 a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

// The gravity shadow: four probes 9 to either side of player 1's centre on the two axes across
// gravity; the floor and the disc's tilt from their floors along gravity.
bool ShadowProbe(GravityShadeWork* w, s32 l, const KZS_VECTOR& centre) {
    // a is the gravity axis, b and c are the other two in rising order. For downward gravity a is
    // y, b is x and c is z.
    const s32 a = l / 2;
    const s32 b = a == 0 ? 1 : 0;
    const s32 c = a == 2 ? 1 : 2;
    // Static, so the buffers keep their contents between calls and each one is cleared before it
    // is filled again.
    static LandAxesQuery q[4];
    f32 floor[4];
    bool have[4];
    const s32 axisOf[4] = {b, b, c, c};
    const f32 sign[4] = {9.0f, -9.0f, 9.0f, -9.0f};
    s32 missing = 0;
    for (s32 i = 0; i < 4; i++) {
        std::memset(&q[i], 0, sizeof(q[i]));
        q[i].pos = centre;
        Axis(q[i].pos, axisOf[i]) += sign[i];
        LandGetNearestSides(&q[i]);
        const LandRayResult& r = Slot(q[i], l);
        // One floor with flag 0x800 under any of the four probes rejects the shadow as a whole.
        if (r.hit && (r.flags & 0x800)) return false;
        have[i] = r.hit != 0;
        floor[i] = r.height;
        if (!have[i]) missing++;
    }
    // A single probe past an edge or behind a wall can be made up for below; with two gone there
    // is too little floor to tell the tilt.
    if (missing > 1) return false;
    if (missing == 1) {
        s32 i = 0;
        while (have[i]) i++;
        // The hit back toward the centre (opposite to the probe's offset) within 30 of it.
        const s32 back = axisOf[i] * 2 + (sign[i] > 0.0f ? 0 : 1);
        // The face here is the side that looks back at the centre. With downward gravity probe 0
        // stands 9 to the +x side, so the index is 0 and xBelow is read: a wall between probe and
        // player.
        const LandRayResult& r = Slot(q[i], back);
        KZS_VECTOR cc = centre;
        const bool near = r.hit && std::fabs(r.height - Axis(cc, axisOf[i])) < 30.0f;
        // The probes before and after in the ring of four; for probe 0 these are 1, the opposite
        // one, and 3, from the other axis. Their mean replaces the lost floor.
        const s32 n1 = (i + 1) & 3, n2 = (i + 3) & 3;
        if (!near || !have[n1] || !have[n2]) return false;
        floor[i] = (floor[n1] + floor[n2]) * 0.5f;
    }
    const f32 d1 = floor[0] - floor[1], d2 = floor[2] - floor[3];
    // The probes of a pair stand 18 apart, so 18.9 of height between them is a slope of a little
    // over 46 degrees. Steeper ground gets no shadow.
    if (std::fabs(d1) > 18.9f || std::fabs(d2) > 18.9f) return false;
    // 10430.38 is 32768 divided by pi and turns radians into units of 65536 to the turn. A rise of
    // 18 across the 18 between two probes is 45 degrees, or 0x2000.
    auto t = [](f32 v) { return kzDoubleToInt(std::atan2((double)v, 18.0) * 10430.38043493439); };
    const s32 pair = l / 2;
    // The steeper pair alone sets height and tilt, so the disc leans about one axis at a time.
    // With downward gravity and floors 10, 4, 7, 7 the first pair wins: floor 7, angB about 3356
    // (18.4 degrees). Nothing in w is written before this point, so a failed probe leaves the last
    // good place for the shadow to fade out on.
    if (std::fabs(d1) > std::fabs(d2)) {
        w->floor = (floor[0] + floor[1]) * 0.5f;
        w->angA = 0;
        w->angB = pair == 1 ? t(d1) : 0x4000 + t(d1);
    } else {
        w->floor = (floor[2] + floor[3]) * 0.5f;
        // A quarter turn (0x4000) stands the disc up for gravity along x or z; for gravity along y
        // the tilt is used as it is. The branch above does the same with angB.
        w->angA = pair == 2 ? 0x4000 + t(-d2) : t(-d2);
        w->angB = pair == 0 ? 0x4000 : 0;
    }
    w->pos = centre;
    w->face = l;
    return true;
}
} // namespace

void Stage22BgExec(Task* task) {
    TaskData1* d = task->data1;
    // The field is signed, but the count is kept as 16 unsigned bits: it goes from 65535 to 0, and
    // readers cast it back to u16 before use.
    d->timer = (s16)(u16)((u16)d->timer + 1);
    GravityShadeWork* w = Stage22ShadeOf(task);
    if (!w) {
        // Allocated on the first step and zeroed. The draw pass can run before this has happened
        // or after it has failed, which is why both test the pointer.
        w = static_cast<GravityShadeWork*>(MEM_CALLOC(1, sizeof(GravityShadeWork)));
        SlotSet(task->userWord, w);
    }
    UvScroll((u16)d->timer);
    KillVolumes();
    const s32 l = Stage22ShadowFace(&GravityDir);
    d->index = 0;
    TaskData1* p = PlayerData1Tbl[0];
    bool found = false;
    // The probes start from the centre of the player's first collision shape, so without a shape
    // there is no shadow in this step.
    if (w && p && p->colli && p->colli->shapes && p->colli->shapeCount > 0) {
        KZS_VECTOR centre;
        ColliShapeWorldCenter(p, &p->colli->shapes[0], &centre);
        found = ShadowProbe(w, l, centre);
    }
    if (found) {
        // A slow wave between 0.8 and 1.0 as the strength to aim at. 640 units per frame make a
        // turn of 65536 in about 102 frames; the mask keeps the angle within one turn.
        d->scale.y = (kzSin((KZS_ANGLE)(((u32)GameFrameCount * 640u) & 0xFFFFu)) + 1.0f) * 0.5f * 0.2f + 0.8f;
        // Moves a fifth of the way in each step: from 0 toward 0.9 it goes 0.18, then 0.324. This
        // field, not scale.y, is the strength that ShadowDisc draws with.
        d->scale.x += (d->scale.y - d->scale.x) * 0.2f;
    } else {
        // With no floor found the strength loses 2 percent per step and is halved after about 34,
        // so a jump or a short gap dims the shadow instead of cutting it off.
        d->scale.x *= 0.98f;
    }
}

namespace {
u32 ScreenMask(s32 screen) {
    // Any number other than 0 or 1 reads screen 0's mask, which keeps the index inside the two
    // entries.
    return (u32)LandScreenMask[screen >= 0 && screen < 2 ? screen : 0];
}

// The entries of a land table of the data module that the screen sees, within 2000 in front.
template <class Draw> void LandPass(const char* name, Draw draw) {
    const auto* table = static_cast<const LandTable*>(GetDataExport(name));
    if (!table || !table->entries) return;
    const u32 mask = ScreenMask(CameraCurScreen);
    const s32 count = LandEntryCount(table);
    for (s32 i = 0; i < count; i++) {
        const LandEntry& e = table->entries[i];
        // The order counts: the object has to be known readable before its model field is looked
        // at.
        if (!e.object || !LandEntryObjectReadable(e, sizeof(KZS_CHUNK_MODEL)) || !e.object->model) continue;
        // A group mask of 0 belongs to no group and is drawn whatever part of the land the screen
        // shows.
        if (e.groupMask != 0 && !(e.groupMask & mask)) continue;
        if (!ViewDepthInRange(&e.centre, e.radius, 2000.0f)) continue;
        // With the matrix stack full, the remaining entries could not be placed either, so the
        // pass ends. Everything that can skip an entry stands before the push, which keeps pushes
        // and pops paired.
        if (!kzPushMatrix()) return;
        NodeTransform(e.object);
        draw(e);
        kzPopMatrix();
    }
}

// The sky piece, the two blinking panel trees (drawn at the land entries of their panel models)
// and the 22 animated pieces (object nodes placed in the world) come from the data module: a
// missing one draws nothing.
DataExportCache g_skyModel, g_skyTex, g_panelModels[2][4], g_pieceModels[22], g_pieceTex;
// The unit model the debug view draws each kill volume with.
DataExportCache g_killVolumeModel;
// The main land's models the two panel trees stand in for.
DataExportCache g_panelLand[2];
// First index the tree, second the piece. The piece number is also the one given to
// Stage22PanelBrightness.
const char* const kPanelNames[2][4] = {
    {"object_stg22_panel0_0", "object_stg22_panel0_1", "object_stg22_panel0_2", "object_stg22_panel0_3"},
    {"object_stg22_panel1_0", "object_stg22_panel1_1", "object_stg22_panel1_2", "object_stg22_panel1_3"}};
const char* const kPieceNames[22] = {
    "object_stg22_piece00", "object_stg22_piece01", "object_stg22_piece02", "object_stg22_piece03",
    "object_stg22_piece04", "object_stg22_piece05", "object_stg22_piece06", "object_stg22_piece07",
    "object_stg22_piece08", "object_stg22_piece09", "object_stg22_piece10", "object_stg22_piece11",
    "object_stg22_piece12", "object_stg22_piece13", "object_stg22_piece14", "object_stg22_piece15",
    "object_stg22_piece16", "object_stg22_piece17", "object_stg22_piece18", "object_stg22_piece19",
    "object_stg22_piece20", "object_stg22_piece21"};
// The land groups each piece belongs to, in the order of kPieceNames; a piece is drawn when one of
// its bits is in screen 0's mask. The two tables have to be changed together.
const u32 kPieceBits[22] = {0x4,     0x200,   0x20,    0x800,   0x40,    0x40,    0x2000,  0x2000,
                            0x60000, 0x60000, 0x60000, 0x60000, 0x60000, 0x60000, 0x60000, 0x60000,
                            0x60000, 0x60000, 0x60000, 0x60000, 0x100,   0x18000};

void ShadowDisc(const Task* task, const GravityShadeWork* w) {
    KZS_VECTOR c = w->pos;
    const s32 a = w->face / 2;
    // Across gravity the disc follows the player; along gravity it takes the probed floor's
    // height.
    Axis(c, a) = w->floor;
    // Inside this box the disc uses the second picture of the shadow list, elsewhere the first.
    const bool inner = c.x > -3960.0f && c.x < -3700.0f && c.y > -17.0f && c.y < 587.0f && c.z > -1485.0f &&
                       c.z < -1225.0f;
    s32 alpha = (s32)(task->data1->scale.x * 255.0f);
    alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    const u32 centre = ((u32)alpha << 24) | 0xFFFFFFu;
    // The rim keeps about a sixteenth of the centre's alpha (255 becomes about 16), so the disc
    // fades out toward its edge.
    const u32 rim = ArgbModulate(centre, 0x10FFFFFFu);
    // The disc's two texture axes: the axes across gravity.
    const s32 b = a == 0 ? 1 : 0, d = a == 2 ? 1 : 2;
    KZS_TEXTURE_LIST* list = TexList(&g_shadowTex, "texlist_stg22_shadow");
    if (!list) return; // the disc draws only with its own list
    kzSetTextureList(list);
    kzSetTexture(inner ? 1 : 0);
    // Leaves before the texture state is touched, so there is nothing to put back.
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, c.x + GravityDir.x, c.y + GravityDir.y, c.z + GravityDir.z);
    kzRotateZ(kzMatrixStack.current, w->angB);
    kzRotateX(kzMatrixStack.current, w->angA);
    // The texture coordinates run far past 1: the shadow texture repeats both ways for the disc.
    const u32 savedAttr = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    if (kzCurrentTexState)
        kzCurrentTexState->attribute &= ~(KZATTR_U_CLAMP | KZATTR_V_CLAMP | KZATTR_U_MIRROR | KZATTR_V_MIRROR);
    kzBeginTexturedPolygon3D(1);
    KZS_VECTOR cc = c;
    // The coordinates come from the world position at 0.2 per unit, so the picture repeats every 5
    // units and lies still on the floor while the disc slides over it.
    const f32 cu = Axis(cc, b) * 0.2f, cv = Axis(cc, d) * 0.2f;
    // A fan of 32 triangles of radius 8.1. Each spans 0x800, and 32 of them make 0x10000, a full
    // turn, so the last one meets the first.
    for (s32 i = 0; i < 32; i++) {
        const KZS_ANGLE a0 = (KZS_ANGLE)(i * 0x800), a1 = (KZS_ANGLE)((i + 1) * 0x800);
        const f32 x0 = 8.1f * kzCos(a0), z0 = 8.1f * kzSin(a0), x1 = 8.1f * kzCos(a1), z1 = 8.1f * kzSin(a1);
        const KzWorldTexVertex v[3] = {{0.0f, 0.0f, 0.0f, centre, cu, cv},
                                       {x0, 0.0f, z0, rim, (x0 + Axis(cc, b)) * 0.2f, (z0 + Axis(cc, d)) * 0.2f},
                                       {x1, 0.0f, z1, rim, (x1 + Axis(cc, b)) * 0.2f, (z1 + Axis(cc, d)) * 0.2f}};
        kzDrawTexturedStrip3D(v, 3);
    }
    // The state is shared with whatever draws next, which may need the clamping or mirroring that
    // was taken off here.
    if (kzCurrentTexState) kzCurrentTexState->attribute = savedAttr;
    kzPopMatrix();
}
} // namespace

s32 Stage22FlipFrame(s32 frame) {
    s32 f = ClockStep(frame, 2, 9);
    // Folds the second half of the nine steps back: 5, 6, 7, 8 become 4, 3, 2, 1.
    if (f > 4) f = 9 - f;
    return f;
}

KZS_TEXTURE_LIST* Stage22FlipList(s32 frame) {
    // One static list is filled and handed out on every call, so the pointer shows the newest
    // picture asked for; a caller can't hold two frames at once.
    static KZS_TEXTURE_LIST window = {nullptr, 0};
    EffTexOneSet(&window, g_landUvTex, Stage22FlipFrame(frame));
    return &window;
}

f32 Stage22PanelBrightness(s32 frame, s32 piece) {
    // A round is 152 frames, 38 for each piece, and k runs down from 3 to 0. Frame 40 gives k 2
    // and r 2: piece 2 is at 0.4, piece 3 is fading at 0.8, and the other two are dark.
    const s32 m = ClockStep(frame, 1, 152);
    const s32 k = 3 - m / 38, r = m % 38;
    if (piece == k) {
        // Rises to full in 5 frames and holds there for the rest of the 38.
        const f32 b = 2.0f * (f32)r / 10.0f;
        return b > 1.0f ? 1.0f : b;
    }
    // The piece that was lit before this one goes out over 10 frames. The remainder joins the ends
    // of the round: while piece 3 lights up, piece 0 fades.
    if (piece == (k + 1) % 4) return r < 10 ? (f32)(10 - r) / 10.0f : 0.0f;
    return 0.0f;
}

void Stage22BgDraw(Task* task) {
    // The flip-book land: frames 0,1,2,3,4,4,3,2,1, each shown two frames, without fog. Each
    // fogless part gives back the fog found: the beams and whatever the pass draws after.
    const u8 fog = KzFogEnable;
    StageDrawFog(0);
    // Each piece draws only with its own list of the data module and is left out without it.
    if (g_landUvTex) {
        kzSetTextureList(Stage22FlipList(GameFrameCount));
        LandPass("objLandTable0022_uv",
                 [](const LandEntry& e) { kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(e.object->model)); });
    }
    StageDrawFog(fog);
    // The conveyor beams scroll 200 every 300 frames.
    KZS_TEXTURE_LIST* beams = TexList(&g_beamTex, "texlist_stg22_beam");
    KZS_CHUNK_MODEL* beam = BgModel(&g_beamModel, "object_stg22_beam");
    if (beams) kzSetTextureList(beams);
    for (const Beam& b : kBeams) {
        if (!beams) break;
        const KZS_VECTOR c = {(b.p0.x + b.p1.x) * 0.5f, (b.p0.y + b.p1.y) * 0.5f, (b.p0.z + b.p1.z) * 0.5f};
        const f32 dx = b.p1.x - b.p0.x, dy = b.p1.y - b.p0.y, dz = b.p1.z - b.p0.z;
        const f32 sq = dx * dx + dy * dy + dz * dz;
        // The extra 400 gives 200 more at each end for the scroll to move within. The beams here
        // are 1000 long, so len is 1400 and seven models are drawn.
        const f32 len = (sq < 0.025f ? 0.0f : std::sqrt(sq)) + 400.0f;
        // A half turn points the beam's own x axis backward, and the opposite sign makes up for
        // it: both beams of a pair run toward +x in the world.
        const f32 s = b.angY ? 1.0f : -1.0f;
        // Where the first model goes, measured from the middle. At step 150 with len 1400 the
        // scroll part is 0, so o is -700 and the models stand at -700 to 500. One cycle moves them
        // by exactly their spacing of 200, so its restart doesn't show as a jump.
        const f32 o = s * (100.0f - ((f32)ClockStep(GameFrameCount, 1, 300) / 300.0f) * 200.0f) - len * 0.5f;
        if (!ViewDepthInRange(&c, len, 2000.0f)) continue;
        // The fog was given back before the beams, so leaving here changes no drawing state.
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, c.x, c.y, c.z);
        kzRotateY(kzMatrixStack.current, b.angY);
        for (f32 drawn = 0.0f; drawn < len; drawn += 200.0f) {
            // Leaves the inner loop alone; the beam's own matrix is still popped after it.
            if (!kzPushMatrix()) break;
            kzTranslate(kzMatrixStack.current, o + drawn, 0.0f, 0.0f);
            kzDrawModel(beam);
            kzPopMatrix();
        }
        kzPopMatrix();
    }
    // The sky piece around the camera where the screen sees out.
    if (ScreenMask(0) & 0x36C30u) {
        if (const CameraView* v = TwoPlayerScreenCamera()) {
            StageDrawFog(0);
            auto* sky =
                static_cast<KZS_OBJECT*>(DataExportOnce(&g_skyModel, "object_stg22_sky", "stage 22 background"));
            KZS_TEXTURE_LIST* skyList = TexList(&g_skyTex, "texlist_stg22_sky");
            if (sky && skyList && kzPushMatrix()) {
                kzSetTextureList(skyList);
                // Centred on the camera without any turn, so the sky keeps its distance and
                // direction however far the player travels.
                kzTranslate(kzMatrixStack.current, v->pos.x, v->pos.y, v->pos.z);
                kzDrawObject(sky);
                kzPopMatrix();
            }
            StageDrawFog(fog);
        }
    }
    // The pulsing land, tinted by a wave over the entries' places.
    StageDrawFog(0);
    const u16 timer = (u16)task->data1->timer;
    if (g_landXTex) {
        kzSetTextureList(g_landXTex);
        LandPass("objLandTable0022_x", [timer](const LandEntry& e) {
            // A centre whose phase no integer holds (the land data's numbers) takes the processor's.
            const s32 phase =
                kzFloatToInt((std::fabs(e.centre.x) + std::fabs(e.centre.y) + std::fabs(e.centre.z)) * 15.0f);
            // 800 units per step make a pulse of about 82 steps. The phase is 15 units per unit of
            // the centre's summed distances: a sum of 1000 starts 15000 units, nearly a quarter
            // turn, ahead. A timer wrap of 65536 steps is a whole number of turns, so the pulse
            // runs on smoothly.
            const f32 t = 0.5f + 0.5f * kzSin((KZS_ANGLE)(timer * 800 + phase));
            ModelDrawTinted(ArgbLerp(0xFF202020u, 0xFFFFFFFFu, t),
                            static_cast<KZS_CHUNK_MODEL*>(e.object->model));
        });
    }
    StageDrawFog(fog);
}

void Stage22BgDraw2(Task* task) {
    const u8 fog = KzFogEnable; // given back as found at the end of the pass
    StageDrawFog(0);
    // The land's debug view shows the kill volumes: the unit model under each volume's matrix.
    if (LandDebugView) {
        if (KZS_CHUNK_MODEL* unit = BgModel(&g_killVolumeModel, "object_stg22_killvolume")) {
            for (const KZS_OBJECT& v : Stage22KillVolumes) {
                if (!kzPushMatrix()) break;
                NodeTransform(&v);
                const KZS_VECTOR s = {v.scale[0], 1.0f, v.scale[2]};
                DrawModelScaled(&s, unit);
                kzPopMatrix();
            }
        }
    }
    // The blinking panels (four phases of 38 frames): each piece's brightness is written into the
    // material colours of its model in both trees; the trees stand in the place of the main land's
    // drawn entries of the two panel models, those screen 0 sees within (-50, 800) in front.
    for (s32 k = 0; k < 4; k++) {
        // The colour is written into the shared models themselves, so all four pieces of both
        // trees are set before the first panel is drawn below.
        const u32 colour = ArgbLerp(0xFF000000u, 0xFFFFFFFFu, Stage22PanelBrightness(GameFrameCount, k));
        for (s32 tree = 0; tree < 2; tree++)
            MaterialModelColourSet(BgModel(&g_panelModels[tree][k], kPanelNames[tree][k]), colour);
    }
    const auto* land = static_cast<const LandTable*>(GetDataExport("objLandTable0022"));
    const void* panelModel[2] = {
        DataExportOnce(&g_panelLand[0], "model_fenni_bk0607_nc_1ti", "stage 22 panels"),
        DataExportOnce(&g_panelLand[1], "model_fenni_bk0607_nc_2ti", "stage 22 panels")};
    const s32 entries = LandEntryCount(land);
    for (s32 i = 0; i < entries; i++) {
        const LandEntry& e = land->entries[i];
        if (!(e.flags & LAND_DRAWN) || !e.object || !LandEntryObjectReadable(e, sizeof(KZS_CHUNK_MODEL)) ||
            !e.object->model)
            continue;
        if (e.groupMask != 0 && !(e.groupMask & ScreenMask(0))) continue;
        // The panels are recognised by comparing model pointers. A panel model that was not found
        // is null and matches nothing, because entries without a model were passed over above.
        const s32 tree = e.object->model == panelModel[0] ? 0 : e.object->model == panelModel[1] ? 1 : -1;
        if (tree < 0 || !ViewDepthInRange(&e.centre, 50.0f, 800.0f)) continue;
        if (!kzPushMatrix()) break;
        NodeTransform(e.object);
        for (s32 k = 0; k < 4; k++)
            if (KZS_CHUNK_MODEL* piece = BgModel(&g_panelModels[tree][k], kPanelNames[tree][k])) kzDrawModel(piece);
        kzPopMatrix();
    }
    // The animated pieces the screen sees, each at its node's place with its first texture
    // stepping through 13 pictures, two frames each; only with their own list.
    KZS_TEXTURE_LIST* pieces = TexList(&g_pieceTex, "texlist_stg22_pieces");
    if (pieces) kzSetTextureList(pieces);
    for (s32 i = 0; pieces && i < 22; i++) {
        // Tested first, so a piece that the screen can't see isn't even looked up.
        if (!(kPieceBits[i] & ScreenMask(0))) continue;
        const auto* node = static_cast<const KZS_OBJECT*>(
            DataExportOnce(&g_pieceModels[i], kPieceNames[i], "stage 22 background"));
        auto* model = node ? static_cast<KZS_CHUNK_MODEL*>(node->model) : nullptr;
        if (!model) continue;
        if (!kzPushMatrix()) break;
        NodeTransform(node);
        // The model's centre in its own frame, under the node's matrix: a turned node carries its
        // centre round with it.
        const KZS_VECTOR centre = {model->center[0], model->center[1], model->center[2]};
        if (ViewDepthInRange(&centre, 1000.0f, 1500.0f)) {
            ModelTextureNumberSet(model, ClockStep(GameFrameCount, 2, 13));
            kzDrawModel(model);
        }
        // Reached also when the piece was out of range, since its matrix was pushed before the
        // range test.
        kzPopMatrix();
    }
    const GravityShadeWork* w = Stage22ShadeOf(task);
    // Drawn last in the pass and still without fog. It goes by the strength, not by this step's
    // probe, so the disc stays at its last floor while it fades.
    if (w && PlayerData1Tbl[0] && task->data1->scale.x > 0.0f) ShadowDisc(task, w);
    StageDrawFog(fog);
}

void Stage22BgForget(Task* task) {
    if (GravityShadeWork* w = Stage22ShadeOf(task)) MemFreeG(w, __FILE__, __LINE__);
    // Cleared after the free, so that Stage22ShadeOf gives null afterwards and not a pointer to
    // freed memory.
    task->userWord = 0;
}
