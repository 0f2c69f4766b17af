// Texture lists, texture slots and texture surfaces of the graphics library.
// Models and sprites name textures by an index into a texture list; a list entry points at a
// slot, a slot at a surface, and the surface owns the renderer's device texture. The library
// keeps two fixed tables of 2048 slots and 2048 surfaces that the loaders fill.
#pragma once
#include <cstddef>
#include "src/gametypes.h"

namespace Orvex::RenderCore {
class Texture; // the port's device texture (released through its destructor)
}
using KzDeviceTexture = Orvex::RenderCore::Texture;

enum : s32 {
    KZ_TEXTURE_TABLE_SIZE = 2048,
    KZ_TEXERR_NO_FREE = 7, // no free slot or surface
    KZ_TEXFORMAT_PALETTISED = 14,
};

struct KZS_TEXTURE_SURFACE {
    s32 id;      // global texture index of the loaded texture; -1 = free
    u32 format;  // texture format code (14 = palettised)
    u32 info[5]; // further texture information filled by the loader
    u32 flags;   // 0x8000 palettised, bit 31 for the binder, exactly 0x10000 = shared
    KzDeviceTexture* deviceTexture;
    s32 refCount; // number of slots that use the surface
};
static_assert(sizeof(KZS_TEXTURE_SURFACE) == 40);
static_assert(offsetof(KZS_TEXTURE_SURFACE, flags) == 28);
static_assert(offsetof(KZS_TEXTURE_SURFACE, deviceTexture) == 32);

enum : u32 {
    KZ_SURFACE_PALETTISED = 0x8000,
    KZ_SURFACE_SHARED = 0x10000, // the whole flags word equals this: kept by kzReleaseAllTextures
};

struct KZS_TEXTURE_SLOT {
    u32 word0;                    // 0 when free
    u32 word1;                    // 0 when free
    s32 paletteBank;              // bound with palettised surfaces; -1 when free
    KZS_TEXTURE_SURFACE* surface; // null = free slot
    s32 refCount;                 // number of lists that use the slot
    u32 word5;                    // 0 when free
};
static_assert(sizeof(KZS_TEXTURE_SLOT) == 24);
static_assert(offsetof(KZS_TEXTURE_SLOT, surface) == 12);

struct KZS_TEXTURE_NAME {
    const char* name; // texture name, or other data the loader understands
    u32 attributes;
    KZS_TEXTURE_SLOT* slot; // null until loaded, cleared again on release
};
static_assert(sizeof(KZS_TEXTURE_NAME) == 12);

struct KZS_TEXTURE_LIST {
    KZS_TEXTURE_NAME* entries;
    u32 count;
};
static_assert(sizeof(KZS_TEXTURE_LIST) == 8);

extern KZS_TEXTURE_SLOT* kzTextureSlots;       // the slot table (2048 entries) or null
extern KZS_TEXTURE_SURFACE* kzTextureSurfaces; // the surface table (2048 entries) or null
extern s32 KzLoadedTextureCount;               // surfaces in use
extern s32 KzTextureError;                     // last texture error code
extern s32 KzTextureErrorIndex;                // list entry of the last release error

