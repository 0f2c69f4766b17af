// Texture archives and texture lists of the game: loading by archive name (PC package first,
// else the console archive "<name>.PRS"), binding by texture name, the per-stage texture
// tables and the archives the game-mode machine loads before every stage start.
#include "src/texture.h"
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include "engine/resource_file.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzconvert.h"
#include "src/OBJECT/common_textures.h"
#include "src/datalib.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

u32 TexLoadSwitches = 0;

KZS_TEXTURE_NAME TexArchiveScratch[TEX_ARCHIVE_SCRATCH_COUNT];
KZS_TEXTURE_LIST* ModeTexturesLoaded[MODE_TEXTURES_MAX];

// The archives loaded before every stage start.
static KZS_TEXTURE_NAME ConsoleTexEntries[25];
static KZS_TEXTURE_NAME AlPanelTexEntries[25];
static KZS_TEXTURE_NAME VendraDriveTexEntries[8];
static KZS_TEXTURE_LIST ConsoleTexList = {ConsoleTexEntries, 25};
static KZS_TEXTURE_LIST AlPanelTexList = {AlPanelTexEntries, 25};
static KZS_TEXTURE_LIST VendraDriveTexList = {VendraDriveTexEntries, 8};
static TexTableEntry SessionTextureTableData[] = {
    {"CONSOLE", &ConsoleTexList},
    {"AL_PANEL", &AlPanelTexList},
    {"VENDRADRIVE_TEX", &VendraDriveTexList},
    {nullptr, nullptr},
};
TexTableEntry* SessionTextureTable = SessionTextureTableData;

KZS_TEXTURE_LIST* SessionTextureList(const char* archive) {
    for (const TexTableEntry* p = SessionTextureTable; p && p->list; p++)
        if (p->name && archive && TexNameEqualNoCase(p->name, archive)) return p->list;
    return nullptr;
}

bool SessionTextureListSet(const char* archive) {
    return TexListSetIfLoaded(SessionTextureList(archive));
}

enum : u32 { ARCHIVE_PATH_MAX = 256, PACKAGE_NAME_MAX = 127 };

// The texture names of one load: one 28-byte buffer per scratch entry (not always terminated).
typedef char TexArchiveNames[TEX_ARCHIVE_SCRATCH_COUNT][TEX_ARCHIVE_NAME_BYTES];
static_assert((u32)TEX_ARCHIVE_NAME_BYTES == (u32)KZ_TEX_ARCHIVE_NAME_BYTES);

// Capacity of a list's entry array: the scratch list holds 512, a caller's list its count.
static u32 ListCapacity(const KZS_TEXTURE_LIST* list) {
    return list->entries == TexArchiveScratch ? (u32)TEX_ARCHIVE_SCRATCH_COUNT : list->count;
}

// Reads a whole PRS file and expands it into destination; the expanded size, or -1.
static s32 PrsFileExpand(const char* fileName, void* destination, u32 capacity) {
    s32 size = 0;
    if (ResourceFileSizeGet(fileName, &size) != 0) return -1; // the port logs the missing file
    if (size <= 0) {
        GameLogWarn("texture archive %s: empty file", fileName);
        return -1;
    }
    // A temporary system allocation of the compressed image, released before returning.
    u8* packed = new (std::nothrow) u8[(u32)size];
    if (!packed) {
        GameLogWarn("texture archive %s: no memory for %d bytes", fileName, size);
        return -1;
    }
    s32 read = 0;
    s32 expanded = -1;
    if (ResourceFileLoad(fileName, packed, &read, (u32)size) == 0)
        expanded = PrsExpand(packed, (u32)read, destination, capacity);
    delete[] packed;
    if (expanded < 0) GameLogWarn("texture archive %s: cannot be read or expanded", fileName);
    return expanded;
}

