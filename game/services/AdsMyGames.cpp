/*
 * Decides at start whether a banner is due, then runs a chain of requests: GetOnline,
 * GetLinkOnGame, GetGameLink, GetBanerAds. Each link starts the next only when its own answer is
 * usable, so any failure ends the chain with the panel still hidden. The links share numberLine,
 * numberAdsServer and urlGames, which the tap handler uses afterwards. Two stored numbers carry
 * over between starts: how many starts to skip, and which banner was last tapped.
 */
#include "game/services/AdsMyGames.h"

#include <SDL.h>

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/StoreLink.h"
#include "engine/ui/Event.h"
#include "engine/ui/Image.h"
#include "game/foundations/PrefKeys.h"
#include "game/services/Consent.h"
#include "game/services/ServerScript.h"
#include "game/services/WebService.h"

namespace game {

namespace {
constexpr const char* kTag = "AdsMyGames";
using engine::PlayerPrefs;
const std::string kFirstStartAds(keys::firstStartAds);
const std::string kTempClose(keys::tempClose);
const std::string kNumberAds(keys::numberAds);
}  // namespace

void AdsMyGames::Reflect(engine::Reflector& r) {
    r("PanelBaner", PanelBaner)("imageBanerAds", imageBanerAds)("closeAds", closeAds)("loadLocal", loadLocal)(
        "isDebug", isDebug)("tempClose", tempClose)("numberAdsServer", numberAdsServer)("numberLine", numberLine)(
        "comGame", comGame)("urlGames", urlGames)("serverAddress", serverAddress)("requestTimeout", requestTimeout);
}

// Only the first preferred locale counts: a device listing English and then Russian gives 0. No
// list, or a first entry without a language, gives 0 as well.
int AdsMyGames::SystemNumberLine() {
    int line = 0;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language && std::strcmp(locales[0].language, "ru") == 0) line = 1;
        // SDL hands the list over to the caller, and one SDL_free releases it whole.
        SDL_free(locales);
    }
    return line;
}

// With kFirstSkip at 3, the very first start stores 3, the next three count it down to 2, 1 and 0
// without a banner, and the fifth is the first that may ask the server.
void AdsMyGames::Start() {
    HidePanel();
    // No banner on the very first launch, and none for a few launches after it.
    if (PlayerPrefs::GetInt(kFirstStartAds, 0) == 0) {
        PlayerPrefs::SetInt(kTempClose, kFirstSkip);
        PlayerPrefs::SetInt(kFirstStartAds, 1);
        return;
    }
    tempClose = PlayerPrefs::GetInt(kTempClose, 0);
    if (tempClose > 0) {
        // The decrement comes first, so the field and the stored counter hold the same new value.
        PlayerPrefs::SetInt(kTempClose, --tempClose);
        return;
    }
    numberLine = SystemNumberLine();
    if (loadLocal || serverAddress.empty()) return;
    StartRoutine(GetOnline());
}

void AdsMyGames::HidePanel() {
    if (engine::GameObject* p = PanelBaner.Get()) p->SetActive(false);
}

void AdsMyGames::Debug(const std::string& line) const {
    if (isDebug) engine::Log::Info(kTag, line);
}

engine::WebRequest AdsMyGames::Post(std::initializer_list<std::pair<std::string, std::string>> fields) const {
    return FormPost(serverAddress, kScript, fields, requestTimeout, kMaxTextBytes);
}

engine::Routine AdsMyGames::GetOnline() {
    // The question may still be open on a first start; nothing leaves the device before a yes.
    auto agreed = engine::WaitUntil(Consent::Given);
    // A declined question keeps the routine waiting too, so a yes given later in the settings lets
    // the chain go on in the same session.
    co_await agreed;
    // The answer is shared with the fetch routine, so it stays alive as long as either of the two
    // holds it.
    auto answer = std::make_shared<engine::WebResponse>();
    const engine::WebRequest request = Post({{"command", "internetConnect"}});
    engine::Routine fetch = Fetch(request, answer);
    co_await std::move(fetch);
    if (!Answered(*answer, "online")) co_return;
    Debug("internet OK");
    StartRoutine(GetLinkOnGame());
}

engine::Routine AdsMyGames::GetLinkOnGame() {
    auto answer = std::make_shared<engine::WebResponse>();
    const engine::WebRequest request = Post({{"command", "checkNewAds"}, {"numberLine", std::to_string(numberLine)}});
    engine::Routine fetch = Fetch(request, answer);
    co_await std::move(fetch);
    if (!answer->ok) co_return;
    // Anything but a whole number ends the chain.
    int number = 0;
    if (!ParseWholeNumber(answer->body, number)) co_return;
    numberAdsServer = number;
    Debug("load number ads OK");
    // The stored number is the one from the last tap: with 4 stored, a 4 from the server ends the
    // chain and a 5 goes on. Debug mode shows a banner already tapped.
    if (numberAdsServer != PlayerPrefs::GetInt(kNumberAds, 0) || isDebug) StartRoutine(GetGameLink());
}

