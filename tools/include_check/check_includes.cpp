// rigsmith_check_includes SOURCE_ROOT MODULE_GRAPH
//
// Holds the source tree to the module order the build declares. MODULE_GRAPH is written by CMake at configure
// time, one library a line: "<name> <folder>,<folder>... <dep>,<dep>..." ("-" for none), the project's own
// libraries only, then "source <path>" for every file a target builds. The check fails, naming the file, on
//   - a cycle among the libraries,
//   - a library under engine/ that depends on one outside engine/,
//   - a file under engine/, game/ or app/ whose folder belongs to no library,
//   - a .cpp there that no target builds (left off its folder's source list),
//   - an include of engine/..., game/... or app/... from a folder whose libraries do not depend on the library
//     of the included folder (directly or through others): an include that runs up the order.
// A folder is the first two parts of a path ("engine/physics", "game/ui"), or "game"/"app" for files directly
// there; deeper folders belong to their subsystem's library.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Library {
    std::vector<std::string> folders;
    std::vector<std::string> deps;
};

std::vector<std::string> SplitList(const std::string& s) {
    std::vector<std::string> out;
    if (s == "-") return out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(item);
    return out;
}

// "engine/physics/PhysicsWorld.h" -> "engine/physics"; "game/GameSetup.h" -> "game".
std::string FolderOf(const std::string& path) {
    auto first = path.find('/');
    if (first == std::string::npos) return "";
    auto second = path.find('/', first + 1);
    if (second == std::string::npos) return path.substr(0, first);
    return path.substr(0, second);
}

bool UnderEngine(const std::string& folder) { return folder == "engine" || folder.rfind("engine/", 0) == 0; }

bool IsProjectPath(const std::string& inc) {
    return inc.rfind("engine/", 0) == 0 || inc.rfind("game/", 0) == 0 || inc.rfind("app/", 0) == 0;
}

bool IsSource(const fs::path& p) {
    static const std::set<std::string> kExt = {".h", ".hpp", ".cpp", ".cc", ".inl"};
    return kExt.count(p.extension().string()) > 0;
}

// The path named by `#include "..."` on this line, or "".
std::string QuotedInclude(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return "";
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
    size_t open = line.find('"', i + 7);
    if (open == std::string::npos) return "";
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return "";
    return line.substr(open + 1, close - open - 1);
}

class Checker {
public:
    bool Load(const std::string& graphFile) {
        std::ifstream in(graphFile);
        if (!in) {
            std::cerr << graphFile << ": cannot read the module graph; run cmake to write it\n";
            return false;
        }
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            std::string name, folders, deps = "-";
            if (!(fields >> name >> folders)) continue;
            if (name == "source") {
                built_.insert(folders);
                continue;
            }
            fields >> deps;
            libs_[name] = {SplitList(folders), SplitList(deps)};
        }
        for (auto& [name, lib] : libs_)
            for (const std::string& f : lib.folders) owners_[f].insert(name);
        return true;
    }

    // Every dependency known and the graph without cycles; engine libraries depend on engine libraries only.
    bool CheckGraph() {
        bool ok = true;
        for (auto& [name, lib] : libs_) {
            for (const std::string& d : lib.deps) {
                if (!libs_.count(d)) {
                    std::cerr << "module graph: " << name << " depends on " << d << ", which is no library of ours\n";
                    ok = false;
                    continue;
                }
                if (EngineOnly(name) && !EngineOnly(d)) {
                    std::cerr << "module graph: engine library " << name << " depends on " << d
                              << "; the engine never depends on the game\n";
                    ok = false;
                }
            }
        }
        std::map<std::string, int> state;  // 0 unvisited, 1 on the path, 2 done
        std::vector<std::string> path;
        for (auto& [name, lib] : libs_)
            if (!Visit(name, state, path)) return false;
        return ok;
    }

    // Every include under the source folders runs down the order; returns the number of faults.
    int CheckTree(const fs::path& root) {
        int faults = 0;
        std::vector<fs::path> files;
        for (const char* top : {"engine", "game", "app"}) {
            if (!fs::exists(root / top)) continue;
            for (auto& e : fs::recursive_directory_iterator(root / top))
                if (e.is_regular_file() && IsSource(e.path())) files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string rel = fs::relative(file, root).generic_string();
            const std::string folder = FolderOf(rel);
            auto own = owners_.find(folder);
            if (own == owners_.end()) {
                std::cerr << rel << ": the folder " << folder
                          << " belongs to no library; list its sources in the folder's CMakeLists.txt\n";
                ++faults;
                continue;
            }
            if (!built_.empty() && (file.extension() == ".cpp" || file.extension() == ".cc") && !built_.count(rel)) {
                std::cerr << rel << ": no target builds it; add it to the sources in " << folder << "/CMakeLists.txt\n";
                ++faults;
            }
            const std::set<std::string> allowed = Reachable(own->second);
            std::ifstream in(file);
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                const std::string inc = QuotedInclude(line);
                if (!IsProjectPath(inc)) continue;
                const std::string target = FolderOf(inc);
                auto theirs = owners_.find(target);
                if (theirs == owners_.end()) {
                    std::cerr << rel << ":" << n << ": includes " << inc << ", whose folder " << target
                              << " belongs to no library\n";
                    ++faults;
                    continue;
                }
                bool reachable = std::any_of(theirs->second.begin(), theirs->second.end(),
                                             [&](const std::string& lib) { return allowed.count(lib) > 0; });
                if (!reachable) {
                    std::cerr << rel << ":" << n << ": includes " << inc << " (" << Join(theirs->second) << "), but "
                              << Join(own->second)
                              << " does not depend on it: an include only points down the module order; see "
                                 "engine/README.md and game/README.md\n";
                    ++faults;
                }
            }
        }
        return faults;
    }

    size_t LibraryCount() const { return libs_.size(); }