// Copies the names of an archive's header entries into names[0 .. count - 1]; the archive has
// been read, so its header's flags and count are in host order. Entries past the header chunk,
// or a header without names, leave their buffers empty.
static void ArchiveNamesCopy(const u8* archive, u32 size, u32 count, TexArchiveNames* names) {
    if (!names) return;
    for (u32 at = 0; size - at >= 8;) {
        const u8* chunk = archive + at;
        const u32 length = (u32)chunk[4] | ((u32)chunk[5] << 8) | ((u32)chunk[6] << 16) | ((u32)chunk[7] << 24);
        if (length > size - at - 8) return;
        if (memcmp(chunk, "PVMH", 4) == 0 || memcmp(chunk, "GVMH", 4) == 0) {
            if (length < 4) return;
            for (u32 i = 0; i < count && i < TEX_ARCHIVE_SCRATCH_COUNT; i++)
                if (!kzTexArchiveEntryName(chunk, (s32)i, (*names)[i])) break;
            return;
        }
        at += 8 + length;
    }
}

// The console path; with names, the header entries' names are copied out as well.
static s32 PrsLoadNamed(KZS_TEXTURE_LIST* list, const char* name, TexArchiveNames* names) {
    if (!list || !name) return -1;
    char fileName[ARCHIVE_PATH_MAX];
    if (snprintf(fileName, sizeof fileName, "%s.PRS", name) >= (s32)sizeof fileName) {
        GameLogWarn("texture archive name too long");
        return -1;
    }
    s32 expanded = PrsFileExpand(fileName, FileWorkBuffer, FILE_WORK_BUFFER_SIZE);
    if (expanded < 0) return -1;
    // A refused archive is reported as a failure so that no list keeps half a load.
    if (kzLoadTextureArchive(FileWorkBuffer, (u32)expanded, list, ListCapacity(list)) != 1) return -1;
    ArchiveNamesCopy(FileWorkBuffer, (u32)expanded, list->count, names);
    return 1;
}

s32 TexArchivePrsLoad(KZS_TEXTURE_LIST* list, const char* name) {
    return PrsLoadNamed(list, name, nullptr);
}

s32 TexArchiveLoadFile(KZS_TEXTURE_LIST* list, const char* fileName, void* buffer, u32 bufferSize) {
    if (!list || !fileName || !buffer) return -1;
    s32 expanded = PrsFileExpand(fileName, buffer, bufferSize);
    if (expanded < 0) return -1;
    return kzLoadTextureArchive((u8*)buffer, (u32)expanded, list, ListCapacity(list));
}

// The scratch list of one load: the entry names point at the call's name buffers while it runs.
struct ScratchLoad {
    TexArchiveNames names;
    KZS_TEXTURE_LIST list;
};

static void ScratchBegin(ScratchLoad* load) {
    memset(load->names, 0, sizeof load->names);
    for (u32 i = 0; i < TEX_ARCHIVE_SCRATCH_COUNT; i++) {
        TexArchiveScratch[i].name = load->names[i];
        // Slots of an earlier load must not reach the lists of this one.
        TexArchiveScratch[i].slot = nullptr;
    }
    load->list = {TexArchiveScratch, 0};
}

static void ScratchEnd() {
    for (u32 i = 0; i < TEX_ARCHIVE_SCRATCH_COUNT; i++)
        TexArchiveScratch[i].name = nullptr;
}

// A console archive refused part-way has made textures for the entries read before the fault;
// no list takes them, so they are released again (the scratch slots hold this load's alone).
static s32 ScratchArchiveResult(s32 result) {
    if (result != 1) {
        KZS_TEXTURE_LIST made = {TexArchiveScratch, TEX_ARCHIVE_SCRATCH_COUNT};
        kzReleaseTextureList(&made);
    }
    return result;
}

// Loads archive `name` into the scratch list: the package, else the console archive.
static s32 ScratchLoadByName(ScratchLoad* load, const char* name) {
    if (!name) return -1;
    const int named = TexListLoadNamed(name, &load->list, TEX_ARCHIVE_SCRATCH_COUNT, load->names);
    if (named != 0) return named > 0 ? 1 : -1;
    return ScratchArchiveResult(PrsLoadNamed(&load->list, name, &load->names));
}

