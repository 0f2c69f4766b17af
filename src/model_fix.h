// Fix-up of model and motion files loaded whole: big-endian records whose pointer fields are
// byte offsets from the file's start become live host records in place. The loader registers
// the file image (ConvertImageRegister) and opens a conversion pass around the calls.
#pragma once
#include "src/gametypes.h"

struct KZS_OBJECT;
struct KZS_MOTION;

// Relocates and converts a node and everything below and beside it; null does nothing.
void ObjectTreeRelocate(KZS_OBJECT* node, void* base);
// Relocates and converts a motion's header, its node entries and the keys of the shape and
// pointer channels; nodeCount is the node count of the tree it animates.
void MotionRelocate(KZS_MOTION* motion, void* base, s32 nodeCount);
