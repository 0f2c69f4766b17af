// Texture archives and texture lists of the game: archives are loaded by name (a PC texture
// package first, else the console archive "<name>.PRS") into texture lists, bound by texture
// name into the lists that models draw with, and released again per stage and per mode.
#pragma once
#include "src/Kzutil/kztexture.h"

enum : u32 {
    TEX_ARCHIVE_SCRATCH_COUNT = 512, // entries of the shared scratch list
    TEX_ARCHIVE_NAME_BYTES = 28,     // name buffer of one scratch entry
    MODE_TEXTURES_MAX = 32,
};

// {archive name or null, texture list}; a table ends at the first pair whose list is null.
struct TexTableEntry {
    const char* name;
    KZS_TEXTURE_LIST* list;
};
static_assert(sizeof(TexTableEntry) == 8);

// The scratch list shared by all archive loaders (not reentrant).
extern KZS_TEXTURE_NAME TexArchiveScratch[TEX_ARCHIVE_SCRATCH_COUNT];
// The archives loaded before every stage start (null: none).
extern TexTableEntry* SessionTextureTable;
// The list of the session table's archive of that name (letter case aside); null when the table
// has none.
KZS_TEXTURE_LIST* SessionTextureList(const char* archive);
// Makes that list current when it holds a texture (its archive loaded) and says so; a display
// that draws with it draws nothing otherwise (the archive's load has said why).
bool SessionTextureListSet(const char* archive);
// The lists ModeTexturesRelease will release, ended by the first null.
extern KZS_TEXTURE_LIST* ModeTexturesLoaded[MODE_TEXTURES_MAX];

// Loads the archive into the caller's list (entries 0 .. count - 1 get attribute 0 and the
// loaded slots). 1 (package or console archive), -1 when missing or unreadable.
s32 TexArchiveLoad(const char* name, KZS_TEXTURE_LIST* list);
// Switch words of the texture loader that the result screens and the name card set before an
// archive load and restore after.
extern u32 TexLoadSwitches;
// Whether a list loaded from an archive holds a texture: a list whose archive did not load (or
// that was never loaded) holds none, and a display drawing with it draws nothing.
bool TexListHoldsTexture(const KZS_TEXTURE_LIST* list);
// Makes the list current when it holds a texture and says whether it did; a display drawing
// with it draws nothing otherwise.
bool TexListSetIfLoaded(KZS_TEXTURE_LIST* list);
// Loads the archive into a new list (one MemAllocG block: header then entries); null on failure.
KZS_TEXTURE_LIST* TexArchiveLoadNew(const char* name);
// As TexArchiveLoad for a file name with extension; the console file is expanded into the
// caller's buffer of bufferSize bytes.
s32 TexArchiveLoadByFile(const char* fileName, KZS_TEXTURE_LIST* list, void* buffer, u32 bufferSize);
// The console path: "<name>.PRS" expanded into the file work buffer. 1 when read, -1 when missing.
s32 TexArchivePrsLoad(KZS_TEXTURE_LIST* list, const char* name);
// The console path for a whole file name, expanded into the caller's buffer; the archive's
// reading result, or -1 when the file is missing.
s32 TexArchiveLoadFile(KZS_TEXTURE_LIST* list, const char* fileName, void* buffer, u32 bufferSize);

// Loads each named archive of the table and binds every pair's list into the model lists, and
// into the common objects' lists (src/OBJECT/common_textures.h) of every table.
void TexTableLoad(TexTableEntry* table, KZS_TEXTURE_LIST*** groups);
// Clears the model lists' words, takes the table's slots back from the common objects' lists
// (which bind again to the tables still loaded), then releases the textures of each named pair.
void TexTableRelease(KZS_TEXTURE_LIST*** groups, TexTableEntry* table);
// Binds a texture list taken from the data module by name to every table loaded now (a table's
// own lists and lists already holding textures are left alone), once until another table is
// loaded or released; the release of a table unbinds the slots it gave.
void TexTableListBind(KZS_TEXTURE_LIST* list);
// Forgets the bound lists without touching them (their module is gone).
void TexTableBindsForget();
// The entries of a list that may be read: its count, cut to those that lie within its file image
// or data module segment (logged); none when the list or its entries are missing or the entries
// do not start on a word boundary. A list the program made is read as its count says.
u32 TexListEntriesWithin(const KZS_TEXTURE_LIST* list);
// window := a one-entry list of entry k of list (a display stepping through a list's textures):
// false, with the window's entries null, when k lies past the entries that may be read.
bool TexListEntryWindow(const KZS_TEXTURE_LIST* list, u32 k, KZS_TEXTURE_LIST* window);
// Copies attribute and slot words from source entries of the same name (A-Z folded). Returns
// modelList's count.
s32 TexListBindByName(KZS_TEXTURE_LIST* modelList, const KZS_TEXTURE_LIST* source);
s32 TexNameEqualNoCase(const char* a, const char* b);

void ModeTexturesLoad(TexTableEntry* table);
void ModeTexturesRelease();
