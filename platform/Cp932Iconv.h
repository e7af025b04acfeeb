#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Code page 932 as glibc's iconv maps it ("CP932", which carries Microsoft's
// table): what the built-in tables of AnsiString.cpp are generated from when
// the program is built, and what the tests hold them against.
struct Cp932Mapping {
    static constexpr std::uint16_t kUnmapped = 0xFFFF;

    std::array<std::uint16_t, 256> single{};  // kUnmapped for lead and unmapped bytes
    // [lead][trail]; kUnmapped wherever no character is
    std::vector<std::array<std::uint16_t, 256>> pair =
        std::vector<std::array<std::uint16_t, 256>>(256);
    // Per UTF-16 unit: the byte, (lead << 8 | trail), or kUnmapped
    std::vector<std::uint16_t> encode = std::vector<std::uint16_t>(0x10000);

    static bool IsLeadByte(unsigned b) {
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    }
    static bool IsTrailByte(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
};

// Asks iconv for every byte, byte pair and UTF-16 unit. Throws
// std::runtime_error when iconv has no CP932 converter.
Cp932Mapping MapFromIconv();
