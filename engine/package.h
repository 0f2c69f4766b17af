// Package files (".pak"): a member table and every member's bytes in one file. A `Package`
// opens one file into a `PakIndex` and answers lookups by member path; the same classes build
// a package from files or a folder tree, save it and unpack it into a folder.
//
// File layout (32-bit values in the writer's little-endian order unless the marker says other):
//   0  u8      byte-order marker: 1 = as written, any other value = every 32-bit value swapped
//   1  32      tag, NUL-padded (at most 31 characters)
//   33 u32     0
//   37 u32 x5  member count, total size, total stored size, 0, 0
//   57 u32     n, number of member records
//   61 ...     n records {u32 key length, key, u32 name length, name, u32 size, u32 stored size}
//   ...        member data, stored-size bytes per record in record order
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Size of a package without members: text field, header words and the record count.
constexpr uint32_t kPakEmptySize = 61;

// One member as kept in the index and copied out by lookups.
struct PakEntry {
    std::string key;               // source path as added: lower case, "\" separators, runs collapsed
    std::string name;              // path inside the package: lower case, "\" separators
    uint32_t size = 0;             // byte count of the member
    uint32_t storedSize = 0;       // bytes stored in the file (equal to size in our packages)
    const uint8_t* data = nullptr; // the member's bytes, owned by the index (storedSize bytes)
};

// A transform run over the whole image on load and save (none is installed by the program).
class PakFilter {
  public:
    virtual ~PakFilter();
    // Produces an output for the input; false when it produced none.
    virtual bool Transform(const uint8_t* in, uint32_t inSize, const uint8_t** out, uint32_t* outSize) = 0;
    // Releases the last output.
    virtual void ReleaseOutput() = 0;
};

class PakIndex {
  public:
    virtual ~PakIndex();
    virtual uint32_t MemberCount() const;
    virtual uint32_t TotalSize() const;
    virtual uint32_t TotalStoredSize() const;
    virtual uint32_t HeaderWord4() const;
    // Looks a member up by key, then by name (see package.cpp). Copies the record out.
    virtual bool PakFindMember(const char* path, PakEntry* out) const;
    // Appends every record's key in file order; returns the list's size.
    virtual size_t PakListNames(std::vector<std::string>& names) const;

    void Clear();

    std::deque<std::vector<uint8_t>> blocks; // member data in file order (addresses stay put)
    std::map<std::string, PakEntry> byKey;   // records by key
    uint32_t header[5] = {0, 0, 0, 0, 0};    // member count, total size, total stored size, 0, 0
    std::vector<PakEntry> entries;           // records in file order
};

class Package {
  public:
    Package();
    virtual ~Package();
    // Parses a package image; null for null bytes or size <= 0.
    virtual PakIndex* LoadFromMemory(const uint8_t* bytes, int32_t size);
    // Opens a package file; null for a null or empty path. A missing or bad file gives an
    // empty index, which is returned all the same.
    virtual PakIndex* Open(const char* path);
    virtual void DeleteObject(PakIndex* index);
    virtual void DeleteObject(PakFilter* filter);
    // Adds a file under its file name; creates the index when there is none.
    virtual bool AddFile(const char* path);
    // flags bit 0: include hidden files and folders; bit 1: descend into subfolders.
    virtual void BuildFromFolder(const char* folder, uint32_t flags);
    virtual void AddFiles(const char* const* paths, int count);
    virtual bool Save(const char* path);
    // Writes every member below the folder; returns the number of members written.
    virtual int Extract(const char* folder);
    virtual void AddFilter(PakFilter* filter);
    virtual void RemoveFilter();
    virtual int FilterCount() const;

    // Adds a member from memory (tools and tests build packages this way).
    bool AddBytes(const std::string& memberName, const std::string& key, const uint8_t* bytes, uint32_t size);
    // The tag written by Save (cut to 31 characters).
    void SetTag(const std::string& tag) { tag_ = tag; }

    PakIndex* index = nullptr;       // current index, owned
    std::vector<PakFilter*> filters; // owned, in installation order

  private:
    std::string tag_ = "pak";
    friend bool PakWrite(const PakIndex*, const Package*, const char*);
};

// Factory: a new, empty package.
Package* PackageCreate();

// Normalises a member path: lower case, "/" and "\" turned into "\", runs collapsed.
std::string PakNormalize(const std::string& path);

// Fills the index from a file (the filters of the package, when any, run over its bytes).
void PakRead(const char* path, PakIndex* index, const Package* package);
// Parses an image into the index; bounded by size.
void PakParse(const uint8_t* bytes, uint32_t size, PakIndex* index);
// Writes the index as a package file; false when nothing was written.
bool PakWrite(const PakIndex* index, const Package* package, const char* path);
// Builds the file image of an index.
std::vector<uint8_t> PakImage(const PakIndex* index, const std::string& tag);
// Writes every member below the folder. Member names that would leave the folder (a ".."
// part, an absolute path or a drive) are refused with a log line. Returns members written.
int PakExtractAll(const PakIndex* index, const char* folder);

// File access of the package code (through the platform's file system, which maps "\"
// separators and letter case).
bool PakFileRead(const std::string& path, std::vector<uint8_t>* out);
bool PakFileWrite(const std::string& path, const uint8_t* bytes, uint32_t size);
