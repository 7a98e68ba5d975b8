#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "onboarding/CardInfoBO.h"
#include "onboarding/PaymentSourceActionProtocol.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class CustomerProfile;
class TovanPaymentCardView;

// The payment cards on a vertical wheel. Registration mode (controllerType 0) shows the one
// card just registered, with Next to the PIN set-up; normal mode (1) shows the profile's cards,
// where the star makes the centred card the default, Add and (in edit mode) Replace run the
// card acquirer's page, Remove deletes the card and the edit card renames it. Every change
// ends in a reload of the profile, after which the wheel turns to the new, updated or default
// card. Main thread only.
class TovanPaymentCardSelectionViewController : public BaseViewViewController,
                                                public PaymentSourceActionProtocol,
                                                public plat::ui::CarouselDataSource,
                                                public plat::ui::CarouselDelegate,
                                                public plat::ui::CarouselValueForOptionWithDefault,
                                                public plat::ui::CarouselItemTransformForOffsetBaseTransform,
                                                public plat::ui::TextFieldDidBeginEditing,
                                                public plat::ui::TextFieldDidEndEditing,
                                                public plat::ui::TextFieldShouldReturn,
                                                public plat::ui::TextFieldShouldChangeCharacters {
public:
    static constexpr int64_t kAliasMaximumLength = 20;  // UTF-16 units

    TovanPaymentCardSelectionViewController();
    ~TovanPaymentCardSelectionViewController() override;

    int64_t controllerType = 1;  // 0 registration, 1 normal
    std::shared_ptr<CardInfoBO> localCardReference;

    // --- state
    std::vector<std::shared_ptr<CardInfoBO>> paymentSourceDetailsArray;
    std::shared_ptr<CustomerProfile> customerProfileObject;
    bool isEditingMode = false;
    bool isOnlyCard = false;
    bool isFavourite = false;
    bool isAnimating = false;
    bool isLoadingFirstTime = true;
    bool isDefaultRotationRequired = false;
    bool isUpdatedCardRotationRequired = false;
    bool updateUI = true;
    int64_t cardIndexToMove = 0;
    float zDepthFactorCarousel = 1.0f;
    std::weak_ptr<TovanPaymentCardView> previouslySelectdView;
    float editCardHorizontalConstant = 0;
    float constraintRef = 0;

    // --- layout
    std::shared_ptr<plat::ui::Carousel> carousel;
    std::shared_ptr<plat::ui::Button> addButton;
    std::shared_ptr<plat::ui::Button> replaceButton;
    std::shared_ptr<plat::ui::Button> removeButton;
    std::shared_ptr<plat::ui::Label> descriptionLabel;
    std::shared_ptr<plat::ui::View> editCardView;
    std::shared_ptr<plat::ui::TextField> aliasTextField;
    std::shared_ptr<plat::ui::Label> editCardNumberLabel;
    std::shared_ptr<plat::ui::Label> editCardExpiryLabel;
    std::shared_ptr<plat::ui::ImageView> editCardTypeImageView;
    std::shared_ptr<plat::ui::Button> editCardStarButton;
    std::shared_ptr<plat::ui::ImageView> editIconImageView;
    std::shared_ptr<plat::ui::LayoutConstraint> carouselTopConstraint;
    std::shared_ptr<plat::ui::LayoutConstraint> carouselBottomConstraint;
    std::shared_ptr<plat::ui::LayoutConstraint> horizontalConstraintEditCard;
    std::shared_ptr<plat::ui::LayoutConstraint> replaceButtonHorizontalConstraint;

    void viewDidLoad() override;

    // --- actions
    void addNewCardButtonTapped();
    void replaceCardButtonTapped();
    void removeCardButtonTapped();
    void setDefaultButtonOnCarouselTapped();
    void editCardMakeFavouriteCardTapped();
    void editButtonClicked(bool byDoneButton = true);
    void cancelBtnAction();
    void nextBtnClicked();
    void backButtonClickForHome() override;

    void setControllerInEditMode(bool edit);
    void checkAndEnableDoneButton();
    void callCustomerProfileServiceToGetAllPaymentCardDetails();
    void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) override;
    void paymentSourceActionCompletedWithSuccessAfterActionWithObject(bool success, int64_t action,
                                                                      const std::shared_ptr<CardInfoBO>& card) override;

    // --- wheel
    int64_t numberOfItemsInCarousel(plat::ui::Carousel& carousel) override;
    std::shared_ptr<plat::ui::View> carouselViewForItemAtIndexReusingView(plat::ui::Carousel& carousel, int64_t index,
                                                                          std::shared_ptr<plat::ui::View> reusingView) override;
    double carouselValueForOptionWithDefault(plat::ui::Carousel& carousel, plat::ui::CarouselOption option,
                                             double value) override;
    plat::ui::Transform3D carouselItemTransformForOffsetBaseTransform(plat::ui::Carousel& carousel, double offset,
                                                                      plat::ui::Transform3D transform) override;
    void carouselDidSelectItemAtIndex(plat::ui::Carousel& carousel, int64_t index) override;
    void carouselCurrentItemIndexDidChange(plat::ui::Carousel& carousel) override;

    // --- alias field
    void textFieldDidBeginEditing(plat::ui::TextField& textField) override;
    void textFieldDidEndEditing(plat::ui::TextField& textField) override;
    bool textFieldShouldReturn(plat::ui::TextField& textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;

    // The wheel's scale by the screen's height in points: 0.85 up to 568, 1.0 at 667, 1.1 at 736,
    // 1.0 for any other height.
    static float zDepthFactorForScreenHeight(double height);
    // One blank before every fourth character: "4925000000000004" -> "4925 0000 0000 0004".
    static std::string formatCardNumber(const std::string& number);
    // "MM/YYYY", with " - " and the replace text after it for an expired card.
    static std::string cardExpiryDateStringForYearForMonthAndIfExpired(const std::string& year, const std::string& month,
                                                                      bool expired, bool editMode);

private:
    void assignCarouselZDepthFactor();
    void showWheel();
    void initialiseSelectedCardInEditMode();
    void callServiceToSetCardAliasName();
    void setCardAsDefault();
    void replaceCard();
    void deleteCard();
    void openCardPageForAction(int64_t action);
    void confirmThen(void (TovanPaymentCardSelectionViewController::*action)());
    std::shared_ptr<CardInfoBO> centredCard() const;
    void setRightButton(const std::string& title, bool enabled, void (TovanPaymentCardSelectionViewController::*action)());
    void setLeftCancelButton();
    bool networkMissing();
    void layoutEditCard();
    // The answer of a default, remove or alias request: true on 9000; otherwise the error is shown.
    static bool answerSucceeded(const std::optional<plat::net::HttpError>& error, const std::optional<std::string>& body);

    size_t lastReloadCount_ = 0;
};

}  // namespace tovan
