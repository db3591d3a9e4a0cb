/*
 * Builds and reads a typed binary stream held wholly in memory: Open for reading loads the file at
 * once, and writing reaches the disk only in Close. A value goes in as a one-byte tag and its
 * bytes and comes out only if the reader asks for the same tag, so reads must follow the order and
 * types of the writes. Containers and GeData recurse through untagged bodies, in which a type
 * number precedes each value. The first error sticks and refuses later reads and tagged writes
 * until the file is opened again.
 */
#include "HyperFile.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "HostFiles.h"
#include "HostState.h"

namespace {

// A file on disk starts with these 4 bytes and the 4 bytes of its ident; memory files carry
// neither.
constexpr char kMagic[4] = {'Z', 'H', 'F', '1'};
// Files larger than this are not host files of ours.
constexpr UInt64 kMaxFileBytes = UInt64(1) << 30;

// The numbers are stored in the files, so a new tag belongs at the end: one put in between would
// renumber those after it and make existing files unreadable.
enum : UChar {
    TAG_INT32 = 1,
    TAG_INT64,
    TAG_FLOAT,
    TAG_BOOL,
    TAG_STRING,
    TAG_FILENAME,
    TAG_VECTOR,
    TAG_MATRIX,
    TAG_TIME,
    TAG_CONTAINER,
    TAG_GEDATA,
    TAG_MEMORY,
    TAG_UCHAR,
    TAG_FLOAT32,
};

} // namespace

HyperFile::~HyperFile()
{
    // A file still open for writing is saved here, but the result is lost; a caller that needs it
    // calls Close itself.
    if (writing_)
        Close();
}

bool HyperFile::fail(FILEERROR e)
{
    // Later errors mostly follow from the first, so only the first is kept. The false result lets
    // callers fail and return in one statement.
    if (error_ == FILEERROR_NONE)
        error_ = e;
    return false;
}

void HyperFile::HostOpenWriteMemory()
{
    bytes_.clear();
    pos_ = 0;
    writing_ = true;
    reading_ = false;
    // The empty path marks a memory file, which Close drops without writing to disk.
    path_.clear();
    error_ = FILEERROR_NONE;
}

void HyperFile::HostOpenReadMemory(const std::vector<char>& bytes)
{
    // The bytes are copied, so the caller's vector may go away while the reading goes on.
    bytes_ = bytes;
    pos_ = 0;
    reading_ = true;
    writing_ = false;
    path_.clear();
    error_ = FILEERROR_NONE;
}

Bool HyperFile::Open(Int32 ident, const Filename& filename, FILEOPEN mode, FILEDIALOG error_dialog)
{
    // A file still being written is saved before its buffer is used again.
    Close();
    error_ = FILEERROR_NONE;
    const std::string path = filename.GetString().GetStdString();
    if (mode == FILEOPEN_WRITE)
    {
        if (!HostFiles::writeAllowed(filename, "Writing"))
            return fail(FILEERROR_OPEN);
        // This clears the path, so path_ can only be set after it.
        HostOpenWriteMemory();
        path_ = path;
        bytes_.insert(bytes_.end(), kMagic, kMagic + 4);
        const UInt32 id = UInt32(ident);
        const char* p = reinterpret_cast<const char*>(&id);
        bytes_.insert(bytes_.end(), p, p + 4);
        return true;
    }
    if (mode != FILEOPEN_READ)
        return fail(FILEERROR_INVALID);
    // Opened at its end, so that tellg gives the size before anything is allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return fail(FILEERROR_OPEN);
    const std::streamoff size = in.tellg();
    if (size < 0 || UInt64(size) > kMaxFileBytes)
        return fail(FILEERROR_OUTOFMEMORY);
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(bytes.data(), size))
        return fail(FILEERROR_READ);
    // Below 8 bytes the header is incomplete: a 7-byte file is refused before its ident would be
    // read past the end.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return fail(FILEERROR_WRONG_VALUE);
    UInt32 id = 0;
    std::memcpy(&id, bytes.data() + 4, 4);
    if (Int32(id) != ident)
        return fail(FILEERROR_WRONG_VALUE);
    HostOpenReadMemory(bytes);
    // Reading starts behind the header, 4 bytes of magic and 4 of ident.
    pos_ = 8;
    return true;
}

