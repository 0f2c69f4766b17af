// Stage 21's turntable collision shape "collishape_stg21_kaiten", for both data modules: one flat
// cylinder across the table's top (radius 150, 5 deep below it), touched by players (list kind 4).
#include "src/c_colli.h"

extern "C" {
__attribute__((visibility("default"))) ColliShape collishape_stg21_kaiten = {
    0, COLLI_FORM_CYLINDER, 0x77, 0x0C, 0x2000, {0.0f, -5.0f, 0.0f}, 150.0f, 5.0f, 0.0f, 0, {0, 0, 0}};
}
