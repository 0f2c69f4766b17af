// The stage modules' own texture lists for tests: the lists each stage's texture tables load
// archives into and the model lists those tables bind by name. The stage fixture writes each
// stage's archives so that its load fills them (tiny pictures of our own, named as its model
// lists' textures); display tests that run without the stage's load hold them loaded instead.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/gametypes.h"
#include "tests/support/texture_archive.h"

struct StageFrame;

// The set-up record of a stage whose own lists are known here, or null.
const StageFrame* StageOwnFrame(s32 stage);
// Every such list of the given stages known here (of every one when none is given), once.
std::vector<KZS_TEXTURE_LIST*> StageOwnTextureLists(const std::vector<s32>& stages = {});
// The archives of the stage's own tables' named rows ("objtex_common" and the other shared ones
// left out), each with the texture names it must hold: every texture name of the stage's model
// lists, and as many more as its row's list may have entries (64 at least). Nothing for a stage
// not known here.
std::vector<std::pair<std::string, std::vector<std::string>>> StageOwnArchives(s32 stage);
// The stages known here, in order.
std::vector<s32> StageOwnStages();

// While alive: every list of StageOwnTextureLists of the stages named holds textures in its first
// four entries (TextureListsLoaded; so many lists fill the texture table otherwise). The lists of
// every stage known here at once would overrun the tests' texture table: without stages named,
// those of the stages whose displays the stage display tests draw.
class StageListsLoaded {
  public:
    StageListsLoaded();
    explicit StageListsLoaded(const std::vector<s32>& stages);

  private:
    TextureListsLoaded loaded_;
};
