// Leaving a scene lets go of what only it used. Music is decoded whole (some 15 MB a track) and each font size
// has a 4 MB atlas, so one kept after its scene was left would stay in memory for the rest of the run; the
// menu's pictures are some 4 MB decoded, and kept ones would add up as play reaches more of its panels.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Font.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "tests/scenario/menu/MenuFixture.h"

using namespace engine;

namespace {
struct Held {
    size_t clips, fonts, sprites, objects;
};
Held Now() { return {AudioClip::LoadedCount(), Font::CachedCount(), Resources::LoadedSpriteCount(), Object::LiveCount()}; }
// Objects of a tree: each game object, its transform and its components.
size_t ObjectsIn(const GameObject* go) {
    size_t n = 2 + go->components().size();
    for (int i = 0; i < go->transform()->childCount(); ++i) n += ObjectsIn(go->transform()->GetChild(i)->gameObject());
    return n;
}
}  // namespace

TEST_F(MenuScene, TripsToTheMenuAndBackHoldNoMoreThanTheFirstVisit) {
    startMode = "campaign";
    startLevel = 0;
    Start("", {}, "Map");  // straight into level 0, as the soak and a resumed run start
    ASSERT_EQ(SceneManager::GetActiveScene()->name, "Map");
    Frames(700);
    const Held first = Now();
    // The first trip leaves one thing behind, by design: the template the menu places its consent panel and
    // banner from (MapObjects/Services) stays in the template cache for the next visit.
    size_t objectsAfterFirstTrip = 0;
    for (int trip = 1; trip <= 3; ++trip) {
        SceneManager::LoadScene("Menu");
        Frames(30);
        ASSERT_EQ(SceneManager::GetActiveScene()->name, "Menu");
        if (trip == 1) Press("Canvas/PanelChangeLang/Box/ButtonOk");
        Press("Canvas/ButtonPlay");  // campaign -> levels
        Press("Canvas/ButtonPlay");  // level 0
        ASSERT_EQ(SceneManager::GetActiveScene()->name, "Map");
        Frames(700);  // long enough for the menu's font sizes to count as unused
        const Held now = Now();
        EXPECT_EQ(now.clips, first.clips) << "decoded sounds after trip " << trip;
        EXPECT_EQ(now.fonts, first.fonts) << "font sizes after trip " << trip;
        EXPECT_EQ(now.sprites, first.sprites) << "pictures after trip " << trip;
        if (trip == 1) {
            const GameObject* services = Resources::Load("MapObjects/Services");
            ASSERT_NE(services, nullptr);
            EXPECT_EQ(now.objects, first.objects + ObjectsIn(services)) << "objects left behind beside the template";
            objectsAfterFirstTrip = now.objects;
        }
        EXPECT_EQ(now.objects, objectsAfterFirstTrip) << "live objects after trip " << trip;
    }
}

// The machine shop's previews (seven of a quarter megabyte decoded) are the most the menu shows at once, and
// random play showed the menu's memory standing 3 MB above a level's while it was up: they are decoded while
// the shop shows and let go when it closes, so a trip through the menu that never opens the shop costs none.
TEST_F(MenuScene, TheMachinePreviewsAreHeldOnlyWhileTheMachineShopShows) {
    Start();
    Press("Canvas/PanelChangeLang/Box/ButtonOk");
    auto cellPicture = [&](int i) -> std::string {
        const RectTransform* content = menu()->scrollRectShopMech->content.Get();
        const Transform* cell = content ? content->transform()->GetChild(i) : nullptr;
        const Image* img = cell && cell->GetChild(0) ? cell->GetChild(0)->gameObject()->GetComponent<Image>() : nullptr;
        return img && img->sprite() ? img->sprite()->path : "(none)";
    };
    const size_t shut = Resources::LoadedSpriteCount();
    const std::string own = cellPicture(0);
    EXPECT_EQ(own.rfind("ShopMechanism/", 0), std::string::npos) << "a preview decoded before the shop opened";
    for (const char* back : {"Canvas/TopBar/ButtonBack", "Canvas/TopBar/ButtonCoins"}) {
        SCOPED_TRACE(back);
        Press("Canvas/TopBar/ButtonMachines");
        ASSERT_TRUE(menu()->PanelShopMechanism->activeSelf());
        EXPECT_EQ(cellPicture(0), "ShopMechanism/saveIcon/M_1");
        EXPECT_EQ(cellPicture(6), "ShopMechanism/saveIcon/M_7");
        EXPECT_EQ(Resources::LoadedSpriteCount(), shut + 7);
        Press(back);  // back to the modes, or over to another panel
        EXPECT_EQ(cellPicture(0), own);
        EXPECT_EQ(Resources::LoadedSpriteCount(), shut);
    }
}
