// Marker volumes: invisible placed objects whose only job is to be touched. "SOAP SW" (kind 20)
// also remembers that a player has passed through it, "STOPLSD" (kind 21) only exists, and
// "STOPLOCKON" (kind 22 or 23) is a point target registered like an enemy.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : u8 {
    MARKER_KIND_SOAP = 20,
    MARKER_KIND_STOPLSD = 21,
    MARKER_KIND_LOCKON = 22, // | bit 0 of rotation x
    SOAP_WAITING = 0,
    SOAP_INSIDE = 1,
    SOAP_PASSED = 2,
};

// Creation routines.
void SoapSwitchCreate(Task* task);
void StopLsdCreate(Task* task);
void StopLockOnCreate(Task* task);
