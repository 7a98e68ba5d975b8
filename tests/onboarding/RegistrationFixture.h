#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/net/UtilsSession.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "service/routes/RegistrationRoutes.h"
#include "tests/onboarding/PinFixture.h"

namespace tovan::test {

// A new phone on the introduction screen, the local service's registration world behind it.
class RegistrationTest : public PinTest {
protected:
    static constexpr const char* kValidateSSN = "registration/validateSSNAndMobileNumber";
    static constexpr const char* kGenerateOTP = "registration/generateOTP";
    static constexpr const char* kValidateOTP = "registration/validateOTP";
    static constexpr const char* kBankName = "bankAccount/getBankNameForAccount";
    static constexpr const char* kAddAccount = "bankAccount/addBankAccount";
    static constexpr const char* kRegisterCard = "paymentCard/registerPaymentCard";

    // Lets pushes, alerts and answers run to rest.
    void step() {
        plat::Clock::advance(kSettleTime);
        settle();
    }

    template <typename Screen>
    std::shared_ptr<Screen> top() {
        auto* nav = dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get());
        return nav ? std::dynamic_pointer_cast<Screen>(nav->topViewController()) : nullptr;
    }

    // A screen of the storyboard on its own navigation stack in the window, for tests of one
    // screen; the session is opened first when the screen talks to the service.
    template <typename Screen>
    std::shared_ptr<Screen> show(const std::string& identifier, bool withSession = true) {
        if (withSession && Utils::getTokenID().empty()) openSession();
        auto screen = std::dynamic_pointer_cast<Screen>(instantiateShellScreen("MainStoryboard", identifier));
        window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(screen));
        step();
        return screen;
    }

    void tap(const std::string& what) {
        ASSERT_TRUE(driver.tap(what)) << what << ": " << driver.lastError << "\n" << driver.screenText();
    }
    void type(const std::string& text) { ASSERT_TRUE(driver.type(text)) << text << ": " << driver.lastError; }
    // Keys from an attached keyboard, which has letters also where the on-screen keyboard is
    // a number pad: what the screens' own keystroke rules must refuse.
    void typeOnHardwareKeyboard(const std::string& text) {
        ASSERT_TRUE(driver.typeOnHardwareKeyboard(text)) << text << ": " << driver.lastError;
    }

    // The code the service "sent" last.
    std::string sentCode() {
        auto sms = service::lastSentSms(service());
        return sms ? sms->smsCode : std::string();
    }

    bool nextEnabled() {
        auto* nav = dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get());
        auto screen = nav ? nav->topViewController() : nullptr;
        auto item = screen ? screen->navigationItem.rightBarButtonItem() : nullptr;
        return item && item->enabled;
    }
};

}  // namespace tovan::test
