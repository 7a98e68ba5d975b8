/*
 * Stamps and describes session events, and passes an app's response to an event on to the terminal
 * client it carries. A tapped event starts the connection; a received transaction sends back a
 * status. Both do nothing without a client.
 */
#include "instore/terminal/TKSessionEvent.h"

#include <ctime>

#include "instore/terminal/TKTerminalClient.h"
#include "platform/base/Device.h"

namespace tovan {

TKSessionEvent::TKSessionEvent(plat::ErrorPtr error)
    : creationDate(plat::Device::currentDate()), error(std::move(error)) {}

std::string TKSessionEvent::description() const {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(creationDate);
    std::tm parts{};
    // UTC, to match the fixed +0000 below; the _r form fills the local struct instead of a shared
    // static one.
    gmtime_r(&seconds, &parts);
    // A four-digit year needs 25 characters and the terminator.
    char date[40];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S +0000", &parts);
    std::string text = std::string(className()) + " -> (" + date + ")";
    if (error) text += "\nFailed with error: " + error->localizedDescription;
    return text;
}

// The terminal member is declared before the client member, so it is initialised first and reads
// the pointer before it is moved from. Swapping the declarations would leave it null.
TKTerminalTappedEvent::TKTerminalTappedEvent(std::shared_ptr<TKTerminalClient> terminalClient, plat::ErrorPtr error)
    : TKSessionEvent(std::move(error)),
      terminal(terminalClient ? terminalClient->terminal : nullptr),
      terminalClient(std::move(terminalClient)) {}

void TKTerminalTappedEvent::startTransactionWithUserIdClientData(
    const std::string& userId, const std::map<std::string, std::string>& clientData) const {
    if (!terminalClient) return;
    terminalClient->connectWithTransactionRequest(terminalClient->transactionRequestWithUserIdClientData(userId, clientData));
}

void TKTransactionReceivedEvent::report(int64_t status) const {
    if (terminalClient) terminalClient->reportTransactionStatusForTransaction(status, transaction);
}

}  // namespace tovan
