#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Types.h"
#include "platform/devices/Analytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "shell/AppDelegateExtension.h"

namespace plat::ui {
class ActionSheetDelegate;
}

namespace plat {
class Image;
}

namespace tovan {

class ResponseInfo;

// Optional on a screen: told about failed send and request calls (tags 1521, 1522, 1532,
// 1544) before the base shows its alert.
class ErrorForSendAndRequestMoneyWithWebserviceTag {
public:
    virtual ~ErrorForSendAndRequestMoneyWithWebserviceTag() = default;
    virtual void errorForSendAndRequestMoneyWithWebserviceTag(int64_t code, int64_t tag) = 0;
};

// The base of most screens: the look, navigation-bar builders, app-wide alerts, the loader,
// the dispatch of service results and errors by code, the leave-the-flow alert, permission
// checks, photo picking and analytics. Subclasses override the empty operations; every screen
// answers the coordinator's keyboard and card-picker hooks. Main thread.
class BaseViewViewController : public plat::ui::ViewController,
                               public HideKeyBoardAnswering,
                               public RemovePaymentSourcePopoverViewAnswering,
                               public plat::ui::AlertViewClickedButtonAtIndex,
                               public plat::ui::ImagePickerControllerDelegate,
                               public plat::ui::ImagePickerControllerDidFinishPickingMediaWithInfo {
public:
    static constexpr int64_t kLeaveSetUpAlertTag = 100023;

    std::shared_ptr<plat::ui::Label> lblErroMessage;
    std::optional<plat::devices::AnalyticsEvent> analyticsEvent;
    std::string documentsDirectoryPath;

    void viewDidLoad() override;

    // --- overridable, empty here
    virtual void backButtonClickForHome() {}
    void hideKeyBoard() override {}
    // The leave-the-flow alert (tag 100023); other tags are ignored here.
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    virtual void backButtonClick() {}
    virtual void rightButtonClick() {}
    virtual void handleMultiTap(plat::ui::GestureRecognizer& recognizer) {}
    virtual void updateUserPhoto(const plat::Bytes& jpeg) {}
    virtual void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) {}
    virtual void removeMemory() {}
    virtual void transactionAvailableForInstore() {}
    virtual void terminalError(unsigned code) {}
    virtual void instoreWebserviceError(const std::shared_ptr<ResponseInfo>& info) {}
    // Closes the payment-card picker; the payment screens override it.
    void removePaymentSourcePopoverView() override {}
    virtual void naviApplicatintoInAppWithStatus(const std::string& text, bool status) {}
    virtual void showPostNotificationToInstoreAppWithStatusCode(const std::string& text, bool status) {}
    virtual void show() {}
    // Whether this screen is the first registration screen (its leave-the-flow answer differs).
    virtual bool isCustomerIdentificationScreen() const { return false; }

