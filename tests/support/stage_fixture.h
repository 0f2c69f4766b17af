// The shared synthetic stage: writes what a play module of the given stage number loads into
// resource/gd_PC/, so that scenario tests can start the stage through the program's own path
// (the direct start, the game-mode machine and the stage frame loop) and play it.
//
// Files written (all console data big-endian):
//   "stg%02dD.REL"              the module file: 36 bytes, data-area size at byte 32 (a boss
//                               stage's by its module name: "boss_golemD.REL" for 64); the
//                               garden (stage 90) also gets "PEMUMAIN.prs", the packed module;
//                               its save file comes from tests/support/garden_save_writer
//   "DLL/Win32/Data_DLL.dll"    a 32-bit data module exporting "objLandTable0000" and
//                               "objLandTable0003" to "objLandTable0059": one collision-only
//                               entry (flags 0x1, drawn count 0), a flat square of half size 4000
//                               at height -20; the empty texture lists "texlist_landtx00" to
//                               "texlist_landtx59" (and stage 3's "texlist_landtx03_main",
//                               "texlist_landtx03_suimen"); the stage motion tables
//                               "header_stg13" (slot 299, and 5000 outside the table) and
//                               "header_stg10" (slot 250, 1 node); stage 22's UV scroll table "uvcd_stg22"
//                               and its count "uvcdCount_stg22" (0 rows); stage 43's "uvcinfo_stg43",
//                               "uvcCount_stg43" (0 rows), "objLandTable0043_uv" (no
//                               entries) and "texlist_landtx43_uv"; stage 44's "uvcinfo_stg44",
//                               "uvcCount_stg44" (1 row without an object) and
//                               "objLandTable0044_uv" (empty); and the models the program
//                               looks up by name (item boxes, balloon, emblem with its motion,
//                               kart light and karts in "player00", sound-test disc, tutorial
//                               robot), each a strip of its own vertex count, and the menus'
//                               shared digits (tools/stage_data/model_data.cpp); the golem
//                               arenas: "objLandTableBossGolem" and "objLandTableBossGolemE" (the
//                               same floor), the 64-entry motion tables and the nine-entry piece
//                               tables (tools/stage_data/golem_data.cpp); the mech-boss arenas:
//                               "objLandTableBossBrommik", "objLandTableBossGuard0",
//                               "objLandTableBossSkavver" (the same floor), the walker boss's
//                               17-entry "BossBrommikMotionTable" and its six-node model
//                               "meshobject_brommik" (tools/stage_data/grobo_data.cpp);
//                               the ghost boss's arena "objLandTableBossBigBogy" (the same
//                               floor at -40) and its 23-entry "BossBogyMotionTable"
//                               (tools/stage_data/bogy_data.cpp);
//                               the garden areas' floors at height 0: "objLandTableNeut",
//                               "objLandTableHero", "objLandTableDark", the lobby variants
//                               "objLandTableLobby000" ... "objLandTableLobbyhdk", the entrance,
//                               stadium, race, karate hall and kindergarten hall
//                               (tools/stage_data/garden_data.cpp);
//                               the first final boss's water arena "objLandTableBossLast1" (the
//                               same floor), its 44-node model "object_bosslast1", its 26-entry
//                               "BossLast1MotionTable" and the near/far pairs "BossLast1FarMotions"
//                               (tools/stage_data/last1_data.cpp); the second final boss's
//                               four-entry "BossLast2MotionTable"
//                               (tools/stage_data/last2_data.cpp); the creature's shape rows
//                               "AL_RootObject" and its "al_motion_table" (tools/stage_data/pemu_data.cpp)
//   "set%04d_s.bin"             the SET objects (default: one of type 0 at (0, -20, 100)); a
//                               SET object with a name takes its type from objectList; the
//                               garden's are its neutral garden's "set_pemu_neut_s.bin"
//   "set%04d_u.bin"             header only (setFirst / setSecond name both files instead;
//                               the garden's "set_pemu_neut_u.bin")
//   "PemuSetRace<stem>.bin", "PemuSetRaceLandNeut.bin"  the garden's race course objects (stage
//                               90; see raceSetObjects)
//   "PemuRaceCam<stem>.bin"      the garden's race camera cells (stage 90; raceCameraCells)
//   "camset%04d.bin"            the camera-set records (default: one empty record)
//   "stg%02d_light.bin"         twelve light records (default: record 0 a white light from
//                               above, the others zero); "_gc" entries when given
//   "stg%02d_fog.bin", "stg%02d_fogB.bin"  with fogFiles: two fog records (fogColour, fogNear,
//                               fogFar)
//   "Message[K]/mh%04d?.prs", "bh%04d?.prs", "Message[K]/eh%04d?.prs"  the messenger, hint and
//                               hunt texts when given, in every language letter (the messenger's
//                               also as its system lines "mhsys")
//   attrPicture                 an 8-bit attribute picture (BMP) of attrWidth x attrHeight cells,
//                               cell i of palette colour i % attrColours.size()
//   "CONSOLE.PRS"               the HUD's archive (the session's first), HudArchiveImage
//                               (texture_archive.h)
//   "objtex_stgNN.PRS", "bgtexNN.PRS", "objtex_common.PRS" ...  the archives the stages'
//                               texture tables name, each once with a tiny picture for every
//                               texture name that binds to it: the data module's lists'
//                               (dataListArchives: DataListArchives, texture_archive.h, and
//                               "landtx_floor", the synthetic land tables' own), the
//                               stages' own model lists' (stageArchives: StageOwnArchives,
//                               stage_lists.h) and the common objects' (commonArchive)
// Each piece can be left out (missing files are part of the bad-input cases).
//
// The plain stage world builds what every stage has (land, SET placement, camera files,
// particles, light); StageFixtureObjects gives it its own object list (default: a placeholder
// type and the common placed objects) and puts the loaded stage on it until StageFixtureReset. After writing,
// LoadDataLibrary() loads the data module as the program's start-up does; a later write (another stage
// number) sets dataModule to false, since a loaded module must not be overwritten.
//
// Use:
//   ResourceFolder res;
//   StageFixture stage;              // stage 12 with the defaults
//   stage.camset.push_back(record);  // host-order records; written big-endian
//   StageFixtureWrite(res, stage);
//   LoadDataLibrary();
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "src/Camera/camera_file.h"
#include "src/set.h"
#include "src/stagelight.h"
#include "tests/support/resource_folder.h"

