// The garden's area sub-modules and set-ups, its warp and collision objects and the item hold
// tilt.
#include "src/Pemu/al_stage.h"
#include "src/Pemu/al_look.h"

#include <cstring>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/stage_light_file.h"
#include "src/Camera/camera.h"
#include "src/Pemu/al_camera.h"
#include "src/Pemu/al_entrance_obj.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_entrance/al_ent_menu.h"
#include "src/Pemu/stg_odekake/choice_box.h"
#include "src/Pemu/stg_odekake/odekake_machine.h"
#include "src/Pemu/stg_odekake/odekake_menu.h"
#include "src/Pemu/stg_stadium/cave_menu.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/object_list_head.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stagelight.h"
#include "src/Text.h"
#include "src/task.h"

// Raised again each frame by the execs of the entrance, the transporter area and the stadium, so
// GardenParkedAreaEnd has to run after the last of those frames for the 0 to last.
s32 GardenPlayerParked = 0;
// HallSetup zeroes this before it starts a card load, so that an acceptance from an earlier visit
// cannot stand for the new read. While it is 0, OtherGardenCheck keeps the other record wiped.
s32 OtherGardenAccepted = 0;
// A one-shot signal: OtherGardenCheck clears it before testing the record, so one raise leads to
// one test.
s32 OtherGardenRead = 0;
// The master task of the current area. Destructors clear it only when it still points at their own
// task, so a late destructor cannot erase the master of the next area.
Task* GardenAreaMaster = nullptr;
// Filled by GardenSetup and handed to SetObjectCreate; GardenAreaDestruct releases it after the
// SET objects. It is null when the file could not be loaded.
void* GardenSetBlock = nullptr;

const StageLightRecord GardenLightA = {{0.1f, -0.9f, 0.3f}, 1.0f, 0.6f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord GardenLightB = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.0f, {0.4f, 0.6f, 0.5f}};
const StageLightRecord LobbyLightA = {{0.1f, -0.8f, 0.4f}, 0.9f, 0.4f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord HallLightA = {{0.1f, -0.9f, -0.3f}, 0.9f, 0.45f, {1.0f, 1.0f, 1.0f}};

KZS_TEXTURE_LIST StadiumObjTexList = {nullptr, 0};
KZS_TEXTURE_LIST CaveMenuTexList = {nullptr, 0};
KZS_TEXTURE_LIST OdekakeMenuTexList = {nullptr, 0};
KZS_TEXTURE_LIST EntranceTexLists[ENTRANCE_TEX_COUNT] = {};

namespace {
// Shared by the three gardens and the lobby. Their destructors release texture group 1, into which
// it is loaded.
KZS_TEXTURE_LIST g_areaTex = {nullptr, 0};

// ---- Warp objects ----
const ColliShape kWarpShape = {205, COLLI_FORM_BOX, 0xF0, 0x00, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0,
                               {0, 0, 0}};

// Runs in steps kept in d->action: 0 attaches and sizes the box, 1 watches for the player, 2 means
// the change has been requested. A culled frame returns before any of them.
void WarpExec(Task* task, s32 area) {
    TaskData1* d = task->data1;
    if (!d) return;
    const f32 clip = task->setStatus ? task->setStatus->clip : 168100.0f;
    if (SetObjectCullFar(task, clip)) return;
    if (d->action == 0) {
        // A failed attach leaves action at 0, so it is tried again on the next frame that is not
        // culled.
        if (!ColliAttach(task, &kWarpShape, 1, 4) || !d->colli || !d->colli->shapes) return;
        // The box turns with the object's own rotation (the SET rotation); a shape angle too
        // would turn it twice.
        ColliPrimSizeSet(task, &d->colli->shapes[0]);
        d->action = 1;
        return;
    }
    if (d->action == 1) {
        ColliHitCursorReset();
        if (ColliHitOnShapeByPlayer(task, 0)) {
            // No branch above matches action 2, so this task requests the change a single time,
            // while later frames still fall through to ColliEnlist.
            d->action = 2; // once
            GardenAreaChangeRequest(area);
            return;
        }
    }
    ColliEnlist(task);
}

// The same attach-then-enlist pattern as WarpExec, but without a hit test. The shape starts with
// zero sizes and relies on ColliPrimSizeSet, so it must not be enlisted before action becomes 1.
void ClimbExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    const f32 clip = task->setStatus ? task->setStatus->clip : 168100.0f;
    if (SetObjectCullFar(task, clip)) return;
    if (d->action == 0) {
        const ColliShape shape = {203, COLLI_FORM_BOX, 0x77, 0xE0, 0x2000, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0,
                                  {0, 0, 0}};
        if (!ColliAttach(task, &shape, 1, 4) || !d->colli || !d->colli->shapes) return;
        ColliPrimSizeSet(task, &d->colli->shapes[0]);
        d->action = 1;
        return;
    }
    ColliEnlist(task);
}

// ---- Ambient sounds of the gardens ----
bool Every(s32 frame, s32 n, f32 p) {
    // The modulo is tested first, so a random number is drawn only on multiples of n. With n 900
    // and p 0.4, frames 0, 900 and 1800 each draw once and succeed when the draw is below 0.4.
    return frame % n == 0 && PemuRand() < p;
}
void Loop(Task* task, s32 id, f32 x, f32 y, f32 z) {
    const KZS_VECTOR at = {x, y, z};
    SeLoopAt(id, task, &at, 10);
}
void Spot(Task* task, s32 id, f32 cx, f32 cz, f32 spread) {
    const KZS_VECTOR at = {cx + spread * (PemuRand() - 0.5f), 0.0f, cz + spread * (PemuRand() - 0.5f)};
    SeKeepOwned(id, task, &at, 0, 0, static_cast<s16>(120.0f + 300.0f * PemuRand()));
}

// The early return comes before the timer is advanced, so the frame count, and with it the rhythm
// of the random sounds, stands still while the area is changing.
void NeutExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || GardenAreaChanging()) return;
    const s32 f = d->timer++;
    Loop(task, 1, -100.0f, 0.0f, -100.0f);
    if (Every(f, 900, 0.4f)) Spot(task, 3, 25.0f, -75.0f, 150.0f);
}

