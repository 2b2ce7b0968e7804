// The files of a directory tree as data, for fault tests that compare what a run left with what
// was there before and what an undisturbed run writes.
//
//   const FileTree before = readTree(work);
//   ... the run ...
//   for (const auto& [name, bytes] : readTree(work)) ...  // names relative to `work`
#pragma once

#include <map>
#include <optional>
#include <string>

namespace korvel {

// Every regular file under a directory, by its path relative to it, with its bytes.
using FileTree = std::map<std::string, std::string>;

FileTree readTree(const std::string& root);

// A file's bytes, empty when it cannot be read.
std::string fileBytes(const std::string& path);

// Makes `to` a copy of the directory `from`, its empty directories included (`to` is replaced).
void copyTree(const std::string& from, const std::string& to);

// Where a file left by a run is neither as before nor as an undisturbed run leaves it: the first
// such file and what is wrong with it, or nothing when every file is one or the other. A file
// missing from a tree is taken as absent there.
std::optional<std::string> neitherBeforeNorAfter(const FileTree& before, const FileTree& after, const FileTree& now);

// The names whose bytes (or presence) differ between two trees.
std::string differences(const FileTree& a, const FileTree& b);

}  // namespace korvel
