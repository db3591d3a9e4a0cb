// Texts cut to the room they are drawn in, for the host's dialogs and the plug-in's own drawing:
// a cut ends after a whole word, or a whole character where no word fits, and shows it was cut
// with an ellipsis. Widths come from whoever draws (a user area, a clip map).
#pragma once

#include <functional>
#include <string>

#include "c4d.h"

using TextWidth = std::function<Int32(const std::string&)>;

// The text when it is no wider than the width, else its words that fit (the text up to a
// blank, blanks before the cut dropped) followed by "…"; "…" alone when no word fits, and
// nothing when even that does not. Words are never split, so no UTF-8 sequence is either.
std::string textCutAtWord(const std::string& text, Int32 width, const TextWidth& widthOf);

// As textCutAtWord, but where no whole word fits, the whole characters that fit before the
// ellipsis: a single long name keeps its beginning.
std::string textCutToFit(const std::string& text, Int32 width, const TextWidth& widthOf);