// The hero garden's sky dome and its two cloud layers turn about the vertical axis.
void HeroSkyTurn() {
    // One cache slot per name, matched by index with kNames and kStep; the three arrays must keep
    // the same order.
    static DataExportCache cache[3];
    static const char* const kNames[3] = {"object_ghero_nk_skydome_skydome", "object_ghero_nk_kumofront_kumofront",
                                          "object_ghero_nk_kumoback_kumoback"};
    // Angle units added per frame. The sum is stored in the exported object itself, so the turn
    // carries on from frame to frame; an object that is not found is skipped and the others still
    // turn.
    static const s32 kStep[3] = {1, 4, 2};
    for (s32 i = 0; i < 3; ++i)
        if (auto* o = static_cast<KZS_OBJECT*>(DataExportOnce(&cache[i], kNames[i], "hero garden sky")))
            o->ang[1] = static_cast<KZS_ANGLE>(o->ang[1] + kStep[i]);
}

void HeroExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || GardenAreaChanging()) return;
    const s32 f = d->timer++;
    Loop(task, 2, 93.0f, 13.0f, -90.0f);
    HeroSkyTurn();
    if (Every(f, 900, 0.4f)) Spot(task, 3, 0.0f, 0.0f, 150.0f);
    // Every multiple of 900 is also a multiple of 60, so on such a frame both lines draw and sound
    // 3 can be started twice at different spots.
    if (Every(f, 60, 0.1f)) Spot(task, 3, 0.0f, 0.0f, 150.0f);
    // Interval in frames, chance and sound id. The rows draw independently: on frame 600 the
    // intervals 120, 150, 100 and 120 all match, so several sounds may start together, while 180
    // does not.
    const struct {
        s32 n;
        f32 p;
        s32 id;
    } rows[] = {{120, 0.1f, 5}, {150, 0.1f, 6}, {100, 0.1f, 7}, {180, 0.1f, 8}, {120, 0.03f, 4}};
    for (const auto& r : rows)
        if (Every(f, r.n, r.p)) SeStart(r.id, task, 0, 0);
}

void DarkExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || GardenAreaChanging()) return;
    const s32 f = d->timer++;
    // Interval in frames, then sound id; the chance is 0.1 for each row. On frame 1000, for
    // example, only the rows of 200 and 250 draw, for sounds 3 and 6.
    const s32 rows[][2] = {{200, 3}, {220, 4}, {250, 6}, {180, 8}, {160, 9}, {230, 7}};
    for (const auto& r : rows)
        if (Every(f, r[0], 0.1f)) SeStart(r[1], task, 0, 0);
}

// ---- The gardens ----
struct GardenConfig {
    const char* master;
    const char* land;
    // Written with its extension, which GardenSetFileLoad cuts off before loading.
    const char* set;
    const char* tex;
    const char* music;
    // The three values go to kzSetBackColor3 in this order.
    u32 clear[3];
    // Besides listing the objects, this pointer tells GardenSetup which garden it is building, so
    // each garden needs a list of its own.
    SetObjList* objects;
    // Takes over as the master's routine once GardenSetup has run.
    TaskRoutine exec;
};

