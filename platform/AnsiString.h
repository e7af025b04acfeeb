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

// Whether a text met piece by piece is UTF-8 beyond plain ASCII: every
// sequence whole and in its shortest form, no surrogate, nothing beyond
// U+10FFFF, and at least one byte beyond ASCII. It stops looking at the first
// byte that cannot be UTF-8, so text in code page 932 costs only the bytes up
// to its first few beyond ASCII.
class Utf8Check {
  public:
    void Feed(std::string_view piece);
    bool Failed() const noexcept { return failed_; }
    // Once the whole text has been fed.
    bool Utf8BeyondAscii() const noexcept { return !failed_ && need_ == 0 && beyondAscii_; }

  private:
    int need_ = 0;  // continuation bytes still to come
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
    bool failed_ = false;
    bool beyondAscii_ = false;
};

// UTF-8 met piece by piece, appended to `out` in code page 932 as WideToAnsi
// of Utf8ToWide gives it: a sequence cut by the end of a piece waits for the
// next piece; Finish converts what is left at the end.
class Utf8ToAnsi {
  public:
    void Feed(std::string_view piece, AnsiString& out);
    void Finish(AnsiString& out);

  private:
    std::string pending_;
    std::u16string wide_;
};

// Writes a UTF-16 literal in the source as what it is: u"…".
inline AnsiString Ansi(std::u16string_view wide) {
    return WideToAnsi(wide);
}
