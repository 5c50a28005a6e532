// The rigsmith executable: reads the command line, starts the engine and the game, runs frames.
#include <cstdio>

#include "app/Setup.h"
#include "engine/app/App.h"
#include "engine/app/CommandLine.h"

int main(int argc, char** argv) {
    engine::AppOptions options;
    if (auto error = engine::ParseCommandLine(argc, argv, options)) {
        std::fprintf(stderr, "rigsmith: %s\n", error->c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(engine::HelpText().c_str(), stdout);
        return 0;
    }
    rigsmith::RegisterEverything();
    engine::App app(options);
    return app.Run();
}
