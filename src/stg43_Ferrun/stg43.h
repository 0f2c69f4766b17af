// Stage 43, the space structures: the player runs over floating platforms and rides two path
// carts along long rails through meteors, lock-on targets and laser cannons. The stage's exec
// keeps the object-set manager "ObjSetManExec" alive, and the manager keeps the two carts; the
// background task "BgExec" scrolls and pulses the land's textures, throws sparks off player 1
// during a miss and draws the sky around the camera. The object list is shared with stage 53.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/datalib.h"
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct PathData;
struct KZS_OBJECT;
struct UvAnim;

namespace stg43 {
enum : s32 { OBJECT_COUNT = 77, MOTION_SLOT = 86, MOTION_NODES = 33 };
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_ARROW = 64,
    TYPE_STAGE = 65,
    TYPE_DRILLCOL = 66,
    TYPE_SIGNEND = 67,
    TYPE_GATE = 68,
    TYPE_INDCTR = 69,
    TYPE_VULCAN = 70,
    TYPE_LOCKON = 71,
    TYPE_LAZER = 72,
    TYPE_STOPLOCKON2 = 73,
    TYPE_METEOBULLET = 74,
    TYPE_METEOBULLET2 = 75,
    TYPE_LOCKON_FAR = 76,
};
extern Task* BgTask;
} // namespace stg43

// One row of the data module's "uvcinfo_stg43".
struct Stage43UvScrollRecord {
    u32 kind; // 0 UV scroll, otherwise colour pulse
    KZS_OBJECT* object;
    const UvAnim* keys;
    u32 vSpeed; // low 16 bits used
    u32 uSpeed; // low 16 bits used
};
static_assert(sizeof(Stage43UvScrollRecord) == 20);

// A space sky around the camera: two star shells 2509.28 below it, each turning about its pivot
// (shell 0 the faster), a planet 1500 above it widened 1.6 times across, and a backdrop. Every
// model and texture list comes from the data module by export name: a shell is a one-node mesh
// tree (its node's position the pivot, its model the shell), the planet and backdrop mesh trees;
// a missing one is logged once and not drawn.
struct SpaceSky {
    const char* shell[2];
    const char* shellTex[2];
    const char* planet;
    const char* planetTex;
    const char* backdrop;
    const char* backTex;
    DataExportCache cache[8]; // in the order of the names above
};
// The sky without fog at the current screen's camera (screen 0's when it has none): the shells,
// then the planet and backdrop, or with planetFirst the other way round.
void SpaceSkyDraw(SpaceSky& sky, bool planetFirst);

extern SetObjList Stage43Objects;
extern void* Stage43SetBlock;
// The object-set manager while it lives.
extern Task* Stage43ObjSetManTask;
// The two carts' rails (cart 0, cart 1): their points are the data module's
// "pathlist_stg43_rail", taken at init (without it the rails hold none and the carts wait); a test
// may point them elsewhere before the carts are made.
extern PathData* Stage43CartRails[2];

void Stage43Prolog();
void Stage43Init();
void Stage43Free();
void Stage43Exec(Task* task);
void Stage43ObjSetMan(Task* task);
void Stage43ObjSetManFree(Task* task);
void Stage43BgExec(Task* task);
void Stage43BgDisplay(Task* task);
void Stage43BgDisplay3(Task* task);
void Stage43BgFree(Task* task);
void Stage43SkyDraw();
void Stage43MotionsRegister();
void Stage43MotionsRelease();
// The pulse colour of the background at a frame: 0xFF101010 to white, one pulse in 128 frames.
u32 Stage43PulseColour(s32 frame);
// The UV scroll offset of a speed at a frame: (speed x ((frame x 35) mod 65536)) in 16 bits, mod 512.
s32 Stage43UvOffset(u32 speed, s32 frame);
