#pragma once
// The exchange every service has with the maker's scripts: a small form post, sent and awaited inside a routine,
// whose answer counts only when it is exactly the word the script acknowledges with.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/WebClient.h"
#include "engine/routine/Routine.h"

namespace game {

using FormFields = std::initializer_list<std::pair<std::string, std::string>>;

// A form post of `fields` to `script` on `server` ("https://host"; empty gives an address the client refuses, so
// nothing is sent), taking at most `timeout` seconds and `maxBytes` of answer.
engine::WebRequest FormPost(std::string_view server, std::string_view script, FormFields fields, float timeout,
                            size_t maxBytes);

// Fetch (WebService.h) whose failure is written as the service's own line under `tag`, "Ошибка авторизации: <why>",
// instead of the client's. The same rule holds: start it as a named local and `co_await std::move(...)` it.
engine::Routine FetchOrWarn(engine::WebRequest request, std::shared_ptr<engine::WebResponse> out, std::string tag);

// The transfer succeeded and the answer is `word` to the letter: an error page, another case or a cut answer
// counts as not taken.
bool Answered(const engine::WebResponse& answer, std::string_view word);

}  // namespace game
