// World objects under a camera's physics raycaster take part in the event system's raycast: the editing
// gizmo's buttons are such objects on layer 11. (Kept apart from the UI fixture: the renderer's headers and
// the UI's Image do not meet in one file.)
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"

using namespace engine;


TEST(UiWorldRaycast, GizmoButtonsOnLayer11AreHitThroughTheCamera) {
    Runtime::Get().Shutdown();
    Time::Reset();
    Screen::width = 800;
    Screen::height = 600;
    PhysicsWorld world;

    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->isMain = true;
    cam->transform()->SetPosition({0, 0, -10});
    cam->gameObject()->AddComponent<PhysicsRaycaster>();

    GameObject* near = GameObject::Create("MoveButton");
    near->SetLayer(11);
    near->transform()->SetPosition({0, 0, -2});
    near->AddComponent<BoxCollider>();
    GameObject* far = GameObject::Create("Block");
    far->SetLayer(9);
    far->transform()->SetPosition({0, 0, 3});
    far->AddComponent<BoxCollider>()->size = {4, 4, 4};
    GameObject* aside = GameObject::Create("Aside");
    aside->transform()->SetPosition({30, 0, 0});
    aside->AddComponent<BoxCollider>();
    world.SyncTransforms();

    auto hits = EventSystem::Get().RaycastAll({400, 300});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject->name, "MoveButton");
    EXPECT_EQ(hits[0].layer, 11);
    EXPECT_FALSE(hits[0].isUi);
    EXPECT_EQ(hits[0].camera, cam);
    EXPECT_NEAR(hits[0].distance, 7.5f - cam->nearClipPlane, 1e-3f);  // the ray starts on the near plane
    EXPECT_EQ(hits[1].layer, 9);

    // A drag keeps its press raycast across frames: the camera it names may be destroyed meanwhile.
    PointerEventData drag;
    drag.pointerPressRaycast = hits[0];
    drag.pointerCurrentRaycast = hits[0];
    EXPECT_EQ(drag.pressEventCamera(), cam);
    GameObject* camObject = cam->gameObject();
    DestroyImmediate(cam);
    EXPECT_EQ(drag.pressEventCamera(), nullptr);
    EXPECT_EQ(drag.enterEventCamera(), nullptr);
    cam = camObject->AddComponent<Camera>();
    cam->isMain = true;

    // The raycaster's mask leaves out layer 11; without a raycaster the camera takes no part.
    cam->GetComponent<PhysicsRaycaster>()->eventMask = ~(1 << 11);
    hits = EventSystem::Get().RaycastAll({400, 300});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject->name, "Block");
    cam->GetComponent<PhysicsRaycaster>()->SetEnabled(false);
    EXPECT_TRUE(EventSystem::Get().RaycastAll({400, 300}).empty());
    Runtime::Get().Shutdown();
    Screen::width = 1280;
    Screen::height = 720;
}
