// Package files: reading, lookups, building, saving and unpacking.
// Every read goes through a bounded cursor over the package's bytes: counts and lengths read
// from a file are never trusted beyond the bytes that are actually there.
#include "engine/package.h"

#include <cstring>

#include "engine/fsutil.h"
#include "engine/log.h"
#include "platform/fs.h"
#include <cstdio>

namespace {

// Turns package bytes into an index of members, and an index back into package bytes. Loading runs
// the bytes through the filters, walks them once with a bounded cursor (header, records, then
// data) and copies each member into its own block, which the lookup records point into. Adding
// members appends to the same index, so an opened package can be extended and saved again. Saving
// builds the whole image in memory, filters it and renames a finished file over the target.
// Records copied out of an index point into it and die with it.
const char* const kLogModule = "Package";

uint32_t Swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Reads a package image front to back; every read stops at the end of the bytes.
class Cursor {
  public:
    Cursor(const uint8_t* bytes, uint32_t size) : p_(bytes), size_(size) {}
    uint32_t Remaining() const { return size_ - pos_; }
    bool Bytes(void* out, uint32_t n) {
        // Compared with what remains instead of testing pos_ + n against size_: a length near 4
        // billion taken from a file would wrap that sum round to a small number and pass. pos_
        // stays at or below size_, so Remaining() cannot wrap either.
        if (n > Remaining()) return false;
        if (n) std::memcpy(out, p_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool Word(uint32_t* out) {
        uint32_t v;
        if (!Bytes(&v, 4)) return false;
        *out = swap_ ? Swap32(v) : v;
        return true;
    }
    bool Text(std::string* out, uint32_t n) {
        if (n > Remaining()) return false;
        out->assign(reinterpret_cast<const char*>(p_ + pos_), n);
        pos_ += n;
        return true;
    }
    const uint8_t* Here() const { return p_ + pos_; }
    void Skip(uint32_t n) { pos_ += n < Remaining() ? n : Remaining(); }
    void SetSwap(bool swap) { swap_ = swap; }

  private:
    const uint8_t* p_;
    uint32_t size_;
    uint32_t pos_ = 0;
    bool swap_ = false;
};

// Spells the value out byte by byte, lowest first, so the image is little-endian whatever the
// machine: 0x00000102 is written as 02 01 00 00. That is the order announced by marker 1 in
// PakImage.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.insert(out.end(), b, b + 4);
}

void PutText(std::vector<uint8_t>& out, const std::string& s) {
    Put32(out, uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// Runs bytes through the filter chain. *last is the last filter that produced an output
// (its output must be released once the result has been used), or null.
void RunFilters(const std::vector<PakFilter*>& filters, const uint8_t** bytes, uint32_t* size,
                PakFilter** last) {
    *last = nullptr;
    // Each filter that succeeds feeds the next one; one that declines leaves bytes and size as
    // they were. The previous output is released after the new one exists, because Transform reads
    // from it. So at most one output is left over, and the caller releases it through *last.
    for (PakFilter* f : filters) {
        const uint8_t* out = nullptr;
        uint32_t outSize = 0;
        if (f && f->Transform(*bytes, *size, &out, &outSize)) {
            if (*last) (*last)->ReleaseOutput();
            *bytes = out;
            *size = outSize;
            *last = f;
        }
    }
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Separators turned into "\" with runs collapsed, lower-cased when asked.
std::string NormalizeSeparators(const std::string& path, bool lower) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (IsSeparator(c)) {
            if (!out.empty() && out.back() == '\\') continue;
            out.push_back('\\');
        } else {
            out.push_back(lower && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
        }
    }
    return out;
}

// True when a member name stays inside the folder it is unpacked into.
bool SafeMemberName(const std::string& name) {
    if (name.empty()) return false;
    if (IsSeparator(name[0])) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // Walks the parts between separators and refuses one that is exactly "..": "a\..\b" is
    // refused, "a\..b" passes. The loop runs while start is at most the length, so the empty last
    // part of "a\" is still a legal position for compare and ends the walk on the next step.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

} // namespace

PakFilter::~PakFilter() = default;

// ---------------------------------------------------------------------------------------------
// PakIndex

PakIndex::~PakIndex() {
    Clear();
}

void PakIndex::Clear() {
    blocks.clear();
    byKey.clear();
    entries.clear();
}

uint32_t PakIndex::MemberCount() const {
    return header[0];
}
uint32_t PakIndex::TotalSize() const {
    return header[1];
}
uint32_t PakIndex::TotalStoredSize() const {
    return header[2];
}
uint32_t PakIndex::HeaderWord4() const {
    return header[3];
}

// Tries the source path first through the map, then the member name by walking the records. A file
// taken in by building from "C:\Game\Data" has the key "c:\game\data\a.txt" and the name
// "data\a.txt"; asking for "/Data//A.txt" misses the key and matches the name. out may be null to
// ask only whether the member exists. The copied record's data pointer still belongs to the index.
bool PakIndex::PakFindMember(const char* path, PakEntry* out) const {
    if (!path) return false;
    std::string key = PakNormalize(path);
    auto it = byKey.find(key);
    if (it != byKey.end()) {
        if (out) *out = it->second;
        return true;
    }
    std::string name = NormalizeSeparators(path, true);
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    for (const auto& [k, entry] : byKey) {
        if (entry.name == name) {
            if (out) *out = entry;
            return true;
        }
    }
    return false;
}

size_t PakIndex::PakListNames(std::vector<std::string>& names) const {
    for (const PakEntry& e : entries)
        names.push_back(e.key);
    return names.size();
}

// ---------------------------------------------------------------------------------------------
// Reading

std::string PakNormalize(const std::string& path) {
    return NormalizeSeparators(path, true);
}

void PakParse(const uint8_t* bytes, uint32_t size, PakIndex* index) {
    if (!index || !bytes) return;
    Cursor in(bytes, size);
    uint8_t marker = 0;
    char tag[32];
    uint32_t word = 0;
    if (!in.Bytes(&marker, 1) || !in.Bytes(tag, 32)) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "package too short for its header (%u bytes)", size);
        return;
    }
    in.SetSwap(marker != 1);
    uint32_t header[5];
    uint32_t n = 0;
    if (!in.Word(&word) || !in.Word(&header[0]) || !in.Word(&header[1]) || !in.Word(&header[2]) ||
        !in.Word(&header[3]) || !in.Word(&header[4]) || !in.Word(&n)) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "package too short for its header (%u bytes)", size);
        return;
    }
    std::memcpy(index->header, header, sizeof(header));

