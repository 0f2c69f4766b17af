// Vertex batches and vertex caches over the render device. Every write into the batch buffer is
// checked against its size: a batch that would overrun it is dropped, never written past.
#include "engine/vertex_batch.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>
#include "engine/log.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"

using namespace Orvex::RenderCore;

int32_t VertexAttrInput[VertexAttrCount];
VertexAttrFormat VertexAttrFormats[VertexAttrCount];
uint8_t VertexDeclDirty = 0;
VertexAttrSource VertexAttrSources[4];
VertexBatch VertexBatchCur;
uint32_t VertexBatchCapacity = 0;
uint8_t VertexBatchOverflow = 0;
VertexDeclaration* VertexDeclCurrent = nullptr;
VertexDeclaration* VertexDeclDescribed = nullptr;
VertexDeclaration* VertexDeclPresets[11];
uint8_t kzDisplayListCacheOn = 1;
uint8_t VertexModelCacheOn = 0;
uint32_t VertexCacheFrame = 0;

namespace {
struct CacheEntry {
    std::vector<BatchRecord*> records;
    uint32_t stamp = 0;
};
std::unordered_map<const void*, CacheEntry> g_listCache;
std::unordered_map<const void*, CacheEntry> g_modelCache;
std::set<const void*> g_modelKeys;
} // namespace

BatchRecord::~BatchRecord() {
    delete[] data;
    delete buffer;
}

static RenderDevice* Dev() {
    return ShaderRenderDevice ? ShaderRenderDevice : CurrentRenderDevice();
}

bool VertexBatchBufferAlloc(uint32_t bytes) {
    VertexBatchBufferFree();
    VertexBatchCur.base = (uint8_t*)std::calloc(1, bytes);
    VertexBatchCapacity = VertexBatchCur.base ? bytes : 0;
    VertexBatchReset();
    return VertexBatchCur.base != nullptr;
}

void VertexBatchBufferFree() {
    std::free(VertexBatchCur.base);
    VertexBatchCur.base = nullptr;
    VertexBatchCapacity = 0;
    VertexBatchReset();
}

void VertexBatchReset() {
    uint8_t* base = VertexBatchCur.base;
    VertexBatchCur = VertexBatch{};
    VertexBatchCur.base = base;
    VertexBatchOverflow = 0;
}

uint32_t VertexStride() {
    return VertexDeclCurrent ? (uint32_t)VertexDeclCurrent->Stride() : 0;
}

// The bytes fit between the cursor and the buffer's end.
static bool Fits(uint64_t bytes) {
    return VertexBatchCur.base && VertexBatchCur.cursor <= VertexBatchCapacity &&
           bytes <= VertexBatchCapacity - VertexBatchCur.cursor;
}

static bool Room(uint32_t bytes) {
    if (!Fits(bytes)) {
        // Said once a second at most: a frame that overfills the buffer drops batch after batch.
        if (!VertexBatchOverflow)
            EngineLogRefusal(LOG_WARNING_2, "render", "vertex batch", "vertex batch buffer full; batch dropped");
        VertexBatchOverflow = 1;
        return false;
    }
    return true;
}

bool VertexBatchWrite(const void* data, uint32_t bytes) {
    if (VertexBatchOverflow || !Room(bytes)) return false;
    std::memcpy(VertexBatchCur.base + VertexBatchCur.cursor, data, bytes);
    VertexBatchCur.cursor += bytes;
    return true;
}

bool VertexBatchWriteRun(const void* data, uint32_t bytesEach, uint32_t count) {
    const uint64_t total = (uint64_t)bytesEach * count;
    if (!VertexBatchOverflow && Fits(total)) {
        std::memcpy(VertexBatchCur.base + VertexBatchCur.cursor, data, (size_t)total);
        VertexBatchCur.cursor += (uint32_t)total;
        return true;
    }
    // Not all fit: element by element, so that those that fit are written as before.
    const uint8_t* p = (const uint8_t*)data;
    bool all = true;
    for (uint32_t i = 0; i < count; ++i, p += bytesEach)
        all = VertexBatchWrite(p, bytesEach) && all;
    return all;
}

