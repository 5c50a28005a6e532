// Whole game frames with a big machine in play, against its physics and against a plain Bullet world.
// Each machine is built through the editor as a player builds it (arm a block in the palette, drag it onto the
// face of a placed block, release), play is started with Space, every body is kept awake, and then, in one run,
// game frames, steps of a plain Bullet world holding copies of the same bodies and joints, and steps of a fixed
// plain slab (the yardstick that the machines are compared by) take turns.
// Prints sim-seconds per wall-second of the game frame, of our physics step inside it and of the plain step,
// their ratios (min/median/max over several runs), the draw calls and the peak resident memory.
// Each machine is measured with our physics on one thread and on every core the process may run on (its CPU
// affinity: pin it with taskset), or with --threads N alone; the plain world always steps on one thread.
//   bench_frame [--runs N] [--frames N] [--threads N] [--only brick300|car301|brick600]
#include <btBulletDynamicsCommon.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Setup.h"
#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Weld.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "game/construction/Building.h"
#include "game/construction/CameraOrbitApi.h"
#include "game/construction/ConnectionPoints.h"
#include "bench/common/PlainSlab.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr float kCell = 1.0f;  // a small block's size, the grid the editor snaps to

struct Cell {
    int x, y, z;
};
// One block to place: its name, the cell it goes to and the placed cell whose face it is dragged onto.
struct Placement {
    std::string block;
    Cell cell, onto;
};

// The editor driven by injected input, as the construction scenario tests drive it.
class Editor {
public:
    explicit Editor(App& app) : app_(app) {}

    void Frames(int n) {
        for (int i = 0; i < n; ++i) app_.Frame();
    }
    game::Building* building() const { return game::Building::scr.Get(); }

    // A spot of the palette strip nothing takes: where the drag out of the strip starts.
    Vec2 StripPoint() const {
        const float strip = static_cast<float>(Screen::width) / 8.0f;
        for (float x = static_cast<float>(Screen::width) - 4; x > 0; x -= 8) {
            bool taken = false;
            for (const RaycastResult& r : EventSystem::Get().RaycastAll({x, strip * 0.9f})) {
                GameObject* go = r.gameObject.Get();
                if (ExecuteEvents::GetEventHandler<IPointerDownHandler>(go) ||
                    ExecuteEvents::GetEventHandler<IPointerClickHandler>(go) ||
                    ExecuteEvents::GetEventHandler<IDragHandler>(go))
                    taken = true;
            }
            if (!taken) return {x, strip * 0.9f};
        }
        return {static_cast<float>(Screen::width) / 2, strip / 2};
    }

    // Looks at the face from outside it and drags the block onto it; true when it was installed where
    // it belongs.
    bool Place(const Placement& p) {
        const Vec3 at = Vec3(static_cast<float>(p.cell.x), static_cast<float>(p.cell.y), static_cast<float>(p.cell.z)) * kCell;
        const Vec3 from = Vec3(static_cast<float>(p.onto.x), static_cast<float>(p.onto.y), static_cast<float>(p.onto.z)) * kCell;
        const Vec3 normal = (at - from) / kCell;
        const Vec3 surface = from + normal * (kCell * 0.49f);
        // From the front right and above, as the scenario tests look (from the back for a face turned that way).
        LookFrom(surface + Vec3(normal.x < -0.5f ? -3.5f : 3.5f, 3.0f, normal.z > 0.5f ? 4.5f : -4.5f), surface);
        const size_t before = building()->listBlocks.size();
        building()->ChangeNameBlock(p.block);
        Input::InjectPointer(PointerAction::Down, StripPoint());
        Frames(1);
        Vec3 s = Camera::Main()->WorldToScreenPoint(surface);
        pointer_ = {s.x, s.y};
        Input::InjectMouseMove(pointer_);
        Frames(2);
        const Vec3 last = building()->lastPosMouse;
        pointer_ += Vec2(last.x == pointer_.x + 1 && last.y == pointer_.y ? 2.0f : 1.0f, 0.0f);
        Input::InjectMouseMove(pointer_);
        Frames(1);
        Input::InjectPointer(PointerAction::Up, pointer_);
        Frames(1);
        if (building()->listBlocks.size() == before) return false;
        // A small block's origin is on the face it was attached by; its body lies behind it.
        const Vec3 got = building()->listBlocks.back()->transform()->TransformPoint({-0.5f, 0.0f, 0.0f});
        // Wheels sit off the cell's centre; blocks on it.
        if (p.block != "Small_wooden_block" || Distance(got, at) < 1e-3f) return true;
        std::printf("  placed at (%.3f, %.3f, %.3f)\n", got.x, got.y, got.z);
        return false;
    }

