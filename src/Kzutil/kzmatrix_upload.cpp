// The library's matrices into the port's shader manager: converted to 4 x 4 and stored in (and
// uploaded from) its matrix table.
#include "engine/shader_manager.h"
#include "src/Kzutil/kzmath.h"

void ShaderModelMatrixSet(s32 id, const KZS_MATRIX* m) {
    if (!m) return;
    f32 m4[16];
    ShaderModelMatrixSet4x4(id, kzMatrixTo4x4(m4, m));
}

void ShaderModelMatrixStore(s32 id, const KZS_MATRIX* m) {
    if (!m) return;
    f32 m4[16];
    ShaderModelMatrixStore4x4(id, kzMatrixTo4x4(m4, m));
}
