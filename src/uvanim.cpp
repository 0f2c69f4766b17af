// UV animation and scaled model draws: writes interpolated, scrolled or stepped UV key sets and
// index values into a chunk model's polygon list and reports the model to the vertex cache.
#include "src/uvanim.h"

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/particlecore.h"
#include "src/utility.h"

namespace {

const u32 kTintColour = 0xff802838;

// Voice clip of menu line 0 per character 0-10; the other lines have no voice.
const s16 kLineZeroVoices[VOICE_CHARACTER_COUNT] = {883, 913, 912, 909, 911, 914, 907, 906, 917, 910, 916};

void MarkChanged(const KZS_CHUNK_MODEL* model) {
    VertexCacheKeyAdd(model);
}

// The model's polygon list, or null when it has none or may not name it (kzChunkModelListHeld).
s16* PolyWords(KZS_CHUNK_MODEL* model) {
    return kzChunkModelListHeld(model, model->polygonChunks) ? static_cast<s16*>(model->polygonChunks) : nullptr;
}

// Halfwords from p, a set the record anim names, to the end of its file image or data module
// segment (none off a halfword boundary, none where the record may not lead it: a record of the
// data names sets only within the data); unbounded for a set the program made.
u32 HalfwordRoom(const UvAnim* anim, const s16* p) {
    if (!p || (uintptr_t)p % 2 != 0) return 0;
    const u32 bytes = ConvertRoomHeld(anim, p, "uvanim: a set");
    return bytes == CONVERT_ROOM_MADE ? 0xFFFFFFFFu : bytes / 2;
}

// Whether the record may be read: whole within its file image or data module segment and on a
// word boundary there (one the program made is read as it stands); else refused with a line.
bool AnimReadable(const UvAnim* anim) {
    if (!anim) return false;
    const u32 room = ConvertRoomFrom(anim);
    if (room == 0 || (room >= sizeof(UvAnim) && (uintptr_t)anim % 4 == 0)) return true;
    GameLogRefuse("uvanim", "uvanim: a record at %p runs past its image; not applied", (const void*)anim);
    return false;
}

s32 KeyCountOf(const UvAnim* anim, const s16* sets) {
    return sets && HalfwordRoom(anim, sets) >= 2 ? sets[1] : 0;
}

// Animations already reported for a place outside their model's polygon list: each is reported
// once, not every frame. Once the table is full further ones go unreported.
const UvAnim* g_reported[32];
u32 g_reportedCount;

void ReportPlace(const UvAnim* anim, const char* what, s32 place, s32 count) {
    for (u32 i = 0; i < g_reportedCount; ++i)
        if (g_reported[i] == anim) return;
    if (g_reportedCount >= sizeof g_reported / sizeof g_reported[0]) return;
    g_reported[g_reportedCount++] = anim;
    GameLogWarn("uvanim: %s at halfword %d (%d entries) lies outside its polygon list; skipped", what, place,
                count);
}

// The chunk of a polygon list holding halfword at (its header, count word or data), walked within
// the list's room. False when at lies before the list, at or past its end marker, or past a chunk
// the walk stopped at.
bool ChunkAt(const s16* poly, s32 at, KzPolyChunk* found) {
    if (at < 0) return false;
    const u16* list = reinterpret_cast<const u16*>(poly);
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, list, kzPolyChunkRoom(list), "uvanim");
    while (kzPolyChunkNext(&walk, found) > 0)
        if ((u32)at < found->body + found->size) return (u32)at >= found->index;
    return false;
}

