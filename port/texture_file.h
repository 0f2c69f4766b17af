// PC textures: single pictures (DDS or PNG) from a package or as loose files, members of a
// package opened ahead of time, and the graphics library's texture lists, whose textures come
// from a package "prs\<list>.pak" (index member "<list>\<list>.inf" and one DDS member per
// texture) or, without a package, from the console texture file "<name>.GVR".
#pragma once
#include <cstdint>

struct KZS_TEXTURE_LIST;
struct TextureBinding;
class Package;
class PakIndex;

// One record of a ".inf" index member.
struct TexInfRecord {
    char name[28];        // texture name (member name without ".dds"); not always terminated
    uint32_t globalIndex; // global texture index
    uint32_t info[7];     // information words 1 to 7 of the texture surface
};
static_assert(sizeof(TexInfRecord) == 60);

// A texture from a package "<a>\<b>.pak" (member "<b>\<c.ext>") or the loose file a/b/c.ext
// of the data folder. A new binding, or null.
TextureBinding* TextureFileLoad(const char* path);
// Opens "./resource/" + data folder + name as the current package.
void PakOpen(const char* name);
// A texture from a member of the current package; a new binding, or null.
TextureBinding* PakTextureLoad(const char* member);
// Destroys a picture made by TextureFileLoad or PakTextureLoad (its texture and the binding).
void TextureBindingDestroy(TextureBinding* binding);
// Deletes the shared current package object (the next PakOpen makes a new one).
void PakCurrentRelease();
// Loads every texture of the list (entries 0 to count - 1). Returns 1.
int TexListLoadPak(KZS_TEXTURE_LIST* list);
// Fills the list from the index of the package "prs\<name>.pak": at most capacity entries
// (records beyond it are dropped with a log line); with names (capacity buffers of 28 bytes),
// record i's texture name goes to names[i]. 1; 0 when there is no package; -1 when the package's
// loading job could not run (no memory for it), the list left as it was.
int TexListLoadNamed(const char* name, KZS_TEXTURE_LIST* list, uint32_t capacity,
                     char (*names)[28] = nullptr);

// True for the pictures that have a keyboard variant ("<name>K.dds").
bool TexKeyboardPicture(const char* name);
