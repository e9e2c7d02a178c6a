#include <fcntl.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdio>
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

// The port file as this process wrote it, so a clean stop removes only its own.
struct PortFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    bool written = false;

    ~PortFile() {
        struct stat now {};
        if (written && ::lstat(path.c_str(), &now) == 0 && now.st_dev == device && now.st_ino == inode)
            ::unlink(path.c_str());
    }
};

// Written whole under a fresh name and then renamed, so a reader never sees half a number;
// the fresh name is created exclusively and never through a link, so nothing planted beside
// the port file is followed or overwritten.
bool writePortFile(PortFile& file, int port) {
    std::string text = std::to_string(port) + "\n";
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char bytes[8];
        if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
        std::string tmp = file.path + ".";
        for (unsigned char b : bytes) tmp += "0123456789abcdef"[b & 15];
        tmp += ".tmp";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        struct stat made {};
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fstat(fd, &made) == 0;
        ok = ::close(fd) == 0 && ok;
        // rename replaces a link at the port file's own name instead of writing through it.
        if (!ok || ::rename(tmp.c_str(), file.path.c_str()) != 0) {
            ::unlink(tmp.c_str());
            return false;
        }
        file.device = made.st_dev;
        file.inode = made.st_ino;
        file.written = true;
        return true;
    }
    return false;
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

    // The signals are taken by one waiting thread; the HTTP workers never see them. A hang-up
    // (the terminal or the supervisor went away) stops the server as cleanly as SIGTERM does.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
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
        PortFile portFile{cmd->portFile};
        if (!cmd->portFile.empty() && !writePortFile(portFile, port)) {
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