// Writes, for every mesh, key k weighted 1 - w with key k + 1 weighted w (w 0: key k alone). A
// mesh writes the u and v words of its entries only where they lie inside the data of the one
// strip chunk its first entry is in; entries elsewhere are skipped.
void WriteKeys(const UvAnim* anim, KZS_CHUNK_MODEL* model, s32 k, f32 w, s32 du, s32 dv) {
    const s16* set = anim->keySets;
    s16* poly = PolyWords(model);
    if (!set || !poly) return;
    // The set is read within its image or segment: a mesh whose keys run past it ends the walk.
    const u32 room = HalfwordRoom(anim, set);
    if (room < 2) return;
    s32 meshCount = set[0], keyCount = set[1];
    if (keyCount < 1) return;
    u64 at = 2; // halfword of the next mesh in the set
    for (s32 m = 0; m < meshCount; ++m) {
        if (at + 2 > room) {
            ReportPlace(anim, "a mesh of a key set running past its image", (s32)at, meshCount);
            return;
        }
        const s16* p = set + at;
        s32 first = p[0], uvCount = p[1];
        if (uvCount < 0) {
            // The next mesh cannot be found behind a negative count.
            ReportPlace(anim, "a mesh with a negative count", first, uvCount);
            return;
        }
        const u64 keyWords = (u64)keyCount * (u64)uvCount * 2;
        if (at + 2 + keyWords > room) {
            ReportPlace(anim, "the keys of a mesh running past their image", first, uvCount);
            return;
        }
        const s16* keys = p + 2;
        const s16* a = keys + (size_t)k * uvCount * 2;
        const s16* b = k + 1 < keyCount ? a + uvCount * 2 : a;
        at += 2 + keyWords;
        if (uvCount == 0) continue;
        // Entry j holds an index, u and v from halfword first + 1 + 3j on, in a strip chunk that
        // carries UVs (type 64 holds indices only).
        KzPolyChunk strip;
        s32 end = 0;
        if (ChunkAt(poly, first + 2, &strip) && strip.type >= 65 && strip.type <= 66 &&
            (u32)(first + 2) >= strip.body)
            end = (s32)(strip.body + strip.size);
        s32 written = 0;
        for (s32 j = 0; j < uvCount && first + 3 + 3 * j < end; ++j, ++written) {
            s16* entry = poly + first + 1 + 3 * j;
            for (s32 c = 0; c < 2; ++c) {
                f32 v = (f32)a[j * 2 + c] * (1.0f - w) + (f32)b[j * 2 + c] * w;
                entry[1 + c] = (s16)((s32)v + (c == 0 ? du : dv));
            }
        }
        if (written < uvCount) ReportPlace(anim, "a mesh of UV entries", first, uvCount);
    }
}

// v within lo..hi; a value that is not a number takes lo.
f32 Clamp(f32 v, f32 lo, f32 hi) {
    return !(v >= lo) ? lo : v > hi ? hi : v;
}

// The key count of a keyed animation, with the position clamped to its keys; 0 where there is
// nothing to write (no animation, no model or no keys).
s32 KeyedCount(const UvAnim* anim, const KZS_CHUNK_MODEL* model, f32* position) {
    if (!anim || !model) return 0;
    const s32 keyCount = KeyCountOf(anim, anim->keySets);
    if (keyCount < 1) return 0;
    *position = Clamp(*position, 0.0f, (f32)(keyCount - 1));
    return keyCount;
}

// Writes the keys k and k + 1 blended by w (a single key is written as it stands) and marks the
// model changed.
void WriteKeyPair(const UvAnim* anim, KZS_CHUNK_MODEL* model, s32 keyCount, s32 k, f32 w) {
    WriteKeys(anim, model, k, keyCount >= 2 ? w : 0.0f, 0, 0);
    MarkChanged(model);
}

} // namespace

