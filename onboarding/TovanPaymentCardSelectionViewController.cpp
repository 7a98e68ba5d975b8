/*
 * Shows the user's payment cards on a vertical wheel and lets them be renamed, made default,
 * added, replaced or removed. With controllerType 0 it shows the one card handed in, with a Next
 * button to the PIN page; otherwise the cards come from the profile service.
 * setControllerInEditMode is the hub: it switches between the wheel and the edit card and starts a
 * reload unless updateUI is false. The card actions take the centred card into localCardReference,
 * send a request and reload on success. A reload refills paymentSourceDetailsArray and rebuilds
 * the wheel, and building the last card schedules the turn to the card to be centred.
 */
#include "onboarding/TovanPaymentCardSelectionViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Localized.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "onboarding/CardDetailsViewController.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/InitializePSPParser.h"
#include "onboarding/MultiplePaymentCardParser.h"
#include "onboarding/PasscodeNewViewController.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/TovanPaymentCardView.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Types.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "ui/AlertView.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::ControlState::Normal;
using plat::ui::Rect;
namespace Form = RegistrationForm;

constexpr double kFadeDuration = 1.0;
constexpr double kKeyboardMoveDuration = 0.5;
// Gives the wheel time to finish building its views before carouselViewForItemAtIndexReusingView
// has it scroll to the target card.
constexpr double kRotationDelay = 0.1;
constexpr int64_t kReplaceAnalyticsParameter = 11;

Color expiryColor(bool expired) { return expired ? Color::rgb255(255, 0, 0) : Color::rgb255(0, 0, 0); }

// Image and name are set together, so the recorded name matches the star that is shown.
void setStar(plat::ui::Button& star, const std::string& image) {
    star.setImageForState(plat::Image::imageNamed(image), Normal);
    star.setImageNameForState(image, Normal);
}

std::shared_ptr<plat::ui::Button> makeButton(Rect frame, const std::string& title, const std::string& identifier) {
    auto button = std::make_shared<plat::ui::Button>(frame);
    button->setTitleForState(title, Normal);
    button->accessibilityIdentifier = identifier;
    return button;
}

// Whether a text holds a line break of any kind (LF, CR, U+2028, U+2029).
bool hasLineBreak(const std::string& text) {
    // LF and CR are single bytes and can be searched as a set. U+2028 and U+2029 take three bytes
    // in UTF-8 and must be found as whole strings: searched byte by byte, they would also match
    // harmless characters such as the ellipsis, which shares their first two bytes.
    return text.find_first_of("\r\n") != std::string::npos || text.find("\u2028") != std::string::npos ||
           text.find("\u2029") != std::string::npos;
}

}  // namespace

TovanPaymentCardSelectionViewController::TovanPaymentCardSelectionViewController() {
    storyboardIdentifier = "TovanPaymentCardSelectionViewController";
}

TovanPaymentCardSelectionViewController::~TovanPaymentCardSelectionViewController() {
    // Wheel and field are shared objects that may outlive this screen, and they point back to it
    // without owning it. Clearing the pointers keeps them from calling a destroyed object. Both
    // are null if the view was not loaded.
    if (carousel) {
        carousel->dataSource = nullptr;
        carousel->delegate = nullptr;
    }
    if (aliasTextField) aliasTextField->delegate = nullptr;
}

// --- opening

void TovanPaymentCardSelectionViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    paymentSourceDetailsArray.clear();
    // Registration has its single card from the start, so localCardReference must be set before
    // the view loads. In the other mode the list stays empty until the profile answer arrives.
    if (controllerType == 0 && localCardReference) paymentSourceDetailsArray.push_back(localCardReference);

    const Rect bounds = view()->bounds();
    const double width = bounds.size.width, height = bounds.size.height;
    // The handlers hold the screen weakly. The screen owns the buttons and the buttons own their
    // handlers, so a strong reference would form a cycle and keep the screen alive.
    // shared_from_this also requires that the controller is already held by a shared_ptr.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto act = [weak](void (TovanPaymentCardSelectionViewController::*action)()) {
        return [weak, action](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock())) ((*s).*action)();
        };
    };

    // Up to three lines between the bar and the wheel: the longest description takes them all.
    descriptionLabel = std::make_shared<plat::ui::Label>(Rect{20, 68, width - 40, 52});
    descriptionLabel->numberOfLines = 0;
    descriptionLabel->font = plat::ui::Font::systemFontOfSize(14);
    view()->addSubview(descriptionLabel);

    carouselTopConstraint = std::make_shared<plat::ui::LayoutConstraint>("wheelTop", 0);
    carouselBottomConstraint = std::make_shared<plat::ui::LayoutConstraint>("wheelBottom", 0);
    // The wheel starts where the description ends (68 + 52 = 120) and stops 100 above the bottom.
    // On a view 667 high it spans 120 to 567, and the buttons follow at 587.
    carousel = std::make_shared<plat::ui::Carousel>(Rect{0, 120, width, height - 220});
    carousel->accessibilityIdentifier = "cards";
    // Goes with carouselItemTransformForOffsetBaseTransform, which works out where the cards
    // stand.
    carousel->type = plat::ui::CarouselType::Custom;
    carousel->vertical = true;
    carousel->dataSource = this;
    carousel->delegate = this;
    // Must come after the two constraints are made, because it writes into them on a screen 480
    // high, and before the transform, which uses the factor.
    assignCarouselZDepthFactor();
    carousel->transform = plat::ui::AffineTransform::scale(zDepthFactorCarousel, zDepthFactorCarousel);
    view()->addSubview(carousel);
    // Keeps the description above cards that reach beyond the wheel's frame.
    view()->sendSubviewToBack(carousel);

    // The edit card: the centred card alone, its alias editable.
    horizontalConstraintEditCard = std::make_shared<plat::ui::LayoutConstraint>("horizontalConstraintEditCard", 0);
    // Centred across the view. The 160 is repeated in layoutEditCard, which sets the height again
    // from the constraint; change both together.
    editCardView = std::make_shared<plat::ui::View>(
        Rect{(width - TovanPaymentCardView::kWidth) / 2, 160, TovanPaymentCardView::kWidth, TovanPaymentCardView::kHeight});
    editCardView->backgroundColor = Color::whiteColor();
    editCardView->layer.cornerRadius = 10;
    editCardView->hidden = true;
    editCardTypeImageView = std::make_shared<plat::ui::ImageView>(Rect{20, 20, 60, 36});
    editCardStarButton = makeButton(Rect{TovanPaymentCardView::kWidth - 56, 16, 40, 40}, "", "editCardStar");
    editCardStarButton->addTargetActionForControlEvents(
        this, act(&TovanPaymentCardSelectionViewController::editCardMakeFavouriteCardTapped),
        plat::ui::ControlEvents::TouchUpInside);
    aliasTextField = std::make_shared<plat::ui::TextField>(Rect{20, 66, TovanPaymentCardView::kWidth - 70, 30});
    aliasTextField->accessibilityIdentifier = "cardAlias";
    aliasTextField->delegate = this;
    aliasTextField->addTargetActionForControlEvents(
        this, [weak](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock()))
                s->checkAndEnableDoneButton();
        },
        plat::ui::ControlEvents::EditingChanged);
    editIconImageView = std::make_shared<plat::ui::ImageView>(Rect{TovanPaymentCardView::kWidth - 44, 70, 22, 22});
    editIconImageView->image = plat::Image::imageNamed("edit");
    editIconImageView->imageName = "edit";
    editCardNumberLabel = std::make_shared<plat::ui::Label>(Rect{20, 104, TovanPaymentCardView::kWidth - 40, 24});
    editCardExpiryLabel = std::make_shared<plat::ui::Label>(Rect{20, 140, TovanPaymentCardView::kWidth - 40, 24});
    // The line of an expired card in edit mode says to replace it: it shrinks to fit the card.
    editCardExpiryLabel->adjustsFontSizeToFitWidth = true;
    for (const auto& part : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             editCardTypeImageView, editCardStarButton, aliasTextField, editIconImageView, editCardNumberLabel,
             editCardExpiryLabel})
        editCardView->addSubview(part);
    view()->addSubview(editCardView);

    // The offset of the Replace button from the centre, which leaves room for Remove beside it. On
    // a view 320 wide Replace spans 10 to 150 and Remove 170 to 310. With the offset at 0 Replace
    // stands centred.
    replaceButtonHorizontalConstraint = std::make_shared<plat::ui::LayoutConstraint>("replaceHorizontal", -80);
    addButton = makeButton(Rect{(width - 200) / 2, height - 80, 200, 44}, L("ADD_CARD_BUTTON_TEXT"), "addCard");
    addButton->addTargetActionForControlEvents(this, act(&TovanPaymentCardSelectionViewController::addNewCardButtonTapped),
                                               plat::ui::ControlEvents::TouchUpInside);
    // Made without a frame: layoutEditCard computes it from the offset above.
    replaceButton = makeButton(Rect{}, L("REPLACE_CARD_BUTTON_TEXT"), "replaceCard");
    replaceButton->addTargetActionForControlEvents(
        this, act(&TovanPaymentCardSelectionViewController::replaceCardButtonTapped), plat::ui::ControlEvents::TouchUpInside);
    removeButton = makeButton(Rect{width / 2 + 10, height - 80, 140, 44}, L("REMOVE_CARD_BUTTON_TEXT"), "removeCard");
    removeButton->addTargetActionForControlEvents(
        this, act(&TovanPaymentCardSelectionViewController::removeCardButtonTapped), plat::ui::ControlEvents::TouchUpInside);
    // White titles on the app's teal: on the screen's light grey alone they would not show.
    for (const auto& button : {addButton, replaceButton, removeButton}) {
        button->backgroundColor = Color::rgb255(0, 114, 114);
        button->layer.cornerRadius = 5;
        view()->addSubview(button);
    }
    // Needs both the edit card and the Replace button, so it cannot move further up.
    layoutEditCard();

    // Bar and background.
    customBackButton(L("PROFILE_BUTTON_TEXT"));
    // Disabled until a card can be edited; a null action stands for the Edit and Done button, see
    // setRightButton.
    setRightButton(L("EDIT_BUTTON_TEXT"), true, nullptr);
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("PAYMENT_SOURCE_SCREEN_TITLE"), true, true);
    view()->backgroundColor = Color::rgb255(249, 249, 249);

    customerProfileObject = CustomerProfile::customerProfileShareInstance();
    cardIndexToMove = 0;
    isEditingMode = false;
    // These flags must be set before setControllerInEditMode runs at the end. Outside
    // registration, updateUI makes it fetch the cards, and isDefaultRotationRequired then has the
    // wheel turn to the default card.
    isDefaultRotationRequired = true;
    updateUI = true;
    auto tap = std::make_shared<plat::ui::TapGestureRecognizer>([weak](plat::ui::GestureRecognizer&) {
        auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
        if (s && s->isEditingMode) s->aliasTextField->resignFirstResponder();
    });
    // The tap that closes the keyboard also goes on to the view beneath, so a button pressed while
    // typing still reacts.
    tap->cancelsTouchesInView = false;
    view()->addGestureRecognizer(tap);
    setControllerInEditMode(false);
}

