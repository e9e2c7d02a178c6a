/*
 * Checks a static slot that hands out one installed implementation of an interface, or a null
 * object when nothing is installed. The tests tell from the text that comes back which object
 * answered. Plain installs replace what is there, while scoped installs put it back when they end.
 * The slot is shared by both tests and outlives them, so each test leaves it with nothing
 * installed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/Port.h"

namespace {

class Greeting {
public:
    virtual ~Greeting() = default;
    virtual std::string text() const = 0;
};

class NullGreeting final : public Greeting {
public:
    std::string text() const override { return ""; }
};

class Said final : public Greeting {
public:
    explicit Said(std::string word) : word_(std::move(word)) {}
    std::string text() const override { return word_; }

private:
    std::string word_;
};

using GreetingPort = Port<Greeting, NullGreeting>;

std::unique_ptr<Greeting> said(const char* word) { return std::make_unique<Said>(word); }

}  // namespace

TEST(PortTest, TheNullServesUntilOneIsInstalledAndAgainAfterItIsTakenAway) {
    // An assertion, not an expectation: with something left installed, the steps below would test
    // nothing.
    ASSERT_FALSE(GreetingPort::installed());
    EXPECT_EQ(GreetingPort::get().text(), "");
    GreetingPort::install(said("hello"));
    EXPECT_TRUE(GreetingPort::installed());
    EXPECT_EQ(GreetingPort::get().text(), "hello");
    // Installs over a present object, with no removal in between.
    GreetingPort::install(said("again"));
    EXPECT_EQ(GreetingPort::get().text(), "again");
    GreetingPort::install(nullptr);
    EXPECT_FALSE(GreetingPort::installed());
    EXPECT_EQ(GreetingPort::get().text(), "");
}

// A test's fake gives way to what was there before, the real one or the null, scope by scope.
TEST(PortTest, ScopedFakesNestAndEachEndRestoresWhatWasThere) {
    struct Case {
        bool realFirst;
        const char* outside;
    };
    for (const Case& c : {Case{false, ""}, Case{true, "real"}}) {
        SCOPED_TRACE(c.outside);
        // The null pointer converts to the owning pointer that said() returns, so one call covers
        // both starting states.
        GreetingPort::install(c.realFirst ? said("real") : nullptr);
        {
            GreetingPort::Scoped outer(said("outer"));
            EXPECT_TRUE(GreetingPort::installed());
            EXPECT_EQ(GreetingPort::get().text(), "outer");
            {
                GreetingPort::Scoped inner(said("inner"));
                EXPECT_EQ(GreetingPort::get().text(), "inner");
            }
            EXPECT_EQ(GreetingPort::get().text(), "outer");
            {
                // A scope that takes the port away leaves the null answering inside it.
                GreetingPort::Scoped none(nullptr);
                EXPECT_FALSE(GreetingPort::installed());
                EXPECT_EQ(GreetingPort::get().text(), "");
            }
            EXPECT_EQ(GreetingPort::get().text(), "outer");
        }
        // In the second case "real" must answer again, so the scopes kept that object alive while
        // the fakes stood in for it.
        EXPECT_EQ(GreetingPort::installed(), c.realFirst);
        EXPECT_EQ(GreetingPort::get().text(), c.outside);
    }
    // The last case leaves "real" installed, which would fail the opening assertion of the other
    // test if that ran next.
    GreetingPort::install(nullptr);
}
