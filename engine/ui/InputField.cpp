/*
 * Edits a string at a caret and shows it through a text component, a hint graphic and a caret
 * image. The string is stored as UTF-8, but the caret and the character limit count code points,
 * so edits decode, change and re-encode it. A left press selects the object and starts editing;
 * Update then applies typed characters and keys until Enter or Escape, or disabling the field,
 * ends it and raises onEndEdit. Changes that listeners hear about go through Changed, which
 * refreshes the display first.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Font.h"

namespace engine {

namespace {
// Encodes code points in one to four bytes, the lead byte carrying the top bits: U+00E9 becomes C3
// A9.
std::string Utf8(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}
// Length in code points, the unit of caret_, not in bytes.
int Length(const std::string& s) { return int(DecodeUtf8(std::string_view(s)).size()); }
}  // namespace

void InputField::Reflect(Reflector& r) {
    Selectable::Reflect(r);
    r("textComponent", textComponent)("hint", hint)("text", text_)("characterLimit", characterLimit)(
        "readOnly", readOnly)("caretBlinkRate", caretBlinkRate)("caretWidth", caretWidth)("caretColor", caretColor)(
        "onValueChanged", onValueChanged)("onEndEdit", onEndEdit);
}

void InputField::Start() { Refresh(); }

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Ends the edit so that text input is not left switched on for a field that no longer updates.
    if (focused_) DeactivateInputField();
}

void InputField::SetTextWithoutNotify(const std::string& t) {
    std::u32string cps = DecodeUtf8(std::string_view(t));
    // Cutting whole code points, before encoding, never splits a multi-byte character.
    if (characterLimit > 0 && int(cps.size()) > characterLimit) cps.resize(size_t(characterLimit));
    text_ = Utf8(cps);
    caret_ = std::min(caret_, int(cps.size()));
    Refresh();
}

void InputField::SetText(const std::string& t) {
    std::string before = text_;
    SetTextWithoutNotify(t);
    // Compares the stored result, not the argument, so text that the limit cuts back to the old
    // value raises no event.
    if (text_ != before) Changed();
}

void InputField::Changed() {
    Refresh();
    onValueChanged.Invoke(text_);
    // A listener may have replaced the text with a shorter one, so the caret is limited again.
    caret_ = std::min(caret_, Length(text_));
}

void InputField::SetCaretPosition(int p) {
    caret_ = std::clamp(p, 0, Length(text_));
    focusTime_ = Time::realtimeSinceStartup;
    PlaceCaret();
}

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) t->text = text_;
    // The hint shows only while the text is empty.
    if (Graphic* p = hint.Get()) p->SetEnabled(text_.empty());
    PlaceCaret();
}

void InputField::ActivateInputField() {
    // Activating a focused field again does nothing, so its caret and blink phase stay as they
    // are.
    if (focused_ || readOnly || !IsInteractable()) return;
    focused_ = true;
    focusTime_ = Time::realtimeSinceStartup;
    caret_ = Length(text_);
    Input::SetTextInputActive(true);
    PlaceCaret();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before listeners run, so a listener that calls this again returns at the check above
    // and onEndEdit is not raised twice.
    focused_ = false;
    Input::SetTextInputActive(false);
    PlaceCaret();
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    EventSystem::Get().SetSelectedGameObject(gameObject());
    ActivateInputField();
    // Comes after activation, which puts the caret at the end; in a field already being edited,
    // the press just moves the caret.
    if (focused_) SetCaretPosition(CaretFromPoint(e.position, e.pressEventCamera()));
}

// Finds the caret index nearest a screen point, comparing x only. Without a text component or a
// usable local point it falls back to the end of the text.
int InputField::CaretFromPoint(Vec2 screen, const Camera* cam) const {
    Text* t = textComponent.Get();
    if (!t || !t->rectTransform()) return Length(text_);
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(t->rectTransform(), screen, cam, local))
        return Length(text_);
    TextLayout l = t->Layout();
    int best = Length(text_);
    for (const TextGlyph& g : l.glyphs) {
        // The middle of a glyph divides before from after: with origin 10 and advance 8, x = 13
        // lands before it and x = 15 goes on to the next glyph.
        if (local.x < g.origin.x + g.advance * 0.5f) return g.charIndex;
    }
    return best;
}

void InputField::Insert(char32_t c) {
    std::u32string cps = DecodeUtf8(std::string_view(text_));
    if (characterLimit > 0 && int(cps.size()) >= characterLimit) return;
    // The validator sees the text and caret before the insertion and may replace the character, or
    // return 0 to drop it.
    if (onValidateInput) c = onValidateInput(text_, caret_, c);
    if (c == 0) return;
    cps.insert(cps.begin() + std::clamp(caret_, 0, int(cps.size())), c);
    text_ = Utf8(cps);
    // Moved before Changed, which places the caret: typing b into "ac" at caret 1 gives "abc" with
    // caret 2.
    ++caret_;
    Changed();
}

void InputField::Update() {
    Selectable::Update();
    if (!focused_) return;
    bool moved = false;
    for (char32_t c : DecodeUtf8(std::string_view(Input::inputString()))) {
        // Enter or a listener can end the edit midway; the rest of this frame's characters are
        // then ignored.
        if (!focused_) break;
        if (c == '\b') {
            std::u32string cps = DecodeUtf8(std::string_view(text_));
            if (caret_ > 0 && caret_ <= int(cps.size())) {
                cps.erase(cps.begin() + caret_ - 1);
                --caret_;
                text_ = Utf8(cps);
                Changed();
            }
        } else if (c == '\n' || c == '\r') {
            EventSystem::Get().SetSelectedGameObject(nullptr);
            DeactivateInputField();
        } else if (c >= 0x20 && c != 0x7F) {
            Insert(c);
        }
        moved = true;
    }
    if (!focused_) return;
    const int len = Length(text_);
    if (Input::GetKeyDown(KeyCode::LeftArrow) && caret_ > 0) --caret_, moved = true;
    if (Input::GetKeyDown(KeyCode::RightArrow) && caret_ < len) ++caret_, moved = true;
    if (Input::GetKeyDown(KeyCode::Home)) caret_ = 0, moved = true;
    if (Input::GetKeyDown(KeyCode::End)) caret_ = len, moved = true;
    if (Input::GetKeyDown(KeyCode::Delete) && caret_ < len) {
        // Removes the character after the caret, so the index stays put, unlike backspace above.
        std::u32string cps = DecodeUtf8(std::string_view(text_));
        cps.erase(cps.begin() + caret_);
        text_ = Utf8(cps);
        Changed();
        moved = true;
    }
    if (Input::GetKeyDown(KeyCode::Escape)) {
        EventSystem::Get().SetSelectedGameObject(nullptr);
        DeactivateInputField();
        return;
    }
    // Restarting the blink keeps the caret visible while typing or moving.
    if (moved) focusTime_ = Time::realtimeSinceStartup;
    PlaceCaret();
}

// The caret is a thin image beside the text, on an object of its own after the text's siblings.
void InputField::PlaceCaret() {
    Text* t = textComponent.Get();
    if (!t) return;
    Image* img = caretImage_.Get();
    if (!img) {
        // The caret object is made only once the field is first focused.
        if (!focused_) return;
        GameObject* go = GameObject::Create("Caret", t->transform()->parent());
        auto* rt = go->AddComponent<RectTransform>();
        go->transform()->SetLocalPosition({0, 0, 0});
        go->transform()->SetLocalScale({1, 1, 1});
        rt->SetPivot({0.5f, 0.5f});
        img = go->AddComponent<Image>();
        // Keeps the caret from taking presses meant for the field.
        img->raycastTarget = false;
        caretImage_ = img;
    }
    // On for the first half of each period: at rate 2, 0.25 s shown, then 0.25 s hidden. A rate of
    // zero or less keeps it on.
    bool blinkOn = caretBlinkRate <= 0 ||
                   std::fmod((Time::realtimeSinceStartup - focusTime_) * caretBlinkRate, 1.0) < 0.5;
    img->SetEnabled(focused_ && blinkOn);
    img->color = caretColor;
    if (!focused_) return;
    TextLayout l = t->Layout();
    float x = l.lineStartX.empty() ? t->rectTransform()->rect().xMin() : l.lineStartX[0];
    float baseline = l.lineBaselines.empty() ? 0 : l.lineBaselines[0];
    // Stops at the first glyph at or after the caret; if there is none, x ends up past the last
    // glyph.
    for (const TextGlyph& g : l.glyphs) {
        if (g.charIndex >= caret_) {
            x = g.origin.x;
            baseline = g.origin.y;
            break;
        }
        x = g.origin.x + g.advance;
        baseline = g.origin.y;
    }
    // The caret spans the line, from descent to ascender. With height 20, ascender 16 and baseline
    // 0 it runs from -4 to 16, so its centre is at 6.
    float h = l.lineHeight > 0 ? l.lineHeight : float(t->fontSize);
    // From the text's local space into the caret's parent's.
    Vec3 world = t->transform()->TransformPoint({x, baseline - (h - l.ascender) + h * 0.5f, 0});
    auto* rt = img->rectTransform();
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetSizeDelta({caretWidth, h});
    img->transform()->SetPosition(world);
}

}  // namespace engine
