// Console texture archives and the fake slot maker (see texture_archive.h).
#include "tests/support/texture_archive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <unordered_set>

#include "engine/dll_module.h"
#include "src/Kzutil/kzconvert.h"
#include "src/OBJECT/common_textures.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/score.h"
#include "src/texture.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/texture_writer.h"

namespace {
// Builds small texture archives in memory and loads them into the game's texture lists.
// TextureArchiveParts and TextureArchiveNamedChunks write the two header forms, and the other
// image builders rest on them. The holder classes load such images when made and release the lists
// when they go. FakeTextureSlots puts FakeSlotMaker in the place of the program's slot maker, and
// these three pointers lead it to the object in force. Slots from the private tables lie inside
// that object, so lists filled from them must be released before it goes.
FakeTextureSlots* g_active = nullptr;
std::vector<KZS_TEXTURE_SLOT>* g_slots = nullptr;
std::vector<KZS_TEXTURE_SURFACE>* g_surfaces = nullptr;

// The picture's bytes and size are ignored, so a chunk with dummy contents gets a slot as well.
// Null means that no FakeTextureSlots is alive or that the table in use is full.
KZS_TEXTURE_SLOT* FakeSlotMaker(s32 globalIndex, const u8*, u32) {
    if (!g_active) return nullptr;
    KZS_TEXTURE_SLOT* slot = nullptr;
    KZS_TEXTURE_SURFACE* surface = nullptr;
    if (kzTextureSlots && kzTextureSurfaces && kzTextureSlots != g_slots->data()) {
        // The program's start-up has put tables of its own: the slot is one of theirs, as its own
        // converter gives (a data module list takes only slots of the table), while one is free
        // (the slots released give theirs back, through many sessions).
        if (kzFindFreeTexture(&slot, &surface) < 0) return nullptr;
        g_active->made++;
    } else {
        if (g_active->made >= KZ_TEXTURE_TABLE_SIZE) return nullptr; // the private tables are full
        // The count of slots made is also the next private index. It does not go down on a
        // release, so a private slot is used once in the object's life.
        const int i = g_active->made++;
        slot = &(*g_slots)[i];
        surface = &(*g_surfaces)[i];
    }
    surface->id = globalIndex;
    surface->refCount = 1;
    slot->surface = surface;
    slot->refCount = 1;
    return slot;
}
} // namespace

std::vector<uint8_t> TextureArchiveParts(const std::vector<TextureArchivePart>& parts, uint32_t firstIndex) {
    std::vector<uint8_t> v;
    for (const TextureArchivePart& part : parts) {
        const uint16_t n = part.listed;
        v.insert(v.end(), {'P', 'V', 'M', 'H'});
        // The length covers the four bytes of flags and count and six bytes per entry: two listed
        // textures give 4 + 12 = 16. It is written low byte first, while the count and the entries
        // are written high byte first.
        const uint32_t len = 4 + 6u * n;
        for (int i = 0; i < 4; i++)
            v.push_back((uint8_t)(len >> (8 * i)));
        v.insert(v.end(), {0, 8, (uint8_t)(n >> 8), (uint8_t)n});
        for (uint16_t i = 0; i < n; i++) {
            const uint32_t index = firstIndex + i;
            // Numbering starts again from firstIndex in each part. Only the low 16 bits of the
            // index are kept: 5400 is written as 0x15, 0x18.
            v.insert(v.end(), {(uint8_t)(i >> 8), (uint8_t)i, 0, 0, (uint8_t)(index >> 8), (uint8_t)index});
        }
        // The number of chunks is independent of the number listed, so a part can hold fewer or
        // more textures than its header names.
        for (uint16_t i = 0; i < part.textures; i++)
            v.insert(v.end(), {'P', 'V', 'R', 'T', 4, 0, 0, 0, 1, 2, 3, 4});
    }
    return v;
}

std::vector<uint8_t> TextureArchiveNamed(const std::vector<std::string>& names, uint32_t firstIndex) {
    return TextureArchiveNamedChunks(names, firstIndex, [](int) {
        return std::vector<uint8_t>{'G', 'V', 'R', 'T', 4, 0, 0, 0, 1, 2, 3, 4};
    });
}

