// Copies of object trees with their own texture coordinates, and the water surfaces of the
// gardens and the race course: one manager task per surface, scrolling its coordinates and/or
// stepping through a run of texture ids.
#include <cstring>
#include <initializer_list>

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu_main.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/task.h"
#include "src/task_disp.h"

// ---- Chunk-model tree copies ----
namespace {
void CloneFree(KZS_OBJECT* node) {
    while (node) {
        KZS_OBJECT* next = node->sibling;
        CloneFree(node->child);
        if (auto* m = static_cast<PemuModel*>(node->model)) {
            if (m->head.vertexChunks) MEM_FREE(m->head.vertexChunks);
            if (m->head.polygonChunks) MEM_FREE(m->head.polygonChunks);
            MEM_FREE(m);
        }
        MEM_FREE(node);
        node = next;
    }
}

// The nodes of a tree copy: each read within its image, and no more than a chain may hold (a
// loop in damaged data ends there); a refused node ends its branch of the copy.
bool NodeReadable(const void* holder, const KZS_OBJECT* src, u32* nodes) {
    return DataChainNode(holder, src, (*nodes)++, "garden model copy");
}

KZS_OBJECT* CloneNode(const KZS_OBJECT* src, const void* holder, u32* nodes, bool* failed) {
    if (!src || *failed || !NodeReadable(holder, src, nodes)) return nullptr;
    auto* node = static_cast<KZS_OBJECT*>(MEM_CALLOC(1, sizeof(KZS_OBJECT)));
    if (!node) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(node, src, KZS_OBJECT_CHUNK_SIZE);
    node->model = nullptr;
    node->child = nullptr;
    node->sibling = nullptr;
    // The model and its lists only where the node and the model may lead (a file's or the data
    // module's record names them within the images); one named elsewhere fails the copy.
    const KZS_CHUNK_MODEL* sm = kzNodeChunkModel(src, "garden model copy");
    if (src->model && !sm) *failed = true;
    if (sm && !*failed) {
        auto* m = static_cast<PemuModel*>(MEM_CALLOC(1, sizeof(PemuModel)));
        node->model = m;
        if (!m) {
            *failed = true;
        } else {
            m->head = *sm;
            m->head.radius = 0.0f;
            m->head.vertexChunks = nullptr;
            m->head.polygonChunks = nullptr;
            if (sm->vertexChunks) {
                const u32 words = VertexListWords(static_cast<const u32*>(sm->vertexChunks), sm);
                if (words && (m->head.vertexChunks = MEM_CALLOC(words, 4)))
                    std::memcpy(m->head.vertexChunks, sm->vertexChunks, words * 4);
                else
                    *failed = true;
            }
            if (sm->polygonChunks && !*failed) {
                m->head.polygonChunks = StripListCopy(static_cast<const u16*>(sm->polygonChunks), &m->stripWords, sm);
                if (!m->head.polygonChunks) *failed = true;
            }
        }
    }
    node->child = CloneNode(src->child, src, nodes, failed);
    node->sibling = CloneNode(src->sibling, src, nodes, failed);
    return node;
}

// Mesh-type trees packed into one block: a sizing pass (base null) and a filling pass.
u32 Align4(u32 n) {
    return (n + 3u) & ~3u;
}
u32 Take(u32* at, u32 size) {
    const u32 here = *at;
    *at += Align4(size);
    return here;
}

KZS_OBJECT* PackNode(const KZS_OBJECT* src, const void* holder, u32* nodes, u8* base, u32* at) {
    if (!src || !NodeReadable(holder, src, nodes)) return nullptr;
    auto* node = reinterpret_cast<KZS_OBJECT*>(base + Take(at, sizeof(KZS_OBJECT)));
    if (!base) node = nullptr;
    if (node) *node = *src;
    // The mesh model only where the node may lead; one named elsewhere is left out of the copy.
    const auto* sm = static_cast<const KZS_MESH_MODEL*>(src->model);
    if (sm && ConvertCountWithin(sm, 1, sizeof(KZS_MESH_MODEL), "water surface: mesh model", src) < 1) sm = nullptr;
    KZS_MESH_MODEL* m = nullptr;
    if (!(src->evalFlags & KZOBJ_HIDE) && sm) {
        m = reinterpret_cast<KZS_MESH_MODEL*>(base + Take(at, sizeof(KZS_MESH_MODEL)));
        if (!base) m = nullptr;
        if (m) *m = *sm;
        // The entries before the end, as many as lie within the list's room; the copy is given
        // its own end entry, so a list cut by its image still ends in the copy.
        u32 entries = 0;
        if (sm->vertexAttribs) {
            const u32 room = kzMeshAttrRoom(sm->vertexAttribs, 64, sm);
            while (entries < room && sm->vertexAttribs[entries].kind != 255) ++entries;
        }
        KZS_MESH_ATTR* attrs = nullptr;
        if (sm->vertexAttribs) {
            attrs = reinterpret_cast<KZS_MESH_ATTR*>(base + Take(at, (entries + 1) * sizeof(KZS_MESH_ATTR)));
            if (!base) attrs = nullptr;
            if (attrs) {
                std::memcpy(attrs, sm->vertexAttribs, entries * sizeof(KZS_MESH_ATTR));
                attrs[entries] = {};
                attrs[entries].kind = 255;
            }
            for (u32 i = 0; i < entries; ++i) {
                const KZS_MESH_ATTR& a = sm->vertexAttribs[i];
                if (a.kind != 5 || !a.data) continue;
                const u32 asked = (a.dataSize < a.elementCount * 4u ? a.dataSize : a.elementCount * 4u) / 4u;
                const u32 bytes = 4u * ConvertCountWithin(a.data, asked, 4, "water surface: coordinate data", &a);
                u8* data = base + Take(at, bytes);
                if (attrs) {
                    std::memcpy(data, a.data, bytes);
                    attrs[i].data = data;
                    attrs[i].dataSize = bytes;
                    attrs[i].elementCount = static_cast<u16>(bytes / 4);
                }
            }
        }
        if (m) m->vertexAttribs = attrs;
    }
    if (node) node->model = m;
    KZS_OBJECT* child =
        (src->evalFlags & KZOBJ_SKIP_CHILDREN) ? nullptr : PackNode(src->child, src, nodes, base, at);
    KZS_OBJECT* sibling = PackNode(src->sibling, src, nodes, base, at);
    if (node) {
        node->child = child;
        node->sibling = sibling;
    }
    return node;
}

void OffsetAdvance(AlUvScroll* s) {
    s->uOffset += s->uSpeed;
    s->vOffset += s->vSpeed;
    for (f32* o : {&s->uOffset, &s->vOffset}) {
        while (*o > 256.0f) *o -= 256.0f;
        while (*o < 0.0f) *o += 256.0f;
    }
}

s16 Shifted(u16 word, f32 offset) {
    return static_cast<s16>(static_cast<s32>(static_cast<s16>(word) + offset));
}
} // namespace

