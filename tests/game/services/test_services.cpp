// The consent question, the cross-promotion banner, the usage reports and the connectivity check against the
// local HTTPS server, launch after launch on one data folder.
#include <chrono>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/StoreLink.h"
#include "engine/platform/WebClient.h"
#include "engine/render/Png.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/construction/Building.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/localization/LocalizationText.h"
#include "game/services/Consent.h"
#include "game/services/ConnectivityProbe.h"
#include "game/services/WebService.h"
#include "tests/game/services/ServicesFixture.h"

using namespace engine;
using nlohmann::json;
namespace keys = game::keys;

namespace {

const std::string kAds = "/myAds/sendClickAds.php";
const std::string kStats = "/myScripts/GameInstal.php";

int Int(std::string_view key) { return PlayerPrefs::GetInt(std::string(key), 0); }
std::string Str(std::string_view key) { return PlayerPrefs::GetString(std::string(key)); }

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// A 2 x 1 banner: red on the left, blue on the right.
std::string BannerHex() {
    const std::vector<uint8_t> rgba{255, 0, 0, 255, 0, 0, 255, 255};
    return Hex(Png::Encode(rgba, 2, 1));
}

// What the server saw, in order: the command of each form post, "GET <path>" for each picture.
std::vector<std::string> Seen(const LocalHttpsServer& s, const std::string& path = "") {
    std::vector<std::string> out;
    for (const json& r : s.Requests()) {
        const std::string p = r.value("path", "");
        if (!path.empty() && p.rfind(path, 0) != 0) continue;
        out.push_back(r.value("method", "") == "GET" ? "GET " + p : r["form"].value("command", "?"));
    }
    return out;
}

json GoodAds() {
    const std::string banner = BannerHex();
    return {{"POST " + kAds + " internetConnect", {{"body", "online"}}},
            {"POST " + kAds + " checkNewAds", {{"body", "7"}}},
            {"POST " + kAds + " checkLinkGame", {{"body", "com.maker.other_game"}}},
            {"POST " + kAds + " clickAds", {{"body", "ok"}}},
            {"GET /myAds/AdsBaner_0.png", {{"body_hex", banner}}},
            {"GET /myAds/AdsBaner_1.png", {{"body_hex", banner}}}};
}

// Reports already made today, so only the banner talks to the server.
void ReportsDone() {
    PlayerPrefs::SetInt(std::string(keys::regInst), 1);
    PlayerPrefs::SetString(std::string(keys::dailyDate), game::TodayText());
}

bool Shown(GameObject* panel) { return panel && panel->activeSelf(); }

}  // namespace