std::vector<uint8_t> TextureArchiveNamedChunks(const std::vector<std::string>& names, uint32_t firstIndex,
                                               const std::function<std::vector<uint8_t>(int i)>& chunk) {
    const uint16_t n = (uint16_t)names.size();
    // An entry takes 34 bytes: two for its number, 28 for the name and four for the index. Three
    // names give 4 + 102 = 106.
    const uint32_t len = 4 + 34u * n;
    std::vector<uint8_t> v = {'P', 'V', 'M', 'H'};
    for (int i = 0; i < 4; i++)
        v.push_back((uint8_t)(len >> (8 * i)));
    v.insert(v.end(), {0, 9, (uint8_t)(n >> 8), (uint8_t)n});
    for (uint16_t i = 0; i < n; i++) {
        v.insert(v.end(), {(uint8_t)(i >> 8), (uint8_t)i});
        // A short name is filled up with zeros and a longer one is cut at 28 bytes; a name of
        // exactly 28 has no zero after it.
        uint8_t name[28] = {};
        for (size_t k = 0; k < names[i].size() && k < sizeof name; k++)
            name[k] = (uint8_t)names[i][k];
        v.insert(v.end(), name, name + sizeof name);
        const uint32_t index = firstIndex + i;
        v.insert(v.end(),
                 {(uint8_t)(index >> 24), (uint8_t)(index >> 16), (uint8_t)(index >> 8), (uint8_t)index});
    }
    for (uint16_t i = 0; i < n; i++) {
        const std::vector<uint8_t> c = chunk(i);
        v.insert(v.end(), c.begin(), c.end());
    }
    return v;
}

std::vector<uint8_t> TextureArchiveChunks(uint16_t n, uint32_t firstIndex,
                                          const std::function<std::vector<uint8_t>(int i)>& chunk) {
    // A part that lists n textures but holds none comes out as the bare header, to which the
    // caller's own chunks are added.
    std::vector<uint8_t> v = TextureArchiveParts({{n, 0}}, firstIndex);
    for (int i = 0; i < n; i++) {
        const std::vector<uint8_t> c = chunk(i);
        v.insert(v.end(), c.begin(), c.end());
    }
    return v;
}

std::vector<uint8_t> TextureArchiveImage(uint16_t n, uint32_t firstIndex) {
    return TextureArchiveParts({{n, n}}, firstIndex);
}

std::vector<uint8_t> PlainArchiveImage(uint16_t n, uint32_t first) {
    return TextureArchiveChunks(n, first,
                                [](int) { return GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, 0x12)); });
}

std::vector<std::string> CommonObjectTextureNames() {
    std::vector<std::string> names;
    // Names that differ only in case count as one, and the first spelling met is kept. The order
    // of first meeting also sets the indexes in CommonObjectArchiveImage, which count up from
    // 3000.
    const auto known = [&](const char* name) {
        for (const std::string& n : names)
            if (TexNameEqualNoCase(n.c_str(), name)) return true;
        return false;
    };
    const auto add = [&](const KZS_TEXTURE_LIST* list) {
        for (u32 i = 0; i < list->count; i++) {
            const char* name = list->entries[i].name;
            if (name && !known(name)) names.push_back(name);
        }
    };
    // The table of groups and each group end with a null pointer, not with a count.
    for (KZS_TEXTURE_LIST*** g = CommonObjectTextureGroups; *g; g++)
        for (KZS_TEXTURE_LIST** list = *g; *list; list++)
            add(*list);
    add(&PlayerEffTexList);
    return names;
}

// Unlike the names above, this keeps a list as often as the groups hold it and leaves
// PlayerEffTexList out.
std::vector<KZS_TEXTURE_LIST*> CommonObjectTextureLists() {
    std::vector<KZS_TEXTURE_LIST*> lists;
    for (KZS_TEXTURE_LIST*** g = CommonObjectTextureGroups; *g; g++)
        for (KZS_TEXTURE_LIST** list = *g; *list; list++)
            lists.push_back(*list);
    return lists;
}

std::vector<uint8_t> CommonObjectArchiveImage() {
    return TextureArchiveNamedChunks(CommonObjectTextureNames(), 3000,
                                     [](int) { return GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, 0x12)); });
}

std::vector<uint8_t> HudArchiveImage() {
    return PlainArchiveImage(25, 5011);
}