// Writes the collected bytes if the file has a path, then resets everything but the error, which
// can still be asked for afterwards. A second call finds no path and returns true.
Bool HyperFile::Close()
{
    bool ok = true;
    if (writing_ && !path_.empty())
    {
        // After any earlier error nothing is written, so a half-built stream does not replace the
        // file at the path.
        ok = error_ == FILEERROR_NONE && HostFiles::writeFileAtomically(Filename(String(path_)), bytes_);
        if (!ok)
            fail(FILEERROR_WRITE);
    }
    writing_ = reading_ = false;
    path_.clear();
    bytes_.clear();
    pos_ = 0;
    return ok;
}

// Appends the tag and n bytes of payload. With n 0 it writes the tag alone, which is how
// containers, and GeData values, begin before their body is appended directly.
bool HyperFile::put(UChar tag, const void* data, size_t n)
{
    if (!writing_ || error_ != FILEERROR_NONE)
        return fail(FILEERROR_WRITE);
    bytes_.push_back(char(tag));
    const char* p = static_cast<const char*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return true;
}

bool HyperFile::takeRaw(void* data, size_t n)
{
    if (!reading_ || error_ != FILEERROR_NONE)
        return fail(FILEERROR_READ);
    // pos_ never passes the end, so the subtraction cannot wrap. With 10 bytes and pos_ at 8, a
    // read of 4 finds 2 left and fails, where pos_ + n could overflow for a huge n.
    if (n > bytes_.size() - pos_)
    {
        pos_ = bytes_.size();
        return fail(FILEERROR_READ);
    }
    if (n > 0)
        std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

// A wrong tag has already been consumed, but the error it sets refuses further reads, so nobody
// goes on from the shifted position.
bool HyperFile::takeTag(UChar tag)
{
    UChar t = 0;
    if (!takeRaw(&t, 1))
        return false;
    if (t != tag)
        return fail(FILEERROR_WRONG_VALUE);
    return true;
}

bool HyperFile::take(UChar tag, void* data, size_t n)
{
    return takeTag(tag) && takeRaw(data, n);
}

// A count of units that must fit into the bytes left.
bool HyperFile::takeSize(UInt64& size, UInt64 unit)
{
    if (!takeRaw(&size, 8))
        return false;
    const UInt64 left = bytes_.size() - pos_;
    // Dividing avoids the overflow that size * unit could have. With 20 bytes left and a unit of
    // 8, 20 / 8 gives 2, so a count of 3 is refused before any loop or allocation relies on it.
    if (unit != 0 && size > left / unit)
        return fail(FILEERROR_READ);
    return true;
}

// Numbers are stored in the machine's own byte order and at a fixed width. The width is part of
// the type: an Int32 cannot be read back as an Int64, since the tags differ.
Bool HyperFile::WriteInt32(Int32 v) { return put(TAG_INT32, &v, 4); }
Bool HyperFile::ReadInt32(Int32* v) { return take(TAG_INT32, v, 4); }
Bool HyperFile::WriteInt64(Int64 v) { return put(TAG_INT64, &v, 8); }
Bool HyperFile::ReadInt64(Int64* v) { return take(TAG_INT64, v, 8); }
Bool HyperFile::WriteFloat(Float v) { return put(TAG_FLOAT, &v, 8); }
Bool HyperFile::ReadFloat(Float* v) { return take(TAG_FLOAT, v, 8); }
Bool HyperFile::WriteFloat32(Float32 v) { return put(TAG_FLOAT32, &v, 4); }
Bool HyperFile::ReadFloat32(Float32* v) { return take(TAG_FLOAT32, v, 4); }
Bool HyperFile::WriteUChar(UChar v) { return put(TAG_UCHAR, &v, 1); }
Bool HyperFile::ReadUChar(UChar* v) { return take(TAG_UCHAR, v, 1); }

Bool HyperFile::WriteBool(Bool v)
{
    const UChar b = v ? 1 : 0;
    return put(TAG_BOOL, &b, 1);
}

Bool HyperFile::ReadBool(Bool* v)
{
    UChar b = 0;
    if (!take(TAG_BOOL, &b, 1))
        return false;
    *v = b != 0;
    return true;
}

// Stores the tag, the length in bytes as 8 bytes, then the text without a terminator: "abc" takes
// 1 + 8 + 3 = 12 bytes.
bool HyperFile::putText(UChar tag, const std::string& s)
{
    const UInt64 n = s.size();
    if (!put(tag, &n, 8))
        return false;
    // Appended directly, since a second put would set another tag between length and text.
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return true;
}

bool HyperFile::takeText(UChar tag, std::string& s)
{
    UInt64 n = 0;
    if (!takeTag(tag) || !takeSize(n, 1))
        return false;
    // takeSize has checked that n bytes are left. The explicit length also keeps zero bytes within
    // the text.
    s.assign(bytes_.data() + pos_, size_t(n));
    pos_ += size_t(n);
    return true;
}

Bool HyperFile::WriteString(const String& v)
{
    return putText(TAG_STRING, v.GetStdString());
}

Bool HyperFile::ReadString(String* v)
{
    std::string s;
    if (!takeText(TAG_STRING, s))
        return false;
    *v = String(s);
    return true;
}

Bool HyperFile::WriteFilename(const Filename& v)
{
    return putText(TAG_FILENAME, v.GetString().GetStdString());
}

Bool HyperFile::ReadFilename(Filename* v)
{
    std::string s;
    if (!takeText(TAG_FILENAME, s))
        return false;
    *v = Filename(String(s));
    return true;
}

Bool HyperFile::WriteVector(const Vector64& v)
{
    const Float f[3] = {v.x, v.y, v.z};
    return put(TAG_VECTOR, f, sizeof f);
}

Bool HyperFile::ReadVector(Vector64* v)
{
    Float f[3];
    if (!take(TAG_VECTOR, f, sizeof f))
        return false;
    *v = Vector64(f[0], f[1], f[2]);
    return true;
}

Bool HyperFile::WriteMatrix(const Matrix64& m)
{
    // Offset first, then the three axes; ReadMatrix and the GeData matrix case rely on this order.
    const Float f[12] = {m.off.x, m.off.y, m.off.z, m.v1.x, m.v1.y, m.v1.z, m.v2.x, m.v2.y, m.v2.z, m.v3.x, m.v3.y, m.v3.z};
    return put(TAG_MATRIX, f, sizeof f);
}

Bool HyperFile::ReadMatrix(Matrix64* m)
{
    Float f[12];
    if (!take(TAG_MATRIX, f, sizeof f))
        return false;
    *m = Matrix64(Vector64(f[0], f[1], f[2]), Vector64(f[3], f[4], f[5]), Vector64(f[6], f[7], f[8]), Vector64(f[9], f[10], f[11]));
    return true;
}

Bool HyperFile::WriteTime(const BaseTime& v)
{
    // The fraction is kept as its two parts, so no division rounds the time.
    const Float f[2] = {v.GetNumerator(), v.GetDenominator()};
    return put(TAG_TIME, f, sizeof f);
}

Bool HyperFile::ReadTime(BaseTime* v)
{
    Float f[2];
    if (!take(TAG_TIME, f, sizeof f))
        return false;
    *v = BaseTime(f[0], f[1]);
    return true;
}

Bool HyperFile::WriteMemory(const void* data, Int count)
{
    // Null data is accepted only with a count of 0.
    if (count < 0 || (count > 0 && data == nullptr))
        return fail(FILEERROR_WRONG_VALUE);
    const UInt64 n = UInt64(count);
    if (!put(TAG_MEMORY, &n, 8))
        return false;
    const char* p = static_cast<const char*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
    return true;
}

// Hands the caller a block from malloc, which the caller then owns. On failure neither output is
// touched.
Bool HyperFile::ReadMemory(void** data, Int* size)
{
    UInt64 n = 0;
    if (data == nullptr || !takeTag(TAG_MEMORY) || !takeSize(n, 1))
        return false;
    // malloc(0) may return null, which would look like a lack of memory, so an empty block still
    // gets one byte.
    void* mem = std::malloc(n == 0 ? 1 : size_t(n));
    if (mem == nullptr)
        return fail(FILEERROR_OUTOFMEMORY);
    std::memcpy(mem, bytes_.data() + pos_, size_t(n));
    pos_ += size_t(n);
    *data = mem;
    if (size)
        *size = Int(n);
    return true;
}

// Writes id, entry count, then key and value for each entry, without a tag. A container with one
// Int32 entry takes 4 + 8 + 4 + 4 + 4 = 24 bytes. It checks no state itself: the public writers go
// through put first.
bool HyperFile::writeContainerBody(const BaseContainer& v)
{
    const Int32 id = v.GetId();
    const UInt64 count = UInt64(v.GetDataCount());
    const char* p = reinterpret_cast<const char*>(&id);
    bytes_.insert(bytes_.end(), p, p + 4);
    p = reinterpret_cast<const char*>(&count);
    bytes_.insert(bytes_.end(), p, p + 8);
    for (Int32 i = 0; i < v.GetDataCount(); ++i)
    {
        const Int32 key = v.GetIndexId(i);
        p = reinterpret_cast<const char*>(&key);
        bytes_.insert(bytes_.end(), p, p + 4);
        if (!writeGeDataBody(*v.GetIndexData(i)))
            return false;
    }
    return true;
}

bool HyperFile::readContainerBody(BaseContainer* bc, Int32 depth)
{
    // Bounds the recursion, which a file's content would otherwise drive as deep as it likes.
    // Container and value each count a level: an outer container is at 0, its values at 1, a
    // container among them at 2. outerDepth_ adds the levels around a custom type's own file.
    if (depth + outerDepth_ > kMaxDepth)
        return fail(FILEERROR_WRONG_VALUE);
    Int32 id = 0;
    UInt64 count = 0;
    // An entry takes at least its key and its type: 8 bytes.
    if (!takeRaw(&id, 4) || !takeSize(count, 8))
        return false;
    bc->SetId(id);
    for (UInt64 i = 0; i < count; ++i)
    {
        Int32 key = 0;
        GeData d;
        if (!takeRaw(&key, 4) || !readGeDataBody(&d, depth + 1))
            return false;
        bc->InsData(key, d);
    }
    return true;
}

Bool HyperFile::WriteContainer(const BaseContainer& v)
{
    // The empty put also checks that the file is open for writing and free of errors, which the
    // body does not.
    return put(TAG_CONTAINER, nullptr, 0) && writeContainerBody(v);
}

Bool HyperFile::ReadContainer(BaseContainer* bc, Bool flush)
{
    if (bc == nullptr || !takeTag(TAG_CONTAINER))
        return false;
    // Read into a local first, so a failure halfway leaves the caller's container as it was.
    BaseContainer read;
    if (!readContainerBody(&read, 0))
        return false;
    if (flush)
        *bc = read;
    else
        bc->MergeContainer(read);
    return true;
}

// Writes the type number and then the bytes that readGeDataBody expects for that type; the two
// switches must change together.
bool HyperFile::writeGeDataBody(const GeData& v)
{
    const Int32 type = v.GetType();
    const char* p = reinterpret_cast<const char*>(&type);
    bytes_.insert(bytes_.end(), p, p + 4);
    const auto raw = [this](const void* data, size_t n) {
        const char* q = static_cast<const char*>(data);
        bytes_.insert(bytes_.end(), q, q + n);
    };
    const auto text = [&raw](const std::string& s) {
        const UInt64 n = s.size();
        raw(&n, 8);
        raw(s.data(), s.size());
    };
    switch (type)
    {
    case GeData::DA_NIL_ID: return true;
    case GeData::DA_VOID_ID:
    {
        // Widened to 8 bytes, so the size in the stream does not depend on the pointer size.
        const Int64 v64 = Int64(reinterpret_cast<intptr_t>(v.GetVoid()));
        raw(&v64, 8);
        return true;
    }
    case GeData::DA_LONG_ID:
    {
        const Int32 i = v.GetInt32();
        raw(&i, 4);
        return true;
    }
    case GeData::DA_LLONG_ID:
    {
        const Int64 i = v.GetInt64();
        raw(&i, 8);
        return true;
    }
    case GeData::DA_REAL_ID:
    {
        const Float f = v.GetFloat();
        raw(&f, 8);
        return true;
    }
    case GeData::DA_TIME_ID:
    {
        const Float f[2] = {v.GetTime().GetNumerator(), v.GetTime().GetDenominator()};
        raw(f, sizeof f);
        return true;
    }
    case GeData::DA_VECTOR_ID:
    {
        const Vector64 x = v.GetVector();
        const Float f[3] = {x.x, x.y, x.z};
        raw(f, sizeof f);
        return true;
    }
    case GeData::DA_MATRIX_ID:
    {
        const Matrix64 m = v.GetMatrix();
        const Float f[12] = {m.off.x, m.off.y, m.off.z, m.v1.x, m.v1.y, m.v1.z, m.v2.x, m.v2.y, m.v2.z, m.v3.x, m.v3.y, m.v3.z};
        raw(f, sizeof f);
        return true;
    }
    case GeData::DA_STRING_ID: text(v.GetString().GetStdString()); return true;
    case GeData::DA_FILENAME_ID: text(v.GetFilename().GetString().GetStdString()); return true;
    case GeData::DA_CONTAINER_ID: return writeContainerBody(*v.GetContainer());
    case GeData::DA_ALIASLINK_ID:
    {
        // A link is stored as the index the linkIndexOf hook gives its target, or as -1 when no
        // hook is set.
        const Int32 index = linkIndexOf ? linkIndexOf(v.GetBaseLink()->GetTarget()) : -1;
        raw(&index, 4);
        return true;
    }
    default:
    {
        // Custom data: its size first, so that a reader without the type skips it.
        const CustomDataType* d = v.GetCustomDataType(type);
        // The type writes into a file of its own, because its size must be known before its bytes
        // go out. That file gets the link hook too, so links inside custom data are numbered in
        // the same way. Without a type object it stays empty and the size is 0.
        HyperFile inner;
        inner.HostOpenWriteMemory();
        inner.linkIndexOf = linkIndexOf;
        if (d != nullptr && !d->Write(&inner))
            return fail(FILEERROR_WRITE);
        const UInt64 n = inner.bytes_.size();
        raw(&n, 8);
        raw(inner.bytes_.data(), inner.bytes_.size());
        return true;
    }
    }
}

bool HyperFile::readGeDataBody(GeData* v, Int32 depth)
{
    if (depth + outerDepth_ > kMaxDepth)
        return fail(FILEERROR_WRONG_VALUE);
    Int32 type = 0;
    if (!takeRaw(&type, 4))
        return false;
    // A value of fixed size, read whole before it is handed on.
    const auto fixed = [this](auto value, auto set) {
        // value is a copy whose type sets how many bytes are taken: Floats3 takes 24. The setter
        // runs only after a full read, so a cut-off value leaves v alone.
        if (!takeRaw(&value, sizeof value))
            return false;
        set(value);
        return true;
    };
    using Floats2 = std::array<Float, 2>;
    using Floats3 = std::array<Float, 3>;
    using Floats12 = std::array<Float, 12>;
    switch (type)
    {
    case GeData::DA_NIL_ID: *v = GeData(); return true;
    case GeData::DA_VOID_ID: return fixed(Int64(0), [v](Int64 p) { v->SetVoid(reinterpret_cast<void*>(intptr_t(p))); });
    case GeData::DA_LONG_ID: return fixed(Int32(0), [v](Int32 i) { *v = GeData(i); });
    case GeData::DA_LLONG_ID: return fixed(Int64(0), [v](Int64 i) { *v = GeData(i); });
    case GeData::DA_REAL_ID: return fixed(Float(0), [v](Float f) { *v = GeData(f); });
    case GeData::DA_TIME_ID: return fixed(Floats2 {}, [v](const Floats2& f) { *v = GeData(BaseTime(f[0], f[1])); });
    case GeData::DA_VECTOR_ID: return fixed(Floats3 {}, [v](const Floats3& f) { *v = GeData(Vector64(f[0], f[1], f[2])); });
    case GeData::DA_MATRIX_ID:
        return fixed(Floats12 {}, [v](const Floats12& f) {
            *v = GeData(Matrix64(Vector64(f[0], f[1], f[2]), Vector64(f[3], f[4], f[5]), Vector64(f[6], f[7], f[8]), Vector64(f[9], f[10], f[11])));
        });
    case GeData::DA_STRING_ID:
    case GeData::DA_FILENAME_ID:
    {
        UInt64 n = 0;
        if (!takeSize(n, 1))
            return false;
        const std::string s(bytes_.data() + pos_, size_t(n));
        pos_ += size_t(n);
        *v = type == GeData::DA_STRING_ID ? GeData(String(s)) : GeData(Filename(String(s)));
        return true;
    }
    case GeData::DA_CONTAINER_ID:
    {
        BaseContainer bc;
        if (!readContainerBody(&bc, depth + 1))
            return false;
        *v = GeData(bc);
        return true;
    }
    case GeData::DA_ALIASLINK_ID:
        return fixed(Int32(-1), [this, v](Int32 index) {
            BaseLink link;
            // A negative index, or no linkTargetOf hook, gives a link without a target rather than
            // an error.
            if (index >= 0 && linkTargetOf)
                link.SetTarget(linkTargetOf(index));
            *v = GeData(link);
        });
    default: return readCustomDataBody(v, type, depth);
    }
}

// A custom data type's value: its own bytes, read by the type's class from a file of their own
// that knows how deep it lies.
bool HyperFile::readCustomDataBody(GeData* v, Int32 type, Int32 depth)
{
    UInt64 n = 0;
    // Types below 1000 that the switch does not handle carry no size that could be skipped, so
    // reading cannot go on. For the others takeSize has set its own error.
    if (type < 1000 || !takeSize(n, 1))
        return type < 1000 ? fail(FILEERROR_UNKNOWN_VALUE) : false;
    const std::vector<char> payload(bytes_.begin() + std::ptrdiff_t(pos_), bytes_.begin() + std::ptrdiff_t(pos_ + size_t(n)));
    // Moved past the whole payload before the type reads it, so the next value is found however
    // many bytes the type takes.
    pos_ += size_t(n);
    *v = GeData(type, DEFAULTVALUE);
    CustomDataType* d = v->GetCustomDataType(type);
    if (d == nullptr)
        return true;  // a type nobody registered reads as nothing
    HyperFile inner;
    inner.HostOpenReadMemory(payload);
    inner.linkTargetOf = linkTargetOf;
    // Carries the depth into the inner file, whose own count starts at 0 again. A custom value at
    // depth 1 of an outermost file gives 0 + 1 + 1 = 2, so nesting through custom types meets the
    // same limit.
    inner.outerDepth_ = outerDepth_ + depth + 1;
    if (!d->Read(&inner))
        return fail(FILEERROR_WRONG_VALUE);
    return true;
}

Bool HyperFile::WriteGeData(const GeData& v)
{
    return put(TAG_GEDATA, nullptr, 0) && writeGeDataBody(v);
}

Bool HyperFile::ReadGeData(GeData* v)
{
    if (v == nullptr || !takeTag(TAG_GEDATA))
        return false;
    // As in ReadContainer, the caller's value changes only once the whole value has been read.
    GeData d;
    if (!readGeDataBody(&d, 0))
        return false;
    *v = d;
    return true;
}