struct PathData;
struct FallZone;
struct LandTable;

struct StageFixtureSetObject {
    u16 type;                 // object-list index (bit 15 carried for the object)
    s16 rot[3];               // rotation x, y, z
    f32 pos[3];               // position
    f32 param[3];             // the object's three parameters
    const char* name = nullptr; // set: the type is this name's index in StageFixture::objectList
};

// One cell of a race camera file (written as the 96-byte big-endian record).
struct StageFixtureRaceCameraCell {
    u8 lookMode, posMode; // look-at: 0 fixed, 1 move, 2 chase; position: 0 fixed, 1 move, 2 parallel
    f32 look[3], pos[3];
    f32 vel[3]; // move velocity or parallel offset
    s32 frames;
    f32 trigger;
};

struct StageFixture {
    s32 stage = 12;
    bool moduleFile = true;   // "stg%02dD.REL"
    u32 moduleDataSize = 256; // data-area size written at byte 32
    bool dataModule = true;   // "DLL/Win32/Data_DLL.dll"
    std::vector<const char*> dataModuleWithout; // exports the written data module lacks
    bool enemyArchives = true; // the enemies' texture archives and pictures (enemy_archives.h)
    std::vector<std::string> enemyArchivesWithout; // of those, the ones not written
    bool hudArchive = true;                        // "CONSOLE.PRS"
    // The stage archives (see above): the common objects' names in "objtex_common" (and stage 6's
    // archive); the stages' own model lists' names (off: no archive this stage's own tables name
    // is written, the test writes its own); the data module's lists' names.
    bool commonArchive = true;
    bool stageArchives = true;
    bool dataListArchives = true;
    std::vector<std::string> dataListArchivesWithout; // stage archives not written
    bool setFiles = true;     // "set%04d_s.bin" and "set%04d_u.bin"
    std::vector<StageFixtureSetObject> setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 100.0f}, {0, 0, 0}}};
    bool camsetFile = true;                    // "camset%04d.bin"
    std::vector<CameraSetRecord> camset;       // empty: one empty record
    bool lightFile = true;                     // "stg%02d_light.bin"
    std::vector<StageLightRecord> lights;      // up to 12; empty: record 0 white from above
    std::vector<StageLightEntry> lightEntries; // non-empty: also "stg%02d_light_gc.bin"
    s32 lightFileBytes = -1;                   // >= 0: the light file is cut or padded to this size
    const SetObjList* objectList = nullptr;    // the module's list that SET names are looked up in
    std::string setFirst, setSecond;           // non-empty: the SET files' names
    bool fogFiles = false;                     // "stg%02d_fog.bin" and "stg%02d_fogB.bin"
    u32 fogColour = 0xFF808080u;
    f32 fogNear = 100.0f, fogFar = 4000.0f;
    std::vector<std::string> messengerTexts, hintTexts, huntTexts; // "mh", "bh", "eh" files
    std::string attrPicture;                   // non-empty: the attribute picture's file name
    std::vector<u32> attrColours = {0xFF0000FFu, 0xFF00FF00u}; // its palette (ARGB)
    s32 attrWidth = 2, attrHeight = 2;
    // The garden's race course (stage 90): "PemuSetRace" + raceStem + ".bin" with these objects
    // (by their names in the race object list) and "PemuSetRaceLandNeut.bin" with raceLandObjects.
    // The defaults place course 0's goal: a field cube of trigger 6 (the goal line) across the
    // strip 170 units after the start, and one of trigger 12 (the goal stop) 40 further.
    bool raceSetFiles = true;
    std::string raceStem = "BegSwm";
    std::vector<StageFixtureSetObject> raceSetObjects = {
        {0, {0, 0, 0}, {285.0f, 0.0f, -379.0f}, {6, 0, 0}, "K_CUBE"},
        {0, {0, 0, 0}, {285.0f, 0.0f, -419.0f}, {12, 0, 0}, "K_CUBE"},
    };
    std::vector<StageFixtureSetObject> raceLandObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, "OBJ ETC"}};
    // "PemuRaceCam" + raceStem + ".bin": from the start a chasing look-at with the camera 8 up and
    // 25 behind; from course progress 15 a fixed view of the goal.
    bool raceCameraFile = true;
    std::vector<StageFixtureRaceCameraCell> raceCameraCells = {
        {2, 2, {0, 0, 0}, {0, 0, 0}, {0.0f, 8.0f, 25.0f}, 0, 0.0f},
        {0, 0, {285.0f, 0.0f, -370.0f}, {320.0f, 30.0f, -330.0f}, {0, 0, 0}, 0, 15.0f},
    };
};

