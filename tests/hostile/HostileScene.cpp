/*
 * Takes a snapshot of everything outside a store's cache folder, so a test can see whether
 * anything there was written, changed or removed. Scene places a sibling folder with a file and a
 * folder beside the run folder. Outside walks the run folder, leaving out its cache, and the
 * sibling into one Tree. Describe gives each entry's kind, mode, size, time and content hash. A
 * test takes Outside before and after and hands both to Differences.
 */
#include "HostileScene.h"

#include <sys/stat.h>

#include <cstdint>

namespace hostile {

namespace fs = std::filesystem;

namespace {

// Each byte is xored in, then multiplied; the unsigned product wraps modulo 2^64, so any length of
// content folds into one number.
std::uint64_t Fnv1a(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

std::string Describe(const fs::path& path) {
    struct stat st {};
    // lstat, so a link is described as itself and its target is never read through it.
    if (::lstat(path.c_str(), &st) != 0) {
        return "unreadable";
    }
    // Only the permission, set-id and sticky bits, printed in decimal: mode 0644 reads "420".
    const std::string mode = std::to_string(st.st_mode & 07777);
    const std::string stamp =
        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISDIR(st.st_mode)) {
        return "folder " + mode;  // its entries speak for it; its time moves with them
    }
    if (S_ISLNK(st.st_mode)) {
        return "link " + mode + " " + stamp + " -> " + fs::read_symlink(path).string();
    }
    if (S_ISREG(st.st_mode)) {
        return "file " + mode + " " + std::to_string(st.st_size) + " " + stamp + " " +
               std::to_string(Fnv1a(testing_support::ReadFile(path)));
    }
    return "other " + std::to_string(st.st_mode);
}

// Adds the tree below base, links not followed, leaving out `skip` and all below it.
void AddTree(Tree& tree, const fs::path& base, const std::string& label, const fs::path& skip) {
    // The base goes in under the bare label, such as "run"; each entry below it goes in as
    // "run/<relative path>".
    tree[label] = Describe(base);
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator();
         ++it) {
        // The skipped folder is neither recorded nor entered. An empty skip matches no entry, so
        // the sibling is walked whole.
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        tree[label + "/" + fs::relative(it->path(), base).string()] = Describe(it->path());
    }
}

}  // namespace

// Removed and changed paths come first, in key order, then created ones. An empty result means the
// two trees match.
std::vector<std::string> Differences(const Tree& before, const Tree& after) {
    std::vector<std::string> differences;
    for (const auto& [path, was] : before) {
        const auto now = after.find(path);
        if (now == after.end()) {
            differences.push_back(path + ": removed (was " + was + ")");
        } else if (now->second != was) {
            differences.push_back(path + ": " + was + " became " + now->second);
        }
    }
    for (const auto& [path, is] : after) {
        if (!before.contains(path)) {
            differences.push_back(path + ": created (" + is + ")");
        }
    }
    return differences;
}

// run is declared before sibling, so it already exists when its root is read here. The sibling
// takes the run folder's full path plus "-outside", so it lies in the same parent folder.
Scene::Scene() : sibling(run.Root().string() + "-outside") {
    fs::create_directory(sibling);
    fs::create_directory(sibling / "folder");
    testing_support::WriteFile(sibling / "victim.dat", "not the store's\r\n");
    testing_support::WriteFile(sibling / "folder" / "keep.txt", "kept\r\n");
}

Scene::~Scene() {
    std::error_code ignored;
    fs::remove_all(sibling, ignored);
}

Tree Scene::Outside() const {
    Tree tree;
    AddTree(tree, run.Root(), "run", run.Cache());
    AddTree(tree, sibling, "sibling", {});
    return tree;
}

std::string Scene::Resolve(std::string text) const {
    static const std::string token = "@SIBLING@";
    const std::string name = sibling.filename().string();
    for (auto pos = text.find(token); pos != std::string::npos;
         pos = text.find(token, pos + name.size())) {
        text.replace(pos, token.size(), name);
    }
    return text;
}

}  // namespace hostile
