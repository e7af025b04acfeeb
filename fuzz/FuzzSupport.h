#pragma once

// Shared by the fuzz targets. A broken property aborts with its text, so that
// libFuzzer keeps the input as a crash artifact like any sanitizer report.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StringList.h"
#include "support/TempFolder.h"

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz_support {

inline std::string_view Bytes(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input read as UTF-16 little-endian units; an odd last byte is dropped.
inline std::u16string Utf16Units(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return units;
}

inline std::vector<std::u16string> Items(const TStringList& list) {
    std::vector<std::u16string> items;
    for (int i = 0; i < list.Count(); ++i) {
        items.push_back(list.Strings(i));
    }
    return items;
}

// A folder of this process's own for the files the code under test must open by
// name. It lives until the process exits; TMPDIR can put it on a memory file system.
class ScratchFolder {
  public:
    std::string File(const char* name) const { return (folder_ / name).string(); }

    // Replaces the file's content by the bytes.
    void Write(const std::string& file, std::string_view bytes) const {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        FUZZ_CHECK(out != nullptr);
        FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
        FUZZ_CHECK(std::fclose(out) == 0);
    }

  private:
    testing_support::TempFolder folder_{"nupika-fuzz"};
};

}  // namespace fuzz_support