    void LookFrom(const Vec3& eye, const Vec3& target) {
        if (auto* orbit = building()->GetComponent<game::CameraOrbitApi>()) orbit->SetEnabled(false);
        Transform* cam = Camera::Main()->transform();
        cam->SetPosition(eye);
        cam->SetRotation(LookRotation(target - eye));
    }

    void PressSpace() {
        Input::InjectKey(KeyCode::Space, true);
        Frames(1);
        Input::InjectKey(KeyCode::Space, false);
        Frames(1);
    }

private:
    App& app_;
    Vec2 pointer_{640, 400};
};

// Row by row along +x, rows along -z, layers along +y: each block goes onto the face of the one before it in its
// row (or the row's, or the layer's first), a face in open view from the front right and above.
std::vector<Placement> Brick(int nx, int ny, int nz) {
    std::vector<Placement> out;
    for (int y = 0; y < ny; ++y)
        for (int z = 0; z > -nz; --z)
            for (int x = 0; x < nx; ++x) {
                if (x == 0 && y == 0 && z == 0) continue;  // the core
                const Cell onto = x > 0 ? Cell{x - 1, y, z} : z < 0 ? Cell{x, y, z + 1} : Cell{x, y - 1, z};
                out.push_back({"Small_wooden_block", {x, y, z}, onto});
            }
    return out;
}

// A long car: a 44 x 5 chassis, a 37-block cabin on it and 22 motor wheels down each side, 301 blocks.
std::vector<Placement> Car() {
    std::vector<Placement> out = Brick(44, 1, 5);
    int cabin = 0;
    for (int z = -1; z > -4 && cabin < 37; --z)
        for (int x = 0; x < 13 && cabin < 37; ++x, ++cabin)
            out.push_back({"Small_wooden_block", {x, 1, z}, x > 0 ? Cell{x - 1, 1, z} : Cell{x, 0, z}});
    for (int x = 0; x < 44; x += 2) {
        out.push_back({"Motor_wheel", {x, 0, -5}, {x, 0, -4}});
        out.push_back({"Motor_wheel", {x, 0, 1}, {x, 0, 0}});
    }
    return out;
}

// Copies of the game's Bullet bodies, collision objects and joints in a default Bullet world with the same
// iterations, stepped as a plain program steps it.
struct PlainCopy {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    int bodies = 0, skipped = 0;

