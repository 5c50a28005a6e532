/*
 * Awaits one web request inside a routine and supplies the helpers around it: joining addresses,
 * printing the local date and checking numbers, package names and PNG headers. The two parsers
 * write their outputs only on success, so a caller's values survive refused input.
 */
#include "game/services/WebService.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>

namespace game {

engine::Routine Fetch(engine::WebRequest request, std::shared_ptr<engine::WebResponse> out) {
    // The callback holds its own shares of the flag and the answer, so both outlive a routine
    // stopped before the answer comes.
    auto done = std::make_shared<bool>(false);
    engine::WebClient::Send(std::move(request), [out, done](const engine::WebResponse& r) {
        *out = r;
        *done = true;
    });
    auto answered = engine::WaitUntil([done] { return *done; });
    co_await answered;
}

std::string JoinUrl(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    // Tested after trimming, so a base made only of slashes also gives "".
    if (base.empty()) return {};
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return std::string(base) + "/" + std::string(path);
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%y", &local);
    return text;
}

bool ParseWholeNumber(std::string_view text, int& out) {
    if (text.empty()) return false;
    if (text.front() == '+') return false;
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Both tests are needed: "99999999999" ends in a range error, while "12a" parses as 12 but
    // stops before the end.
    if (ec != std::errc() || ptr != end) return false;
    out = value;
    return true;
}

bool IsPackageId(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    return std::all_of(text.begin(), text.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
               ch == '.';
    });
}

bool PngSize(std::string_view b, int& width, int& height) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, then the IHDR chunk: length 13, "IHDR", width and height as big-endian 32-bit numbers.
    if (b.size() < 24 || std::memcmp(b.data(), kSignature, 8) != 0 || b.substr(12, 4) != "IHDR") return false;
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        // The cast stops bytes of 0x80 and above from being sign-extended; bytes 0, 0, 1, 0 give
        // 256.
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    const uint32_t w = be32(16), h = be32(20);
    // Larger values would not fit the int outputs.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

float ProbeBackoff(int failures) {
    float wait = 5.0f;
    // One failure leaves 5 s, four give 40 s; the seventh reaches 320 s, which the last line cuts
    // to 300.
    for (int i = 1; i < failures && wait < 300.0f; ++i) wait *= 2.0f;
    return std::min(wait, 300.0f);
}

}  // namespace game
