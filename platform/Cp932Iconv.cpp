/*
 * Builds the complete CP932 mapping by asking iconv about every single byte, every lead/trail byte
 * pair and every UTF-16 unit. Converter owns one iconv descriptor, and MapFromIconv uses one to
 * decode and one to encode. DecodeUnit and EncodeUnit turn the converter's output bytes into
 * 16-bit values, with kUnmapped standing for anything iconv rejects.
 */
#include "Cp932Iconv.h"

#include <iconv.h>

#include <stdexcept>

namespace {

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // iconv_open's own failure value.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
            throw std::runtime_error("iconv has no CP932 converter (glibc gconv modules missing)");
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one whole unit; returns the bytes written, or 0 when unmapped.
    std::size_t Convert(const char* in, std::size_t inLen, char* out, std::size_t outLen) {
        // Resets the descriptor's shift state, so each unit converts on its own, independent of
        // the one before.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in);
        char* op = out;
        std::size_t il = inLen;
        std::size_t ol = outLen;
        // Leftover input (il != 0) means only part of the unit converted, so it counts as
        // unmapped, just as an iconv error does.
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) {
            return 0;
        }
        return outLen - ol;
    }

  private:
    iconv_t cd_;
};

std::uint16_t DecodeUnit(Converter& decoder, const char* bytes, std::size_t len) {
    char out[4];
    // One BMP character in UTF-16LE is exactly 2 bytes, so any other count, such as a 4-byte
    // surrogate pair or nothing, is unmapped.
    if (decoder.Convert(bytes, len, out, sizeof out) != 2) {
        return Cp932Mapping::kUnmapped;
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) |
                                      (static_cast<unsigned char>(out[1]) << 8));
}

std::uint16_t EncodeUnit(Converter& encoder, std::uint16_t c) {
    // The input is little-endian UTF-16: low byte first.
    const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    char out[4];
    switch (encoder.Convert(in, 2, out, sizeof out)) {
        case 1:
            return static_cast<unsigned char>(out[0]);
        case 2:
            // A pair is packed as lead << 8 | trail, so bytes 0x82 0xA0 give 0x82A0.
            return static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                              static_cast<unsigned char>(out[1]));
        default:
            return Cp932Mapping::kUnmapped;
    }
}

}  // namespace

Cp932Mapping MapFromIconv() {
    Cp932Mapping m;
    Converter decoder("UTF-16LE", "CP932");
    Converter encoder("CP932", "UTF-16LE");
    for (unsigned b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        const bool lead = Cp932Mapping::IsLeadByte(b);
        // A lead byte alone never decodes; its characters live only in pair.
        m.single[b] = lead ? Cp932Mapping::kUnmapped : DecodeUnit(decoder, &in, 1);
        m.pair[b].fill(Cp932Mapping::kUnmapped);
        for (unsigned trail = 0; lead && trail < 256; ++trail) {
            if (Cp932Mapping::IsTrailByte(trail)) {
                const char in2[2] = {static_cast<char>(b), static_cast<char>(trail)};
                m.pair[b][trail] = DecodeUnit(decoder, in2, 2);
            }
        }
    }
    for (unsigned c = 0; c < 0x10000; ++c) {
        // Lone surrogates are not characters, so iconv is not asked about them.
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        m.encode[c] = surrogate ? Cp932Mapping::kUnmapped
                                : EncodeUnit(encoder, static_cast<std::uint16_t>(c));
    }
    return m;
}
