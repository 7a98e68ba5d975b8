#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The application delegate's start-up chain (Diffie-Hellman channel, request token, server
// configuration) and the few delegate values and launch operations it touches that the
// delegate does not hold yet. They stand here, with the delegate's names and meaning, until
// the delegate holds them; the delegate then takes them over and these forward to it.
// Main thread only.
namespace tovan::DelegateChannel {

using Completion = std::function<void()>;

// The application's short version string, sent with token and login requests: the project's
// version in the build.
inline constexpr const char* kApplicationShortVersion = TOVAN_APPLICATION_VERSION;

// Posted (no object) whenever the chain ends on a failure, after its alert: a screen waiting
// for the chain's completion stops waiting.
inline constexpr const char* kOpenChannelDidFailNotification = "OpenChannelDidFail";

// Delegate values the chain uses that the delegate does not hold yet.
struct DelegateValues {
    std::string appDownloadURL;  // the store page of a forced update
};
DelegateValues& values();

// Launch operations of the delegate and the in-application payment manager that the chain
// calls. Each records its call, then goes on to the delegate or to the in-app payment flow.
void applicationFirstLaunchActivity();
void moveToAppStore();
// InterAppCommunicationManager::checkErrorForInapp:withErrorMessage: for a pending payment
// handed over by another application.
void checkErrorForInappWithErrorMessage(int64_t code, const std::string& message);
struct LaunchRecord {
    int firstLaunchActivity = 0;
    int moveToAppStore = 0;
    std::vector<std::pair<int64_t, std::string>> inAppErrors;
};
const LaunchRecord& launchRecord();

// The chain. The completion, when given, runs on the main queue once a request token has
// been obtained. A failing step shows its alert (or tells the application that handed over
// a payment) and ends the chain; nothing retries on its own.
void openChannelforDHA(Completion completion);
void openChannelforDHACompletedHandler(bool activityRequired, Completion completion);
void finalizeChannelwithCnonceWithComplitionHandler(const std::string& cNonce, Completion completion);
void finalizeChannelWithBlockWithCnonceCompletedHandler(bool activityRequired, const std::string& cNonce,
                                                        Completion completion);
void getRequestTokenIsAactivityRequiredWithBlock(bool fetchConfiguration, bool activityRequired, Completion completion);
void getRequestTokenWithBlock(bool fetchConfiguration, Completion completion);
void getConfigParams(bool activityRequired);
void getConfigParams();

}  // namespace tovan::DelegateChannel
