// The Pemu's look: the garden's chunk-model walker with its colour modes and material helpers,
// the body built from the data module's shape rows and morphed by axes and growth, the palettes,
// the motion pass with its attach points and vertex springs, the body drawing and the garden's
// ground-shadow task.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct PemuWork;

// ---- Chunk models, colour modes and materials ----
extern s32 AlColourModeOn;
extern u32 AlColourModeFlags; // 1 no model textures, 2 shine, 4 environment, 8 table colour
extern u32 AlColourModeColour; // ARGB
extern f32 AlAlphaOffset;
extern s32 AlAlphaNegative;
extern s32 AlTranslucent;
extern const u32 AlColourTable[14];    // index 1..13
extern const u32 AlBodyColourTable[14]; // colour byte 0..13, as stored in a material chunk

s32 AlChunkModelDraw(KZS_CHUNK_MODEL* model);
s32 AlChunkModelDrawPlain(KZS_CHUNK_MODEL* model);
s32 AlChunkModelDrawMode(KZS_CHUNK_MODEL* model, s32 mode);
// A node's own translation, rotation (angles or quaternion) and scale applied to the current matrix,
// each unless its evaluation flags leave it out.
void AlNodeTransform(const KZS_OBJECT* node);
void AlChunkObjectDraw(KZS_OBJECT* object);
void AlChunkObjectDrawTop(KZS_OBJECT* object);
void AlChunkObjectDrawTopMode(s32 mode, KZS_OBJECT* object);
void AlChunkDrawStateReset();
// Sets the colour mode of a look for the model; false (the mode off) when a shining mode's body
// list is missing and the model is not to be drawn.
bool AlColourModeSet(KZS_CHUNK_MODEL* model, s32 mode);
void AlColourModeOff();
void AlColourModeFromLook(s32 colour2, s32 colour, s32 colourFlag2, s32 colourFlag, KZS_CHUNK_MODEL* model);
void AlTextureBindByIndex(s32 index, s32 addressU, s32 addressV);
s32 AlFirstTextureId(const KZS_CHUNK_MODEL* model);
// The strip-reference chunk: header (type 5), a zero word, then the 32-bit address of another
// strip list (bytes 4..7 when it opens a list), drawn in its place from the referring model's
// vertices. The ghost bodies' lists open with one, aimed at the creature's own body strips.
enum : u32 { AL_CHUNK_STRIP_REF = 5, AL_CHUNK_STRIP_REF_WORDS = 4 };
// The strip list that the drawing in progress aimed its strip references at (the ghost body at the
// creature's own strips), null otherwise: a reference leading anywhere else is left unread.
extern const void* AlStripRefTarget;
// 16-bit words of one strip-list chunk as the copying walkers count it (0: the end chunk; -1: a
// chunk of a type that has no size, logged).
s32 AlChunkWords(const u16* chunk);
void AlMaterialColourSet(Task* task, s32 colour);
void AlMaterialSetup(Task* task);
// The texture list drawing selects ("AL_BODY", "AL_EYE", "AL_MOUTH", "AL_jewel",
// "AL_MINI_PARTS_TEX"); null when the garden has no such list.
KZS_TEXTURE_LIST* AlTexList(const char* name);
// Makes the garden's list of that name current when it is there and holds a texture
// (TexListSetIfLoaded), and answers whether it did: a list the area did not load, or whose archive
// failed, is left out and the current list kept, and what would draw with it draws nothing (the
// archive load has said so once).
bool AlTexListSet(const char* name);

// ---- The body ----
enum : s32 { PEMU_NODE_COUNT = 40, PEMU_SHAPE_RECORDS = 20 };

struct PemuShapeRecord {
    f32 uBase, uSlope, vBase, vSlope, one, half;
    f32 threshold, base, slope;
    f32 centre[3];
};
static_assert(sizeof(PemuShapeRecord) == 48);
extern PemuShapeRecord PemuShapeTable[PEMU_SHAPE_RECORDS];

// A node's private model: the source head with radius 0 and its own lists and vertex arrays.
struct PemuModel {
    KZS_CHUNK_MODEL head;
    s16 texIds[4];
    u32 stripWords;
    u16 vertexCount;
    u16 pad;
    f32* liveVertices; // 6 floats per vertex (position, normal) in the vertex list copy
    f32* positions;    // 3 per vertex
    f32* normals;      // 3 per vertex (rest normals)
    f32* springs;      // 6 per vertex: state x, y, z, follow, stiffness, damping
};

