/*
 * Holds the one advertising provider in a function-local static, built on first use. The slot is
 * never null, so Get can hand out a plain reference.
 */
#include "game/services/Ads.h"

namespace game {

namespace {
class DesktopAds final : public AdsProvider {
public:
    void ShowRewarded(TypeAds, std::function<void(bool)> done) override {
        if (done) done(true);
    }
};

std::unique_ptr<AdsProvider>& Slot() {
    static std::unique_ptr<AdsProvider> p = std::make_unique<DesktopAds>();
    return p;
}
}  // namespace

AdsProvider& Ads::Get() { return *Slot(); }

// Destroys the previous provider, so a reference kept from an earlier Get must not be used
// afterwards.
void Ads::SetProvider(std::unique_ptr<AdsProvider> provider) {
    Slot() = provider ? std::move(provider) : std::make_unique<DesktopAds>();
}

}  // namespace game
