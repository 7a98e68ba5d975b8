#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/PasscodeNewViewController.h"
#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "service/world/OperatorWorld.h"
#include "tests/shell/ShellFixture.h"
#include "ui/UITextFieldDiabledCP.h"
#include "ui/UtilsFormatting.h"

namespace tovan::test {

// The application on a phone where the demo world's user registered before, the local service
// as the operator.
class PinTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Paying in shops was switched on by the first login, so no Bluetooth question comes up.
        Utils::setPayInstoreStatusToUserDefault(1);
    }

    static std::shared_ptr<PasscodeNewViewController> pinScreen() { return AppDelegate::sharedDelegate().pinScreen; }

    // Launches as a registered phone: the chain runs and the PIN screen is the root.
    void launchRegistered() {
        plat::UserDefaults::standard().setObject("Application Launched First Time", "Already Launched First");
        Utils::setMobileNumberInKeychain("91234567");
        launchAndRoute();
        settle();
        // The operator knows this phone, the channel its start opened, as the one the user
        // registered on.
        service().world().setRegisteredPhone("91234567", Utils::getSHA512EncryptedKey());
        ASSERT_TRUE(pinScreen());
        ASSERT_EQ(rootIdentifier(), "PasscodeNewViewController");
    }

    // A PIN screen in the state, pushed over the current top of the window's navigation.
    std::shared_ptr<PasscodeNewViewController> pushPinScreen(int64_t state) {
        auto screen = std::make_shared<PasscodeNewViewController>();
        screen->setSelectScreen(state);
        navigation()->pushViewControllerAnimated(screen, false);
        settle();
        return screen;
    }

    // The phone speaks the language ("en-US" or "nb-NO"): the app's own texts in place of keys.
    static void speak(const std::string& language) {
        plat::Localization::setEchoKeys(false);
        plat::Device::setPreferredLanguages({language});
        const std::string tables = std::string(TOVAN_SOURCE_DIR) + "/resources/strings/";
        plat::Localization::loadTable(tables + "en.json");
        if (language == "nb-NO") plat::Localization::loadTable(tables + "nb.json");
    }

    std::shared_ptr<plat::ui::NavigationController> navigation() {
        return std::dynamic_pointer_cast<plat::ui::NavigationController>(window->rootViewController());
    }

    // Types the digits into the focused PIN field and lets the 0.1 s check run; requests it
    // starts are waited for.
    void typePin(const std::string& digits) {
        ASSERT_TRUE(driver.type(digits)) << driver.lastError;
        plat::Clock::advance(0.1);
        settle();
    }

    // Waits until the login attempt has ended and what it started has run.
    void finishLogin(const std::shared_ptr<PasscodeNewViewController>& screen) {
        waitFor([screen] { return !screen->isLoginUnderWay(); });
        plat::Clock::advance(kSettleTime);
        settle();
    }

    // A plain view over the whole window stands (the loader or the code screen's freeze).
    bool windowCovered() const {
        const auto views = window->subviews();
        for (size_t i = 1; i < views.size(); ++i) {
            const auto& v = views[i];
            if (!v->viewController() && !v->hidden && v->frame.size.width >= window->bounds().size.width &&
                v->frame.size.height >= window->bounds().size.height)
                return true;
        }
        return false;
    }

    static std::vector<std::string> visibleAlerts() {
        std::vector<std::string> alerts;
        for (const auto& a : plat::ui::Application::sharedApplication().visibleAlerts())
            if (a->isVisible()) alerts.push_back(a->alertTitle() + "|" + a->alertMessage());
        return alerts;
    }

    // The keys of a logged body, in the order they were written.
    static std::vector<std::string> keysOf(const service::Request& request) {
        std::vector<std::string> keys;
        const plat::Json body = plat::Json::parse(request.body);
        for (auto& [key, value] : body.items()) keys.push_back(key);
        return keys;
    }
    static std::string member(const service::Request& request, const char* key) {
        const auto body = plat::Json::parse(request.body);
        return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string("<none>");
    }
    // A member the request carried encrypted, in clear (the log keeps secrets masked).
    std::string decrypted(const service::Request& request, const char* key) {
        const auto d = service().world().decryptedFields(request);
        return d.is_object() && d.contains(key) && d[key].is_string() ? d[key].get<std::string>() : std::string("<none>");
    }

    static constexpr double kSettleTime = 1.0;
    plat::ui::Driver driver;
};

}  // namespace tovan::test
