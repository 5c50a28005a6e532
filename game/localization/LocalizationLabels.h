#pragma once
// Screens relabel themselves from the arrays of the scene's Localization: label i takes text i.
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace game {

// Labels beyond the texts (and texts beyond the labels) are left alone; a label whose object is gone is
// skipped, so a screen that lost a widget still relabels the rest.
void ApplyLabels(const std::vector<engine::Ref<engine::Text>>& labels, const std::vector<std::string>& texts);
void ApplyLabel(const engine::Ref<engine::Text>& label, const std::string& text);

}  // namespace game