// Writes the stage through put(name below resource/gd_PC/, bytes).
void StageFixtureWrite(const StageFixture& stage,
                       const std::function<void(const std::string&, const std::string&)>& put);
// The same into res, where a data list archive whose file the test has put already is not
// written again (the test's own archive of that name stays).
void StageFixtureWrite(const ResourceFolder& res, const StageFixture& stage);
// The stage archives alone, as StageFixtureWrite writes them (see above), with put(name, bytes).
void StageArchivesWrite(const StageFixture& stage,
                        const std::function<void(const std::string&, const std::string&)>& put);

// A SET file of the objects (a 32-byte header with the big-endian count, then 32-byte records,
// all big-endian), their types by name in the list.
std::string StageFixtureSetBytes(const std::vector<StageFixtureSetObject>& objects, const SetObjList* list);
// A race camera file of the cells (96 bytes each, valid byte 1).
std::string RaceCameraFileBytes(const std::vector<StageFixtureRaceCameraCell>& cells);
// The bytes of the synthetic data module ("" when it was not built).
const std::string& StageDataModuleBytes();
// The synthetic data module lacking the named exports (each name changed in its last letter in
// every table that holds it); every other export kept.
std::string StageDataModuleWithout(const std::vector<const char*>& names);
// The synthetic data module lacking every export whose name begins with one of the prefixes (each
// such name changed in its last letter); every other export kept.
std::string StageDataModuleWithoutPrefixed(const std::vector<const char*>& prefixes);
// The light record 0 written by default.
StageLightRecord StageFixtureDefaultLight();

// Replaces the object list of the plain stage world (null: the default list).
void StageFixtureObjects(SetObjList* list);
// Replaces the path list of the plain stage world (null: no paths; the list is null-terminated).
void StageFixturePaths(PathData** list);
// Replaces the fall-out zones of the plain stage world (null: none; the table ends with a null model).
void StageFixtureZones(const FallZone* zones);
// Replaces the land of the plain stage world (null: the data module's table).
void StageFixtureLand(const LandTable* table);
// Gives the plain stage world a water level, which its init installs as the water-height hook
// (null: none, the hook stays unset).
void StageFixtureWaterLevel(const f32* level);
// Puts the default object list, path list, zones, land and water level back.
void StageFixtureReset();
// Stage 12 with no object list of the test's own (stage.objectList null) plays on the stand-in
// through the seam, as the object and enemy scenarios have it: the default list is taken as a list
// of its own (until StageFixtureReset). Other stages, and stage 12 with Stage12Objects, run their
// own module.
void StageFixtureStandInFor(const StageFixture& stage);
// The index of a SET name in the plain stage world's current object list (0xFFFF when absent).
u16 StageFixtureObjectType(const char* name);
// The index of a SET name in a list (0xFFFF when absent or without a list).
u16 StageFixtureObjectType(const SetObjList* list, const char* name);