// Copies attribute and slot words of the scratch entries into the caller's list. Entries the
// load did not fill (a failed load, or a list longer than the archive) get no slot.
static void ScratchCopyOut(const ScratchLoad* load, s32 result, KZS_TEXTURE_LIST* list) {
    if (!list || !list->entries) return;
    u32 loaded = result == 1 ? load->list.count : 0;
    if (loaded > TEX_ARCHIVE_SCRATCH_COUNT) loaded = TEX_ARCHIVE_SCRATCH_COUNT;
    if (result == 1 && list->count > loaded)
        GameLogWarn("texture list of %u entries on an archive of %u textures", list->count, loaded);
    // A data module's list takes its entries only within the module; their address is read once
    // (entries laid over their own list record would change it).
    const u32 n = TexListEntriesWithin(list);
    KZS_TEXTURE_NAME* const entries = list->entries;
    for (u32 i = 0; i < n; i++) {
        entries[i].attributes = i < loaded ? TexArchiveScratch[i].attributes : 0;
        // An entry that held the slot already (the list loaded again) gives the load's count back.
        if (i < loaded)
            kzTextureEntryLoaded(&entries[i], TexArchiveScratch[i].slot);
        else
            entries[i].slot = nullptr;
    }
}

static s32 TexArchiveLoadFill(const char* name, KZS_TEXTURE_LIST* list);

// The textures a load made for a list that cannot be had are released again: no list would ever
// give back their counts.
static void ScratchTexturesGiveBack(const char* name, u32 count) {
    GameLogWarn("texture archive %s: no room for the entries of its %u textures", name, count);
    KZS_TEXTURE_LIST loaded = {TexArchiveScratch, count};
    kzReleaseTextureList(&loaded);
}

s32 TexArchiveLoad(const char* name, KZS_TEXTURE_LIST* list) {
    //! A list declared without entries takes the archive's own: copied into no entries, the
    //! textures would be loaded for nobody, and the list's draws would have none.
    if (list && !list->entries && list->count == 0) return TexArchiveLoadFill(name, list);
    static ScratchLoad load; // the name buffers of one call (the loaders are not reentrant)
    ScratchBegin(&load);
    s32 result = ScratchLoadByName(&load, name);
    ScratchCopyOut(&load, result, list);
    ScratchEnd();
    return result;
}

KZS_TEXTURE_LIST* TexArchiveLoadNew(const char* name) {
    static ScratchLoad load;
    ScratchBegin(&load);
    s32 result = ScratchLoadByName(&load, name);
    KZS_TEXTURE_LIST* list = nullptr;
    if (result == 1) {
        u32 count = load.list.count;
        if (count > TEX_ARCHIVE_SCRATCH_COUNT) count = TEX_ARCHIVE_SCRATCH_COUNT;
        list = (KZS_TEXTURE_LIST*)MemAllocG(sizeof(KZS_TEXTURE_LIST) + count * sizeof(KZS_TEXTURE_NAME),
                                            "texture", 260);
        if (list) {
            list->entries = (KZS_TEXTURE_NAME*)(list + 1);
            list->count = count;
            for (u32 i = 0; i < count; i++)
                list->entries[i] = {nullptr, 0, TexArchiveScratch[i].slot};
        } else {
            ScratchTexturesGiveBack(name, count);
        }
    }
    ScratchEnd();
    return list;
}

bool TexListHoldsTexture(const KZS_TEXTURE_LIST* list) {
    if (!list || !list->entries) return false;
    for (u32 i = 0; i < list->count; i++)
        if (list->entries[i].slot) return true;
    return false;
}

bool TexListSetIfLoaded(KZS_TEXTURE_LIST* list) {
    if (!TexListHoldsTexture(list)) return false;
    kzSetTextureList(list);
    return true;
}

s32 TexArchiveLoadByFile(const char* fileName, KZS_TEXTURE_LIST* list, void* buffer, u32 bufferSize) {
    if (!fileName) return -1;
    // The package is named like the file without its last extension.
    char base[PACKAGE_NAME_MAX + 1];
    const char* dot = strrchr(fileName, '.');
    size_t n = dot ? (size_t)(dot - fileName) : strlen(fileName);
    if (n > PACKAGE_NAME_MAX) n = PACKAGE_NAME_MAX;
    memcpy(base, fileName, n);
    base[n] = 0;

    static ScratchLoad load;
    ScratchBegin(&load);
    s32 result;
    if (const int named = TexListLoadNamed(base, &load.list, TEX_ARCHIVE_SCRATCH_COUNT); named != 0)
        result = named > 0 ? 1 : -1;
    else
        result = ScratchArchiveResult(TexArchiveLoadFile(&load.list, fileName, buffer, bufferSize));
    ScratchCopyOut(&load, result, list);
    ScratchEnd();
    return result;
}

