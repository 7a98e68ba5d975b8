#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "instore/terminal/TKMessageAssembler.h"
#include "instore/terminal/TKSession.h"
#include "instore/terminal/TKTerminalConnection.h"
#include "service/devices/TerminalEngine.h"

// The app's terminal link joined to the simulated terminals without a radio: each chunk is
// handed over at a later turn of the main loop, in order, as the air would. Tests and the
// console's `terminal pay` use it; free of gtest.
namespace tovan::test {

struct InMemoryLinkOptions {
    // Every connection attempt fails (TKError code 3 with the link's own cause).
    bool failConnect = false;
};

class InMemoryTerminalLink : public TKTerminalConnection {
public:
    InMemoryTerminalLink(TKTerminalConnectionDelegate* delegate, InMemoryLinkOptions options);
    ~InMemoryTerminalLink() override;

    void connect(uint64_t bleConnectionId) override;
    void disconnect() override;
    void sendMessage(const TKMessage& message) override;

    service::TerminalEngine* engine() const { return engineLife_.expired() ? nullptr : engine_; }

private:
    void linkDown();

    InMemoryLinkOptions options_;
    service::TerminalEngine* engine_ = nullptr;
    std::weak_ptr<void> engineLife_;
    bool connected_ = false;
    TKMessageAssembler assembler_;
};

// Makes every terminal link of the process an in-memory one.
void useInMemoryTerminalLink(InMemoryLinkOptions options = {});

// Runs the main loop until nothing is left to run now.
void settleMainLoop();

// The terminal as the app sees it from the engine's advertisement.
std::shared_ptr<TKTerminal> terminalOf(const service::TerminalEngine& engine);

// One payment as a person would make it: the cashier keys the amount, the phone taps, starts
// the transaction for userId and answers the amount with `answer` (a status: 1 accept, 2
// time-out, 5 cancel, 7 decline). Returns the session once it has settled.
std::shared_ptr<TKSession> payAtSimulatedTerminal(service::TerminalEngine& engine, uint64_t amountInOere,
                                                  const std::string& userId, int64_t answer = 1);

// One line per event: its class and what it carries.
std::vector<std::string> describeHistory(const TKSession& session);

}  // namespace tovan::test
