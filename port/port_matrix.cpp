// The graphics library's matrix operation that the port keeps.
#include "port/port_matrix.h"

#include "src/Kzutil/kzmath.h"

void kzTranslateVCurrent(const f32 v[3]) {
    if (v) kzTranslate(kzMatrixStack.current, v[0], v[1], v[2]);
}
