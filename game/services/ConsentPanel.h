#pragma once
// The first-start question whether the game may talk to its maker's server, with a short account of what it
// would send. The answer is kept under "acceptedGDPR"; the settings can open the question again.
#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace game {

class ConsentPanel : public engine::Component {
    RIGSMITH_COMPONENT(ConsentPanel)
public:
    // Text keys of the title, the account of what is sent, and the two answers, in label order.
    static constexpr std::array<const char*, 4> kKeys{"consent_title", "consent_text", "consent_agree",
                                                      "consent_decline"};

    engine::Ref<engine::GameObject> panelConsent;
    engine::Ref<engine::Text> textTitle, textDetails, textAgree, textDecline;
    // A panel that comes first (the first-start language choice): the question waits until it is closed, so it
    // is asked in the language the player chose.
    engine::Ref<engine::GameObject> waitFor;
    // The settings button's label, which opens the question again.
    engine::Ref<engine::Text> textSettings;
    static constexpr const char* kSettingsKey = "consent_settings";

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;

    void ButtonAgree();
    void ButtonDecline();
    // Asks again (the settings panel's button).
    void ButtonOpen();

private:
    void Show(bool show);
    void Relabel();
    std::string labelledIn_;  // language the labels were last written in
    bool asking_ = false;     // the question is due and waits for `waitFor`
};

void RegisterConsentPanel();

}  // namespace game
