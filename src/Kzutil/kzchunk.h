// Chunk model lists: the vertex chunk list loads vertices into the shared work buffer, the
// polygon chunk list sets textures, materials and blending and draws triangle strips that
// index into it, through the port's immediate-mode vertex batch and vertex cache.
#pragma once
#include "src/Kzutil/kztypes.h"

struct KZS_CHUNK_MODEL;
struct KZS_TEXTURE_SURFACE;

// One entry of the vertex work buffer.
struct KzWorkVertex {
    f32 pos[3];
    f32 nrm[3];
    u32 colour; // ARGB
    u32 spare;
};
static_assert(sizeof(KzWorkVertex) == 32);
enum { KZ_WORK_VERTICES = 8192, KZ_CHUNK_CACHE_SLOTS = 125 };
extern KzWorkVertex* KzVertexWork;

// Vertex attribute ids of the port's layouts.
enum : s32 { KZ_ATTR_POS = 9, KZ_ATTR_NRM = 10, KZ_ATTR_COL = 11, KZ_ATTR_UV0 = 13 };

// The port routines the chunk and mesh drawers call (batch, cache, declaration, display
// lists). The render glue installs the real ones; null members do nothing.
struct KzPortDraw {
    void (*layoutSet)(const s32* attrIds, s32 count);    // vertex layout for the strips
    void (*batchStrip)(s32 n);                           // VertexBatchStrip
    void (*batchAppend)(const f32* values, s32 count);   // vertex data at the batch cursor
    // Several vertices of perVertex floats, as batchAppend once for each (null: batchAppend is).
    void (*batchAppendRun)(const f32* values, s32 perVertex, s32 vertices);
    void (*batchDraw)();                                 // VertexBatchDraw
    s32 (*cacheDraw)(const void* key);                   // VertexCacheDraw
    void (*cacheStore)(const void* key);                 // VertexCacheStore
    s32 (*cacheTransformHas)(const void* model);         // model in the CPU-transform set
    void (*cacheDrawEnded)();                            // kzDrawModel's end of draw
    void (*declUpdate)();                                // VertexDeclUpdate
    s32 (*displayListDraw)(const void* prims, s32 size); // DisplayListDraw
    void (*attribSourceSet)(s32 kind, const void* data, s32 elementSize, s32 count);
    void (*attribLayoutSet)(s32 attr, s32 id, s32 countClass, s32 compType, s32 byte);
    void (*attribIndexCodes)(u32 codes); // index codes of the primitive lists
    void (*textureBind)(KZS_TEXTURE_SURFACE* surface, s32 stage, s32 addrU, s32 addrV, s32 palette);
};
extern KzPortDraw KzPort;

// Walk state (game code writes some of it).
extern u32 KzChunkBlendBits;
extern u32 KzChunkLastStripFlags;
extern u32 KzChunkStateDirty;
extern KZS_TEXTURE_SURFACE* KzChunkSurfaceInfo;
extern u32 KzVertexColourFlags;
extern u8 KzForceBlend;
extern u8 KzForceDestThree;
// The chunk drawer's alternative pixel path: while non-zero, environment-mapped type-64 strips
// draw with pixel constant 0 set to 3 (game code sets it around single draws).
extern u8 ChunkPixelModeFlag;
extern s32 KzRenderTargetMode;
extern const u16* KzChunkCache[KZ_CHUNK_CACHE_SLOTS];
extern s32 KzChunkCacheOutstanding;
// Environment texture matrix (renderer form) and the stored texture matrices of the layers.
extern f32 KzEnvMatrix[16];
// The lighting step's hook while DrawCtrlFlags 0x80000 is set is the mesh drawer's per-channel
// hook, KzMeshHooks.channel (kzmesh.h): one routine serves both model kinds.

