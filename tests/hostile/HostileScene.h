#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace hostile {

// Every entry of a folder tree by relative path: its kind, mode and, for files
// and links, size, modification time and content hash or link target.
using Tree = std::map<std::string, std::string>;

// The paths that differ between two trees, each with what it was and is.
std::vector<std::string> Differences(const Tree& before, const Tree& after);

// A run folder and a sibling folder beside it that the store has no business
// with. The sibling holds a file and a folder that hostile names and links aim
// at, so that anything written, changed or removed there shows in Outside().
class Scene {
  public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    testing_support::RunFolder run;
    std::filesystem::path sibling;

    // The run folder without its cache folder (data/prefectures, whatever it
    // is), and the sibling folder.
    Tree Outside() const;

    // The text with every "@SIBLING@" replaced by the sibling folder's name, so
    // that a table can spell a path that leaves the cache folder for it.
    std::string Resolve(std::string text) const;
};

}  // namespace hostile
