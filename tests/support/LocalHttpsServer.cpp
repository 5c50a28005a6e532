/*
 * Runs a Python server as a child process and exchanges files with it in a temporary directory:
 * routes.json goes out, port and requests.jsonl are read back. Start writes empty routes, spawns
 * the child and polls for its port. Stop ends the child and deletes the directory, so requests
 * must be read before it.
 */
#include "tests/support/LocalHttpsServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

extern char** environ;

bool LocalHttpsServer::Start(const std::string& san) {
    Stop();
    std::string tmpl = (std::filesystem::temp_directory_path() / "rigsmith-https-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return false;
    dir_ = tmpl;
    SetRoutes(nlohmann::json::object());
    std::string script = RIGSMITH_HTTPS_SERVER_SCRIPT;
    std::vector<std::string> args{"python3", script, "--dir", dir_, "--san", san};
    std::vector<char*> argv;
    // The pointers refer into args, which must stay unchanged until the spawn; the list ends with
    // a null.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
        std::cerr << "LocalHttpsServer: python3 could not be started (scripts/deps.sh installs it)\n";
        pid_ = -1;
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream f(dir_ + "/port");
        // A missing or empty file fails the read, and the loop tries again 20 ms later.
        if (f >> port_ && port_ > 0) return true;
        int status = 0;
        // WNOHANG gives 0 while the child runs. Once it is reaped, pid_ is reset so that Stop
        // can't signal a reused process id.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            std::cerr << "LocalHttpsServer: the server stopped at start (is openssl installed?)\n";
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::cerr << "LocalHttpsServer: no port after 30 s\n";
    Stop();
    return false;
}

void LocalHttpsServer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    port_ = 0;
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        dir_.clear();
    }
}

void LocalHttpsServer::SetRoutes(const nlohmann::json& routes) const {
    const std::string tmp = dir_ + "/routes.json.tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << routes.dump();
    }
    // The inner block has closed the stream by now, and the rename swaps the file whole, so a
    // reader never meets half-written routes.
    std::filesystem::rename(tmp, dir_ + "/routes.json");
}

std::vector<nlohmann::json> LocalHttpsServer::Requests() const {
    std::vector<nlohmann::json> out;
    std::ifstream f(dir_ + "/requests.jsonl");
    std::string line;
    // A line that isn't valid JSON adds a discarded value instead of throwing.
    while (std::getline(f, line))
        if (!line.empty()) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

void LocalHttpsServer::ClearRequests() const {
    std::error_code ec;
    std::filesystem::remove(dir_ + "/requests.jsonl", ec);
}
