// Conversion of big-endian console data into host order, in place and once per conversion
// pass (ByteSwapBegin/ByteSwapSeen/ByteSwapEnd). Pointer words become 32-bit host pointers:
// file offsets are rebased on the file image, console addresses are translated through the
// registry of console-address buffers below.
//
// Every converter stays inside the memory it was given: a record is converted only when it
// lies wholly inside a registered region (a console-address buffer or a file image that its
// loader registered); a pointer that leads outside every region becomes null with a log line,
// and lists or counts that run past their region are refused with a log line.
#pragma once
#include "src/Kzutil/kztypes.h"

struct KZS_OBJECT;
struct KZS_CHUNK_MODEL;
struct KZS_MOTION;
struct KZS_MESH_MODEL;
struct KZS_MESH_ATTR;
struct KZS_MESH;
struct KZS_TEXTURE_LIST;
struct KZS_TEXTURE_NAME;

// The console address bias of the console's memory map (A + bias = where the console build
// kept the buffer). Console addresses are translated per buffer instead.
constexpr u32 ConsoleAddressBias = 0x80DEFFC0u;

// Console addresses of the buffers that receive console-address data.
enum : u32 {
    CONSOLE_ADDR_FILE_LOAD = 0x80FFFE60u,    // general file-load buffer
    CONSOLE_ADDR_MINIMAL = 0x810FFE60u,      // freed-animal file image
    CONSOLE_ADDR_EVENT_SCENE = 0x811FFE60u,  // event scene image
    CONSOLE_ADDR_EVENT_SECOND = 0x8125FE60u, // second event image
    CONSOLE_ADDR_EVENT_IDS = 0x817AFE60u,    // event and mini-event id tables
};

// Regions: the event and mini-event buffers, and every loaded file image that stays registered
// for its life (the characters' model and motion files, chunk file objects).
enum { CONVERT_REGION_MAX = 64, CONVERT_MODULE_SPAN_MAX = 8 };

// Registers a buffer that holds data addressed by console addresses from consoleAddress on
// (size bytes at host). A buffer registered again at the same host address is updated.
// 1 on success, 0 when the table is full or the arguments are bad.
s32 ConsoleBufferRegister(u32 consoleAddress, void* host, u32 size);
// Registers a loaded file image whose pointer words are offsets from its start.
s32 ConvertImageRegister(void* base, u32 size);
// Forgets the region that starts at host (either kind).
void ConvertRegionRelease(const void* host);
// Forgets every region.
void ConvertRegionReset();
// While nonzero, console addresses resolve only inside the buffer registered at that console
// address: a file being converted may not lead into another buffer, whose contents change on
// their own. 0 (the default, and after a reset) resolves in every buffer.
void ConvertResolveOnly(u32 consoleAddress);
// Host address of console address A (its buffer's start + (A - the buffer's console
// address)); 0 stays null; an address inside no registered buffer gives null with a log line.
void* ConsoleAddressToHost(u32 consoleAddress);
// 1 when [p, p + size) lies wholly inside one registered region.
s32 ConvertSpanValid(const void* p, u32 size);
// Bytes from p to the end of its registered region, else of the data module's segment, else of
// the program-made block it lies in (0 when p lies in none).
u32 ConvertRoomFrom(const void* p);
// Bytes from p to the end of its registered region (a file image or console buffer); 0 elsewhere,
// the data module included.
u32 ConvertImageRoomFrom(const void* p);
// Program-made blocks: a block the program made itself (a copy of a model's list, a scratch
// list) that a record may lead to says so here, and its readers are bounded by it. At most
// CONVERT_MADE_MAX at once; one that finds no room stays unregistered (then its holder's rule
// below decides). Release forgets the block that starts at p.
enum { CONVERT_MADE_MAX = 64 };
s32 ConvertMadeRegister(const void* p, u32 size);
void ConvertMadeRelease(const void* p);

