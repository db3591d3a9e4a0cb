#pragma once
// The resource images of the file buttons that the editors of file-backed items share.

namespace fileButtonIcons
{
constexpr int settings = 15;
constexpr int load = 25;
constexpr int reload = 86;
} // namespace fileButtonIcons
