/*
 * Registers the UI's component types and the methods that scene files can bind by name, then
 * switches pointer events and window drawing on and off. StartUi registers first and installs the
 * event system and the renderer after that; StopUi takes the renderer out and resets the event
 * system.
 */
#include "engine/ui/UiLayer.h"

#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"

namespace engine {

void RegisterUiComponents() {
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<CanvasGroup>();
    ComponentRegistry::Register<RectMask2D>();
    ComponentRegistry::Register<Mask>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<Text>();
    ComponentRegistry::Register<Button>();
    ComponentRegistry::Register<Slider>();
    ComponentRegistry::Register<Scrollbar>();
    ComponentRegistry::Register<ScrollRect>();
    ComponentRegistry::Register<Dropdown>();
    ComponentRegistry::Register<InputField>();
    ComponentRegistry::Register<HorizontalLayoutGroup>();
    ComponentRegistry::Register<VerticalLayoutGroup>();
    ComponentRegistry::Register<GridLayoutGroup>();
    ComponentRegistry::Register<LayoutElement>();
    ComponentRegistry::Register<EventTrigger>();
    ComponentRegistry::Register<Animator>();
    ComponentRegistry::Register<PhysicsRaycaster>();

    // What scene files may bind to buttons and sliders besides the game's own methods.
    EventMethods::Register<Animator>("Play", &Animator::Play);
    // The string is the name under which a binding finds the method, so renaming one here breaks
    // the scene files that use it, while renaming the C++ method alone does not.
    EventMethods::Register<Button>("Press", &Button::Press);
    EventMethods::Register<Slider>("SetValue", &Slider::SetValue);
    EventMethods::Register<Scrollbar>("SetValue", &Scrollbar::SetValue);
    EventMethods::Register<Dropdown>("SetValue", &Dropdown::SetValue);
    EventMethods::Register<InputField>("SetText", &InputField::SetText);
    EventMethods::Register<Text>("SetText", &Text::SetText);
}

// A headless run still gets components and events; only the drawing overlay is left out, and
// UiRenderer::BuildBatches can still be called directly.
void StartUi(bool headless) {
    RegisterUiComponents();
    EventSystem::Install();
    if (!headless) UiRenderer::Install();
}

void StopUi() {
    // Does nothing after a headless start, because Uninstall returns at once when no overlay was
    // added.
    UiRenderer::Uninstall();
    EventSystem::Get().Reset();
}

}  // namespace engine
