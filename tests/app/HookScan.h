#pragma once
// The hook setters and frame roles of the layers below the application, found by reading
// their headers, and what of them a program's report of its start-up hooks leaves out.
//
// A hook setter is a function at namespace scope or a static member function named Set...
// (or Prefix_Set...), declared on one line and defined elsewhere, whose one parameter is a
// callable (std::function, a function pointer, or an alias of either) or a pointer. A frame
// role is a class deriving from BVFrameRole. The application shell (app/ but for the test
// engine app/ate/), tests, fuzz targets, benchmarks and tools are not read.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/StartupHooks.h"

namespace hookscan {

struct Found {
    std::string name;  // Scope::SetName, or the role's class
    std::string file;  // relative to the tree
};

inline bool ReadHeaders(const std::filesystem::path& root,
                        std::vector<std::pair<std::string, std::vector<std::string>>>& out) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = std::filesystem::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            const std::string top = rel.substr(0, rel.find('/'));
            const bool shell = rel == "app/ui" || rel == "app/main";
            if (top == "tests" || top == "fuzz" || top == "bench" || top == "tools" || top.rfind("build", 0) == 0 ||
                top[0] == '.' || shell)
                it.disable_recursion_pending();
            continue;
        }
        if (it->path().extension() != ".h") continue;
        if (rel.rfind("app/", 0) == 0 && rel.rfind("app/ate/", 0) != 0) continue;
        std::ifstream in(it->path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        out.emplace_back(rel, std::move(lines));
    }
    std::sort(out.begin(), out.end());
    return !ec;
}

inline std::vector<Found> HookSetters(const std::filesystem::path& root) {
    std::vector<std::pair<std::string, std::vector<std::string>>> headers;
    ReadHeaders(root, headers);
    // Aliases of callables, a declaration possibly over several lines.
    std::set<std::string> callables;
    const std::regex alias(R"(^\s*using (\w+) = ([^;]*);)");
    for (const auto& [file, lines] : headers) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find("using ") == std::string::npos) continue;
            std::string text = lines[i];
            for (size_t j = i + 1; j < lines.size() && j < i + 4 && text.find(';') == std::string::npos; ++j)
                text += " " + lines[j];
            std::smatch m;
            if (std::regex_search(text, m, alias) &&
                (m[2].str().find("std::function<") != std::string::npos || m[2].str().find("(*)") != std::string::npos))
                callables.insert(m[1]);
        }
    }
    const std::regex declaration(R"(^( *)(static )?(?:inline )?(?:QV_\w+_API )?void (\w*Set\w*)\((.*)\);$)");
    const std::regex space(R"(^namespace ([\w:]*) ?\{)");
    const std::regex type(R"(^(?:class|struct) (?:QV_\w+ )?(\w+)[^;]*$)");
    const std::regex named(R"(^(.*?)\s*\w+$)");
    std::vector<Found> found;
    for (const auto& [file, lines] : headers) {
        std::vector<std::string> spaces;
        std::string within;
        for (const std::string& line : lines) {
            std::smatch m;
            if (line.rfind("namespace", 0) == 0 && std::regex_search(line, m, space)) {
                spaces.push_back(m[1]);
                continue;
            }
            if (line.rfind("}  // namespace", 0) == 0) {
                if (!spaces.empty()) spaces.pop_back();
                continue;
            }
            if ((line.rfind("class ", 0) == 0 || line.rfind("struct ", 0) == 0) && std::regex_search(line, m, type)) {
                within = m[1];
                continue;
            }
            if (line.rfind("};", 0) == 0) {
                within.clear();
                continue;
            }
            if (line.find("Set") == std::string::npos || !std::regex_search(line, m, declaration)) continue;
            const bool member = !m[1].str().empty();
            if (member && !m[2].matched) continue;  // a setter of one object
            const std::string parameter = m[4];
            std::smatch n;
            const std::string parameterType =
                parameter.back() != ')' && std::regex_search(parameter, n, named) ? n[1].str() : parameter;
            const bool callable =
                parameter.find("std::function<") != std::string::npos || parameter.find("(*") != std::string::npos ||
                (!parameterType.empty() && parameterType.back() == '*') || callables.count(parameterType);
            if (!callable) continue;
            std::string scope;
            if (member) {
                scope = within;
            } else {
                for (const std::string& s : spaces)
                    if (!s.empty()) scope += (scope.empty() ? "" : "::") + s;
            }
            found.push_back({(scope.empty() ? "" : scope + "::") + m[3].str(), file});
        }
    }
    return found;
}

inline std::vector<Found> RoleInterfaces(const std::filesystem::path& root) {
    std::vector<std::pair<std::string, std::vector<std::string>>> headers;
    ReadHeaders(root, headers);
    const std::regex role(R"(^class (?:QV_\w+ )?(\w+)\s*:\s*public BVFrameRole\b)");
    std::vector<Found> found;
    for (const auto& [file, lines] : headers) {
        for (const std::string& line : lines) {
            std::smatch m;
            if (line.find("BVFrameRole") != std::string::npos && std::regex_search(line, m, role))
                found.push_back({m[1], file});
        }
    }
    return found;
}

// A line for each one found that the report leaves out or reports not installed (the test
// seams the program names are left alone); none when every one is installed.
inline std::vector<std::string> Unaccounted(const std::vector<Found>& found, const std::vector<InstalledHook>& report,
                                            const std::vector<std::string>& seams) {
    std::vector<std::string> lines;
    for (const Found& f : found) {
        if (std::find(seams.begin(), seams.end(), f.name) != seams.end()) continue;
        const auto it =
            std::find_if(report.begin(), report.end(), [&](const InstalledHook& h) { return h.name == f.name; });
        if (it == report.end())
            lines.push_back(f.name + " (" + f.file + "): the program does not report it");
        else if (!it->installed)
            lines.push_back(f.name + " (" + f.file + "): not installed");
    }
    return lines;
}

}  // namespace hookscan
