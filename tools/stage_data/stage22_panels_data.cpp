// Stage 22's two panel models of the main land ("model_fenni_bk0607_nc_1ti" and
// "model_fenni_bk0607_nc_2ti"): the stage's second display draws the first and the second
// blinking panel tree in the place of the land entries that carry them. Mesh models (the kind
// stage 22 draws its land in), boxes of the writers' own.
#include "tools/stage_data/shape_writer.h"

ZEL_SHAPE_MESH(model_fenni_bk0607_nc_1ti)
ZEL_SHAPE_MESH(model_fenni_bk0607_nc_2ti)