// One vertex chunk of a chunk model's vertex list, as the draw reads it.
struct KzVertexChunk {
    u32 type;            // 35 position and colour; 41 and 42 position and normal (42 with a
                         // colour); 44 weighted position and normal
    u32 mode;            // header bits 8-14 (a weighted chunk's first or further pass)
    u32 offset;          // first work vertex it fills
    u32 count;           // vertices
    u32 per;             // words a vertex: 4 for type 35, 6 for 41, 7 for 42 and 44
    const u32* vertices; // the first vertex
};
enum KzVertexChunkStep : s32 {
    KZ_VCHUNK_END,   // the end marker (type 255)
    KZ_VCHUNK_STOP,  // the list or the chunk runs past its image: nothing further is read
    KZ_VCHUNK_SKIP,  // not a vertex chunk, or fewer vertices than it says: the next one follows
    KZ_VCHUNK_READY, // *out holds the chunk
};
// Words from the vertex list w to the end of its file image or data module segment;
// 0xFFFFFFFF for a list the program made itself.
u32 kzVertexListRoom(const u32* w);
// Reads the chunk at word *i of the vertex list w (room words long, kzVertexListRoom's) and
// moves *i past it. A list or chunk that runs past its room and a chunk that holds fewer
// vertices than it says are logged, naming who.
KzVertexChunkStep kzVertexChunkNext(const u32* w, u32 room, u32* i, KzVertexChunk* out, const char* who);
// The first vertex chunk of the vertex list w, read within its room as kzVertexChunkNext reads
// it; 1 with *out set, 0 when the list ends or stops before one.
s32 kzFirstVertexChunk(const u32* w, KzVertexChunk* out, const char* who);
// The same for a chunk model's vertex list, read only where the model may name it
// (kzModelVertexListRoom): a file's or the data module's model whose list lies outside every
// image gives none.
s32 kzModelFirstVertexChunk(const KZS_CHUNK_MODEL* model, KzVertexChunk* out, const char* who);

// Allocates the vertex work buffer (game start-up); 1 on success.
s32 kzChunkWorkInit();
// Resets the walk state before a chunk-model draw.
void kzChunkStateReset();
s32 kzDrawChunkLists(KZS_CHUNK_MODEL* model);
// Whether the list a chunk model names may be walked: a model of a file image or the data module
// names lists only within images (ConvertRoomHeld); null is refused quietly.
bool kzChunkModelListHeld(const KZS_CHUNK_MODEL* model, const void* list);
// The room of a chunk model's vertex list (kzVertexListRoom) and polygon list (kzPolyChunkRoom),
// 0 for a null model or a list the model may not name (kzChunkModelListHeld).
u32 kzModelVertexListRoom(const KZS_CHUNK_MODEL* model);
// *to := *from, a chunk model copied into a record of the program's: the copy keeps each list only
// where from may name it (kzChunkModelListHeld), else that list is null.
void kzChunkModelCopy(KZS_CHUNK_MODEL* to, const KZS_CHUNK_MODEL* from);
u32 kzModelPolyListRoom(const KZS_CHUNK_MODEL* model);
// The chunk model of a node, or null: read only where the node's record may lead (ConvertRoomHeld:
// a node of a file image or the data module names a model only within the images; logged, who).
struct KZS_OBJECT;
KZS_CHUNK_MODEL* kzNodeChunkModel(const KZS_OBJECT* node, const char* who);
void kzSetTextureStage(s32 entry, s32 addrV, s32 addrU, s32 stage);
void kzSetTextureStagePacked(u32 packed);
// Lighting channels for strip flags (chunk and mesh drawers share the built-in set-up).
void kzChunkLightingSetup(u32 sflags);
// The same set-up for a walker that knows its strip's vertices itself: lit or not, and coloured by
// the vertices or by the material (the built-in set-up takes both from the vertex chunks it read).
void kzChunkLightingSetupAs(u32 sflags, s32 lit, s32 vertexColour);
void kzChunkStripState(u32 sflags);