KZS_OBJECT* AlObjectClone(const KZS_OBJECT* object) {
    bool failed = false;
    u32 nodes = 0;
    KZS_OBJECT* copy = CloneNode(object, nullptr, &nodes, &failed);
    if (failed) {
        GameLogWarn("AlObjectClone: the tree could not be copied");
        CloneFree(copy);
        return nullptr;
    }
    return copy;
}

void AlObjectFree(KZS_OBJECT* copy) {
    CloneFree(copy);
}

AlUvScroll* AlUvScrollCreate(KZS_OBJECT* object, f32 uSpeed, f32 vSpeed) {
    if (!object) return nullptr;
    u32 size = Align4(sizeof(AlUvScroll));
    u32 nodes = 0;
    PackNode(object, nullptr, &nodes, nullptr, &size);
    auto* block = static_cast<u8*>(MEM_CALLOC(1, size));
    if (!block) return nullptr;
    auto* s = reinterpret_cast<AlUvScroll*>(block);
    u32 at = Align4(sizeof(AlUvScroll));
    s->source = object;
    nodes = 0;
    s->copy = PackNode(object, nullptr, &nodes, block, &at);
    s->uSpeed = uSpeed;
    s->vSpeed = vSpeed;
    return s;
}

void AlUvScrollStepMesh(AlUvScroll* s) {
    if (!s || !s->source || !s->copy) return;
    OffsetAdvance(s);
    const auto* sm = static_cast<const KZS_MESH_MODEL*>(s->source->model);
    const auto* cm = static_cast<const KZS_MESH_MODEL*>(s->copy->model);
    if (!sm || !cm || !sm->vertexAttribs || !cm->vertexAttribs) return;
    // The copy's list ends within what was read of the source's: its entries lead.
    for (u32 i = 0; i < 64 && cm->vertexAttribs[i].kind != 255; ++i) {
        const KZS_MESH_ATTR& a = sm->vertexAttribs[i];
        const KZS_MESH_ATTR& c = cm->vertexAttribs[i];
        if (a.kind != 5 || !a.data || !c.data) continue;
        const auto* from = static_cast<const u16*>(a.data);
        auto* to = static_cast<s16*>(c.data);
        for (u32 p = 0; p < c.elementCount; ++p) {
            to[2 * p] = Shifted(from[2 * p], s->uOffset);
            to[2 * p + 1] = Shifted(from[2 * p + 1], s->vOffset);
        }
    }
}