// Each report writes its key only for its exact word with a 2xx status; anything else leaves the preferences
// as they were, so the next launch reports again.
TEST_F(ServicesTest, ReportsTakeOnlyTheirExactWord) {
    struct Case {
        const char* name;
        std::function<json(const std::string& word)> answer;
        bool taken;
    };
    const Case cases[] = {
        {"exact word", [](const std::string& w) { return json{{"body", w}}; }, true},
        {"other case", [](const std::string& w) { return json{{"body", std::string(1, char(w[0] - 32)) + w.substr(1)}}; }, false},
        {"trailing newline", [](const std::string& w) { return json{{"body", w + "\n"}}; }, false},
        {"server error", [](const std::string& w) { return json{{"status", 500}, {"body", w}}; }, false},
        {"time-out", [](const std::string& w) { return json{{"delay", 3}, {"body", w}}; }, false},
        {"oversized", [](const std::string& w) { return json{{"repeat", w}, {"count", 2000}}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->SetRoutes({{"POST " + kStats + " regInstal", c.answer("instReg")},
                           {"POST " + kStats + " dailyActivity", c.answer("activityReg")}});
        server->ClearRequests();
        StartLaunch({.prefs = Agreed});
        Settle();
        EXPECT_EQ(Str(keys::instDate), game::TodayText()) << "the install date is kept from the first launch on";
        EXPECT_EQ(Int(keys::regInst), c.taken ? 1 : 0);
        EXPECT_EQ(Str(keys::dailyDate), c.taken ? game::TodayText() : "");
        std::vector<json> seen;
        for (const json& r : server->Requests())
            if (r["path"] == kStats) seen.push_back(r);
        ASSERT_EQ(seen.size(), 2u);
        for (const json& r : seen) {
            const json& f = r["form"];
            EXPECT_EQ(f["nameGame"], "Rigsmith");
            if (f["command"] == "regInstal") {
                EXPECT_EQ(f["dateInst"], Str(keys::instDate));
            } else {
                EXPECT_EQ(f["dateActivity"], game::TodayText());
            }
        }
        EndLaunch();
        if (c.taken) FreshData();  // the next case starts unreported
    }
    // After all those failures one good answer is enough; then nothing more is reported today.
    server->SetRoutes({{"POST " + kStats + " regInstal", {{"body", "instReg"}}},
                       {"POST " + kStats + " dailyActivity", {{"body", "activityReg"}}}});
    StartLaunch({.prefs = Agreed});
    Settle();
    EXPECT_EQ(Int(keys::regInst), 1);
    EXPECT_EQ(Str(keys::dailyDate), game::TodayText());
    server->ClearRequests();
    StartLaunch();
    Settle();
    EXPECT_TRUE(Seen(*server, kStats).empty());
}

// The chain online -> banner number -> promoted game -> picture stops quietly at the first answer it cannot use.
TEST_F(ServicesTest, BannerChainStopsAtTheFirstUnusableAnswer) {
    const std::vector<std::string> full{"internetConnect", "checkNewAds", "checkLinkGame", "GET /myAds/AdsBaner_"};
    struct Case {
        const char* name;
        json routes;         // over the good ones
        size_t reached;      // how far along `full` the server was asked
        bool shown;
        const char* logged;  // part of a log line, "" for none expected
        int storedNumber = 0;
    };
    const std::string big(3 * 1024 * 1024 / 8, 'x');
    const Case cases[] = {
        {"every answer good", json::object(), 4, true, ""},
        {"online in other case", {{"POST " + kAds + " internetConnect", {{"body", "Online"}}}}, 1, false, ""},
        {"online with status 500", {{"POST " + kAds + " internetConnect", {{"status", 500}, {"body", "online"}}}}, 1, false, ""},
        {"number not whole", {{"POST " + kAds + " checkNewAds", {{"body", "7.5"}}}}, 2, false, ""},
        {"number empty", {{"POST " + kAds + " checkNewAds", {{"body", ""}}}}, 2, false, ""},
        {"number already clicked", json::object(), 2, false, "", 7},
        {"link is an address", {{"POST " + kAds + " checkLinkGame", {{"body", "https://elsewhere.example/x"}}}}, 3, false, "no package identifier"},
        {"link with a query", {{"POST " + kAds + " checkLinkGame", {{"body", "com.maker.game&id=x"}}}}, 3, false, "no package identifier"},
        {"link names this game", {{"POST " + kAds + " checkLinkGame", {{"body", "rigsmith"}}}}, 3, false, ""},
        {"link empty", {{"POST " + kAds + " checkLinkGame", {{"body", ""}}}}, 3, false, ""},
        {"link fails", {{"POST " + kAds + " checkLinkGame", {{"status", 500}}}}, 3, false, "Ошибка авторизации: HTTP 500"},
        {"picture fails", {{"GET /myAds/AdsBaner_0.png", {{"status", 404}}}, {"GET /myAds/AdsBaner_1.png", {{"status", 404}}}}, 4, false, "Ошибка авторизации: HTTP 404"},
        {"picture too wide", {{"GET /myAds/AdsBaner_0.png", {{"body_hex", "89504e470d0a1a0a0000000d4948445200001000000000010806000000"}}},
                              {"GET /myAds/AdsBaner_1.png", {{"body_hex", "89504e470d0a1a0a0000000d4948445200001000000000010806000000"}}}}, 4, false, "4096 x 1 pixels"},
        {"picture too long", {{"GET /myAds/AdsBaner_0.png", {{"repeat", "89504e47"}, {"count", big.size()}}},
                              {"GET /myAds/AdsBaner_1.png", {{"repeat", "89504e47"}, {"count", big.size()}}}}, 4, false, "longer than"},
        {"picture no PNG", {{"GET /myAds/AdsBaner_0.png", {{"body", "<html>"}}}, {"GET /myAds/AdsBaner_1.png", {{"body", "<html>"}}}}, 4, false, "no PNG"},
        {"picture late", {{"GET /myAds/AdsBaner_0.png", {{"delay", 3}}}, {"GET /myAds/AdsBaner_1.png", {{"delay", 3}}}}, 4, false, "Ошибка авторизации: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json routes = GoodAds();
        routes.update(c.routes);
        server->SetRoutes(routes);
        server->ClearRequests();
        LogCapture log;
        StartLaunch({.prefs = [&] {
            BannerDue();
            ReportsDone();
            PlayerPrefs::SetInt(std::string(keys::numberAds), c.storedNumber);
        }});
        Settle();
        const auto seen = Seen(*server);
        ASSERT_EQ(seen.size(), c.reached) << ::testing::PrintToString(seen);
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].rfind(full[i], 0), 0u) << seen[i];
        EXPECT_EQ(Shown(ads()->PanelBaner.Get()), c.shown);
        if (*c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
        }
        if (c.shown) {
            auto* image = ads()->imageBanerAds.Get();
            ASSERT_NE(image, nullptr);
            ASSERT_NE(image->sprite(), nullptr);
            EXPECT_EQ(image->sprite()->width, 2);
            EXPECT_EQ(image->sprite()->height, 1);
            EXPECT_EQ(image->sprite()->pixelsPerUnit, 100.0f);
            EXPECT_EQ(ads()->textureAds, image->sprite());
            EXPECT_EQ(ads()->numberAdsServer, 7);
            EXPECT_EQ(ads()->urlGames, "com.maker.other_game");
        } else if (std::string(c.name).rfind("link is", 0) == 0 || std::string(c.name).rfind("link with", 0) == 0) {
            EXPECT_EQ(ads()->urlGames, "") << "a refused identifier is dropped";
        }
        EndLaunch();
    }
}

// A tap on the shown banner opens the promoted game's store page, remembers the banner and reports the click;
// the same banner is not offered at the next launch. The close button skips the next five launches.
TEST_F(ServicesTest, TapRecordsTheClickAndCloseSkipsLaunches) {
    std::vector<std::string> opened;
    StoreLink::SetOpener([&](const std::string& link) {
        opened.push_back(link);
        return true;
    });
    server->SetRoutes(GoodAds());
    StartLaunch({.prefs = [] {
        BannerDue();
        ReportsDone();
    }});
    Settle();
    ASSERT_TRUE(Shown(ads()->PanelBaner.Get()));
    const int line = ads()->numberLine;
    server->ClearRequests();
    Tap("PanelBaner/Banner");
    Settle();
    EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.maker.other_game"});
    EXPECT_FALSE(Shown(ads()->PanelBaner.Get()));
    EXPECT_EQ(Int(keys::numberAds), 7);
    const auto seen = server->Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["form"], (json{{"command", "clickAds"}, {"fromGame", "rigsmith"}, {"numberAdsServer", "7"},
                                     {"numberLine", std::to_string(line)}}));

    server->ClearRequests();
    StartLaunch();
    Settle();
    EXPECT_EQ(Seen(*server), (std::vector<std::string>{"internetConnect", "checkNewAds"}));
    EXPECT_FALSE(Shown(ads()->PanelBaner.Get()));

    // A new banner number: shown again, and closed this time.
    json routes = GoodAds();
    routes["POST " + kAds + " checkNewAds"] = {{"body", "8"}};
    server->SetRoutes(routes);
    StartLaunch();
    Settle();
    ASSERT_TRUE(Shown(ads()->PanelBaner.Get()));
    Tap("PanelBaner/ButtonClose");
    EXPECT_FALSE(Shown(ads()->PanelBaner.Get()));
    EXPECT_EQ(Int(keys::tempClose), 5);
    EXPECT_EQ(opened.size(), 1u) << "closing opens no store page";
    server->ClearRequests();
    for (int launch = 1; launch <= 5; ++launch) {
        StartLaunch();
        Settle();
        EXPECT_TRUE(Seen(*server, kAds).empty()) << "launch " << launch << " after closing";
        EXPECT_EQ(Int(keys::tempClose), 5 - launch);
    }
    StartLaunch();
    Settle();
    EXPECT_TRUE(Shown(ads()->PanelBaner.Get())) << "the sixth launch after closing shows the banner again";
}