float TovanPaymentCardSelectionViewController::zDepthFactorForScreenHeight(double height) {
    // Heights are cut to whole points before the comparison. One that is not listed gets 1.0: 812,
    // for instance, is treated like 667.
    switch (int(height)) {
        case 480:
        case 568: return 0.85f;
        case 667: return 1.0f;
        case 736: return 1.1f;
        default: return 1.0f;
    }
}

void TovanPaymentCardSelectionViewController::assignCarouselZDepthFactor() {
    // Measures the whole screen, whereas the spacing of the cards is taken from the height of this
    // view.
    const double height = plat::ui::Screen::mainScreen().bounds.size.height;
    zDepthFactorCarousel = zDepthFactorForScreenHeight(height);
    if (int(height) == 480) {
        carouselTopConstraint->constant = -20;
        carouselBottomConstraint->constant = -20;
    }
}

// --- modes

void TovanPaymentCardSelectionViewController::setControllerInEditMode(bool edit) {
    if (edit) {
        // Comes first because it picks localCardReference, which decides the description below,
        // and fills the edit card before it fades in.
        initialiseSelectedCardInEditMode();
        replaceButton->hidden = false;
        removeButton->hidden = false;
        addButton->hidden = true;
        carousel->hidden = true;
        editCardView->hidden = false;
        editCardView->alpha = 0.5;
        replaceButton->alpha = 0;
        removeButton->alpha = 0;
        isAnimating = true;
        plat::ui::View::animateWithDurationAnimations(kFadeDuration, [this] {
            editCardView->alpha = 1;
            replaceButton->alpha = 1;
            removeButton->alpha = 1;
        });
        isAnimating = false;
        if (isOnlyCard) {
            removeButton->hidden = true;
            // The offset is remembered only while it is not 0. Entering edit mode a second time
            // with a single card finds 0 there, and storing that would lose the -80 needed once a
            // second card exists.
            if (replaceButtonHorizontalConstraint->constant != 0) constraintRef = float(replaceButtonHorizontalConstraint->constant);
            replaceButtonHorizontalConstraint->constant = 0;
        } else if (replaceButtonHorizontalConstraint->constant == 0 && constraintRef != 0) {
            // A second card has arrived since Replace was centred: the remembered -80 makes room
            // for Remove again.
            replaceButtonHorizontalConstraint->constant = constraintRef;
        }
        // A changed constant moves nothing by itself; the frames are computed from it here.
        layoutEditCard();
        auto card = localCardReference;
        descriptionLabel->setText(L(card && card->isCardExpired ? "PAYMENT_SOURCE_EXPIRED_CARD_DESCRIPTION"
                                                               : "PAYMENT_SOURCE_EDIT_MODE_DESCRIPTION"));
        // Done starts disabled, since nothing has been changed yet; checkAndEnableDoneButton turns
        // it on.
        setRightButton(L("DONE_BUTTON_TEXT"), false, nullptr);
        setLeftCancelButton();
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("EDIT_BUTTON_TEXT"), true, true);
        return;
    }
    // The registration card is for looking at: the wheel takes no touches and the card buttons are
    // hidden. The early return also keeps this mode from asking the profile service.
    if (controllerType == 0) {
        carousel->userInteractionEnabled = false;
        editCardView->hidden = true;
        descriptionLabel->setText(L("PAYMENT_SOURCE_REGISTRATION_MODE_DESCRIPTION"));
        addButton->hidden = true;
        replaceButton->hidden = true;
        removeButton->hidden = true;
        showWheel();
        setLeftCancelButton();
        setRightButton(L("NEXT_BUTTON_TEXT"), true, &TovanPaymentCardSelectionViewController::nextBtnClicked);
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("PAYMENT_SOURCE_SCREEN_TITLE"), true, true);
        carousel->reloadData();
        return;
    }
    replaceButton->hidden = true;
    removeButton->hidden = true;
    addButton->hidden = false;
    // updateUI is false just after a Cancel, when nothing has changed and the cards at hand will
    // do. It is good for one pass and set back to true. As no profile answer follows in that case,
    // the card limit has to be applied to the Add button here.
    if (updateUI) {
        callCustomerProfileServiceToGetAllPaymentCardDetails();
    } else {
        updateUI = true;
        if (customerProfileObject &&
            int64_t(paymentSourceDetailsArray.size()) == customerProfileObject->maxNumberOfPaymentCard)
            addButton->hidden = true;
    }
    showWheel();
    descriptionLabel->setText(L("PAYMENT_SOURCE_NORMAL_MODE_DESCRIPTION"));
    setRightButton(L("EDIT_BUTTON_TEXT"), true, nullptr);
    customBackButton(L("PROFILE_BUTTON_TEXT"));
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("PAYMENT_SOURCE_SCREEN_TITLE"), true, true);
}

