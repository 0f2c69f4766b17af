// Package files: reading, lookups, building, saving and unpacking.
#include "engine/package.h"

PakFilter::~PakFilter() = default;
PakIndex::~PakIndex() { Clear(); }
void PakIndex::Clear() {
    blocks.clear();
    byKey.clear();
    entries.clear();
}
uint32_t PakIndex::MemberCount() const { return header[0]; }
uint32_t PakIndex::TotalSize() const { return header[1]; }
uint32_t PakIndex::TotalStoredSize() const { return header[2]; }
uint32_t PakIndex::HeaderWord4() const { return header[3]; }
bool PakIndex::PakFindMember(const char*, PakEntry*) const { return false; }
size_t PakIndex::PakListNames(std::vector<std::string>& names) const { return names.size(); }

Package::Package() = default;
Package::~Package() {
    delete index;
    for (PakFilter* f : filters) delete f;
}
PakIndex* Package::LoadFromMemory(const uint8_t*, int32_t) { return nullptr; }
PakIndex* Package::Open(const char*) { return nullptr; }
void Package::DeleteObject(PakIndex* i) { delete i; }
void Package::DeleteObject(PakFilter* f) { delete f; }
bool Package::AddFile(const char*) { return false; }
void Package::BuildFromFolder(const char*, uint32_t) {}
void Package::AddFiles(const char* const*, int) {}
bool Package::Save(const char*) { return false; }
int Package::Extract(const char*) { return 0; }
void Package::AddFilter(PakFilter* f) { filters.push_back(f); }
void Package::RemoveFilter() {}
int Package::FilterCount() const { return (int)filters.size(); }
bool Package::AddBytes(const std::string&, const std::string&, const uint8_t*, uint32_t) { return false; }
Package* PackageCreate() { return new Package(); }
std::string PakNormalize(const std::string& p) { return p; }
void PakRead(const char*, PakIndex*, const Package*) {}
void PakParse(const uint8_t*, uint32_t, PakIndex*) {}
bool PakWrite(const PakIndex*, const Package*, const char*) { return false; }
std::vector<uint8_t> PakImage(const PakIndex*, const std::string&) { return {}; }
int PakExtractAll(const PakIndex*, const char*) { return 0; }
