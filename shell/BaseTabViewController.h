#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/store/HXDBDataBaseCache.h"
#include "onboarding/bankIDValidationDelegate.h"
#include "p2p/InitiatePaymentViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "profile/profileViewController_delegate.h"
#include "purchases/MiniStoreWebViewController.h"
#include "shell/BaseViewViewController.h"
#include "ui/LazypicView.h"
#include "ui/TVNCustomCollectionViewController.h"

namespace tovan {

class P2BMerchantInfo;

// The base of the screens inside the root tab bar: the shared navigation bar, the user's
// photo and name with the way into the profile, the quick-action menu strip, the notices
// after a login and the answers to the profile screen.
class BaseTabViewController : public BaseViewViewController,
                              public TVNCumstomMenuDelegate,
                              public profileViewController_delegate,
                              public bankIDValidationDelegate,
                              public InitiatePaymentDelegate,
                              public MiniStoreDelegate {
public:
    static constexpr int64_t kExpiredCardAlertTag = 78787;
    static constexpr int64_t kUserPhotoTag = 98654;
    // The tab screens' layout, top to bottom below the bars: the user's photo and name, the
    // menu strip, then the tab's own list, which ends above the tab bar.
    static constexpr double kUserLineHeight = 50;
    static constexpr double kMenuStripHeight = 140;
    static constexpr double kTabBarHeight = 49;

    std::shared_ptr<LazypicView> userImageBtn;
    std::shared_ptr<plat::ui::Label> userNameLabel;
    std::shared_ptr<plat::ui::ImageView> profileNameBGImageView;
    // The view behind the menu strip that carries its gradient.
    std::shared_ptr<plat::ui::View> gradientView;
    std::shared_ptr<TVNCustomCollectionViewController> customCollectionViewController;
    std::shared_ptr<P2BMerchantInfo> selectedMerChantInfo;
    HXDBDataBaseCache* databaseCache = nullptr;
    bool isViewAlredayAppeared = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // --- overridable
    // Raises: the screen that shows a right button implements it.
    virtual void onTapRightNavigationBarButton();
    virtual void dataRefreshInitiatedFromTabController() {}
    virtual void reloadMenuCollectionView();

    // The strip of a tab screen, made and wired as the people, groups and purchase screens do,
    // below the user's line.
    void installMenuStrip(double height = kMenuStripHeight);
    // Where the user's line starts: the top of the view below the navigation bar.
    double tabTop();
    // Where the menu strip starts, and the tab's list that scrolls under it.
    double menuStripTop() { return tabTop() + kUserLineHeight; }
    // The bottom of the tab's lists: the top of the tab bar.
    double tabBottom();

    void designScreen();
    void updateUserInfo();
    void removeNavigationBarItem();
    // The tab screens share the tab bar's navigation item: only its back button is hidden.
    void createCustomNavigationBarWithBackButtonWithImageWithRightButtonWithImageText(
        bool backButton, const std::string& image, bool rightButton, const std::string& rightImage) override;
    void addNigationBarItemForPeopleAndGroupWithLeftBarButtonVisibleRightBarButtonVisible(bool left, bool right);
    void onTapLeftNavigationBarButton();
    void userImageTapped(plat::ui::GestureRecognizer& recognizer);
    void userInfoClick();
    // Shows the profile picture file when it is loaded, otherwise the default picture and,
    // when the profile has a picture, asks for it and keeps its file in the profile.
    void addProfileImageForLazypicView(const std::shared_ptr<LazypicView>& view);
    std::shared_ptr<plat::ui::ViewController> fetchViewControllerWithIdentifierFromStoryboardWithName(
        const std::string& identifier, const std::string& storyboard);
    void setGradientColorMenuView();

    // --- the menu strip
    void addDefaultActionMenus();
    // Keeps the four fixed items, replaces what follows with the given items, and reloads the
    // strip on the main thread once the screen has appeared.
    void updateMenuCollectionViewWithData(const std::vector<std::shared_ptr<TVNMenuProtocol>>& items);
    void customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(
        TVNCustomCollectionViewController& controller, const plat::ui::IndexPath& indexPath,
        const std::shared_ptr<TVNMenuProtocol>& item) override;
    void navigateContactSearchPage(int64_t searchType);

    // --- merchants of the strip
    void processValidateMerchantResponseWithSeletedMerchant(const std::shared_ptr<Response>& response,
                                                            const std::shared_ptr<P2BMerchantInfo>& merchant);
    void performTaskOnMerchant(const std::shared_ptr<P2BMerchantInfo>& merchant);
    void presentMiniStoreViewControllerForMerchant(const std::shared_ptr<P2BMerchantInfo>& merchant);
    void navigateInitiateTransaction(const std::shared_ptr<P2BMerchantInfo>& merchant);
    void loadMiniStore() override;
    void loadProcessPaymentForMerchant() override;
    void presentProcessPaymentViewController();
    void showMerchantIsNotAvailable();
    void updateDBForMechant(const std::shared_ptr<P2BMerchantInfo>& merchant);

    // --- notices and profile answers
    // After a login: the action card for a user who has not decided about invoices, else the
    // operator's information card when one is active and not seen; then the arrival notices.
    void checkForActiveInfoOrActionCard();
    void processSelectiveInvoice();
    void processActiveInfoCard(const std::shared_ptr<Response>& response);
    void showAlertForNewDeviceNotificaton();
    void showBankIdAutheticationForPendingTransaction();
    void touchIdSecurityMessage();
    void expireCardMessage();
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void navigatePaymentSource();
    void disableTouchId();
    // A successful switch-off clears the ask to tell the server.
    static void processDisableTokenIdResponse(const std::shared_ptr<Response>& response);
    void bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) override;
    void updateProfileImage() override {}
    void logoutDeleteApplication(const std::string& kind) override;

protected:
    // Presents the screen in a new navigation controller without the bar's hairline.
    void presentInNavigation(const std::shared_ptr<plat::ui::ViewController>& screen);

private:
    void presentFromStoryboard(const std::string& storyboard, const std::string& identifier);
};

}  // namespace tovan