// The gardens' water surfaces: mesh object trees of the data module, drawn with the area's stage
// texture list; still water drifts its coordinates slowly, falling and running water flows down.
constexpr s32 kWaterMost = 6;
// Rebuilt at each garden set-up. The extra slot holds the empty record that ends the list even
// when all six surfaces are present. It has static storage because the water managers are given a
// pointer to it.
WaterSurfaceRecord GardenWater[kWaterMost + 1];
struct WaterName {
    const char* object;
    f32 uSpeed, vSpeed;
};
// Indexed by garden like kGardens. Unfilled surface entries have a null object, which ends the
// loop in GardenWaterList; the hero garden fills all six and is stopped by the bound instead.
const struct {
    const char* texlist;
    WaterName surfaces[kWaterMost];
} kGardenWater[3] = {
    {"texlist_al_stg_neut_tex",
     {{"meshobject_gneut_nc_water_nc_water", 0.3f, 0.3f},
      {"meshobject_gneut_nc_fwater00_nc_fwater00", 0.0f, -3.0f},
      {"meshobject_gneut_nc_fwater01_nc_fwater01", 0.0f, -3.0f}}},
    {"texlist_al_stg_hero_tex",
     {{"meshobject_ghero_nc_spout00_spout00", 0.0f, -3.0f},
      {"meshobject_ghero_nc_spout01_spout01", 0.0f, -3.0f},
      {"meshobject_ghero_nc_spout02_spout02", 0.0f, -3.0f},
      {"meshobject_ghero_nc_spout03_spout03", 0.0f, -3.0f},
      {"meshobject_ghero_nc_pot_pot", 0.3f, 0.3f},
      {"meshobject_ghero_nc_river00_river00", 0.0f, -1.5f}}},
    {"texlist_al_stg_dark_tex", {{"meshobject_gdark_nc_hotspring00_hotspring00", 0.3f, 0.3f}}},
};
// Slots 0 to 5 belong to the surfaces and slot 6 to the garden's texture list.
DataExportCache GardenWaterCache[3][kWaterMost + 1];

// The garden's list of the surfaces its data module has; a missing one is logged once and left out.
WaterSurfaceRecord* GardenWaterList(s32 g) {
    auto* tex = static_cast<KZS_TEXTURE_LIST*>(
        DataExportOnce(&GardenWaterCache[g][kWaterMost], kGardenWater[g].texlist, "garden water"));
    // Counts the records written, apart from the index i, so a missing surface leaves no gap. If
    // the neutral garden lacks its second surface, the first and third land in records 0 and 1 and
    // the end mark in record 2.
    s32 n = 0;
    for (s32 i = 0; i < kWaterMost && kGardenWater[g].surfaces[i].object; ++i) {
        const WaterName& w = kGardenWater[g].surfaces[i];
        auto* o = static_cast<KZS_OBJECT*>(DataExportOnce(&GardenWaterCache[g][i], w.object, "garden water"));
        if (o) GardenWater[n++] = {o, tex, 0, 1, 0.0f, 0.0f, 0.0f, 1, w.uSpeed, w.vSpeed};
    }
    // The end mark must be written each time, as the array may still hold the longer list of a
    // garden visited before.
    GardenWater[n] = {};
    return GardenWater;
}
// The transporter machine of each garden.
const struct {
    KZS_VECTOR pos;
    s32 yaw;
} kMachinePlaces[3] = {{{72.0f, 10.0f, 28.0f}, 0x6000}, {{135.0f, 0.0f, 133.0f}, 24940}, {{-116.0f, 3.5f, -113.0f}, -8192}};
// The order neutral, hero, dark is shared with kGardenWater, kMachinePlaces and the index worked
// out in GardenSetup; a change here must be made in all of them.
const GardenConfig kGardens[3] = {
    {"AL_NeutGardenMaster", "objLandTableNeut", "set_pemu_neut.bin", "AL_NEUT_OBJ_TEX", "pemu_g_bgm_n.adx",
     {0, 0, 0}, &GardenNeutObjects, NeutExec},
    {"AL_HeroGardenMaster", "objLandTableHero", "set_pemu_hero.bin", "AL_HERO_OBJ_TEX", "pemu_g_bgm_h.adx",
     {0xBBBBFF, 0x3333FF, 0x3333FF}, &GardenHeroObjects, HeroExec},
    {"AL_DarkGardenMaster", "objLandTableDark", "set_pemu_dark.bin", "AL_DARK_OBJ_TEX", "pemu_g_bgm_d.adx",
     {0xBBBBFF, 0x3333FF, 0x3333FF}, &GardenDarkObjects, DarkExec},
};

// Areas differ only in the first light; GardenLightB is the second one for each of them.
void LightsSet(const StageLightRecord* a) {
    StageLightPreset(a, &GardenLightB);
    StageLightSetForPlayer(0);
}

// Puts distance and angle back to fixed starting values before creating the manager and the normal
// camera. The stadium and transporter halls do not come through here: they fill AlFixedCamera and
// create the manager alone.
void Cameras() {
    GardenCameraDistance = 9466;
    GardenCameraAngle = 0x4000;
    AlCameraManagerCreate();
    AlNormalCameraCreate();
}

// The name is looked up among the stage's exports, so a module that supplies the table has to be
// loaded first, as LobbySetup does.
void LandFrom(const char* name) {
    LandManagerCreateSorted(static_cast<LandTable*>(StageExportNamed(name)));
}