struct PemuNode {
    KZS_OBJECT object; // model points at the PemuModel (its head first)
    PemuNode* parent;
    KZS_VECTOR offset;
    KZS_VECTOR rest;
    KZS_OBJECT* part;       // the animal part drawn in place of the model
    KZS_OBJECT* attached;   // the attached object
    KZS_TEXTURE_LIST* attachedTex;
    f32 attachedScale;
    s32 attachedGrow;
    s32 attachedOffsetOn;
    KZS_VECTOR attachedOffset;
    KZS_ANGLE attachedAngles[3];
    KZS_MATRIX* matrix;
    PemuShapeRecord* shape;
};

inline PemuModel* PemuNodeModel(const PemuNode* node) {
    return static_cast<PemuModel*>(node->object.model);
}
inline PemuNode* PemuNodeChild(const PemuNode* node) {
    return reinterpret_cast<PemuNode*>(node->object.child);
}
inline PemuNode* PemuNodeSibling(const PemuNode* node) {
    return reinterpret_cast<PemuNode*>(node->object.sibling);
}

// The body's part of PemuWork (its body block).
struct PemuBody {
    PemuNode* root;
    PemuNode* nodes[PEMU_NODE_COUNT];
    KZS_OBJECT** lists[3]; // 6 x 40 source nodes each: own row, hero row, dark row
    u16* palette;          // 48 colours, 5-6-5
};
static_assert(sizeof(PemuBody) == 180);

struct PemuHeldItem {
    KZS_OBJECT* object;
    KZS_TEXTURE_LIST* tex;
    f32 scale;
    f32 growing;
};

// The look's part of PemuWork (its look block): attach points, palette slot, held items and
// the face's drawing values.
struct PemuLook {
    KZS_VECTOR footPoint[2];
    KZS_VECTOR headUp;
    KZS_VECTOR headPoint;
    KZS_VECTOR sidePoint[2];
    KZS_VECTOR sideDir[2];
    KZS_VECTOR frontPoint;
    KZS_VECTOR frontDir;
    KZS_VECTOR ballAnchor;
    s32 bobAngle;
    u8 paletteSlot;
    u8 pad[3];
    PemuHeldItem held[2];
    s16 tiltX; // body tilt angle
    s16 pad2;
};
static_assert(sizeof(PemuLook) <= 240);

PemuBody* PemuBodyOf(Task* task);
PemuLook* PemuLookOf(Task* task);

s32 PemuShapeBuild(Task* task);
void PemuShapeFree(Task* task);
s32 PemuShapeChangeKind(s32 kind, Task* task);
void PemuShapeStep(Task* task);
void PemuMorph(Task* task);
void PemuNodeTreeFree(PemuNode* node);
void PemuShapeVerticesReset(Task* task);
void PemuShapeSpringParams(Task* task);
void PemuNodeMatricesRest(Task* task);

// ---- Palettes ----
enum : s32 { PEMU_PALETTES = 39, PEMU_PALETTE_COLOURS = 48 };
extern u8 PemuPaletteTable[PEMU_PALETTES][PEMU_PALETTE_COLOURS][4]; // blue, green, red, alpha
extern const char* const PemuPaletteFiles[PEMU_PALETTES];
void PemuPalettesLoad();
s32 PemuPaletteBlockAlloc(Task* task);
void PemuPaletteCompute(const void* slot, Task* task, s32 paletteSlot);
// A mixed colour channel truncated to a byte: the axes, growth and alignment a creature's colours
// are mixed by come from its save, so a mix outside 0..255 keeps to the byte's ends and one that
// is not a number gives 0.
u8 PemuColourByte(f32 value);
void PemuPaletteBind(Task* task, s32 paletteSlot);
// The group's first palette slot of a kind (-1: the kind has no palette).
s32 PemuPaletteGroup(s32 kind);

