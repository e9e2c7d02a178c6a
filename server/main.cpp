#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/Cli.h"
#include "server/GameService.h"
#include "server/HttpServer.h"

using namespace wareloft::server;

namespace {

bool writePortFile(const std::string& path, int port) {
    // Written whole and then renamed, so a reader never sees half a number.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << port << "\n";
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

void logLine(std::string_view action, int state, int64_t uid) {
    char line[160];
    int n = std::snprintf(line, sizeof line, "action=%.*s state=%d uid=%lld\n", static_cast<int>(action.size()),
                          action.data(), state, static_cast<long long>(uid));
    if (n > 0) std::fwrite(line, 1, static_cast<size_t>(n), stderr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "admin") return runAdmin({args.begin() + 1, args.end()}, std::cout, std::cerr);

    std::string error;
    auto cmd = parseServerArgs(args, error);
    if (!cmd) {
        std::cerr << "wareloft-server: " << error << "\n" << kUsage;
        return 2;
    }
    if (cmd->help) {
        std::cout << kUsage;
        return 0;
    }

    // The signals are taken by one waiting thread; the HTTP workers never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    cmd->options.log = logLine;
    try {
        GameService service(cmd->options);
        if (!cmd->seedFile.empty()) {
            std::ifstream in(cmd->seedFile, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            if (!in) {
                std::cerr << "wareloft-server: cannot read " << cmd->seedFile << "\n";
                return 1;
            }
            Connection conn(cmd->options.dbPath);
            applySeed(conn, text.str(), service.now(), service.options());
        }

        // Every idle client holds a descriptor, so take all the system allows.
        raiseOpenFileLimit();
        HttpServer http(service, cmd->http);
        int port = http.bind(cmd->host, cmd->port);
        if (port < 0) {
            std::cerr << "wareloft-server: cannot listen on " << cmd->host << ":" << cmd->port << "\n";
            return 1;
        }
        if (!cmd->portFile.empty() && !writePortFile(cmd->portFile, port)) {
            std::cerr << "wareloft-server: cannot write " << cmd->portFile << "\n";
            return 1;
        }
        std::cerr << "wareloft-server: listening on " << cmd->host << ":" << port << "\n";

        std::atomic<bool> done{false};
        std::thread waiter([&] {
            timespec step{0, 200 * 1000 * 1000};
            while (!done.load()) {
                if (sigtimedwait(&stopSignals, nullptr, &step) > 0) {
                    http.stop();
                    break;
                }
            }
        });
        bool served = http.run();
        done = true;
        waiter.join();
        std::cerr << "wareloft-server: stopped\n";
        return served ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "wareloft-server: " << e.what() << "\n";
        return 1;
    }
}
