// The stage modules' own texture lists for tests: the lists each stage's texture tables load
// archives into and the model lists those tables bind by name. The stage fixture writes each
// stage's archives so that its load fills them (tiny pictures of our own, named as its model
// lists' textures); display tests that run without the stage's load hold them loaded instead.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "src/gametypes.h"
#include "tests/support/texture_archive.h"

struct StageFrame;

// The set-up record of a stage whose own lists are known here, or null.
const StageFrame* StageOwnFrame(s32 stage);
// Every such list of every stage known here, once.
std::vector<KZS_TEXTURE_LIST*> StageOwnTextureLists();
// Writes the stage's archives ("<name>.PRS" of each named row of its tables): each holds a picture
// for every texture name of the stage's model lists, and as many more as its row's list may have
// entries (64 at least). Global indexes from firstIndex; nothing for a stage not known here.
void StageOwnArchivesWrite(s32 stage, const std::function<void(const std::string&, const std::string&)>& put,
                           u32 firstIndex = 6000);

// While alive: every list of StageOwnTextureLists holds its textures (TextureListsLoaded).
class StageListsLoaded {
  public:
    StageListsLoaded();

  private:
    TextureListsLoaded loaded_;
};
