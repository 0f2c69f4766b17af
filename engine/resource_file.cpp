// Resource reader and the resource-file services of the data folder.
#include "engine/resource_file.h"

#include "engine/deferred_free.h"

ResourceReader::ResourceReader() = default;
ResourceReader::~ResourceReader() { DeferredFree(data_); }
bool ResourceReader::ReadInto(void*, uint32_t, const std::string&) { return false; }
bool ResourceReader::Read(const std::string&) { return false; }

int ResourceFileLoad(const char*, void*, int32_t*, uint32_t) { return -1; }
int ResourceFileSizeGet(const char*, int32_t*) { return -1; }
std::string ResourceDataFolder() { return "gd_PC/"; }
