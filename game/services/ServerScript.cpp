/*
 * Builds form posts for the maker's scripts, awaits them through Fetch with a warning when the
 * transfer fails, and compares the answer with an expected word.
 */
#include "game/services/ServerScript.h"

#include "engine/core/Log.h"
#include "game/services/WebService.h"

namespace game {

engine::WebRequest FormPost(std::string_view server, std::string_view script, FormFields fields, float timeout,
                            size_t maxBytes) {
    engine::WebRequest r;
    r.method = engine::WebRequest::Method::PostForm;
    r.url = JoinUrl(server, script);
    r.form.assign(fields.begin(), fields.end());
    r.timeout = timeout;
    r.maxBytes = maxBytes;
    return r;
}

engine::Routine FetchOrWarn(engine::WebRequest request, std::shared_ptr<engine::WebResponse> out, std::string tag) {
    // Must be set before the request is moved into Fetch; otherwise the client's line would join
    // the warning below.
    request.logFailure = false;
    engine::Routine fetch = Fetch(std::move(request), out);
    co_await std::move(fetch);
    if (!out->ok) engine::Log::Warning(tag, "Ошибка авторизации: " + out->error);
}

// Nothing is trimmed or folded: "ok" matches neither "OK" nor "ok" with a newline after it.
bool Answered(const engine::WebResponse& answer, std::string_view word) { return answer.ok && answer.body == word; }

}  // namespace game
