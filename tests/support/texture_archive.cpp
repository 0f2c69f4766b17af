// Console texture archives and the fake slot maker (see texture_archive.h).
#include "tests/support/texture_archive.h"

#include "src/figure/commoneffect/commoneffect.h"
#include "src/score.h"
#include "src/texture.h"
#include "tests/support/texture_writer.h"

namespace {
FakeTextureSlots* g_active = nullptr;
std::vector<KZS_TEXTURE_SLOT>* g_slots = nullptr;
std::vector<KZS_TEXTURE_SURFACE>* g_surfaces = nullptr;

KZS_TEXTURE_SLOT* FakeSlotMaker(s32 globalIndex, const u8*, u32) {
    if (!g_active || g_active->made >= KZ_TEXTURE_TABLE_SIZE) return nullptr;
    const int i = g_active->made++;
    KZS_TEXTURE_SLOT* slot = &(*g_slots)[i];
    KZS_TEXTURE_SURFACE* surface = &(*g_surfaces)[i];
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
        const uint32_t len = 4 + 6u * n;
        for (int i = 0; i < 4; i++)
            v.push_back((uint8_t)(len >> (8 * i)));
        v.insert(v.end(), {0, 8, (uint8_t)(n >> 8), (uint8_t)n});
        for (uint16_t i = 0; i < n; i++) {
            const uint32_t index = firstIndex + i;
            v.insert(v.end(), {(uint8_t)(i >> 8), (uint8_t)i, 0, 0, (uint8_t)(index >> 8), (uint8_t)index});
        }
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
    const uint32_t len = 4 + 34u * n;
    std::vector<uint8_t> v = {'P', 'V', 'M', 'H'};
    for (int i = 0; i < 4; i++)
        v.push_back((uint8_t)(len >> (8 * i)));
    v.insert(v.end(), {0, 9, (uint8_t)(n >> 8), (uint8_t)n});
    for (uint16_t i = 0; i < n; i++) {
        v.insert(v.end(), {(uint8_t)(i >> 8), (uint8_t)i});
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

std::vector<uint8_t> HudArchiveImage() {
    return PlainArchiveImage(25, 5011);
}

SessionArchiveLoaded::SessionArchiveLoaded(const char* archive) : list_(SessionTextureList(archive)) {
    if (!list_) return;
    std::vector<uint8_t> image =
        list_ == HudTexListGet() ? HudArchiveImage() : PlainArchiveImage((uint16_t)list_->count, 5100);
    kzLoadTextureArchive(image.data(), (u32)image.size(), list_, list_->count);
}

SessionArchiveLoaded::~SessionArchiveLoaded() {
    if (list_) kzReleaseTextureList(list_);
}

TextureListsLoaded::TextureListsLoaded(std::vector<KZS_TEXTURE_LIST*> lists, uint16_t entries)
    : lists_(std::move(lists)), given_(lists_.size()) {
    uint32_t first = 5400;
    for (size_t i = 0; i < lists_.size(); i++) {
        KZS_TEXTURE_LIST* list = lists_[i];
        if (!list->entries) {
            given_[i].assign(entries, KZS_TEXTURE_NAME{nullptr, 0, nullptr});
            *list = {given_[i].data(), entries};
        }
        std::vector<uint8_t> image = PlainArchiveImage((uint16_t)list->count, first);
        first += list->count;
        kzLoadTextureArchive(image.data(), (u32)image.size(), list, list->count);
    }
}

TextureListsLoaded::~TextureListsLoaded() {
    for (size_t i = 0; i < lists_.size(); i++) {
        kzReleaseTextureList(lists_[i]);
        if (!given_[i].empty()) *lists_[i] = {nullptr, 0};
    }
}

LifeIconsOffered::LifeIconsOffered() {
    static const char* const kNames[] = {"zanki_tarvo", "zanki_dravik", "zanki_pibbo",  "zanki_ziv1",
                                         "zanki_ziv2",  "zanki_grotha", "zanki_vireen", "zanki_lirra",
                                         "zanki_metal", "zanki_pemu",   "zanki_dpemu",  "zanki_oressa"};
    for (const char* name : kNames)
        entries_.push_back({name, 0, nullptr});
    list_ = {entries_.data(), (u32)entries_.size()};
    std::vector<uint8_t> image = PlainArchiveImage((uint16_t)entries_.size(), 5300);
    kzLoadTextureArchive(image.data(), (u32)image.size(), &list_, list_.count);
    HudLifeIconsOffer(&list_);
}

LifeIconsOffered::~LifeIconsOffered() {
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
    g_active = nullptr;
    g_slots = nullptr;
    g_surfaces = nullptr;
}
