#pragma once
// The platform's store page of an app, opened from a link ("market://details?id=<package>").
#include <functional>
#include <string>

namespace engine {

class StoreLink {
public:
    // Hands the link to the platform. Headless runs only log it. False when the platform could not open it
    // (one log line).
    static bool Open(const std::string& link);

    // Runs without a window (the default until the app says otherwise) only log the links.
    static void SetHeadless(bool headless);

    // Replaces what Open does (tests record the links instead); empty restores the platform's handler.
    using Opener = std::function<bool(const std::string& link)>;
    static void SetOpener(Opener opener);
};

}  // namespace engine