// TexNameEqualNoCase reading at most room bytes of a and roomB of b (CONVERT_ROOM_MADE: a name the
// program made).
static s32 NameEqualNoCaseWithin(const char* a, u32 room, const char* b, u32 roomB = CONVERT_ROOM_MADE) {
    if (!a || !b) return 0;
    for (u32 i = 0; (room == CONVERT_ROOM_MADE || i < room) && (roomB == CONVERT_ROOM_MADE || i < roomB);
         i++, a++, b++) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z') ca = (char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = (char)(cb - 'A' + 'a');
        if (ca != cb) return 0;
        if (!ca) return 1;
    }
    return 0; // no end within what holds it
}

s32 TexNameEqualNoCase(const char* a, const char* b) {
    return NameEqualNoCaseWithin(a, CONVERT_ROOM_MADE, b);
}

u32 TexListEntriesWithin(const KZS_TEXTURE_LIST* list) {
    if (!list || !list->entries) return 0;
    if ((uintptr_t)list->entries % 4 != 0) {
        GameLogRefuse("texture list", "texture list at %p: its entries at %p lie off a word boundary; none is read",
                      (const void*)list, (const void*)list->entries);
        return 0;
    }
    return ConvertCountWithin(list->entries, list->count, sizeof(KZS_TEXTURE_NAME), "texture list", list);
}

bool TexListEntryWindow(const KZS_TEXTURE_LIST* list, u32 k, KZS_TEXTURE_LIST* window) {
    if (!window) return false;
    window->count = 1;
    window->entries = k < TexListEntriesWithin(list) ? &list->entries[k] : nullptr;
    return window->entries != nullptr;
}

s32 TexListBindByName(KZS_TEXTURE_LIST* modelList, const KZS_TEXTURE_LIST* source) {
    if (!modelList) return 0;
    if (!modelList->entries || !source || !source->entries) return (s32)modelList->count;
    const u32 n = TexListEntriesWithin(modelList);
    for (u32 i = 0; i < n; i++) {
        KZS_TEXTURE_NAME* e = &modelList->entries[i];
        // The entry's name is read within what holds it (a module entry names text of the module).
        const u32 room = e->name ? ConvertRoomHeld(e, e->name, "texture list: an entry's name") : 0;
        if (room == 0) continue;
        // The source's entries, and their names, within what holds them as well.
        const u32 sources = TexListEntriesWithin(source);
        for (u32 j = 0; j < sources; j++) {
            const char* name = source->entries[j].name;
            const u32 roomB = name ? ConvertRoomHeld(&source->entries[j], name, "texture list: an entry's name") : 0;
            if (roomB != 0 && NameEqualNoCaseWithin(e->name, room, name, roomB)) {
                e->attributes = source->entries[j].attributes;
                // Only a slot the source may hold (one of the table's for a module's list).
                e->slot = source->entries[j].slot ? kzTextureListSlot(source, (s32)j, "texture list bind") : nullptr;
                break;
            }
        }
    }
    return (s32)modelList->count;
}

// Lists declared without entries that took the entries of their archive (one MemAllocG block: the
// entries, then one terminated name of 29 bytes per entry). Their release gives the block back
// and empties the list again.
enum : u32 { TEX_FILLED_MAX = 128, TEX_FILLED_NAME_BYTES = TEX_ARCHIVE_NAME_BYTES + 1 };
static KZS_TEXTURE_LIST* TexFilledLists[TEX_FILLED_MAX];

static KZS_TEXTURE_LIST** FilledListSlot(const KZS_TEXTURE_LIST* list) {
    for (KZS_TEXTURE_LIST*& p : TexFilledLists)
        if (p == list) return &p;
    return nullptr;
}

// Gives back the entries a list took from its archive; the list is empty again. Run by the
// library's list release (kzTextureListReleasedHook) and by the table release.
static void FilledListEmpty(KZS_TEXTURE_LIST* list) {
    KZS_TEXTURE_LIST** slot = FilledListSlot(list);
    if (!slot) return;
    MemFreeG(list->entries, "texture", __LINE__);
    *list = {nullptr, 0};
    *slot = nullptr;
}