void UvAnimApply(const UvAnim* anim, KZS_CHUNK_MODEL* model, u32 time) {
    if (!model || !AnimReadable(anim)) return;
    u32 tick = anim->tickLength ? time / anim->tickLength : 0;
    if (anim->indexAnim) UvIndexAnim(model, anim, tick);
    if (!anim->keySets && !anim->scrollSets) return;
    s32 keyCount = KeyCountOf(anim, anim->keySets ? anim->keySets : anim->scrollSets);
    if (anim->flags & UVANIM_SCROLL) {
        if (anim->keySets) {
            u32 t = tick & 511;
            UvOffsetApply(anim, model, (s32)((anim->period >> 16) * t), (s32)(s16)(u16)(anim->period * t));
        }
    } else if (anim->period) {
        f32 p;
        if (anim->flags & UVANIM_PINGPONG) {
            p = (f32)CyclePlace(tick, 2 * (s64)anim->period) / (f32)anim->period;
            if (p > 1.0f) p = 2.0f - p;
        } else {
            p = (f32)(tick % anim->period) / (f32)anim->period;
        }
        f32 position;
        if (anim->flags & UVANIM_STEPPED) {
            s32 k = (s32)(p * (f32)keyCount);
            if (k > keyCount - 1) k = keyCount - 1;
            position = (f32)k;
        } else {
            position = p * (f32)(keyCount - 1);
        }
        if (anim->keySets) {
            if (anim->keyTimes)
                UvKeyLerpTimed(anim, model, position);
            else
                UvKeyLerp(anim, model, position);
        }
    }
    MarkChanged(model);
}

void UvKeyLerp(const UvAnim* anim, KZS_CHUNK_MODEL* model, f32 position) {
    if (!AnimReadable(anim)) return;
    const s32 keyCount = KeyedCount(anim, model, &position);
    if (keyCount < 1) return;
    s32 k = (s32)position;
    if (k > keyCount - 2) k = keyCount >= 2 ? keyCount - 2 : 0;
    WriteKeyPair(anim, model, keyCount, k, position - (f32)k);
}

void UvKeyLerpTimed(const UvAnim* anim, KZS_CHUNK_MODEL* model, f32 position) {
    if (!AnimReadable(anim)) return;
    const s32 keyCount = KeyedCount(anim, model, &position);
    if (keyCount < 1) return;
    f32 keyPos = (f32)(keyCount - 1);
    f32 sum = 0.0f;
    const u32 times = anim->keyTimes ? ConvertCountWithin(anim->keyTimes, (u32)(keyCount - 1), sizeof(f32), "uvanim: key times", anim) : 0;
    for (s32 i = 0; i < (s32)times; ++i) {
        f32 len = anim->keyTimes[i];
        sum += len;
        if (sum > position) {
            // Within the interval: an infinite or damaged length holds the position at its start.
            keyPos = (f32)(i + 1) - (len != 0.0f ? 1.0f - Clamp(1.0f - (sum - position) / len, 0.0f, 1.0f) : 0.0f);
            break;
        }
    }
    s32 k = (s32)keyPos;
    f32 w = keyPos - (f32)k;
    if (k >= keyCount - 1 && keyCount >= 2) {
        k = keyCount - 2; // the last pair, all weight on the last key
        w = 1.0f;
    }
    WriteKeyPair(anim, model, keyCount, k, w);
}

void UvOffsetApply(const UvAnim* anim, KZS_CHUNK_MODEL* model, s32 du, s32 dv) {
    if (!model || !AnimReadable(anim)) return;
    WriteKeys(anim, model, 0, 0.0f, du, dv);
    MarkChanged(model);
}

void UvIndexAnim(KZS_CHUNK_MODEL* model, const UvAnim* anim, u32 tick) {
    if (!model || !AnimReadable(anim) || !anim->indexAnim) return;
    s16* poly = PolyWords(model);
    if (!poly) return;
    const s16* rec = anim->indexAnim;
    const u32 room = HalfwordRoom(anim, rec);
    if (room < 1) return;
    s32 count = rec[0];
    if (count > 0 && 1 + (u64)count * 3 > room) {
        ReportPlace(anim, "an index animation running past its image", 0, count);
        count = (s32)((room - 1) / 3);
    }
    for (s32 i = 0; i < count; ++i) {
        const s16* r = rec + 1 + i * 3;
        u32 length = (u16)r[2];
        if (length == 0) continue;
        u32 phase;
        if (anim->flags & UVANIM_PINGPONG) {
            u32 f = tick % (2 * length);
            phase = f < length ? f : 2 * length - f - 1;
        } else {
            phase = tick % length;
        }
        KzPolyChunk chunk;
        if (!ChunkAt(poly, r[0], &chunk)) {
            ReportPlace(anim, "an index animation", r[0], 1);
            continue;
        }
        poly[r[0]] = (s16)((u16)r[1] + phase);
    }
    MarkChanged(model);
}

