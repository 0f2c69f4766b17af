// The vector helpers the camera files use, by the names they use them under.
#pragma once
#include "src/Kzutil/kzvec.h"

namespace camvec {

using kzvec::Add;
using kzvec::Dot;
using kzvec::Len;
using kzvec::Lerp;
using kzvec::Scale;
using kzvec::Sub;
using kzvec::Unit;

} // namespace camvec
