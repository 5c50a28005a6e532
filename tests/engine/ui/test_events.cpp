/*
 * Tests how UI input finds its target and what the handlers then receive. Pointer and touch events
 * go in through the input queue and are handled when a frame runs, while raycasts and selection
 * are asked of the EventSystem directly. Small components record calls or destroy objects in the
 * middle of an event, which shows that dispatch copes with targets that vanish. The last tests
 * invoke events whose calls are bound by method name. Canvas positions count from the centre and
 * pointer positions from the screen corner, so a rectangle at {-200, 0} is centred on pixel {200,
 * 300}.
 */
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Text.h"

using namespace engine;
using uitest::UiTest;

namespace {
// Keeps the order of the hits, so comparing the result with a list checks depth order as well as
// membership.
std::vector<std::string> Names(const std::vector<RaycastResult>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.gameObject->name);
    return out;
}

// Destroys another object when the pointer leaves it or when it loses the selection.
class Saboteur final : public Component,
                       public IPointerEnterHandler,
                       public IPointerExitHandler,
                       public ISelectHandler,
                       public IDeselectHandler {
    RIGSMITH_COMPONENT(Saboteur)
public:
    // A Ref tests false once its object is destroyed, so a second exit or deselect finds no victim
    // and does nothing.
    Ref<GameObject> victim;
    int enters = 0, selects = 0;
    void OnPointerEnter(PointerEventData&) override { ++enters; }
    void OnPointerExit(PointerEventData&) override { DestroyVictim(); }
    void OnSelect() override { ++selects; }
    void OnDeselect() override { DestroyVictim(); }
    void DestroyVictim() {
        if (victim) DestroyImmediate(victim.Get());
    }
};
}  // namespace

TEST_F(UiTest, HandlersThatDestroyTheNextTargetEndTheEventSafely) {
    // Leaving A destroys B and its child, the very objects the pointer moves onto.
    Image* a = MakeImage("A", {100, 100}, {-200, 0});
    Image* b = MakeImage("B", {100, 100}, {200, 0});
    // Centred on B and drawn over it, so the pointer at {600, 300} meets the child first.
    // Destroying B takes the child with it.
    Image* bChild = MakeImage("BChild", {50, 50}, {0, 0}, b->transform());
    auto* onA = a->gameObject()->AddComponent<Saboteur>();
    auto* onChild = bChild->gameObject()->AddComponent<Saboteur>();
    // Taken while the component is alive, because the raw pointer onChild must not be used after
    // the move that destroys it.
    Ref<Saboteur> childRef(onChild);
    onA->victim = b->gameObject();
    Frame();
    Move({200, 300});
    EXPECT_EQ(onA->enters, 1);
    // A's exit handler runs during this move and destroys B before B or its child can be entered.
    Move({600, 300});
    EXPECT_FALSE(childRef);
    Frame();
    EXPECT_TRUE(EventSystem::Get().RaycastAll({600, 300}).empty());
    Move({200, 300});  // hovering still works afterwards
    EXPECT_EQ(onA->enters, 2);

    // Losing the selection destroys the object about to be selected: nothing is selected, nothing told.
    GameObject* c = MakeImage("C", {10, 10}, {0, 100})->gameObject();
    auto* onC = c->AddComponent<Saboteur>();
    auto* d = MakeImage("D", {10, 10}, {0, -100})->gameObject()->AddComponent<Saboteur>();
    Ref<Saboteur> dRef(d);
    onC->victim = d->gameObject();
    EventSystem::Get().SetSelectedGameObject(c);
    EXPECT_EQ(onC->selects, 1);
    // C's OnDeselect destroys D while this call is still switching to it. The selection must end
    // up null, neither back on C nor pointing at the dead D.
    EventSystem::Get().SetSelectedGameObject(d->gameObject());
    EXPECT_FALSE(dRef);
    EXPECT_EQ(EventSystem::Get().currentSelectedGameObject(), nullptr);
}

