// External data module: loading it through the port's module loader on the worker thread,
// and looking its data objects up by export name.
#include "src/datalib.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/asyn_do.h"
#include "engine/dll_module.h"
#include "engine/path.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/texture.h"

const char DataLibraryName[] = "gd_PC/DLL/Win32/Data_DLL.dll";
u32 DataLibraryGeneration = 1;

void DataLibraryUnload() {
    DataLibraryGeneration++;
    TexTableBindsForget(); // the lists bound by name lived in the module
    // Nor may a texture state or a queued draw keep one of the module's lists.
    const void* bases[CONVERT_MODULE_SPAN_MAX];
    u32 sizes[CONVERT_MODULE_SPAN_MAX];
    const int spans = DllDataSpans(bases, sizes, CONVERT_MODULE_SPAN_MAX);
    for (int i = 0; i < spans; i++)
        kzTextureListsForgetWithin(bases[i], sizes[i]);
    if (DataDll != nullptr) DllModuleRelease(DataDll); // also clears DataDll
    DataDll = nullptr;
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}

void DataLibraryLoadJob(void* data) {
    DataLibraryJob* job = (DataLibraryJob*)data;
    DataLibraryUnload();
    const std::string path = PathNormalize(std::string("./resource/") + (job->name ? job->name : ""));
    DataDllLoad(&DataDll, path.c_str());
    // The module's data is outside input: the lists the library walks there stop at its ends.
    const void* bases[CONVERT_MODULE_SPAN_MAX];
    u32 sizes[CONVERT_MODULE_SPAN_MAX];
    const int spans = DllDataSpans(bases, sizes, CONVERT_MODULE_SPAN_MAX);
    ConvertModuleSpansSet(bases, sizes, spans);
    DataLibraryGeneration++;
    job->result = DataDll != nullptr && DataDll->handle != nullptr ? 1 : 0;
}

s32 LoadDataLibrary() {
    DataLibraryJob job = {DataLibraryName, 0};
    if (NowLoadingMode != 0) {
        QEL_AsynDoWithNowLoading(DataLibraryLoadJob, &job);
    } else {
        QEL_AsynDoWithCurrentFrame(DataLibraryLoadJob, &job);
    }
    return job.result;
}

