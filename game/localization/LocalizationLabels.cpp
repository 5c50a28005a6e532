/*
 * Writes texts onto a screen's labels, pairing them by index up to the shorter list and passing
 * each pair through the single-label function.
 */
#include "game/localization/LocalizationLabels.h"

#include <algorithm>

namespace game {

void ApplyLabel(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.Get()) t->SetText(text);
}

void ApplyLabels(const std::vector<engine::Ref<engine::Text>>& labels, const std::vector<std::string>& texts) {
    size_t n = std::min(labels.size(), texts.size());
    for (size_t i = 0; i < n; ++i) ApplyLabel(labels[i], texts[i]);
}

}  // namespace game