// ---- Motion pass ----
struct PemuMotionNode {
    const void* positionKeys; // {frame u32, x, y, z}
    const void* rotationKeys; // {frame u16, angles 3 x s16}
    u32 positionCount;
    u32 rotationCount;
};
static_assert(sizeof(PemuMotionNode) == 16);
void PemuMotionFrameBegin(Task* task);
void PemuNodeMotionApply(PemuNode* node);
void PemuMotionPass(Task* task);
// Garden object trees posed by a library motion: through the garden walker, through the
// library's chunk drawer, by two motions blended by weight, and after a colour mode set from the
// tree's (or its first child's) model.
struct KZS_MOTION;
struct KZS_MOTION_LINK;
void AlObjectMotionDraw(KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame);
void AlObjectMotionDrawStd(KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame);
void AlObjectMotionBlendDraw(const KZS_MOTION_LINK* pair, KZS_OBJECT* object, f32 weight);
void AlObjectMotionDrawMode(s32 mode, KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame);
// The angle evaluator of the library's walker used by AlObjectMotionDrawStd: the keys around the
// frame, each angle interpolated the short way.
s32 AlAngleKeyLerp(void* out);
// The posed transform of a node at the current motion frame (for tests and drawing).
void PemuNodePose(const PemuNode* node, f32* position, KZS_ANGLE* angles);

// ---- Drawing and shadows ----
extern u16 PemuNodeIndex;
void PemuBodyDraw(Task* task);
void PemuNodeTreeDraw(Task* task, PemuNode* node);
// The garden's visibility test for the current camera; stores the camera distance in the task's
// registry entry.
s32 AlObjVisible(Task* task, f32 radius, f32 halfHeight, f32 lift);

struct RenderTexRec;
struct ShadowEntry {
    f32 x, z, radius;
};
enum : s32 { SHADOW_MAX = 64 };
extern Task* ShadowTexTask;
Task* ShadowTexTaskCreate();
void ShadowAdd(const KZS_VECTOR* point, f32 radius);
s32 ShadowTexCount();

// ---- Face ----
// The face's state (kept in the work record's spare room).
struct PemuFace {
    s32 eyeTimer; // -1 until changed
    s16 eyeRow, eyeIndex, eyeDefault, pad;
    s32 mouthTimer;
    s16 mouthIndex, mouthDefault;
    f32 eyeOffset[2];
    f32 one[2];
    PemuNode* eyeA;
    PemuNode* eyeB;
    PemuNode* mouth;
    s32 blinkPhase; // 0 opening, 1 closing, 2 waiting, 3 held
    s32 blinkWait, blinkValue, blinkHold;
    s32 pitch, pitchTarget, roll, rollTarget;
};
static_assert(sizeof(PemuFace) <= 128);
PemuFace* PemuFaceOf(Task* task);
void PemuFaceInit(Task* task);
void PemuFaceStep(Task* task);
void PemuEyeSet(s32 timer, s32 index, Task* task);
void PemuMouthSet(s32 timer, Task* task, s32 index);
// The eyes or the mouth a behaviour shows until it changes them (no timer).
inline void PemuEyes(Task* task, s32 index) {
    PemuEyeSet(-1, index, task);
}
inline void PemuMouth(Task* task, s32 index) {
    PemuMouthSet(-1, task, index);
}
void PemuMouthDefault(Task* task);
// Points every type-8 texture chunk of the model at texture id (keeping the word's top bits);
// idSlots (four, or null) remember the old ids in their negative entries.
void ChunkModelTexSet(KZS_CHUNK_MODEL* model, s32 id, s16* idSlots);

// ---- Emotion ball ----
struct PemuBall {
    s16 state; // the running emotion state 0..5
    u16 markPhase;
    s16 iconKind; // 10: no mark
    u16 markCount;
    u16 ballPhase;
    u16 ballFrame;
    u16 frameIndex;
    u16 stepCount;
    s32 pulseAngle;
    s32 rollAngle;
    u32 ballColour; // ARGB
    f32 markOffsetX, markHeight, markOffsetZ;
    KZS_VECTOR markPos, markVel;
    f32 markScale[2];
    f32 ballOffset[3];
    KZS_VECTOR ballPos, ballVel;
    f32 ballScale[2];
};
static_assert(sizeof(PemuBall) <= 256);
PemuBall* PemuBallOf(Task* task);
void PemuBallColourInit(Task* task);
void PemuEmoteInit(Task* task);
void PemuEmoteStep(Task* task);
void PemuEmoteBallReset(Task* task);
void PemuEmoteBallFollow(Task* task);
// The jewel model of a jewel kind (null for 0, 16, 27..31 and out-of-range kinds).
KZS_OBJECT* PemuJewelObject(s32 kind);
// Draws the mark and the ball (work flag 0x100000) as camera-facing quads of "AL_ICON".
void PemuEmoteBallDraw(Task* task);
// The "AL_ICON" entry of a hero kind's ball seen at an angle of degrees (0..180) to its head.
s32 PemuBallViewTexture(s32 degrees);

