// The host's typed file: an identification, then tagged values. A reader checks the
// identification and every count and size against what the file holds before it allocates,
// so a truncated, foreign or crafted file fails to open or fails its reads; it never reads
// past its data. Writing lands in the file at Close, through a temporary file, so a failed
// write leaves the old file as it was.
#pragma once

#include <functional>
#include <vector>

#include "BaseContainer.h"

class HyperFile
{
public:
    static HyperFile* Alloc() { return new HyperFile(); }
    static void Free(HyperFile*& hf)
    {
        delete hf;
        hf = nullptr;
    }
    ~HyperFile();

    // Read: false when the file is missing, too large, not a host file or has another
    // identification. Write: false when the file lies outside the sandbox.
    Bool Open(Int32 ident, const Filename& filename, FILEOPEN mode, FILEDIALOG error_dialog);
    Bool Close();
    FILEERROR GetError() const { return error_; }
    void SetError(FILEERROR e) { error_ = e; }

    Bool WriteInt32(Int32 v);
    Bool ReadInt32(Int32* v);
    Bool WriteInt64(Int64 v);
    Bool ReadInt64(Int64* v);
    Bool WriteFloat(Float v);
    Bool ReadFloat(Float* v);
    Bool WriteFloat32(Float32 v);
    Bool ReadFloat32(Float32* v);
    Bool WriteBool(Bool v);
    Bool ReadBool(Bool* v);
    Bool WriteUChar(UChar v);
    Bool ReadUChar(UChar* v);
    Bool WriteString(const String& v);
    Bool ReadString(String* v);
    Bool WriteFilename(const Filename& v);
    Bool ReadFilename(Filename* v);
    Bool WriteVector(const Vector64& v);
    Bool ReadVector(Vector64* v);
    Bool WriteMatrix(const Matrix64& v);
    Bool ReadMatrix(Matrix64* v);
    Bool WriteTime(const BaseTime& v);
    Bool ReadTime(BaseTime* v);
    Bool WriteContainer(const BaseContainer& v);
    // False at the end of the data too. flush empties bc first.
    Bool ReadContainer(BaseContainer* bc, Bool flush);
    Bool WriteGeData(const GeData& v);
    Bool ReadGeData(GeData* v);
    Bool WriteMemory(const void* data, Int count);
    // *data is allocated by the host; free it with DeleteMem.
    Bool ReadMemory(void** data, Int* size);

    // Host internal: a file in memory, and the numbering of linked nodes while a document is
    // written or read (links to nodes outside it are written as none).
    void HostOpenWriteMemory();
    void HostOpenReadMemory(const std::vector<char>& bytes);
    const std::vector<char>& HostBytes() const { return bytes_; }
    std::function<Int32(const LinkTarget&)> linkIndexOf;
    std::function<LinkTarget(Int32)> linkTargetOf;
    // Reads of custom data nest; bounded so that a crafted file cannot exhaust the stack.
    static constexpr Int32 kMaxDepth = 64;

private:
    bool put(UChar tag, const void* data, size_t n);
    bool take(UChar tag, void* data, size_t n);
    bool takeTag(UChar tag);
    bool takeRaw(void* data, size_t n);
    bool takeSize(UInt64& size, UInt64 unit);
    bool putText(UChar tag, const std::string& s);
    bool takeText(UChar tag, std::string& s);
    bool writeGeDataBody(const GeData& v);
    bool readGeDataBody(GeData* v, Int32 depth);
    bool readCustomDataBody(GeData* v, Int32 type, Int32 depth);
    bool writeContainerBody(const BaseContainer& v);
    bool readContainerBody(BaseContainer* bc, Int32 depth);
    bool fail(FILEERROR e);

    std::vector<char> bytes_;
    size_t pos_ = 0;
    bool reading_ = false;
    bool writing_ = false;
    std::string path_;
    FILEERROR error_ = FILEERROR_NONE;
    Int32 outerDepth_ = 0;  // nesting of the custom data this file's bytes belong to
};

// Host internal: a memory block of whole elements read back into out; false when the block is
// missing or is no whole number of elements.
template <typename T>
bool HostReadArray(HyperFile& hf, std::vector<T>& out)
{
    void* mem = nullptr;
    Int size = 0;
    if (!hf.ReadMemory(&mem, &size))
        return false;
    const bool fits = size % Int(sizeof(T)) == 0;
    if (fits)
        out.assign(static_cast<T*>(mem), static_cast<T*>(mem) + size / Int(sizeof(T)));
    DeleteMem(mem);
    return fits;
}
