/*
 * Schedules coroutines by frame phase. Start runs a routine at once up to its first wait; the Run
 * passes then resume those whose wait has ended. An awaiter leaves its wait in the innermost
 * routine of the chain, where Run reads it. Stopping merely marks an entry dead, and a sweep frees
 * it once depth_ is back to 0, because a routine may stop itself or others while it runs.
 */
#include "engine/routine/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// The error ends here: the coroutine goes on to its final suspend and counts as done. A parent
// awaiting it resumes as if the nested routine had finished normally.
void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Error("Routine", std::string("a routine stopped with an error: ") + e.what());
    } catch (...) {
        Log::Error("Routine", "a routine stopped with an unknown error");
    }
}

namespace {
detail::WaitAwaiter Make(WaitKind k) {
    WaitState s;
    s.kind = k;
    // Fixed-step waits are measured in steps, the others in frames. Run asks for a count above the
    // stamp, so a NextFrame wait made in frame 10 wakes in frame 11 at the earliest.
    s.stamp = k == WaitKind::FixedStep ? Time::fixedStepCount : Time::frameCount;
    return {std::move(s)};
}
}  // namespace

detail::WaitAwaiter Wait(float seconds) {
    auto a = Make(WaitKind::Seconds);
    // Wait(0.5) at time 2.0 wakes in the first update at about 2.5 or later. Wait(0) still takes
    // one frame because of the stamp.
    a.state.wakeTime = Time::time + seconds;
    return a;
}
detail::WaitAwaiter NextFrame() { return Make(WaitKind::NextFrame); }
detail::WaitAwaiter EndOfFrame() { return Make(WaitKind::EndOfFrame); }
detail::WaitAwaiter WaitForFixedStep() { return Make(WaitKind::FixedStep); }
detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    auto a = Make(WaitKind::Until);
    a.state.until = std::move(condition);
    return a;
}

struct RoutineScheduler::Entry {
    uint64_t id;
    ObjectId owner;
    Routine::Handle handle;
    bool dead = false;
    bool running = false;
};

RoutineScheduler& RoutineScheduler::Get() {
    static RoutineScheduler* s = new RoutineScheduler;  // outlives every object, like the runtime
    return *s;
}

static bool Resume(Routine::Handle h) {
    // Resume the innermost routine of the chain; nested ones hand control back on their own.
    auto* cur = h.promise().current;
    // Cleared before resuming, since the routine stores its next wait while it runs. If it
    // suspends without storing one, the kind stays None and the next update wakes it.
    cur->wait = {};
    std::coroutine_handle<Routine::promise_type>::from_promise(*cur).resume();
    // The outermost routine decides; a nested one reaching its end does not finish the entry.
    return h.done();
}

RoutineHandle RoutineScheduler::Start(Routine r, ObjectId owner) {
    Routine::Handle h = r.Release();
    // An empty routine yields id 0, which no entry has because ids start at 1.
    if (!h) return {};
    auto* e = new Entry{nextId_++, owner, h};
    entries_.push_back(e);
    ++depth_;
    e->running = true;
    bool done = Resume(h);
    e->running = false;
    --depth_;
    if (done || e->dead) {
        e->dead = true;
        dirty_ = true;
    }
    // The sweep deletes the entry of a routine that already ended: its handle is made before it.
    const RoutineHandle handle{e->dead ? 0 : e->id};
    if (depth_ == 0 && dirty_) Run(WaitKind::None);  // sweep only
    return handle;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    for (Entry* e : entries_)
        if (e->id == h.id) {
            // A routine that stops itself keeps running until it next suspends; its frame is
            // destroyed in a later sweep.
            e->dead = true;
            dirty_ = true;
        }
    if (depth_ == 0) Run(WaitKind::None);
}

void RoutineScheduler::StopAll(ObjectId owner) {
    for (Entry* e : entries_)
        if (e->owner == owner) {
            e->dead = true;
            dirty_ = true;
        }
    if (depth_ == 0) Run(WaitKind::None);
}

void RoutineScheduler::StopEverything() {
    for (Entry* e : entries_) e->dead = true;
    dirty_ = true;
    if (depth_ == 0) Run(WaitKind::None);
}

size_t RoutineScheduler::Count() const {
    return std::count_if(entries_.begin(), entries_.end(), [](Entry* e) { return !e->dead; });
}

void RoutineScheduler::RunFixedStep() { Run(WaitKind::FixedStep); }
void RoutineScheduler::RunUpdate() { Run(WaitKind::NextFrame); }
void RoutineScheduler::RunEndOfFrame() { Run(WaitKind::EndOfFrame); }

void RoutineScheduler::Run(WaitKind phase) {
    if (phase != WaitKind::None) {
        ++depth_;
        // Routines started during this pass wait for the next one.
        const size_t n = entries_.size();
        // Walked by index because a resumed routine can start others, and the push_back may move
        // the vector's storage. The entries themselves are separate allocations and stay put.
        for (size_t i = 0; i < n; ++i) {
            Entry* e = entries_[i];
            // A routine can trigger a nested pass; resuming a coroutine that is already running is
            // undefined behaviour.
            if (e->dead || e->running) continue;
            // An owner that no longer exists ends its routine without another resume.
            if (!Object::Lookup(e->owner)) {
                e->dead = true;
                dirty_ = true;
                continue;
            }
            const WaitState& w = e->handle.promise().current->wait;
            bool wake = false;
            switch (w.kind) {
                case WaitKind::NextFrame:
                    wake = phase == WaitKind::NextFrame && Time::frameCount > w.stamp;
                    break;
                case WaitKind::Seconds:
                    wake = phase == WaitKind::NextFrame && Time::frameCount > w.stamp && Time::time + 1e-6 >= w.wakeTime;
                    break;
                case WaitKind::Until:
                    wake = phase == WaitKind::NextFrame && Time::frameCount > w.stamp && (!w.until || w.until());
                    break;
                // Needs no stamp: a wait begun during this frame's update ends in the same frame.
                case WaitKind::EndOfFrame: wake = phase == WaitKind::EndOfFrame; break;
                case WaitKind::FixedStep:
                    wake = phase == WaitKind::FixedStep && Time::fixedStepCount > w.stamp;
                    break;
                case WaitKind::None: wake = phase == WaitKind::NextFrame; break;
            }
            if (!wake) continue;
            e->running = true;
            bool done = Resume(e->handle);
            e->running = false;
            if (done) {
                e->dead = true;
                dirty_ = true;
            }
        }
        --depth_;
    }
    if (depth_ == 0 && dirty_) {
        // Reset before any frame is destroyed, so a stop made by a destructor marks the list for
        // sweeping again.
        dirty_ = false;
        std::vector<Entry*> dead;
        // Partitioning keeps the dead pointers intact at the tail, which remove_if would not, and
        // keeps the live routines in start order. They leave the list before being destroyed, so a
        // nested sweep cannot free them twice.
        auto it = std::stable_partition(entries_.begin(), entries_.end(), [](Entry* e) { return !e->dead; });
        dead.assign(it, entries_.end());
        entries_.erase(it, entries_.end());
        // Destroying a frame can run destructors that stop further routines; they are swept next time.
        for (Entry* e : dead) {
            e->handle.destroy();
            delete e;
        }
    }
}

}  // namespace engine
