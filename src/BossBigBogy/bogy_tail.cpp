// The ghost boss's two tails: each tail node's model draws a private copy of its vertex list in
// which the vertices out along the tail swing sideways in a travelling wave, more the nearer they
// are to the tail's root.
#include <cstring>

#include "src/BossBigBogy/bigbogy.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/task.h"

namespace {
constexpr u32 kListWordsMax = 0x40000; // a vertex list longer than this is not a tail
constexpr s32 kTimeStep = 896;

struct TailVertex {
    u8 wave; // 1: part of the tail wave
    s32 phase;
    f32 amplitude;
    KZS_VECTOR rest; // in the tail's local space
};

struct TailRecord {
    u32 words;      // words of the copied vertex list
    KZS_OBJECT* node;
    void* ownList;  // the model's own vertex list, given back at the end
    u32* copy;      // the list the model draws meanwhile
    KZS_MATRIX matrix, inverse;
    TailVertex* vertices;
    u32 vertexCount;
};

struct TailWork {
    TailRecord* record;
    KZS_OBJECT* node;
    s32 time;
};
static_assert(sizeof(TailWork) <= sizeof(TaskWork16));

TailWork* Work(Task* t) {
    return reinterpret_cast<TailWork*>(t->work16);
}

// Whether a vertex chunk type is one the tail waves (41: 6 words a vertex; 44: 7 words).
bool Waves(u32 type) {
    return type == 0x29 || type == 0x2C;
}

// Words of a model's vertex list up to and including its end word, and the vertices of its wave
// types; 0 when the list has no end within the room left in its image (at most kListWordsMax
// words), or the model may not name it.
u32 ListWords(const KZS_CHUNK_MODEL* model, u32* vertices) {
    const u32* list = static_cast<const u32*>(model->vertexChunks);
    u32 room = kzModelVertexListRoom(model);
    if (room > kListWordsMax) room = kListWordsMax;
    u32 n = 0;
    for (u32 i = 0;;) {
        const u32 at = i;
        KzVertexChunk chunk;
        switch (kzVertexChunkNext(list, room, &i, &chunk, "BogyTailCreate")) {
        case KZ_VCHUNK_END:
            *vertices = n;
            return at + 1;
        case KZ_VCHUNK_STOP:
            return 0;
        case KZ_VCHUNK_READY:
            if (Waves(chunk.type)) n += chunk.count;
            break;
        case KZ_VCHUNK_SKIP:
            break;
        }
    }
}
// The walk of BogyTailFind: each node's translation and rotation applied under its parent's
// (children first, then siblings); at the tail node its matrix goes to out.
s32 Find(KZS_OBJECT* node, const KZS_OBJECT* tail, KZS_MATRIX* out, s32 depth) {
    for (; node; node = node->sibling) {
        if (depth > 64 || !kzPushMatrix()) return 0;
        kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
        kzRotateZYX(nullptr, node->ang[2], node->ang[1], node->ang[0]);
        const s32 found = node == tail ? (*out = *kzMatrixStack.current, 1) : Find(node->child, tail, out, depth + 1);
        kzPopMatrix();
        if (found) return 1;
    }
    return 0;
}

void TailExec(Task* t) {
    BogyTailWave(t);
}

void TailDestruct(Task* t) {
    BogyTailFree(t);
}

// Whether a tail of the boss already draws this model from its copy (two tail nodes sharing one
// model): a second tail would copy the first's copy and give that back when it is freed, after
// the first has freed it.
bool AlreadyWaved(const Task* boss, const KZS_CHUNK_MODEL* cm) {
    const Task* first = boss->child;
    const Task* c = first;
    for (s32 n = 0; c && n < 4096; n++) {
        if (c->dest == TailDestruct && c->work16) {
            const TailRecord* r = reinterpret_cast<const TailWork*>(c->work16)->record;
            if (r && r->copy == cm->vertexChunks) return true;
        }
        c = c->next;
        if (c == first) break;
    }
    return false;
}

// Walks a copied vertex list: every vertex of a chunk type that holds positions, with the place
// of its position in the list. Returns the first other chunk type met, -1 when there is none.
template <class F> s32 EachVertex(TailRecord* r, F&& visit) {
    u32 v = 0;
    s32 other = -1;
    for (u32 i = 0;;) {
        const u32 at = i;
        KzVertexChunk chunk;
        const KzVertexChunkStep step = kzVertexChunkNext(r->copy, r->words, &i, &chunk, "BogyTailWave");
        if (step == KZ_VCHUNK_END || step == KZ_VCHUNK_STOP) return other;
        if (step == KZ_VCHUNK_READY && Waves(chunk.type)) {
            u32* first = r->copy + (chunk.vertices - r->copy);
            for (u32 k = 0; k < chunk.count && v < r->vertexCount; ++k, ++v)
                visit(r->vertices[v], first + k * chunk.per);
        } else if (other < 0 && !Waves(r->copy[at] & 0xFF)) {
            other = static_cast<s32>(r->copy[at] & 0xFF);
        }
    }
}

// Sets up the wave vertices of a copied list; other vertex chunk types keep their vertices.
void WaveSetup(TailRecord* r) {
    const s32 other = EachVertex(r, [r](TailVertex& tv, const u32* at) {
        KZS_VECTOR p;
        std::memcpy(&p, at, sizeof p);
        kzCalcPoint(&r->matrix, &tv.rest, &p, 0);
        const f32 x = tv.rest.x, y = tv.rest.y;
        if (y <= 50.0f && x >= 40.0f && x > y / 3.0f + 40.0f) {
            const f32 out = x - 40.0f > 0.0f ? x - 40.0f : 0.0f;
            tv.wave = 1;
            tv.phase = (kzFloatToInt(out) % 8) * 8192; // a vertex far out of any model keeps a defined phase
            tv.amplitude = out < 80.0f ? out : 80.0f;
        }
    });
    if (other >= 0)
        GameLogWarn("ghost boss tail: vertex chunk type %u does not wave", static_cast<u32>(other));
}
} // namespace

