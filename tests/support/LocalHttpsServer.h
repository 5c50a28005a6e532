#pragma once
// The local HTTPS server of the web tests (https_server.py beside this file), run as a child process with a
// certificate authority and a server certificate made for this run. It records every request it receives.
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class LocalHttpsServer {
public:
    LocalHttpsServer() = default;
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;
    ~LocalHttpsServer() { Stop(); }

    // `san`: the names the certificate is made for. False (with the reason on stderr) when it did not come up.
    bool Start(const std::string& san = "IP:127.0.0.1,DNS:localhost");
    void Stop();

    // "https://127.0.0.1:<port>".
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    // The run's certificate authority, for the client's test-only setting.
    std::string caFile() const { return dir_ + "/ca.pem"; }

    // Replaces every answer: {"GET /path": {...}, "POST /path command": {...}} (see https_server.py).
    void SetRoutes(const nlohmann::json& routes) const;
    // Every request received so far: {"method", "path", "form"}.
    std::vector<nlohmann::json> Requests() const;
    void ClearRequests() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string dir_;
};
