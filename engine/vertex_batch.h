// Vertex batches and vertex caches: the graphics library's attribute description turned into a
// vertex declaration, one immediate-mode batch buffer that strips are joined into with
// degenerate vertices, and caches that keep decoded display lists as static vertex buffers.
#pragma once
#include <cstdint>

namespace Orvex::RenderCore {
class VertexDeclaration;
class VertexBuffer;
} // namespace Orvex::RenderCore

// Attribute ids 9 (position), 10 (normal), 11-12 (colours), 13-20 (texture coordinates 0-7);
// arrays below are indexed by id - 9.
constexpr int32_t VertexAttrCount = 12;
// Input type per attribute: 0 absent, 1 direct, 2 8-bit index, 3 16-bit index.
extern int32_t VertexAttrInput[VertexAttrCount];
struct VertexAttrFormat {
    uint32_t word0;
    uint32_t id;
    uint32_t countCode; // position 0 two, 1 three; colour 0 RGB, 1 RGBA; texcoord 0 one, 1 two
    uint32_t compType;  // 3 signed 16-bit, 4 float, 5 RGBA8
    uint8_t fracBits;
};
extern VertexAttrFormat VertexAttrFormats[VertexAttrCount];
extern uint8_t VertexDeclDirty;
// Source arrays of indexed attributes: 0 position, 1 normal, 2 colour 0, 3 texture coordinate 0.
struct VertexAttrSource {
    const uint8_t* base;
    uint32_t stride;
    uint32_t count; // number of elements; indices at or above it are refused
};
extern VertexAttrSource VertexAttrSources[4];

// The one open batch. The graphics library fills code, count and start and writes vertices at
// base + cursor in the current declaration's layout.
struct VertexBatch {
    uint8_t* base;
    uint32_t code;
    uint32_t word2;
    uint32_t count;
    uint32_t start;
    uint32_t cursor;
    uint32_t joinOffset; // cursor of the last strip join
    uint32_t winding;    // 1: the last strip was reversed
};
static_assert(sizeof(VertexBatch) == 32, "VertexBatch is eight words");
extern VertexBatch VertexBatchCur;
extern uint32_t VertexBatchCapacity;
// Set when a batch would not fit the buffer: its vertices are dropped and it is not drawn.
extern uint8_t VertexBatchOverflow;
extern Orvex::RenderCore::VertexDeclaration* VertexDeclCurrent;
// The declaration VertexDeclUpdate last built from the description. Other draws make a preset
// current without touching the description, so a description left as it was is in force only
// while this is still the current one.
extern Orvex::RenderCore::VertexDeclaration* VertexDeclDescribed;
extern Orvex::RenderCore::VertexDeclaration* VertexDeclPresets[11];
// The display-list cache switch (on at start); the library clears it around changing geometry.
extern uint8_t kzDisplayListCacheOn;
// The model cache switch: nothing sets it.
extern uint8_t VertexModelCacheOn;
// Frame stamp given to cache entries when they are used (advanced once per frame).
extern uint32_t VertexCacheFrame;

// Batch buffer: made at start-up (size in bytes), freed at shutdown; reset once per frame.
bool VertexBatchBufferAlloc(uint32_t bytes);
void VertexBatchBufferFree();
void VertexBatchReset();
uint32_t VertexStride();
// Writes bytes at the cursor when they fit (false and the batch is dropped otherwise).
bool VertexBatchWrite(const void* data, uint32_t bytes);
// Writes count elements of bytesEach bytes, as count VertexBatchWrite calls would (one copy when
// all fit); true when all were written.
bool VertexBatchWriteRun(const void* data, uint32_t bytesEach, uint32_t count);

void VertexDeclPresetsInit();
void VertexDeclUpdate(int32_t unused = 0);
// Puts an attribute description in force for the vertices that follow: the declaration is
// built again when the description differs from the current one, when none is current, or when
// another declaration (a preset) was made current since it was built; then VertexDeclUpdate.
void VertexLayoutSelect(const int32_t input[VertexAttrCount], const VertexAttrFormat formats[VertexAttrCount]);
void VertexBatchStrip(int16_t n);
void VertexBatchDraw();
void TexCoordWrite(uint16_t index, float scale);
int32_t DisplayListDraw(const uint8_t* list, uint32_t size);
int32_t DisplayListCacheDraw(const uint8_t* list);
void VertexCacheStore(const void* key);
int32_t VertexCacheDraw(const void* key);
bool VertexCacheHasKey(const void* key);
void VertexCacheKeyAdd(const void* key);
void VertexCacheClear();

// One drawn batch kept in a cache.
struct BatchRecord {
    Orvex::RenderCore::VertexDeclaration* declaration = nullptr;
    int32_t primitive = 0;
    int32_t primitiveCount = 0;
    int32_t vertexCount = 0;
    int32_t stride = 0;
    uint8_t* data = nullptr;                           // private copy of the vertices, or null
    Orvex::RenderCore::VertexBuffer* buffer = nullptr; // static buffer made from it, or null
    ~BatchRecord();
};
void BatchRecordFlush(BatchRecord* record, bool draw);
// Number of entries in the display-list cache (tests).
int32_t DisplayListCacheCount();
