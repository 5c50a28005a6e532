#pragma once
// Where frames come from: the headless clock, or a window with real input and a screen. The app runs one of them;
// the window's backend is built by the platform module, so the interface sits below both.

namespace engine {

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Init() { return true; }  // false: the app stops with "the display could not be opened"
    virtual void BeginFrame() {}          // poll platform events
    virtual void EndFrame() {}            // present
    virtual float NextFrameDt() = 0;
    virtual bool QuitRequested() const { return false; }
    virtual bool IsHeadless() const = 0;
};

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(float dt) : dt_(dt) {}
    float NextFrameDt() override { return dt_; }
    bool IsHeadless() const override { return true; }

private:
    float dt_;
};

}  // namespace engine
