// The web client against the local HTTPS server: answers, failures, certificate and host checks, the https-only
// rule, what the log may show, delivery on the main thread and frames that never wait for a transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "engine/app/App.h"
#include "engine/app/EngineSetup.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/WebClient.h"
#include "tests/support/LocalHttpsServer.h"

using namespace engine;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

class WebClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<LocalHttpsServer>();
        ASSERT_TRUE(server->Start());
    }
    static void TearDownTestSuite() {
        WebClient::Stop();
        WebClient::SetTestCaFile("");
        server.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(server) << "the local HTTPS server did not start";
        Log::SetQuiet(true);
        WebClient::SetTestCaFile(server->caFile());
        server->ClearRequests();
    }
    void TearDown() override {
        WebClient::Stop();  // nothing of one test reaches the next
        Log::SetQuiet(false);
    }

    // Sends and delivers on this thread until the answer is in (or 20 s passed).
    static std::optional<WebResponse> Exchange(WebRequest r) {
        auto got = std::make_shared<std::optional<WebResponse>>();
        WebClient::Send(std::move(r), [got](const WebResponse& a) { *got = a; });
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (!*got && Clock::now() < until) {
            WebClient::DeliverCompleted();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return *got;
    }
    static WebRequest Get(const std::string& path) {
        WebRequest r;
        r.url = server->base() + path;
        return r;
    }

    static std::unique_ptr<LocalHttpsServer> server;
};
std::unique_ptr<LocalHttpsServer> WebClientTest::server;

TEST_F(WebClientTest, AnswersAndFailuresByTable) {
    const std::string base = server->base();
    server->SetRoutes({
        {"GET /ok", {{"body", "online"}}},
        {"GET /empty", {{"body", ""}}},
        {"GET /fail", {{"status", 500}, {"body", "online"}}},
        {"GET /slow", {{"delay", 3}, {"body", "late"}}},
        {"GET /big", {{"repeat", "x"}, {"count", 20000}}},
        {"GET /tohttps", {{"redirect", base + "/ok"}}},
        {"GET /tohttp", {{"redirect", "http://127.0.0.1:" + std::to_string(server->port()) + "/ok"}}},
        {"GET /loop", {{"redirect", base + "/loop"}}},
    });
    struct Case {
        const char* path;
        bool ok;
        long status;
        const char* body;   // expected body when ok
        const char* error;  // part of the error text when not ok
    };
    const Case cases[] = {
        {"/ok", true, 200, "online", ""},
        {"/empty", true, 200, "", ""},
        {"/fail", false, 500, "", "HTTP 500"},
        {"/missing", false, 404, "", "HTTP 404"},
        {"/slow", false, 0, "", "imed out"},
        {"/big", false, 200, "", "longer than 16384 bytes"},
        {"/tohttps", true, 200, "online", ""},
        {"/tohttp", false, 0, "", ""},
        {"/loop", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WebRequest r = Get(c.path);
        r.timeout = 0.7f;
        const std::optional<WebResponse> a = Exchange(r);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->ok, c.ok) << a->error;
        if (c.ok) {
            EXPECT_EQ(a->body, c.body);
        } else {
            EXPECT_NE(a->error.find(c.error), std::string::npos) << a->error;
        }
        if (c.status) {
            EXPECT_EQ(a->status, c.status);
        }
    }
}

TEST_F(WebClientTest, FormFieldsArriveAsSent) {
    server->SetRoutes({{"POST /form.php clickAds", {{"body", "thanks"}}}});
    WebRequest r = Get("/form.php");
    r.method = WebRequest::Method::PostForm;
    r.form = {{"command", "clickAds"}, {"fromGame", "a&b=c d"}, {"name", "Машина №1"}, {"empty", ""}};
    const auto a = Exchange(r);
    ASSERT_TRUE(a && a->ok) << (a ? a->error : "no answer");
    EXPECT_EQ(a->body, "thanks");
    const auto seen = server->Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["method"], "POST");
    EXPECT_EQ(seen[0]["path"], "/form.php");
    EXPECT_EQ(seen[0]["form"], (json{{"command", "clickAds"}, {"fromGame", "a&b=c d"}, {"name", "Машина №1"}, {"empty", ""}}));
}