SessionArchiveLoaded::SessionArchiveLoaded(const char* archive) : list_(SessionTextureList(archive)) {
    // Without a list for that archive name nothing is loaded, and the destructor has nothing to
    // release.
    if (!list_) return;
    std::vector<uint8_t> image =
        list_ == HudTexListGet() ? HudArchiveImage() : PlainArchiveImage((uint16_t)list_->count, 5100);
    kzLoadTextureArchive(image.data(), (u32)image.size(), list_, list_->count);
}

SessionArchiveLoaded::~SessionArchiveLoaded() {
    if (list_) kzReleaseTextureList(list_);
}

TextureListsLoaded::TextureListsLoaded(std::vector<KZS_TEXTURE_LIST*> lists, uint16_t entries, u32 most,
                                       bool shared) {
    // A list whose archive has loaded it already is left as it is (and kept at the end).
    for (KZS_TEXTURE_LIST* list : lists)
        if (!TexListHoldsTexture(list)) {
            lists_.push_back(list);
            // The counts are noted before any list is changed and stay in step with lists_, so the
            // destructor can pair them by position.
            counts_.push_back(list->count);
        }
    // The entries of the lists declared without them, in one block the program made (as an
    // archive's load makes them for such a list), registered once: the registry holds few blocks.
    size_t without = 0;
    for (KZS_TEXTURE_LIST* list : lists_)
        without += list->entries ? 0 : 1;
    // The block gets its full size here because lists and registry will point into it. Two lists
    // without entries and entries = 10 make 20 records: the first list takes 0 to 9, the second 10
    // to 19.
    given_.assign(without * entries, KZS_TEXTURE_NAME{nullptr, 0, nullptr});
    if (!given_.empty()) ConvertMadeRegister(given_.data(), (u32)(given_.size() * sizeof(KZS_TEXTURE_NAME)));
    size_t next = 0;
    uint32_t first = 5400;
    for (KZS_TEXTURE_LIST* list : lists_) {
        if (!list->entries) {
            *list = {&given_[next], entries};
            emptied_.push_back(list);
            next += entries;
        }
        // A limit of 0 means none. With most = 4, a list of 12 loads 4 pictures and a list of 3
        // loads all of its own.
        const u32 n = most && list->count > most ? most : list->count;
        std::vector<uint8_t> image = PlainArchiveImage((uint16_t)n, first);
        // Separate lists get ranges that follow on: after four pictures from 5400 the next list
        // starts at 5404. Shared ones all start at 5400 and so use the same indexes.
        if (!shared) first += n;
        kzLoadTextureArchive(image.data(), (u32)image.size(), list, n);
    }
}

TextureListsLoaded::~TextureListsLoaded() {
    // A list of its own entries gets its count back (the load of its first few set it to those).
    for (size_t i = 0; i < lists_.size(); i++) {
        // The release comes first, while the count still tells how many entries were loaded.
        kzReleaseTextureList(lists_[i]);
        lists_[i]->count = counts_[i];
    }
    // These lists must let go of the block before it is unregistered and freed with this object,
    // or they would point at dead memory.
    for (KZS_TEXTURE_LIST* list : emptied_)
        *list = {nullptr, 0};
    if (!given_.empty()) ConvertMadeRelease(given_.data());
}

std::vector<std::string> DataModuleListNames(const std::string& bytes) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    static const std::string kPrefix = "texlist_";
    for (size_t at = bytes.find(kPrefix); at != std::string::npos; at = bytes.find(kPrefix, at + 1)) {
        if (at > 0 && bytes[at - 1] != '\0') continue; // within another text
        size_t end = at;
        while (end < bytes.size() && (std::isalnum((unsigned char)bytes[end]) || bytes[end] == '_'))
            end++;
        // A name must be a whole text ended by a zero. One broken off by another character, one
        // that runs into the end of the bytes and the bare prefix are passed over.
        if (end >= bytes.size() || bytes[end] != '\0' || end == at + kPrefix.size()) continue;
        std::string name = bytes.substr(at, end - at);
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    return names;
}

