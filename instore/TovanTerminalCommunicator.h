#pragma once
#include <memory>
#include <string>

#include "instore/terminal/TKSessionEvent.h"
#include "instore/terminal/TKVendorInfo.h"

namespace tovan {

// The in-store side's calls into the terminal link's facade and session events.
class TovanTerminalCommunicator {
public:
    // The shared facade with this vendor information and the default configuration, with
    // background sessions on.
    static void initilizeTerminal(std::shared_ptr<const TKVendorInfo> vendorInfo);
    // Starts foreground detection unless a session is connecting or connected.
    static void startTerminalforgroudSession();
    static void initiateTerminalTransactionAndUserId(const TKTerminalTappedEvent& event, const std::string& userId);
    static void acceptTransaction(const TKTransactionReceivedEvent& event) { event.acceptTransaction(); }
    static void declineTransaction(const TKTransactionReceivedEvent& event) { event.declineTransaction(); }
    static void timeOutTransaction(const TKTransactionReceivedEvent& event) { event.timeoutTransaction(); }
    static void cancelTransaction(const TKTransactionReceivedEvent& event) { event.cancelTransaction(); }
    static void endTerminalSession();
    // The terminal the phone was left at after a payment counts as a new tap again.
    static void releaseHeldTerminal();
};

}  // namespace tovan
