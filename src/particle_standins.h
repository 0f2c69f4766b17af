// Services of the playable characters that the particle core reads: the time-stop mask, kept by
// the hero-type module.
#pragma once
#include "src/figure/tarvo/time_stop.h"