// Runs once as the master's routine, then replaces that routine with the garden's own. The SET
// block is loaded before the objects that are built from it.
void GardenSetup(Task* task, const GardenConfig& c) {
    LandFrom(c.land);
    GardenSetBlock = GardenSetFileLoad(c.set);
    // The block may be null here; the set-up goes on, so land, lights, music and cameras are still
    // built.
    SetObjectCreate(c.objects, GardenSetBlock);
    GardenTexLoad(1, c.tex, &g_areaTex);
    LightsSet(&GardenLightA);
    if (c.objects == &GardenNeutObjects) {
        GardenMainLightSet(-10.0f, 100.0f, 100.0f); // until the registry aims it, from the next frame on
        StageLightLoad("stg13_light.bin");
    }
    StageMusicStart(c.music);
    kzSetBackColor3(c.clear[0], c.clear[1], c.clear[2]);
    Cameras();
    MinimalCreateManagerStart();
    ALW_ControlCreate();
    ShadowTexTaskCreate();
    task->exec = c.exec;
    // Replaces MasterForget, which clears the master pointer and releases nothing. From here on
    // the garden's textures, SET objects and block are given back when the task ends.
    task->dest = GardenAreaDestruct;
    GardenResidentsSpawn();
    GardenObjectsSpawn();
    GardenCarriedPemuRestore();
    GardenCarriedItemRestore();
    // The bits are added to those already set. 0x04 is the one LobbySetup tests for the
    // kindergarten gate, so a first visit to this garden makes that gate appear in the lobby.
    if (c.objects == &GardenNeutObjects) GardenRecordCurrent()->openAreas |= 0x02 | 0x04;
    // Anything that is neither the neutral nor the hero list counts as dark, so a fourth garden
    // would need its own case here.
    const s32 g = c.objects == &GardenNeutObjects ? 0 : (c.objects == &GardenHeroObjects ? 1 : 2);
    OdekakeMachineCreate(&kMachinePlaces[g].pos, kMachinePlaces[g].yaw);
    GardenToysPlace(g);
    WaterManagersCreate(GardenWaterList(g));
}

void NeutSetup(Task* t) {
    GardenSetup(t, kGardens[0]);
}
void HeroSetup(Task* t) {
    GardenSetup(t, kGardens[1]);
}
void DarkSetup(Task* t) {
    GardenSetup(t, kGardens[2]);
}

void MasterForget(Task* task) {
    if (task == GardenAreaMaster) GardenAreaMaster = nullptr;
}

// Creates the area's task with its set-up as the first routine. If creation fails, the result is
// null and GardenAreaMaster keeps its old value.
Task* MasterCreate(s32 level, TaskRoutine setup, const char* name) {
    Task* t = StageTaskCreate(level, setup, name);
    if (!t) return nullptr;
    t->dest = MasterForget; // until the set-up installs the area's own destructor
    GardenAreaMaster = t;
    return t;
}

// ---- The lobby ----
void LobbyDestruct(Task* task) {
    // byte3 records that LobbyExec has run AlWarnUsersAdd. A lobby ended before its first exec has
    // nothing to release, and the test keeps add and release in balance.
    if (task->data1 && task->data1->byte3) AlWarnUsersRelease();
    GardenTexGroupRelease(1);
    SeStopAll();
    if (task == GardenAreaMaster) GardenAreaMaster = nullptr;
}

void LobbyExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (!d->byte3) {
        d->byte3 = 1; // the lobby's message resources, opened once
        AlWarnUsersAdd();
    }
}

// The open-area bits pick both the lobby variant and the gates. The value 0x06, for example, gives
// variant 1 with the neutral and kindergarten gates and neither of the other two.
void LobbySetup(Task* task) {
    const u32 open = GardenRecordCurrent()->openAreas;
    const s32 v = LobbyVariant(open);
    // Must come before LandFrom, which looks up the variant's land table by name among the stage's
    // exports.
    GardenModuleLoad(LobbyVariantModule(v));
    LandFrom(LobbyVariantLand(v));
    GardenTexLoad(1, "AL_LOBBY_OBJ_TEX", &g_areaTex);
    LightsSet(&LobbyLightA);
    StageMusicStart("pemu_hall.adx");
    kzSetBackColor3(0xFF000000u, 0xFF000000u, 0xFF000000u);
    Cameras();
    ALW_ControlCreate();
    GardenCarriedPemuRestore();
    GardenCarriedItemRestore();
    const KZS_VECTOR exit = {0.0f, 0.0f, 0.0f};
    LobbyExitCreate(&exit);
    ChoiceBoxTaskCreate();
    const KZS_VECTOR neut = {99.0f, 0.03f, 99.0f};
    // Created without testing a bit, so the neutral garden can be reached from the lobby whatever
    // the record holds.
    LobbyGateCreate(GARDEN_AREA_NEUT, &neut);
    if (open & 0x10) {
        const KZS_VECTOR hero = {0.9f, 51.02f, -121.0f};
        LobbyGateCreate(GARDEN_AREA_HERO, &hero);
    }
    if (open & 0x40) {
        const KZS_VECTOR dark = {1.1f, -51.0f, 122.0f};
        LobbyGateCreate(GARDEN_AREA_DARK, &dark);
    }
    if (open & 0x04) {
        const KZS_VECTOR kinder = {-104.0f, 0.03f, -104.0f};
        LobbyGateCreate(GARDEN_AREA_KINDER, &kinder);
    }
    task->exec = LobbyExec;
    task->dest = LobbyDestruct;
}

