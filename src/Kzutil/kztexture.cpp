// Texture slot and surface tables, the current texture list and texture, their release, and
// the reading of an expanded console texture archive into a texture list.
#include "src/Kzutil/kztexture.h"
#include <cstring>
#include "port/console_texture.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzrender.h"
#include "src/gamelog.h"

KZS_TEXTURE_SLOT* kzTextureSlots;
KZS_TEXTURE_SURFACE* kzTextureSurfaces;
s32 KzLoadedTextureCount;
s32 KzTextureError;
s32 KzTextureErrorIndex;
KzTexSlotMakerFn kzTexSlotMaker = kzTexSlotFromChunk;

static void SlotMakeFree(KZS_TEXTURE_SLOT* slot) {
    slot->word0 = 0;
    slot->word1 = 0;
    slot->paletteBank = -1;
    slot->surface = nullptr;
    slot->refCount = 0;
    slot->word5 = 0;
}

static void SurfaceMakeFree(KZS_TEXTURE_SURFACE* surface) {
    surface->id = -1;
    surface->format = 0;
    for (u32& w : surface->info)
        w = 0;
    surface->flags = 0;
    surface->deviceTexture = nullptr;
    surface->refCount = 0;
}

void kzInitTextureSlots(KZS_TEXTURE_SLOT* buffer) {
    kzTextureSlots = buffer;
    if (!buffer) return;
    for (s32 i = 0; i < KZ_TEXTURE_TABLE_SIZE; i++)
        SlotMakeFree(&buffer[i]);
}

void kzInitTextureSurfaces(KZS_TEXTURE_SURFACE* buffer) {
    kzTextureSurfaces = buffer;
    if (!buffer) return;
    for (s32 i = 0; i < KZ_TEXTURE_TABLE_SIZE; i++)
        SurfaceMakeFree(&buffer[i]);
}

s32 kzSetTextureList(KZS_TEXTURE_LIST* list) {
    kzCurrentTexState->texList = list;
    return 1;
}

KZS_TEXTURE_SLOT* kzTextureListSlot(const KZS_TEXTURE_LIST* list, s32 n, const char* who) {
    KZS_TEXTURE_SLOT* slot = nullptr;
    // An entry is read only on a word boundary and within what holds the list's entries.
    if (list && list->entries && n >= 0 && (u32)n < list->count && (uintptr_t)list->entries % 4 == 0 &&
        ConvertCountWithin(list->entries, (u32)n + 1, sizeof(KZS_TEXTURE_NAME), who, list) > (u32)n)
        slot = list->entries[n].slot;
    // A slot is the program's own: a slot word leading into a file image or the data module was
    // never one (a damaged list), and nothing is bound from it.
    // An entry of the data module or of a file image (a chunk file's, an event's, a kart's or the
    // garden's list) holds a slot only when the program bound the list: one of the table's. Only
    // a list the program made itself may name a slot of its own.
    const KZS_TEXTURE_NAME* entry = slot ? &list->entries[n] : nullptr;
    const bool bound =
        !slot || (!ConvertInModule(entry) && !ConvertSpanValid(entry, sizeof *entry)) ||
        (kzTextureSlots && slot >= kzTextureSlots && slot < kzTextureSlots + KZ_TEXTURE_TABLE_SIZE &&
         ((uintptr_t)slot - (uintptr_t)kzTextureSlots) % sizeof(KZS_TEXTURE_SLOT) == 0);
    if (slot && (ConvertRoomFrom(slot) != 0 || !bound)) {
        GameLogRefuse("texture list", "%s: entry %d of the list at %p names no texture slot", who, n,
                      (const void*)list);
        slot = nullptr;
    }
    return slot;
}

s32 kzSetTexture(s32 n) {
    KzTexState* ts = kzCurrentTexState;
    ts->entry = n;
    const KZS_TEXTURE_SLOT* slot = kzTextureListSlot(ts->texList, n, "kzSetTexture");
    if (!slot || !slot->surface) {
        // Not loaded (or out of range): nothing is bound and the draw goes on untextured.
        ts->surface = nullptr;
        ts->surfaceId = -1;
        ts->paletteBank = -1;
        return 0;
    }
    ts->surface = slot->surface;
    ts->surfaceId = slot->surface->id;
    ts->paletteBank = slot->paletteBank;
    return 1;
}