void TovanPaymentCardSelectionViewController::showWheel() {
    editCardView->hidden = true;
    carousel->hidden = false;
    // The first showing appears at once; later ones, such as the return from edit mode, fade in.
    if (isLoadingFirstTime) {
        isLoadingFirstTime = false;
        carousel->alpha = 1;
        addButton->alpha = 1;
        return;
    }
    carousel->alpha = 0;
    addButton->alpha = 0;
    // Until the fade has ended, editButtonClicked ignores presses of Edit.
    isAnimating = true;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    plat::ui::View::animateWithDurationAnimationsCompletion(
        kFadeDuration,
        [this] {
            carousel->alpha = 1;
            addButton->alpha = 1;
        },
        [weak](bool) {
            if (auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock()))
                s->isAnimating = false;
        });
}

void TovanPaymentCardSelectionViewController::layoutEditCard() {
    // Frames are set by hand and the constraints serve as stored offsets, so this must run after a
    // change to either. With a height of 568 and both at their starting values, the card is at y
    // 160 and Replace at y 488.
    const double width = view()->bounds().size.width, height = view()->bounds().size.height;
    editCardView->frame.origin.y = 160 + horizontalConstraintEditCard->constant;
    replaceButton->frame = Rect{width / 2 - 70 + replaceButtonHorizontalConstraint->constant, height - 80, 140, 44};
}

void TovanPaymentCardSelectionViewController::setRightButton(const std::string& title, bool enabled,
                                                             void (TovanPaymentCardSelectionViewController::*action)()) {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto item = Form::barButton(title, [weak, action] {
        auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
        if (!s) return;
        // Without an action the button is Edit or Done. Both titles lead to
        // editButtonClicked(true), which opens edit mode when it is closed and otherwise saves and
        // leaves it. The identifier stays "edit" under both titles.
        if (action) ((*s).*action)();
        else s->editButtonClicked(true);
    });
    item->enabled = enabled;
    item->accessibilityIdentifier = action ? "next" : "edit";
    navigationItem.setRightBarButtonItem(item);
}

void TovanPaymentCardSelectionViewController::setLeftCancelButton() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto item = Form::barButton(L("CANCEL_BUTTON_TEXT"), [weak] {
        if (auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock())) s->cancelBtnAction();
    });
    item->enabled = true;
    item->accessibilityIdentifier = "cancel";
    // Cancel takes the place of the back button, so leaving goes through cancelBtnAction.
    navigationItem.hidesBackButton = true;
    navigationItem.setLeftBarButtonItem(item);
}

// --- reload

void TovanPaymentCardSelectionViewController::callCustomerProfileServiceToGetAllPaymentCardDetails() {
    showLoader();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    CustomerProfile::customerProfileShareInstance()->getUserdetailfromWebservice(
        [weak](const std::any& result, int64_t code, int64_t tag) {
            auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
            if (!s) return;
            // Hidden before the answer is examined, so success and failure both end the loader.
            s->hideLoader();
            s->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
        });
}

void TovanPaymentCardSelectionViewController::webserviceResponceWithServiceTag(const std::any&, int64_t tag) {
    // An answer with another tag carries no card list for this screen and changes nothing.
    if (tag != CustomerProfile::kProfileTag) return;
    auto profile = CustomerProfile::customerProfileShareInstance();
    customerProfileObject = profile;
    // The list is copied but its cards are shared with the profile. localCardReference may still
    // point to a card of the previous list, which is why the wheel compares ids.
    paymentSourceDetailsArray = profile->paymentCardInfoArray;
    lastReloadCount_ = paymentSourceDetailsArray.size();
    // With a limit of 3: one card sets isOnlyCard and shows Add, two leave Add as it is, three
    // hide it. isOnlyCard later hides Remove and locks the star in edit mode.
    if (paymentSourceDetailsArray.size() == 1) {
        isOnlyCard = true;
        addButton->hidden = false;
    } else {
        isOnlyCard = false;
        if (int64_t(paymentSourceDetailsArray.size()) == profile->maxNumberOfPaymentCard) addButton->hidden = true;
    }
    profile->setIsUserdetailmodified(true);
    // Comes last, since the wheel reads the new list as it rebuilds its views.
    carousel->reloadData();
}

// --- wheel

int64_t TovanPaymentCardSelectionViewController::numberOfItemsInCarousel(plat::ui::Carousel&) {
    return int64_t(paymentSourceDetailsArray.size());
}

