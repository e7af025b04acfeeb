#pragma once

#include <string>
#include <string_view>

// Text in the store's byte form: code page 932 (Shift_JIS with Microsoft's
// extensions), whatever the process locale says. The GUI and the string lists
// hold UTF-16; every crossing goes through the two conversions below.
using AnsiString = std::string;

// Decodes code page 932 bytes. Never fails: a byte or byte pair that the code
// page does not map becomes U+FFFD and decoding goes on with the next byte.
std::u16string AnsiToWide(std::string_view ansi);

// Encodes UTF-16 to code page 932. A character the code page cannot hold
// (including a surrogate pair or a lone surrogate) becomes one "?".
AnsiString WideToAnsi(std::u16string_view wide);

// The same conversions into a caller's buffer, reusing its capacity; used on
// hot paths that convert one field after another.
void AnsiToWideInto(std::string_view ansi, std::u16string& out);
void WideToAnsiInto(std::u16string_view wide, AnsiString& out);
// Appends the encoded text to what `out` holds already.
void AppendWideAsAnsi(std::u16string_view wide, AnsiString& out);

// Bytes of the character at text[i], as decoding cuts them: two for a lead
// byte followed by a trail byte, else one.
std::size_t AnsiCharacterLength(std::string_view text, std::size_t i);

// Whether decoding the bytes and encoding the text again gives the very same
// bytes: every character maps, and to the one form the encoder writes for it.
// Bytes that do not map, lead bytes without their trail byte, and the
// characters that have two forms in the code page (such as the NEC-selected
// IBM extensions, whose second form the encoder writes) all fail. Text that
// passes can be kept, cut and joined as bytes instead of as UTF-16.
bool RoundTripsUnchanged(std::string_view ansi);

// Replaces every occurrence of `from` in `text` by `to`, from left to right,
// without overlap, never looking at inserted text again; an occurrence must
// start at a character, never inside a double-byte one. On text that round
// trips unchanged this is the same replacement made on the decoded text and
// encoded again.
void ReplaceAllAnsi(AnsiString& text, std::string_view from, std::string_view to);

// Byte-wise order of ANSI texts: unsigned bytes, first difference decides,
// a prefix orders first. No folding of any kind.
int CompareAnsi(std::string_view a, std::string_view b) noexcept;

// UTF-8 helpers for file names and standard error, which are UTF-8 here.
std::string WideToUtf8(std::u16string_view wide);
void AppendWideAsUtf8(std::u16string_view wide, std::string& out);
std::u16string Utf8ToWide(std::string_view utf8);

// Writes a UTF-16 literal in the source as what it is: u"…".
inline AnsiString Ansi(std::u16string_view wide) {
    return WideToAnsi(wide);
}