engine::Routine AdsMyGames::GetGameLink() {
    auto answer = std::make_shared<engine::WebResponse>();
    const engine::WebRequest request = Post({{"command", "checkLinkGame"}, {"numberLine", std::to_string(numberLine)}});
    engine::Routine fetch = FetchOrWarn(request, answer, kTag);
    co_await std::move(fetch);
    if (!answer->ok) co_return;
    // The answer goes into a store link: only a package identifier may, never an address or a scheme.
    if (!answer->body.empty() && !IsPackageId(answer->body)) {
        // With no identifier left, ButtonAds returns before it opens a link.
        urlGames.clear();
        engine::Log::Warning(kTag, "the server named a promoted game that is no package identifier (letters, digits, "
                                   "'_' and '.'); no banner is shown");
        co_return;
    }
    urlGames = answer->body;
    Debug("load url game OK " + urlGames);
    // The game does not advertise itself.
    if (urlGames == comGame) co_return;
    if (!urlGames.empty()) StartRoutine(GetBanerAds());
}

// Checks the picture in order of cost: the byte limit during the download, the dimensions next,
// and full decoding last.
engine::Routine AdsMyGames::GetBanerAds() {
    engine::WebRequest request;
    request.url = JoinUrl(serverAddress, "/myAds/AdsBaner_" + std::to_string(numberLine) + ".png");
    request.timeout = requestTimeout;
    request.maxBytes = kMaxBannerBytes;
    auto answer = std::make_shared<engine::WebResponse>();
    engine::Routine fetch = FetchOrWarn(std::move(request), answer, kTag);
    co_await std::move(fetch);
    if (!answer->ok) co_return;
    int width = 0, height = 0;
    if (!PngSize(answer->body, width, height)) {
        engine::Log::Warning(kTag, "the banner the server sent is no PNG picture; no banner is shown");
        co_return;
    }
    // The byte limit does not bound the decoded size, since a small PNG can unpack to a huge
    // picture. A side of exactly kMaxBannerSide still passes.
    if (width > kMaxBannerSide || height > kMaxBannerSide) {
        engine::Log::Warning(kTag, "the banner picture is " + std::to_string(width) + " x " + std::to_string(height) +
                                       " pixels, more than " + std::to_string(kMaxBannerSide) +
                                       " on a side; no banner is shown");
        co_return;
    }
    std::string why;
    std::shared_ptr<engine::Sprite> sprite = engine::Sprite::FromPng(answer->body.data(), answer->body.size(), &why);
    if (!sprite) {
        engine::Log::Warning(kTag, "the banner picture could not be read (" + why + "); no banner is shown");
        co_return;
    }
    sprite->pivot = {0.5f, 0.5f};
    sprite->pixelsPerUnit = 100.0f;
    textureAds = sprite;
    if (engine::Image* image = imageBanerAds.Get()) image->SetSprite(sprite);
    // Opened last, so the player does not see the panel before its picture is set.
    if (engine::GameObject* p = PanelBaner.Get()) p->SetActive(true);
    Debug("load baner OK");
}

// Checks consent once instead of waiting for it, so a click made without consent is dropped, not
// sent later. The server's answer is not looked at.
engine::Routine AdsMyGames::SendLinkClick() {
    if (!Consent::Given() || serverAddress.empty()) co_return;
    auto answer = std::make_shared<engine::WebResponse>();
    const engine::WebRequest request = Post({{"command", "clickAds"},
                         {"fromGame", comGame},
                         {"numberAdsServer", std::to_string(numberAdsServer)},
                         {"numberLine", std::to_string(numberLine)}});
    engine::Routine fetch = Fetch(request, answer);
    co_await std::move(fetch);
}

// Leaves the skip counter alone, unlike ButtonClose: a banner with a new number may appear at the
// very next start.
void AdsMyGames::ButtonAds() {
    if (urlGames.empty()) return;
    engine::StoreLink::Open(kStorePrefix + urlGames);
    // The same banner is not offered again.
    PlayerPrefs::SetInt(kNumberAds, numberAdsServer);
    StartRoutine(SendLinkClick());
    HidePanel();
}

// With closeAds at 5, the next five starts show no banner and the sixth may ask again. The
// banner's number is not stored, so the same one can come back.
void AdsMyGames::ButtonClose() {
    HidePanel();
    tempClose = closeAds;
    PlayerPrefs::SetInt(kTempClose, tempClose);
}

void RegisterAdsMyGames() {
    engine::ComponentRegistry::Register<AdsMyGames>();
    // The methods are registered under text names, which do not follow when a method is renamed.
    engine::EventMethods::Register<AdsMyGames>("ButtonAds", &AdsMyGames::ButtonAds);
    engine::EventMethods::Register<AdsMyGames>("ButtonClose", &AdsMyGames::ButtonClose);
}

}  // namespace game