TEST_F(UiTest, RaycastIsFrontToBackOverTargetsThatAreShown) {
    Image* back = MakeImage("Back", {300, 300}, {0, 0});
    Image* front = MakeImage("Front", {100, 100}, {0, 0});
    Image* inactive = MakeImage("Inactive", {100, 100}, {0, 0});
    Image* noTarget = MakeImage("NoTarget", {100, 100}, {0, 0});
    Image* disabled = MakeImage("Disabled", {100, 100}, {0, 0});
    Image* child = MakeImage("ChildOfBack", {50, 50}, {0, 0}, back->transform());
    Text* label = MakeRect("Label", {80, 20}, {0, 0})->gameObject()->AddComponent<Text>();
    inactive->gameObject()->SetActive(false);
    noTarget->raycastTarget = false;
    disabled->SetEnabled(false);
    front->gameObject()->SetLayer(5);
    (void)label;
    (void)child;

    // Later siblings draw on top; a child draws over its parent but under the parent's later siblings.
    EXPECT_EQ(Names(EventSystem::Get().RaycastAll({400, 300})),
              (std::vector<std::string>{"Label", "Front", "ChildOfBack", "Back"}));
    // Index 1 is Front, the object put on layer 5 above, so this checks that a hit carries its own
    // object's layer.
    auto hits = EventSystem::Get().RaycastAll({400, 300});
    EXPECT_EQ(hits[1].layer, 5);
    EXPECT_TRUE(hits[1].isUi);
    // Outside the small images only the big one is hit; outside everything, nothing.
    EXPECT_EQ(Names(EventSystem::Get().RaycastAll({300, 300})), (std::vector<std::string>{"Back"}));
    // Back is 300 wide and high around {400, 300}, covering 250..550 across and 150..450 up, so
    // {10, 10} misses it.
    EXPECT_TRUE(EventSystem::Get().RaycastAll({10, 10}).empty());

    // Reordering siblings reorders the hits; a canvas with a higher sorting order is in front of all of it.
    front->transform()->SetAsFirstSibling();
    // Front is now behind even Back, which leaves the order Label, ChildOfBack, Back, Front.
    EXPECT_EQ(Names(EventSystem::Get().RaycastAll({400, 300}))[1], "ChildOfBack");
    GameObject* top = GameObject::Create("TopCanvas");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    MakeImage("Popup", {20, 20}, {0, 0}, top->transform());
    EXPECT_EQ(Names(EventSystem::Get().RaycastAll({400, 300})).front(), "Popup");

    // A scroll view's mask hides (and so stops hits on) what lies outside it.
    RectTransform* view = MakeRect("View", {40, 40}, {200, 0});
    view->gameObject()->AddComponent<RectMask2D>();
    MakeImage("Clipped", {200, 40}, {0, 0}, view->transform());
    EXPECT_EQ(Names(EventSystem::Get().RaycastAll({600, 300})), (std::vector<std::string>{"Clipped"}));
    // Clipped itself spans x 500..700, so 660 is inside its rectangle, but the mask on View only
    // lets 580..620 through.
    EXPECT_TRUE(EventSystem::Get().RaycastAll({660, 300}).empty());
    // A canvas group that stops raycasts lets them through to what lies behind.
    top->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    // Popup still has the higher sorting order but is passed over, so Label is the front hit
    // again.
    EXPECT_EQ(Names(EventSystem::Get().RaycastAll({400, 300})).front(), "Label");
}

TEST_F(UiTest, ButtonClicksOnReleaseOverItUnlessDragged) {
    Image* img = MakeImage("Button", {100, 60}, {0, 0});
    auto* button = img->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Frame();
    Down({400, 300});
    // The button covers x 350..450 and y 270..330, so a release slightly off the press point is
    // still over it.
    Up({410, 305});
    EXPECT_EQ(clicks, 1);
    // Released outside: no click.
    Down({400, 300});
    Up({600, 300});
    EXPECT_EQ(clicks, 1);
    // Not interactable: no click, and the graphic shows the disabled tint.
    button->interactable = false;
    Down({400, 300});
    Up({400, 300});
    EXPECT_EQ(clicks, 1);
    // Ten frames of 1/60 s give the tint about 0.17 s to reach its disabled value before the alpha
    // is read.
    Frame(10);
    EXPECT_FLOAT_EQ(img->tint().a, 0.5f);
    button->interactable = true;
    // Pressed and released between two frames still clicks.
    Input::InjectPointer(PointerAction::Down, {400, 300});
    Input::InjectPointer(PointerAction::Up, {400, 300});
    Frame();
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, EventTriggerEntriesFromCodeGetDownDragAndUp) {
    Image* img = MakeImage("Hold", {100, 100}, {0, 0});
    auto* trigger = img->gameObject()->AddComponent<EventTrigger>();
    std::vector<std::string> log;
    trigger->Add(EventTriggerType::PointerDown).AddListener([&](PointerEventData* e) {
        log.push_back("down " + std::to_string(int(e->position.x)));
    });
    trigger->Add(EventTriggerType::Drag).AddListener([&](PointerEventData* e) {
        log.push_back("drag " + std::to_string(int(e->delta.x)));
    });
    trigger->Add(EventTriggerType::PointerUp).AddListener([&](PointerEventData*) { log.push_back("up"); });
    Frame();
    Down({400, 300});
    Move({405, 300});  // under the drag threshold
    Move({420, 300});  // past it
    Move({440, 300});
    Up({440, 300});
    // Each drag reports the step since the previous move: 420 - 405 = 15, then 440 - 420 = 20. The
    // first 5 pixels, moved below the threshold, are not reported at all, not even added to the
    // first drag.
    EXPECT_EQ(log, (std::vector<std::string>{"down 400", "drag 15", "drag 20", "up"}));
}

