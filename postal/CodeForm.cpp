#include "CodeForm.h"

namespace {

// The hyphens and dashes that people type between the two parts of a code.
bool IsHyphen(char16_t c) {
    switch (c) {
        case u'-':       // hyphen-minus
        case u'\u2010':  // hyphen
        case u'\u2011':  // non-breaking hyphen
        case u'\u2012':  // figure dash
        case u'\u2013':  // en dash
        case u'\u2212':  // minus sign
        case u'\u30FC':  // katakana prolonged sound mark, the usual slip on Japanese keyboards
        case u'\uFF0D':  // full-width hyphen-minus
        case u'\uFF70':  // half-width prolonged sound mark
            return true;
        default:
            return false;
    }
}

std::optional<char> Digit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return static_cast<char>(c);
    }
    if (c >= u'\uFF10' && c <= u'\uFF19') {
        return static_cast<char>(u'0' + (c - u'\uFF10'));
    }
    return std::nullopt;
}

bool IsLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

template <typename Predicate>
std::u16string_view Trimmed(std::u16string_view text, Predicate outside) {
    while (!text.empty() && outside(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && outside(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

std::optional<std::string> NormalizeCode(std::u16string_view written) {
    written = Trimmed(written, IsBlank);
    if (!written.empty() && written.front() == u'〒') {
        written = Trimmed(written.substr(1), IsBlank);
    }
    std::string code;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (code.size() == 3 && i == 3 && IsHyphen(written[i])) {
            continue;
        }
        const auto digit = Digit(written[i]);
        if (!digit || code.size() == 7) {
            return std::nullopt;
        }
        code.push_back(*digit);
    }
    if (code.size() != 7) {
        return std::nullopt;
    }
    return code;
}

std::optional<std::string> NormalizePastedCode(std::u16string_view pasted) {
    return NormalizeCode(Trimmed(pasted, [](char16_t c) { return IsBlank(c) || IsLineBreak(c); }));
}
