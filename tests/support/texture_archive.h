// Console texture archives for tests: a "PVMH" header of n entries (flags 8, global index
// firstIndex + i) followed by n tiny texture chunks, and a fake slot maker that gives every
// chunk a slot of its own in private tables (no device texture is made).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "src/Kzutil/kztexture.h"
#include "src/texture.h"

std::vector<uint8_t> TextureArchiveImage(uint16_t n, uint32_t firstIndex = 500);
// One part of an archive: a header chunk listing `listed` entries, then `textures` texture chunks.
struct TextureArchivePart {
    uint16_t listed;
    uint16_t textures;
};
// An archive of several parts in a row (well-formed archives have one part whose two numbers
// are equal); the global indexes of every header start at firstIndex.
std::vector<uint8_t> TextureArchiveParts(const std::vector<TextureArchivePart>& parts,
                                         uint32_t firstIndex = 500);

// An archive whose header names its textures (flags 9: a 28-byte name and the global index
// firstIndex + i per entry), followed by one tiny texture chunk per name.
std::vector<uint8_t> TextureArchiveNamed(const std::vector<std::string>& names, uint32_t firstIndex = 500);
// The same header with the given texture chunks (texture i is chunk(i), a whole "PVRT" or "GVRT" chunk).
std::vector<uint8_t> TextureArchiveNamedChunks(const std::vector<std::string>& names, uint32_t firstIndex,
                                               const std::function<std::vector<uint8_t>(int i)>& chunk);

// An archive of one part whose texture chunks are given (texture i is chunk(i), a whole "PVRT" or
// "GVRT" chunk such as GvrtChunk writes).
std::vector<uint8_t> TextureArchiveChunks(uint16_t n, uint32_t firstIndex,
                                          const std::function<std::vector<uint8_t>(int i)>& chunk);

// n pictures of 8 x 8 texels of one colour, of global indexes first, first + 1 ..., that the
// console reader decodes (TextureArchiveImage's chunks hold no picture).
std::vector<uint8_t> PlainArchiveImage(uint16_t n, uint32_t first);

// The names the common objects' and effects' lists give (CommonObjectTextureGroups), then the
// common player-effect list's (PlayerEffTexList: barriers, invincibility), each once (letter case
// aside), in that order.
std::vector<std::string> CommonObjectTextureNames();
// Every list of CommonObjectTextureGroups, in the groups' order: for TextureListsLoaded, in tests
// that run the common objects' displays without a stage's texture table.
std::vector<KZS_TEXTURE_LIST*> CommonObjectTextureLists();
// The common objects' archive as the tests' data sets write it ("objtex_common.PRS" before its
// PRS packing): one picture of 8 x 8 texels of one colour per name of CommonObjectTextureNames,
// global indexes from 3000, so that every stage whose table loads it binds those lists.
std::vector<uint8_t> CommonObjectArchiveImage();

// The HUD's archive as the tests' data sets write it ("CONSOLE.PRS" before its PRS packing): 25
// pictures of 8 x 8 texels of one colour, global indexes 5011 to 5035, so that the action
// window's plate and icon (5023, 5024) are its entries 12 and 13.
std::vector<uint8_t> HudArchiveImage();
// While alive: the session table's list of that archive holds tiny textures of our own (the
// HUD's "CONSOLE" those of HudArchiveImage), read with the slot maker in effect, as after the
// session's load; released at the end. For tests that run displays without a session.
class SessionArchiveLoaded {
  public:
    explicit SessionArchiveLoaded(const char* archive);
    ~SessionArchiveLoaded();
    SessionArchiveLoaded(const SessionArchiveLoaded&) = delete;
    SessionArchiveLoaded& operator=(const SessionArchiveLoaded&) = delete;

  private:
    KZS_TEXTURE_LIST* list_;
};

// While alive: each list holds tiny textures of our own, read with the slot maker in effect, as
// after its archive's load; a list declared without entries is given `entries` of them (a block
// said to be the program's, ConvertMadeRegister, as a load makes it). Released (and such a list
// emptied again) at the end. A list that holds a texture already (its archive's load filled it)
// is left as it is. For tests that run the garden's 2D displays, which
// draw only with a list that loaded.
class TextureListsLoaded {
  public:
    // At most `most` textures a list (its first entries; 0: every entry), so that many lists fit
    // the texture table. With `shared`, entry i of every list takes the same global index, so that
    // the program's converter gives all of them one slot (however many lists there are).
    explicit TextureListsLoaded(std::vector<KZS_TEXTURE_LIST*> lists, uint16_t entries = 8, u32 most = 0,
                                bool shared = false);
    ~TextureListsLoaded();
    TextureListsLoaded(const TextureListsLoaded&) = delete;
    TextureListsLoaded& operator=(const TextureListsLoaded&) = delete;