// ---------------------------------------------------------------------------------------------
// Declarations.

static VertexDeclaration* BuildFromDescription() {
    // Without a device there is no declaration to make (and none is remembered): not built.
    RenderDevice* dev = Dev();
    if (!dev) return nullptr;
    VertexElement list[VertexAttrCount + 1];
    int32_t n = 0, offset = 0;
    for (int32_t i = 0; i < VertexAttrCount; ++i) {
        if (!VertexAttrInput[i]) continue;
        int32_t id = 9 + i;
        uint32_t cc = VertexAttrFormats[i].countCode;
        VertexElement e{0, offset, ETYPE_FLOAT1, 0, USAGE_POSITION, 0};
        if (id == 9)
            e.type = cc == 1 ? ETYPE_FLOAT3 : (cc == 0 ? ETYPE_FLOAT2 : ETYPE_FLOAT1);
        else if (id == 10)
            e.type = ETYPE_FLOAT3, e.usage = USAGE_NORMAL;
        else if (id == 11 || id == 12)
            e.type = cc == 1 ? ETYPE_COLOR : ETYPE_FLOAT1, e.usage = USAGE_COLOR, e.usageIndex = id - 11;
        else
            e.type = cc == 1 ? ETYPE_FLOAT2 : ETYPE_FLOAT1, e.usage = USAGE_TEXCOORD, e.usageIndex = id - 13;
        offset += VertexElementSize(e.type);
        list[n++] = e;
    }
    list[n] = VertexElementEnd;
    return dev->GetVertexDeclaration(list, n);
}

namespace {
// The declarations of the last two descriptions built: what of the description a declaration is
// made from (each attribute's use and count code), the device and its declaration epoch.
struct DeclMemo {
    uint32_t key[2 * VertexAttrCount];
    RenderDevice* device;
    uint32_t epoch;
    VertexDeclaration* declaration; // null: entry unused
};
DeclMemo g_declMemo[2];
int g_declMemoLast = 0;
} // namespace

void VertexDeclUpdate(int32_t) {
    if (!VertexDeclDirty) return;
    // A description built before on the same device, its declarations not dropped since, gives
    // the declaration the device gave then: the device's look-up answers the same list alike.
    DeclMemo want{};
    for (int32_t i = 0; i < VertexAttrCount; ++i)
        if (VertexAttrInput[i]) want.key[2 * i] = 1, want.key[2 * i + 1] = VertexAttrFormats[i].countCode;
    want.device = Dev();
    want.epoch = VertexDeclarationEpoch;
    VertexDeclaration* decl = nullptr;
    for (int k = 0; k < 2 && !decl; ++k) {
        const DeclMemo& m = g_declMemo[k];
        if (m.declaration && m.device == want.device && m.epoch == want.epoch &&
            std::memcmp(m.key, want.key, sizeof(want.key)) == 0) {
            decl = m.declaration;
            g_declMemoLast = k;
        }
    }
    if (!decl) {
        decl = BuildFromDescription();
        if (decl && want.device) {
            g_declMemoLast = 1 - g_declMemoLast;
            want.declaration = decl;
            g_declMemo[g_declMemoLast] = want;
        }
    }
    VertexDeclCurrent = decl;
    VertexDeclDescribed = VertexDeclCurrent;
    VertexDeclDirty = 0;
}

