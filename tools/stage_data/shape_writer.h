// Shapes of our own for the models, motions and texture lists the program looks up by export
// name. The prefix of a name says the form the program reads it in:
//   object_      a tree of chunk models (one node)      meshobject_  a tree of mesh models
//   mesh_        one mesh model                         texlist_     a texture list of one entry
//   motion_      a node motion (the root turns)         shape_       a shape motion (a swell)
//   model_       one chunk model
// and words in the name choose the shape and its colour: a ring ("ring", "torus"), a flat disc
// ("shadow", "disc", "plate", "water", ...), a flat sprite ("spark", "flash", "glow", "beam",
// ...) or else a box standing on its origin. An object_ name with the word "cl" between
// underscores names a collision model: it gets a land node whose collision model has the shape's
// bounds and no polygons (the land code reads such a node's model as a collision model). Each shape kind has a vertex count of its own, so a
// draw log tells them apart (the library joins a shape's quads into one strip: box 34 vertices,
// ring 286, disc 70, sprite 10).
//
// Every exported record is constant-initialised and points into a store of its own that the
// store's constructor fills when the module loads; the exports are weak, so a record written by
// hand under the same name replaces the shape, and since nothing at load time writes through
// the exported name, a replaced shape leaves the hand-made record untouched. No two names share
// a store (the program writes into the trees and lists it draws).
//
// A store has no destructor: the vertex arrays it points into have one owner per module
// (shapes_data.cpp). A destructor per store would register an exit handler for each of the
// module's thousand-odd names, and the C library keeps the blocks those handlers take after the
// module is unloaded: every load of the module took new ones.
#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kztexture.h"
#include "src/land.h"
#include "src/uvanim.h"
#include "tests/support/chunk_shapes.h"

enum class ShapeForm { Object, MeshObject, Mesh, TexList, Motion, ShapeMotion };
enum class ShapeKind { Box, Ring, Disc, Sprite };

// The kind and the colour (ARGB) a name asks for.
ShapeKind ShapeKindOf(const char* name);
uint32_t ShapeColourOf(const char* name);
// The quads of a kind in a colour.
std::vector<ShapeQuad> ShapeQuadsOf(ShapeKind kind, uint32_t argb);

// Every shape lies within this sphere about its model's centre.
constexpr float kShapeCentreY = 5.0f;
constexpr float kShapeRadius = 13.0f;
// Node entries of a shape's motions: the first animates, the others keep their nodes' own pose.
constexpr int kShapeMotionNodes = 64; // the player skeleton has 62 nodes, the walker 33
constexpr uint32_t kShapeMotionFrames = 60;
constexpr uint32_t kShapeMorphFrames = 30;

// The records one name's export points into.
struct ShapeStore {
    // The shape a name asks for, in its form.
    ShapeStore(const char* name, ShapeForm form);
    // Given quads in a form, the models' bounding sphere about (0, centreY, 0).
    ShapeStore(const std::vector<ShapeQuad>& quads, ShapeForm form, float centreY, float radius);
    ShapeStore(const ShapeStore&) = delete;
    ShapeStore& operator=(const ShapeStore&) = delete;

    KZS_CHUNK_MODEL chunkModel{};
    MeshShapeRecords mesh;
    KZS_TEXTURE_NAME entry{};
    void* nodes[kShapeMotionNodes][2]{}; // per node: key pointer, key count
    KZS_KEY_ANGLE3 turn[4]{};
    KZS_SHAPE_KEY morph[2]{};
    LandColliModel land = LandBoundsModel(0.0f, kShapeCentreY, 0.0f, kShapeRadius);
};
static_assert(std::is_trivially_destructible_v<ShapeStore>);

// Fills the store with quads in form (the models' sphere about (0, centreY, 0)); the texture
// list's one entry is named entryName. The one writer behind every shape export.
void ShapeWrite(ShapeStore* store, const std::vector<ShapeQuad>& quads, ShapeForm form, float centreY,
                float radius, const char* entryName);

// The module's records point only into the module's own image, as a data module's static records
// do: an array built as the module loads is copied into a store in the module's data segment.
// ShapeHold gives a copy of the bytes there (16-byte aligned), or null when the store is full (said
// once); MeshShapeRecordsHold points the records' attribute and display lists at such copies.
void* ShapeHold(const void* data, size_t bytes);
template <typename T> T* ShapeHold(const std::vector<T>& v) {
    return static_cast<T*>(ShapeHold(v.data(), v.size() * sizeof(T)));
}
void MeshShapeRecordsHold(MeshShapeRecords& d);