s32 kzFindTextureByIndex(s32 globalIndex) {
    if (!kzTextureSlots) return -1;
    for (s32 i = 0; i < KZ_TEXTURE_TABLE_SIZE; i++) {
        const KZS_TEXTURE_SURFACE* s = kzTextureSlots[i].surface;
        if (s && s->id == globalIndex) return i;
    }
    return -1;
}

s32 kzFindFreeTexture(KZS_TEXTURE_SLOT** slot, KZS_TEXTURE_SURFACE** surface) {
    s32 slotIndex = -1;
    if (kzTextureSlots) {
        for (s32 i = 0; i < KZ_TEXTURE_TABLE_SIZE; i++) {
            if (!kzTextureSlots[i].surface) {
                slotIndex = i;
                break;
            }
        }
    }
    if (slotIndex < 0) {
        KzTextureError = KZ_TEXERR_NO_FREE;
        return -1;
    }
    if (surface) {
        s32 surfaceIndex = -1;
        if (kzTextureSurfaces) {
            for (s32 i = 0; i < KZ_TEXTURE_TABLE_SIZE; i++) {
                if (kzTextureSurfaces[i].id == -1) {
                    surfaceIndex = i;
                    break;
                }
            }
        }
        if (surfaceIndex < 0) {
            KzTextureError = KZ_TEXERR_NO_FREE;
            return -1;
        }
        *surface = &kzTextureSurfaces[surfaceIndex];
    }
    if (slot) *slot = &kzTextureSlots[slotIndex];
    return slotIndex;
}

void kzReleaseAllTextures() {
    if (kzTextureSurfaces) {
        for (s32 i = 0; i < KZ_TEXTURE_TABLE_SIZE; i++) {
            KZS_TEXTURE_SURFACE* s = &kzTextureSurfaces[i];
            //! A surface whose flags word is exactly the shared value keeps its device texture
            //! (someone else owns it) but is still marked free.
            if (s->id != -1 && s->flags != KZ_SURFACE_SHARED && s->deviceTexture)
                TextureDelete(s->deviceTexture);
            SurfaceMakeFree(s);
        }
    }
    if (kzTextureSlots) {
        for (s32 i = 0; i < KZ_TEXTURE_TABLE_SIZE; i++)
            SlotMakeFree(&kzTextureSlots[i]);
    }
    KzLoadedTextureCount = 0;
    kzCurrentTexState->surfaceId = -1;
    kzCurrentTexState->surface = nullptr;
}

// Clears every kept list the predicate accepts: the texture states' and the queued late draws'
// (the flush makes an entry's list current again). The lists are compared, never read: a kept
// list may lie in memory already given back.
template <typename Match>
static void ForgetLists(Match match) {
    for (KzTexState& ts : kzTexStates)
        if (ts.texList && match(ts.texList)) ts.texList = nullptr;
    const LateDrawListRec& l = LateDrawList;
    if (!l.entries) return;
    const s32 n = l.count < l.capacity ? l.count : l.capacity;
    for (s32 i = 0; i < n; i++) {
        u8* word = (u8*)l.entries[i].textureState + offsetof(KzTexState, texList);
        KZS_TEXTURE_LIST* kept;
        memcpy(&kept, word, sizeof(kept));
        if (!kept || !match(kept)) continue;
        kept = nullptr;
        memcpy(word, &kept, sizeof(kept));
    }
}

void kzTextureListForget(const KZS_TEXTURE_LIST* list) {
    if (!list) return;
    ForgetLists([list](const KZS_TEXTURE_LIST* kept) { return kept == list; });
}

void kzTextureListsForgetWithin(const void* begin, u32 size) {
    if (!begin || size == 0) return;
    const uintptr_t from = (uintptr_t)begin;
    ForgetLists([from, size](const KZS_TEXTURE_LIST* kept) {
        const uintptr_t at = (uintptr_t)kept;
        return at >= from && at - from < size;
    });
}

