/*
 * Shows the consent question once no other panel stands before it, and keeps its labels in the
 * current language. Start decides whether the question is due, Update opens it when waitFor is out
 * of the way, and the buttons store the answer through Consent and close the panel.
 */
#include "game/services/ConsentPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Event.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizationText.h"
#include "game/services/Consent.h"

namespace game {

void ConsentPanel::Reflect(engine::Reflector& r) {
    r("panelConsent", panelConsent)("textTitle", textTitle)("textDetails", textDetails)("textAgree", textAgree)(
        "textDecline", textDecline)("waitFor", waitFor)("textSettings", textSettings);
}

void ConsentPanel::Start() {
    Show(false);
    Relabel();
    asking_ = Consent::Get() == ConsentState::Unasked;
    // Run at once, so a question with nothing to wait for opens straight from Start.
    Update();
}

void ConsentPanel::Update() {
    if (asking_) {
        const engine::GameObject* first = waitFor.Get();
        // Returning here also skips the language check; Show relabels before the panel opens.
        // Without a waitFor panel there is no delay.
        if (first && first->activeInHierarchy()) return;
        // Cleared before showing, so the question opens by itself only once per Start.
        asking_ = false;
        Show(true);
    }
    // The language can change at any time in the settings.
    if (labelledIn_ != LocalizationText::GetLanguage()) Relabel();
}

void ConsentPanel::Show(bool show) {
    if (show) Relabel();
    if (engine::GameObject* p = panelConsent.Get()) p->SetActive(show);
}

void ConsentPanel::Relabel() {
    // The order must match kKeys, since label and key are paired by index. A missing label is
    // skipped.
    const std::array<engine::Text*, 4> labels{textTitle.Get(), textDetails.Get(), textAgree.Get(), textDecline.Get()};
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i]) labels[i]->SetText(LocalizationText::GetText(kKeys[i]));
    if (engine::Text* t = textSettings.Get()) t->SetText(LocalizationText::GetText(kSettingsKey));
    labelledIn_ = LocalizationText::GetLanguage();
}

void ConsentPanel::ButtonAgree() {
    Consent::Set(true);
    Show(false);
}

void ConsentPanel::ButtonDecline() {
    Consent::Set(false);
    Show(false);
}

// Opening changes nothing stored: the earlier answer holds until one of the two buttons is
// pressed.
void ConsentPanel::ButtonOpen() { Show(true); }

void RegisterConsentPanel() {
    engine::ComponentRegistry::Register<ConsentPanel>();
    engine::EventMethods::Register<ConsentPanel>("ButtonAgree", &ConsentPanel::ButtonAgree);
    engine::EventMethods::Register<ConsentPanel>("ButtonDecline", &ConsentPanel::ButtonDecline);
    engine::EventMethods::Register<ConsentPanel>("ButtonOpen", &ConsentPanel::ButtonOpen);
}

}  // namespace game
