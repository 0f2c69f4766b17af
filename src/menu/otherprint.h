// Logo mode (module "OTHERPRINT"): the start-up logos and the closing picture.
#pragma once
#include "src/gametypes.h"

extern u8 OtherPrintKind; // 1 the start-up logos, 2 the closing picture; set before the module starts
