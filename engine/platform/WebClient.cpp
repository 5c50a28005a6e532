/*
 * Runs web transfers on a libcurl multi handle driven by one worker thread. Send queues a Job; the
 * worker configures it, drives the transfer, turns the outcome into a WebResponse and queues an
 * Answer, which DeliverCompleted takes out and passes to the callback on its caller's thread. The
 * mutex covers the queues, counters and certificate path. The worker handle and the multi pointer
 * are used without it, so Start, Stop and Send belong on one thread; while the worker runs, other
 * threads touch the multi handle only through curl_multi_wakeup.
 */
#include "engine/platform/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {

constexpr const char* kTag = "WebClient";
// A fourth redirect ends the transfer with an error.
constexpr long kMaxRedirects = 3;

struct Job {
    WebRequest request;
    WebDone done;
    // Owned, but Job has no destructor that frees it: code that drops a configured Job must call
    // curl_easy_cleanup first.
    CURL* easy = nullptr;
    std::string postFields;  // must outlive the transfer
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

struct Answer {
    WebDone done;
    WebResponse response;
    WebRequest request;
};

struct Client {
    std::mutex mutex;
    std::deque<std::unique_ptr<Job>> incoming;  // guarded by mutex
    std::vector<Answer> answers;                 // guarded by mutex
    std::string caFile;                          // guarded by mutex
    size_t pending = 0;                          // guarded by mutex
    uint64_t sent = 0;                           // guarded by mutex
    CURLM* multi = nullptr;
    std::thread worker;
    std::atomic<bool> stop{false};
    bool globalInit = false;
};

// Stop has to run before process exit, because destroying a std::thread that is still joinable
// calls std::terminate.
Client& TheClient() {
    static Client c;
    return c;
}

// libcurl calls this on the worker for each piece of the body. The check comes before the append,
// so body never exceeds maxBytes: with a cap of 16384 and 16000 bytes held, a piece of 400 is
// refused whole. This also catches answers whose length was not announced in advance.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Job* job = static_cast<Job*>(user);
    const size_t n = size * count;
    if (job->body.size() + n > job->request.maxBytes) {
        job->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    job->body.append(data, n);
    return n;
}

// Escapes keys and values separately so that '&' and '=' inside them cannot split a field: {a, "1
// 2"}, {b, "x&y"} becomes "a=1%202&b=x%26y". Even an empty pair adds "=", so a non-empty `out`
// reliably means a separator is due.
std::string FormEncode(CURL* easy, const std::vector<std::pair<std::string, std::string>>& form) {
    std::string out;
    for (const auto& [key, value] : form) {
        if (!out.empty()) out += '&';
        char* k = curl_easy_escape(easy, key.data(), static_cast<int>(key.size()));
        char* v = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
        if (k) out += k;
        out += '=';
        if (v) out += v;
        curl_free(k);
        curl_free(v);
    }
    return out;
}

// Never returns 0, which libcurl takes as "no limit" or "use the default" rather than "at once":
// 2.5 s gives 2500, 0.0004 s gives 1.
long Millis(float seconds) { return std::max(1L, static_cast<long>(seconds * 1000.0f)); }

// Everything security rests on is set here and nowhere switched off.
bool Configure(Job& job, const std::string& caFile) {
    CURL* e = curl_easy_init();
    if (!e) return false;
    job.easy = e;
    const WebRequest& r = job.request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    // The handle keeps raw pointers to the Job and its buffers. They stay valid because the Job
    // lives on the heap and only its unique_ptr moves between queues.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    // Keeps libcurl from using signals for time-outs, which is not safe in a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
        // Without this a default certificate directory could still be consulted beside the given
        // file.
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        // Turns off reuse of a cached certificate store, so a changed file counts from the next
        // transfer.
        curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(r.timeout));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Millis(std::min(r.connectTimeout, r.timeout)));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorText);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Rigsmith");
    if (r.method == WebRequest::Method::PostForm) {
        job.postFields = FormEncode(e, r.form);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(job.postFields.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, job.postFields.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    return true;
}

// Must run before the easy handle is cleaned up, since it reads the status from it. The size case
// is tested first because a stop in OnBody would otherwise be reported as a plain write error. An
// HTTP error such as 404 keeps its body, while an overlong answer loses the part that was
// received.
WebResponse Finish(Job& job, CURLcode code) {
    WebResponse out;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &out.status);
    out.body = std::move(job.body);
    if (job.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        out.error = "the answer is longer than " + std::to_string(job.request.maxBytes) + " bytes";
        out.body.clear();
    } else if (code != CURLE_OK) {
        out.error = job.errorText[0] ? job.errorText : curl_easy_strerror(code);
    } else if (out.status < 200 || out.status > 299) {
        out.error = "HTTP " + std::to_string(out.status);
    } else {
        out.ok = true;
    }
    return out;
}