// A list declared without entries (its names are the archive's): loads the archive
// and gives the list the archive's entries, with the header's (or the package's) names and the
// loaded slots. A load that fails leaves the list empty; textures made for a list that cannot get
// its entries are released again.
static s32 TexArchiveLoadFill(const char* name, KZS_TEXTURE_LIST* list) {
    static ScratchLoad load;
    ScratchBegin(&load);
    s32 result = ScratchLoadByName(&load, name);
    u32 count = result == 1 ? load.list.count : 0;
    if (count > TEX_ARCHIVE_SCRATCH_COUNT) count = TEX_ARCHIVE_SCRATCH_COUNT;
    if (count > 0) {
        KZS_TEXTURE_LIST** slot = FilledListSlot(nullptr);
        KZS_TEXTURE_NAME* entries =
            slot ? (KZS_TEXTURE_NAME*)MemAllocG(count * (sizeof(KZS_TEXTURE_NAME) + TEX_FILLED_NAME_BYTES),
                                                "texture", __LINE__)
                 : nullptr;
        if (entries) {
            char* names = (char*)(entries + count);
            for (u32 i = 0; i < count; i++) {
                char* n = names + i * TEX_FILLED_NAME_BYTES;
                memcpy(n, load.names[i], TEX_ARCHIVE_NAME_BYTES);
                n[TEX_ARCHIVE_NAME_BYTES] = 0;
                entries[i] = {n, TexArchiveScratch[i].attributes, TexArchiveScratch[i].slot};
            }
            *list = {entries, count};
            *slot = list;
            kzTextureListReleasedHook = FilledListEmpty;
        } else {
            ScratchTexturesGiveBack(name, count);
            result = -1;
        }
    }
    ScratchEnd();
    return result;
}

// Texture lists the stage's objects take from the data module are bound by name to the tables
// loaded at the time (the same rule as the model lists of a table's groups), at their lookup
// while a table is loaded, and unbound again when a table they took slots from is released. A
// bound list binds again at its next lookup once another table was loaded or released.
enum : u32 { TEX_TABLES_LOADED_MAX = 8, TEX_BOUND_LISTS_MAX = 256 };
struct TexBoundList {
    KZS_TEXTURE_LIST* list;
    u32 epoch; // the tables' loads and releases it was bound under
};
static TexTableEntry* TexTablesLoaded[TEX_TABLES_LOADED_MAX];
static TexBoundList TexBoundLists[TEX_BOUND_LISTS_MAX];
static u32 TexBoundCount = 0;
static bool TexBoundFullLogged = false;
static u32 TexTableEpoch = 1;

// The lists already looked at under the current epoch whose outcome depends on the loaded tables
// alone (bound, a table's own, no table to bind to), by address in a small open-addressed table:
// a display looks its list up every frame, and a repeated lookup then returns at once instead of
// searching the bound lists and the tables again. Entries of older epochs are free for reuse; the
// table is emptied with the module's lists.
enum : u32 { TEX_BIND_SEEN_BITS = 10, TEX_BIND_SEEN_SIZE = 1u << TEX_BIND_SEEN_BITS, TEX_BIND_SEEN_PROBES = 8 };
struct TexBindSeen {
    const KZS_TEXTURE_LIST* list;
    u32 epoch;
};
static TexBindSeen TexBindSeenTable[TEX_BIND_SEEN_SIZE];

static u32 TexBindSeenHome(const KZS_TEXTURE_LIST* list) {
    return ((u32)(uintptr_t)list * 2654435761u) >> (32 - TEX_BIND_SEEN_BITS);
}

static bool TexBindSeenNow(const KZS_TEXTURE_LIST* list) {
    const u32 home = TexBindSeenHome(list);
    for (u32 k = 0; k < TEX_BIND_SEEN_PROBES; k++) {
        const TexBindSeen& e = TexBindSeenTable[(home + k) & (TEX_BIND_SEEN_SIZE - 1)];
        if (e.list == list) return e.epoch == TexTableEpoch;
        if (!e.list) return false;
    }
    return false;
}

static void TexBindSeenMark(const KZS_TEXTURE_LIST* list) {
    const u32 home = TexBindSeenHome(list);
    for (u32 k = 0; k < TEX_BIND_SEEN_PROBES; k++) {
        TexBindSeen& e = TexBindSeenTable[(home + k) & (TEX_BIND_SEEN_SIZE - 1)];
        if (e.list == list || !e.list || e.epoch != TexTableEpoch) {
            e = {list, TexTableEpoch};
            return;
        }
    }
}

