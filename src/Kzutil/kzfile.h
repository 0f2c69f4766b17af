// Library file access: whole-file write and read, existence tests, deletion and the library's
// data folder, over the engine's file stream. Results are the library's status codes: 0 success,
// KZ_FILE_ERR_OPEN (-4) when a file cannot be opened, written or deleted.
#pragma once
#include "src/gametypes.h"

class FileStream;

enum : s32 { KZ_FILE_OK = 0, KZ_FILE_ERR_OPEN = -4 };

// Open modes of kzFileOpen (the engine stream's modes).
enum : s32 { KZ_OPEN_NEW = 0, KZ_OPEN_READ = 1, KZ_OPEN_WRITE = 2, KZ_OPEN_APPEND = 3, KZ_OPEN_UPDATE = 4 };

extern s32 KzFileStatus;      // last status of kzFileCheck, kzFileCheck3 and kzFileDelete
extern char KzDataFolder[64]; // "gd_PC/" or "gd_PC/<name>/" after kzChangeDirectory

// Fault injection for tests: when 0 or more, kzWriteFile stops after this many bytes and
// fails as a full disk would. -1 (the default) writes normally.
extern s32 KzFileWriteLimit;

// Normalises the name and opens the stream in the mode; non-zero when open.
s32 kzFileOpen(FileStream* stream, const char* name, s32 mode);
// Writes size bytes as the whole file: into "<name>.tmp" in the same folder, then renamed over
// the file, so a failed write leaves the old file as it was. Missing folders are made.
// 0, or -4 when the file cannot be opened, fully written or put in place.
s32 kzWriteFile(const char* name, const void* data, s32 size);
// Reads up to size bytes of the file into buffer (a shorter file is not an error); 0 or -4.
s32 kzReadFile(const char* name, void* buffer, s32 size);
// kzReadFile that also stores the number of bytes read in *bytesRead (when given; 0 on failure)
// and whether the file holds more than size bytes in *more (when given).
s32 kzReadFileCount(const char* name, void* buffer, s32 size, s32* bytesRead, s32* more);
// 0 when the file exists and can be read, else -4; also stored in KzFileStatus.
s32 kzFileCheck(const char* name);
// Opens for appending and closes again, so a missing file is created empty (with its folders);
// 0 or -4, also stored in KzFileStatus.
s32 kzFileCheck3(const char* name);
// Deletes the file; 0 or -4, also stored in KzFileStatus.
s32 kzFileDelete(const char* name);
// KzDataFolder := "gd_PC/" + name + "/"; ".." (or a null or empty name) resets it to "gd_PC/".
// A name that would leave the resource folder or not fit is refused with a log line.
void kzChangeDirectory(const char* name);
// The library's debug print: prints nothing.
void DebugPrintf(const char* format, ...);
