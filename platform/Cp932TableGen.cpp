// Writes the code page 932 tables that AnsiString.cpp compiles in, as C++
// source, from glibc's iconv. Run when the program is built, so that a start
// of the program spends nothing on them.
//
//   cp932_table_gen OUTPUT
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Cp932Iconv.h"

namespace {

constexpr std::uint16_t kUnmapped = Cp932Mapping::kUnmapped;

// "{ 0x.., 0x.., ... }", twelve values a line.
template <class Values>
void WriteValues(std::ostream& out, const Values& values) {
    out << "{";
    std::size_t i = 0;
    for (const auto value : values) {
        out << (i++ % 12 == 0 ? "\n    " : " ") << "0x" << std::hex << +value << std::dec << ",";
    }
    out << "\n}";
}

template <class Values>
void WriteArray(std::ostream& out, const std::string& declaration, const Values& values) {
    out << declaration << " = ";
    WriteValues(out, values);
    out << ";\n";
}

template <class Rows>
void WriteRows(std::ostream& out, const std::string& declaration, const Rows& rows) {
    out << declaration << " = {\n";
    for (const auto& row : rows) {
        WriteValues(out, row);
        out << ",\n";
    }
    out << "};\n";
}

bool Generate(const char* path) {
    const Cp932Mapping m = MapFromIconv();
    for (unsigned b = 0; b < 0x80; ++b) {
        if (m.single[b] != b) {
            std::fprintf(stderr, "cp932_table_gen: iconv's CP932 does not map ASCII to itself\n");
            return false;
        }
    }
    // Double-byte characters by lead byte, one row for each lead byte.
    std::vector<std::uint8_t> leadRow(256);
    std::vector<std::vector<std::uint16_t>> pairs;
    std::vector<std::vector<std::uint64_t>> pairExact;
    std::vector<std::uint8_t> singleExact(256);
    for (unsigned b = 0; b < 256; ++b) {
        const std::uint16_t single = m.single[b];
        singleExact[b] = single != kUnmapped && m.encode[single] == b;
        if (!Cp932Mapping::IsLeadByte(b)) {
            continue;
        }
        leadRow[b] = static_cast<std::uint8_t>(pairs.size() + 1);
        pairs.emplace_back(m.pair[b].begin(), m.pair[b].end());
        std::vector<std::uint64_t> exact(4);
        for (unsigned trail = 0; trail < 256; ++trail) {
            const std::uint16_t c = m.pair[b][trail];
            if (c != kUnmapped && m.encode[c] == (b << 8 | trail)) {
                exact[trail >> 6] |= std::uint64_t{1} << (trail & 63);
            }
        }
        pairExact.push_back(exact);
    }
    // The encoding by the unit's high byte: equal pages are written once, and
    // page 0 maps nothing.
    std::map<std::vector<std::uint16_t>, std::uint16_t> pageNumbers;
    std::vector<std::vector<std::uint16_t>> pages{std::vector<std::uint16_t>(256, kUnmapped)};
    pageNumbers[pages[0]] = 0;
    std::vector<std::uint16_t> pageOf(256);
    for (unsigned high = 0; high < 256; ++high) {
        std::vector<std::uint16_t> page(m.encode.begin() + high * 256,
                                        m.encode.begin() + high * 256 + 256);
        const auto [it, added] =
            pageNumbers.emplace(page, static_cast<std::uint16_t>(pages.size()));
        if (added) {
            pages.push_back(page);
        }
        pageOf[high] = it->second;
    }

    std::ofstream out(path, std::ios::trunc);
    out << "// Code page 932 as glibc's iconv maps it (\"CP932\", Microsoft's table), written\n"
           "// by cp932_table_gen when the program was built. Do not edit.\n"
           "namespace cp932_table {\n\n"
           "inline constexpr std::uint16_t kUnmapped = 0xFFFF;\n"
           "inline constexpr std::size_t kLeadRows = "
        << pairs.size() << ";\n\n// The character of each single byte.\n";
    WriteArray(out, "inline constexpr std::uint16_t kSingle[256]", m.single);
    out << "\n// 0 for a byte that is no lead byte, else 1 + its row of kPair.\n";
    WriteArray(out, "inline constexpr std::uint8_t kLeadRow[256]", leadRow);
    out << "\n// The character of each pair: [row of the lead byte][trail byte].\n";
    WriteRows(out, "inline constexpr std::uint16_t kPair[kLeadRows][256]", pairs);
    out << "\n// The code of each UTF-16 unit: kEncodePages[kEncodePage[unit >> 8]][unit & "
           "0xFF].\n";
    WriteArray(out, "inline constexpr std::uint16_t kEncodePage[256]", pageOf);
    WriteRows(
        out,
        "inline constexpr std::uint16_t kEncodePages[" + std::to_string(pages.size()) + "][256]",
        pages);
    out << "\n// Whether a single byte decodes and encodes back to itself.\n";
    WriteArray(out, "inline constexpr std::uint8_t kSingleExact[256]", singleExact);
    out << "\n// The same for pairs: [row of the lead byte][trail / 64], bit trail % 64.\n";
    WriteRows(out, "inline constexpr std::uint64_t kPairExact[kLeadRows][4]", pairExact);
    out << "\n}  // namespace cp932_table\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "cp932_table_gen: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp932_table_gen OUTPUT\n");
        return 2;
    }
    try {
        if (Generate(argv[1])) {
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cp932_table_gen: %s\n", e.what());
    }
    std::remove(argv[1]);
    return 1;
}