private:
    bool EngineOnly(const std::string& name) const {
        const Library& lib = libs_.at(name);
        return !lib.folders.empty() &&
               std::all_of(lib.folders.begin(), lib.folders.end(), [](const std::string& f) { return UnderEngine(f); });
    }

    bool Visit(const std::string& name, std::map<std::string, int>& state, std::vector<std::string>& path) {
        if (state[name] == 2) return true;
        if (state[name] == 1) {
            auto from = std::find(path.begin(), path.end(), name);
            std::cerr << "module graph: cycle ";
            for (auto it = from; it != path.end(); ++it) std::cerr << *it << " -> ";
            std::cerr << name << "\n";
            return false;
        }
        state[name] = 1;
        path.push_back(name);
        for (const std::string& d : libs_[name].deps)
            if (libs_.count(d) && !Visit(d, state, path)) return false;
        path.pop_back();
        state[name] = 2;
        return true;
    }

    // The libraries themselves and everything they depend on, directly or through others.
    std::set<std::string> Reachable(const std::set<std::string>& from) const {
        std::set<std::string> seen(from.begin(), from.end());
        std::vector<std::string> pending(from.begin(), from.end());
        while (!pending.empty()) {
            std::string n = pending.back();
            pending.pop_back();
            auto it = libs_.find(n);
            if (it == libs_.end()) continue;
            for (const std::string& d : it->second.deps)
                if (seen.insert(d).second) pending.push_back(d);
        }
        return seen;
    }

    static std::string Join(const std::set<std::string>& names) {
        std::string s;
        for (const std::string& n : names) s += (s.empty() ? "" : " / ") + n;
        return s;
    }

    std::map<std::string, Library> libs_;
    std::map<std::string, std::set<std::string>> owners_;  // folder -> libraries built from it
    std::set<std::string> built_;                          // every source file some target builds
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << "usage: rigsmith_check_includes SOURCE_ROOT MODULE_GRAPH\n";
        return 0;
    }
    if (argc != 3) {
        std::cerr << "usage: rigsmith_check_includes SOURCE_ROOT MODULE_GRAPH\n";
        return 2;
    }
    Checker checker;
    if (!checker.Load(argv[2])) return 2;
    if (!checker.CheckGraph()) return 1;
    int faults = checker.CheckTree(argv[1]);
    if (faults > 0) {
        std::cerr << faults << " fault(s) against the module order\n";
        return 1;
    }
    std::cout << "includes follow the module order of " << checker.LibraryCount() << " libraries\n";
    return 0;
}