// No texture state keeps the surface as its current one.
static void SurfaceForget(const KZS_TEXTURE_SURFACE* s) {
    for (KzTexState& ts : kzTexStates)
        if (ts.surface == s) ts.surface = nullptr;
}

void (*kzTextureListReleasedHook)(KZS_TEXTURE_LIST* list) = nullptr;

s32 kzReleaseTextureList(KZS_TEXTURE_LIST* list) {
    if (!list) return 1;
    kzTextureListForget(list);
    if (!list->entries) return 1;
    s32 result = 1;
    // The entries within what holds the list, each slot taken as binding takes it
    // (kzTextureListSlot): a word of a module's or a file's list that names no slot of the table
    // releases nothing and is cleared. The entries are read once: they may lie over the list.
    const char* who = "kzReleaseTextureList";
    const u32 count = (uintptr_t)list->entries % 4 != 0
                          ? 0
                          : ConvertCountWithin(list->entries, list->count, sizeof(KZS_TEXTURE_NAME), who, list);
    KZS_TEXTURE_NAME* const entries = list->entries;
    for (u32 i = 0; i < count; i++) {
        KZS_TEXTURE_NAME* e = &entries[i];
        KZS_TEXTURE_SLOT* slot = e->slot ? kzTextureListSlot(list, (s32)i, who) : nullptr;
        if (e->slot && !slot) {
            KzTextureErrorIndex = (s32)i;
            result = -1;
        } else if (slot && slot->surface) {
            KZS_TEXTURE_SURFACE* s = slot->surface;
            if (slot->refCount > 0) slot->refCount--;
            if (s->refCount > 0) {
                s->refCount--;
                if (s->refCount == 0) {
                    if (s->deviceTexture) TextureDelete(s->deviceTexture);
                    s->deviceTexture = nullptr;
                    kzCurrentTexState->surfaceId = -1;
                    SurfaceForget(s);
                }
            }
            if (s->refCount <= 0) {
                // A surface freed without ever being counted still owns its device texture.
                if (s->deviceTexture) TextureDelete(s->deviceTexture);
                if (s->id != -1 && KzLoadedTextureCount > 0) KzLoadedTextureCount--;
                SurfaceForget(s);
                SurfaceMakeFree(s);
            }
            if (slot->refCount <= 0) SlotMakeFree(slot);
        } else if (slot) {
            KzTextureErrorIndex = (s32)i;
            result = -1;
        }
        e->slot = nullptr;
    }
    if (kzTextureListReleasedHook) kzTextureListReleasedHook(list);
    return result;
}

void kzTextureEntryLoaded(KZS_TEXTURE_NAME* entry, KZS_TEXTURE_SLOT* loaded) {
    if (!entry) return;
    if (loaded && entry->slot == loaded && loaded->refCount > 1 && loaded->surface &&
        loaded->surface->refCount > 1) {
        loaded->refCount--;
        loaded->surface->refCount--;
    }
    entry->slot = loaded;
}

static u32 ReadLe32(const u8* p) {
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}
static u32 ReadBe32(const u8* p) {
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3];
}
static u16 ReadHost16(const u8* p) {
    u16 v;
    memcpy(&v, p, 2);
    return v;
}

// Entry size of an archive header from its flags: number, then name, format, dimensions and
// global index when their flags (1, 2, 4, 8) are set.
static u32 ArchiveEntrySize(u16 flags) {
    return 2 + ((flags & 1) ? 28 : 0) + ((flags & 2) ? 2 : 0) + ((flags & 4) ? 2 : 0) + ((flags & 8) ? 4 : 0);
}

s32 kzTexArchiveEntryIndex(const u8* header, s32 i) {
    if (!header || i < 0) return -1;
    u16 flags = ReadHost16(header + 8);
    u16 count = ReadHost16(header + 10);
    if (i >= (s32)count || !(flags & 8)) return -1;
    u32 size = ArchiveEntrySize(flags);
    u32 at = 8 + size * (u32)(i + 1); // the index is the last field of entry i
    u32 chunkEnd = 8 + ReadLe32(header + 4);
    if (at + 4 > chunkEnd) {
        GameLogWarn("texture archive: header entry %d lies past its chunk", i);
        return -1;
    }
    return (s32)ReadBe32(header + at);
}

