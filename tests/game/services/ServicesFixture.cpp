/*
 * Runs the real app headless against a local HTTPS server, so that tests can start launches,
 * advance frames, tap buttons and wait for network traffic. One server serves the whole suite,
 * while SetUp gives each test a new data folder. StartLaunch builds a new App on that folder, so
 * several launches in one test share their data unless FreshData comes between them. The app
 * advances only through the helpers that call App::Frame, and the component getters return null as
 * long as there is no services object.
 */
#include "tests/game/services/ServicesFixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/Setup.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/StoreLink.h"
#include "engine/platform/WebClient.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/foundations/PrefKeys.h"

using namespace engine;

std::unique_ptr<LocalHttpsServer> ServicesTest::server;

void ServicesTest::SetUpTestSuite() {
    // Registration is needed once per process, but this function runs again for every test suite
    // built on the fixture.
    static bool registered = false;
    if (!registered) {
        rigsmith::RegisterEverything();
        registered = true;
    }
    server = std::make_unique<LocalHttpsServer>();
    // A server that fails to start is dropped here, so SetUp can report it in each test by
    // checking the pointer.
    if (!server->Start()) server.reset();
}

void ServicesTest::TearDownTestSuite() {
    WebClient::SetTestCaFile("");
    server.reset();
}

void ServicesTest::SetUp() {
    ASSERT_TRUE(server) << "the local HTTPS server did not start";
    WebClient::SetTestCaFile(server->caFile());
    // The server outlives the test, so routes and recorded requests of the previous one have to be
    // cleared.
    server->SetRoutes(nlohmann::json::object());
    server->ClearRequests();
    dataDir = DataFolder::UseTemporary();
}

void ServicesTest::TearDown() {
    EndLaunch();
    StoreLink::SetOpener({});
    std::error_code ec;
    // dataDir is still empty if SetUp stopped at its server check. The error_code overload keeps a
    // failed removal from throwing during cleanup.
    if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
}

void ServicesTest::FreshData() {
    // The launch ends first, so the app is gone before its folder is deleted.
    EndLaunch();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    dataDir = DataFolder::UseTemporary();
}

void ServicesTest::EndLaunch() {
    // Makes a repeated call harmless, which StartLaunch, FreshData and TearDown rely on.
    if (!app) return;
    app.reset();
    Runtime::Get().Shutdown();
    Input::Reset();
}

void ServicesTest::StartLaunch(const Launch& launch) {
    EndLaunch();
    Time::Reset();
    Input::Reset();
    AppOptions o;
    o.headless = true;
    o.scene = "";
    o.dataDir = dataDir;
    o.resourcesDir = RIGSMITH_RESOURCES_DIR;
    o.windowWidth = 1280;
    o.windowHeight = 720;
    app = std::make_unique<App>(o);
    ASSERT_TRUE(app->Init());
    Screen::width = 1280;
    Screen::height = 720;
    // Preferences are written after Init but before the services object is created, so its
    // components find them in place from the start.
    if (launch.prefs) launch.prefs();

    // The test scene: a canvas with the services object as its last child, as the menu places it.
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>()->referenceResolution = {1920, 1080};  // as the menu's
    std::string why;
    GameObject* original = Resources::Load("MapObjects/Services", &why);
    ASSERT_NE(original, nullptr) << why;
    GameObject* s = Instantiate(original, canvas->transform());
    services = s;
    // Address and timeout are set before the first frame runs. A test may point the launch
    // elsewhere through launch.address; reports() then follows the same address.
    ads()->serverAddress = launch.address ? *launch.address : server->base();
    ads()->requestTimeout = launch.timeout;
    reports()->serverAddress = ads()->serverAddress;
    reports()->requestTimeout = launch.timeout;
    Frames(1);
}

void ServicesTest::Frames(int n) {
    for (int i = 0; i < n; ++i) app->Frame();
}

// Waits in real time, not in frames. The condition is tested first, so one that already holds
// returns true without running a frame; false means that time ran out.
bool ServicesTest::RunUntil(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        app->Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void ServicesTest::Settle() {
    int quiet = 0;
    uint64_t sent = WebClient::SentCount();
    RunUntil([&] {
        // A request sent and finished between two checks leaves Pending at 0, but it does change
        // SentCount. Only five idle checks in a row count as settled, since a reply may trigger
        // another request.
        const bool idle = WebClient::Pending() == 0 && WebClient::SentCount() == sent;
        sent = WebClient::SentCount();
        quiet = idle ? quiet + 1 : 0;
        return quiet >= 5;
    }, 15);
}

void ServicesTest::BannerDue() {
    PlayerPrefs::SetInt(std::string(game::keys::firstStartAds), 1);
    PlayerPrefs::SetInt(std::string(game::keys::tempClose), 0);
    Agreed();
}

void ServicesTest::Agreed() { PlayerPrefs::SetInt(std::string(game::keys::acceptedGDPR), 1); }

game::AdsMyGames* ServicesTest::ads() const { return services ? services->GetComponent<game::AdsMyGames>() : nullptr; }
game::RegDownloadGame* ServicesTest::reports() const {
    return services ? services->GetComponent<game::RegDownloadGame>() : nullptr;
}
game::ConsentPanel* ServicesTest::consent() const {
    return services ? services->GetComponent<game::ConsentPanel>() : nullptr;
}

GameObject* ServicesTest::Find(const std::string& path) const {
    Transform* t = services ? services->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

// A failed ASSERT leaves this helper only; the calling test carries on with its next statement.
void ServicesTest::Tap(const std::string& buttonPath) {
    GameObject* go = Find(buttonPath);
    ASSERT_NE(go, nullptr) << buttonPath;
    ASSERT_NE(go->GetComponent<Button>(), nullptr) << buttonPath << " is no button";
    ASSERT_TRUE(go->activeInHierarchy()) << buttonPath << " is not on screen";
    auto* rect = go->GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    const auto corners = rect->GetWorldCorners();
    // Corners 0 and 2 lie diagonally opposite, so their average is the centre: x from 100 to 300
    // gives 200.
    const Vec2 at{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    Input::InjectPointer(PointerAction::Down, at);
    // Press and release are handled in separate frames, so the button sees the pointer go down
    // before it comes up.
    Frames(1);
    Input::InjectPointer(PointerAction::Up, at);
    Frames(1);
}
