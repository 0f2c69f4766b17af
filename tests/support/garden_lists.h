// The garden's texture lists as an area loads them: named lists in the garden's table, each
// holding tiny textures, so that the displays that draw with them find them whole.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "src/Kzutil/kztexture.h"

class EnemyListsLoaded;

// While alive: a list of `entries` textures for each name, listed in the garden's last group
// (after what that group holds); the names and the textures are taken back at the end. A name
// given as "-NAME" is listed without textures, as a list whose archive did not load.
class GardenListsLoaded {
  public:
    explicit GardenListsLoaded(const std::vector<std::string>& names, u32 entries = 64);
    ~GardenListsLoaded();
    GardenListsLoaded(const GardenListsLoaded&) = delete;
    GardenListsLoaded& operator=(const GardenListsLoaded&) = delete;

  private:
    struct Held {
        std::string name;
        std::vector<KZS_TEXTURE_NAME> entries;
        KZS_TEXTURE_LIST list{};
    };
    std::vector<std::unique_ptr<Held>> held_;
    std::unique_ptr<EnemyListsLoaded> loaded_;
};

// The garden's own lists of the creatures, the toys, the objects and the icons.
const std::vector<std::string>& GardenCommonListNames();

class ResourceFolder;
// Writes a console archive "<name>.PRS" of `entries` tiny pictures for each name into res, as the
// garden's start and its areas load them.
void GardenArchivesPut(const ResourceFolder& res, const std::vector<std::string>& names, u16 entries = 64);