  private:
    std::vector<KZS_TEXTURE_LIST*> lists_;
    std::vector<u32> counts_;                // their counts before the load
    std::vector<KZS_TEXTURE_NAME> given_;    // the entries of the lists declared without, in one block
    std::vector<KZS_TEXTURE_LIST*> emptied_; // those lists, emptied again at the end
};

// The names of the texture lists ("texlist_...") a data module's file exports, read from its
// bytes (each once, in the order the file gives them).
std::vector<std::string> DataModuleListNames(const std::string& moduleBytes);
// The texture lists of the loaded data module that hold entries of their own (the archives' own
// lists of the stage tables, declared without entries, left out), or those of the given names
// (such a list among them): for a TextureListsLoaded that fills them as the stage's texture
// table's (or the land's archive's) load would. A name the module lacks is left out.
std::vector<KZS_TEXTURE_LIST*> DataModuleTextureLists(const std::vector<std::string>& names = {});

// The archives the stages' texture tables name, holding a tiny picture (8 x 8 texels of one colour,
// as PlainArchiveImage's) for each texture the synthetic data module's lists name, so that each
// list binds to them by name as under the program's own tables: "objtex_stgNN" and "bgtexNN" hold
// the pictures of stage NN's lists ("texlist_stgNN_..."), "objtex_common" those of every other
// list (the stages' land lists, filled by their own archives, left out). A texture has one global
// index in every archive, from 20000. Names in leaveOut are not listed.
struct DataListArchive {
    std::string name;               // archive name ("<name>.PRS")
    std::vector<std::string> names; // its textures' names
    uint32_t firstIndex;            // the first's global index; the others follow
};
const std::vector<DataListArchive>& DataListArchives();
// The archive's image (before its PRS packing).
std::vector<uint8_t> DataListArchiveImage(const DataListArchive& archive);
// put(file, bytes) of each archive of DataListArchives but those named in leaveOut, PRS-packed.
void DataListArchivesWrite(const std::function<void(const std::string&, const std::string&)>& put,
                           const std::vector<std::string>& leaveOut = {});
// While alive: a texture table is loaded whose lists hold every picture of DataListArchives, read
// with the slot maker in effect, so that each data module list binds to it at its lookup as under
// a stage's table (whichever module is loaded, and loaded again); released at the end. For tests
// that run displays of the data module's lists without a stage.
class DataListsBound {
  public:
    DataListsBound();
    ~DataListsBound();
    DataListsBound(const DataListsBound&) = delete;
    DataListsBound& operator=(const DataListsBound&) = delete;

  private:
    std::vector<std::vector<KZS_TEXTURE_NAME>> entries_;
    std::vector<KZS_TEXTURE_LIST> lists_;
    std::vector<TexTableEntry> table_;
};

// While alive: a list of every lives icon's name ("zanki_..."), each holding a tiny texture of our
// own read with the slot maker in effect, is offered to the HUD as a character's icon list is
// (HudLifeIconsOffer); withdrawn and released at the end.
class LifeIconsOffered {
  public:
    LifeIconsOffered();
    ~LifeIconsOffered();
    LifeIconsOffered(const LifeIconsOffered&) = delete;
    LifeIconsOffered& operator=(const LifeIconsOffered&) = delete;

  private:
    std::vector<KZS_TEXTURE_NAME> entries_;
    KZS_TEXTURE_LIST list_{};
};

// While alive: the common player-effect list (shields, invincibility, bubbles, glows) holds tiny
// textures of our own in every entry, read with the slot maker in effect, as after a stage's load
// whose common effects archive had every picture; released at the end. For effect displays run
// without a stage.
class PlayerEffectPicturesLoaded {
  public:
    PlayerEffectPicturesLoaded();
    ~PlayerEffectPicturesLoaded();
    PlayerEffectPicturesLoaded(const PlayerEffectPicturesLoaded&) = delete;
    PlayerEffectPicturesLoaded& operator=(const PlayerEffectPicturesLoaded&) = delete;
};

// While alive: the library's slot and surface tables are private ones and kzTexSlotMaker fills
// them one slot per chunk (once the program's start-up has put tables of its own, it takes free
// slots of those, as the program's converter does); the previous maker comes back at the end.
class FakeTextureSlots {
  public:
    FakeTextureSlots();
    ~FakeTextureSlots();
    FakeTextureSlots(const FakeTextureSlots&) = delete;
    FakeTextureSlots& operator=(const FakeTextureSlots&) = delete;
    int made = 0; // slots handed out

  private:
    std::vector<KZS_TEXTURE_SLOT> slots_;
    std::vector<KZS_TEXTURE_SURFACE> surfaces_;
    KzTexSlotMakerFn previous_;
    KZS_TEXTURE_SLOT* previousSlots_;
    KZS_TEXTURE_SURFACE* previousSurfaces_;
};