std::shared_ptr<plat::ui::View> TovanPaymentCardSelectionViewController::carouselViewForItemAtIndexReusingView(
    plat::ui::Carousel& wheel, int64_t index, std::shared_ptr<plat::ui::View> reusingView) {
    auto view = std::dynamic_pointer_cast<TovanPaymentCardView>(reusingView);
    if (!view) {
        view = TovanPaymentCardView::loadFromLayout();
        auto weak = std::weak_ptr<ViewController>(shared_from_this());
        // Attached when the view is created, not when it is reused; otherwise a recycled view
        // would collect handlers and one tap would send several requests. The handler carries no
        // index and works on the centred card.
        view->setDefaultButton->addTargetActionForControlEvents(
            this, [weak](plat::ui::Control&) {
                if (auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock()))
                    s->setDefaultButtonOnCarouselTapped();
            },
            plat::ui::ControlEvents::TouchUpInside);
    }
    // An index outside the list gets a view without card data instead of reading past the end.
    if (index < 0 || size_t(index) >= paymentSourceDetailsArray.size()) return view;
    const auto& card = paymentSourceDetailsArray[size_t(index)];
    view->cardNameLabel->setText(card->strCardAliasName);
    view->cardNumberLabel->setText(formatCardNumber(card->strCardNumber));
    view->cardExpiryDateLabel->setText(
        cardExpiryDateStringForYearForMonthAndIfExpired(card->strExpYear, card->strExpMonth, card->isCardExpired, isEditingMode));
    view->cardExpiryDateLabel->textColor = expiryColor(card->isCardExpired);
    // An expired card cannot become the default, so its star does not react and shows just when
    // the card already is the default. Both branches set both properties, because a reused view
    // still has those of its former card.
    if (card->isCardExpired) {
        view->setDefaultButton->hidden = !card->isDefaultCard;
        view->setDefaultButton->userInteractionEnabled = false;
    } else {
        view->setDefaultButton->hidden = false;
        view->setDefaultButton->userInteractionEnabled = true;
    }
    view->cardTypeImageView->image = card->getEditCardTypeImage();
    view->cardTypeImageView->imageName = card->getEditCardTypeImageName();
    // In registration the star is filled whether or not the card is marked as default.
    setStar(*view->setDefaultButton, card->isDefaultCard || controllerType == 0 ? "star" : "starNormal");
    const bool centred = index == wheel.currentItemIndex();
    view->shadowOverlayImageView->hidden = centred;
    // Remembered so that carouselCurrentItemIndexDidChange can shade this card once another one
    // takes the centre.
    if (centred) previouslySelectdView = view;

    // The card last worked on is centred again after a reload. It is matched by id, since the
    // reload may have brought new objects for the same cards. The default card is the target only
    // while isDefaultRotationRequired is set.
    if (localCardReference && localCardReference->strCardId == card->strCardId) {
        cardIndexToMove = index;
        isUpdatedCardRotationRequired = true;
    } else if (card->isDefaultCard && isDefaultRotationRequired) {
        cardIndexToMove = index;
    }
    // By the last index the loop over the cards has settled cardIndexToMove, so the turn is
    // scheduled here. The flags are tested when the delay is over and then cleared; left set, they
    // would turn the wheel back whenever this view is built again after the user has moved it.
    if (index == int64_t(paymentSourceDetailsArray.size()) - 1) {
        auto weak = std::weak_ptr<ViewController>(shared_from_this());
        plat::dispatchMainAfter(kRotationDelay, [weak] {
            auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
            if (!s || !(s->isDefaultRotationRequired || s->isUpdatedCardRotationRequired)) return;
            s->isDefaultRotationRequired = false;
            s->isUpdatedCardRotationRequired = false;
            s->carousel->scrollToItemAtIndexAnimated(s->cardIndexToMove, true);
        });
    }
    return view;
}

double TovanPaymentCardSelectionViewController::carouselValueForOptionWithDefault(plat::ui::Carousel&,
                                                                                 plat::ui::CarouselOption option,
                                                                                 double value) {
    using plat::ui::CarouselOption;
    switch (option) {
        // From three cards on the wheel goes round; with one or two it has ends.
        case CarouselOption::Wrap: return paymentSourceDetailsArray.size() >= 3 ? 1 : 0;
        case CarouselOption::ShowBackfaces: return 1;
        case CarouselOption::VisibleItems: return 5;
        case CarouselOption::Count: return value * 2;
        // On a view 667 high with factor 1.0 the default is scaled by 667 * 0.0004 = 0.2668. The
        // transform below works with the same product, so the two formulas must be changed
        // together.
        case CarouselOption::Spacing: return zDepthFactorCarousel * view()->bounds().size.height * 0.0004 * value;
        default: return value;
    }
}

// The cards stand on a vertical wheel of ten positions, 36 degrees apart: an item at offset o
// turns by o/10 of the circle and sits on the rim.
plat::ui::Transform3D TovanPaymentCardSelectionViewController::carouselItemTransformForOffsetBaseTransform(
    plat::ui::Carousel& wheel, double offset, plat::ui::Transform3D transform) {
    constexpr double positions = 10;
    constexpr double arc = 2 * std::numbers::pi;
    const double spacing = zDepthFactorCarousel * view()->bounds().size.height * 0.0004;
    const double half = wheel.itemWidth() * spacing / 2;
    // The radius at which ten items fit round the rim: half an item divided by the tangent of 18
    // degrees. The lower bound of half an item would matter just for fewer than four positions,
    // where that tangent exceeds 1.
    const double radius = std::max(half, half / std::tan(arc / 2 / positions));
    const double angle = offset / positions * arc;
    // Subtracting the radius leaves the centred card unmoved at offset 0 and puts the others
    // behind it. With a radius of 100, offset 1 turns by 36 degrees: about 59 along the rim and 19
    // back.
    return transform.translatedBy(0, radius * std::sin(angle), radius * std::cos(angle) - radius);
}

void TovanPaymentCardSelectionViewController::carouselDidSelectItemAtIndex(plat::ui::Carousel&, int64_t) {
    // A tap on a card before the delayed turn has run calls off the turn to the default card.
    isDefaultRotationRequired = false;
}

void TovanPaymentCardSelectionViewController::carouselCurrentItemIndexDidChange(plat::ui::Carousel& wheel) {
    // The former card is shaded before the new one is lit, so a view that is both ends up lit. The
    // reference is weak because the wheel may have dropped the view by now. With no centred view
    // it is simply emptied.
    if (auto previous = previouslySelectdView.lock()) previous->shadowOverlayImageView->hidden = false;
    auto centre = std::dynamic_pointer_cast<TovanPaymentCardView>(wheel.currentItemView());
    if (centre) centre->shadowOverlayImageView->hidden = true;
    previouslySelectdView = centre;
}