// The very first launch shows no banner and the next three skip it: the fifth is the first to ask.
TEST_F(ServicesTest, FirstLaunchesSkipTheBanner) {
    server->SetRoutes(GoodAds());
    for (int launch = 1; launch <= 5; ++launch) {
        SCOPED_TRACE(launch);
        server->ClearRequests();
        StartLaunch({.prefs = [launch] {
            if (launch == 1) {
                Agreed();
                ReportsDone();
            }
        }});
        Settle();
        EXPECT_EQ(Int(keys::firstStartAds), 1);
        if (launch < 5) {
            EXPECT_TRUE(Seen(*server, kAds).empty());
            EXPECT_EQ(Int(keys::tempClose), launch == 1 ? 3 : 4 - launch);
        } else {
            EXPECT_FALSE(Seen(*server, kAds).empty());
            EXPECT_TRUE(Shown(ads()->PanelBaner.Get()));
        }
    }
}

// Until the player agrees the server sees nothing at all; declining keeps it that way across launches; agreeing
// later (the settings open the question again) lets the reports and the banner go out in that same session.
TEST_F(ServicesTest, NothingIsSentWithoutConsent) {
    json routes = GoodAds();
    routes["POST " + kStats + " regInstal"] = {{"body", "instReg"}};
    routes["POST " + kStats + " dailyActivity"] = {{"body", "activityReg"}};
    server->SetRoutes(routes);
    const uint64_t sentBefore = WebClient::SentCount();
    auto due = [] {
        PlayerPrefs::SetInt(std::string(keys::firstStartAds), 1);
        PlayerPrefs::SetInt(std::string(keys::tempClose), 0);
    };
    StartLaunch({.prefs = due});
    GameObject* panel = consent()->panelConsent.Get();
    ASSERT_TRUE(Shown(panel)) << "the question comes up on the first start";
    for (auto* label : {consent()->textTitle.Get(), consent()->textDetails.Get(), consent()->textAgree.Get(),
                        consent()->textDecline.Get()}) {
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->text.empty());
        EXPECT_EQ(label->text.find("No Text defined"), std::string::npos) << label->text;
    }
    game::LocalizationText::SetLanguage("JA");
    Frames(1);
    EXPECT_EQ(consent()->textAgree->text, game::LocalizationText::GetText("consent_agree"));
    game::LocalizationText::SetLanguage("EN");
    RunUntil([] { return false; }, 1.0);
    EXPECT_EQ(WebClient::SentCount(), sentBefore);

    Tap("PanelConsent/Window/ButtonDecline");
    EXPECT_FALSE(Shown(panel));
    EXPECT_EQ(game::Consent::Get(), game::ConsentState::Declined);
    RunUntil([] { return false; }, 0.5);
    StartLaunch({.prefs = due});
    EXPECT_FALSE(Shown(consent()->panelConsent.Get())) << "an answer is asked once";
    RunUntil([] { return false; }, 0.5);
    EXPECT_EQ(WebClient::SentCount(), sentBefore);
    EXPECT_TRUE(server->Requests().empty());

    consent()->ButtonOpen();
    Frames(1);
    Tap("PanelConsent/Window/ButtonAgree");
    EXPECT_EQ(game::Consent::Get(), game::ConsentState::Accepted);
    Settle();
    const auto seen = Seen(*server);
    for (const char* c : {"regInstal", "dailyActivity", "internetConnect"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), c), seen.end()) << c;
    EXPECT_EQ(Int(keys::regInst), 1);
}

