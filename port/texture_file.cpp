// PC textures: pictures from packages or loose files, members of the current package, and the
// texture lists of the graphics library. Reading and texture making run as loading jobs.
#include "port/texture_file.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "port/loading_screen.h"
#include "port/console_texture.h"
#include "engine/file_stream.h"
#include "engine/log.h"
#include "engine/package.h"
#include "engine/path.h"
#include "engine/render_resources.h"
#include "engine/resource_file.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kztexture.h"

using Orvex::RenderCore::Texture;

namespace {

const char* const kLogModule = "TextureFile";

Package* gPackage = nullptr;   // the shared package of PakOpen
PakIndex* gPakIndex = nullptr; // index of the package opened last

const char* const kKeyboardPictures[] = {
    "actionw02",
    "ad_entrance01",
    "add_odekake_menu_en",
    "add_odekake_menu_ja",
    "kin_ad_waku2",
    "add_select_karate_en",
    "add_select_karate_ja",
    "add_select_race_en",
    "add_select_race_ja",
    "matome01",
};

std::string DataFolderOrDefault() {
    return DataFolder.empty() ? std::string("gd_PC/") : DataFolder;
}

bool HasPng(const std::string& s) {
    return s.find(".png") != std::string::npos;
}

TextureBinding* BindingFor(Texture* texture) {
    if (!texture) return nullptr;
    if (!texture->IsValid()) {
        TextureMaker::Instance()->Delete(texture);
        return nullptr;
    }
    TextureBinding* binding = new TextureBinding();
    binding->texture = texture;
    binding->minFilter = binding->magFilter = 1;
    binding->palette = -1;
    return binding;
}

Texture* TextureFromMember(const PakIndex* index, const std::string& member, int32_t mips) {
    PakEntry e;
    if (!index || !index->PakFindMember(member.c_str(), &e) || !e.data || !e.size) return nullptr;
    return TextureMaker::Instance()->FromMemory(e.data, e.size, mips);
}

// Fills the slot of a global index from an index record and a device texture.
KZS_TEXTURE_SLOT* SlotFill(uint32_t globalIndex, const uint32_t info[7], Texture* texture) {
    KZS_TEXTURE_SLOT* slot = TexSlotForIndex(int32_t(globalIndex));
    if (!slot) {
        if (texture) TextureMaker::Instance()->Delete(texture);
        return nullptr;
    }
    slot->paletteBank = -1;
    KZS_TEXTURE_SURFACE* s = slot->surface;
    s->id = int32_t(globalIndex);
    s->format = info[0];
    for (int k = 0; k < 5; ++k)
        s->info[k] = info[1 + k];
    s->flags = info[6];
    s->deviceTexture = texture;
    return slot;
}

std::string RecordName(const TexInfRecord& r) {
    return std::string(r.name, strnlen(r.name, sizeof(r.name)));
}

std::string PrsPackagePath(const std::string& name) {
    return PathNormalize("./resource/" + DataFolderOrDefault() + "prs\\" + name + ".pak");
}

} // namespace

bool TexKeyboardPicture(const char* name) {
    if (!name) return false;
    for (const char* k : kKeyboardPictures)
        if (std::strcmp(k, name) == 0) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Single pictures

namespace {
struct PackagePictureJob {
    std::string package;
    std::string member;
    int32_t mips;
    Texture* texture;
};

void PackagePictureRun(void* data) {
    PackagePictureJob* job = static_cast<PackagePictureJob*>(data);
    Package* package = PackageCreate();
    PakIndex* index = package->Open(job->package.c_str());
    job->texture = TextureFromMember(index, job->member, job->mips);
    delete package;
}
} // namespace

TextureBinding* TextureFileLoad(const char* path) {
    if (!path || !*path) return nullptr;
    std::string p(path);
    size_t cut = p.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut);
    std::string file = cut == std::string::npos ? p : p.substr(cut + 1);
    size_t cut2 = folder.find_last_of("/\\");
    std::string a = cut2 == std::string::npos ? std::string() : folder.substr(0, cut2);
    std::string b = cut2 == std::string::npos ? std::string() : folder.substr(cut2 + 1);

    std::string package = PathNormalize("./resource/" + DataFolderOrDefault() + a + "\\" + b + ".pak");
    if (!b.empty() && FileExists(package)) {
        PackagePictureJob job{package, b + "\\" + file, HasPng(p) ? 1 : 0, nullptr};
        QEL_AsynDoRun(&PackagePictureRun, &job);
        return BindingFor(job.texture);
    }

    int32_t size = 0;
    if (ResourceFileSizeGet(path, &size) != 0 || size <= 0) return nullptr;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!buffer) return nullptr;
    int32_t read = 0;
    Texture* texture = nullptr;
    if (ResourceFileLoad(path, buffer, &read, uint32_t(size)) == 0 && read > 0)
        texture = TextureMaker::Instance()->FromMemory(buffer, uint32_t(read), 0);
    std::free(buffer);
    return BindingFor(texture);
}