void AlUvScrollStep(AlUvScroll* s) {
    if (!s || !s->source || !s->copy) return;
    OffsetAdvance(s);
    const auto* sm = static_cast<const KZS_CHUNK_MODEL*>(s->source->model);
    const auto* cm = static_cast<const KZS_CHUNK_MODEL*>(s->copy->model);
    if (!sm || !cm || !sm->polygonChunks || !cm->polygonChunks) return;
    const auto* from = static_cast<const u16*>(sm->polygonChunks);
    auto* to = static_cast<u16*>(cm->polygonChunks);
    for (u32 at = 0; at < 0x100000;) {
        const s32 n = AlChunkWords(from + at);
        if (n <= 0 || to[at] != from[at]) break;
        // Only the strips of {index, u, v} (types 65 and 66) carry coordinates; a strip chunk of
        // indices alone keeps its words.
        const u32 type = from[at] & 0xFF;
        if (type == 65 || type == 66) {
            const u32 size = from[at + 1];
            const u16* body = from + at + 2;
            u16* out = to + at + 2;
            const u32 strips = body[0] & 0x3FFF;
            u32 k = 1;
            for (u32 st = 0; st < strips && k < size; ++st) {
                const s16 len = static_cast<s16>(body[k]);
                const u32 count = static_cast<u32>(len < 0 ? -len : len);
                if (k + 1 + count * 3 > size) break;
                for (u32 v = 0; v < count; ++v) {
                    const u32 w = k + 1 + v * 3;
                    out[w + 1] = static_cast<u16>(Shifted(body[w + 1], s->uOffset));
                    out[w + 2] = static_cast<u16>(Shifted(body[w + 2], s->vOffset));
                }
                k += 1 + count * 3;
            }
        }
        at += static_cast<u32>(n);
    }
}

