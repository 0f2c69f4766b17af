// The enemies' texture archives as our writers give them: every archive an enemy, its weapons and
// effects look up, each of as many pictures as the list that loads it names, and the two lists
// loaded entry by entry (the walkers' glow and jet) as console texture files of one picture.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct EnemyArchive {
    const char* name; // archive name ("<name>.PRS")
    uint16_t textures;
};
extern const std::vector<EnemyArchive> EnemyArchives;
// The names of the pictures the glow and jet lists load one by one ("<name>.GVR").
extern const std::vector<const char*> EnemyPictureFiles;

// put(file, bytes) for each archive and picture file, whose global indexes start at firstIndex;
// names in leaveOut are not written. Picture i (counted over all of them) is picture(i), a whole
// texture chunk; without it a tiny one of one colour.
void EnemyArchivesWrite(const std::function<void(const std::string&, const std::string&)>& put,
                        uint32_t firstIndex = 4000, const std::vector<std::string>& leaveOut = {},
                        const std::function<std::vector<uint8_t>(int i)>& picture = {});

class ResourceFolder;
// The tests' stage data set (StageFixtureWrite) written into res, lacking the enemy archive or
// picture named (null: none), and its data module loaded; true when the module loaded.
bool EnemyDataSetLoad(const ResourceFolder& res, const char* without);

struct KZS_TEXTURE_LIST;
// While alive: each list holds tiny textures of an archive image of our own (one per entry), read
// by the library's archive reader with the slot maker in effect; released at the end.
class EnemyListsLoaded {
  public:
    explicit EnemyListsLoaded(std::vector<KZS_TEXTURE_LIST*> lists, uint32_t firstIndex = 4000);
    ~EnemyListsLoaded();
    EnemyListsLoaded(const EnemyListsLoaded&) = delete;
    EnemyListsLoaded& operator=(const EnemyListsLoaded&) = delete;

  private:
    std::vector<KZS_TEXTURE_LIST*> lists_;
};
