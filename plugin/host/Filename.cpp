/*
 * Splits and joins paths purely as text, without touching the disk. The suffix methods build on
 * each other: GetSuffix looks only at the last part of the path, ClearSuffix cuts off what it
 * finds, and SetSuffix clears before it appends.
 */
#include "Filename.h"

Filename Filename::GetFile() const
{
    Int32 slash = -1;
    path_.FindLast(String("/"), &slash);
    return Filename(slash < 0 ? path_ : path_.SubStr(slash + 1, path_.GetLength()));
}

Filename Filename::GetDirectory() const
{
    // Without a slash there is no folder and the result is empty. A slash at position 0 is kept,
    // so "/a" gives "/" and "/a/b" gives "/a".
    Int32 slash = -1;
    if (!path_.FindLast(String("/"), &slash))
        return Filename();
    return Filename(slash == 0 ? String("/") : path_.SubStr(0, slash));
}

String Filename::GetSuffix() const
{
    const String file = GetFile().GetString();
    Int32 dot = -1;
    // A point in first place starts a hidden name, not a suffix, so ".profile" has none. Searching
    // only the last part keeps "v1.2/readme" from yielding one.
    if (!file.FindLast(String("."), &dot) || dot <= 0)
        return String();
    return file.SubStr(dot + 1, file.GetLength());
}

Bool Filename::CheckSuffix(const String& suffix) const
{
    return GetSuffix().ToLower() == suffix.ToLower();
}

void Filename::ClearSuffix()
{
    const String suffix = GetSuffix();
    // The extra 1 is the point: "a/b.txt" keeps 7 - 3 - 1 = 3 characters, "a/b".
    if (suffix.Content())
        path_ = path_.SubStr(0, path_.GetLength() - suffix.GetLength() - 1);
}

void Filename::SetSuffix(const String& suffix)
{
    ClearSuffix();
    if (suffix.Content())
        path_ += String(".") + suffix;
}

Filename Filename::operator+(const Filename& part) const
{
    // Both empty cases must leave before the first and last characters are read below.
    if (!path_.Content())
        return part;
    if (!part.path_.Content())
        return *this;
    const bool endsWithSlash = path_[path_.GetLength() - 1] == U'/';
    const bool startsWithSlash = part.path_[0] == U'/';
    if (endsWithSlash && startsWithSlash)
        return Filename(path_ + part.path_.SubStr(1, part.path_.GetLength()));
    if (endsWithSlash || startsWithSlash)
        return Filename(path_ + part.path_);
    return Filename(path_ + String("/") + part.path_);
}