std::vector<KZS_TEXTURE_LIST*> DataModuleTextureLists(const std::vector<std::string>& names) {
    std::vector<KZS_TEXTURE_LIST*> lists;
    std::vector<std::string> all;
    if (names.empty()) {
        const std::string path = DataDll ? DataDll->path : std::string();
        const std::string file = path.empty() ? std::string() : FileText(path);
        // With no names given, they are read from the loaded module's own file; when there is no
        // module or its file gives no text, the stage fixture's module bytes serve instead.
        all = DataModuleListNames(file.empty() ? StageDataModuleBytes() : file);
    }
    for (const std::string& name : names.empty() ? all : names) {
        auto* list = static_cast<KZS_TEXTURE_LIST*>(GetDataExport(name.c_str()));
        // Of every list, only those of a few entries of its own (the tiny archive gives one picture
        // per entry); a list named may be one declared without entries (TextureListsLoaded gives
        // it some, as its archive's load would).
        if (!list || list->count > 256 || (names.empty() && (!list->entries || list->count == 0))) continue;
        // Two names can lead to the same list, which must be returned once so that a caller does
        // not load it twice.
        bool listed = false;
        for (KZS_TEXTURE_LIST* l : lists)
            listed = listed || l == list;
        if (!listed) lists.push_back(list);
    }
    return lists;
}

const std::vector<DataListArchive>& DataListArchives() {
    static const std::vector<DataListArchive> archives = [] {
        // Stage NN's lists (-1: every other), each group's names in order.
        std::map<int, std::vector<std::string>> groups;
        for (const std::string& list : DataModuleListNames(StageDataModuleBytes())) {
            // Eight is the length of the prefix: texlist_stg05_rock becomes stg05_rock, which the
            // test below puts under stage 5. A name like stg5_rock lacks the second digit and goes
            // to the common group.
            const std::string name = list.substr(8); // the shapes' one entry is named so
            // A name of more than 28 characters would be cut in the archive's name field and could
            // no longer be matched whole.
            if (name.rfind("landtx", 0) == 0 || name.size() > 28) continue;
            const bool staged = name.size() > 6 && name.rfind("stg", 0) == 0 &&
                                std::isdigit((unsigned char)name[3]) &&
                                std::isdigit((unsigned char)name[4]) && name[5] == '_';
            groups[staged ? std::stoi(name.substr(3, 2)) : -1].push_back(name);
        }
        std::vector<DataListArchive> out;
        uint32_t first = 20000;
        for (auto& [stage, names] : groups) {
            if (stage < 0) {
                out.push_back({"objtex_common", names, first});
            } else {
                char objtex[24], bgtex[24]; // room for any stage number
                std::snprintf(objtex, sizeof objtex, "objtex_stg%02d", stage);
                std::snprintf(bgtex, sizeof bgtex, "bgtex%02d", stage);
                out.push_back({objtex, names, first});
                // Both archives of a stage carry the same names under the same indexes, so a
                // picture has one index whichever of the two is loaded.
                out.push_back({bgtex, names, first});
            }
            // Raised once per group, not per archive. The map puts -1 first, so 100 common names
            // would take 20000 to 20099 and the lowest stage would start at 20100.
            first += (uint32_t)names.size();
        }
        return out;
    }();
    return archives;
}

std::vector<uint8_t> DataListArchiveImage(const DataListArchive& archive) {
    return TextureArchiveNamedChunks(archive.names, archive.firstIndex, [](int i) {
        // The fill byte tells neighbouring pictures apart: it runs from 0x20 to 0xDF and starts
        // again at picture 192.
        return GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, (uint8_t)(0x20 + i % 0xC0)));
    });
}

void DataListArchivesWrite(const std::function<void(const std::string&, const std::string&)>& put,
                           const std::vector<std::string>& leaveOut) {
    // Packed once per process: every stage fixture writes the same archives.
    static const std::vector<std::pair<std::string, std::string>> packed = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const DataListArchive& a : DataListArchives()) {
            const std::vector<uint8_t> bytes = PrsEncode(DataListArchiveImage(a));
            out.push_back({a.name, std::string(bytes.begin(), bytes.end())});
        }
        return out;
    }();
    // The names to leave out are compared without the ending: bgtex05 works, bgtex05.PRS does not.
    for (const auto& [name, bytes] : packed)
        if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end()) put(name + ".PRS", bytes);
}

