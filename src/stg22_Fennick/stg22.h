// Stage 22, the machine world whose gravity turns. Its module on the stage frame: mode record,
// init and free, the per-frame exec (the gravity angles and face from the gravity direction,
// the "ObjSetManExec" task), "ObjSetManExec" (the three transport tubes and the story's hint
// voices), the background task "BgExec" (UV scrolling, the 38 kill volumes, the gravity shadow
// and the stage's own display passes) and the 79-entry object list.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct StageMotionRecord;
struct StageNamedMotions;
struct UvAnim;
struct KZS_TEXTURE_LIST;

namespace stg22 {
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_ORI = 17,
    TYPE_CGWOOD = 19,
    TYPE_CGIRON = 20,
    TYPE_SGOLID = 25,
    TYPE_SWDRNGC = 58,
    TYPE_GRAVRING = 59,
    TYPE_SHUTTER = 65,
    TYPE_GLIND = 66,
    TYPE_KAZ3 = 67,
    TYPE_GSWITCH2 = 68,
    TYPE_POISON = 69,
    TYPE_LIGHT_A = 70,
    TYPE_LIGHT_BCDE = 71,
    TYPE_DITCH = 72,
    TYPE_MECHA = 73,
    TYPE_CAPSULE = 74,
    TYPE_LAZER = 75,
    TYPE_PIC = 76,
    TYPE_ARROW = 77,
    TYPE_EECONT = 78,
    TYPE_COUNT = 79,
};

// "ObjSetManExec": the tubes on its first frame, the hint voices in story 1 (data1 byte3 bit 0
// point A reached, bit 1 point B reached).
void ObjSetManExec(Task* task);
void ObjSetManForget(Task* task);
} // namespace stg22

extern SetObjList Stage22Objects;
// The stage's set-up record.
extern const StageFrame* const Stage22Frame;
extern void* Stage22SetBlock;
extern Task* ObjSetManTask;
// The three stage motions (ended by slot -1), filled from the data module by name.
extern StageMotionRecord Stage22Motions[4];
extern StageNamedMotions Stage22NamedMotions;

void Stage22Prolog();
void Stage22Init();
void Stage22Free();
// Every play frame: the gravity angles and face from GravityDir, and "ObjSetManExec" when missing.
void Stage22Exec(Task* task);

// One row of the data module's "uvcd_stg22" (count in "uvcdCount_stg22").
struct UvScrollEntry {
    KZS_OBJECT* object; // its model is animated
    const UvAnim* uv;
    s32 mode; // 0 animate by time, otherwise scroll by the phase's offset
};
static_assert(sizeof(UvScrollEntry) == 12);

// The 38 kill volumes: node position, angles x and y, scale x and z (y is 1).
enum : s32 { STAGE22_KILL_VOLUMES = 38 };
extern KZS_OBJECT Stage22KillVolumes[STAGE22_KILL_VOLUMES];
// The first kill volume that holds the point under the current gravity (row 5 only while gravity
// y > -0.9), or -1.
s32 Stage22KillVolumeAt(const KZS_VECTOR* p);

// The background task's private record (kept in its user word).
struct GravityShadeWork {
    KZS_VECTOR pos; // centre of player 1's first collision shape when last computed
    s32 face;       // shadow face 0..5
    KZS_ANGLE angA, angB;
    f32 floor; // floor coordinate along the gravity axis
};
static_assert(sizeof(GravityShadeWork) == 28);

// The shadow face of a gravity direction (the background task's own numbering: 1 x > 0.9,
// 0 x < -0.9, 3 y > 0.9, 2 y < -0.9, 5 z > 0.9, 4 z < -0.9, later tests overriding; else 0).
s32 Stage22ShadowFace(const KZS_VECTOR* g);
// The UV scroll phase of a background timer: (timer / 53) AND 3.
s32 Stage22UvPhase(u16 timer);
// The flip-book frame of the UV land at a frame: 0,1,2,3,4,4,3,2,1, each held two frames.
s32 Stage22FlipFrame(s32 frame);
// The flip-book land's texture list at a frame: a one-texture window onto entry
// Stage22FlipFrame(frame) of "texlist_landtx22_uv" (the chunk draw takes each material's own
// texture number, 0 here); no entry when the list is missing or shorter.
KZS_TEXTURE_LIST* Stage22FlipList(s32 frame);
// The brightness of blinking-panel piece k at a frame (a 152-frame cycle of four 38-frame phases).
f32 Stage22PanelBrightness(s32 frame, s32 piece);
// "BgExec" and its passes.
void Stage22BgExec(Task* task);
void Stage22BgDraw(Task* task);
void Stage22BgDraw2(Task* task);
void Stage22BgForget(Task* task);
GravityShadeWork* Stage22ShadeOf(const Task* task);