// The shipped default: no server address, so no request at all, whatever the preferences say.
TEST_F(ServicesTest, NoAddressNoRequest) {
    const uint64_t before = WebClient::SentCount();
    StartLaunch({.address = std::string(), .prefs = BannerDue});
    Frames(30);
    EXPECT_EQ(WebClient::SentCount(), before);
    EXPECT_EQ(Str(keys::instDate), game::TodayText());
    EXPECT_FALSE(Shown(ads()->PanelBaner.Get()));
}

namespace {
class ProbeHost : public engine::Component {
    RIGSMITH_COMPONENT(ProbeHost)
};
}  // namespace

// The connectivity check: with consent, one GET; after failures it waits 5, 10, 20 ... seconds; "net" follows
// the last result; without consent or without an address it sends nothing.
TEST_F(ServicesTest, ConnectivityCheckBacksOffAndRespectsConsent) {
    server->SetRoutes({{"GET /probe", {{"status", 500}}}});
    StartLaunch({.address = std::string(), .prefs = [] { PlayerPrefs::SetInt(std::string(keys::acceptedGDPR), 2); }});
    auto* host = GameObject::Create("ProbeHost")->AddComponent<ProbeHost>();
    int online = 0;
    host->StartRoutine(game::ConnectivityProbe::Run(server->base() + "/probe", 1.0f, [&] { ++online; }));
    host->StartRoutine(game::ConnectivityProbe::Run("", 1.0f, [&] { ++online; }));
    const double start = Time::time;
    while (Time::time < start + 30) Frames(60);
    EXPECT_TRUE(server->Requests().empty()) << "declined: nothing is sent";

    game::Consent::Set(true);
    std::vector<double> asked;  // game time of each check the server saw
    LogCapture log;
    RunUntil([&] {
        const size_t n = server->Requests().size();
        while (asked.size() < n) asked.push_back(Time::time);
        if (n == 3) server->SetRoutes({{"GET /probe", {{"body", "ok"}}}});
        return n >= 4 && online == 1;
    }, 60);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_GE(asked[1] - asked[0], 5.0);
    EXPECT_GE(asked[2] - asked[1], 10.0);
    EXPECT_GE(asked[3] - asked[2], 20.0);
    EXPECT_LT(asked[3] - asked[2], 21.0);
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_TRUE(log.Contains("Ошибка авторизации: HTTP 500"));
    EXPECT_EQ(Int(keys::net), 1);
    EXPECT_EQ(online, 1);
    const double done = Time::time;
    while (Time::time < done + 60) Frames(60);
    EXPECT_EQ(server->Requests().size(), 4u) << "one success ends the check";
}

