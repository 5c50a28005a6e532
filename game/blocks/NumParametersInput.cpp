/*
 * Fills a settings record from stored values and tells by its labels whether a record has anything
 * to show.
 */
#include "game/blocks/NumParametersInput.h"

namespace game {

NumParametersInput NumParametersInput::FromStored(const SaveLoadBlockSetting& s) {
    NumParametersInput p;
    p.ButtonIdCell = s.ButtonIdCell;
    p.ButtonInput_1 = s.ButtonInput_1;
    p.ButtonInput_2 = s.ButtonInput_2;
    p.ButtonBool_1 = s.ButtonBool_1;
    p.ButtonBool_2 = s.ButtonBool_2;
    p.ButtonBool_3 = s.ButtonBool_3;
    p.slider_1_value = s.slider_1_value;
    p.slider_2_value = s.slider_2_value;
    p.slider_3_value = s.slider_3_value;
    return p;
}

// Only the presence of a label counts, not its text; a record from FromStored therefore gives
// false.
bool NumParametersInput::HasAnyLabel() const {
    return nameButtonInput_1 || nameButtonInput_2 || nameButtonBool_1 || nameButtonBool_2 || nameButtonBool_3 ||
           slider_1_name || slider_2_name || slider_3_name;
}

}  // namespace game
