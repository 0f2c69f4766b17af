// Stage 34's background texture-list table of the data modules ("nbgTexlists_stg34"): the lists
// of its background models that the background archive is bound into by name, ended by a null
// entry. The lists themselves are the shape writers' (one texture each).
#include "src/Kzutil/kztexture.h"

#define ZEL_BG34_LISTS(X)                                                                               \
    X(texlist_ltarvo_pt_un0_tuuro0) X(texlist_ltarvo_pt_un0_tuuro1) X(texlist_ltarvo_pt_un0_tuuro2)       \
    X(texlist_ltarvo_unit1_cylinder) X(texlist_ltarvo_un1_light_BK010203_) X(texlist_ltarvo_pt_un1_back) \
    X(texlist_ltarvo_pt_un2_kabe1) X(texlist_ltarvo_un2_kabe2_BK01020304_) X(texlist_ltarvo_pt_un3_kabe1) \
    X(texlist_ltarvo_unit3_hako) X(texlist_ltarvo_un3_light_BK0304_) X(texlist_ltarvo_pt_un4_kabelight1) \
    X(texlist_ltarvo_un4_beam_BK04050607_) X(texlist_ltarvo_un4_kuruma_BK040506_)                         \
    X(texlist_ltarvo_pt_un5_kabee1) X(texlist_ltarvo_pt_un5_kabee2) X(texlist_ltarvo_pt_un5_kabee3)       \
    X(texlist_ltarvo_pt_un5_kabee4) X(texlist_ltarvo_pt_un1_beam) X(texlist_ltarvo_pt_un2_beam)          \
    X(texlist_ltarvo_pt_un3_beam)

#define ZEL_BG34_DECLARE(n) extern KZS_TEXTURE_LIST n;
#define ZEL_BG34_ENTRY(n) &n,
extern "C" {
ZEL_BG34_LISTS(ZEL_BG34_DECLARE)
__attribute__((visibility("default"))) KZS_TEXTURE_LIST* nbgTexlists_stg34[] = {ZEL_BG34_LISTS(ZEL_BG34_ENTRY) nullptr};
}