// A server whose certificate is not from the trusted authority, or is not made for the host asked for, is
// refused before any request reaches it.
TEST_F(WebClientTest, CertificatesAndHostNamesAreChecked) {
    LocalHttpsServer stranger;  // an authority of its own, not the trusted one
    ASSERT_TRUE(stranger.Start());
    LocalHttpsServer elsewhere;  // certificate for another host name
    ASSERT_TRUE(elsewhere.Start("DNS:elsewhere.invalid"));
    struct Case {
        const char* name;
        LocalHttpsServer* target;
        std::string ca;
    };
    const Case cases[] = {
        {"untrusted authority", &stranger, server->caFile()},
        {"certificate for another host", &elsewhere, elsewhere.caFile()},
        {"system store only", server.get(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.target->SetRoutes({{"GET /ok", {{"body", "online"}}}});
        c.target->ClearRequests();
        WebClient::SetTestCaFile(c.ca);
        WebRequest r;
        r.url = c.target->base() + "/ok";
        const auto a = Exchange(r);
        ASSERT_TRUE(a.has_value());
        EXPECT_FALSE(a->ok);
        EXPECT_TRUE(a->body.empty());
        EXPECT_TRUE(c.target->Requests().empty());
    }
}

TEST_F(WebClientTest, OnlyHttpsAddressesAreUsed) {
    server->SetRoutes({{"GET /ok", {{"body", "online"}}}});
    const std::string port = std::to_string(server->port());
    for (const std::string& url : {"http://127.0.0.1:" + port + "/ok", "ftp://127.0.0.1:" + port + "/ok",
                                  std::string("file:///etc/passwd"), std::string(""), std::string("https://"),
                                  std::string("127.0.0.1:" + port + "/ok")}) {
        SCOPED_TRACE(url);
        LogCapture log;
        WebRequest r;
        r.url = url;
        const auto a = Exchange(r);
        ASSERT_TRUE(a.has_value());
        EXPECT_FALSE(a->ok);
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_TRUE(server->Requests().empty());
}

// One line per failure, naming the address without its user, query or fragment, and no form field.
TEST_F(WebClientTest, FailureLogsOneLineWithoutSecrets) {
    server->SetRoutes({{"POST /s.php regInstal", {{"status", 503}}}});
    LogCapture log;
    WebRequest r;
    r.url = "https://user:hunter2@127.0.0.1:" + std::to_string(server->port()) + "/s.php?token=hunter3#hunter4";
    r.method = WebRequest::Method::PostForm;
    r.form = {{"command", "regInstal"}, {"key", "hunter5"}};
    const auto a = Exchange(r);
    ASSERT_TRUE(a && !a->ok);
    ASSERT_EQ(log.Count(), 1u);
    const std::string& line = log.lines()[0].message;
    EXPECT_NE(line.find("https://127.0.0.1:" + std::to_string(server->port()) + "/s.php"), std::string::npos) << line;
    EXPECT_NE(line.find("HTTP 503"), std::string::npos) << line;
    EXPECT_EQ(line.find("hunter"), std::string::npos) << line;

    log.Clear();
    r.logFailure = false;  // the caller writes its own line
    ASSERT_TRUE(Exchange(r).has_value());
    EXPECT_EQ(log.Count(), 0u);
}

TEST(WebClientText, RedactedAddresses) {
    EXPECT_EQ(WebClient::Redacted("https://u:p@host:8443/a/b?x=1#y"), "https://host:8443/a/b");
    EXPECT_EQ(WebClient::Redacted("https://host"), "https://host");
    EXPECT_EQ(WebClient::Redacted("https://host/p@th?q=@"), "https://host/p@th");
    EXPECT_TRUE(WebClient::IsHttps("HTTPS://host/x"));
    EXPECT_FALSE(WebClient::IsHttps("https:///x"));
}

// Inside the app: answers are handed over on the main thread during a frame, and a frame never waits for a
// transfer (here one the server holds for 3 s). Stopping abandons the transfer and drops its answer.
TEST_F(WebClientTest, FramesNeverWaitAndAnswersComeOnTheMainThread) {
    server->SetRoutes({{"GET /ok", {{"body", "online"}}}, {"GET /held", {{"delay", 3}, {"body", "late"}}}});
    RegisterWebLayer();
    AppOptions o;
    o.headless = true;
    o.scene = "";
    App app(o);
    ASSERT_TRUE(app.Init());

    const std::thread::id mainThread = std::this_thread::get_id();
    bool heldAnswered = false;
    WebRequest held = Get("/held");
    WebClient::Send(held, [&](const WebResponse&) { heldAnswered = true; });
    std::optional<std::thread::id> answeredOn;
    uint64_t answeredInFrame = 0;
    WebClient::Send(Get("/ok"), [&](const WebResponse& a) {
        EXPECT_TRUE(a.ok) << a.error;
        answeredOn = std::this_thread::get_id();
        answeredInFrame = app.framesRun() + 1;  // the frame now running
    });
    EXPECT_FALSE(answeredOn) << "an answer is never handed over inside Send";

    const auto start = Clock::now();
    double longestFrame = 0;
    while (!answeredOn && Clock::now() - start < std::chrono::seconds(10)) {
        const auto t0 = Clock::now();
        app.Frame();
        longestFrame = std::max(longestFrame, std::chrono::duration<double>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(answeredOn);
    EXPECT_EQ(*answeredOn, mainThread);
    EXPECT_GT(answeredInFrame, 0u);
    EXPECT_FALSE(heldAnswered);
    // Far below the 3 s the held transfer takes: no frame waited for it.
    EXPECT_LT(longestFrame, 1.0);
    EXPECT_EQ(WebClient::Pending(), 1u);

    const auto stop0 = Clock::now();
    app.Shutdown();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - stop0).count(), 1.0);
    WebClient::DeliverCompleted();
    EXPECT_FALSE(heldAnswered);
    EXPECT_EQ(WebClient::Pending(), 0u);
}

}  // namespace