    // Records: a count larger than the bytes can hold ends at the first record that does not fit.
    std::vector<PakEntry> records;
    // n may be anything up to 4 billion, but a record takes at least 16 bytes (two lengths and two
    // sizes), so a false count soon runs out of bytes. Nothing is reserved from n for the same
    // reason.
    for (uint32_t i = 0; i < n; ++i) {
        PakEntry e;
        uint32_t len = 0;
        if (!in.Word(&len) || !in.Text(&e.key, len) || !in.Word(&len) || !in.Text(&e.name, len) ||
            !in.Word(&e.size) || !in.Word(&e.storedSize)) {
            EngineLogWrite(LOG_WARNING_2, kLogModule, "package record %u of %u is cut off; %u records kept",
                           i, n, uint32_t(records.size()));
            break;
        }
        records.push_back(std::move(e));
    }

    // Data: each block holds the bytes that are there; a cut-off block is kept short and its
    // sizes say what it really holds.
    for (PakEntry& e : records) {
        uint32_t have = e.storedSize < in.Remaining() ? e.storedSize : in.Remaining();
        if (have < e.storedSize)
            EngineLogWrite(LOG_WARNING_2, kLogModule, "package member \"%s\" is cut off: %u of %u bytes",
                           e.key.c_str(), have, e.storedSize);
        // A block is added for each record, even an empty one, so blocks and entries stay in step;
        // PakImage relies on that when it writes the data after the table.
        index->blocks.emplace_back(in.Here(), in.Here() + have);
        in.Skip(have);
        e.storedSize = have;
        if (e.size > have) e.size = have;
        // Taken from the block after it is in the deque: adding at the back of a deque does not
        // move the elements already there, so the pointer stays valid as more members follow.
        e.data = index->blocks.back().data();
        index->entries.push_back(e);
        // When a key occurs twice, entries keeps both records and the map keeps the later one,
        // which is what a key lookup finds.
        index->byKey[e.key] = e;
    }
}

// A file that cannot be read leaves the index as it was. The filters' output is released after the
// parse, which has copied the member bytes into blocks by then; released earlier, it would be gone
// while PakParse still reads it.
void PakRead(const char* path, PakIndex* index, const Package* package) {
    if (!path || !*path || !index) return;
    std::vector<uint8_t> file;
    if (!PakFileRead(path, &file)) return;
    const uint8_t* bytes = file.data();
    uint32_t size = uint32_t(file.size());
    PakFilter* last = nullptr;
    if (package) RunFilters(package->filters, &bytes, &size, &last);
    PakParse(bytes, size, index);
    if (last) last->ReleaseOutput();
}

