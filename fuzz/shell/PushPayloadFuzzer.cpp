// Push payloads through every entry point of the application delegate that reads them
// (remote, will-present, response, action and local notifications), with the identifiers
// and categories the app knows. Nobody is logged in, so the handlers only record the pending
// payment and send nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <iterator>
#include <memory>
#include <string>

#include "fuzz/FuzzProcess.h"
#include "platform/base/Settings.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "shell/InActivityLogout.h"
#include "shell/NotificationActions.h"
#include "shell/ShellScreens.h"

namespace {

std::shared_ptr<tovan::InActivityLogout> gApplication;
std::shared_ptr<plat::ui::Window> gWindow;

// The app's action buttons, then the tap they are told apart from and the platform's default.
std::string pickIdentifier(FuzzedDataProvider& input) {
    constexpr size_t known = std::size(tovan::kNotificationActionIdentifiers);
    const size_t pick = input.ConsumeIntegralInRange<size_t>(0, known + 1);
    if (pick < known) return std::string(tovan::kNotificationActionIdentifiers[pick]);
    return pick == known ? "TAPONNOTIFICATION" : plat::notify::NotificationDefaultActionIdentifier;
}

const char* const kCategories[] = {"REQUEST_PAYMENT_FLOW", "INVOICE_REQUEST_PAYMENT", "INVOICE_REMINDER", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    // Nothing here may reach a server; a request that slipped through would be refused at once.
    plat::Settings::set("restHost", "https://127.0.0.1:1/");
    gApplication = std::make_shared<tovan::InActivityLogout>();
    auto launch = std::make_shared<plat::ui::ViewController>();
    launch->storyboardIdentifier = "LaunchScreen";
    gWindow = tovan::installApplication(gApplication, launch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int entry = input.ConsumeIntegralInRange(0, 5);
    const std::string identifier = pickIdentifier(input);
    const std::string category = input.PickValueInArray(kCategories);
    const plat::Json payload = plat::Json::parse(input.ConsumeRemainingBytesAsString(), nullptr, false);
    if (payload.is_discarded()) return 0;

    auto& delegate = tovan::AppDelegate::sharedDelegate();
    auto& application = plat::ui::Application::sharedApplication();
    auto& center = plat::notify::UserNotificationCenter::currentNotificationCenter();
    plat::notify::Notification notification;
    notification.request.content.userInfo = payload;
    plat::notify::LocalNotification local;
    local.userInfo = payload;
    local.category = category;
    switch (entry) {
        case 0: delegate.applicationDidReceiveRemoteNotificationFetchCompletionHandler(application, payload, nullptr); break;
        case 1: delegate.userNotificationCenterWillPresentNotificationWithCompletionHandler(center, notification, nullptr); break;
        case 2:
            delegate.userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
                center, plat::notify::NotificationResponse{notification, identifier}, nullptr);
            break;
        case 3:
            delegate.applicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler(application, identifier,
                                                                                                 payload, nullptr);
            break;
        case 4: delegate.applicationDidReceiveLocalNotification(application, local); break;
        default:
            delegate.applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(application, identifier,
                                                                                                local, nullptr);
            break;
    }
    plat::RunLoop::main().drain();
    // The next payload meets the app as this one found it.
    delegate.objExternalPaymentRequest.reset();
    delegate.objExternalPaymentP2p.reset();
    center.removeAllPendingNotificationRequests();
    center.removeAllDeliveredNotifications();
    return 0;
}