// ---- The halls: race entrance, stadium, transporter; and the areas whose activities are not
// built yet (race, karate hall, kindergarten), whose masters build a floor and place player 1 ----
struct Hall {
    const char* master;
    const char* land;     // null: none
    const char* music;    // null: none
    const char* messages; // the area message file, or null
    const StageLightRecord* light;
    // HallSetup also calls it directly, so its first call falls within the set-up itself.
    TaskRoutine exec;
    u8 suspend;     // player 1 is suspended
    u8 placeOrigin; // player 1 is put at the origin facing -0x4000
};

// Frames of the entrance's walk-in.
enum : u8 { HALL_START = 0, HALL_HOLD = 1, HALL_WALK = 2, HALL_DONE = 3 };

// Turns the player to -0x4000 about the vertical axis and clears the other two angles, undoing any
// tilt.
void PlayerFace(TaskData1* p) {
    p->ang[0] = 0;
    p->ang[1] = -0x4000;
    p->ang[2] = 0;
}

// A small state machine for the walk-in: one START call, made from HallSetup, then HOLD, WALK and
// DONE, which leaves the player alone.
void EntranceExec(Task* task) {
    TaskData1* d = task->data1;
    TaskData1* p = PlayerData1Tbl[0];
    GardenPlayerParked = 1;
    // Called before the null checks, so a finished card read is still handled when there is no
    // player.
    OtherGardenCheck();
    if (!d || !p) return;
    switch (d->action) {
    case HALL_START:
        d->action = HALL_HOLD;
        break;
    case HALL_HOLD:
        PlayerFace(p);
        // The timer starts counting in HOLD, so the player is faced on four calls and put at the
        // start of the walk on the fourth.
        if (++d->timer >= 4) {
            p->pos = {0.0f, 0.0f, 110.0f};
            if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->spd.x = 0.364f;
            d->action = HALL_WALK;
        }
        break;
    case HALL_WALK:
        // From z 110 in steps of 0.52, 269 steps reach -29.88 and the 270th passes -30; the call
        // after that ends the walk.
        if (p->pos.z > -30.0f) {
            p->pos.z -= 0.52f;
        } else {
            p->action = 9;
            p->status |= 0x1000;
            // Clears the speed given at the start of the walk, which would otherwise stay set
            // after pos.z stops being moved.
            if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->spd = {0.0f, 0.0f, 0.0f};
            p->ang[1] = -0x4000;
            d->action = HALL_DONE;
        }
        break;
    default:
        break;
    }
}

// The first call only changes state; from the second on the player is faced anew each frame. There
// is no walk-in.
void OdekakeStageExec(Task* task) {
    TaskData1* d = task->data1;
    GardenPlayerParked = 1;
    OtherGardenCheck();
    if (!d) return;
    if (d->action == HALL_START) d->action = HALL_HOLD;
    else if (TaskData1* p = PlayerData1Tbl[0]) PlayerFace(p);
}

// Does not call OtherGardenCheck, since HallSetup starts no card load for the stadium. Angle and
// status are written again each frame from the second call on.
void StadiumExec(Task* task) {
    TaskData1* d = task->data1;
    GardenPlayerParked = 1;
    if (!d) return;
    if (d->action == HALL_START) {
        d->action = HALL_HOLD;
    } else if (TaskData1* p = PlayerData1Tbl[0]) {
        p->ang[1] = -0x4000;
        p->status = 0;
    }
}

// HallSetup recognises a hall by the address of its record, so these must stay single objects and
// be passed by reference, not copied.
const Hall kStadium = {"AL_StadiumMaster", "objLandTableStadium", "pemu_l_m.adx", "msgPemuStadium", &HallLightA,
                       StadiumExec, 1, 0};
const Hall kOdekake = {"AL_OdekakeStage", nullptr, "pemu_r_e.ADX", "msgPemuOdekake", &HallLightA, OdekakeStageExec, 1, 0};
const Hall kEntrance = {"AL_EntranceMaster", "objLandTableEntrance", "c_btl_cv.adx", "msgPemuEntrance", &HallLightA,
                        EntranceExec, 0, 0};
// Carries the chosen record to HallSetup, whose signature has room only for the task. It must keep
// its value until that set-up has run.
const Hall* g_hall = nullptr;

void HallDestruct(Task* task) {
    GardenTexGroupRelease(1);
    AreaMessageFree();
    // Among the halls, only the transporter area sets byte3, after its AlWarnUsersAdd, so the
    // release matches an add.
    if (task->data1 && task->data1->byte3) AlWarnUsersRelease();
    if (task == GardenAreaMaster) GardenAreaMaster = nullptr;
}