std::shared_ptr<CardInfoBO> TovanPaymentCardSelectionViewController::centredCard() const {
    // Gives null for a missing or empty wheel. In edit mode the wheel is hidden but keeps its
    // position, so this still names the card being edited.
    const int64_t index = carousel ? carousel->currentItemIndex() : -1;
    if (index < 0 || size_t(index) >= paymentSourceDetailsArray.size()) return nullptr;
    return paymentSourceDetailsArray[size_t(index)];
}

// --- formatting

std::string TovanPaymentCardSelectionViewController::formatCardNumber(const std::string& number) {
    std::string out;
    for (size_t i = 0; i < number.size(); ++i) {
        // The blank goes in before a new group, so there is none at either end: "123456789"
        // becomes "1234 5678 9".
        if (i > 0 && i % 4 == 0) out.push_back(' ');
        out.push_back(number[i]);
    }
    return out;
}

std::string TovanPaymentCardSelectionViewController::cardExpiryDateStringForYearForMonthAndIfExpired(
    const std::string& year, const std::string& month, bool expired, bool editMode) {
    // The month goes first in the text although the year is the first argument: year "21" and
    // month "05" give "05/21", and an expired card gets " - " and the request to replace it after
    // that.
    if (!expired) return month + "/" + year;
    return month + "/" + year + " - " + L(editMode ? "EXPIRED_CARD_REPLACE_MESSAGE_EDIT" : "EXPIRED_CARD_REPLACE_MESSAGE");
}

// --- edit card

void TovanPaymentCardSelectionViewController::initialiseSelectedCardInEditMode() {
    // Sets what the rest of edit mode works with: the card, the texts and isFavourite. With no
    // centred card the reference becomes null and the edit card is left as it was.
    localCardReference = centredCard();
    const auto card = localCardReference;
    if (!card) return;
    aliasTextField->setText(card->strCardAliasName);
    editCardNumberLabel->setText(formatCardNumber(card->strCardNumber));
    if (!card->strExpMonth.empty() && !card->strExpYear.empty()) {
        editCardExpiryLabel->setText(
            cardExpiryDateStringForYearForMonthAndIfExpired(card->strExpYear, card->strExpMonth, card->isCardExpired, true));
        editCardExpiryLabel->textColor = expiryColor(card->isCardExpired);
    }
    editCardTypeImageView->image = card->getCardTypeImage();
    editCardTypeImageView->imageName = card->getCardTypeImageName();
    // Back to the editable state first, because an expired card shown before may have switched
    // these off.
    editCardStarButton->hidden = false;
    editIconImageView->hidden = false;
    editCardStarButton->userInteractionEnabled = true;
    aliasTextField->enabled = true;
    // Tested before the expiry, so an expired default card keeps its star and its alias can still
    // be changed. An expired card that is not the default can just be replaced or removed.
    if (card->isDefaultCard) {
        setStar(*editCardStarButton, "star");
        isFavourite = true;
    } else if (card->isCardExpired) {
        editCardStarButton->userInteractionEnabled = false;
        aliasTextField->enabled = false;
        editCardStarButton->hidden = true;
        editIconImageView->hidden = true;
        isFavourite = false;
    } else {
        setStar(*editCardStarButton, "starNormal");
        isFavourite = false;
    }
}

void TovanPaymentCardSelectionViewController::editCardMakeFavouriteCardTapped() {
    // The star cannot be taken from the default card, only given to another one, and a single card
    // has no other to give it to.
    if (isOnlyCard || !localCardReference || localCardReference->isDefaultCard) return;
    // A local choice until Done sends it together with the alias.
    isFavourite = !isFavourite;
    setStar(*editCardStarButton, isFavourite ? "star" : "starNormal");
    checkAndEnableDoneButton();
}

void TovanPaymentCardSelectionViewController::checkAndEnableDoneButton() {
    auto item = navigationItem.rightBarButtonItem();
    if (!item || !isEditingMode) return;
    const std::string text = aliasTextField->text();
    const std::string stored = localCardReference ? localCardReference->strCardAliasName : std::string();
    const std::string trimmed = Form::trimmedBlanks(text);
    // Done needs something to save. With "Blue" stored, an empty text, blanks alone or an
    // unchanged "Blue" without a new star leave it off. Unchanged "Blue" on a card just given the
    // star turns it on. The default card has isFavourite set from the start, so the last test
    // keeps an unchanged alias from counting as a change there.
    bool enabled = true;
    if (text.empty()) enabled = false;
    else if (text == stored && !isFavourite) enabled = false;
    else if (trimmed.empty()) enabled = false;
    else if (trimmed == stored) enabled = !(localCardReference && localCardReference->isDefaultCard);
    item->enabled = enabled;
}

void TovanPaymentCardSelectionViewController::textFieldDidBeginEditing(plat::ui::TextField&) {
    editIconImageView->hidden = true;
    // Kept so that textFieldDidEndEditing can bring the card back to where it was.
    editCardHorizontalConstant = float(horizontalConstraintEditCard->constant);
    isAnimating = true;
    // Moves the card up by 15 percent of the view to make room for the keyboard: at a height of
    // 667 that is about 100, from y 160 to about 60.
    const double target = -0.15 * view()->bounds().size.height;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    plat::ui::View::animateWithDurationAnimationsCompletion(
        kKeyboardMoveDuration,
        [this, target] {
            horizontalConstraintEditCard->constant = target;
            layoutEditCard();
        },
        [weak](bool) {
            if (auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock()))
                s->isAnimating = false;
        });
}

