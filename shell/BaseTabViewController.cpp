#include "shell/BaseTabViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/ResponseInfo.h"
#include "groups/GroupBO.h"
#include "groups/SplitBillViewController.h"
#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/TouchId.h"
#include "people/TovanContactSearchViewController.h"
#include "profile/MyProfileViewController.h"
#include "purchases/P2BInfoCardBMO.h"
#include "purchases/P2BInfoCardViewController.h"
#include "purchases/P2BMerchantSearchBMO.h"
#include "purchases/P2PActionCardViewController.h"
#include "shell/ShellPlaceholderScreens.h"
#include "platform/base/Exception.h"
#include "platform/base/LooseValue.h"
#include "platform/devices/AddressBook.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/TabBarController.h"
#include "core/store/UtilsKeychain.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ApplicationBMO.h"
#include "ui/AlertView.h"
#include "ui/TVNCustomMenu.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;

namespace {

constexpr size_t kFixedItems = 4;

// The bar item around the button; both carry the identifier, and a tap calls the screen's
// handler while the screen lives.
std::shared_ptr<plat::ui::BarButtonItem> barItemCalling(const std::shared_ptr<plat::ui::Button>& button,
                                                        const char* identifier,
                                                        std::weak_ptr<plat::ui::ViewController> weak,
                                                        void (BaseTabViewController::*handler)()) {
    button->exclusiveTouch = true;
    button->accessibilityIdentifier = identifier;
    button->addTargetActionForControlEvents(
        button.get(),
        [weak = std::move(weak), handler](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock())) (self.get()->*handler)();
        },
        plat::ui::ControlEvents::TouchUpInside);
    auto barItem = plat::ui::BarButtonItem::initWithCustomView(button);
    barItem->accessibilityIdentifier = identifier;
    return barItem;
}

}  // namespace

void BaseTabViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    view()->backgroundColor = Color::rgb255(248, 248, 248);
    const double top = tabTop();
    profileNameBGImageView = std::make_shared<plat::ui::ImageView>(plat::ui::Rect{50, top + 8, 220, 34});
    ViewHelpers::showImageNamed(*profileNameBGImageView, "profilenameBg");
    view()->addSubview(profileNameBGImageView);
    userNameLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{60, top + 10, 200, 20});
    userNameLabel->accessibilityIdentifier = "userNameLabel";
    view()->addSubview(userNameLabel);
    userImageBtn = std::make_shared<LazypicView>(plat::ui::Rect{10, top + 5, 40, 40});
    userImageBtn->tag = kUserPhotoTag;
    userImageBtn->accessibilityIdentifier = "userPhoto";
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    userImageBtn->addGestureRecognizer(
        std::make_shared<plat::ui::TapGestureRecognizer>([weak](plat::ui::GestureRecognizer& recognizer) {
            if (auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock())) self->userImageTapped(recognizer);
        }));
    view()->addSubview(userImageBtn);
    databaseCache = &HXDBDataBaseCache::sharedDBCache();
}

double BaseTabViewController::tabTop() { return boundsBelowBars().origin.y; }

double BaseTabViewController::tabBottom() { return std::max(tabTop(), view()->bounds().maxY() - kTabBarHeight); }

void BaseTabViewController::installMenuStrip(double height) {
    customCollectionViewController = std::make_shared<TVNCustomCollectionViewController>();
    customCollectionViewController->delegate = this;
    customCollectionViewController->menuTitleColor = Color::whiteColor();
    customCollectionViewController->defaultmenuImageBorderColor = Color::whiteColor();
    const plat::ui::Rect place{0, menuStripTop(), view()->frame.size.width, height};
    gradientView = std::make_shared<plat::ui::View>(place);
    view()->addSubview(gradientView);
    auto strip = customCollectionViewController->view();
    strip->frame = place;
    customCollectionViewController->collectionView->frame = strip->bounds();
    view()->addSubview(strip);
    setGradientColorMenuView();
    addDefaultActionMenus();
    designScreen();
}

void BaseTabViewController::designScreen() {
    userImageBtn->hidden = true;
    userImageBtn->setClipsToBounds(true);
    userImageBtn->layer.borderColor = Color::whiteColor();
    userImageBtn->layer.borderWidth = 1.5;
}

void BaseTabViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    if (!CustomerProfile::customerProfileShareInstance()->isImageLoaded) {
        ViewHelpers::showImageNamed(*userImageBtn, "home_default_image");
    }
}

void BaseTabViewController::viewDidAppear(bool animated) {
    BaseViewViewController::viewDidAppear(animated);
    AppDelegateExtension::sharedManager().isMyProfileButtonClick = true;
    userImageBtn->layer.cornerRadius = userImageBtn->frame.size.width / 2;
    isViewAlredayAppeared = true;
    if (databaseCache && databaseCache->latestPaidMerchantList) {
        std::vector<std::shared_ptr<TVNMenuProtocol>> items(databaseCache->latestPaidMerchantList->begin(),
                                                            databaseCache->latestPaidMerchantList->end());
        updateMenuCollectionViewWithData(items);
    }
}

void BaseTabViewController::onTapRightNavigationBarButton() {
    throw plat::Exception{"NSInvalidArgumentException",
                          "onTapRightNavigationBarButton must be overridden in a subclass/category"};
}

void BaseTabViewController::reloadMenuCollectionView() {
    if (customCollectionViewController) customCollectionViewController->reloadData();
}

void BaseTabViewController::updateUserInfo() {
    auto profile = CustomerProfile::customerProfileShareInstance();
    userImageBtn->hidden = false;
    userImageBtn->userInteractionEnabled = true;
    addProfileImageForLazypicView(userImageBtn);
    userNameLabel->font = plat::ui::Font::fontWithNameSize("FedraSansStd-Light", 14);
    userNameLabel->setText(profile->firstName + " " + profile->lastName);
}

void BaseTabViewController::addProfileImageForLazypicView(const std::shared_ptr<LazypicView>& picture) {
    if (!picture) return;
    auto profile = CustomerProfile::customerProfileShareInstance();
    const auto path = profile->getProfileImage();
    if (profile->isImageLoaded && path && !path->empty()) {
        picture->image = plat::Image::imageWithContentsOfFile(*path);
        picture->imageName = *path;
        return;
    }
    ViewHelpers::showImageNamed(*picture, "home_default_image");
    if (!profile->isImageAvailable()) return;
    picture->getProfileImagefromCacheWithImageTypeWithTimeStampWithLoaded(
        profile->profilePhotoId, 4, profile->ProfilePhotoUpdatedTime,
        [](LazypicView&, const std::optional<std::string>& file) {
            if (file) CustomerProfile::customerProfileShareInstance()->setProfileImage(*file);
        });
}

void BaseTabViewController::removeNavigationBarItem() {
    if (auto* tabs = tabBarController()) {
        tabs->navigationItem.setLeftBarButtonItem(nullptr);
        tabs->navigationItem.setRightBarButtonItem(nullptr);
        tabs->navigationItem.titleView.reset();
    }
}

void BaseTabViewController::createCustomNavigationBarWithBackButtonWithImageWithRightButtonWithImageText(
    bool, const std::string&, bool, const std::string&) {
    if (auto* tabs = tabBarController()) tabs->navigationItem.hidesBackButton = true;
}

void BaseTabViewController::addNigationBarItemForPeopleAndGroupWithLeftBarButtonVisibleRightBarButtonVisible(bool left,
                                                                                                          bool right) {
    auto* tabs = tabBarController();
    if (!tabs) return;
    auto& item = tabs->navigationItem;
    item.hidesBackButton = true;
    setWhiteNavigationTitleImage();
    item.titleView = navigationItem.titleView;
    item.setLeftBarButtonItem(nullptr);
    item.setRightBarButtonItem(nullptr);
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    if (right) {
        auto button = std::make_shared<plat::ui::Button>(plat::ui::Rect{0, 0, 60, 64});
        button->setImageNameForState("SearchIconNew", plat::ui::ControlState::Normal);
        item.setRightBarButtonItem(
            barItemCalling(button, "searchButton", weak, &BaseTabViewController::onTapRightNavigationBarButton));
    }
    if (left) {
        auto button = std::make_shared<plat::ui::Button>(plat::ui::Rect{0, 0, 30, 30});
        button->backgroundColor = Color::clearColor();
        button->layer.cornerRadius = 15;
        button->layer.borderWidth = 1;
        button->layer.borderColor = Color::whiteColor();
        auto photo = std::make_shared<LazypicView>(plat::ui::Rect{0, 0, 30, 30});
        photo->setClipsToBounds(true);
        photo->layer.cornerRadius = 15;
        photo->userInteractionEnabled = false;
        button->addSubview(photo);
        addProfileImageForLazypicView(photo);
        item.setLeftBarButtonItem(
            barItemCalling(button, "profileButton", weak, &BaseTabViewController::onTapLeftNavigationBarButton));
    }
}