namespace {
void* ExportRaw(const char* name) {
    if (name == nullptr || DataDll == nullptr || DataDll->handle == nullptr) return nullptr;
    return DllSymbol(name);
}

// Whether a node that holder names may be read: on a word boundary with a whole node of room
// where holder may lead (ConvertRoomHeld).
bool NodeReadable(const void* holder, const KZS_OBJECT* node, const char* who) {
    const u32 room = (uintptr_t)node % 4 == 0 ? ConvertRoomHeld(holder, node, who) : 0;
    return room == CONVERT_ROOM_MADE || room >= sizeof(KZS_OBJECT);
}

// The walk behind DataTreeNodes; with modelSize not 0 every node's model, when it has one, must
// also lie on a word boundary with modelSize bytes of room where its node may lead. A refusal is
// logged naming who, or, with why given, only said there (whySize bytes) for the caller's line.
s32 TreeWalk(const KZS_OBJECT* root, const char* who, u32 modelSize, char* why = nullptr, u32 whySize = 0) {
    // Each refusal's own line (the lines are said once per text and user).
#define TREE_REFUSE(FMT, ...)                                                                                \
    do {                                                                                                     \
        if (why)                                                                                             \
            std::snprintf(why, whySize, FMT, __VA_ARGS__);                                                   \
        else                                                                                                 \
            GameLogRefuse(who, "%s: " FMT, who, __VA_ARGS__);                                                \
        return -1;                                                                                           \
    } while (0)
    struct Pending {
        const KZS_OBJECT* node;
        const void* holder;
        u32 depth;
    };
    // Walked in tree order; the stack holds at most one waiting sibling per level and a child.
    Pending stack[DATA_TREE_DEPTH_MAX + 1];
    u32 top = 0, count = 0;
    if (root) stack[top++] = {root, nullptr, 0};
    while (top > 0) {
        const Pending p = stack[--top];
        if (!NodeReadable(p.holder, p.node, who))
            TREE_REFUSE("a node at %p lies off a word boundary or past its image", (const void*)p.node);
        if (++count > DATA_CHAIN_NODES_MAX)
            TREE_REFUSE("a tree of nodes runs on past %u; it is not read", (u32)DATA_CHAIN_NODES_MAX);
        if (modelSize && p.node->model) {
            const u32 room =
                (uintptr_t)p.node->model % 4 == 0 ? ConvertRoomHeld(p.node, p.node->model, who) : 0;
            if (room != CONVERT_ROOM_MADE && room < modelSize)
                TREE_REFUSE("a node's model at %p lies off a word boundary or past its image", p.node->model);
        }
        if (p.node->sibling) stack[top++] = {p.node->sibling, p.node, p.depth};
        if (p.node->child) {
            if (p.depth + 1 >= DATA_TREE_DEPTH_MAX)
                TREE_REFUSE("a tree of nodes deeper than %u levels; it is not read",
                            (u32)DATA_TREE_DEPTH_MAX);
            stack[top++] = {p.node->child, p.node, p.depth + 1};
        }
    }
    return (s32)count;
#undef TREE_REFUSE
}

// The size of the model every node of a tree export names, by the export's name (the module's
// naming: "meshobject_" a tree of mesh models, "object_" one of chunk models, or of collision
// models with "_cl_" in the name); 0 for an export that is not a tree.
u32 TreeModelSize(const char* name) {
    if (!name) return 0;
    if (std::strncmp(name, "meshobject_", 11) == 0) return sizeof(KZS_MESH_MODEL);
    if (std::strncmp(name, "object_", 7) != 0) return 0;
    return std::strstr(name, "_cl_") ? sizeof(LandColliModel) : sizeof(KZS_CHUNK_MODEL);
}

// The records of a kind the module's naming gives ("texlist_..." a texture list, "mesh_..." a mesh
// model, "model_..." a chunk model, "motion_..." and "shape_..." a motion), by the export's name;
// null for any other export.
struct RecordKind {
    const char* prefix;
    u32 size;
    const char* what;
};
const RecordKind* RecordKindOf(const char* name) {
    static const RecordKind kKinds[] = {
        {"texlist_", sizeof(KZS_TEXTURE_LIST), "texture list record"},
        {"mesh_", sizeof(KZS_MESH_MODEL), "mesh model record"},
        {"model_", sizeof(KZS_CHUNK_MODEL), "model record"},
        {"motion_", sizeof(KZS_MOTION), "motion record"},
        {"shape_", sizeof(KZS_MOTION), "motion record"},
        // A stage's land table: its header is read (and a stage's draw distance written) as found.
        {"objLandTable", sizeof(LandTable), "land table record"},
    };
    for (const RecordKind& k : kKinds)
        if (name && std::strncmp(name, k.prefix, std::strlen(k.prefix)) == 0) return &k;
    return nullptr;
}

// What the walk found for a tree export.
struct TreeVerdict {
    bool whole = true;
    const char* what = "tree"; // what was refused: a tree, or a record of a kind (RecordKindOf)
    char why[96] = {};
};

// The export; a tree export, or a record of a kind the name gives, only when it is whole within
// the module (else null, and verdict says why). The tree is walked at every lookup: a lookup kept
// by its user is made once.
void* ExportChecked(const char* name, TreeVerdict* verdict) {
    void* object = ExportRaw(name);
    // A record its users read as they find it (a texture list made current, a model drawn, a
    // motion played): only one that lies whole on a word within its segment is handed out.
    if (const RecordKind* kind = object ? RecordKindOf(name) : nullptr) {
        const u32 room = (uintptr_t)object % 4 == 0 ? ConvertRoomHeld(nullptr, object, kind->what) : 0;
        if (room == CONVERT_ROOM_MADE || room >= kind->size) return object;
        verdict->whole = false;
        verdict->what = kind->what;
        std::snprintf(verdict->why, sizeof verdict->why, "%u of its %u bytes there", room, kind->size);
        return nullptr;
    }
    const u32 modelSize = object ? TreeModelSize(name) : 0;
    if (!modelSize) return object;
    verdict->whole =
        TreeWalk(static_cast<const KZS_OBJECT*>(object), "data", modelSize, verdict->why, sizeof verdict->why) >= 0;
    return verdict->whole ? object : nullptr;
}

// The refused trees the plain lookup has named under the current module (each is said once).
std::unordered_set<std::string> g_treesSaid;
u32 g_treesSaidGeneration = 0;
} // namespace