constexpr KZS_OBJECT ShapeNode(void* model) {
    return {0, model, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
}

// The exports (see the generated list of the names the program looks up).
#define ZEL_SHAPE_EXPORT __attribute__((weak, visibility("default"))) constinit
#define ZEL_SHAPE_STORE(n, form)                                                                        \
    namespace {                                                                                         \
    ShapeStore n##_shape(#n, ShapeForm::form);                                                          \
    }
#define ZEL_SHAPE_OBJECT(n)                                                                             \
    ZEL_SHAPE_STORE(n, Object)                                                                          \
    extern "C" {                                                                                        \
    ZEL_SHAPE_EXPORT KZS_OBJECT n = ShapeNode(&n##_shape.chunkModel);                                   \
    }
#define ZEL_SHAPE_LANDOBJECT(n)                                                                         \
    ZEL_SHAPE_STORE(n, Object)                                                                          \
    extern "C" {                                                                                        \
    ZEL_SHAPE_EXPORT KZS_OBJECT n = ShapeNode(&n##_shape.land);                                         \
    }
#define ZEL_SHAPE_MESHOBJECT(n)                                                                         \
    ZEL_SHAPE_STORE(n, MeshObject)                                                                      \
    extern "C" {                                                                                        \
    ZEL_SHAPE_EXPORT KZS_OBJECT n = ShapeNode(&n##_shape.mesh.model);                                   \
    }
#define ZEL_SHAPE_MESH(n)                                                                               \
    ZEL_SHAPE_STORE(n, Mesh)                                                                            \
    extern "C" {                                                                                        \
    ZEL_SHAPE_EXPORT KZS_MESH_MODEL n = {n##_shape.mesh.attrs, nullptr, &n##_shape.mesh.mesh, nullptr, 1, 0, \
                                         {0.0f, kShapeCentreY, 0.0f}, kShapeRadius};                   \
    }
#define ZEL_SHAPE_TEXLIST(n)                                                                            \
    ZEL_SHAPE_STORE(n, TexList)                                                                         \
    extern "C" {                                                                                        \
    ZEL_SHAPE_EXPORT KZS_TEXTURE_LIST n = {&n##_shape.entry, 1};                                        \
    }
#define ZEL_SHAPE_MOTION(n)                                                                             \
    ZEL_SHAPE_STORE(n, Motion)                                                                          \
    extern "C" {                                                                                        \
    ZEL_SHAPE_EXPORT KZS_MOTION n = {n##_shape.nodes, kShapeMotionFrames, 0x2, 1};                      \
    }
#define ZEL_SHAPE_SHAPE(n)                                                                              \
    ZEL_SHAPE_STORE(n, ShapeMotion)                                                                     \
    extern "C" {                                                                                        \
    ZEL_SHAPE_EXPORT KZS_MOTION n = {n##_shape.nodes, kShapeMorphFrames, 0x10, 1};                      \
    }

// A chunk model exported by itself ("model_" names): the model record is the export, so its word
// lists have fixed places the constant record can point at before the module's constructors fill
// them (sized for the largest shape kind, the ring).
constexpr int kShapeModelVertexWords = 1536;
constexpr int kShapeModelPolyWords = 512;
struct ShapeModelStore {
    explicit ShapeModelStore(const char* name);
    ShapeModelStore(const ShapeModelStore&) = delete;
    ShapeModelStore& operator=(const ShapeModelStore&) = delete;
    uint32_t vertexWords[kShapeModelVertexWords]{};
    uint16_t polyWords[kShapeModelPolyWords]{};
};
static_assert(std::is_trivially_destructible_v<ShapeModelStore>);
#define ZEL_SHAPE_MODEL(n)                                                                              \
    namespace {                                                                                         \
    ShapeModelStore n##_shape(#n);                                                                      \
    }                                                                                                   \
    extern "C" {                                                                                        \
    ZEL_SHAPE_EXPORT KZS_CHUNK_MODEL n = {n##_shape.vertexWords, n##_shape.polyWords,                   \
                                          {0.0f, kShapeCentreY, 0.0f}, kShapeRadius};                   \
    }

// A UV animation record ("..._uvcinfo" names): a scroll over a key set of no meshes. Our shapes'
// strips carry no texture coordinates, so there is nothing to move; the display that applies it
// runs its whole path (lookup, apply, cache report) and its model draws as before.
static constexpr s16 kShapeUvKeys[2] = {0, 1}; // meshes, keys (one per module file)
#define ZEL_SHAPE_UVCINFO(n)                                                                            \
    extern "C" {                                                                                        \
    ZEL_SHAPE_EXPORT UvAnim n = {UVANIM_SCROLL, 0x00010001u, 1, nullptr, kShapeUvKeys, nullptr, nullptr}; \
    }
