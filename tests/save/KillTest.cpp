/*
 * Checks that a save survives the death of the process writing it. Each round starts the writer as
 * a child, follows the marks it reports through a pipe, kills it with SIGKILL and loads what is on
 * disk. The save files stay in place between rounds, so each round builds on the result of the one
 * before.
 */
#include "SaveFixture.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using savetest::markOf;

namespace {

class KillTest : public SaveFixture {};

// Enough kills that one landing inside any step of a store is likely.
constexpr int kRounds = 40;

// The last mark the writer reported before the pipe ran dry.
int lastReported(int fd, std::string& pending, int last) {
    char buffer[4096];
    for (;;) {
        // The pipe does not block, so 0 or less means closed or empty for now. A line cut in half
        // waits in pending for the next call.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        last = std::stoi(pending.substr(0, end));
        pending.erase(0, end + 1);
    }
    return last;
}

TEST_F(KillTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewSave) {
    ASSERT_TRUE(SaveStorage::store(*savetest::marked(0), mainPath(), backupPath()));
    int last = 0;
    int fromBackup = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            const std::string folder = dir.substr(0, dir.size() - 1);
            ::execl(WARELOFT_SAVE_WRITER, WARELOFT_SAVE_WRITER, folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        std::string pending;
        // Kill at a different moment each round, once a few saves went through.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5 + round % 12 * 3);
        int reported = last;
        // Both conditions must be met: the time is up and a new mark has arrived. The time runs
        // from 5 ms in round 0 to 38 ms in round 11, then starts over.
        while (std::chrono::steady_clock::now() < until || reported == last) {
            reported = lastReported(pipeFds[0], pending, reported);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the writer stopped by itself";
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Marks written just before the kill are still in the pipe, so it is drained once more.
        reported = lastReported(pipeFds[0], pending, reported);
        ::close(pipeFds[0]);

        std::string from;
        const int now = markOf(SaveStorage::readLocal(mainPath(), backupPath(), &from).get());
        // The last store reported, or the one under way when the kill came.
        EXPECT_TRUE(now == reported || now == reported + 1) << "loaded " << now << ", reported " << reported;
        if (from != mainPath()) ++fromBackup;
        // With 17 reported and 18 loaded, the next round must wait for a mark other than 18.
        last = std::max(now, reported);
    }
    EXPECT_EQ(fromBackup, 0) << "launches that found no readable main file";
}

}  // namespace
