// External data module: the fixed console data (land tables, texture lists, model trees,
// motion and parameter tables) lives in a shared module loaded once at start-up; game code
// fetches each data object by its export name.
#pragma once
#include <initializer_list>
#include <type_traits>

#include "src/gametypes.h"

// The record handed to the loading job.
struct DataLibraryJob {
    const char* name; // the module's name below "./resource/"
    s32 result;       // 1 when the job loaded the module, 0 until then
};
static_assert(sizeof(DataLibraryJob) == 8);

// The module's name below "./resource/".
extern const char DataLibraryName[];

// Loads the data module on the worker thread (behind the loading screen NowLoadingMode
// chooses), unloading a module loaded before; 1 when loaded, 0 when not.
s32 LoadDataLibrary();
// The job routine: takes a DataLibraryJob.
void DataLibraryLoadJob(void* job);
// Unloads the module (game shutdown); lookups then give null.
void DataLibraryUnload();
// The export of that name, or null when the module or the name is missing.
void* GetDataExport(const char* name);

// Counts the module's loads and unloads (from 1), so that lookups kept by their users are
// made again for another module.
extern u32 DataLibraryGeneration;

// An export a drawing routine looks up by name (a model, its motion): kept with the module's
// generation it was looked up under (0: never).
struct DataExportCache {
    void* object;
    u32 generation;
};
// The export through its cache: looked up once per loaded module; a missing one is logged once
// then, naming user, and the caller draws nothing without it. A tree export ("object_...",
// "meshobject_...") is checked whole at that lookup, as DataTreeNodes walks it, and each node's
// model for the room of its kind (a chunk model, a mesh model, or a collision model for an
// "object_" name with "_cl_" in it): one that fails is logged and taken as missing, so that its
// users may walk its links and models by hand. A record export of the kinds the names give (a
// texture list "texlist_...", a mesh model "mesh_...", a chunk model "model_...", a motion
// "motion_..." or "shape_...", a land table "objLandTable...") is handed out only when it lies whole on a word within its segment
// (else logged and taken as missing, here and by GetDataExport), so that whoever reads it as it is
// finds no word past the module's data.
void* DataExportOnce(DataExportCache* cache, const char* name, const char* user);
// The chunk model at the root of an object tree ("object_..." exports) through its cache, for the
// draws that take a chunk model; null when the export is missing or its root node does not lie
// whole within the data module's data (DataRecordWithin).
struct KZS_CHUNK_MODEL;
KZS_CHUNK_MODEL* DataChunkModelOnce(DataExportCache* cache, const char* name, const char* user);
// The texture list export through its cache made the current list when it holds a texture (the
// stage's texture table loaded its archive into it); whether it was made current. A list that is
// missing, or whose archive did not load, leaves the current list as it was, and the display
// draws nothing with it.
struct KZS_TEXTURE_LIST;
bool DataTextureListSetOnce(DataExportCache* cache, const char* name, const char* user);
// The texture list export through its cache when it holds a texture, else null: for a display
// that makes the list current itself, later, and draws nothing without it.
KZS_TEXTURE_LIST* DataTextureListLoaded(DataExportCache* cache, const char* name, const char* user);
// Whether a data module list holds a texture (its archive loaded): its record and the entries read
// are those that lie within the module's data (a count running past is cut, logged naming user).
// A list of the program's own, for a display that draws with either kind, as TexListHoldsTexture.
bool DataTextureListHolds(const KZS_TEXTURE_LIST* list, const char* user);
// A list a display looked up or was handed (the data module's, or one of the program's own) made
// current when it holds a texture (DataTextureListHolds); whether it was. Without, the current
// list is left as it was and the display draws nothing with it.
bool DataTextureListSetIfLoaded(KZS_TEXTURE_LIST* list, const char* user);
// Entry i of a table export of count pointers through its cache; null when the table is missing,
// and null with a log line when i lies past count or the table runs past the data module's data.
// With size, the record the entry names must hold size bytes where the table may lead
// (ConvertCountWithin with the table as holder), else null with a log line.
void* DataTableEntryOnce(DataExportCache* cache, const char* name, const char* user, u32 i, u32 count,
                         u32 size = 0);
// The bytes of a record of type T that a table's entry names: a node as a chunk-model file holds
// it, else the whole record.
struct KZS_OBJECT;
template <typename T>
constexpr u32 DataEntrySize() {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, KZS_OBJECT>)
        return 52;
    else
        return sizeof(T);
}

struct KZS_OBJECT;
struct KZS_CHUNK_MODEL;
// The rows of a table export that its count export gives, for a display that walks the table:
// none when either is missing, the count is negative or the table does not start on a word
// boundary; else the count cut to the rows of rowSize bytes that lie within the table's data
// module segment (the cut logged, naming user).
u32 DataTableRows(const void* table, const s32* count, u32 rowSize, const char* user);
// Whether a record of size bytes that a row of a data module table points at may be read: it
// starts on a word boundary and lies whole within the data module's data (or a loaded file
// image). A record elsewhere is refused with a line naming user; null is refused quietly.
bool DataRecordWithin(const void* record, u32 size, const char* user);
// The chunk model of a node a row of a data module table points at, or null: the node and its
// model must lie within the data module's data (DataRecordWithin).
KZS_CHUNK_MODEL* DataRowModel(const KZS_OBJECT* node, const char* user);