void VertexLayoutSelect(const int32_t input[VertexAttrCount], const VertexAttrFormat formats[VertexAttrCount]) {
    if (std::memcmp(input, VertexAttrInput, sizeof(VertexAttrInput)) != 0 ||
        std::memcmp(formats, VertexAttrFormats, sizeof(VertexAttrFormats)) != 0 || !VertexDeclCurrent ||
        VertexDeclCurrent != VertexDeclDescribed) {
        std::memcpy(VertexAttrInput, input, sizeof(VertexAttrInput));
        std::memcpy(VertexAttrFormats, formats, sizeof(VertexAttrFormats));
        VertexDeclDirty = 1;
    }
    VertexDeclUpdate(0);
}

void VertexDeclPresetsInit() {
    int32_t savedInput[VertexAttrCount];
    VertexAttrFormat savedFormat[VertexAttrCount];
    std::memcpy(savedInput, VertexAttrInput, sizeof(savedInput));
    std::memcpy(savedFormat, VertexAttrFormats, sizeof(savedFormat));
    // Bits: 1 position, 2 normal, 4 colour 0, 8 texcoord 0; then the texcoord's type and fraction.
    struct Preset {
        int bits;
        uint32_t uvType;
        uint8_t frac;
    };
    static const Preset kPresets[11] = {{1, 4, 0},   {3, 4, 0},   {5, 4, 0},  {7, 4, 0},
                                        {13, 4, 0},  {13, 3, 12}, {13, 3, 8}, {11, 4, 0},
                                        {11, 3, 12}, {11, 3, 8},  {15, 4, 0}};
    for (int p = 0; p < 11; ++p) {
        std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
        std::memset(VertexAttrFormats, 0, sizeof(VertexAttrFormats));
        const Preset& pr = kPresets[p];
        if (pr.bits & 1) VertexAttrInput[0] = 1, VertexAttrFormats[0] = {0, 9, 1, 4, 0};
        if (pr.bits & 2) VertexAttrInput[1] = 1, VertexAttrFormats[1] = {0, 10, 0, 4, 0};
        if (pr.bits & 4) VertexAttrInput[2] = 1, VertexAttrFormats[2] = {0, 11, 1, 5, 0};
        if (pr.bits & 8) VertexAttrInput[4] = 1, VertexAttrFormats[4] = {0, 13, 1, pr.uvType, pr.frac};
        VertexDeclPresets[p] = BuildFromDescription();
    }
    std::memcpy(VertexAttrInput, savedInput, sizeof(savedInput));
    std::memcpy(VertexAttrFormats, savedFormat, sizeof(savedFormat));
    VertexDeclCurrent = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The batch.

void VertexBatchStrip(int16_t n) {
    uint32_t c = (uint32_t)std::abs((int32_t)n);
    uint32_t reversed = n <= 0 ? 1 : 0;
    uint32_t stride = VertexStride();
    VertexBatch& b = VertexBatchCur;
    if (b.count == 0) {
        b.start = b.cursor;
        b.code = 0x98;
        b.count = c;
        b.winding = reversed;
        b.joinOffset = 0;
        return;
    }
    int32_t t = (int32_t)b.count - 2;
    if (t > 0) {
        bool even = (t % 2) == 0;
        int repeats = ((even && !reversed) || (!even && reversed)) ? 1 : 2;
        for (int i = 0; i < repeats; ++i) {
            if (b.cursor >= stride && stride && !VertexBatchOverflow && Room(stride))
                std::memmove(b.base + b.cursor, b.base + b.cursor - stride, stride);
            b.cursor += stride;
            b.count += 1;
        }
    }
    b.joinOffset = b.cursor;
    b.winding = reversed;
    if (stride && !Room(stride)) VertexBatchOverflow = 1;
    b.cursor += stride;
    b.count += 1 + c;
}

struct PrimMap {
    int32_t kind;
    int32_t count;
};
static PrimMap MapPrimitive(uint32_t code, int32_t n) {
    switch (code) {
    case 0xB8:
        return {PRIM_POINTLIST, n};
    case 0xA8:
        return {PRIM_LINELIST, n / 2};
    case 0xB0:
        return {PRIM_LINESTRIP, n - 1};
    case 0x90:
        return {PRIM_TRIANGLELIST, n / 3};
    case 0x98:
        return {PRIM_TRIANGLESTRIP, n - 2};
    case 0xA0:
        return {PRIM_TRIANGLEFAN, n - 2};
    case 0x80:
        return {PRIM_TRIANGLESTRIP, n - 2};
    default:
        return {PRIM_POINTLIST, n};
    }
}

static void CloseBatch() {
    VertexBatchCur.code = VertexBatchCur.word2 = VertexBatchCur.count = 0;
    VertexBatchCur.joinOffset = VertexBatchCur.winding = 0;
    VertexBatchCur.start = VertexBatchCur.cursor;
}

// The open batch fits the buffer (its declared vertices lie inside the written part).
static bool BatchSound(uint32_t stride) {
    const VertexBatch& b = VertexBatchCur;
    if (VertexBatchOverflow || !b.base || !stride) return false;
    uint64_t end = (uint64_t)b.start + (uint64_t)b.count * stride;
    return end <= VertexBatchCapacity;
}

void VertexBatchDraw() {
    VertexBatch& b = VertexBatchCur;
    if (b.count == 0) return;
    uint32_t stride = VertexStride();
    if (BatchSound(stride)) {
        PrimMap p = MapPrimitive(b.code, (int32_t)b.count);
        if (p.count > 0 && Dev())
            Dev()->DrawUserPrimitives(VertexDeclCurrent, p.kind, p.count, b.base + b.start, (int32_t)stride);
    }
    CloseBatch();
    VertexBatchOverflow = 0;
}

// Reads one element's first bytes of an attribute source. Refused (false) without an array, for
// an index past its end, or when the element is shorter than the bytes read.
static bool SourceRead(int src, uint32_t index, uint32_t bytes, void* out) {
    const VertexAttrSource& s = VertexAttrSources[src];
    if (!s.base || index >= s.count || s.stride < bytes) return false;
    std::memcpy(out, s.base + (size_t)index * s.stride, bytes);
    return true;
}

void TexCoordWrite(uint16_t index, float scale) {
    float out[2] = {0.0f, 0.0f};
    int16_t pair[2];
    if (SourceRead(3, index, sizeof(pair), pair)) {
        for (int i = 0; i < 2; ++i) {
            float v = std::fmax(-2147483520.0f, std::fmin(2147483520.0f, (float)pair[i] * scale));
            out[i] = (float)(int16_t)(int32_t)v * (1.0f / 255.0f);
        }
    }
    VertexBatchWrite(out, 8);
}

// ---------------------------------------------------------------------------------------------
// Records and caches.

static void DrawRecordData(BatchRecord* r, const uint8_t* data) {
    if (Dev() && r->primitiveCount > 0)
        Dev()->DrawUserPrimitives(r->declaration, r->primitive, r->primitiveCount, data, r->stride);
}

void BatchRecordFlush(BatchRecord* r, bool draw) {
    if (!r) return;
    if (r->buffer) {
        if (draw && Dev())
            Dev()->DrawBuffers(r->buffer, r->declaration, 0, r->vertexCount, nullptr, 0, r->primitive,
                               r->vertexCount);
        return;
    }
    if (!r->data) {
        uint32_t stride = VertexStride();
        VertexBatch& b = VertexBatchCur;
        if (b.count && BatchSound(stride)) {
            PrimMap p = MapPrimitive(b.code, (int32_t)b.count);
            r->declaration = VertexDeclCurrent;
            r->primitive = p.kind;
            r->primitiveCount = p.count;
            r->vertexCount = (int32_t)b.count;
            r->stride = (int32_t)stride;
            if (draw) DrawRecordData(r, b.base + b.start);
            size_t bytes = (size_t)b.count * stride;
            r->data = new (std::nothrow) uint8_t[bytes];
            if (r->data) std::memcpy(r->data, b.base + b.start, bytes);
        }
        CloseBatch();
        VertexBatchOverflow = 0;
        return;
    }
    if (draw) DrawRecordData(r, r->data);
    r->buffer = new VertexBuffer();
    if (!r->buffer->Create(r->stride, r->vertexCount, r->data, 0)) {
        delete r->buffer;
        r->buffer = nullptr;
        return; // keep drawing from memory
    }
    delete[] r->data;
    r->data = nullptr;
}

static int32_t DrawEntry(std::unordered_map<const void*, CacheEntry>& cache, const void* key) {
    auto it = cache.find(key);
    if (it == cache.end()) return 0;
    for (BatchRecord* r : it->second.records)
        BatchRecordFlush(r, true);
    it->second.stamp = VertexCacheFrame;
    return 1;
}

static void FreeEntry(CacheEntry& e) {
    for (BatchRecord* r : e.records)
        delete r;
    e.records.clear();
}

int32_t DisplayListCacheDraw(const uint8_t* list) {
    return DrawEntry(g_listCache, list);
}

int32_t DisplayListCacheCount() {
    return (int32_t)g_listCache.size();
}

void VertexCacheStore(const void* key) {
    if (!VertexModelCacheOn) {
        VertexBatchDraw();
        return;
    }
    auto* r = new BatchRecord();
    BatchRecordFlush(r, true);
    CacheEntry& e = g_modelCache[key];
    e.records.push_back(r);
    e.stamp = VertexCacheFrame;
}

int32_t VertexCacheDraw(const void* key) {
    return VertexModelCacheOn ? DrawEntry(g_modelCache, key) : 0;
}

bool VertexCacheHasKey(const void* key) {
    return g_modelKeys.count(key) != 0;
}

void VertexCacheKeyAdd(const void* key) {
    g_modelKeys.insert(key);
}

void VertexCacheClear() {
    for (auto& [k, e] : g_listCache)
        FreeEntry(e);
    for (auto& [k, e] : g_modelCache)
        FreeEntry(e);
    g_listCache.clear();
    g_modelCache.clear();
    g_modelKeys.clear();
}

// ---------------------------------------------------------------------------------------------
// Display lists.

// Reads one attribute index; false past the end of the list.
static bool ReadIndex(const uint8_t* list, uint32_t size, uint32_t* pos, int32_t inputType, uint32_t* out) {
    if (inputType == 2) {
        if (*pos + 1 > size) return false;
        *out = list[(*pos)++];
        return true;
    }
    if (*pos + 2 > size) return false;
    *out = (uint32_t)list[*pos] << 8 | list[*pos + 1];
    *pos += 2;
    return true;
}

// Copies the vertices of a block into a new record (no draw); null when memory runs out.
static BatchRecord* RecordFromBlock(uint32_t code, uint32_t start, uint32_t count, uint32_t stride) {
    auto* r = new (std::nothrow) BatchRecord();
    if (!r) return nullptr;
    PrimMap p = MapPrimitive(code, (int32_t)count);
    r->declaration = VertexDeclCurrent;
    r->primitive = p.kind;
    r->primitiveCount = p.count;
    r->vertexCount = (int32_t)count;
    r->stride = (int32_t)stride;
    r->data = new (std::nothrow) uint8_t[(size_t)count * stride];
    if (!r->data) {
        delete r;
        return nullptr;
    }
    std::memcpy(r->data, VertexBatchCur.base + start, (size_t)count * stride);
    return r;
}

// Merges the blocks of one kind into one record: triangle lists one after the other, strips
// joined by degenerate vertices. With an odd triangle count so far the join repeats the previous
// last vertex and the next first vertex twice in all (three added), else once each (two added).
// Null when memory runs out.
static BatchRecord* MergeBlocks(const std::vector<BatchRecord*>& blocks, bool strip, uint32_t stride) {
    size_t vertices = 0;
    for (const BatchRecord* r : blocks) {
        if (strip && vertices > 0) vertices += ((vertices - 2) % 2 != 0) ? 3 : 2;
        vertices += (size_t)r->vertexCount;
    }
    auto* m = new (std::nothrow) BatchRecord();
    if (!m) return nullptr;
    m->data = new (std::nothrow) uint8_t[vertices * stride];
    if (!m->data) {
        delete m;
        return nullptr;
    }
    uint8_t* out = m->data;
    size_t written = 0;
    for (const BatchRecord* r : blocks) {
        const uint8_t* d = r->data;
        if (strip && written > 0) {
            bool odd = (written - 2) % 2 != 0;
            std::memmove(out, out - stride, stride);
            out += stride;
            for (int i = odd ? 2 : 1; i > 0; --i, out += stride)
                std::memcpy(out, d, stride);
            written += odd ? 3 : 2;
        }
        std::memcpy(out, d, (size_t)r->vertexCount * stride);
        out += (size_t)r->vertexCount * stride;
        written += (size_t)r->vertexCount;
    }
    m->declaration = blocks[0]->declaration;
    m->primitive = blocks[0]->primitive;
    m->stride = blocks[0]->stride;
    m->vertexCount = (int32_t)vertices;
    m->primitiveCount = strip ? m->vertexCount - 2 : m->vertexCount / 3;
    return m;
}

int32_t DisplayListDraw(const uint8_t* list, uint32_t size) {
    if (!list) return 0;
    if (kzDisplayListCacheOn && DisplayListCacheDraw(list)) return 0;
    bool cacheOn = kzDisplayListCacheOn != 0;
    uint32_t stride = VertexStride();
    // Active attributes in order.
    int32_t active[VertexAttrCount];
    int32_t nActive = 0;
    for (int32_t i = 0; i < VertexAttrCount; ++i)
        if (VertexAttrInput[i]) active[nActive++] = i;
    // Without a vertex format (no declaration made, as with no device) nothing can be drawn and
    // nothing is kept: the list itself is not at fault, so it is not reported as a bad block.
    if (stride == 0 || nActive == 0 || active[0] != 0) return 0;
    // The reader writes three position floats, then the normal's three floats or colour 0's word
    // as the second attribute, then a coordinate pair as the third. A layout it cannot fill whole
    // (another second attribute, a two-float position, a one-component coordinate, a colour or a
    // fourth attribute) would leave each vertex short of or past the stride, and a block's copy
    // would read past what was written: such a list is refused, not drawn.
    uint32_t perVertex = 12;
    if (nActive > 1) perVertex += active[1] == 1 ? 12 : active[1] == 2 ? 4 : 0;
    if (nActive > 2) perVertex += 8;
    if (perVertex != stride) {
        EngineLogRefusal(LOG_WARNING_2, "render", "display list",
                         "display list: vertex layout of %d attributes (%u bytes read) does not fill its "
                         "%u-byte declaration; not drawn",
                         (int)nActive, perVertex, stride);
        return 0;
    }
    std::vector<BatchRecord*> triangles, strips;
    bool cacheRefused = false; // memory ran out: the list is drawn but not kept
    bool bufferFull = false;   // the frame's batch buffer ran out: what was read is drawn, not kept
    uint32_t pos = 0;
    while (pos < size) {
        uint8_t op = list[pos++];
        if (op == 0x00) continue;
        if (op != 0x90 && op != 0x98) {
            EngineLogRefusal(LOG_WARNING_2, "render", "display list",
                             "display list: unknown code 0x%02x; rest skipped", op);
            break;
        }
        if (pos + 2 > size) break;
        uint32_t count = (uint32_t)list[pos] << 8 | list[pos + 1];
        pos += 2;
        CloseBatch();
        VertexBatchCur.code = op;
        VertexBatchCur.count = count;
        VertexBatchCur.start = VertexBatchCur.cursor;
        bool ok = nActive > 0 && active[0] == 0 && stride > 0;
        for (uint32_t v = 0; ok && v < count; ++v) {
            uint32_t idx;
            float f[3];
            ok = ReadIndex(list, size, &pos, VertexAttrInput[0], &idx) && SourceRead(0, idx, 12, f) &&
                 VertexBatchWrite(f, 12);
            if (ok && nActive > 1) {
                int32_t a = active[1];
                ok = ReadIndex(list, size, &pos, VertexAttrInput[a], &idx);
                if (ok && a == 1) {
                    ok = SourceRead(1, idx, 12, f) && VertexBatchWrite(f, 12);
                } else if (ok && a == 2) {
                    uint32_t c;
                    ok = SourceRead(2, idx, 4, &c);
                    c = (c << 24) | (c >> 8); // stored RGBA order becomes ARGB
                    ok = ok && VertexBatchWrite(&c, 4);
                }
            }
            if (ok && nActive > 2) {
                int32_t a = active[2];
                ok = ReadIndex(list, size, &pos, VertexAttrInput[a], &idx);
                if (ok && idx >= VertexAttrSources[3].count) ok = false;
                // 1 / 2^(fraction bits - 8) for any count the mesh data give (up to 255): a shift
                // would run past the width of an integer from 40 bits on.
                const float scale = std::ldexp(1.0f, 8 - (int32_t)VertexAttrFormats[a].fracBits);
                uint32_t before = VertexBatchCur.cursor;
                if (ok) TexCoordWrite((uint16_t)idx, scale);
                ok = ok && VertexBatchCur.cursor == before + 8;
            }
        }
        if (!ok) {
            // A block the full buffer could not take is no fault of the list (the buffer has
            // said so): the list is read whole again in a frame with room, so none of it is kept.
            bufferFull = VertexBatchOverflow != 0;
            if (count && !bufferFull)
                EngineLogRefusal(LOG_WARNING_2, "render", "display list",
                                 "display list: bad block; rest skipped");
            VertexBatchCur.cursor = VertexBatchCur.start;
            CloseBatch();
            VertexBatchOverflow = 0;
            break;
        }
        if (count == 0) {
            CloseBatch();
            continue;
        }
        if (!cacheOn) {
            VertexBatchDraw();
            continue;
        }
        BatchRecord* r = RecordFromBlock(op, VertexBatchCur.start, count, stride);
        if (!r) {
            cacheRefused = true;
            VertexBatchDraw(); // drawn straight from the batch
            continue;
        }
        (op == 0x90 ? triangles : strips).push_back(r);
        CloseBatch();
    }
    if (!cacheOn) return 0;
    CacheEntry entry;
    entry.stamp = VertexCacheFrame;
    for (int kind = 0; kind < 2 && !cacheRefused && !bufferFull; ++kind) {
        const std::vector<BatchRecord*>& blocks = kind == 0 ? triangles : strips;
        if (blocks.empty()) continue;
        BatchRecord* m = MergeBlocks(blocks, kind == 1, stride);
        if (m)
            entry.records.push_back(m);
        else
            cacheRefused = true;
    }
    if (cacheRefused)
        EngineLogRefusal(LOG_WARNING_2, "render", "display list",
                         "display list: no memory to cache it; drawn uncached");
    if (cacheRefused || bufferFull) {
        // The blocks read are drawn one by one and nothing is kept.
        for (BatchRecord* r : entry.records)
            delete r;
        for (const std::vector<BatchRecord*>* blocks : {&triangles, &strips})
            for (BatchRecord* r : *blocks)
                DrawRecordData(r, r->data);
    }
    for (BatchRecord* r : triangles)
        delete r;
    for (BatchRecord* r : strips)
        delete r;
    if (cacheRefused || bufferFull) return 0;
    for (BatchRecord* r : entry.records)
        BatchRecordFlush(r, true);
    g_listCache[list] = std::move(entry);
    return 0;
}