void TovanPaymentCardSelectionViewController::textFieldDidEndEditing(plat::ui::TextField&) {
    isAnimating = true;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    plat::ui::View::animateWithDurationAnimationsCompletion(
        kKeyboardMoveDuration,
        [this] {
            horizontalConstraintEditCard->constant = editCardHorizontalConstant;
            layoutEditCard();
        },
        [weak](bool) {
            auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
            if (!s) return;
            s->isAnimating = false;
            // The pencil returns once the card is down again. A card whose alias is locked does
            // not get here, as its disabled field cannot start an edit.
            s->editIconImageView->hidden = false;
        });
}

bool TovanPaymentCardSelectionViewController::textFieldShouldReturn(plat::ui::TextField& textField) {
    // Giving up the focus leads to textFieldDidEndEditing, which moves the card back down.
    textField.resignFirstResponder();
    return true;
}

// An alias is one line of at most 20 UTF-16 units. A replacement holding a line break (a
// pasted text) is refused whole: the alias is shown on one line of the card and sent as
// typed, so a break would be kept by the service and cut on every card view. The return key
// does not come here; it ends the editing.
bool TovanPaymentCardSelectionViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    plat::ui::TextField& textField, plat::ui::Range range, const std::string& string) {
    if (hasLineBreak(string)) return false;
    const size_t current = plat::utf16Length(textField.text());
    // The sizes are unsigned, so the removed part is capped at the current length to keep the
    // subtraction from wrapping round. With 18 units of which 3 are selected, a replacement of 5
    // gives 20 and is accepted; one of 6 gives 21 and is refused.
    const size_t removed = std::min(range.length, current);
    return current - removed + plat::utf16Length(string) <= size_t(kAliasMaximumLength);
}

// --- actions

bool TovanPaymentCardSelectionViewController::networkMissing() {
    // Returns true when offline and has then already told the user, so callers just stop. They
    // test for a missing card first, which ends the action without this alert.
    if (Utils::isReachableOnNetWork()) return false;
    AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("NETWORK_NOT_AVAILABLE"), L("OK_BUTTON_TEXT"));
    return true;
}

bool TovanPaymentCardSelectionViewController::answerSucceeded(const std::optional<plat::net::HttpError>& error,
                                                              const std::optional<std::string>& body) {
    // A transport failure has no answer to read; it is said, not swallowed as an unreadable one.
    if (Form::transportErrorOnly(error)) return false;
    MultiplePaymentCardParser reply;
    const int64_t status = reply.parseJSONResponse(body);
    // 9000 is the one status taken as success. Any other is shown here, so callers need no message
    // of their own.
    if (status == 9000) return true;
    Utils::showErrorMessage(status);
    return false;
}

void TovanPaymentCardSelectionViewController::editButtonClicked(bool byDoneButton) {
    // Ignored while the wheel fades in or the edit card moves, so that modes do not switch in
    // mid-animation.
    if (isAnimating) return;
    if (!isEditingMode) {
        isEditingMode = true;
        setControllerInEditMode(true);
        return;
    }
    // Reads the alias field and the centred card, so it runs before edit mode is left. Cancel
    // passes false and the typed text is dropped.
    if (byDoneButton) callServiceToSetCardAliasName();
    // Cleared before the wheel is shown again, because the expiry line of its cards depends on
    // this flag.
    isEditingMode = false;
    aliasTextField->resignFirstResponder();
    setControllerInEditMode(false);
}

void TovanPaymentCardSelectionViewController::callServiceToSetCardAliasName() {
    localCardReference = centredCard();
    if (!localCardReference || networkMissing()) return;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Alias and star travel in one request, with the blanks around the alias removed.
    std::make_shared<ProfileServiceAccess>()->updateCardAliasNameForCardIdWithDefaultStatusWithBlock(
        Form::trimmedBlanks(aliasTextField->text()), localCardReference->strCardId, isFavourite,
        [weak](const auto&, const auto& body, const auto& error) {
            auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
            // Leaving edit mode has already started a reload that may still bring the old alias.
            // This one starts after the service has confirmed the change.
            if (s && answerSucceeded(error, body)) s->callCustomerProfileServiceToGetAllPaymentCardDetails();
        });
}

void TovanPaymentCardSelectionViewController::cancelBtnAction() {
    if (controllerType == 0) {
        cancelButtonClickToRoot();
        return;
    }
    // Nothing was changed, so setControllerInEditMode is to show the cards at hand without
    // fetching them again.
    updateUI = false;
    editButtonClicked(false);
}

void TovanPaymentCardSelectionViewController::setDefaultButtonOnCarouselTapped() {
    auto card = centredCard();
    // Registration has nothing to choose from, and making the default card the default again would
    // be a wasted request.
    if (controllerType == 0 || !card || card->isDefaultCard) return;
    setCardAsDefault();
}

void TovanPaymentCardSelectionViewController::setCardAsDefault() {
    localCardReference = centredCard();
    if (!localCardReference || networkMissing()) return;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    std::make_shared<ProfileServiceAccess>()->makePaymentCardDefaultForTokenIdCardIdCompletionBlock(
        Utils::getTokenID(), localCardReference->strCardId, [weak](const auto&, const auto& body, const auto& error) {
            auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
            if (!s || !answerSucceeded(error, body)) return;
            // With the flag set and the reference cleared before the reload, the default mark
            // alone decides where the wheel turns: to the card just chosen.
            s->isDefaultRotationRequired = true;
            s->localCardReference = nullptr;
            s->callCustomerProfileServiceToGetAllPaymentCardDetails();
        });
}