s32 ModelTextureNumberSet(KZS_CHUNK_MODEL* model, s32 number) {
    if (!model || !model->polygonChunks) return 0;
    u16* list = static_cast<u16*>(model->polygonChunks);
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, list, kzModelPolyListRoom(model), "ModelTextureNumberSet");
    for (KzPolyChunk c; kzPolyChunkNext(&walk, &c) > 0;) {
        if (c.type < 8 || c.type >= 16) continue;
        list[c.body] = (u16)((list[c.body] & 0xC000u) | ((u32)number & 0x3FFFu));
        return 1;
    }
    return 0;
}

s32 MeshModelTextureNumberSet(KZS_MESH_MODEL* model, s32 number) {
    if (!model) return 0;
    const struct {
        KZS_MESH* meshes;
        u16 count;
    } passes[2] = {{model->opaqueMeshes, model->opaqueCount}, {model->translucentMeshes, model->translucentCount}};
    // The meshes and their parameters only where the records that name them may lead, as the
    // mesh draw reads them.
    for (const auto& pass : passes) {
        if (!pass.meshes) continue;
        const u32 meshes =
            kzMeshRecordsWithin(pass.meshes, pass.count, sizeof(KZS_MESH), "MeshModelTextureNumberSet: meshes", model);
        for (u32 i = 0; i < meshes; i++) {
            KZS_MESH& mesh = pass.meshes[i];
            if (!mesh.params || mesh.paramCount <= 0) continue;
            const s32 params = (s32)kzMeshRecordsWithin(mesh.params, mesh.paramCount < 4096 ? (u32)mesh.paramCount : 4096u,
                                                        sizeof(KZS_MESH_PARAM), "MeshModelTextureNumberSet: parameters",
                                                        &mesh);
            for (s32 k = 0; k < params; k++) {
                KZS_MESH_PARAM& p = mesh.params[k];
                if (p.type != 8) continue;
                p.value = (p.value & ~0x1FFFu) | ((u32)number & 0x1FFFu);
                return 1;
            }
        }
    }
    return 0;
}

void DrawModelUniform(KZS_CHUNK_MODEL* model, f32 s) {
    if (!model) return;
    f32 radius = model->radius;
    model->radius = radius * s;
    kzScale(s, s, s);
    kzDrawModel(model);
    model->radius = radius;
}

void DrawModelScaled(const KZS_VECTOR* scale, KZS_CHUNK_MODEL* model) {
    if (!model || !scale) return;
    f32 m = scale->x;
    if (scale->y > m) m = scale->y;
    if (scale->z > m) m = scale->z;
    f32 radius = model->radius;
    model->radius = radius * m;
    kzScaleV(scale);
    kzDrawModel(model);
    model->radius = radius;
}

void MaterialChunkTintInPlace(KZS_CHUNK_MODEL* model) {
    if (!model || !model->vertexChunks) return;
    // Only a list the model may name (a model of the data module names lists within it).
    if (!kzChunkModelListHeld(model, model->vertexChunks)) return;
    u32* chunk = static_cast<u32*>(model->vertexChunks);
    // Header, count word, entries of four words and the end word, all within the chunk's own
    // size and its image.
    u32 count = 0;
    if (!MaterialListFits(chunk, 4, &count, "uvanim: material chunk")) return;
    u32* entries = chunk + 2;
    for (u32 i = 0; i < count; ++i)
        entries[i * 4 + 3] = ArgbModulate(entries[i * 4 + 3], kTintColour);
}

s32 VoiceByCharacter(s32 line) {
    if (line < 0 || line >= VOICE_LINE_COUNT || MenuOptionByte >= VOICE_CHARACTER_COUNT) {
        GameLogWarn("uvanim: voice line %d for character %d is out of range", line, MenuOptionByte);
        return -1;
    }
    const s32 clip = line == 0 ? kLineZeroVoices[MenuOptionByte] : -1;
    if (clip < 0) return clip;
    return VoiceStart(2, clip);
}