void Hand(Client& c, Answer a) {
    std::lock_guard lock(c.mutex);
    c.answers.push_back(std::move(a));
}

// Each round takes over the new jobs, advances the transfers, hands over the finished ones and
// then sleeps. `running` is local to this thread and owns the jobs in flight, so it needs no lock.
void WorkerLoop(Client& c) {
    std::vector<std::unique_ptr<Job>> running;
    while (!c.stop.load()) {
        std::deque<std::unique_ptr<Job>> fresh;
        std::string caFile;
        {
            // Held just for the swap and the copy, so Send on the main thread does not wait while
            // handles are set up.
            std::lock_guard lock(c.mutex);
            fresh.swap(c.incoming);
            caFile = c.caFile;
        }
        for (auto& job : fresh) {
            if (!Configure(*job, caFile) || curl_multi_add_handle(c.multi, job->easy) != CURLM_OK) {
                WebResponse failed;
                failed.error = "the transfer could not be set up";
                // Configure may have failed before it made a handle, or the handle may exist
                // without having joined the multi handle; only the second case has something to
                // free.
                if (job->easy) curl_easy_cleanup(job->easy);
                Hand(c, {std::move(job->done), std::move(failed), std::move(job->request)});
                continue;
            }
            running.push_back(std::move(job));
        }
        int active = 0;
        curl_multi_perform(c.multi, &active);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(c.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Job* job = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &job);
            // Copied now, because the message is no longer valid once its handle has been removed.
            const CURLcode code = msg->data.result;
            auto it = std::find_if(running.begin(), running.end(), [&](const auto& j) { return j.get() == job; });
            if (it == running.end()) continue;
            WebResponse response = Finish(*job, code);
            // The order matters: leave the multi handle, free the easy handle, and only then erase
            // the Job whose buffers the handle points to.
            curl_multi_remove_handle(c.multi, job->easy);
            curl_easy_cleanup(job->easy);
            Hand(c, {std::move(job->done), std::move(response), std::move(job->request)});
            running.erase(it);
        }
        // Sleeps until a socket is ready, a request is queued (wakeup) or 100 ms passed (time-outs).
        curl_multi_poll(c.multi, nullptr, 0, 100, nullptr);
    }
    // Transfers still open at stop get no Answer, so their callbacks do not run.
    for (auto& job : running) {
        curl_multi_remove_handle(c.multi, job->easy);
        curl_easy_cleanup(job->easy);
    }
}

class WebSystem final : public EngineSystem {
public:
    void OnInput() override { WebClient::DeliverCompleted(); }
};

// The runtime is given this object's address, and StartWeb and StopWeb have to pass the same one.
WebSystem& System() {
    static WebSystem s;
    return s;
}

}  // namespace

bool WebClient::IsHttps(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    const char next = url[scheme.size()];
    return next != '/' && next != '?' && next != '#';
}

std::string WebClient::Redacted(const std::string& url) {
    std::string s = url.substr(0, url.find_first_of("?#"));
    const size_t start = s.find("://");
    const size_t hostStart = start == std::string::npos ? 0 : start + 3;
    const size_t pathStart = s.find('/', hostStart);
    const size_t authorityEnd = pathStart == std::string::npos ? s.size() : pathStart;
    const size_t at = s.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= hostStart) s.erase(hostStart, at + 1 - hostStart);
    return s;
}