void BaseTabViewController::onTapLeftNavigationBarButton() {
    auto& coordinator = AppDelegateExtension::sharedManager();
    if (!coordinator.isMyProfileButtonClick) return;
    coordinator.isMyProfileButtonClick = false;
    userInfoClick();
}

void BaseTabViewController::userImageTapped(plat::ui::GestureRecognizer& recognizer) {
    if (auto* tapped = recognizer.view(); tapped && tapped->tag == kUserPhotoTag) userInfoClick();
}

void BaseTabViewController::userInfoClick() {
    auto profile = fetchViewControllerWithIdentifierFromStoryboardWithName("MyProfileVC", "MainStoryboard");
    if (auto* screen = dynamic_cast<MyProfileViewController*>(profile.get())) {
        screen->setCallBackMyprofile(std::dynamic_pointer_cast<profileViewController_delegate>(shared_from_this()));
    }
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(profile, true);
}

std::shared_ptr<plat::ui::ViewController> BaseTabViewController::fetchViewControllerWithIdentifierFromStoryboardWithName(
    const std::string& identifier, const std::string& storyboard) {
    return instantiateShellScreen(storyboard, identifier);
}

void BaseTabViewController::setGradientColorMenuView() {
    if (!gradientView) return;
    auto gradient = std::make_shared<plat::ui::Layer>();
    gradient->frame = {0, 0, view()->frame.size.width, gradientView->frame.size.height};
    gradient->backgroundColor = Color::clearColor();
    gradient->colors = {Color::rgb255(0, 114, 114), Color::rgb255(1, 90, 90)};
    gradientView->layer.addSublayer(gradient);
}

// --- the menu strip

void BaseTabViewController::addDefaultActionMenus() {
    if (!customCollectionViewController) return;
    auto item = [](const char* title, const char* image) {
        auto menu = std::make_shared<TVNCustomMenu>();
        menu->menuTitle = L(title);
        menu->imageName = image;
        return std::static_pointer_cast<TVNMenuProtocol>(menu);
    };
    customCollectionViewController->dataArray = {item("TOVAN_MENU", "icnTovan"), item("BUSINESS_MENU", "icnBusiness"),
                                                 item("REQUEST_MENU", "icnRequestMoney"), item("GROUP_MENU", "icnGroup")};
}

void BaseTabViewController::updateMenuCollectionViewWithData(const std::vector<std::shared_ptr<TVNMenuProtocol>>& items) {
    if (!customCollectionViewController) return;
    auto apply = [weak = std::weak_ptr<ViewController>(shared_from_this()), items] {
        auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock());
        if (!self || !self->customCollectionViewController) return;
        auto& data = self->customCollectionViewController->dataArray;
        if (data.size() > kFixedItems) data.resize(kFixedItems);
        data.insert(data.end(), items.begin(), items.end());
        if (self->isViewAlredayAppeared) self->reloadMenuCollectionView();
    };
    // The list and the strip belong to the main thread; a caller on another thread waits.
    plat::dispatchMainSync(apply);
}

void BaseTabViewController::presentInNavigation(const std::shared_ptr<plat::ui::ViewController>& screen) {
    if (!screen) return;
    auto navigation = std::make_shared<plat::ui::NavigationController>(screen);
    removeNavigationBarDefaultLine(navigation.get());
    presentViewControllerAnimatedCompletion(navigation, true);
}

void BaseTabViewController::presentFromStoryboard(const std::string& storyboard, const std::string& identifier) {
    presentInNavigation(fetchViewControllerWithIdentifierFromStoryboardWithName(identifier, storyboard));
}