// A table's rows run to its closing row, which has neither an archive nor a list; a row with an
// archive but no list (the data module lacked the list it loads into) is passed over, so that the
// rows after it still load, bind and release.
static bool TexTableRowsOn(const TexTableEntry* p) {
    return p->list || p->name;
}

static bool TexTableHoldsList(const TexTableEntry* table, const KZS_TEXTURE_LIST* list) {
    for (const TexTableEntry* p = table; TexTableRowsOn(p); p++)
        if (p->list && p->list == list) return true;
    return false;
}

static void TexTableLoadedAdd(TexTableEntry* table) {
    TexTableEpoch++;
    for (TexTableEntry* t : TexTablesLoaded)
        if (t == table) return;
    for (TexTableEntry*& t : TexTablesLoaded)
        if (!t) {
            t = table;
            return;
        }
    GameLogWarn("texture tables: more than %u loaded at once; data lists do not bind to the last",
                (u32)TEX_TABLES_LOADED_MAX);
}

// Clears the list's entries that hold a slot of the table's lists.
static void ListUnbindTable(KZS_TEXTURE_LIST* list, const TexTableEntry* table) {
    const u32 n = TexListEntriesWithin(list);
    KZS_TEXTURE_NAME* const entries = n ? list->entries : nullptr; // read once: they may lie over the list
    for (u32 i = 0; i < n; i++) {
        KZS_TEXTURE_NAME* e = &entries[i];
        bool held = false;
        // The table's lists (a data module's one among them) within what holds their entries.
        for (const TexTableEntry* p = table; e->slot && TexTableRowsOn(p) && !held; p++) {
            if (!p->list) continue;
            const u32 m = TexListEntriesWithin(p->list);
            for (u32 j = 0; j < m && !held; j++)
                held = p->list->entries[j].slot == e->slot;
        }
        if (held) {
            e->attributes = 0;
            e->slot = nullptr;
        }
    }
}

template <typename F>
static void GroupListsEach(KZS_TEXTURE_LIST*** groups, F&& each);

// Clears the bound lists' entries that hold a slot of the table's lists; when no table is left
// loaded, the bound lists are forgotten (they hold no slot of ours any more). The common objects'
// lists lose the table's slots as well and are bound again to the tables still loaded (a name
// another table holds too goes back to that one's texture).
static void TexTableUnbindLists(TexTableEntry* table) {
    TexTableEpoch++;
    bool loaded = false;
    for (TexTableEntry*& t : TexTablesLoaded) {
        if (t == table) t = nullptr;
        loaded = loaded || t;
    }
    for (u32 b = 0; b < TexBoundCount; b++) ListUnbindTable(TexBoundLists[b].list, table);
    GroupListsEach(CommonObjectTextureGroups, [table](KZS_TEXTURE_LIST* m) {
        ListUnbindTable(m, table);
        for (const TexTableEntry* t : TexTablesLoaded)
            for (const TexTableEntry* p = t; p && TexTableRowsOn(p); p++) TexListBindByName(m, p->list);
    });
    if (!loaded) {
        TexBoundCount = 0;
        TexBoundFullLogged = false;
    }
}

void TexTableListBind(KZS_TEXTURE_LIST* list) {
    if (!list || !list->entries) return;
    if (TexBindSeenNow(list)) return;
    TexBoundList* bound = nullptr;
    for (u32 b = 0; b < TexBoundCount && !bound; b++)
        if (TexBoundLists[b].list == list) bound = &TexBoundLists[b];
    if (bound && bound->epoch == TexTableEpoch) {
        TexBindSeenMark(list);
        return;
    }
    bool loaded = false;
    for (TexTableEntry* t : TexTablesLoaded) {
        if (!t) continue;
        if (TexTableHoldsList(t, list)) { // an archive's own list keeps its load
            TexBindSeenMark(list);
            return;
        }
        loaded = true;
    }
    if (!loaded) {
        TexBindSeenMark(list);
        return;
    }
    if (!bound) {
        // A list that already holds textures has an owner who loaded or bound it.
        const u32 n = TexListEntriesWithin(list);
        if (n == 0 && list->count != 0) return; // nothing of it may be read
        for (u32 i = 0; i < n; i++)
            if (list->entries[i].slot) return;
        if (TexBoundCount >= TEX_BOUND_LISTS_MAX) {
            if (!TexBoundFullLogged)
                GameLogWarn("texture tables: more than %u data lists to bind; the others stay unbound",
                            (u32)TEX_BOUND_LISTS_MAX);
            TexBoundFullLogged = true;
            return;
        }
        bound = &TexBoundLists[TexBoundCount++];
        bound->list = list;
    }
    bound->epoch = TexTableEpoch;
    for (TexTableEntry* t : TexTablesLoaded) {
        if (!t) continue;
        for (TexTableEntry* p = t; TexTableRowsOn(p); p++) TexListBindByName(list, p->list);
    }
    TexBindSeenMark(list);
}

