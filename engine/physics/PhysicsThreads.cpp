#include <sched.h>

#include <LinearMath/btThreads.h>

#include <algorithm>
#include <memory>

#include "engine/physics/Physics.h"

// The physics step's threads: Bullet's own task scheduler, made on the first request for more than one thread.
// Its workers spin for a tenth of a millisecond after each piece of work and sleep between steps, so an idle
// game or a test that never asks for threads costs nothing.

namespace engine {

namespace {

int gThreads = 1;

#if RIGSMITH_BULLET_MT
struct Scheduler {
    std::unique_ptr<btITaskScheduler> pool;
    ~Scheduler() {
        // Bullet keeps a plain pointer to the scheduler in use.
        if (pool && btGetTaskScheduler() == pool.get()) btSetTaskScheduler(btGetSequentialTaskScheduler());
    }
};
Scheduler gScheduler;
#endif

}  // namespace

int Physics::maxThreadCount() {
#if RIGSMITH_BULLET_MT
    return std::min<int>(kMaxThreads, BT_MAX_THREAD_COUNT);
#else
    return 1;
#endif
}

int Physics::threadCount() { return gThreads; }

void Physics::SetThreadCount(int threads) {
    threads = std::clamp(threads, 1, maxThreadCount());
#if RIGSMITH_BULLET_MT
    if (threads > 1 && !gScheduler.pool) gScheduler.pool.reset(btCreateDefaultTaskScheduler());
    if (threads > 1 && gScheduler.pool) {
        gScheduler.pool->setNumThreads(threads);
        threads = gScheduler.pool->getNumThreads();  // it has as many as the machine's hardware threads
        btSetTaskScheduler(gScheduler.pool.get());
    } else {
        threads = 1;
        btSetTaskScheduler(btGetSequentialTaskScheduler());
    }
#endif
    gThreads = threads;
}

int Physics::availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

const char* Physics::bulletBuild() {
#if RIGSMITH_BULLET_MT
    return "Bullet 3.24, thread-safe (scripts/bullet.sh)";
#else
    return "the system's Bullet, single-threaded";
#endif
}

}  // namespace engine