// ---- Copies of object trees and scrolled texture coordinates ----
// Words of a vertex list up to and including its end chunk, walked chunk by chunk within the
// list's room; 0 when it does not end there. The list of a model is read only where the model may
// lead (kzChunkModelListHeld): 0 for one a file's or the data module's model names elsewhere.
u32 VertexListWords(const u32* list, const KZS_CHUNK_MODEL* model = nullptr);
// A strip list copied into a new zeroed buffer with room to spare; null when it cannot be walked
// (or model, which names it, may not name it).
u16* StripListCopy(const u16* list, u32* wordsOut, const KZS_CHUNK_MODEL* model = nullptr);
// Deep copy of a chunk-model tree with private model records; null when a copy failed.
KZS_OBJECT* AlObjectClone(const KZS_OBJECT* object);
void AlObjectFree(KZS_OBJECT* copy);

struct AlUvScroll {
    KZS_OBJECT* source;
    KZS_OBJECT* copy;
    f32 uOffset, vOffset;
    f32 uSpeed, vSpeed;
};
static_assert(sizeof(AlUvScroll) == 24);
// A mesh-type tree packed with its texture coordinates into one block headed by the record.
AlUvScroll* AlUvScrollCreate(KZS_OBJECT* object, f32 uSpeed, f32 vSpeed);
void AlUvScrollStep(AlUvScroll* scroll);     // chunk models: the root model's strips
void AlUvScrollStepMesh(AlUvScroll* scroll); // mesh models: the root model's coordinate arrays

// ---- Water surfaces ----
struct WaterSurfaceRecord {
    KZS_OBJECT* object; // null ends a list
    KZS_TEXTURE_LIST* textureList;
    s32 first, count;
    f32 phase, current, speed;
    s32 scroll;
    f32 uSpeed, vSpeed;
};
static_assert(sizeof(WaterSurfaceRecord) == 40);
enum : s32 { RACE_WATER_COUNT = 12 };
extern WaterSurfaceRecord RaceWaterList[RACE_WATER_COUNT + 1];
void WaterManagersCreate(WaterSurfaceRecord* list);
// The race's water surfaces, drawn with the water list the race loaded for its land.
void CnkWaterManagersCreate(KZS_TEXTURE_LIST* water);

// ---- Animal parts and attached objects ----
enum : s32 { PEMU_PART_POSITIONS = 8, PEMU_PART_ROWS = 21, PEMU_PART_OBJECTS = 13 };
struct PemuAttachSpec {
    KZS_OBJECT* object;
    KZS_TEXTURE_LIST* textureList;
    f32 offsetX, offsetY, offsetZ;
    s32 angleX, angleY, angleZ;
};
static_assert(sizeof(PemuAttachSpec) == 32);
// Whether an animal row has a part object (children's table when child is set), and its model from
// the data module (null when the row has none or the module lacks it).
bool PemuPartPresent(s32 child, s32 row, s32 object);
KZS_OBJECT* PemuPartObject(s32 child, s32 row, s32 object);
void PemuPartSet(Task* task, s32 position, s32 row);
void PemuPartsClearAll(Task* task);
void PemuPartsRebuild(Task* task);
void PemuPartMotionSet(Task* task, KZS_OBJECT* object, s32 node);
void PemuNodeAttach(Task* task, const PemuAttachSpec* spec, s32 node);
void PemuNodeAttachReleaseAll(Task* task);
void PemuNodeAttachClearAll(Task* task);

// ---- Flower ring and scribbles ----
// Number of scribbles alive (at most 100 for a new scribbling behaviour).
extern s32 RakugakiCount;
// A ring of ten flowers planted around the creature while its flowerKeep flag is renewed each
// step; the spawner is a child of the creature (null when it cannot be made).
Task* PemuFlowerRingCreate(Task* task);
// A scribble of picture kind 0..15 lying on the ground under point; null (and nothing counted)
// when its task cannot be made.
Task* RakugakiCreate(const KZS_VECTOR* point, s32 pictureKind, KZS_ANGLE yaw);
// The scribbling behaviour (1 when done), its choice as a behaviour candidate (1 when it was set,
// with its picture kind in bhvWord) and the picture kind from the memory of the characters.
s32 PemuScribbleRoutine(Task* task);
s32 PemuScribbleChoose(Task* task);
s32 PemuScribbleKindByMemory(Task* task);
