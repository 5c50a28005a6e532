#pragma once
#include <string>
#include <vector>

#include "engine/resources/Sprite.h"
#include "engine/ui/Event.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

// A choice among options. A click opens the list below it (above when there is no room) on top of the whole
// canvas; a click on an item chooses it, a click anywhere else closes the list. onValueChanged runs when the
// chosen index changes, by the player or by code.
class Dropdown final : public Selectable, public IPointerClickHandler {
    RIGSMITH_COMPONENT(Dropdown)
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
        void Reflect(Reflector& r) { r("text", text)("image", image); }
    };

    Ref<Text> captionText;
    Ref<Image> captionImage;
    std::vector<OptionData> options;
    Event<int> onValueChanged;
    // Look of the list.
    Color listColor{1, 1, 1, 1};
    Color itemColor{1, 1, 1, 1};
    Color selectedItemColor{0.8f, 0.9f, 1, 1};
    Color itemTextColor{0.196f, 0.196f, 0.196f, 1};
    float itemHeight = 0;  // 0 = the drop-down's own height

    void Reflect(Reflector& r) override;
    void Start() override;
    void OnDisable() override;

    int value() const { return value_; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }

    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();

    void Show();
    void Hide();
    bool isShown() const { return list_.Get() != nullptr; }
    GameObject* listObject() const { return list_.Get(); }  // the open list (item i is child i of its content)

    void OnPointerClick(PointerEventData& e) override;

private:
    void Set(int v, bool notify);
    int value_ = 0;
    Ref<GameObject> list_;
    Ref<GameObject> blocker_;
};

}  // namespace engine