// ---------------------------------------------------------------------------------------------
// The current package

namespace {
struct PakOpenJob {
    Package* package;
    std::string path;
    PakIndex* index;
};

void PakOpenRun(void* data) {
    PakOpenJob* job = static_cast<PakOpenJob*>(data);
    job->index = job->package->Open(job->path.c_str());
}

struct PakMemberJob {
    const PakIndex* index;
    std::string member;
    Texture* texture;
};

void PakMemberRun(void* data) {
    PakMemberJob* job = static_cast<PakMemberJob*>(data);
    job->texture = TextureFromMember(job->index, job->member, HasPng(job->member) ? 1 : 0);
}
} // namespace

void PakOpen(const char* name) {
    if (!name) return;
    if (!gPackage) gPackage = PackageCreate();
    PakOpenJob job{gPackage, StringToLower(PathNormalize("./resource/" + DataFolderOrDefault() + name)),
                   nullptr};
    QEL_AsynDoRun(&PakOpenRun, &job);
    gPakIndex = job.index;
}

TextureBinding* PakTextureLoad(const char* member) {
    if (!member || !gPakIndex) return nullptr;
    PakMemberJob job{gPakIndex, member, nullptr};
    QEL_AsynDoRun(&PakMemberRun, &job);
    return BindingFor(job.texture);
}

void TextureBindingDestroy(TextureBinding* binding) {
    if (!binding) return;
    if (binding->texture) TextureMaker::Instance()->Delete(binding->texture);
    delete binding;
}

void PakCurrentRelease() {
    delete gPackage;
    gPackage = nullptr;
    gPakIndex = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Texture lists

namespace {
// The first record of "<name>\<name>.inf" and the texture "<name>\<name>.dds" of a list entry.
struct ListEntryJob {
    std::string package;
    std::string name;
    KZS_TEXTURE_SLOT* slot;
};

void ListEntryRun(void* data) {
    ListEntryJob* job = static_cast<ListEntryJob*>(data);
    Package* package = PackageCreate();
    PakIndex* index = package->Open(job->package.c_str());
    PakEntry inf;
    if (index && index->PakFindMember((job->name + "\\" + job->name + ".inf").c_str(), &inf) &&
        inf.size >= sizeof(TexInfRecord)) {
        TexInfRecord record;
        std::memcpy(&record, inf.data, sizeof(record));
        Texture* texture = TextureFromMember(index, job->name + "\\" + job->name + ".dds", 0);
        job->slot = SlotFill(record.globalIndex, record.info, texture);
    } else {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "package %.200s has no index record", job->package.c_str());
    }
    delete package;
}

const char* const kListWho = "TexListLoadPak";

// The global index an entry's slot word gives: the index itself before the entry is loaded, the
// index of the slot it names once it is (a list loaded again without its release).
int32_t EntryGlobalIndex(const KZS_TEXTURE_NAME& entry) {
    const uintptr_t word = reinterpret_cast<uintptr_t>(entry.slot);
    const uintptr_t table = reinterpret_cast<uintptr_t>(kzTextureSlots);
    if (table && word >= table && word - table < KZ_TEXTURE_TABLE_SIZE * sizeof(KZS_TEXTURE_SLOT) &&
        (word - table) % sizeof(KZS_TEXTURE_SLOT) == 0 && entry.slot->surface)
        return entry.slot->surface->id;
    return int32_t(word);
}

// An entry that carries a picture already in memory: {pixels, format code, -, -, width, height}.
// The object, and its pixels, are read only where the entry's list and the object may lead (a list
// of the data module or a file names them within the images); elsewhere nothing is made.
KZS_TEXTURE_SLOT* MemoryEntryLoad(const KZS_TEXTURE_NAME& entry) {
    const uint32_t* object = reinterpret_cast<const uint32_t*>(entry.name);
    int32_t globalIndex = EntryGlobalIndex(entry);
    if (!object || uintptr_t(object) % 4 != 0 || ConvertCountWithin(object, 6, 4, kListWho, &entry) < 6)
        return nullptr;
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(uintptr_t(object[0]));
    const uint64_t bytes = uint64_t(object[4]) * object[5] * 4;
    if (bytes > 0x40000000u ||
        (pixels && ConvertCountWithin(pixels, uint32_t(bytes), 1, kListWho, object) < uint32_t(bytes)))
        return nullptr;
    KZS_TEXTURE_SLOT* slot = TexSlotForIndex(globalIndex);
    if (!slot) return nullptr;
    TexChunkInfo info;
    info.globalIndex = globalIndex;
    info.info[0] = object[1];
    info.info[2] = (object[1] & 15) ? (object[1] & 15) : 5;
    info.info[3] = object[4];
    //! Height from the object's height word: the data pointer is not a size.
    info.info[4] = object[5];
    info.data = pixels;
    info.dataSize = uint32_t(bytes);
    KZS_TEXTURE_SURFACE* s = slot->surface;
    s->id = globalIndex;
    s->format = info.info[0];
    s->info[0] = 0;
    s->info[1] = info.info[2];
    s->info[2] = info.info[3];
    s->info[3] = info.info[4];
    s->flags = 0;
    GvrConvert(slot, info);
    return slot;
}
} // namespace

