#pragma once
// Web requests on libcurl. Transfers run on one worker thread; each answer is handed back on the main thread in
// the input phase of a later frame, so a slow or unreachable server never holds a frame up. Only https
// addresses are used, with the peer's certificate and host name always checked; redirects stay on https; every
// request has a time-out and a cap on the size of its answer. A failed request writes one log line naming the
// address without its query (form fields are never logged).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct WebRequest {
    enum class Method { Get, PostForm };
    Method method = Method::Get;
    std::string url;  // "https://host/path"; anything else is refused without a transfer
    std::vector<std::pair<std::string, std::string>> form;  // PostForm: sent url-encoded
    float timeout = 10.0f;        // s, the whole transfer
    float connectTimeout = 5.0f;  // s, until connected
    size_t maxBytes = 16 * 1024;  // a longer answer fails the request
    bool logFailure = true;       // false when the caller writes its own line about the failure
};

struct WebResponse {
    bool ok = false;   // the transfer finished with a 2xx status
    long status = 0;   // HTTP status, 0 when no answer came
    std::string body;  // the answer as received (also on an HTTP error status)
    std::string error; // why ok is false
};

using WebDone = std::function<void(const WebResponse&)>;

class WebClient {
public:
    // Queues `request`. `done` runs on the main thread during a later frame's input phase, exactly once,
    // unless the client stops first (then never). A refused address is answered the same way, with ok false.
    static void Send(WebRequest request, WebDone done);

    // Answers that arrived since the last call, run in arrival order; returns how many. From StartWeb on it
    // runs at the start of every frame; tools and tests without frames call it themselves.
    static int DeliverCompleted();

    // Requests sent and not yet delivered.
    static size_t Pending();
    // Every Send since the process started, refused ones included.
    static uint64_t SentCount();

    // Starts the worker (Send starts it when needed) / stops it: transfers in flight are abandoned and their
    // answers dropped.
    static void Start();
    static void Stop();

    // For tests only: trust exactly the certificates in this PEM file instead of the system's store, so a
    // local server with a certificate made for the run can be reached. Certificate and host checks stay on.
    // Empty restores the system's store.
    static void SetTestCaFile(const std::string& pemFile);

    // "https://user:pw@host:443/path?query#x" -> "https://host:443/path": what log lines may show of an address.
    static std::string Redacted(const std::string& url);
    // True for an address the client will use: "https://" followed by a host.
    static bool IsHttps(const std::string& url);
};

// The module's start and stop: answers are delivered at the start of every frame from StartWeb on; StopWeb
// abandons whatever is in flight (nothing waits for a transfer at exit).
void StartWeb();
void StopWeb();

}  // namespace engine
