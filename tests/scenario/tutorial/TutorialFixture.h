#pragma once
// The first level's tutorial played as a player plays it: drags on the camera sticks, the mouse wheel, blocks
// dragged out of the palette onto the marked spots, the save panel's own buttons and name field, the play
// button. Every press is a pointer event on the real screen.
#include <string>

#include "engine/math/Math.h"
#include "game/ui/Tutorial.h"
#include "tests/scenario/world/LevelFixture.h"

class TutorialScene : public LevelScene {
protected:
    // Level 0 in campaign mode, the orbit camera left to the player (the base fixture fixes the view).
    void StartTutorial();
    game::Tutorial* tutorial() const;
    std::string Caption() const;
    engine::GameObject* Marker(int group, int marker) const;
    engine::GameObject* Under(const std::string& path) const;  // below GameRoot

    static engine::Vec2 CentreOf(const engine::GameObject* go);
    void Click(const engine::GameObject* go);
    // Pointer down on the stick, `moves` moves of `step` pixels each (turning back every `turn` moves), up.
    void DragStick(engine::GameObject* stick, engine::Vec2 step, int moves, int turn = 1000);
    void HoldMoveStick(int frames);
    // Presses the palette cell of `name` and drags the new block onto `surface` (a world point on the face of a
    // placed block), releasing there; the camera looks at that face from `outward`. The installed block or null.
    game::ConnectionPoints* DragFromPalette(const std::string& name, const engine::Vec3& surface,
                                            const engine::Vec3& outward);
    // The block its marker asks for, dragged onto the face under the marker.
    game::ConnectionPoints* PlaceOnMarker(const std::string& name, int group, int marker,
                                          engine::Vec3 offset = engine::Vec3(0));
    void Type(const std::string& text);
    // What the last drag made, and whether it stood on a point of the face, not red, when it was let go.
    engine::Ref<engine::GameObject> lastMade;
    bool lastPlaceable = false;

    // The three phases, asserting each step's hand-over on the way.
    void CameraPhase();
    void ConstructionPhase();
    void SavingPhase(const std::string& machine);
    // All of it: the car on the markers, saved as `machine`, play started with the play button.
    void PlayTutorial(const std::string& machine);
};