void HallSetup(Task* task) {
    const Hall* c = g_hall;
    if (!c) return;
    if (c->land) LandFrom(c->land);
    LightsSet(c->light);
    if (c->music) StageMusicStart(c->music);
    if (c == &kStadium) {
        GardenTexLoad(1, "AL_TEX_STADIUM_OBJ", &StadiumObjTexList);
        GardenTexLoad(1, TextLanguage == 0 ? "al_tex_cave_menu_jp" : "al_tex_cave_menu_en", &CaveMenuTexList);
        CaveBlinketCreate(0.0f, 0.0f, 0.0f);
        CaveMenuCreate();
        // Filled before the camera manager is created, so the fixed view is already in place when
        // the manager starts.
        AlFixedCamera = {{0.0f, 40.0f, 120.0f}, {0.0f, 10.0f, 0.0f}};
        AlCameraManagerCreate();
    } else if (c == &kOdekake) {
        GardenMainLightSet(-10.0f, 100.0f, 100.0f);
        GardenTexLoad(1, TextLanguage != 0 ? "AL_TEX_ODEKAKE_MENU_EN" : "AL_TEX_ODEKAKE_MENU_JP", &OdekakeMenuTexList);
        AlFixedCamera = {{0.0f, 20.0f, 60.0f}, {0.0f, 10.0f, 0.0f}};
        AlCameraManagerCreate();
    } else {
        Cameras();
    }
    ALW_ControlCreate();
    if (c->messages) AreaMessageLoad(c->messages);
    if (c == &kEntrance || c == &kOdekake) {
        OtherGardenAccepted = 0;
        // Picks the slot that is not selected: 1 gives 0, and any other value gives 1.
        // OtherGardenCheck uses the same expression to unmount it.
        GardenCardLoad(SelectedCardSlot == 1 ? 0 : 1); // the other garden, checked by the exec
    }
    if (c == &kEntrance) {
        // The hall's objects, the rivals' pictures and the course maps; then the menu's common
        // sheet, characters and titles of the text language (neither set for another value).
        static const char* const kEntranceTex[2][3] = {
            {"AL_TEX_ENT_COMMON_JP", "AL_ENT_CHAR_J_TEX", "AL_ENT_TITLE_J_TEX"},
            {"AL_TEX_ENT_COMMON_EN", "AL_ENT_CHAR_E_TEX", "AL_ENT_TITLE_E_TEX"}};
        GardenTexLoad(1, "AL_ENTRANCE_OBJ", &EntranceTexLists[ENTRANCE_TEX_OBJ]);
        GardenTexLoad(1, "AL_ENT_RIVAL_TEX", &EntranceTexLists[ENTRANCE_TEX_RIVAL]);
        GardenTexLoad(1, "AL_RACE_MAP_TEX", &EntranceTexLists[ENTRANCE_TEX_MAP]);
        // The three sheets go into consecutive slots from ENTRANCE_TEX_COMMON on, so the names in
        // kEntranceTex must follow the order of those slots. Language 0 takes the first row, 1 to
        // 5 the second.
        if (TextLanguage <= 5)
            for (s32 i = 0; i < 3; ++i)
                GardenTexLoad(1, kEntranceTex[TextLanguage == 0 ? 0 : 1][i], &EntranceTexLists[ENTRANCE_TEX_COMMON + i]);
        // The camera flies in over the hall; the entrance menu starts when it has settled.
        RaceStarting = 0;
        // Entries left from an earlier race must not be taken for entrants of this one.
        std::memset(EntrantTasks, 0, sizeof EntrantTasks);
        EntranceCameraFlightStart();
        // The flight goes one level above the camera in use, which Cameras has set up earlier.
        // With no level free it is not pushed and the view stays with the current camera.
        const s32 level = CameraGetLevel(0) + 1;
        if (level < CAMERA_LEVELS) CameraPushUser(0, level, EntranceCameraFlight);
        LinkPortsOpen();
        for (f32 x : {-41.0f, -23.0f, 23.0f, 41.0f})
            EntranceLampCreate(x, 24.0f, -101.5f);
        EntranceElevatorCreate();
        EntranceGateCreate();
        ShadowTexTaskCreate();
    }
    if (c == &kOdekake) {
        OdekakeMasterCreate();
        ChoiceBoxTaskCreate();
        AlWarnUsersAdd();
        // Tells HallDestruct that AlWarnUsersAdd has run and needs its release.
        task->data1->byte3 = 1;
    }
    TaskData1* p = PlayerData1Tbl[0];
    if (c->suspend) PlayerTaskSuspend();
    // Puts the player far from the hall's centre; StadiumExec rewrites angle and status but not
    // position.
    if (p && c == &kStadium) p->pos = {1000.0f, -1000.0f, 1000.0f};
    if (p && c->placeOrigin) {
        p->pos = {0.0f, 0.0f, 0.0f};
        p->ang[1] = -0x4000;
    }
    task->exec = c->exec;
    task->dest = HallDestruct;
    // Runs the first frame at once, which uses up HALL_START; the next frame begins in HALL_HOLD.
    task->exec(task);
}

