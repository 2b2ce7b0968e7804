/*
 * Takes directory trees into memory as sorted maps from relative path to bytes, and compares such
 * maps. A test reads a tree before a run and again after it, then asks what changed. The
 * comparisons work on the maps alone and do not go back to the disk. Both gather names from the
 * trees they are given, so a file that exists in just one of them is still looked at.
 */
#include "support/file_tree.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace korvel {

namespace fs = std::filesystem;

FileTree readTree(const std::string& root) {
    FileTree files;
    // A missing root gives the same empty tree as an empty directory; the iterator would throw on
    // it.
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Directories are passed over, so two trees that differ only in empty directories compare
        // as equal.
        if (!entry.is_regular_file()) continue;
        files[fs::relative(entry.path(), root).string()] = fileBytes(entry.path().string());
    }
    return files;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void copyTree(const std::string& from, const std::string& to) {
    // Without this, files found only in the old `to` would survive, and the copy would fail on a
    // file that exists already.
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

namespace {
const std::string* find(const FileTree& tree, const std::string& name) {
    const auto found = tree.find(name);
    return found == tree.end() ? nullptr : &found->second;
}

std::string describe(const std::string* bytes) {
    return bytes == nullptr ? "absent" : std::to_string(bytes->size()) + " bytes";
}
}  // namespace

std::optional<std::string> neitherBeforeNorAfter(const FileTree& before, const FileTree& after, const FileTree& now) {
    std::set<std::string> names;
    for (const FileTree* tree : {&before, &after, &now}) {
        for (const auto& [name, bytes] : *tree) names.insert(name);
    }
    for (const std::string& name : names) {
        const std::string* was = find(before, name);
        const std::string* becomes = find(after, name);
        const std::string* is = find(now, name);
        // Absent equals absent, but an absent file and an empty one differ.
        const auto same = [](const std::string* a, const std::string* b) {
            return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
        };
        if (!same(is, was) && !same(is, becomes)) {
            return name + " is " + describe(is) + ", neither as before (" + describe(was) + ") nor as after (" +
                   describe(becomes) + ")";
        }
    }
    return std::nullopt;
}

std::string differences(const FileTree& a, const FileTree& b) {
    std::set<std::string> names;
    for (const FileTree* tree : {&a, &b}) {
        for (const auto& [name, bytes] : *tree) {
            const std::string* inA = find(a, name);
            const std::string* inB = find(b, name);
            if (inA == nullptr || inB == nullptr || *inA != *inB) names.insert(name);
        }
    }
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : " ") + name;
    return listed;
}

}  // namespace korvel
