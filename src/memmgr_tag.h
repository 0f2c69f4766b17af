// Tags on live game blocks (MemAllocG/MemCallocG): a block's owner may give it a tag, kept until
// the block is freed, so that code handed a pointer that may lead to one of several kinds of
// record asks the tag before reading it.
#pragma once
#include "src/Kzutil/kztypes.h"

void MemBlockTagSet(void* block, u32 tag);
// 0 for an untagged block and for anything that is not a live game block.
u32 MemBlockTag(const void* block);
