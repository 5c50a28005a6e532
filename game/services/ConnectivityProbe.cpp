/*
 * Repeats a consent-gated request until one succeeds, keeping the result in the "net" preference
 * and pausing between attempts.
 */
#include "game/services/ConnectivityProbe.h"

#include <memory>

#include "engine/platform/PlayerPrefs.h"
#include "game/foundations/PrefKeys.h"
#include "game/services/Consent.h"
#include "game/services/ServerScript.h"
#include "game/services/WebService.h"

namespace game {

// The parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first wait.
engine::Routine ConnectivityProbe::Run(std::string address, float timeout, std::function<void()> onOnline) {
    if (address.empty()) co_return;
    const std::string net(keys::net);
    for (int failures = 0;;) {
        // Asked anew on each round, so consent withdrawn during a pause holds back the next
        // attempt.
        auto agreed = engine::WaitUntil(Consent::Given);
        co_await agreed;
        engine::WebRequest request;
        request.url = address;
        request.timeout = timeout;
        request.maxBytes = kMaxBytes;
        auto answer = std::make_shared<engine::WebResponse>();
        engine::Routine fetch = FetchOrWarn(std::move(request), answer, "Menu");
        co_await std::move(fetch);
        if (answer->ok) {
            // A success with an empty body ends the check but leaves "net" as it was and skips
            // onOnline.
            if (!answer->body.empty()) {
                engine::PlayerPrefs::SetInt(net, 1);
                if (onOnline) onOnline();
            }
            co_return;
        }
        engine::PlayerPrefs::SetInt(net, 0);
        auto pause = engine::Wait(ProbeBackoff(++failures));
        co_await pause;
    }
}

}  // namespace game
