// Checks the campaign's level files: rigsmith_level_check [resource folder]. One line per level; exit status 1
// when any level has a fault.
#include <filesystem>
#include <iostream>
#include <string>

#include "app/Setup.h"
#include "engine/app/App.h"
#include "engine/platform/DataFolder.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/world/LevelCheck.h"

// Exit status 0 means every level passed or help was asked for, 1 means a fault or a failed start,
// and 2 means a wrong command line.
int main(int argc, char** argv) {
    const bool help = argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h");
    // Anything starting with a dash is taken as an option, so a folder of such a name has to be
    // passed as ./-name.
    if (argc > 2 || help || (argc == 2 && argv[1][0] == '-')) {
        std::cout << "usage: rigsmith_level_check [resource folder]   (default: the folder beside the program)\n";
        return help ? 0 : 2;
    }
    engine::Log::SetQuiet(true);
    rigsmith::RegisterEverything();
    // An empty headless world: the templates load with every component type known, nothing runs.
    engine::AppOptions o;
    o.headless = true;
    o.scene = "";
    o.resourcesDir = argc == 2 ? argv[1] : engine::Resources::DefaultRoot();
    o.dataDir = engine::DataFolder::UseTemporary();
    // Gone once the app below has closed its store.
    struct RemoveAfter {
        // Locals are destroyed in reverse order, so this must stay declared above the app: the app
        // goes first, then the folder.
        std::string dir;
        ~RemoveAfter() {
            // With an error code a failed removal does not throw; an exception leaving a
            // destructor would end the program.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } scratch{o.dataDir};
    engine::App app(o);
    if (!app.Init()) {
        std::cout << "cannot start on the resource folder " << o.resourcesDir << "\n";
        return 1;
    }
    const auto names = engine::Resources::List("Levels");
    // An empty list counts as a failure, so a mistyped folder cannot pass as a campaign without
    // faults.
    if (names.empty()) {
        std::cout << engine::Resources::Root() << "/Levels holds no level files\n";
        return 1;
    }
    int failed = 0;
    for (const std::string& name : names) {
        std::string why;
        std::optional<game::DataSave> level;
        // The steps run from cheap to costly, and the first that fails leaves level empty with its
        // reason in why.
        if (!game::IsLevelName(name)) {
            why = "the name is not Level_<number>; the menu offers every file of the folder as a level";
        } else if (auto text = engine::Resources::LoadText("Levels/" + name); !text) {
            why = "cannot be read";
        } else {
            level = game::DataSave::FromText(*text, &why);
        }
        if (!level) {
            std::cout << name << ": FAULT " << why << "\n";
            ++failed;
            continue;
        }
        // Reached only by a level that parsed. Both fault paths end in continue, so a level adds
        // at most one to failed however many problems it has.
        const game::LevelSummary s = game::CheckLevelForRelease(*level);
        if (!s.problems.empty()) {
            ++failed;
            std::cout << name << ": FAULT";
            for (const std::string& p : s.problems) std::cout << " " << p << ";";
            std::cout << "\n";
            continue;
        }
        std::cout << name << ": ok, " << s.objects << " objects, " << level->targetMission << " objective events ("
                  << s.points << " points, " << s.dropZones << " drop zones, " << s.deliverables << " to deliver)\n";
    }
    // The count is reduced to 0 or 1 because POSIX keeps only eight bits of an exit status: 256
    // faults would read as success.
    return failed ? 1 : 0;
}
