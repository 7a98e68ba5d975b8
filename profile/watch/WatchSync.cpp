/*
 * Gives the watch configuration screens one way to reach the watch. A caller checks availability,
 * sends its message and gets plain status text, because statusOf reduces every reply before a
 * callback sees it. A success that arrives late is told through the application delegate, since
 * the sending screen may be closed.
 */
#include "profile/watch/WatchSync.h"

#include <algorithm>
#include <cctype>

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "shell/AppDelegate.h"

namespace tovan::WatchSync {

bool watchAvailableOrAlert() {
    auto& app = AppDelegate::sharedDelegate();
    if (app.isWatchKitSessionAvailable()) return true;
    app.customAlertMessageButton(L("Alert"), L("CONFIGURE_IWATCH_MESSAGE"), L("OK_BUTTON_TEXT"));
    return false;
}

void send(const plat::Json& message, std::function<void(const std::string& status)> done,
          std::function<void(const std::string& status)> late) {
    // Stays empty when the caller gave no late block, so the session is handed an empty function
    // and not a wrapper around one, which would throw when called.
    std::function<void(const plat::Json&)> lateReply;
    if (late) lateReply = [late = std::move(late)](const plat::Json& reply) { late(statusOf(reply)); };
    AppDelegate::sharedDelegate().sendSyncronousDatatoWatchWithCallbackCallBackHandler(
        message,
        [done = std::move(done)](const plat::Json& reply) {
            if (done) done(statusOf(reply));
        },
        std::move(lateReply));
}

void removeOverlay() { Utils::showActivityIndicatorMessage(false, L("Loading...")); }

void tellLateSuccess(bool stored, const std::string& storeFailure) {
    // The screen that sent may be gone by now: the application's own alert tells it.
    auto& app = AppDelegate::sharedDelegate();
    if (stored) app.customAlertMessageButton(L("SUCCESS_TEXT"), L("WATCH_ANSWERED_LATE_TEXT"), L("OK_BUTTON_TEXT"));
    else app.customAlertMessageButton(L("SORRY_TEXT !"), L(storeFailure), L("OK_BUTTON_TEXT"));
}

std::string statusOf(const plat::Json& reply) {
    // Anything but a textual status is a failed synchronisation.
    if (!reply.is_object()) return "Error";
    auto it = reply.find("Status");
    // A missing key and a status sent as a number, such as 7009 without quotes, both become
    // "Error".
    return it != reply.end() && it->is_string() ? it->get<std::string>() : "Error";
}

bool sameText(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The unsigned char parameters keep bytes above 127 within what std::tolower accepts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace tovan::WatchSync
