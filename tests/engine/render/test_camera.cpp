/*
 * Checks a camera's conversions between screen, viewport and world space, and the lookup of the
 * main camera. The fixture rebuilds the runtime, an 800 x 600 screen and one camera at the origin
 * for each test. The tests then move the camera or change its target, rect or projection and
 * compare the results with values worked out by hand. Screen size is global state, so it is set
 * before a test and put back afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"

using namespace engine;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        Screen::width = 800;
        Screen::height = 600;
        go = GameObject::Create("Camera");
        cam = go->AddComponent<Camera>();
    }
    void TearDown() override {
        Runtime::Get().Shutdown();
        Screen::width = 1280;
        Screen::height = 720;
    }
    // Both are set in SetUp and never deleted by the fixture; TearDown only shuts the runtime
    // down.
    GameObject* go = nullptr;
    Camera* cam = nullptr;
};

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST_F(CameraTest, RaysFromTheScreenFollowTheLeftHandedView) {
    go->transform()->SetPosition({1, 2, 3});
    Ray centre = cam->ScreenPointToRay(Vec2(400, 300));
    ExpectNear(centre.direction, Vec::forward);
    // The ray starts on the near plane, not at the camera's position.
    ExpectNear(centre.origin, Vec3(1, 2, 3 + cam->nearClipPlane));
    // The top edge is half the vertical field of view above the axis; the right edge lies towards +X.
    Ray top = cam->ScreenPointToRay(Vec2(400, 600));
    EXPECT_NEAR(glm::degrees(std::atan2(top.direction.y, top.direction.z)), 30.0f, 1e-3f);
    Ray right = cam->ScreenPointToRay(Vec2(800, 300));
    EXPECT_GT(right.direction.x, 0.5f);
    // The horizontal half angle widens with the aspect: tan 30° = 0.577, times 800/600 gives
    // 0.770, so about 37.6°.
    float halfH = std::atan(std::tan(glm::radians(30.0f)) * 800.0f / 600.0f);
    EXPECT_NEAR(std::atan2(right.direction.x, right.direction.z), halfH, 1e-4f);

    // Turned to look along +X, the screen's right is -Z.
    go->transform()->SetRotation(Euler(0, 90, 0));
    ExpectNear(cam->ScreenPointToRay(Vec2(400, 300)).direction, Vec::right);
    EXPECT_LT(cam->ScreenPointToRay(Vec2(800, 300)).direction.z, -0.5f);
}

TEST_F(CameraTest, WorldAndScreenPointsRoundTrip) {
    go->transform()->SetPosition({0, 5, -10});
    go->transform()->SetRotation(Euler(20, -15, 0));
    const Vec3 points[] = {{0, 0, 0}, {3, 1, 2}, {-4, 6, 8}, {0.5f, 4.5f, -2}};
    for (const Vec3& p : points) {
        Vec3 s = cam->WorldToScreenPoint(p);
        // Screen z is the depth along the camera's forward axis, not the straight distance to the
        // point.
        EXPECT_NEAR(s.z, glm::dot(p - go->transform()->position(), go->transform()->forward()), 1e-3f);
        ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f);
        Vec3 v = cam->WorldToViewportPoint(p);
        ExpectNear(cam->ViewportToWorldPoint(v), p, 2e-3f);
        // The ray through the point's pixel passes through the point.
        Ray r = cam->ScreenPointToRay(Vec2(s));
        // This projection onto the ray holds only for a direction of unit length.
        Vec3 closest = r.origin + r.direction * glm::dot(p - r.origin, r.direction);
        ExpectNear(closest, p, 2e-3f);
    }
    Vec3 s = cam->WorldToScreenPoint(go->transform()->position() + go->transform()->forward() * 7.0f);
    ExpectNear(s, Vec3(400, 300, 7));
}

TEST_F(CameraTest, TargetsRectsAndOrthographicViews) {
    cam->targetTexture = std::make_shared<RenderTexture>(200, 100);
    EXPECT_EQ(cam->pixelWidth(), 200);
    EXPECT_EQ(cam->pixelHeight(), 100);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), Vec3(100, 50, 5));
    cam->targetTexture.reset();
    cam->rect = {0.5f, 0, 0.5f, 1};  // the right half of the screen
    // The rect covers x from 400 to 800, so its centre is at 600.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), Vec3(600, 300, 5));
    ExpectNear(cam->ScreenPointToRay(Vec2(600, 300)).direction, Vec::forward);

    cam->rect = {0, 0, 1, 1};
    cam->orthographic = true;
    cam->orthographicSize = 3;
    Ray a = cam->ScreenPointToRay(Vec2(400, 600)), b = cam->ScreenPointToRay(Vec2(800, 300));
    ExpectNear(a.direction, Vec::forward);
    EXPECT_NEAR(a.origin.y, 3, 1e-4f);
    // orthographicSize is half the view's height, so half the width is 3 * 800/600 = 4.
    EXPECT_NEAR(b.origin.x, 4, 1e-4f);
}

TEST_F(CameraTest, MainCameraIsTheEnabledOneMarkedMain) {
    EXPECT_EQ(Camera::Main(), nullptr);
    cam->isMain = true;
    EXPECT_EQ(Camera::Main(), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    GameObject* other = GameObject::Create("Other");
    Camera* second = other->AddComponent<Camera>();
    second->isMain = true;
    EXPECT_EQ(Camera::Main(), second);
    // The component itself stays enabled here; its inactive object alone rules it out.
    other->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}
