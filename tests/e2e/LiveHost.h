#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "HostRun.h"

namespace e2e {

// The host at its prompt, on a terminal of its own, one command at a time: a play-through that looks
// at what the game shows before it decides where to tap, as a player does. Every command's answer is
// what the host printed (its log included) until it asks for the next.
class LiveHost {
public:
    LiveHost(const std::filesystem::path& writable, const std::string& server, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{kHost, "--writable", writable.string(), "--server", server, "--res", kRes};
        args.insert(args.end(), extra.begin(), extra.end());
        termios raw{};
        cfmakeraw(&raw);
        pid_ = ::forkpty(&fd_, nullptr, &raw, nullptr);
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // WARELOFT_E2E_TRACE=FILE follows a long run as it goes.
        if (const char* trace = std::getenv("WARELOFT_E2E_TRACE")) trace_.open(trace);
        if (pid_ > 0) ready_ = readPrompt(log_);
        trace_ << log_ << std::flush;
    }
    ~LiveHost() { finish(); }
    LiveHost(const LiveHost&) = delete;
    LiveHost& operator=(const LiveHost&) = delete;

    bool ready() const { return ready_; }

    // What the command printed; empty when the host is gone (the reason is in log()).
    std::string run(const std::string& command) {
        std::string out;
        if (!ready_) return out;
        const std::string line = command + "\n";
        if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || !readPrompt(out)) {
            ready_ = false;
            log_ += "[no answer to \"" + command + "\"]\n";
        }
        log_ += "> " + command + "\n" + out;
        trace_ << "> " << command << "\n" << out << std::flush;
        return out;
    }

    // The host quits as a phone's app leaves (it stores the game); its exit status.
    int finish() {
        if (pid_ <= 0) return status_;
        if (ready_) {
            const std::string quit = "quit\n";
            if (::write(fd_, quit.data(), quit.size()) < 0) ready_ = false;
            std::string rest;
            drain(rest);
            log_ += rest;
            trace_ << rest << std::flush;
        }
        ::close(fd_);
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = 0;
        ready_ = false;
        return status_;
    }

    // Everything sent and printed so far, for a failure's message.
    const std::string& log() const { return log_; }

private:
    static constexpr const char* kPrompt = "wareloft> ";
    // A generous bound for one command, so that a host that hangs fails the test instead of the run.
    static constexpr int kAnswerMillis = 600000;

    bool readPrompt(std::string& out) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMillis);
        const std::string prompt = kPrompt;
        while (true) {
            if (out.size() >= prompt.size() && out.compare(out.size() - prompt.size(), prompt.size(), prompt) == 0) {
                out.resize(out.size() - prompt.size());
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(out, static_cast<int>(left.count()))) return false;
        }
    }
    void drain(std::string& out) {
        while (readSome(out, kAnswerMillis)) {}
    }
    bool readSome(std::string& out, int millis) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, millis) <= 0) return false;
        char buffer[8192];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i)
            if (buffer[i] != '\r') out += buffer[i];
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool ready_ = false;
    int status_ = -1;
    std::string log_;
    std::ofstream trace_;
};

}  // namespace e2e