// Does nothing while a worker exists. The global libcurl setup is done once and survives Stop, so
// a restart needs only a new multi handle and thread.
void WebClient::Start() {
    Client& c = TheClient();
    if (c.worker.joinable()) return;
    if (!c.globalInit) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        c.globalInit = true;
    }
    c.multi = curl_multi_init();
    // Has to be cleared before the thread starts, or a worker started after a Stop would leave its
    // loop at once.
    c.stop = false;
    c.worker = std::thread(WorkerLoop, std::ref(c));
}

void WebClient::Stop() {
    Client& c = TheClient();
    if (!c.worker.joinable()) return;
    c.stop = true;
    curl_multi_wakeup(c.multi);
    // Joined without holding the mutex, which the worker may need to finish its round. Only after
    // the join may the multi handle be freed.
    c.worker.join();
    curl_multi_cleanup(c.multi);
    c.multi = nullptr;
    std::lock_guard lock(c.mutex);
    c.incoming.clear();
    c.answers.clear();
    c.pending = 0;
}

void WebClient::Send(WebRequest request, WebDone done) {
    Client& c = TheClient();
    {
        std::lock_guard lock(c.mutex);
        ++c.sent;
    }
    // A refusal does not start the worker. It goes straight into `answers` and counts as pending,
    // so `done` still runs from DeliverCompleted and not inside Send.
    if (!IsHttps(request.url)) {
        WebResponse refused;
        refused.error = "only https addresses are used";
        if (request.logFailure)
            Log::Warning(kTag, "refused the address \"" + Redacted(request.url) +
                                   "\": only https addresses are used; fix the server address setting");
        request.logFailure = false;  // this line is the one for this failure
        std::lock_guard lock(c.mutex);
        ++c.pending;
        c.answers.push_back({std::move(done), std::move(refused), std::move(request)});
        return;
    }
    Start();
    {
        std::lock_guard lock(c.mutex);
        ++c.pending;
        auto job = std::make_unique<Job>();
        job->request = std::move(request);
        job->done = std::move(done);
        c.incoming.push_back(std::move(job));
    }
    // A wakeup that comes before the worker reaches its poll makes that poll return at once, so a
    // job queued just after the swap does not wait out the 100 ms.
    curl_multi_wakeup(c.multi);
}

int WebClient::DeliverCompleted() {
    Client& c = TheClient();
    std::vector<Answer> ready;
    {
        std::lock_guard lock(c.mutex);
        // The callbacks run after the lock is released, so they may call Send or Pending
        // themselves. Whatever is answered meanwhile lands in the emptied queue and waits for the
        // next call.
        ready.swap(c.answers);
        // Lowered before the callbacks run, so Pending no longer counts this batch inside them;
        // the clamp keeps the unsigned count from wrapping.
        c.pending -= std::min(c.pending, ready.size());
    }
    for (Answer& a : ready) {
        if (!a.response.ok && a.request.logFailure)
            Log::Warning(kTag, "request to " + Redacted(a.request.url) + " failed: " + a.response.error +
                                   "; check the network and the server address setting");
        if (a.done) a.done(a.response);
    }
    return static_cast<int>(ready.size());
}

size_t WebClient::Pending() {
    Client& c = TheClient();
    std::lock_guard lock(c.mutex);
    return c.pending;
}

uint64_t WebClient::SentCount() {
    Client& c = TheClient();
    std::lock_guard lock(c.mutex);
    return c.sent;
}

// Read by the worker once per round, so it affects transfers configured later, not those already
// running. Stop leaves it set.
void WebClient::SetTestCaFile(const std::string& pemFile) {
    Client& c = TheClient();
    std::lock_guard lock(c.mutex);
    c.caFile = pemFile;
}

void StartWeb() { Runtime::Get().AddSystem(&System()); }

void StopWeb() {
    Runtime::Get().RemoveSystem(&System());
    WebClient::Stop();
}

}  // namespace engine
