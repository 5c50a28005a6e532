#pragma once
// Resumable routines: C++20 coroutines that wait for seconds, the next frame, the end of the frame or the next
// fixed step. A routine belongs to a component and stops when that component dies or its object is deactivated.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, FixedStep, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double wakeTime = 0;           // Seconds
    uint64_t stamp = 0;            // frame or fixed-step count at suspension
    std::function<bool()> until;   // Until
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        promise_type* root = this;     // outermost routine of a nested chain
        promise_type* current = this;  // on the root: the innermost routine now running
        promise_type* parent = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.parent) {
                    p.root->current = p.parent;
                    return p.continuation;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(handle_, {}); }
    bool Valid() const { return static_cast<bool>(handle_); }

    // `co_await Other()` runs the other routine to its end inside this one.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            auto& pp = parent.promise();
            auto& cp = child.promise();
            cp.parent = &pp;
            cp.root = pp.root;
            cp.continuation = parent;
            pp.root->current = &cp;
            return child;
        }
        void await_resume() noexcept {}
    };
    NestedAwaiter operator co_await() && { return NestedAwaiter{handle_}; }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Identifies a started routine for StopRoutine.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().root->current->wait = std::move(state); }
    void await_resume() const noexcept {}
};
}  // namespace detail

detail::WaitAwaiter Wait(float seconds);
detail::WaitAwaiter NextFrame();
detail::WaitAwaiter EndOfFrame();
detail::WaitAwaiter WaitForFixedStep();
detail::WaitAwaiter WaitUntil(std::function<bool()> condition);

// Runs routines in the phases of the frame. One per process, driven by the runtime.
class RoutineScheduler {
public:
    static RoutineScheduler& Get();

    RoutineHandle Start(Routine r, ObjectId owner);
    void Stop(RoutineHandle h);
    void StopAll(ObjectId owner);
    void StopEverything();

    // Resumes the routines waiting for this phase.
    void RunFixedStep();
    void RunUpdate();  // next frame, seconds, until
    void RunEndOfFrame();
    size_t Count() const;

private:
    void Run(WaitKind phase);
    struct Entry;
    std::vector<Entry*> entries_;
    uint64_t nextId_ = 1;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