TEST_F(UiTest, TwoFingersPressTwoControlsAtOnce) {
    auto* left = MakeImage("Left", {100, 100}, {-200, 0})->gameObject()->AddComponent<EventTrigger>();
    auto* right = MakeImage("Right", {100, 100}, {200, 0})->gameObject()->AddComponent<EventTrigger>();
    int leftHeld = 0, rightHeld = 0;
    left->Add(EventTriggerType::PointerDown).AddListener([&](PointerEventData*) { leftHeld = 1; });
    left->Add(EventTriggerType::PointerUp).AddListener([&](PointerEventData*) { leftHeld = 0; });
    right->Add(EventTriggerType::PointerDown).AddListener([&](PointerEventData*) { rightHeld = 1; });
    right->Add(EventTriggerType::PointerUp).AddListener([&](PointerEventData*) { rightHeld = 0; });
    Frame();
    Input::InjectTouch(0, TouchAction::Down, {200, 300});
    Frame();
    Input::InjectTouch(1, TouchAction::Down, {600, 300});
    Frame();
    EXPECT_EQ(leftHeld, 1);
    EXPECT_EQ(rightHeld, 1);
    int fingers = 0;
    // Entries are keyed by pointer id, and IsTouch keeps any pointer that is not a finger out of
    // the count.
    for (auto& [id, data] : EventSystem::Get().pointers()) fingers += IsTouch(id) ? 1 : 0;
    EXPECT_EQ(fingers, 2);
    Input::InjectTouch(0, TouchAction::Up, {200, 300});
    Frame();
    EXPECT_EQ(leftHeld, 0);
    // Lifting finger 0 must release only the control it pressed; finger 1 still holds Right.
    EXPECT_EQ(rightHeld, 1);
    Input::InjectTouch(1, TouchAction::Up, {600, 300});
    Frame();
    EXPECT_EQ(rightHeld, 0);
}

namespace {
class PanelSwitch final : public Component {
    RIGSMITH_COMPONENT(PanelSwitch)
public:
    // Starts at a value that no test passes to Show, so a change proves that the call arrived.
    int last = -1;
    void Show(int id) { last = id; }
};
// Owns the event that closes it, as a window's own close button does.
class SelfClosing final : public Component {
    RIGSMITH_COMPONENT(SelfClosing)
public:
    Event<> onClose;
    // Destroys the object that holds this component, and onClose with it, possibly while onClose
    // is still being invoked.
    void Close() { DestroyImmediate(gameObject()); }
};
}  // namespace

TEST_F(UiTest, CallsBoundInFilesReachRegisteredMethods) {
    // Makes the method reachable by name. The call below targets the GameObject and gives no type,
    // so the name alone has to lead to the component's method.
    EventMethods::Register<PanelSwitch>("Show", &PanelSwitch::Show);
    GameObject* controller = GameObject::Create("Controller");
    auto* sw = controller->AddComponent<PanelSwitch>();
    GameObject* panel = GameObject::Create("Panel");
    Event<> onClick;
    PersistentCall show;
    show.target = controller;
    show.method = "Show";
    show.arg = CallArg::Of(3);
    PersistentCall hide;
    hide.target = panel;
    // SetActive belongs to the object itself and not to a component, so this call names the type
    // explicitly.
    hide.type = "GameObject";
    hide.method = "SetActive";
    hide.arg = CallArg::Of(false);
    onClick.persistentCalls = {show, hide};
    // Written and read back, as a scene file holds them.
    Json scratch;
    Reflector writer(Reflector::Mode::Save, scratch);
    // The result is an array with one element per call, in the order they were bound; the argument
    // is stored as a bare value, 3 for the first.
    Json saved = FieldIO<Event<>>::Save(onClick, writer);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["method"], "Show");
    EXPECT_EQ(saved[0]["arg"], 3);
    onClick.Invoke();
    EXPECT_EQ(sw->last, 3);
    EXPECT_FALSE(panel->activeSelf());
    // A destroyed target is skipped quietly.
    DestroyImmediate(controller);
    // There is nothing to assert afterwards, as sw died with the controller; the test passes by
    // getting through the call.
    onClick.Invoke();
}

TEST_F(UiTest, AnEventWhoseCallDestroysItsOwnerFinishesItsCalls) {
    EventMethods::Register<SelfClosing>("Close", &SelfClosing::Close);
    EventMethods::Register<PanelSwitch>("Show", &PanelSwitch::Show);
    auto* sw = GameObject::Create("Controller")->AddComponent<PanelSwitch>();
    GameObject* window = GameObject::Create("Window");
    auto* closing = window->AddComponent<SelfClosing>();
    Ref<SelfClosing> ref(closing);
    PersistentCall close;
    close.target = window;
    close.method = "Close";
    PersistentCall show;
    show.target = sw->gameObject();
    show.method = "Show";
    show.arg = CallArg::Of(7);
    // Close comes first on purpose: the window, the component and the event are gone before Show
    // and the code listener have their turn, and both must still run.
    closing->onClose.persistentCalls = {close, show};
    int heard = 0;
    closing->onClose.AddListener([&] { ++heard; });
    closing->onClose.Invoke();
    // Only the Ref may be asked now, since closing points to a destroyed component. The controller
    // is a separate object, so sw stays valid.
    EXPECT_FALSE(ref);
    EXPECT_EQ(sw->last, 7);
    EXPECT_EQ(heard, 1);
}