    explicit PlainCopy(btDiscreteDynamicsWorld& ours, int iterations) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = iterations;
        std::unordered_map<const btRigidBody*, btRigidBody*> map;
        auto& array = ours.getCollisionObjectArray();
        for (int i = 0; i < array.size(); ++i) {
            btCollisionObject* o = array[i];
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            const int group = proxy ? proxy->m_collisionFilterGroup : 1, mask = proxy ? proxy->m_collisionFilterMask : -1;
            if (btRigidBody* rb = btRigidBody::upcast(o)) {
                const float mass = rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 0.0f;
                btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, rb->getCollisionShape(), rb->getLocalInertia());
                info.m_friction = rb->getFriction();
                info.m_rollingFriction = rb->getRollingFriction();
                info.m_spinningFriction = rb->getSpinningFriction();
                info.m_restitution = rb->getRestitution();
                info.m_linearDamping = rb->getLinearDamping();
                info.m_angularDamping = rb->getAngularDamping();
                info.m_startWorldTransform = rb->getWorldTransform();
                auto copy = std::make_unique<btRigidBody>(info);
                copy->setCollisionFlags(rb->getCollisionFlags());
                copy->setLinearVelocity(rb->getLinearVelocity());
                copy->setAngularVelocity(rb->getAngularVelocity());
                if (mass > 0) copy->setActivationState(DISABLE_DEACTIVATION);
                world.addRigidBody(copy.get(), group, mask);
                map[rb] = copy.get();
                ++bodies;
                objects.push_back(std::move(copy));
            } else {
                auto copy = std::make_unique<btCollisionObject>();
                copy->setCollisionShape(o->getCollisionShape());
                copy->setWorldTransform(o->getWorldTransform());
                copy->setCollisionFlags(o->getCollisionFlags());
                copy->setFriction(o->getFriction());
                copy->setRestitution(o->getRestitution());
                world.addCollisionObject(copy.get(), group, mask);
                objects.push_back(std::move(copy));
            }
        }
        auto other = [&](btRigidBody& b) -> btRigidBody& {
            auto it = map.find(&b);
            return it == map.end() ? btTypedConstraint::getFixedBody() : *it->second;
        };
        for (int i = 0; i < ours.getNumConstraints(); ++i) {
            btTypedConstraint* c = ours.getConstraint(i);
            btRigidBody& a = other(c->getRigidBodyA());
            btRigidBody& b = other(c->getRigidBodyB());
            std::unique_ptr<btTypedConstraint> made;
            if (auto* w = dynamic_cast<detail::Weld*>(c)) {
                made = std::make_unique<btFixedConstraint>(a, b, w->frameInA(), w->frameInB());
            } else if (auto* f = dynamic_cast<btFixedConstraint*>(c)) {
                made = std::make_unique<btFixedConstraint>(a, b, f->getFrameOffsetA(), f->getFrameOffsetB());
            } else if (auto* h = dynamic_cast<btHingeConstraint*>(c)) {
                auto hinge = std::make_unique<btHingeConstraint>(a, b, h->getAFrame(), h->getBFrame());
                if (h->hasLimit()) hinge->setLimit(h->getLowerLimit(), h->getUpperLimit());
                hinge->enableAngularMotor(h->getEnableAngularMotor(), h->getMotorTargetVelocity(), h->getMaxMotorImpulse());
                made = std::move(hinge);
            } else if (auto* d = dynamic_cast<btGeneric6DofSpring2Constraint*>(c)) {
                auto six = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, d->getFrameOffsetA(), d->getFrameOffsetB(),
                                                                          d->getRotationOrder());
                btVector3 lo, hi;
                d->getLinearLowerLimit(lo);
                d->getLinearUpperLimit(hi);
                six->setLinearLowerLimit(lo);
                six->setLinearUpperLimit(hi);
                d->getAngularLowerLimit(lo);
                d->getAngularUpperLimit(hi);
                six->setAngularLowerLimit(lo);
                six->setAngularUpperLimit(hi);
                made = std::move(six);
            } else {
                ++skipped;
                continue;
            }
            made->setBreakingImpulseThreshold(c->getBreakingImpulseThreshold());
            world.addConstraint(made.get(), true);
            joints.push_back(std::move(made));
        }
    }
    ~PlainCopy() {
        for (auto& c : joints) world.removeConstraint(c.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void Step(float dt) { world.stepSimulation(dt, 0, dt); }
};

// The yardstick the machines are compared by: a fixed plain Bullet slab, stepped in turns with every machine's
// frames, so the cost of one machine against another is taken under the same load, not across runs minutes apart
// on a shared machine.
using Yardstick = bench::PlainSlab;

struct Stats {
    double min, median, max;
};
Stats Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}
void Print(const char* what, const Stats& s, const char* unit) {
    std::printf("  %-34s min %8.3f  median %8.3f  max %8.3f %s\n", what, s.min, s.median, s.max, unit);
}

// The process's peak resident size since the last ResetPeakRss (Linux's VmHWM).
long PeakRssKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    long kb = 0;
    if (f) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
        std::fclose(f);
    }
    if (kb > 0) return kb;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
void ResetPeakRss() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
// The game's own peak (each machine's, up to the moment the plain Bullet copy is built beside it) and the
// benchmark's, with that copy.
long gGamePeakKb = 0, gRunPeakKb = 0;

// The medians of one machine at one thread count, for the summary against the goals.
struct Result {
    double frameRate = 0, frameOverPlain = 0, physOverPlain = 0, frameOverYardstick = 0, plainOverYardstick = 0;
    int machineDraws = 0;
};
std::map<std::pair<std::string, int>, Result> gResults;