DataListsBound::DataListsBound() {
    // The stage archives' pictures once each (the background archives repeat the object ones).
    std::vector<const DataListArchive*> archives;
    for (const DataListArchive& a : DataListArchives())
        if (a.name.rfind("bgtex", 0) != 0) archives.push_back(&a);
    // Both vectors get their final size before pointers into them are stored; growing lists_ later
    // would move the lists that table_ refers to. The names themselves lie in the static archive
    // table.
    entries_.resize(archives.size());
    lists_.resize(archives.size());
    for (size_t i = 0; i < archives.size(); i++) {
        for (const std::string& name : archives[i]->names)
            entries_[i].push_back({name.c_str(), 0, nullptr});
        lists_[i] = {entries_[i].data(), (u32)entries_[i].size()};
        std::vector<uint8_t> image = DataListArchiveImage(*archives[i]);
        kzLoadTextureArchive(image.data(), (u32)image.size(), &lists_[i], lists_[i].count);
        table_.push_back({nullptr, &lists_[i]}); // loaded already: the table reads no file
    }
    table_.push_back({nullptr, nullptr});
    TexTableLoad(table_.data(), nullptr);
}

DataListsBound::~DataListsBound() {
    TexTableRelease(nullptr, table_.data()); // the bound lists give the slots back
    for (KZS_TEXTURE_LIST& list : lists_)
        kzReleaseTextureList(&list);
}

LifeIconsOffered::LifeIconsOffered() {
    static const char* const kNames[] = {"zanki_tarvo", "zanki_dravik", "zanki_pibbo",  "zanki_ziv1",
                                         "zanki_ziv2",  "zanki_grotha", "zanki_vireen", "zanki_lirra",
                                         "zanki_metal", "zanki_pemu",   "zanki_dpemu",  "zanki_oressa"};
    for (const char* name : kNames)
        entries_.push_back({name, 0, nullptr});
    // Taken only after the last name is added, since a growing vector moves its entries.
    list_ = {entries_.data(), (u32)entries_.size()};
    std::vector<uint8_t> image = PlainArchiveImage((uint16_t)entries_.size(), 5300);
    kzLoadTextureArchive(image.data(), (u32)image.size(), &list_, list_.count);
    HudLifeIconsOffer(&list_);
}

LifeIconsOffered::~LifeIconsOffered() {
    // The HUD has to lose the list before its textures are released, or it would be left with
    // icons that have no picture.
    HudLifeIconsWithdraw(&list_);
    kzReleaseTextureList(&list_);
}

PlayerEffectPicturesLoaded::PlayerEffectPicturesLoaded() {
    std::vector<uint8_t> image = PlainArchiveImage((uint16_t)PlayerEffTexList.count, 5400);
    kzLoadTextureArchive(image.data(), (u32)image.size(), &PlayerEffTexList, PlayerEffTexList.count);
}

PlayerEffectPicturesLoaded::~PlayerEffectPicturesLoaded() {
    kzReleaseTextureList(&PlayerEffTexList);
}

FakeTextureSlots::FakeTextureSlots()
    : slots_(KZ_TEXTURE_TABLE_SIZE), surfaces_(KZ_TEXTURE_TABLE_SIZE), previous_(kzTexSlotMaker),
      previousSlots_(kzTextureSlots), previousSurfaces_(kzTextureSurfaces) {
    // The program's maker and tables were saved by the initializers above, before these calls put
    // the private tables in their place.
    kzInitTextureSlots(slots_.data());
    kzInitTextureSurfaces(surfaces_.data());
    g_active = this;
    g_slots = &slots_;
    g_surfaces = &surfaces_;
    kzTexSlotMaker = FakeSlotMaker;
}

FakeTextureSlots::~FakeTextureSlots() {
    // The lists a session loaded while these slots were made (the stage data set's session
    // archives) give them back before the slots go, so that the session's end finds none of them.
    for (KZS_TEXTURE_LIST* list : ModeTexturesLoaded) {
        if (!list) break;
        // One entry with a slot from the private table is enough to release the whole list. Lists
        // whose slots come from the program's own tables stay loaded for the session's end.
        for (u32 i = 0; list->entries && i < list->count; i++)
            if (list->entries[i].slot >= slots_.data() &&
                list->entries[i].slot < slots_.data() + slots_.size()) {
                kzReleaseTextureList(list);
                break;
            }
    }
    kzTexSlotMaker = previous_;
    kzTextureSlots = previousSlots_;
    kzTextureSurfaces = previousSurfaces_;
    // The pointers go to null and not back to an earlier object, so two FakeTextureSlots must not
    // be alive together.
    g_active = nullptr;
    g_slots = nullptr;
    g_surfaces = nullptr;
}