    // --- service results and errors
    void checkWebservicewithResponceWitherrortagWithServicetag(const std::any& result, int64_t code, int64_t tag);
    void sendAndRequestMoneyErrorWithWebservice(int64_t code, int64_t tag);
    void webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag, const std::string& message);
    void showInternetConnectionError();
    void showServerErrorMessage();
    void showErrorMessageWithWebserviceTag(const std::string& message, int64_t tag);
    void showCustomErrorMessageWithWebservicetag(int64_t code, int64_t tag);
    void showLoader();
    void hideLoader();
    // Shares a captured picture as a JPEG through the share sheet; without a picture, or one
    // that cannot be encoded, only the loader is hidden.
    void shareCapturedScreenshot(const std::shared_ptr<plat::Image>& picture);

    // --- alerts (registered as the application-wide alert, then shown, then tagged)
    std::shared_ptr<plat::ui::AlertView> ShowAlertWithTitleWithMessageWithCancelButtonWithOkWithdelegateWithTag(
        const std::string& title, const std::string& message, const std::string& cancel, const std::string& other,
        plat::ui::AlertViewDelegate* delegate, int64_t tag);
    std::shared_ptr<plat::ui::AlertView> ShowAlertViewWithisDelegateWithTagWithtitle(const std::string& message,
                                                                                   bool isDelegate, int64_t tag,
                                                                                   const std::string& title);
    std::shared_ptr<plat::ui::AlertView> showAlertWithAlertMessageWithCancelbuttonWithOkButtonWithTag(
        const std::string& title, const std::string& message, const std::string& cancel, const std::string& ok,
        int64_t tag);
    std::shared_ptr<plat::ui::AlertView> showAlertWithAlertMessageWithCancelbuttonWithFirstButtonWithSecondButtonWithTag(
        const std::string& title, const std::string& message, const std::string& cancel, const std::string& first,
        const std::string& second, int64_t tag);

    // --- navigation bar and views
    void showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(const std::string& title, bool leftItem,
                                                                     bool rightItem);
    void enableNextButton();
    void disableNextButton();
    void enableCancelButton();
    void disableCancelButton();
    void changeColorRightButtombar();
    void customBackButton(const std::string& title);
    virtual void createCustomNavigationBarWithBackButtonWithImageWithRightButtonWithImageText(
        bool backButton, const std::string& image, bool rightButton, const std::string& rightImage);
    void HidebackButtonAndShowCrossButtonAtRight(bool showCross);
    void setNavigationTitleImage();
    virtual void setWhiteNavigationTitleImage();
    // The part of the view below the status and navigation bars (64 points), which the view lies
    // under: where a screen's own list or page starts.
    plat::ui::Rect boundsBelowBars();
    static void removeNavigationBarDefaultLine(plat::ui::NavigationController* navigation);
    void backGroudColorForCreateProfile();
    static std::shared_ptr<plat::ui::Label> createLableWithTextWithFontWithTextAlignmentWithTextColor(
        plat::ui::Rect frame, const std::string& text, plat::ui::Font font, plat::ui::TextAlignment alignment,
        plat::ui::Color color);
    // The text with a line spacing of 3 over its whole length.
    static plat::ui::AttributedString attributedNSString(const std::string& text);
    // Shakes the view sideways by 10 points either way (an animation on the layer's position).
    static void animationShake(plat::ui::View* view);
    // Push transitions for a caller to add to a layer; the pop runs the push from the right
    // backwards.
    static plat::ui::Animation showPushAnimationFromRight();
    static plat::ui::Animation showPushAnimationFromLeft();
    static plat::ui::Animation showPopAnimation();
    void ChangeBorderToredColorOftextFiledWithtext(plat::ui::View& field, const std::string& key);
    void ChangeBorderToredColorWithtext(plat::ui::View& field, const std::string& key);
    void ChangeBorderToOriginalColorOftextField(plat::ui::View& field);
    void ChangeBorderToOriginalColor(plat::ui::View& field);
    static std::string getCurrentDate();

    // --- flow exits
    void cancelButtonClickToRoot();
    void returnToRootView() { cancelButtonClickToRoot(); }
    virtual void CrossButtonClick();
    void deleteIncompleteProfile();

    // --- permissions and pictures
    void checkContactListAccessPermissionWithCompletionHandler(std::function<void(bool granted)> handler);
    void checkLocationAuthorizationPermission();
    void checkLocationPermissionforInstore();
    void showBlueToothPopOver();
    void navigateBlueToothSettingPage();
    void checkStatusoftheOftheImageControllerForlabum(const std::shared_ptr<plat::ui::ImagePickerController>& picker);
    // The photo menu of a screen with a picture of its own: take or choose one, and with a photo
    // shown first remove it; `delegate` (the screen) answers the buttons in that order.
    void showPhotoMenu(bool photoShown, int64_t tagWithoutPhoto, int64_t tagWithPhoto,
                       plat::ui::ActionSheetDelegate* delegate);
    // The photo library's access was refused (restricted or denied): no picker may open.
    static bool photoLibraryRefused();
    void imagePickerControllerDidFinishPickingMediaWithInfo(plat::ui::ImagePickerController& picker,
                                                            const plat::ui::PickedMediaInfo& info) override;
    // A centred aspect-fill crop drawn at the screen's scale.
    static std::shared_ptr<plat::Image> squareAndSmallWithSizeMake(const plat::Image& image, plat::ui::Size size);

    // --- analytics
    void trackAnalyticsEventWithEventDescriptionWithValueWithParameter(const std::string& description,
                                                                      const std::string& value, int64_t parameter);

protected:
    // Opens the application's page of the system settings when it can be opened.
    static void openApplicationSettings();
    std::shared_ptr<plat::ui::AlertView> showRegisteredAlert(const std::string& title, const std::string& message,
                                                             std::optional<std::string> cancel,
                                                             std::vector<std::string> others,
                                                             plat::ui::AlertViewDelegate* delegate, int64_t tag);
    plat::ui::NavigationBar* ownNavigationBar() const;

private:
    static void styleBarItemTitle(const std::shared_ptr<plat::ui::BarButtonItem>& item, plat::ui::Font font,
                                  double alpha);
    // Enabled items show a full white title, disabled ones a dimmed one.
    static void setBarItemEnabled(const std::shared_ptr<plat::ui::BarButtonItem>& item, bool enabled);
};

}  // namespace tovan