// ---------------------------------------------------------------------------------------------
// Writing

std::vector<uint8_t> PakImage(const PakIndex* index, const std::string& tag) {
    // Text field: marker 1, the tag in 32 bytes (the last one always NUL), a zero word.
    uint8_t field[37] = {1};
    std::memcpy(field + 1, tag.c_str(), tag.size() < 31 ? tag.size() : 31);
    std::vector<uint8_t> out(field, field + sizeof(field));
    uint32_t header[5] = {0, 0, 0, 0, 0};
    if (index) std::memcpy(header, index->header, sizeof(header));
    for (uint32_t w : header)
        Put32(out, w);
    Put32(out, index ? uint32_t(index->entries.size()) : 0);
    if (!index) return out;
    // The table comes first and the data after it, both in the order in which members were added.
    // Offsets are not stored, so a reader finds a member's bytes by summing the stored sizes
    // before it. Reordering entries without blocks would hand members each other's data.
    for (const PakEntry& e : index->entries) {
        PutText(out, e.key);
        PutText(out, e.name);
        Put32(out, e.size);
        Put32(out, e.storedSize);
    }
    for (const std::vector<uint8_t>& block : index->blocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

bool PakWrite(const PakIndex* index, const Package* package, const char* path) {
    if (!path || !*path) return false;
    std::vector<uint8_t> image = PakImage(index, package ? package->tag_ : std::string("pak"));
    const uint8_t* bytes = image.data();
    uint32_t size = uint32_t(image.size());
    PakFilter* last = nullptr;
    if (package) RunFilters(package->filters, &bytes, &size, &last);
    bool ok = PakFileWrite(path, bytes, size);
    if (last) last->ReleaseOutput();
    return ok;
}

int PakExtractAll(const PakIndex* index, const char* folder) {
    if (!index || !folder || !*folder) return 0;
    int written = 0;
    for (const PakEntry& e : index->entries) {
        if (!SafeMemberName(e.name)) {
            EngineLogWrite(LOG_WARNING_2, kLogModule, "member name \"%s\" leaves the folder; not extracted",
                           e.name.c_str());
            continue;
        }
        std::string path = NormalizeSeparators(std::string(folder) + "/" + e.name, false);
        DirectoriesCreateFor(path);
        if (PakFileWrite(path, e.data, e.storedSize)) ++written;
    }
    return written;
}

// ---------------------------------------------------------------------------------------------
// Package

Package::Package() = default;

Package::~Package() {
    delete index;
    index = nullptr;
    for (PakFilter* f : filters)
        delete f;
    filters.clear();
}

// Replaces the current index: a pointer returned by an earlier load and the data pointers of
// records copied from it are dead after this call. The member bytes are copied, so the caller may
// free the input. A malformed image still returns an index, with whatever could be read.
PakIndex* Package::LoadFromMemory(const uint8_t* bytes, int32_t size) {
    if (!bytes || size <= 0) return nullptr;
    delete index;
    index = new PakIndex();
    const uint8_t* data = bytes;
    uint32_t n = uint32_t(size);
    PakFilter* last = nullptr;
    RunFilters(filters, &data, &n, &last);
    PakParse(data, n, index);
    if (last) last->ReleaseOutput();
    return index;
}

PakIndex* Package::Open(const char* path) {
    if (!path || !*path) return nullptr;
    delete index;
    index = new PakIndex();
    PakRead(path, index, this);
    return index;
}

void Package::DeleteObject(PakIndex* object) {
    if (object == index) index = nullptr;
    delete object;
}

void Package::DeleteObject(PakFilter* object) {
    for (auto it = filters.begin(); it != filters.end(); ++it) {
        if (*it == object) {
            filters.erase(it);
            break;
        }
    }
    delete object;
}

// Copies the bytes into a new block and keeps entries, blocks, the map and the header counts in
// step; a member added past this method would be missing from one of them. Empty data is allowed,
// with bytes null or not, but both names must be given. Adding the same key again appends a second
// member and points the map at it.
bool Package::AddBytes(const std::string& memberName, const std::string& key, const uint8_t* bytes,
                       uint32_t size) {
    if (memberName.empty() || key.empty() || (!bytes && size)) return false;
    if (!index) index = new PakIndex();
    index->blocks.emplace_back(bytes, bytes + size);
    PakEntry e;
    e.key = PakNormalize(key);
    e.name = PakNormalize(memberName);
    e.size = e.storedSize = size;
    e.data = index->blocks.back().data();
    index->entries.push_back(e);
    index->header[0] += 1;
    index->header[1] += size;
    index->header[2] += size;
    index->byKey[e.key] = e;
    return true;
}

// Adds the file at source under the member name; nothing when it cannot be read.
static bool PakAddFile(Package* package, const std::string& memberName, const std::string& source) {
    if (memberName.empty() || source.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!PakFileRead(source, &bytes)) return false;
    return package->AddBytes(memberName, source, bytes.data(), uint32_t(bytes.size()));
}

// The member is stored under the bare file name and the full path becomes its key:
// "C:\Maps\One.map" gives the name "one.map" and the key "c:\maps\one.map". An unreadable file
// returns false but may leave a new, empty index behind.
bool Package::AddFile(const char* path) {
    if (!path || !*path) return false;
    std::string p(path);
    size_t cut = p.find_last_of("/\\");
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    if (!index) index = new PakIndex();
    return PakAddFile(this, name, p);
}

void Package::AddFiles(const char* const* paths, int count) {
    if (!paths) return;
    for (int i = 0; i < count; ++i)
        AddFile(paths[i]);
}

namespace {
bool Hidden(const std::string& path) {
    const int32_t bits = FileAttributesGet(path);
    return bits >= 0 && (bits & FILE_ATTR_HIDDEN);
}

// Adds the files of a scanned folder at dir under member names below member, and with flags
// bit 1 its subfolders' (hidden ones only with flags bit 0).
void AddFolder(Package* package, const FolderNode& node, const std::string& dir, const std::string& member,
               uint32_t flags) {
    for (const FileRecord& file : node.files) {
        const std::string full = NormalizeSeparators(dir + "/" + file.name, false);
        if (!(flags & 1) && Hidden(full)) continue;
        PakAddFile(package, member + "/" + file.name, full);
    }
    if (!(flags & 2)) return;
    for (const SubFolder& sub : node.folders) {
        const std::string full = NormalizeSeparators(dir + "/" + sub.name, false);
        if (!sub.node || (!(flags & 1) && Hidden(full))) continue;
        AddFolder(package, *sub.node, full, member + "/" + sub.name, flags);
    }
}
} // namespace

void Package::BuildFromFolder(const char* folder, uint32_t flags) {
    if (!folder || !*folder) return;
    std::string root = NormalizeSeparators(folder, false);
    // The trailing separator is dropped so that the last part of root is the folder's own name.
    // "C:\Game\Data\" gives the root "C:\Game\Data", the prefix "C:\Game\" and member names
    // starting with "Data/"; AddBytes lower-cases them later.
    if (root.size() > 1 && root.back() == '\\') root.pop_back();
    FolderNode tree;
    DirectoryScan(root, &tree);
    if (tree.files.empty() && tree.folders.empty()) return;
    size_t cut = root.find_last_of('\\');
    std::string prefix = cut == std::string::npos ? std::string() : root.substr(0, cut + 1);
    AddFolder(this, tree, root, root.substr(prefix.size()), flags);
}

bool Package::Save(const char* path) {
    if (!index) return false;
    return PakWrite(index, this, path);
}

int Package::Extract(const char* folder) {
    if (!index) return 0;
    return PakExtractAll(index, folder);
}

void Package::AddFilter(PakFilter* filter) {
    if (filter) filters.push_back(filter);
}

void Package::RemoveFilter() {
    if (filters.empty()) return;
    delete filters.back();
    filters.pop_back();
}

int Package::FilterCount() const {
    return int(filters.size());
}

Package* PackageCreate() {
    return new Package();
}

// ---------------------------------------------------------------------------------------------
// File access

bool PakFileRead(const std::string& path, std::vector<uint8_t>* out) {
    out->clear();
    std::FILE* f = plat::fs::Open(path, "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        out->insert(out->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

bool PakFileWrite(const std::string& path, const uint8_t* bytes, uint32_t size) {
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    const std::string temp = path + ".tmp";
    std::FILE* f = plat::fs::Open(temp, "wb");
    if (!f) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "cannot write %s", temp.c_str());
        return false;
    }
    bool ok = size == 0 || std::fwrite(bytes, 1, size, f) == size;
    // The close stands first in the expression so that it happens even when the write failed, and
    // a close that fails turns a good write into a failure. Only then is the temporary file
    // renamed or removed.
    ok = plat::fs::CloseSynced(f) && ok;
    if (ok) ok = plat::fs::Rename(temp, path);
    if (!ok) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "%s was not written; the old file is kept", path.c_str());
        plat::fs::Remove(temp);
    }
    return ok;
}
