// The garden's area sub-modules: each begin routine makes its area's master task, whose first
// exec builds the area (land, placed objects, textures, light, music, cameras, registry,
// creatures) and then installs the area's per-frame routine, display and destructor. Also the
// garden's warp and collision objects, the lobby and its gates and exit, the scenery of the
// three gardens, and the item hold tilt.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct SetObjList;
struct StageLightRecord;

extern s32 GardenPlayerParked;   // raised every frame by the entrance, stadium and transporter
// The other garden record was read, passed its check and has another garden id.
extern s32 OtherGardenAccepted;
// Set by the other garden's read (the card load) until the next check has looked at it.
extern s32 OtherGardenRead;
extern Task* GardenAreaMaster;    // the master task of the current area, or null
extern void* GardenSetBlock;      // the SET data of the current garden, or null
extern SetObjList GardenNeutObjects, GardenHeroObjects, GardenDarkObjects;
extern const StageLightRecord GardenLightA, GardenLightB, LobbyLightA, HallLightA;
// The halls' texture lists, loaded by their set-up and released with the area: the stadium's
// objects and its menu sheet (by the text language), the transporter menu's sheet.
extern KZS_TEXTURE_LIST StadiumObjTexList, CaveMenuTexList, OdekakeMenuTexList;
// The race entrance's lists: its objects, the rivals' pictures, the course maps, and the menu's
// common sheet, characters and titles (the last three of the text language).
enum : s32 {
    ENTRANCE_TEX_OBJ, ENTRANCE_TEX_RIVAL, ENTRANCE_TEX_MAP, ENTRANCE_TEX_COMMON, ENTRANCE_TEX_CHAR, ENTRANCE_TEX_TITLE,
    ENTRANCE_TEX_COUNT
};
extern KZS_TEXTURE_LIST EntranceTexLists[ENTRANCE_TEX_COUNT];

// Begin and end routines of the garden's module table.
void NeutGardenCreate();
void HeroGardenCreate();
void DarkGardenCreate();
void StadiumCreate();
void OdekakeStageCreate();
void EntranceCreate();
void KinderMasterCreate();
void LobbyCreate();
void GardenAreaEnd();
void GardenParkedAreaEnd();
void GardenAreaDestruct(Task* task);

// The lobby variant of the open-area flags: 0 none, 1 kindergarten only, 2 hero, 3 dark, 4 hero
// and dark; and its sub-module and land names.
s32 LobbyVariant(u32 openAreas);
const char* LobbyVariantModule(s32 variant);
const char* LobbyVariantLand(s32 variant);
// Loads a garden SET file by its name up to the first "." (null when missing).
void* GardenSetFileLoad(const char* name);
f32 AlCarryTilt(f32 size);
// Once per read: the other record is accepted when its check passes and its id differs from the
// selected record's; otherwise (and while nothing was read) it is zeroed.
void OtherGardenCheck();

// The kindergarten master: its room flags, the requested room and the fade between rooms.
enum : u8 {
    KINDER_ROOM_PENDING = 0x1,
    KINDER_LEAVE = 0x2,
    KINDER_FADING = 0x8,
};
extern u8 KinderRoomFlags;
extern s32 KinderRoomNext, KinderRoomNextValue;
extern s32 KinderFadeLevel; // 0-255, the black over the screen
extern Task* KinderMaster;
// 1; the request is ignored while a room change is pending.
s32 KinderRoomRequest(s32 room, s32 value);
void KinderPlayerSuspend();
void KinderPlayerResume();

// SET objects of the garden object lists.
void GardenWarpLobby(Task* task);
void GardenWarpEntrance(Task* task);
void GardenColliCube(Task* task);
void GardenColliClimb(Task* task);

// The lobby's gates and exit.
enum : s32 {
    LOBBY_EXIT_STANDING = 0x100, // status bit: player 1 is still on the exit after an answer
    GARDEN_WARN_LEAVE = 49,      // the exit's question
};
Task* LobbyGateCreate(s32 area, const KZS_VECTOR* position);
Task* LobbyExitCreate(const KZS_VECTOR* position);
extern Task* LobbyExit; // the exit task, or null

// Scenery of the gardens (creation routines of the object lists).
void FenceL(Task* task);
void FenceM(Task* task);
void FenceS(Task* task);
void HakaA(Task* task);
void HakaB(Task* task);
void Kirikabu(Task* task);
void KuwaA(Task* task);
void KusaB(Task* task);
void KusaC(Task* task);
void KusaD(Task* task);
void Skull(Task* task);
void Hasira(Task* task);
void Hasirakake(Task* task);
void Hanaaka(Task* task);
void Hanamura(Task* task);
void KusaA(Task* task);
void KusaBHero(Task* task);
void KusaCHero(Task* task);
void Tower(Task* task);
void PlantA(Task* task);
void PlantB(Task* task);
void PlantC00(Task* task);
void PlantC01(Task* task);
void PlantC02(Task* task);
// The placed scenery's displays (the dark and hero gardens' with their object texture lists, the
// plants' with those of the area) and its destructor, which leaves the models to the data module.
void DarkSetObjectDisplay(Task* task);
void HeroSetObjectDisplay(Task* task);
void PlantDisplay(Task* task);
void GardenSetObjectDestruct(Task* task);
// The uniform scale of a placed scenery object: 1 + its first SET parameter (1 when the
// parameter is no number).
f32 GardenSetObjectScale(const Task* task);
