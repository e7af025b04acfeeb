#pragma once

#include <optional>
#include <string>
#include <string_view>

// How people write a postal code, shared by everything that reads one.

// Blanks that may stand around a written code: spaces, tabs, ideographic
// spaces.
bool IsBlank(char16_t c);

// The seven ASCII digits that a written postal code stands for. Blanks around
// it, a leading "〒", full-width digits and one hyphen after the third digit
// ("452-0961") are accepted; anything else is no code.
std::optional<std::string> NormalizeCode(std::u16string_view written);

// The same for a text taken whole from the clipboard, which may also carry
// line breaks around the code (a copied cell or line).
std::optional<std::string> NormalizePastedCode(std::u16string_view pasted);
