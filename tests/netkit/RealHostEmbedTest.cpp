/*
 * Runs the built host program with the fixture's folder as its writable folder, then loads the
 * server table found there into the test's own client. One test keeps the host at its prompt and
 * sends a request to the server it announces. The other lets the host run to its end with
 * different --server values and checks the exit status and the table. Both are skipped when the
 * program has not been built.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "NetkitFixture.h"

using netkit_test::Replies;

namespace {

const std::string kHost = std::string(WARELOFT_BINARY_DIR) + "/host/wareloft";

class HostEmbedTest : public netkit_test::NetkitTest {
protected:
    void SetUp() override {
        // Comes first because it clears the platform info, which would wipe the id set below.
        NetkitTest::SetUp();
        // The server signs in no device without an id of its own.
        PlatFormInfo::getInstance()->setInfo("other_id", "device-embed");
    }
    std::string table() const { return (dir_ / "updateRes/configures/config_service.json").string(); }

    // Waits for the host to end and returns its exit status, or -1 if the command did not exit
    // normally. The quotes keep a path with spaces in one piece.
    int runHost(std::vector<std::string> args) const {
        std::string cmd = "'" + kHost + "' --writable '" + dir_.string() + "'";
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The host on its prompt, stdin and stdout on pipes; told to quit, then waited for by its pid.
class HostProcess {
public:
    // The parent closes the pipe ends that the child uses: if it kept the write end of the output,
    // reading would never reach the end after the host exits. If a pipe can't be made, pid_ stays
    // -1 and lineWith() returns "".
    HostProcess(const std::string& writable) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execl(kHost.c_str(), kHost.c_str(), "--writable", writable.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = ::fdopen(out[0], "r");
    }
    ~HostProcess() {
        if (pid_ <= 0) return;
        if (stdin_ >= 0) {
            ::signal(SIGPIPE, SIG_IGN);  // the host may have gone already
            ::write(stdin_, "quit\n", 5);
            ::close(stdin_);
        }
        // Waiting comes after "quit" and the closed input, which let the host end, and before its
        // output is closed, so it can still write while shutting down.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        if (stdout_) std::fclose(stdout_);
    }
    // The first line of standard output that holds the text, or "".
    std::string lineWith(const std::string& text) {
        char buffer[1024];
        // Blocks until the host prints or exits, which makes this the wait for its start-up. Lines
        // passed over are lost to later calls.
        while (stdout_ && std::fgets(buffer, sizeof buffer, stdout_)) {
            std::string line(buffer);
            if (line.find(text) != std::string::npos) return line;
        }
        return "";
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::FILE* stdout_ = nullptr;
};

TEST_F(HostEmbedTest, TheHostServesTheGameFromInsideAndPointsTheGameAtIt) {
    if (!std::filesystem::exists(kHost)) GTEST_SKIP() << "wareloft is not built";
    // Stays in scope to the end of the test, since the server that answers the last request runs
    // inside it.
    HostProcess host(dir_.string());
    std::string line = host.lineWith("server: listening on ");
    ASSERT_FALSE(line.empty());
    std::string url = line.substr(line.find("http://"));
    url = url.substr(0, url.find(' '));
    EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "wareloft-server.db"));

    ASSERT_EQ(client()->init(table()), 0);
    for (const char* action : {"auth.signIn", "user.getSave", "friends.addFriend", "compensate.getCompensate",
                               "gift.getReward", "mining.catchFriend"}) {
        EXPECT_EQ(client()->getServerUrl(action), url) << action;
    }
    Replies replies;
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("friends"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    EXPECT_EQ(replies.list[0].code, 200);
}

TEST_F(HostEmbedTest, ServerOptionPointsAtAGivenServerOrAtNone) {
    if (!std::filesystem::exists(kHost)) GTEST_SKIP() << "wareloft is not built";
    ASSERT_EQ(runHost({"--frames", "1", "--server", "http://10.1.2.3:8080/"}), 0);
    ASSERT_EQ(client()->init(table()), 0);
    EXPECT_EQ(client()->getServerUrl("friends.x"), "http://10.1.2.3:8080/");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "wareloft-server.db"));

    // Drops the address from the first run, so it can't be mistaken for one loaded from the second
    // table.
    client()->clearServerTable();
    ASSERT_EQ(runHost({"--frames", "1", "--server", "none"}), 0);
    ASSERT_EQ(client()->init(table()), 0);
    EXPECT_TRUE(client()->servers().empty());

    // An address with another scheme than http ends the host with status 2.
    EXPECT_EQ(runHost({"--frames", "1", "--server", "ftp://10.1.2.3/"}), 2);
}

}  // namespace
