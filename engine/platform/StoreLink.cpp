/*
 * Chooses who handles a store link, in order: the replacement opener if one is set, the log when
 * headless, SDL otherwise.
 */
#include "engine/platform/StoreLink.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Built on first use, so a SetOpener call during static initialisation already finds a constructed
// object.
StoreLink::Opener& CurrentOpener() {
    static StoreLink::Opener opener;
    return opener;
}
bool gHeadless = true;
}  // namespace

void StoreLink::SetOpener(Opener opener) { CurrentOpener() = std::move(opener); }
void StoreLink::SetHeadless(bool headless) { gHeadless = headless; }

bool StoreLink::Open(const std::string& link) {
    if (CurrentOpener()) return CurrentOpener()(link);
    if (gHeadless) {
        Log::Info("StoreLink", "a headless run opens no store page: " + link);
        return true;
    }
    if (SDL_OpenURL(link.c_str()) != 0) {
        Log::Warning("StoreLink", "the platform could not open " + link + ": " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