void BaseTabViewController::customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(
    TVNCustomCollectionViewController&, const plat::ui::IndexPath& indexPath, const std::shared_ptr<TVNMenuProtocol>& item) {
    // Whatever comes next, the group the user looked at last is let go.
    if (auto group = GroupBO::groupShardInstance()) {
        group->removeMessageandSettlement();
        group->removeShareInstanceBO();
    }
    switch (indexPath.row) {
        case 0: navigateContactSearchPage(1); return;
        case 1: presentFromStoryboard("TovanSearch", "TovanMerchantSearchViewController"); return;
        case 2: navigateContactSearchPage(2); return;
        case 3: {
            auto editor = fetchViewControllerWithIdentifierFromStoryboardWithName("SplitBillViewController", "MainStoryboard");
            if (auto* group = dynamic_cast<SplitBillViewController*>(editor.get())) {
                group->setParentScreen(1);
                group->setGroupScreenStatus(1);
            }
            presentInNavigation(editor);
            return;
        }
        default: break;
    }
    auto merchant = std::dynamic_pointer_cast<P2BMerchantInfo>(item);
    if (!merchant) return;
    showLoader();
    auto search = std::make_shared<P2BMerchantSearchBMO>();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    search->fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler(
        merchant->serialNumber.value_or(""), merchant->saleUnitId.value_or(""),
        [weak, merchant](std::shared_ptr<Response> response) {
            if (auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock())) {
                self->processValidateMerchantResponseWithSeletedMerchant(response, merchant);
            }
        });
}

void BaseTabViewController::processValidateMerchantResponseWithSeletedMerchant(
    const std::shared_ptr<Response>& response, const std::shared_ptr<P2BMerchantInfo>&) {
    hideLoader();
    if (response && response->isSuccess()) {
        auto found = std::dynamic_pointer_cast<P2BMerchantInfo>(response->result);
        if (!found || found->saleUnitId.value_or("").empty()) {
            showMerchantIsNotAvailable();
            return;
        }
        performTaskOnMerchant(found);
        updateDBForMechant(found);
        return;
    }
    auto info = response && response->responseInfo ? response->responseInfo : std::make_shared<ResponseInfo>();
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, false, [](bool) {});
}

void BaseTabViewController::performTaskOnMerchant(const std::shared_ptr<P2BMerchantInfo>& merchant) {
    selectedMerChantInfo = merchant;
    if (merchant->merchantSubType == 1) {
        presentMiniStoreViewControllerForMerchant(merchant);
    } else {
        navigateInitiateTransaction(merchant);
    }
}

void BaseTabViewController::presentMiniStoreViewControllerForMerchant(const std::shared_ptr<P2BMerchantInfo>& merchant) {
    auto screen = fetchViewControllerWithIdentifierFromStoryboardWithName("miniStoreWebViewController", "Ministore");
    if (auto* store = dynamic_cast<MiniStoreWebViewController*>(screen.get())) {
        store->merchantInfo = merchant;
        store->transactionType = 23;
        store->miniStoreDelegate = this;
    }
    if (!screen) return;
    presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(screen), true);
}

void BaseTabViewController::navigateInitiateTransaction(const std::shared_ptr<P2BMerchantInfo>& merchant) {
    auto payment = std::make_shared<P2BTransactionBMO>();
    payment->merchantTransactionType = 2;
    payment->merchant = merchant;
    payment->transaction = std::make_shared<P2BTransactionInfo>();
    payment->enumAplicationNavigation = 1;
    merchant->status = 100;
    auto screen = fetchViewControllerWithIdentifierFromStoryboardWithName("InitiatePaymentViewController", "P2PPayment");
    if (auto* amount = dynamic_cast<InitiatePaymentViewController*>(screen.get())) {
        amount->initiatePaymentDelegate = this;
        amount->setInitiateP2bTransaction(payment);
        amount->setInitiateP2PTransaction(nullptr);
        amount->isFromSearchAndSendPaymentFlow = true;
    }
    presentInNavigation(screen);
    hideLoader();
}

void BaseTabViewController::loadMiniStore() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    dismissViewControllerAnimatedCompletion(false, [weak] {
        auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock());
        if (self && self->selectedMerChantInfo) self->presentMiniStoreViewControllerForMerchant(self->selectedMerChantInfo);
    });
}