void* GetDataExport(const char* name) {
    TreeVerdict verdict;
    void* object = ExportChecked(name, &verdict);
    // A tree is taken whole or not at all: its users walk its links and models by hand.
    if (!verdict.whole) {
        if (g_treesSaidGeneration != DataLibraryGeneration) {
            g_treesSaidGeneration = DataLibraryGeneration;
            g_treesSaid.clear();
        }
        if (g_treesSaid.insert(name).second)
            GameLogWarn("data: \"%s\" is not a whole %s within the data module (%s); going on without it",
                        name, verdict.what, verdict.why);
    }
    return object;
}

void* DataExportOnce(DataExportCache* cache, const char* name, const char* user) {
    if (cache == nullptr) return GetDataExport(name);
    if (cache->generation != DataLibraryGeneration) {
        cache->generation = DataLibraryGeneration;
        TreeVerdict verdict;
        cache->object = ExportChecked(name, &verdict);
        const char* who = user ? user : "data";
        if (!verdict.whole) {
            // A tree is taken whole or not at all: its users walk its links and models by hand.
            GameLogWarn("%s: \"%s\" is not a whole %s within the data module (%s); going on without it", who,
                        name, verdict.what, verdict.why);
        } else if (cache->object == nullptr) {
            GameLogWarn("%s: \"%s\" is not in the data module; going on without it", who, name ? name : "");
        }
    }
    // A texture list binds by name to the stage's loaded texture tables (its record was found whole
    // at the lookup).
    if (cache->object && name && std::strncmp(name, "texlist_", 8) == 0)
        TexTableListBind(static_cast<KZS_TEXTURE_LIST*>(cache->object));
    return cache->object;
}

static_assert(DataEntrySize<KZS_OBJECT>() == KZS_OBJECT_CHUNK_SIZE);

void* DataTableEntryOnce(DataExportCache* cache, const char* name, const char* user, u32 i, u32 count, u32 size) {
    void* const* table = static_cast<void* const*>(DataExportOnce(cache, name, user));
    if (!table) return nullptr;
    const char* who = user ? user : "data";
    if (i >= count) {
        GameLogRefuse(name, "%s: entry %u of \"%s\" asked for; the table holds %u", who, i, name ? name : "",
                      count);
        return nullptr;
    }
    // Within the data module the table may not run past its segment.
    if (ConvertCountWithin(table, i + 1, sizeof(void*), who) <= i) return nullptr;
    // The record the entry names is read by hand: only where the table may lead.
    if (size && table[i] && ConvertCountWithin(table[i], 1, size, who, &table[i]) < 1) return nullptr;
    return table[i];
}

u32 DataTableRows(const void* table, const s32* count, u32 rowSize, const char* user) {
    if (!table || !count || *count <= 0 || rowSize == 0) return 0;
    const char* who = user ? user : "data";
    if ((uintptr_t)table % 4 != 0) {
        GameLogRefuse(who, "%s: a table at %p off a word boundary; none of its rows is read", who, table);
        return 0;
    }
    return ConvertCountWithin(table, (u32)*count, rowSize, who);
}

bool DataRecordWithin(const void* record, u32 size, const char* user) {
    if (!record) return false;
    if ((uintptr_t)record % 4 == 0 && ConvertRoomFrom(record) >= size) return true;
    const char* who = user ? user : "data";
    GameLogRefuse(who, "%s: a record at %p lies outside the data module's data; skipped", who, record);
    return false;
}

u32 DataRowsBefore(const void* table, u32 rowSize, bool (*end)(const void* row), const char* user) {
    if (!table || rowSize == 0 || !end || (uintptr_t)table % 4 != 0) return 0;
    const char* who = user ? user : "data";
    const u32 bytes = ConvertRoomHeld(nullptr, table, who);
    const u32 room = bytes == CONVERT_ROOM_MADE ? 0xFFFFFFFFu : bytes / rowSize;
    const u8* row = static_cast<const u8*>(table);
    for (u32 n = 0; n < room; n++, row += rowSize)
        if (end(row)) return n;
    GameLogRefuse(who, "%s at %p: no end row within its %u rows; those are read", who, table, room);
    return room;
}

u32 DataPointersBeforeNull(const void* const* list, const char* user) {
    return DataRowsBefore(list, sizeof(void*), [](const void* row) { return *static_cast<const void* const*>(row) == nullptr; },
                          user);
}

