#pragma once
// The maker's cross-promotion banner on the menu: at most once every few launches, and only once the player has
// agreed to talk to the server, it asks the server which game to promote, fetches that game's banner and shows
// it full-screen; a tap opens the promoted game's store page and reports the click.
#include <memory>
#include <string>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/platform/WebClient.h"
#include "engine/resources/Sprite.h"
#include "engine/routine/Routine.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

namespace game {

class AdsMyGames : public engine::Component {
    RIGSMITH_COMPONENT(AdsMyGames)
public:
    static constexpr const char* kScript = "/myAds/sendClickAds.php";
    static constexpr const char* kStorePrefix = "market://details?id=";
    static constexpr int kFirstSkip = 3;                 // launches without a banner after the very first
    static constexpr size_t kMaxTextBytes = 4 * 1024;    // the server's answers are a word or a number
    static constexpr size_t kMaxBannerBytes = 2 * 1024 * 1024;
    static constexpr int kMaxBannerSide = 2048;          // pixels; a larger picture is never decoded

    engine::Ref<engine::GameObject> PanelBaner;
    std::shared_ptr<engine::Sprite> textureAds;
    engine::Ref<engine::Image> imageBanerAds;
    int closeAds = 5;
    bool loadLocal = false;
    bool isDebug = false;
    int tempClose = 0;
    int numberAdsServer = 0;
    int numberLine = 0;
    std::string comGame;
    std::string urlGames;
    // "https://host" of the maker's server; empty (the shipped value) sends nothing.
    std::string serverAddress;
    float requestTimeout = 10.0f;  // s

    void Reflect(engine::Reflector& r) override;
    void Start() override;

    void ButtonAds();
    void ButtonClose();

    engine::Routine GetOnline();
    engine::Routine GetLinkOnGame();
    engine::Routine GetGameLink();
    engine::Routine GetBanerAds();
    engine::Routine SendLinkClick();

    // 1 when the device's language is Russian, else 0.
    static int SystemNumberLine();

private:
    // A form post to the cross-promotion script.
    engine::WebRequest Post(std::initializer_list<std::pair<std::string, std::string>> fields) const;
    void HidePanel();
    void Debug(const std::string& line) const;
};

void RegisterAdsMyGames();

}  // namespace game