bool kzTexArchiveEntryName(const u8* header, s32 i, char name[KZ_TEX_ARCHIVE_NAME_BYTES]) {
    if (!header || !name || i < 0) return false;
    u16 flags = ReadHost16(header + 8);
    u16 count = ReadHost16(header + 10);
    if (i >= (s32)count || !(flags & 1)) return false;
    u32 at = 12 + ArchiveEntrySize(flags) * (u32)i + 2; // the name follows the entry number
    if (at + KZ_TEX_ARCHIVE_NAME_BYTES > 8 + ReadLe32(header + 4)) return false;
    memcpy(name, header + at, KZ_TEX_ARCHIVE_NAME_BYTES);
    return true;
}

static bool TagIs(const u8* p, const char* a, const char* b) {
    return memcmp(p, a, 4) == 0 || memcmp(p, b, 4) == 0;
}

s32 kzLoadTextureArchive(u8* archive, u32 size, KZS_TEXTURE_LIST* list, u32 capacity) {
    if (!archive || !list) return -1;
    const u8* header = nullptr;
    u32 count = 0;
    u32 i = 0;
    u32 at = 0;
    while (size - at >= 8) {
        u8* chunk = archive + at;
        u32 length = ReadLe32(chunk + 4);
        if (length > size - at - 8) {
            GameLogWarn("texture archive: chunk at %u runs past the data (%u bytes)", at, size);
            return -1;
        }
        if (TagIs(chunk, "PVMH", "GVMH")) {
            if (header) {
                // A well-formed archive has one header; a second one would change the count
                // while the entries go on, so the walk ends with the entries loaded so far.
                GameLogWarn("texture archive: a second header chunk after %u of %u textures", i, count);
                list->count = i;
                return -1;
            }
            if (length < 4) {
                GameLogWarn("texture archive: header chunk too short");
                return -1;
            }
            //! The header's flags and count are turned to host order in place: an archive
            //! buffer is read once.
            u16 flags = (u16)((chunk[8] << 8) | chunk[9]);
            u16 n = (u16)((chunk[10] << 8) | chunk[11]);
            memcpy(chunk + 8, &flags, 2);
            memcpy(chunk + 10, &n, 2);
            if (!(flags & 8)) {
                // Without their global indexes the textures would have no slot of their own.
                GameLogWarn("texture archive: header without global texture indexes (flags 0x%x)", flags);
                return -1;
            }
            if (n > capacity || !list->entries) {
                GameLogWarn("texture archive: %u textures do not fit a list of %u", n, capacity);
                return -1;
            }
            header = chunk;
            count = n;
            list->count = n;
            if (count == 0) {
                GameLogWarn("texture archive: header lists no textures");
                return 1;
            }
        } else if (TagIs(chunk, "PVRT", "GVRT")) {
            if (!header) {
                GameLogWarn("texture archive: texture chunk before the header");
                return -1;
            }
            s32 globalIndex = kzTexArchiveEntryIndex(header, (s32)i);
            kzTextureEntryLoaded(&list->entries[i],
                                 kzTexSlotMaker ? kzTexSlotMaker(globalIndex, chunk, length + 8) : nullptr);
            i++;
            if (i == count) return 1;
        }
        at += 8 + length;
    }
    GameLogWarn("texture archive: data ends after %u of %u textures", i, count);
    return -1;
}

s32 kzLoadMemoryTexture(KZS_TEXTURE_NAME* entry, s32 globalIndex) {
    if (!entry || entry->attributes != KZ_TEXATTR_MEMORY || !entry->name) return -1;
    const KzMemoryTexture* m = reinterpret_cast<const KzMemoryTexture*>(entry->name);
    kzTextureEntryLoaded(entry, m->format == KZ_MEMTEX_ARGB8888
                                    ? kzTexSlotFromPixels(globalIndex, m->pixels, m->width, m->height)
                                    : nullptr);
    if (entry->slot) return 1;
    GameLogRefuse("memory texture", "kzLoadMemoryTexture: texture %d (format %u) not made", (int)globalIndex,
                  (unsigned)m->format);
    return -1;
}