bool DataChainNode(const void* holder, const KZS_OBJECT* node, u32 step, const char* user) {
    if (!node) return false;
    const char* who = user ? user : "data";
    if (step >= DATA_CHAIN_NODES_MAX) {
        GameLogRefuse(who, "%s: a chain of nodes runs on past %u; the rest is not read", who,
                      (u32)DATA_CHAIN_NODES_MAX);
        return false;
    }
    if (NodeReadable(holder, node, who)) return true;
    GameLogRefuse(who, "%s: a node at %p lies off a word boundary or past its image; the chain ends there",
                  who, (const void*)node);
    return false;
}

s32 DataTreeNodes(const KZS_OBJECT* root, const char* user) {
    return TreeWalk(root, user ? user : "data", 0);
}

KZS_OBJECT* DataTreeOnce(DataExportCache* cache, const char* name, const char* user) {
    const bool fresh = !cache || cache->generation != DataLibraryGeneration;
    auto* root = static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, user));
    // A tree export's lookup has checked it whole already; a name of another form is walked here.
    if (!fresh || !root || TreeModelSize(name) != 0 || DataTreeNodes(root, user) >= 0) return root;
    if (cache) cache->object = nullptr; // refused for this module's life
    return nullptr;
}

const KZS_OBJECT* DataChildFirst(const KZS_OBJECT* tree, const char* user) {
    if (!DataChainNode(nullptr, tree, 0, user)) return nullptr;
    return DataChainNode(tree, tree->child, 0, user) ? tree->child : nullptr;
}

const KZS_OBJECT* DataSiblingNext(const KZS_OBJECT* node, u32 step, const char* user) {
    if (!node) return nullptr;
    return DataChainNode(node, node->sibling, step, user) ? node->sibling : nullptr;
}

KZS_CHUNK_MODEL* DataRowModel(const KZS_OBJECT* node, const char* user) {
    if (!DataRecordWithin(node, sizeof(KZS_OBJECT), user) || !node->model) return nullptr;
    auto* model = static_cast<KZS_CHUNK_MODEL*>(node->model);
    return DataRecordWithin(model, sizeof(KZS_CHUNK_MODEL), user) ? model : nullptr;
}

char* PathNormalizeCopy(const char* path, char* destination, u32 capacity) {
    if (destination == nullptr || capacity == 0) return destination;
    const std::string text = PathNormalize(path ? path : "");
    if (text.size() + 1 > capacity) {
        GameLogWarn("PathNormalizeCopy: path of %u characters does not fit %u bytes", (u32)text.size(),
                    capacity);
        destination[0] = '\0';
        return destination;
    }
    std::memcpy(destination, text.c_str(), text.size() + 1);
    return destination;
}

KZS_CHUNK_MODEL* DataChunkModelOnce(DataExportCache* cache, const char* name, const char* user) {
    // The root node only whole within the module's data; its model where the root may lead.
    const auto* root = static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, user));
    return DataRecordWithin(root, sizeof(KZS_OBJECT), user) ? kzNodeChunkModel(root, user) : nullptr;
}

bool DataTextureListHolds(const KZS_TEXTURE_LIST* list, const char* user) {
    if (!list) return false;
    // A list of the program's own (a display that takes either kind) is read as such.
    if (!ConvertInModule(list) && !ConvertSpanValid(list, sizeof(KZS_TEXTURE_LIST)))
        return TexListHoldsTexture(list);
    // The list record only whole within the module's data; its entries are read within theirs.
    if (!DataRecordWithin(list, sizeof(KZS_TEXTURE_LIST), user) || !list->entries ||
        (uintptr_t)list->entries % 4 != 0)
        return false;
    const u32 count = ConvertCountWithin(list->entries, list->count, sizeof(KZS_TEXTURE_NAME), user, list);
    for (u32 i = 0; i < count; i++)
        if (list->entries[i].slot) return true;
    return false;
}

KZS_TEXTURE_LIST* DataTextureListLoaded(DataExportCache* cache, const char* name, const char* user) {
    // A list whose archive did not load holds no texture: the load said so once.
    auto* list = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(cache, name, user));
    return DataTextureListHolds(list, user) ? list : nullptr;
}

bool DataTextureListSetIfLoaded(KZS_TEXTURE_LIST* list, const char* user) {
    // Not made current without its textures: a model drawn with it would come out untextured.
    if (!DataTextureListHolds(list, user)) return false;
    kzSetTextureList(list);
    return true;
}

bool DataTextureListSetOnce(DataExportCache* cache, const char* name, const char* user) {
    return DataTextureListSetIfLoaded(static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(cache, name, user)),
                                      user);
}
