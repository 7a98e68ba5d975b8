#include "profile/watch/WatchSync.h"

#include <algorithm>
#include <cctype>

#include "core/Localized.h"
#include "shell/AppDelegate.h"

namespace tovan::WatchSync {

bool watchAvailableOrAlert() {
    auto& app = AppDelegate::sharedDelegate();
    if (app.isWatchKitSessionAvailable()) return true;
    app.customAlertMessageButton(L("Alert"), L("CONFIGURE_IWATCH_MESSAGE"), L("OK_BUTTON_TEXT"));
    return false;
}

void send(const plat::Json& message, std::function<void(const std::string& status)> done) {
    AppDelegate::sharedDelegate().sendSyncronousDatatoWatchWithCallbackCallBackHandler(
        message, [done = std::move(done)](const plat::Json& reply) {
            if (done) done(statusOf(reply));
        });
}

std::string statusOf(const plat::Json& reply) {
    // Anything but a textual status is a failed synchronisation.
    if (!reply.is_object()) return "Error";
    auto it = reply.find("Status");
    return it != reply.end() && it->is_string() ? it->get<std::string>() : "Error";
}

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace tovan::WatchSync