// ---- Water managers ----
namespace {
WaterSurfaceRecord* RecordOf(Task* t) {
    return reinterpret_cast<WaterSurfaceRecord*>(t->work64);
}
AlUvScroll* ScrollOf(Task* t) {
    return reinterpret_cast<AlUvScroll*>(t->work16);
}
KZS_CHUNK_MODEL* FirstModel(KZS_OBJECT* o) {
    return o ? kzNodeChunkModel(o, "race water") : nullptr;
}

void WaterExec(Task* t) {
    AlUvScrollStepMesh(ScrollOf(t));
    if (GardenArea != GardenAreaRequested) TaskRelease(t);
}

void WaterDisp(Task* t) {
    WaterSurfaceRecord* r = RecordOf(t);
    if (!r) return;
    kzSetTextureList(r->textureList);
    AlUvScroll* s = ScrollOf(t);
    // A surface's primitive lists are built anew at every draw, where a list kept from the first
    // draw would show that draw's coordinates for ever (a scrolled copy's move every step); the
    // cache is on again when the routine returns, whether or not anything was drawn.
    kzDisplayListCacheOn = 0;
    if (!s)
        kzDrawMeshObject(r->object);
    else if (r->textureList && kzTextureListSlot(r->textureList, 0, "garden water"))
        kzDrawMeshObject(s->copy);
    kzDisplayListCacheOn = 1;
}

void WaterDest(Task* t) {
    t->work64 = nullptr;
    if (t->work16) MEM_FREE(t->work16);
    t->work16 = nullptr;
}

void CnkWaterExec(Task* t) {
    WaterSurfaceRecord* r = RecordOf(t);
    if (!r) return;
    r->current += r->speed;
    if (static_cast<f32>(r->first + r->count) <= r->current) {
        r->current -= static_cast<f32>(r->count);
    } else if (r->current < static_cast<f32>(r->first)) {
        r->current += static_cast<f32>(r->count);
    }
    AlUvScroll* s = ScrollOf(t);
    ChunkModelTexSet(FirstModel(s ? s->copy : r->object), static_cast<s32>(r->current), nullptr);
    AlUvScrollStep(s);
}

void CnkWaterDisp(Task* t) {
    WaterSurfaceRecord* r = RecordOf(t);
    if (!r) return;
    kzSetTextureList(r->textureList);
    AlUvScroll* s = ScrollOf(t);
    kzSetDrawMatrices();
    kzDrawObjectCallback(s ? s->copy : r->object, kzChunkNodeDraw);
}

void CnkWaterDest(Task* t) {
    t->work64 = nullptr;
    if (AlUvScroll* s = ScrollOf(t)) {
        AlObjectFree(s->copy);
        MEM_FREE(s);
    }
    t->work16 = nullptr;
}

// Texture entries (parameter type 8) of a mesh model's two material lists.
void MeshTextureAttributes(KZS_MESH_MODEL* m) {
    if (!m) return;
    const struct {
        KZS_MESH* meshes;
        u16 count;
    } lists[2] = {{m->opaqueMeshes, m->opaqueCount}, {m->translucentMeshes, m->translucentCount}};
    // The meshes and their parameters only where the records that name them may lead, as the mesh
    // draw reads them.
    for (const auto& l : lists) {
        const u32 count = kzMeshRecordsWithin(l.meshes, l.count, sizeof(KZS_MESH), "MeshTextureAttributes: mesh set", m);
        for (u32 i = 0; l.meshes && i < count; ++i) {
            const KZS_MESH& mesh = l.meshes[i];
            if (!mesh.params || mesh.paramCount <= 0) continue;
            const u32 params = kzMeshRecordsWithin(mesh.params, (u32)mesh.paramCount, sizeof(KZS_MESH_PARAM),
                                                   "MeshTextureAttributes: parameter list", &mesh);
            for (u32 p = 0; p < params; ++p) {
                KZS_MESH_PARAM& q = mesh.params[p];
                if (q.type == 8) q.value = (q.value | 0x50000u) & ~0xA0000u;
            }
        }
    }
}

void Create(WaterSurfaceRecord* list, bool race) {
    if (!list) return;
    for (s32 i = 0; list[i].object; ++i) {
        WaterSurfaceRecord* r = &list[i];
        Task* t = TaskSpawn(TASK_DATA1, race ? 2 : 1, race ? CnkWaterExec : WaterExec,
                            race ? "CnkWaterManagerExecutor" : "WaterManagerExecutor");
        if (!t) continue;
        t->dest = race ? CnkWaterDest : WaterDest;
        t->disp3 = race ? CnkWaterDisp : WaterDisp;
        t->work64 = reinterpret_cast<TaskWork64*>(r);
        t->data1->index = static_cast<u8>(i);
        r->current = r->speed >= 0.0f ? r->phase + static_cast<f32>(r->first)
                                      : static_cast<f32>(r->first + r->count) - r->phase;
        if (!race) {
            if (r->scroll) t->work16 = reinterpret_cast<TaskWork16*>(AlUvScrollCreate(r->object, r->uSpeed, r->vSpeed));
            MeshTextureAttributes(static_cast<KZS_MESH_MODEL*>(r->object->model));
            continue;
        }
        if (r->scroll) {
            auto* s = static_cast<AlUvScroll*>(MEM_CALLOC(1, sizeof(AlUvScroll)));
            if (s) {
                *s = {r->object, AlObjectClone(r->object), 0.0f, 0.0f, r->uSpeed, r->vSpeed};
                if (!s->copy) {
                    MEM_FREE(s);
                    s = nullptr;
                }
            }
            t->work16 = reinterpret_cast<TaskWork16*>(s);
        }
        t->data1->pos.y = -10000.0f;
    }
}

// The race course's water: one flat textured quad per surface, each with its own lists.
u32 g_raceVertices[RACE_WATER_COUNT][20];
u16 g_raceStrips[RACE_WATER_COUNT][20];
KZS_CHUNK_MODEL g_raceModels[RACE_WATER_COUNT];
KZS_OBJECT g_raceObjects[RACE_WATER_COUNT];
KZS_TEXTURE_LIST g_raceWaterTex;

void RaceModelsBuild() {
    static const f32 kCorners[4][3] = {{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {50, 0, 50}};
    static const u16 kUv[4][2] = {{0, 0}, {255, 0}, {0, 255}, {255, 255}};
    for (s32 i = 0; i < RACE_WATER_COUNT; ++i) {
        u32* v = g_raceVertices[i];
        //! One chunk of four coloured vertices (type 35: position and colour), its size in words
        //! in the header's upper half: the walker reads the header, the offset and count word and
        //! the vertices, then the end mark (a list of bare positions has no vertex type it draws).
        v[0] = 35u | (17u << 16);
        v[1] = 4u << 16; // offset 0, four vertices
        for (s32 k = 0; k < 4; ++k) {
            std::memcpy(&v[2 + 4 * k], kCorners[k], 12);
            v[5 + 4 * k] = 0xFFFFFFFFu;
        }
        v[18] = 255;
        u16* s = g_raceStrips[i];
        const u16 head[] = {8, 0, 65, 14, 1, 4};
        std::memcpy(s, head, sizeof head);
        for (s32 k = 0; k < 4; ++k) {
            s[6 + 3 * k] = static_cast<u16>(k);
            s[7 + 3 * k] = kUv[k][0];
            s[8 + 3 * k] = kUv[k][1];
        }
        s[18] = 255;
        g_raceModels[i] = {v, s, {0, 0, 0}, 0.0f};
        g_raceObjects[i] = {};
        g_raceObjects[i].evalFlags = KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE | KZOBJ_NO_SCALE;
        g_raceObjects[i].model = &g_raceModels[i];
        g_raceObjects[i].scale[0] = g_raceObjects[i].scale[1] = g_raceObjects[i].scale[2] = 1.0f;
    }
}
} // namespace

#define RACE_WATER(first, count, phase, speed, scroll, v) \
    {nullptr, nullptr, first, count, phase, 0.0f, speed, scroll, 0.0f, v}
WaterSurfaceRecord RaceWaterList[RACE_WATER_COUNT + 1] = {
    RACE_WATER(8, 14, 0.0f, -0.8f, 0, 0.0f),  RACE_WATER(0, 8, 0.0f, 0.35f, 1, -3.3f),
    RACE_WATER(0, 8, 5.0f, 0.35f, 1, -2.5f),  RACE_WATER(0, 8, 9.0f, 0.35f, 1, -2.7f),
    RACE_WATER(22, 10, 0.0f, 0.0f, 1, -5.0f), RACE_WATER(22, 10, 0.0f, 0.0f, 1, -4.5f),
    RACE_WATER(22, 10, 0.0f, 0.0f, 1, -7.0f), RACE_WATER(8, 14, 0.0f, -0.5f, 0, 0.0f),
    RACE_WATER(8, 14, 0.0f, -0.5f, 0, 0.0f),  RACE_WATER(8, 14, 0.0f, 0.6f, 0, 0.0f),
    RACE_WATER(8, 14, 0.0f, 0.6f, 0, 0.0f),   RACE_WATER(8, 14, 0.0f, 0.6f, 0, 0.0f),
    {},
};
#undef RACE_WATER

void WaterManagersCreate(WaterSurfaceRecord* list) {
    Create(list, false);
}

void CnkWaterManagersCreate(KZS_TEXTURE_LIST* water) {
    RaceModelsBuild();
    for (s32 i = 0; i < RACE_WATER_COUNT; ++i) {
        RaceWaterList[i].object = &g_raceObjects[i];
        RaceWaterList[i].textureList = water ? water : &g_raceWaterTex;
    }
    Create(RaceWaterList, true);
}
