#pragma once
// Helpers of the application tests.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "explorer/ExplorerTree.h"

namespace apptest {

// Writes a zip archive with the given members (name, content), through Python's zipfile.
void WriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& members);
// A language archive holding a string table with text 130 = title, and any further members.
void WriteLanguageArchive(const std::filesystem::path& path, const std::string& title,
                          std::vector<std::pair<std::string, std::string>> members = {});
// The program folder the tests run from (build/bin), ending in "/".
std::wstring ProgramFolder();
// The texts of the parent's children in the tree, in order (a null parent: the top level).
std::vector<std::wstring> ChildTexts(const ExplorerTree& tree, TreeItem parent);
// The item reached from the top level through the texts of the path ("a/b/c"; of items with
// the same text the last); null when a part is missing.
TreeItem ItemAtPath(const ExplorerTree& tree, const std::wstring& path);

}  // namespace apptest