// g_hall is set before the task is created, because the set-up reads it.
void HallCreate(const Hall& c, s32 level) {
    g_hall = &c;
    MasterCreate(level, HallSetup, c.master);
}

// Every garden's list opens with its collision cube and climb and its warps to the lobby and the
// entrance; its own objects follow.
constexpr SetObjListEntry kGardenHead[] = {
    {TASK_DATA1, 2, 0, 0.0f, GardenColliCube, "C_CUBE2"},   {TASK_DATA1, 2, 0, 0.0f, GardenColliClimb, "C_CLIMB"},
    {TASK_DATA1, 2, 0, 0.0f, GardenWarpLobby, "LOBBY"},     {TASK_DATA1, 2, 0, 0.0f, GardenWarpEntrance, "ENTRANCE"},
};
// The size counts the four shared head rows: 4 + 5 = 9 here, 4 + 8 = 12 for the hero garden and 4
// + 11 = 15 for the dark one. Adding a row means raising the number.
constinit ObjListRows<9> kNeutEntries = {
    ObjRows(kGardenHead),
    {TASK_DATA1, 2, 0, 0.0f, PlantA, "PLANT A"},            {TASK_DATA1, 2, 0, 0.0f, PlantB, "PLANT B"},
    {TASK_DATA1, 2, 0, 0.0f, PlantC00, "PLANT C00"},        {TASK_DATA1, 2, 0, 0.0f, PlantC01, "PLANT C01"},
    {TASK_DATA1, 2, 0, 0.0f, PlantC02, "PLANT C02"},
};
// KUSA C is the one row here that sets SET_CLIP_DISTANCE and a distance of its own; the others
// leave both at zero.
constinit ObjListRows<12> kHeroEntries = {
    ObjRows(kGardenHead),
    {TASK_DATA1, 2, 0, 0.0f, Hasira, "HASIRA"},             {TASK_DATA1, 2, 0, 0.0f, Hasirakake, "HASIRAKAKE"},
    {TASK_DATA1, 2, 0, 0.0f, Hanaaka, "HANAAKA"},           {TASK_DATA1, 2, 0, 0.0f, Hanamura, "HANAMURA"},
    {TASK_DATA1, 2, 0, 0.0f, KusaA, "KUSA A"},              {TASK_DATA1, 2, 0, 0.0f, KusaBHero, "KUSA B"},
    {TASK_DATA1, 2, SET_CLIP_DISTANCE, 250000.0f, KusaCHero, "KUSA C"},
    {TASK_DATA1, 2, 0, 0.0f, Tower, "TOWER"},
};
constinit ObjListRows<15> kDarkEntries = {
    ObjRows(kGardenHead),
    {TASK_DATA1, 2, 0, 0.0f, FenceL, "FENCE L"},            {TASK_DATA1, 2, 0, 0.0f, FenceM, "FENCE M"},
    {TASK_DATA1, 2, 0, 0.0f, FenceS, "FENCE S"},            {TASK_DATA1, 2, 0, 0.0f, HakaA, "HAKA A"},
    {TASK_DATA1, 2, 0, 0.0f, HakaB, "HAKA B"},              {TASK_DATA1, 2, 0, 0.0f, Kirikabu, "KIRIKABU"},
    {TASK_DATA1, 2, 0, 0.0f, KuwaA, "KUWA A"},              {TASK_DATA1, 2, 0, 0.0f, KusaB, "KUSA B"},
    {TASK_DATA1, 2, 0, 0.0f, KusaC, "KUSA C"},              {TASK_DATA1, 2, 0, 0.0f, KusaD, "KUSA D"},
    {TASK_DATA1, 2, 0, 0.0f, Skull, "SKULL"},
};
} // namespace

// GardenSetup compares the address of this list to choose the neutral garden's extra light, area
// bits and table index.
SetObjList GardenNeutObjects = {kNeutEntries.kCount, kNeutEntries.rows};
SetObjList GardenHeroObjects = {kHeroEntries.kCount, kHeroEntries.rows};
SetObjList GardenDarkObjects = {kDarkEntries.kCount, kDarkEntries.rows};

void NeutGardenCreate() {
    MasterCreate(3, NeutSetup, kGardens[0].master);
}
void HeroGardenCreate() {
    MasterCreate(3, HeroSetup, kGardens[1].master);
}
void DarkGardenCreate() {
    MasterCreate(3, DarkSetup, kGardens[2].master);
}
void LobbyCreate() {
    MasterCreate(2, LobbySetup, "AL_LobbyMaster");
}
void StadiumCreate() {
    HallCreate(kStadium, 3);
}
void OdekakeStageCreate() {
    HallCreate(kOdekake, 3);
}
void EntranceCreate() {
    HallCreate(kEntrance, 3);
}

