#pragma once
#include <memory>
#include <string>
#include <vector>

#include "instore/InStoreWrapper.h"
#include "onboarding/CustomerProfile.h"
#include "platform/devices/LocationManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "profile/MyProfileViewController.h"
#include "profile/ProfileInfoTableViewCell.h"
#include "profile/profileViewController_delegate.h"
#include "tests/onboarding/RegistrationFixture.h"
#include "ui/UtilsFormatting.h"

namespace tovan::test {

// The screen under the profile: records what the profile told it.
class ProfileOpener : public plat::ui::ViewController, public profileViewController_delegate {
public:
    void logoutDeleteApplication(const std::string& kind) override { told.push_back(kind); }
    std::vector<std::string> told;
};

// An in-store coordinator that counts how often the detection was started and ended.
class CountingInStore : public InStoreWrapper {
public:
    struct Counts {
        int starts = 0;
        int ends = 0;
    };
    explicit CountingInStore(std::shared_ptr<Counts> counts) : counts_(std::move(counts)) {}
    void startActiveScan() override { ++counts_->starts; }
    void endActiveScan() override { ++counts_->ends; }

private:
    std::shared_ptr<Counts> counts_;
};

// The demo world's user logged in (session and profile from the local service), the profile
// screen pushed over a recording opener, Bluetooth on and location always.
class ProfileScreenTest : public RegistrationTest {
protected:
    void SetUp() override {
        RegistrationTest::SetUp();
        scans = std::make_shared<CountingInStore::Counts>();
        InStoreWrapper::setInstance(std::make_unique<CountingInStore>(scans));
        AppDelegate::sharedDelegate().isBlueToothOn = true;
        plat::devices::LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedAlways);
    }

    // Loads the profile from the service, then shows the screen over the opener.
    std::shared_ptr<MyProfileViewController> openProfile() {
        if (Utils::getTokenID().empty()) openSession();
        // A phone whose session ended (a deletion asks for a new token) logs in again.
        if (service().world().sessionCode(Utils::getTokenID()) != 9000)
            service().world().startSession(Utils::getTokenID(), service().world().user().mobileNumber);
        bool loaded = false;
        CustomerProfile::customerProfileShareInstance()->getUserdetailfromWebservice(
            [&loaded](const std::any&, int64_t, int64_t) { loaded = true; });
        waitFor([&] { return loaded; });
        return showProfile();
    }
    // The screen over the opener, with the profile as it is in memory.
    std::shared_ptr<MyProfileViewController> showProfile() {
        opener = std::make_shared<ProfileOpener>();
        auto nav = plat::ui::NavigationController::initWithRootViewController(opener);
        window->setRootViewController(nav);
        AppDelegate::sharedDelegate().navigationController = nav;
        auto screen = std::dynamic_pointer_cast<MyProfileViewController>(
            instantiateShellScreen("MainStoryboard", MyProfileViewController::kIdentifier));
        screen->setCallBackMyprofile(opener);
        nav->pushViewControllerAnimated(screen, false);
        step();
        return screen;
    }
    void tap(const std::string& what) {
        ASSERT_TRUE(driver.tap(what)) << what << ": " << driver.lastError << "\n" << driver.screenText();
        step();
    }
    static std::shared_ptr<MyProfileViewController> profileOn(plat::ui::NavigationController& nav) {
        return std::dynamic_pointer_cast<MyProfileViewController>(nav.topViewController());
    }

    // The row of the section as the screen holds it.
    static const MyProfileRow& row(const MyProfileViewController& screen, size_t section, size_t index) {
        return screen.arrDetailInfo.at(section).myProfileTableScetionData.at(index);
    }
    static std::string hint(const MyProfileViewController& screen) {
        const auto& footer = screen.arrDetailInfo.at(2).myProfileTableScetionFooter;
        return footer ? footer->string : std::string("<none>");
    }
    // The switch shown in the row of the payment-services section (0 invoices, 1 pay in store).
    static std::shared_ptr<plat::ui::Switch> switchOf(MyProfileViewController& screen, int64_t row) {
        auto& table = *screen.tblMyprofile;
        const plat::ui::IndexPath path{2, row};
        if (!table.cellForRowAtIndexPath(path)) table.simulateScrollToRow(path);
        auto cell = std::dynamic_pointer_cast<ProfileInfoTableViewCell>(table.cellForRowAtIndexPath(path));
        return cell ? cell->invoiceStatusSwitch : nullptr;
    }

    std::shared_ptr<ProfileOpener> opener;
    std::shared_ptr<CountingInStore::Counts> scans;
};

}  // namespace tovan::test
