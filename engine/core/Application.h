#pragma once
// Facts about the running app that screens show.
#include <string>

namespace engine {

struct Application {
    // The app's version as the build names it ("0.1"), without a leading "v".
    static std::string version();
};

}  // namespace engine