void TexTableBindsForget() {
    TexBoundCount = 0;
    TexBoundFullLogged = false;
    // The next module may put other lists at the same addresses.
    std::memset(TexBindSeenTable, 0, sizeof TexBindSeenTable);
}

// Every model list of the groups (the program's null-ended array of null-ended arrays of lists; a
// group may be the data module's): a group is read only within what holds it, and each list only
// where the group may lead and whole there.
template <typename F>
static void GroupListsEach(KZS_TEXTURE_LIST*** groups, F&& each) {
    if (!groups) return;
    for (KZS_TEXTURE_LIST*** g = groups; *g; g++) {
        KZS_TEXTURE_LIST** group = *g;
        const u32 n = DataPointersBeforeNull(reinterpret_cast<const void* const*>(group), "texture group");
        for (u32 i = 0; i < n; i++)
            if ((uintptr_t)group[i] % 4 == 0 &&
                ConvertCountWithin(group[i], 1, sizeof(KZS_TEXTURE_LIST), "texture group: a list", group) == 1)
                each(group[i]);
    }
}

void TexTableLoad(TexTableEntry* table, KZS_TEXTURE_LIST*** groups) {
    if (!table) return;
    TexTableLoadedAdd(table);
    for (TexTableEntry* p = table; TexTableRowsOn(p); p++) {
        if (!p->list) continue;
        if (p->name) {
            // A list declared without entries takes the archive's own names, to which model
            // lists can be bound (TexArchiveLoad).
            TexArchiveLoad(p->name, p->list);
        }
        const auto bind = [p](KZS_TEXTURE_LIST* m) { TexListBindByName(m, p->list); };
        GroupListsEach(groups, bind);
        // The common objects' lists bind to every table (their textures lie in the stage's archives).
        GroupListsEach(CommonObjectTextureGroups, bind);
    }
}

void TexTableRelease(KZS_TEXTURE_LIST*** groups, TexTableEntry* table) {
    GroupListsEach(groups, [](KZS_TEXTURE_LIST* m) {
        const u32 n = TexListEntriesWithin(m);
        KZS_TEXTURE_NAME* const entries = m->entries; // read once: they may lie over the list
        for (u32 i = 0; i < n; i++) {
            entries[i].attributes = 0;
            entries[i].slot = nullptr;
        }
    });
    if (!table) return;
    TexTableUnbindLists(table);
    for (TexTableEntry* p = table; TexTableRowsOn(p); p++) {
        if (!p->name || !p->list) continue;
        kzReleaseTextureList(p->list);
        FilledListEmpty(p->list);
    }
}

void ModeTexturesLoad(TexTableEntry* table) {
    u32 n = 0;
    if (table) {
        for (TexTableEntry* p = table; p->list; p++) {
            if (n >= MODE_TEXTURES_MAX - 1) {
                GameLogWarn("mode texture table holds more than %u lists", (u32)MODE_TEXTURES_MAX - 1);
                break;
            }
            if (p->name)
                TexArchiveLoad(p->name, p->list);
            else
                TexListLoadPak(p->list);
            ModeTexturesLoaded[n++] = p->list;
        }
    }
    ModeTexturesLoaded[n] = nullptr;
}

void ModeTexturesRelease() {
    for (u32 i = 0; i < MODE_TEXTURES_MAX && ModeTexturesLoaded[i]; i++) {
        kzReleaseTextureList(ModeTexturesLoaded[i]);
        ModeTexturesLoaded[i] = nullptr;
    }
}
