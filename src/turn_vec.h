// A direction turned about y through the matrix routines, so that it turns exactly as a model
// drawn with the same angle does (the table-driven turn, not the sine and cosine of the angle).
#pragma once
#include "src/Kzutil/kzmath.h"

inline KZS_VECTOR MatrixTurnY(const KZS_VECTOR& v, KZS_ANGLE a) {
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, a);
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, 1);
    return out;
}