int TexListLoadPak(KZS_TEXTURE_LIST* list) {
    if (!list || !list->entries) return 1;
    // The entries that lie within what holds the list, each name read within what holds it (a list
    // of the data module or a file names text of the images only).
    const uint32_t count = uintptr_t(list->entries) % 4 != 0
                               ? 0
                               : ConvertCountWithin(list->entries, list->count, sizeof(KZS_TEXTURE_NAME), kListWho, list);
    // The entries' address is read once: entries laid over their own list record would change it
    // as their slots are written.
    KZS_TEXTURE_NAME* const entries = list->entries;
    for (uint32_t i = 0; i < count; ++i) {
        KZS_TEXTURE_NAME& entry = entries[i];
        if (entry.attributes & 0x40000000u) {
            kzTextureEntryLoaded(&entry, MemoryEntryLoad(entry));
            continue;
        }
        if (!entry.name) continue;
        const uint32_t room = ConvertRoomHeld(&entry, entry.name, kListWho);
        const size_t length = room == CONVERT_ROOM_MADE ? std::strlen(entry.name) : strnlen(entry.name, room);
        if (room == 0 || (room != CONVERT_ROOM_MADE && length == room)) {
            EngineLogWrite(LOG_WARNING_1, kLogModule, "texture list entry %u: its name has no end within its image", i);
            entry.slot = nullptr;
            continue;
        }
        std::string name(entry.name, length);
        std::string package = PrsPackagePath(name);
        if (FileExists(package)) {
            ListEntryJob job{package, name, nullptr};
            QEL_AsynDoRun(&ListEntryRun, &job);
            kzTextureEntryLoaded(&entry, job.slot);
            continue;
        }
        ResourceReader reader;
        int32_t globalIndex = EntryGlobalIndex(entry);
        if (!reader.Read(DataFolderOrDefault() + name + ".GVR")) {
            EngineLogWrite(LOG_WARNING_1, kLogModule, "texture %.200s: no package and no console file",
                           name.c_str());
            entry.slot = nullptr;
            continue;
        }
        kzTextureEntryLoaded(&entry, kzTexSlotFromChunk(globalIndex, reader.Data(), uint32_t(reader.Size())));
    }
    return 1;
}

namespace {
struct NamedListJob {
    std::string package;
    std::string name;
    KZS_TEXTURE_LIST* list;
    uint32_t capacity;
    bool keyboard;
    char (*names)[28]; // where the records' texture names go, or null
    bool ran;          // the loading job ran (it does not without memory for it)
};

void NamedListRun(void* data) {
    NamedListJob* job = static_cast<NamedListJob*>(data);
    job->ran = true;
    Package* package = PackageCreate();
    PakIndex* index = package->Open(job->package.c_str());
    PakEntry inf;
    uint32_t count = 0;
    if (index && index->PakFindMember((job->name + "\\" + job->name + ".inf").c_str(), &inf) && inf.data)
        count = inf.size / sizeof(TexInfRecord);
    if (count > job->capacity) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "texture list %.200s: %u records, room for %u",
                       job->name.c_str(), count, job->capacity);
        count = job->capacity;
    }
    for (uint32_t i = 0; i < count; ++i) {
        TexInfRecord record;
        std::memcpy(&record, inf.data + i * sizeof(record), sizeof(record));
        if (job->names) std::memcpy(job->names[i], record.name, sizeof record.name);
        std::string picture = RecordName(record);
        std::string member = job->name + "\\" + picture +
                             (job->keyboard && TexKeyboardPicture(picture.c_str()) ? "K.dds" : ".dds");
        Texture* texture = TextureFromMember(index, member, 0);
        kzTextureEntryLoaded(&job->list->entries[i], SlotFill(record.globalIndex, record.info, texture));
    }
    job->list->count = count;
    delete package;
}
} // namespace

int TexListLoadNamed(const char* name, KZS_TEXTURE_LIST* list, uint32_t capacity, char (*names)[28]) {
    if (!name || !list) return 0;
    std::string package = PrsPackagePath(name);
    if (!FileExists(package)) return 0;
    if (!list->entries) capacity = 0;
    NamedListJob job{package, name, list, capacity, !LoadingScreen::Instance()->PlayerUsesPad(),
                     names,   false};
    QEL_AsynDoRun(&NamedListRun, &job);
    // A job that could not run (said by the loader) read nothing: the list is not loaded.
    return job.ran ? 1 : -1;
}
