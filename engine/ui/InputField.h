#pragma once
#include <functional>
#include <string>

#include "engine/ui/Event.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

// One line of typed text. A press gives it focus (and asks the platform for text input / the on-screen
// keyboard); typed characters arrive through Input::inputString, each offered to onValidateInput first.
// Return or a press elsewhere ends the edit. onValueChanged runs after every change of the text, from typing
// or from code; a handler may put a different text back (a name filter), which runs the event once more.
class InputField final : public Selectable, public IPointerClickHandler, public ISelectHandler,
                         public IDeselectHandler, public IDragHandler {
    RIGSMITH_COMPONENT(InputField)
public:
    Ref<Text> textComponent;
    Ref<Graphic> hint;  // the hint text, shown while the field is empty
    int characterLimit = 0;    // 0 = no limit (code points)
    bool readOnly = false;
    float caretBlinkRate = 0.85f;  // blinks per second
    float caretWidth = 1.5f;
    Color caretColor{0.2f, 0.2f, 0.2f, 1};
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    // Called for each typed character with the text so far and the insertion index; return the character to
    // insert, or 0 to refuse it.
    std::function<char32_t(const std::string& text, int charIndex, char32_t added)> onValidateInput;

    void Reflect(Reflector& r) override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    const std::string& text() const { return text_; }
    void SetText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    int caretPosition() const { return caret_; }
    void SetCaretPosition(int p);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerClick(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override {}
    void OnSelect() override { ActivateInputField(); }
    void OnDeselect() override { DeactivateInputField(); }

private:
    void Insert(char32_t c);
    void Changed();
    void Refresh();
    void PlaceCaret();
    int CaretFromPoint(Vec2 screen, const Camera* cam) const;

    std::string text_;
    int caret_ = 0;
    bool focused_ = false;
    double focusTime_ = 0;
    Ref<Image> caretImage_;
};

}  // namespace engine