void BaseTabViewController::loadProcessPaymentForMerchant() { presentProcessPaymentViewController(); }

void BaseTabViewController::presentProcessPaymentViewController() {
    auto screen = fetchViewControllerWithIdentifierFromStoryboardWithName("P2bProcessPaymentViewController", "MainStoryboard");
    if (auto* process = dynamic_cast<P2bProcessPaymentViewController*>(screen.get())) {
        auto payment = std::make_shared<P2BTransactionBMO>();
        payment->merchant = selectedMerChantInfo;
        payment->transaction = std::make_shared<P2BTransactionInfo>();
        payment->merchantTransactionType = 23;
        process->setTransactionInProcess(payment);
    }
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

void BaseTabViewController::showMerchantIsNotAvailable() {
    AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("MERCHANT_IS_NOT_AVILABLE"),
                                                           L("OK_BUTTON_TEXT"));
}

void BaseTabViewController::updateDBForMechant(const std::shared_ptr<P2BMerchantInfo>& merchant) {
    merchant->insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(2, [merchant](bool ok) {
        if (ok) HXDBDataBaseCache::sharedDBCache().updatePaidMerchantListWithMerchatInfo(merchant);
    });
}

void BaseTabViewController::navigateContactSearchPage(int64_t searchType) {
    using Status = plat::devices::AddressBookAuthorizationStatus;
    const auto status = plat::devices::AddressBook::authorizationStatus();
    if (status == Status::Restricted || status == Status::Denied) {
        auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
            L("ALERT_WORD_TEXT"), L("NOT_HAVE_ACCESS_TO_CONTACTS"), 1, L("CANCEL_BUTTON_TEXT"), std::nullopt,
            {L("SETTINGS_TEXT")});
        alert->showWithDismissHandler([](int64_t index, const std::string&) {
            if (index == 1) openApplicationSettings();
        });
        return;
    }
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    checkContactListAccessPermissionWithCompletionHandler([weak, searchType](bool granted) {
        auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock());
        if (!self || !granted) return;
        auto search = self->fetchViewControllerWithIdentifierFromStoryboardWithName("TovanContactSearchViewController",
                                                                                    "TovanSearch");
        if (auto* contacts = dynamic_cast<TovanContactSearchViewController*>(search.get())) contacts->setSearchType(searchType);
        self->presentInNavigation(search);
    });
}

// --- notices and profile answers

void BaseTabViewController::checkForActiveInfoOrActionCard() {
    if (CustomerProfile::customerProfileShareInstance()->invoiceStatus == 3) {
        processSelectiveInvoice();
    } else {
        auto card = std::make_shared<P2BInfoCardBMO>();
        auto weak = std::weak_ptr<ViewController>(shared_from_this());
        card->checkAndfetchActiveInfoCardWithCompletionHandler([weak](std::shared_ptr<Response> response) {
            if (auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock()))
                self->processActiveInfoCard(response);
        });
    }
    if (plat::UserDefaults::standard().boolForKey("TOUCHID_TOKEN_KEY_DELETE_REQUIRED_FROM_SERVER")) disableTouchId();
}

void BaseTabViewController::processSelectiveInvoice() {
    auto screen = std::dynamic_pointer_cast<P2PActionCardViewController>(
        instantiateShellScreen("TabMenu", "ActionCardViewController"));
    if (!screen) {
        showAlertForNewDeviceNotificaton();
        return;
    }
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    screen->showActiveActionCardDetailsOnViewControllerWithCompletionHandler(*this, [weak] {
        if (auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock())) self->showAlertForNewDeviceNotificaton();
    });
}

void BaseTabViewController::processActiveInfoCard(const std::shared_ptr<Response>& response) {
    auto screen = response && response->isSuccess() ? std::dynamic_pointer_cast<P2BInfoCardViewController>(
                                                          instantiateShellScreen("TabMenu", "InfoCardViewController"))
                                                    : nullptr;
    if (!screen) {
        showAlertForNewDeviceNotificaton();
        return;
    }
    screen->setMainBusinessCumDataModel(std::dynamic_pointer_cast<P2BInfoCardBMO>(response->result));
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    screen->showActiveInfoCardDetailsOnViewControllerWithCompletionHandler(*this, [weak] {
        if (auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock())) self->showAlertForNewDeviceNotificaton();
    });
}