// Nothing to do: the gardens' resources are released by GardenAreaDestruct when the master task
// ends.
void GardenAreaEnd() {}

void GardenParkedAreaEnd() {
    GardenPlayerParked = 0;
}

// The SET objects are freed before the block they were created from, so that none outlives its
// data.
void GardenAreaDestruct(Task* task) {
    SeStopAll();
    VoiceStopAll();
    GardenTexGroupRelease(1);
    SetObjectFree();
    StageSetFree(&GardenSetBlock);
    if (task == GardenAreaMaster) GardenAreaMaster = nullptr;
}

// Polled each frame by the entrance and the transporter area. A record is kept once it has passed
// the test; until then it is zeroed on each call, so the other garden reads as empty.
void OtherGardenCheck() {
    GardenRecord* other = GardenRecordOther();
    if (OtherGardenRead) {
        OtherGardenRead = 0;
        GardenRecord* mine = GardenRecordCurrent();
        // The ids are compared only when the check passes. A record with the same id as the
        // current garden is refused, so a copy of one's own garden does not count as another.
        const s32 accepted = GardenCheckTest(other) && std::memcmp(other->id, mine->id, sizeof other->id) != 0;
        // Done whether or not the record is accepted, since the one read is over.
        GardenCardUnmount(SelectedCardSlot == 1 ? 0 : 1);
        if (accepted) {
            OtherGardenAccepted = 1;
            return;
        }
    }
    // Must stay after the test above, or a record just read would be zeroed before it was checked.
    if (!OtherGardenAccepted) std::memset(other, 0, sizeof *other);
}

// Hero and dark outrank the 0x04 bit: 0x50 gives 4, 0x14 gives 2, 0x44 gives 3 and 0x04 alone
// gives 1. The result indexes the two name tables below, which must keep this order.
s32 LobbyVariant(u32 open) {
    const bool hero = (open & 0x10) != 0, dark = (open & 0x40) != 0;
    if (hero && dark) return 4;
    if (hero) return 2;
    if (dark) return 3;
    if (open & 0x04) return 1;
    return 0;
}

const char* LobbyVariantModule(s32 v) {
    static const char* const kNames[5] = {"PemuStgLobby000", "PemuStgLobby00K", "PemuStgLobbyH0K",
                                          "PemuStgLobby0DK", "PemuStgLobbyHDK"};
    // An index outside 0 to 4 falls back to the first name; LobbyVariantLand does the same, so
    // module and land table still match.
    return kNames[v >= 0 && v < 5 ? v : 0];
}

const char* LobbyVariantLand(s32 v) {
    static const char* const kNames[5] = {"objLandTableLobby000", "objLandTableLobby00k", "objLandTableLobbyh0k",
                                          "objLandTableLobby0dk", "objLandTableLobbyhdk"};
    return kNames[v >= 0 && v < 5 ? v : 0];
}

void* GardenSetFileLoad(const char* name) {
    if (!name) return nullptr;
    char base[260];
    u32 n = 0;
    // Stops at the first dot, so "set_pemu_neut.bin" becomes "set_pemu_neut". The bound leaves one
    // byte for the terminator, and a longer name is cut to 259 characters.
    while (name[n] && name[n] != '.' && n < sizeof base - 1) {
        base[n] = name[n];
        n++;
    }
    base[n] = '\0';
    void* block = SetFileLoad(base, 512);
    if (!block) GameLogWarn("garden: no SET data \"%s\", the area is built without its objects", base);
    return block;
}

// Half the size is compared with a neutral value for the character, where the tilt is zero. For
// charId 0, size 7 gives 0 and size 9 gives (4.5 - 3.5) * -2304 = -2304. Without a player or for
// another charId the result is 0.
f32 AlCarryTilt(f32 size) {
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (!pw) return 0.0f;
    switch (pw->charId) {
    case 0:
    case 1:
    case 4:
    case 5:
        return (size * 0.5f - 3.5f) * -2304.0f;
    case 2:
        return (size * 0.5f - 3.0f) * -3072.0f;
    case 3:
        // The factor is positive here, so a larger item tilts the opposite way from the other
        // characters: size 8.4 gives (4.2 - 3.2) * 1792 = 1792.
        return (size * 0.5f - 3.2f) * 1792.0f;
    default:
        return 0.0f;
    }
}

void GardenWarpLobby(Task* task) {
    // The lambda captures nothing, so it converts to a plain task routine while still passing
    // WarpExec its area. This first call only swaps the routine; the box is attached on a later
    // one.
    task->exec = [](Task* t) { WarpExec(t, GARDEN_AREA_LOBBY); };
}

void GardenWarpEntrance(Task* task) {
    task->exec = [](Task* t) { WarpExec(t, GARDEN_AREA_STADIUM); };
}

void GardenColliCube(Task* task) {
    task->exec = ColliCubeExec;
}

void GardenColliClimb(Task* task) {
    task->exec = ClimbExec;
}