void kzInitTextureSlots(KZS_TEXTURE_SLOT* buffer);
void kzInitTextureSurfaces(KZS_TEXTURE_SURFACE* buffer);
s32 kzSetTextureList(KZS_TEXTURE_LIST* list);
// Makes entry n of the current list the current texture. An entry that is out of range or not
// loaded leaves the texture state without a surface and returns 0.
s32 kzSetTexture(s32 n);
// The slot entry n of the list names, or null: the entry is read only within what holds the list's
// entries, and a slot word leading into a file image or the data module (never a slot the program
// made), or an entry of the data module or of a file image naming anything but a slot of the table
// (the program binds the lists of both to the table's slots), is refused with a line naming who.
KZS_TEXTURE_SLOT* kzTextureListSlot(const KZS_TEXTURE_LIST* list, s32 n, const char* who);
// Index of the first slot whose surface has the global index, or -1.
s32 kzFindTextureByIndex(s32 globalIndex);
// First free slot (and, when asked, first free surface); the slot index, or -1 with error 7.
s32 kzFindFreeTexture(KZS_TEXTURE_SLOT** slot, KZS_TEXTURE_SURFACE** surface);
void kzReleaseAllTextures();
// Releases the textures of a list with reference counts; 1, or -1 when an entry had a slot
// without a surface. Every release or free of a list goes through here: the list is also taken
// out of everything the library keeps for a later draw (kzTextureListForget), so that a list
// freed after its release is never drawn through.
s32 kzReleaseTextureList(KZS_TEXTURE_LIST* list);
// Run by kzReleaseTextureList once the list's slots are released: the game's loader gives back the
// entries it made for a list that took its archive's own (null while it has made none).
extern void (*kzTextureListReleasedHook)(KZS_TEXTURE_LIST* list);
// Takes the list out of every texture state and every queued late draw that names it (they keep
// no list); their surfaces are left.
void kzTextureListForget(const KZS_TEXTURE_LIST* list);
// The same for every kept list whose header lies in the size bytes at begin: memory that holds
// lists (a module's data) goes through here before it is given back.
void kzTextureListsForgetWithin(const void* begin, u32 size);

// Stores the slot a load gave a list entry. A load counts one more user of a slot its global index
// already has; an entry that named that very slot before (its list loaded again without a release)
// gives that count back, so that one release of the list still frees what it alone holds.
void kzTextureEntryLoaded(KZS_TEXTURE_NAME* entry, KZS_TEXTURE_SLOT* loaded);

// Makes or reuses the slot of a global index and converts one texture chunk (of size bytes,
// header included) into it; null when no slot could be had. The port's console texture
// converter by default; tests may put a fake in.
typedef KZS_TEXTURE_SLOT* (*KzTexSlotMakerFn)(s32 globalIndex, const u8* chunk, u32 size);
extern KzTexSlotMakerFn kzTexSlotMaker;

// Global texture index stored in entry i of an archive header chunk (flags and count already
// in host order); -1 when i is out of range, flag 8 is missing or the entry lies past the chunk.
s32 kzTexArchiveEntryIndex(const u8* header, s32 i);
// Name field of entry i of an archive header chunk (flags and count in host order), copied
// into name (not terminated when it fills the field); false when i is out of range, flag 1 is
// missing or the entry lies past the chunk.
enum { KZ_TEX_ARCHIVE_NAME_BYTES = 28 };
bool kzTexArchiveEntryName(const u8* header, s32 i, char name[KZ_TEX_ARCHIVE_NAME_BYTES]);
// Creates one slot per texture chunk of an expanded archive of `size` bytes into the list,
// whose entry array holds `capacity` entries. 1 when list->count textures were read, -1 on
// null arguments or an archive that does not fit or whose header lacks the global indexes (flag 8;
// logged). A second header chunk ends the walk:
// -1, with list->count set to the textures read before it.
s32 kzLoadTextureArchive(u8* archive, u32 size, KZS_TEXTURE_LIST* list, u32 capacity);

// A memory texture: a list entry whose attributes are KZ_TEXATTR_MEMORY names this description
// instead of a texture name; the entry's slot is the global index's slot.
enum : u32 {
    KZ_TEXATTR_MEMORY = 0x40800000, // memory texture with a global index
    KZ_MEMTEX_ARGB8888 = 6,         // format code of 32-bit ARGB texels
};
struct KzMemoryTexture {
    const u32* pixels;
    u32 format; // KZ_MEMTEX_ARGB8888
    u32 unused[2];
    u32 width, height;
};
static_assert(sizeof(KzMemoryTexture) == 24);
// Loads a memory-texture entry into the slot of the global index. 1 when the entry got its
// slot; -1 (logged) for another kind of entry or when no texture could be made.
s32 kzLoadMemoryTexture(KZS_TEXTURE_NAME* entry, s32 globalIndex);
