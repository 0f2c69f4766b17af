// Whole-file loading and PRS expansion: reads data files of the resource folder whole through
// the port's resource reader, into a caller's buffer or a new block, and expands PRS streams
// (the byte-oriented LZ77 compression of the console data).
#pragma once
#include "src/gametypes.h"

enum : u32 {
    FILE_WORK_BUFFER_SIZE = 0x200000,
};

// Scratch space of every loader for file images and expansions; its contents are valid only
// until the next load.
extern u8 FileWorkBuffer[FILE_WORK_BUFFER_SIZE];

// Called with the name of a file that could not be read (null: none); the game start-up
// installs its routine.
extern void (*FileErrorHook)(const char* name);

// Reads the whole file into buffer (capacity bytes). Stores the byte count in *sizeOut (when
// not null) and returns 0; -1 when the file cannot be read, is empty or exceeds capacity.
s32 FileLoadWhole(const char* name, s32* sizeOut, void* buffer, u32 capacity);

// Reads the file into a new block of its size rounded up to 4 (the padding is zero).
// Null when the file is missing or unreadable or the allocation fails.
void* FileLoadNew(const char* name);
// The same, storing the file's byte count in *sizeOut (0 on failure).
void* FileLoadNewSized(const char* name, u32* sizeOut);

// Frees a block from FileLoadNew or FilePrsLoadNew.
void FileFree(void* block);

// Loads a PRS file and returns its expansion in a new block of the expanded size rounded up
// to 4. Null when the file is missing, the stream is corrupt, or the allocation fails.
void* FilePrsLoadNew(const char* name);
// The same, storing the expanded size (without the padding) in *sizeOut (0 on failure).
void* FilePrsLoadNewSized(const char* name, u32* sizeOut);

// Reads a PRS file into the work buffer and expands it into destination (capacity bytes).
// 0 when the file was read and expanded, -1 otherwise: the destination is as it was when the
// read fails, and all zero when the stream is not a valid one or does not fit.
s32 FilePrsLoadTo(const char* name, void* destination, u32 capacity);

// Expands one PRS stream of sourceLength bytes into destination (capacity bytes). Returns the
// number of bytes written, or -1 (with a log line) when the stream is truncated, refers back
// before the start of the output or would write past capacity.
s32 PrsExpand(const void* source, u32 sourceLength, void* destination, u32 capacity);
