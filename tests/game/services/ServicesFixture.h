#pragma once
// A headless launch of the game with the services object (consent question, banner, reports) placed on a
// canvas of its own, pointed at the local HTTPS server. One data folder lasts the whole test, so launches
// follow each other as a player's would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/App.h"
#include "game/services/AdsMyGames.h"
#include "game/services/ConsentPanel.h"
#include "game/services/RegDownloadGame.h"
#include "tests/support/LocalHttpsServer.h"

class ServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    struct Launch {
        std::optional<std::string> address;  // server address of both components; none = the shared server
        float timeout = 1.0f;         // s, per request
        std::function<void()> prefs;  // writes preferences before the services start
    };
    // Ends the running launch (if any) and starts the next one on the same data folder.
    void StartLaunch(const Launch& launch);
    void StartLaunch() { StartLaunch(Launch{}); }
    void EndLaunch();
    // A new empty data folder: the next launch is a first start.
    void FreshData();

    void Frames(int n);
    // Frames (with the wall clock running, as answers take real time) until `done` or `seconds` of wall time.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10);
    // Frames until every request sent has been answered and nothing new went out for a few frames.
    void Settle();

    // Preferences for a launch that is due to show the banner, with the player's consent.
    static void BannerDue();
    static void Agreed();

    game::AdsMyGames* ads() const;
    game::RegDownloadGame* reports() const;
    game::ConsentPanel* consent() const;
    engine::GameObject* Find(const std::string& path) const;  // below the services object
    // A finger down and up on the middle of the button at `buttonPath`, through the event system.
    void Tap(const std::string& buttonPath);

    static std::unique_ptr<LocalHttpsServer> server;
    std::unique_ptr<engine::App> app;
    std::string dataDir;
    engine::Ref<engine::GameObject> services;
};