// Builds one machine in a fresh "Map" scene, starts play and measures. Returns false when the editor refused a
// block or play did not start.
bool Measure(const std::string& name, const std::vector<Placement>& plan, int runs, int frames, int threads) {
    Runtime::Get().Shutdown();
    // Each machine's peak on its own: the last one's plain copy and yardstick are gone, their pages handed back.
    gRunPeakKb = std::max(gRunPeakKb, PeakRssKb());
    malloc_trim(0);
    ResetPeakRss();
    Time::Reset();
    Input::Reset();
    AppOptions o;
    o.headless = true;
    o.scene = "Map";
    o.mode = "sandbox";
    o.dataDir = DataFolder::UseTemporary();
    o.resourcesDir = RIGSMITH_RESOURCES_DIR;
    o.windowWidth = 1280;
    o.windowHeight = 720;
    auto app = std::make_unique<App>(o);
    bool ok = app->Init();
    Physics::SetThreadCount(threads);  // after the app's own choice
    Screen::width = 1280;
    Screen::height = 720;
    Editor ed(*app);
    if (ok) {
        ed.Frames(2);
        ok = ed.building() && !ed.building()->listBlocks.empty();
    }
    int drawsEmpty = 0, drawsBuilt = 0, joints = 0;
    const auto build0 = Clock::now();
    double buildSeconds = 0;
    if (ok) {
        ed.Frames(1);
        drawsEmpty = Renderer::Get().drawCallsLastFrame;
        for (const Placement& p : plan)
            if (!ed.Place(p)) {
                std::printf("%s: the editor refused %s at (%d, %d, %d) after %zu blocks\n", name.c_str(), p.block.c_str(),
                            p.cell.x, p.cell.y, p.cell.z, ed.building()->listBlocks.size());
                ok = false;
                break;
            }
        buildSeconds = Since(build0);
    }
    if (ok) {
        ed.LookFrom({18.0f, 12.0f, -20.0f}, {5.0f, 0.0f, -5.0f});
        ed.Frames(1);
        drawsBuilt = Renderer::Get().drawCallsLastFrame;
        ed.PressSpace();
        const double end = Time::time + 0.6;
        while (Time::time < end) app->Frame();
        ok = ed.building()->checkBlocksConnect;
        if (!ok) std::printf("%s: play did not start\n", name.c_str());
    }
    if (ok) {
        // Kept awake, as a machine being driven is.
        for (auto& b : ed.building()->listBlocks)
            if (b)
                if (auto* rb = b->GetComponent<Rigidbody>()) rb->sleepThreshold = 0;
        app->Frame();
        PhysicsWorld& physics = PhysicsWorld::Get();
        btDiscreteDynamicsWorld& ours = *physics.bulletWorld();
        joints = ours.getNumConstraints();
        gGamePeakKb = std::max(gGamePeakKb, PeakRssKb());
        PlainCopy plain(ours, std::max(1, physics.solverIterations));
        Yardstick yardstick;  // afresh for each machine: the same workload, step for step
        const float dt = Time::fixedDeltaTime;
        std::vector<double> frameRate, physRate, plainRate, frameOverPlain, physOverPlain, frameOverPhys,
            frameOverYardstick, plainOverYardstick;
        for (int r = 0; r < runs; ++r) {
            double frameS = 0, plainS = 0, yardstickS = 0;
            const double phys0 = physics.stepWallSeconds;
            for (int i = 0; i < frames; ++i) {
                // In turns, the order rotated every frame: all three see the same load on the machine.
                for (int turn = 0; turn < 3; ++turn) {
                    const int which = (turn + i) % 3;
                    const auto t0 = Clock::now();
                    if (which == 0) app->Frame();
                    else if (which == 1) plain.Step(dt);
                    else yardstick.Step();
                    (which == 0 ? frameS : which == 1 ? plainS : yardstickS) += Since(t0);
                }
            }
            const double physS = physics.stepWallSeconds - phys0;
            const double sim = frames * static_cast<double>(dt);
            frameRate.push_back(sim / frameS);
            physRate.push_back(sim / physS);
            plainRate.push_back(sim / plainS);
            frameOverPlain.push_back(frameS / plainS);
            physOverPlain.push_back(physS / plainS);
            frameOverPhys.push_back(frameS / physS);
            frameOverYardstick.push_back(frameS / yardstickS);
            plainOverYardstick.push_back(plainS / yardstickS);
        }
        int held = 0;
        for (int i = 0; i < ours.getNumConstraints(); ++i) held += ours.getConstraint(i)->isEnabled() ? 1 : 0;
        std::printf("%s: %zu blocks, %d joints (%d held now), %d bodies; plain copy %d bodies, %zu joints (%d not "
                    "copied); built through the editor in %.1f s\n",
                    name.c_str(), ed.building()->listBlocks.size(), joints, held, static_cast<int>(physics.bodyCount()), plain.bodies,
                    plain.joints.size(), plain.skipped, buildSeconds);
        std::printf("  %d runs of %d frames of %.3f s, %d solver iterations; our physics on %d thread%s\n", runs, frames,
                    dt, physics.solverIterations, Physics::threadCount(), Physics::threadCount() == 1 ? "" : "s");
        Print("game frame", Of(frameRate), "sim-s/wall-s");
        Print("our physics step (in the frame)", Of(physRate), "sim-s/wall-s");
        Print("plain Bullet step", Of(plainRate), "sim-s/wall-s");
        Print("frame time / plain step time", Of(frameOverPlain), "");
        Print("our step time / plain step time", Of(physOverPlain), "");
        Print("frame time / our step time", Of(frameOverPhys), "");
        Print("frame time / yardstick step time", Of(frameOverYardstick), "");
        std::printf("  draw calls: %d empty scene, %d with the machine (%d for it), %d in play\n", drawsEmpty, drawsBuilt,
                    drawsBuilt - drawsEmpty, Renderer::Get().drawCallsLastFrame);
        gRunPeakKb = std::max(gRunPeakKb, PeakRssKb());
        std::printf("  peak RSS: %.1f MB, with the plain Bullet copy\n", PeakRssKb() / 1024.0);
        gResults[{name, Physics::threadCount()}] = {Of(frameRate).median,         Of(frameOverPlain).median,
                                                    Of(physOverPlain).median,     Of(frameOverYardstick).median,
                                                    Of(plainOverYardstick).median, drawsBuilt - drawsEmpty};
    }
    app.reset();
    Runtime::Get().Shutdown();
    Input::Reset();
    std::error_code ec;
    std::filesystem::remove_all(o.dataDir, ec);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5, frames = 100, threads = 0;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--frames" && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--threads" && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
        else {
            std::printf("usage: bench_frame [--runs N] [--frames N] [--threads N] [--only brick300|car301|brick600]\n");
            return a == "--help" ? 0 : 1;
        }
    }
    rigsmith::RegisterEverything();
    struct Machine {
        const char* name;
        std::vector<Placement> plan;
    };
    const Machine machines[] = {{"brick300", Brick(10, 3, 10)}, {"car301", Car()}, {"brick600", Brick(10, 6, 10)}};
    const int cores = Physics::availableCores();
    std::vector<int> counts = {threads};
    if (threads == 0) {
        counts = {1};
        if (std::min(cores, Physics::maxThreadCount()) > 1) counts.push_back(std::min(cores, Physics::maxThreadCount()));
    }
    std::printf("%s; %d core%s to run on\n", Physics::bulletBuild(), cores, cores == 1 ? "" : "s");
    int rc = 0;
    for (const Machine& m : machines)
        if (only.empty() || only == m.name)
            for (int n : counts)
                if (!Measure(m.name, m.plan, runs, frames, n)) rc = 1;
    std::printf("summary (medians; goals in brackets):\n");
    for (const auto& [key, r] : gResults) {
        const auto& [name, n] = key;
        std::printf("  %-8s on %d thread%s: frame / plain %.3f (<= 1.10), physics %.2fx plain Bullet (>= 1.3), "
                    "machine draws %d (< 20)\n",
                    name.c_str(), n, n == 1 ? " " : "s", r.frameOverPlain, 1.0 / r.physOverPlain, r.machineDraws);
        if (name == "brick600")
            if (auto small = gResults.find({"brick300", n}); small != gResults.end())
                std::printf("  600 blocks cost %.2fx 300 on %d thread%s, each against the yardstick stepped in turns "
                            "(<= 2.2); %.2fx between the runs' rates; plain Bullet %.2fx\n",
                            r.frameOverYardstick / small->second.frameOverYardstick, n, n == 1 ? "" : "s",
                            small->second.frameRate / r.frameRate,
                            r.plainOverYardstick / small->second.plainOverYardstick);
    }
    std::printf("peak RSS of the game: %.1f MB (<= 64); of the benchmark, with the plain Bullet copies: %.1f MB\n",
                gGamePeakKb / 1024.0, std::max(gRunPeakKb, PeakRssKb()) / 1024.0);
    return rc;
}
