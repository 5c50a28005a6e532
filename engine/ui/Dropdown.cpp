/*
 * Keeps a chosen index into a set of options, mirrors it in a caption text and image, and builds
 * the pop-up list anew at each opening. Show() adds two objects directly under the canvas, first a
 * blocker and then the list, and keeps handles to both so that Hide() can remove them. Item
 * buttons close the list and then pass their index to SetValue(), which clamps it, refreshes the
 * caption and notifies listeners.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

namespace engine {

void Dropdown::Reflect(Reflector& r) {
    Selectable::Reflect(r);
    r("captionText", captionText)("captionImage", captionImage)("options", options)("value", value_)(
        "onValueChanged", onValueChanged)("listColor", listColor)("itemColor", itemColor)(
        "selectedItemColor", selectedItemColor)("itemTextColor", itemTextColor)("itemHeight", itemHeight);
}

// Loading writes value_ directly, without Set(), so the caption is brought in line with it here.
void Dropdown::Start() { RefreshShownValue(); }

// The list and blocker hang under the canvas, not under this object, so disabling it would leave
// them on screen without Hide().
void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

// With three options, 7 becomes 2 and -1 becomes 0; with none the index is 0. An unchanged index
// returns early, with no refresh and no event.
void Dropdown::Set(int v, bool notify) {
    int nv = options.empty() ? 0 : std::clamp(v, 0, int(options.size()) - 1);
    if (nv == value_) return;
    value_ = nv;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

// The index goes back to 0 without running onValueChanged.
void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

// The range is tested again because options is public and value_ may come from a file. With no
// valid option the text is emptied and the image disabled.
void Dropdown::RefreshShownValue() {
    const OptionData* o = value_ >= 0 && value_ < int(options.size()) ? &options[size_t(value_)] : nullptr;
    if (Text* t = captionText.Get()) t->text = o ? o->text : "";
    if (Image* i = captionImage.Get()) {
        i->SetSprite(o ? o->image : nullptr);
        i->SetEnabled(o && o->image);
    }
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    if (isShown()) Hide();
    else Show();
}

// Clearing the handles makes isShown() false as soon as this returns. With nothing open it has no
// effect.
void Dropdown::Hide() {
    if (GameObject* l = list_.Get()) Destroy(l);
    if (GameObject* b = blocker_.Get()) Destroy(b);
    list_ = nullptr;
    blocker_ = nullptr;
}

void Dropdown::Show() {
    // Closing first keeps a second call from leaving an older list and blocker behind.
    Hide();
    auto* self = GetComponent<RectTransform>();
    Canvas* canvas = self ? self->canvas() : nullptr;
    if (!canvas || options.empty()) return;
    // The rectangle read below must reflect layout changes made earlier in this frame.
    Canvas::ForceUpdateCanvases();
    Transform* root = canvas->transform();

    // A clear full-screen blocker closes the list on a press outside it.
    GameObject* blocker = GameObject::Create("Blocker", root);
    auto* brt = blocker->AddComponent<RectTransform>();
    brt->SetAnchorMin({0, 0});
    brt->SetAnchorMax({1, 1});
    brt->SetSizeDelta({0, 0});
    brt->SetAnchoredPosition({0, 0});
    blocker->AddComponent<Image>()->color = Color::Clear();
    // The button callbacks outlive this call, so they hold a Ref and check it rather than capture
    // `this`.
    Ref<Dropdown> me(this);
    blocker->AddComponent<Button>()->onClick.AddListener([me] {
        if (Dropdown* d = me.Get()) d->Hide();
    });
    blocker_ = blocker;

    // The list, in canvas units, under the drop-down's lower edge.
    const float scale = canvas->scaleFactor();
    // World units are screen pixels here; dividing by the scale gives canvas units, so 320 pixels
    // at scale 2 are 160 units.
    Rect world = self->GetWorldRect();
    const float w = world.width / scale;
    const float h = itemHeight > 0 ? itemHeight : world.height / scale;
    const float listH = h * float(options.size());
    Vec2 canvasSize = canvas->canvasSize();
    float left = world.x / scale;
    float top = world.y / scale;  // lower edge of the drop-down
    // Opens upward only if the list would cross the bottom and fits above. With three items of 30
    // and a drop-down from 60 to 90 on a 600-high canvas, 60 - 90 is below 0 and 90 + 90 fits, so
    // top becomes 180.
    if (top - listH < 0 && world.yMax() / scale + listH <= canvasSize.y) top = world.yMax() / scale + listH;

    GameObject* list = GameObject::Create("Dropdown List", root);
    auto* lrt = list->AddComponent<RectTransform>();
    lrt->SetAnchorMin({0, 0});
    lrt->SetAnchorMax({0, 0});
    // The pivot is the upper left corner, so the anchored position is the list's top edge.
    lrt->SetPivot({0, 1});
    lrt->SetSizeDelta({w, listH});
    lrt->SetAnchoredPosition({left, top});
    list->AddComponent<Image>()->color = listColor;
    list_ = list;

    for (int i = 0; i < int(options.size()); ++i) {
        GameObject* item = GameObject::Create("Item " + std::to_string(i) + ": " + options[size_t(i)].text,
                                              list->transform());
        auto* irt = item->AddComponent<RectTransform>();
        irt->SetAnchorMin({0, 1});
        irt->SetAnchorMax({1, 1});
        irt->SetPivot({0.5f, 1});
        irt->SetSizeDelta({0, h});
        // Rows hang from the list's top edge: at height 30, item 2 starts 60 below it.
        irt->SetAnchoredPosition({0, -h * float(i)});
        item->AddComponent<Image>()->color = i == value_ ? selectedItemColor : itemColor;
        item->AddComponent<Button>()->onClick.AddListener([me, i] {
            if (Dropdown* d = me.Get()) {
                // Closing comes first, so onValueChanged listeners already see isShown() as false.
                // Picking the current item just closes the list.
                d->Hide();
                d->SetValue(i);
            }
        });
        GameObject* label = GameObject::Create("Item Label", item->transform());
        auto* trt = label->AddComponent<RectTransform>();
        trt->SetAnchorMin({0, 0});
        trt->SetAnchorMax({1, 1});
        trt->SetSizeDelta({-20, 0});
        trt->SetAnchoredPosition({0, 0});
        auto* t = label->AddComponent<Text>();
        t->text = options[size_t(i)].text;
        t->color = itemTextColor;
        t->alignment = TextAnchor::MiddleLeft;
        t->raycastTarget = false;
        if (Text* cap = captionText.Get()) t->fontSize = cap->fontSize;
    }
}

}  // namespace engine