s32 BogyTailFind(KZS_OBJECT* root, const KZS_OBJECT* tail, KZS_MATRIX* out) {
    // The walk goes down the tree by hand: a damaged one (a loop, too deep) finds nothing.
    if (!root || !tail || !out || DataTreeNodes(root, "ghost boss tail") < 0 || !kzPushMatrix()) return 0;
    *kzMatrixStack.current = kzUnitMatrix;
    const s32 found = Find(root, tail, out, 0);
    kzPopMatrix();
    return found;
}

Task* BogyTailCreate(Task* boss, KZS_OBJECT* model, KZS_OBJECT* tailNode) {
    if (!boss || !model || !tailNode) return nullptr;
    // The tail node's model and its list only where the node and the model may lead.
    KZS_CHUNK_MODEL* cm = kzNodeChunkModel(tailNode, "ghost boss tail");
    KZS_MATRIX matrix;
    if (!cm || !cm->vertexChunks || !BogyTailFind(model, tailNode, &matrix)) return nullptr;
    if (AlreadyWaved(boss, cm)) {
        GameLogWarn("ghost boss tail: the tail's model is another tail's too; it waves with that one only");
        return nullptr;
    }
    u32 vertices = 0;
    const u32 words = ListWords(cm, &vertices);
    if (!words) {
        GameLogWarn("ghost boss tail: the vertex list has no end within its data; the tail does not wave");
        return nullptr;
    }
    Task* t = TaskSpawnChild(TASK_WORK16, TailExec, boss);
    if (!t) return nullptr;
    if (!t->work16) {
        TaskRelease(t);
        return nullptr;
    }
    auto* r = static_cast<TailRecord*>(MEM_CALLOC(1, sizeof(TailRecord)));
    auto* copy = static_cast<u32*>(MEM_ALLOC(words * 4));
    auto* verts = static_cast<TailVertex*>(MEM_CALLOC(vertices ? vertices : 1, sizeof(TailVertex)));
    if (!r || !copy || !verts) {
        if (r) MEM_FREE(r);
        if (copy) MEM_FREE(copy);
        if (verts) MEM_FREE(verts);
        TaskRelease(t);
        return nullptr;
    }
    std::memcpy(copy, cm->vertexChunks, words * 4);
    r->words = words;
    r->node = tailNode;
    r->ownList = cm->vertexChunks;
    r->copy = copy;
    r->matrix = matrix;
    kzInvertMatrix(&r->matrix, &r->inverse);
    r->vertices = verts;
    r->vertexCount = vertices;
    WaveSetup(r);
    cm->vertexChunks = copy;
    ConvertMadeRegister(copy, words * 4); // the model's list now: one the program made
    TailWork* w = Work(t);
    w->record = r;
    w->node = tailNode;
    w->time = 0;
    t->dest = TailDestruct;
    return t;
}

void BogyTailWave(Task* tail) {
    TailWork* w = tail ? Work(tail) : nullptr;
    if (!w || !w->record || TimeStopMask) return;
    TailRecord* r = w->record;
    EachVertex(r, [r, w](const TailVertex& tv, u32* at) {
        if (!tv.wave) return;
        f32 c = 80.0f - tv.amplitude;
        if (c < 0.0f) c = 0.0f;
        KZS_VECTOR local = tv.rest;
        local.z += kzSin(tv.phase + w->time) * c * 0.08f;
        KZS_VECTOR p;
        kzCalcPoint(&r->inverse, &p, &local, 0);
        std::memcpy(at, &p, sizeof p);
    });
    w->time += kTimeStep;
}

void BogyTailFree(Task* tail) {
    TailWork* w = tail ? Work(tail) : nullptr;
    if (!w || !w->record) return;
    TailRecord* r = w->record;
    if (auto* cm = static_cast<KZS_CHUNK_MODEL*>(r->node->model)) {
        if (cm->vertexChunks == r->copy) cm->vertexChunks = r->ownList;
    }
    ConvertMadeRelease(r->copy);
    MEM_FREE(r->copy);
    MEM_FREE(r->vertices);
    MEM_FREE(r);
    w->record = nullptr;
}