// A table walked to its end row (a row for which end is true): the rows before it that lie within
// what holds the table (its file image, data module segment or program-made block; a table the
// program made elsewhere is read up to its end row). A table without its end row there is read no
// further than it lies: those rows, logged naming user. None for null or off a word boundary.
u32 DataRowsBefore(const void* table, u32 rowSize, bool (*end)(const void* row), const char* user);
// The entries of a null-ended array of pointers before its null, as DataRowsBefore reads them.
u32 DataPointersBeforeNull(const void* const* list, const char* user);

// A chain of sibling nodes walked by hand (a display's points, a model chain): whether node, the
// step-th of the chain (from 0), may be read. It must lie on a word boundary, whole within the
// image or data module segment it lies in (or be the program's own), not in no image when holder
// (the record that names it: the node before, or the chain's root) lies in one, and the chain may
// not run past DATA_CHAIN_NODES_MAX nodes (a loop in damaged data). Refusals are logged naming
// user; null ends the chain quietly.
enum : u32 { DATA_CHAIN_NODES_MAX = 4096 };
bool DataChainNode(const void* holder, const KZS_OBJECT* node, u32 step, const char* user);
// A tree of nodes walked by hand (a model's nodes, a list of pieces): the number of its nodes, or
// -1 when a node may not be read (DataChainNode, its holder the parent or the node before) or the
// tree runs deeper than DATA_TREE_DEPTH_MAX levels or past DATA_CHAIN_NODES_MAX nodes (a loop in
// damaged data); a refusal is logged naming user. Null gives 0.
enum : u32 { DATA_TREE_DEPTH_MAX = 64 };
s32 DataTreeNodes(const KZS_OBJECT* root, const char* user);
// An object tree export through its cache, its nodes checked once per loaded module when first
// looked up (DataTreeNodes): null when it is missing or a node of it may not be read (logged
// then), else its root. The tree's walks by hand then need no check of their own each frame; the
// cache serves this lookup alone.
KZS_OBJECT* DataTreeOnce(DataExportCache* cache, const char* name, const char* user);
// A tree's children walked by DataChainNode: the first child when the tree and it may be read,
// then each next sibling, node being the step-th (from 0) of the chain; null ends the walk:
//   u32 i = 0;
//   for (const KZS_OBJECT* n = DataChildFirst(tree, who); n; n = DataSiblingNext(n, ++i, who)) ...
const KZS_OBJECT* DataChildFirst(const KZS_OBJECT* tree, const char* user);
const KZS_OBJECT* DataSiblingNext(const KZS_OBJECT* node, u32 step, const char* user);

// The exports one display draws from, by index into its table of names (an enum of the file's
// own), each through its own cache; user names the display in the log line of a missing name.
// Initialise as {kNames, "stage 34 background"}: the caches start empty.
struct KZS_OBJECT;
struct KZS_MESH_MODEL;
template <u32 N>
struct DataExportTable {
    const char* const* names; // N export names
    const char* user;
    DataExportCache cache[N] = {};

    void* Get(s32 n) { return DataExportOnce(&cache[n], names[n], user); }
    template <typename T>
    T* As(s32 n) {
        return static_cast<T*>(Get(n));
    }
    KZS_OBJECT* Object(s32 n) { return As<KZS_OBJECT>(n); }
    KZS_TEXTURE_LIST* List(s32 n) { return As<KZS_TEXTURE_LIST>(n); }
    // The texture list when it holds its textures, else null (DataTextureListLoaded): for one
    // handed on to a display that draws with it later (pieces, panels).
    KZS_TEXTURE_LIST* ListLoaded(s32 n) { return DataTextureListLoaded(&cache[n], names[n], user); }
    KZS_MESH_MODEL* Mesh(s32 n) { return As<KZS_MESH_MODEL>(n); }
    // The chunk model at the root of an object tree export.
    KZS_CHUNK_MODEL* RootModel(s32 n) { return DataChunkModelOnce(&cache[n], names[n], user); }
    // The texture list made current when it holds its textures (DataTextureListSetOnce); whether
    // it was.
    bool SetList(s32 n) { return DataTextureListSetOnce(&cache[n], names[n], user); }
    // The texture list for a display that draws only with it, made current as SetList does; where
    // it is missing the exports the display draws with (uses) are looked up all the same, so that
    // each one missing is named once as the list is, though nothing is drawn.
    bool SetListFor(s32 n, std::initializer_list<s32> uses) {
        if (SetList(n)) return true;
        for (s32 u : uses) Get(u);
        return false;
    }
    // Entry i of a table export of count pointers, or null (DataTableEntryOnce, the record it
    // names checked for a T).
    template <typename T>
    T* Entry(s32 table, u32 i, u32 count) {
        return static_cast<T*>(DataTableEntryOnce(&cache[table], names[table], user, i, count, DataEntrySize<T>()));
    }
};

// Copies path into destination (capacity bytes) with every '/' and '\' turned into '\' and
// runs of separators collapsed into one; returns destination. A path that does not fit gives
// an empty text (with a log line), which opens nothing.
char* PathNormalizeCopy(const char* path, char* destination, u32 capacity);