// With the network unreachable (refused, or a server that never answers) the game starts and plays, and no
// frame waits for the network.
TEST_F(ServicesTest, GamePlaysWithTheNetworkUnreachable) {
    server->SetRoutes({{"POST " + kAds + " internetConnect", {{"delay", 30}}},
                       {"POST " + kStats + " regInstal", {{"delay", 30}}},
                       {"POST " + kStats + " dailyActivity", {{"delay", 30}}}});
    struct Case {
        const char* name;
        std::optional<std::string> address;
    };
    const Case cases[] = {{"connection refused", std::string("https://127.0.0.1:1")}, {"server never answers", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartLaunch({.address = c.address, .timeout = 10.0f, .prefs = [] {
                         BannerDue();
                         game::PlayerPrefsSafe::SetInt(std::string(keys::modeGame), 1);
                     }});
        double longest = 0;
        auto timed = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                app->Frame();
                longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        timed(60);
        if (!c.address) {
            EXPECT_GT(WebClient::Pending(), 0u) << "the requests are still under way";
        }
        ASSERT_TRUE(SceneManager::LoadSceneNow("Map"));
        timed(5);
        game::Building* building = game::Building::scr.Get();
        ASSERT_NE(building, nullptr);
        // As the player starts play: the pointer over the scene, then Space.
        Input::InjectMouseMove({640, 400});
        timed(1);
        Input::InjectKey(KeyCode::Space, true);
        timed(1);
        Input::InjectKey(KeyCode::Space, false);
        timed(60);
        EXPECT_TRUE(building->GetPlayGame());
        // A frame that waited for the network would take the whole 10 s time-out.
        EXPECT_LT(longest, 2.0);
        EndLaunch();
    }
}
