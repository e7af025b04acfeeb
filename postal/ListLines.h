#pragma once

// What the split and the address reader say alike of the national list's
// lines: the longest one taken, and the failures named with their line.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/Exceptions.h"

// Characters a line of the national list may have. Japan Post's longest have
// a few hundred; a longer line is refused before it is held whole, so that a
// file of junk without line breaks costs no more memory than a list.
#ifndef NUPIKA_LONGEST_LIST_LINE
#define NUPIKA_LONGEST_LIST_LINE 16384
#endif
inline constexpr std::size_t kLongestListLine = NUPIKA_LONGEST_LIST_LINE;

inline std::u16string LineTooLongMessage() {
    return u"行が長すぎます（" + Utf8ToWide(std::to_string(kLongestListLine)) +
           u" 文字を超えています）。全国一括データが正しいか確かめてください";
}

// A failure of the list's line `number` (from 1), named so for the user.
inline EStringListError OnListLine(std::size_t number, std::u16string_view failure) {
    return EStringListError(u"KEN_ALL.CSV の " + Utf8ToWide(std::to_string(number)) + u" 行目：" +
                            std::u16string(failure));
}