void TovanPaymentCardSelectionViewController::confirmThen(void (TovanPaymentCardSelectionViewController::*action)()) {
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("CARD_UPDATE_ALERT_TITLE"), L("CARD_UPDATE_ALERT_MESSAGE"), 1, L("OK_BUTTON_TEXT"), std::nullopt,
        {L("CANCEL_BUTTON_TEXT")});
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    alert->showWithDismissHandler([weak, action](int64_t index, const std::string&) {
        auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
        // Index 0 is OK, which is passed in the cancel position; the Cancel button is among the
        // others and leaves the card untouched.
        if (s && index == 0) ((*s).*action)();
    });
}

void TovanPaymentCardSelectionViewController::replaceCardButtonTapped() {
    confirmThen(&TovanPaymentCardSelectionViewController::replaceCard);
}

void TovanPaymentCardSelectionViewController::removeCardButtonTapped() {
    confirmThen(&TovanPaymentCardSelectionViewController::deleteCard);
}

void TovanPaymentCardSelectionViewController::replaceCard() {
    // Taken before the page is requested, since openCardPageForAction hands this card over once
    // the answer arrives.
    localCardReference = centredCard();
    // Counted before the network check, so an attempt made offline is counted as well.
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Your card", "Replace card", kReplaceAnalyticsParameter);
    if (networkMissing()) return;
    openCardPageForAction(1);
}

void TovanPaymentCardSelectionViewController::deleteCard() {
    localCardReference = centredCard();
    if (!localCardReference || networkMissing()) return;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    std::make_shared<ProfileServiceAccess>()->deletePaymentCardIdCompletionBlock(
        localCardReference->strCardId, [weak](const auto&, const auto& body, const auto& error) {
            auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
            if (!s || !answerSucceeded(error, body)) return;
            CustomerProfile::customerProfileShareInstance()->setIsUserdetailmodified(true);
            // The deleted card must not be looked for again, so the reference goes and the wheel
            // turns to the default card. Leaving edit mode then fetches the shortened list, so it
            // has to come after these three settings.
            s->isEditingMode = false;
            s->isDefaultRotationRequired = true;
            s->localCardReference = nullptr;
            s->setControllerInEditMode(false);
        });
}

void TovanPaymentCardSelectionViewController::addNewCardButtonTapped() {
    if (networkMissing()) return;
    openCardPageForAction(0);
}

// Opens a provider transaction and shows the card acquirer's page for an add (0) or a replace
// (1) of the selected card, presented in a navigation controller of its own.
void TovanPaymentCardSelectionViewController::openCardPageForAction(int64_t action) {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The transaction comes first because the page cannot work without the address and the
    // transaction id of this answer.
    std::make_shared<ProfileServiceAccess>()->initializePSPForTokenIdCompletionBlock(
        Utils::getTokenID(), [weak, action](const auto& response, const auto& body, const auto& error) {
            auto s = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(weak.lock());
            if (!s || Form::transportFailed(response, error)) return;
            InitializePSPParser reply;
            reply.parseJSONResponse(body);
            if (reply.statusCode != 9000) {
                Utils::showErrorMessage(reply.statusCode);
                return;
            }
            auto page = std::dynamic_pointer_cast<CardDetailsViewController>(
                Utils::getViewControllerObjectFromStoryBoard("CardDetailsViewController"));
            if (!page) return;
            // The page counts its screens differently from the actions: a replacement is 1 in
            // both, while adding is screen 2 but action 0.
            page->cardDetailScreenName = action == 1 ? 1 : 2;
            page->controllerActionType = action;
            // The page reports back through
            // paymentSourceActionCompletedWithSuccessAfterActionWithObject.
            page->cardSelectionPageDelegate = std::dynamic_pointer_cast<PaymentSourceActionProtocol>(s);
            // Adding has no earlier card to hand over.
            if (action == 1) page->objCard = s->localCardReference;
            page->strPspTransactUrlForPayment = reply.strTerminalURL;
            page->strPspTransactionId = reply.strPspTransactionId;
            auto navigation = plat::ui::NavigationController::initWithRootViewController(page);
            removeNavigationBarDefaultLine(navigation.get());
            s->presentViewControllerAnimatedCompletion(navigation, true, nullptr);
        });
}

void TovanPaymentCardSelectionViewController::paymentSourceActionCompletedWithSuccessAfterActionWithObject(
    bool success, int64_t action, const std::shared_ptr<CardInfoBO>& card) {
    // After a failure the screen stays as it was, edit mode included.
    if (!success) return;
    // A replacement starts from edit mode and has to end it; adding starts from the wheel.
    if (action == 1) isEditingMode = false;
    // The reload is to turn to the card just added or replaced, so the default card must not
    // compete for the centre.
    isDefaultRotationRequired = false;
    localCardReference = card;
    setControllerInEditMode(false);
}

void TovanPaymentCardSelectionViewController::nextBtnClicked() {
    auto pin = std::dynamic_pointer_cast<PasscodeNewViewController>(
        Utils::getViewControllerObjectFromStoryBoard("PasscodeNewViewController"));
    if (!pin) return;
    // Chosen before the push, so the page has it when it appears.
    pin->setSelectScreen(0);
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(pin, true);
}

void TovanPaymentCardSelectionViewController::backButtonClickForHome() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace tovan
