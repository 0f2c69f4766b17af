// Model trees and the drawing entry points of the graphics library: chunk models (vertex and
// polygon chunk lists transformed by the library) and mesh models (attribute arrays drawn by
// the renderer with a world matrix), the tree walk with its node flags and the sphere cull.
#pragma once
#include "src/Kzutil/kztypes.h"

// Node evaluation flags.
enum : u32 {
    KZOBJ_NO_TRANSLATE = 0x1,
    KZOBJ_NO_ROTATE = 0x2,
    KZOBJ_NO_SCALE = 0x4,
    KZOBJ_HIDE = 0x8, // the node's model is not drawn (children still are)
    KZOBJ_SKIP_CHILDREN = 0x10,
    KZOBJ_ROTATE_YXZ = 0x20,
    KZOBJ_CULL_CHILDREN = 0x100, // children only when the callback returned 0 (chunk walk)
    KZOBJ_QUATERNION = 0x400,
    KZOBJ_SAVE_MATRIX = 0x800,
    KZOBJ_USE_SAVED_ROTATION = 0x1000,
};

// A node of a model tree. Chunk-model files hold 52-byte nodes (no quatW); mesh-model nodes
// carry quatW.
struct KZS_OBJECT {
    u32 evalFlags;
    void* model; // KZS_CHUNK_MODEL or KZS_MESH_MODEL, by the entry point used
    f32 pos[3];
    KZS_ANGLE ang[3]; // with KZOBJ_QUATERNION: the floats x, y, z of a quaternion
    f32 scale[3];
    KZS_OBJECT* child;
    KZS_OBJECT* sibling;
    f32 quatW;
};
static_assert(sizeof(KZS_OBJECT) == 56);
static_assert(__builtin_offsetof(KZS_OBJECT, child) == 44);
static_assert(__builtin_offsetof(KZS_OBJECT, sibling) == 48);
enum { KZS_OBJECT_CHUNK_SIZE = 52 };

struct KZS_CHUNK_MODEL {
    void* vertexChunks;  // u32 words
    void* polygonChunks; // u16 words
    f32 center[3];
    f32 radius; // 0: never culled
};
static_assert(sizeof(KZS_CHUNK_MODEL) == 24);

// One vertex attribute array of a mesh model; a kind of 255 ends the list.
struct KZS_MESH_ATTR {
    u8 kind; // 1 position, 2 normal, 3-4 colours, 5-12 texture coordinates 0-7
    u8 elementSize;
    u16 elementCount;
    u32 format;
    void* data;
    u32 dataSize;
};
static_assert(sizeof(KZS_MESH_ATTR) == 16);

struct KZS_MESH_PARAM {
    u8 type;
    u8 pad[3];
    u32 value;
};
static_assert(sizeof(KZS_MESH_PARAM) == 8);

struct KZS_MESH {
    KZS_MESH_PARAM* params;
    s32 paramCount;
    void* primitives; // display-list bytes (big-endian, kept in console order)
    s32 primitiveSize;
};
static_assert(sizeof(KZS_MESH) == 16);

struct KZS_MESH_MODEL {
    KZS_MESH_ATTR* vertexAttribs;
    void* extra;
    KZS_MESH* opaqueMeshes;
    KZS_MESH* translucentMeshes;
    u16 opaqueCount;
    u16 translucentCount;
    f32 center[3];
    f32 radius;
};
static_assert(sizeof(KZS_MESH_MODEL) == 36);
static_assert(__builtin_offsetof(KZS_MESH_MODEL, opaqueCount) == 16);

enum { KZ_DEFERRED_MESH_MAX = 10 };
struct KzDeferredMeshEntry {
    KZS_MESH_MODEL* model;
    f32 world[16]; // renderer form of the node's matrix
    f32 envMatrix[16];
};
struct KzDeferredMeshListRec {
    KzDeferredMeshEntry entries[KZ_DEFERRED_MESH_MAX];
    s32 count;
};
extern KzDeferredMeshListRec KzDeferredMeshList;

// Raised by kzDrawModel for the length of its draw.
extern u8 KzDrawingModel;

typedef s32 (*KzNodeCallback)(void* model);

// A flag-0x400 node's quaternion: x, y, z from its angle words and w from its last word. Nodes of
// chunk-model files are 52 bytes and hold no w: a node whose w word lies past its file image or
// data module segment gives 0 (with a line), and the caller leaves the node unturned.
s32 kzNodeQuaternion(const KZS_OBJECT* node, KZS_VECTOR* q, f32* w);
// Whether a tree walk may read node, named by the record at holder (the node before it in its
// chain, or its parent; null for the tree's root): it lies on a word boundary with its
// KZS_OBJECT_CHUNK_SIZE bytes where holder may lead (ConvertRoomHeld: a node of a file image or
// the data module leads only into the images). A refusal is logged naming who; null quietly.
bool kzTreeNodeHeld(const void* holder, const KZS_OBJECT* node, const char* who);
// The model of node where the node may lead it, size bytes whole there and on a word boundary;
// null otherwise (logged naming who) or when the node has none.
void* kzNodeModelHeld(const KZS_OBJECT* node, u32 size, const char* who);

s32 kzDrawModel(KZS_CHUNK_MODEL* model);
s32 kzDrawModelNode(KZS_CHUNK_MODEL* model);
// Nonzero when culled, 0 when drawn.
s32 kzDrawModelIfVisible(KZS_CHUNK_MODEL* model);
void kzDrawObject(KZS_OBJECT* object);
void kzDrawObjectCallback(KZS_OBJECT* object, KzNodeCallback callback);
// Draws the program's one built-in object tree.
void kzDrawBuiltinObject();
// Nonzero when culled, else the mesh draw's value.
s32 kzDrawMeshModel(KZS_MESH_MODEL* model);
s32 kzDrawMeshObject(KZS_OBJECT* object);
void kzSetDrawMatrices();
// 1 when the sphere (center, radius) at the current matrix lies outside the view, else 0.
s32 kzSphereOutside(const KZS_CHUNK_MODEL* model);
// The same test for a sphere whose centre is already in view space: 1 when it lies beyond the
// near or far distance or past an edge of the screen, else 0.
s32 kzViewSphereOutside(const KZS_VECTOR* viewPoint, f32 radius);
s32 kzMeshSphereOutside(const KZS_MESH_MODEL* model);
// The chunk node callback of kzDrawObject.
s32 kzChunkNodeDraw(void* model);
// Adds a mesh node's model to the deferred list; flushes at ten. Used by the motion walks too.
s32 kzDeferredMeshAdd(void* model);
// Draws and empties the deferred list; 0 when it was empty.
s32 kzDeferredMeshFlush();