// The one rule of every reader of data a record leads to: the bytes that may be read at p, which
// the record at holder names. Up to the end of p's file image, console buffer, data module segment
// or program-made block; 0 at the very end of one. For p in none of them: 0 when holder lies in
// a file image or console buffer (a record of a file leads only into files: a word that leads
// elsewhere was never relocated) or in the data module (whose records are static data of its
// image and lead only into it), refused and logged naming who; else CONVERT_ROOM_MADE (a record
// the program made leads to a block made with it, and a module record may name a list the
// program put in its place: one in the program's own image or a registered block). A null holder
// is one the caller does not know (p's own rule: CONVERT_ROOM_MADE outside every image).
enum : u32 { CONVERT_ROOM_MADE = 0xFFFFFFFFu };
u32 ConvertRoomHeld(const void* holder, const void* p, const char* who);
// How many of count items of size bytes at p (named by the record at holder, see
// ConvertRoomHeld) may be read: those that lie wholly within what bounds p; count for a block
// made with a record of no file image; 0 for p that a file's record names outside every image. A
// count that runs past is logged (rate-limited, naming who) and cut there (to 0 at the very end).
u32 ConvertCountWithin(const void* p, u32 count, u32 size, const char* who, const void* holder = nullptr);
// The loaded data module's segments (count of them, at most CONVERT_MODULE_SPAN_MAX), replacing
// those set before; a count of 0 forgets them. The lists the library walks there end at their
// segment's end; the converters never touch them.
void ConvertModuleSpansSet(const void* const* bases, const u32* sizes, s32 count);
// Whether p lies within one of the loaded data module's segments.
bool ConvertInModule(const void* p);

// In-place byte reversal of count elements of size bytes (element sizes 2 and 4; also
// called ByteOrderSwap). Copies when size is 1 and the arrays differ. Null or non-positive
// arguments do nothing.
void EndianSwapArray(const void* src, void* dst, s32 size, s32 count);

// ---- Converters (base: a file image, null for console addresses) ----
void ByteSwapVertexChunks(void* list);
void ByteSwapPolygonChunks(void* list);
void ByteSwapChunkModel(KZS_CHUNK_MODEL* model, void* base);
void ByteSwapObjectTree(KZS_OBJECT* node, void* base);
// Cuts every link and model pointer of a converted chunk-model tree that leads outside its image
// or into the middle of a word (what ByteSwapObjectTree does last): for a file whose trees are
// converted one after another, where a damaged tree converted later can overlap an earlier one.
void ObjectTreeLinksCheck(KZS_OBJECT* node);
void ByteSwapKey16(void* key);
void ByteSwapKey8(void* key);
void ByteSwapMotionHeader(KZS_MOTION* motion);
void ByteSwapMotionKeys(KZS_MOTION* motion);
void ByteSwapMotion(KZS_MOTION* motion);
// The vertex positions that the keys of a shape motion lead to stay in console order (their
// length is the model's, which the motion does not give): a shape motion of a converted file is
// drawn with the shape drawers' byte-order flag set to this.
enum : s32 { KZ_SHAPE_VALUES_CONSOLE_ORDER = 1 };
void ByteSwapVertexAttr(KZS_MESH_ATTR* attr);
void ByteSwapMeshExtra(void* extra);
void ByteSwapMesh(KZS_MESH* mesh);
void ByteSwapMeshModel(KZS_MESH_MODEL* model);
void ByteSwapMeshObjectTree(KZS_OBJECT* node);
void ByteSwapTextureName(KZS_TEXTURE_NAME* entry);
void ByteSwapTextureList(KZS_TEXTURE_LIST* list);
void ByteSwapWordPair(void* pair);

// Event records (layouts belong to the cut-scene code; converted here word by word).
void ByteSwapEventHeader(void* header);
void ByteSwapEventScene(void* scene);
void ByteSwapEventEntity(void* entity);
void ByteSwapEventSceneExtra(void* extra);
void ByteSwapEventTable(void* table);
void ByteSwapEventTreeSet(void* set);
void ByteSwapEventGroupSet(void* set);
void ByteSwapEventGroup(void* group);
void ByteSwapEventRefList(void* list);
void ByteSwapEventRef(void* ref);
// -1 when the id is negative (end of table), 1 when it equals wanted, else 0.
s32 ByteSwapIdEntry(void* entry, s32 wanted);