void BaseTabViewController::showAlertForNewDeviceNotificaton() {
    auto& app = AppDelegate::sharedDelegate();
    const bool due = app.applicationBMO &&
                     plat::loose::integerValue(app.applicationBMO->duePaymentsUnreadCount) > 0;
    if (due) {
        app.duePaymentTabChangeCheckStatus = 1;
        if (auto* tabs = tabBarController()) tabs->setSelectedIndex(2);
    } else {
        app.duePaymentTabChangeCheckStatus = 2;
    }
    if (app.isLoginFromNewDevice) {
        app.showAlertForNewDeviceLoginWithCallerViewController(shared_from_this());
    } else if (app.isBankIdRequired) {
        showBankIdAutheticationForPendingTransaction();
        app.isBankIdRequired = false;
    }
    touchIdSecurityMessage();
}

void BaseTabViewController::showBankIdAutheticationForPendingTransaction() {
    auto& app = AppDelegate::sharedDelegate();
    app.isBankIdRequired = false;
    app.showBankIdAutheticationForPendingTransactionOnViewControllerWithAlertMessage(
        shared_from_this(), L("ALERT_RECEIVED_LIMIT_EXCEEDED_TEXT"), BankIdStep::LimitRaise);
}

void BaseTabViewController::touchIdSecurityMessage() {
    auto& defaults = plat::UserDefaults::standard();
    if (!defaults.boolForKey("switchKey")) return;
    defaults.setBool("switchKey", false);
    Utils::removePinFromKeychain();
    showRegisteredAlert(L("MESSAGES_TEXT"), L("TOUCHID_SECURITY_MESSAGE_TEXT"), L("OK_BUTTON_TEXT"), {}, this, 0);
}

void BaseTabViewController::expireCardMessage() {
    if (!plat::UserDefaults::standard().boolForKey("cardExpiryState")) return;
    if (!CustomerProfile::customerProfileShareInstance()->isCardExpire) return;
    showRegisteredAlert(L("MESSAGE_TEXT"), L("EXPIRED_DEFAULT_CARD_MESSAGE"), L("YES_TEXT"), {L("CANCEL_BUTTON_TEXT")},
                        this, kExpiredCardAlertTag);
}

void BaseTabViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    if (alertView.tag == kExpiredCardAlertTag && buttonIndex == 0) navigatePaymentSource();
}

void BaseTabViewController::navigatePaymentSource() {
    auto screen = instantiateRegisteredScreen("PaymentFlow", "TovanPaymentCardSelectionViewController");
    if (!screen) return;
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(screen, true);
}

void BaseTabViewController::disableTouchId() {
    TouchId::disableTouchIdWithCompletionHandler([](std::shared_ptr<Response> response) {
        processDisableTokenIdResponse(response);
        plat::UserDefaults::standard().synchronize();
    });
}

void BaseTabViewController::processDisableTokenIdResponse(const std::shared_ptr<Response>& response) {
    if (response && response->isSuccess()) {
        plat::UserDefaults::standard().setBool("TOUCHID_TOKEN_KEY_DELETE_REQUIRED_FROM_SERVER", false);
    }
}

void BaseTabViewController::bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) {
    if (!success) {
        AppDelegate::sharedDelegate().customAlertMessageButton(
            "", L(BankIDValidationViewController::endTextKey(cancelled)), L("OK_BUTTON_TEXT"));
        return;
    }
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    CustomerProfile::customerProfileShareInstance()->getUserLimitsdetailfromWebservice(
        [weak](const std::any& result, int64_t code, int64_t tag) {
            if (auto self = std::dynamic_pointer_cast<BaseTabViewController>(weak.lock())) {
                self->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
            }
        });
    plat::NotificationCenter::defaultCenter().post("getPeningTransaction");
}

void BaseTabViewController::logoutDeleteApplication(const std::string& kind) {
    auto& app = AppDelegate::sharedDelegate();
    AppDelegateExtension::sharedManager().makeExternalPaymentNil();
    app.resetApplication();
    if (kind == "Logout") {
        app.isUserLogin = false;
        app.nagateToPasscodeScreen();
    } else {
        app.navigateToDemoScreen();
    }
}

}  // namespace tovan
