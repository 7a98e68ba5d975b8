// The receipt view's layout of a payment still being made: a transaction section and, in the
// same place, a progress section, with the updates a payment screen makes while it runs.
#include <algorithm>
#include <cstdlib>

#include "merchant/PaymentReceptInfoView.h"
#include "merchant/detail/ReceiptLook.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/Decimal.h"
#include "platform/base/Localization.h"
#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TextView.h"
#include "ui/LazypicView.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

namespace {

using namespace detail::receipt;
using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;
using plat::ui::TextAlignment;
using plat::ui::View;

// Fill of the badge on an overdue date; an expired one is grey instead.
const Color kBadgeMagenta = Color::rgb255(224, 0, 118);
const Color kErrorMagenta = Color::rgb255(229, 38, 137);

}  // namespace

// Builds both sections up front at the same spot under the business header, so that switching
// between them later only needs visibility and height changes. It ends with the transaction
// section showing and the progress section hidden, and the card sized for the former.
void PaymentReceptInfoView::designTransactionViewWithShowArrowButtonWithLoyaltyId(
    std::shared_ptr<P2BTransactionBMO> bmo, bool showArrow, const std::string& loyaltyId) {
    // bmo is given away here, so the steps below must use the transactionBMO member and not the
    // parameter.
    designCommonFrame(std::move(bmo), 57, frame.size.height - 42);
    double y = designReceptBusinessInfo();
    fillMerchantHeader(true);
    View& card = *imgViewbackGround;
    const Rect place{5, y, card.frame.size.width - 10, 0};

    // This section has to exist before the design call below, which draws into it and returns 0
    // when it is null. Its height starts at zero because it is known only once the rows are laid
    // out.
    viewTransactionInfoDetail = std::make_shared<View>(place);
    viewTransactionInfoDetail->backgroundColor = Color::clearColor();
    card.addSubview(viewTransactionInfoDetail);
    const double transactionHeight =
        designTransactionInfoViewIsShownArrowWithLoyaltyId(transactionBMO, showArrow, loyaltyId);

    viewProgressView = std::make_shared<View>(place);
    viewProgressView->backgroundColor = Color::clearColor();
    card.addSubview(viewProgressView);
    const double progressHeight = designProgressView();

    // The design calls return the height they used; storing it in the frames matters later, as
    // showStartPayment and showRecept size the card from these frames.
    viewTransactionInfoDetail->frame.size.height = transactionHeight;
    viewProgressView->frame.size.height = progressHeight;
    viewProgressView->hidden = true;
    viewTransactionInfoDetail->hidden = false;
    // With y at 120 and a transaction height of 200, the card becomes 330 high and the scroll
    // content 360.
    card.frame.size.height = y + transactionHeight + 10;
    scrView->contentSize = {scrView->frame.size.width, y + transactionHeight + 40};
}

// Stacks the payment's rows from top to bottom, with y as the running offset, and returns the
// final y as the height used. Without the section, the transaction or the merchant it draws
// nothing and returns 0, which gives the section no height.
float PaymentReceptInfoView::designTransactionInfoViewIsShownArrowWithLoyaltyId(std::shared_ptr<P2BTransactionBMO> bmo,
                                                                              bool, const std::string&) {
    // The caller passes the transactionBMO member itself. The by-value parameter holds its own
    // reference, so moving it back into the member does not lose the object.
    transactionBMO = std::move(bmo);
    if (!viewTransactionInfoDetail || !transactionBMO || !transactionBMO->transaction || !transactionBMO->merchant)
        return 0;
    View& section = *viewTransactionInfoDetail;
    const auto& transaction = *transactionBMO->transaction;
    const auto& merchant = *transactionBMO->merchant;

    designSplitAmount(section, 0, 10, Color::blackColor());
    // The amount block takes the first 60 points. A merchant of type 4 gets no fee, message or
    // order rows, so its section ends at this height.
    double y = 60;
    if (merchant.merchantType != 4) {
        const std::string& fee = transactionBMO->surchrgeFee;
        const plat::Decimal feeValue = plat::Decimal::fromString(fee);
        // The fee is parsed only to decide whether a line is due: empty text, text that is not a
        // number and a zero or negative fee add no line and no height. The line itself gets the
        // original text.
        if (!fee.empty() && !feeValue.isNaN() && feeValue > plat::Decimal()) y += designFeeLine(section, y, 10, fee);
        y += designMessage(section, y, 10);
        y += designOrderId(section, y, 10);
    }
    if (merchant.merchantType == 6) {
        addSeparator(section, y, 10);
        y += 1;
        // Every status but 21 gets a second separator, so the rows below start 2 points down
        // instead of 1.
        if (transaction.tovanTransactionStatus != 21) {
            addSeparator(section, y, 10);
            y += 1;
        }
        designInvoiceRow(section, y);
        y += kRowHeight;
        if (!transaction.dueIn.empty()) {
            // The row is built without a value text; the label found by kRowValueTag is filled in
            // below, since its look depends on how many days are left.
            auto row =
                designReceptTripWithTextColorWithFontWithImageLeftWithRightDescriptionWithRightDesColorWithRightDesFontWithRightImageWithMoreWithYaxisWithSuperViewIsNeedLine(
                    L("DUE_DATE_TEXT"), kDarkGrey, bookFont(16), "icnDuedate", std::nullopt, kTeal, bookFont(16),
                    std::nullopt, false, float(y), section, false);
            section.addSubview(row);
            if (auto value = std::dynamic_pointer_cast<plat::ui::Label>(row->viewWithTag(kRowValueTag))) {
                const int64_t days = plat::loose::integerValue(transaction.dueIn);
                const std::string date = firstTen(transaction.dueDate);
                // Turns the value label into a pill that grows to the left. The origin moves back
                // by the same amount the width gains, so the right edge stays put: x 200 and width
                // 100 widened by 35 give x 165 and width 135, both ending at 300. Clipping makes
                // the fill follow the rounded corners.
                auto badge = [&](const std::string& text, Color fill, double widen) {
                    value->setText(text);
                    value->textColor = Color::whiteColor();
                    value->backgroundColor = fill;
                    value->textAlignment = TextAlignment::Center;
                    value->frame.origin.x -= widen;
                    value->frame.size.width += widen;
                    value->layer.cornerRadius = value->frame.size.height / 2;
                    value->setClipsToBounds(true);
                };
                // This test must come before the plain negative one, which would otherwise catch
                // expired entries as well and show them as overdue.
                if (days < 0 && transaction.tovanTransactionStatus == 21) {
                    badge(L("EXPIRED") + " " + date, Color::grayColor(), 35);
                } else if (days < 0) {
                    // A dueIn of -1 reads as 1 with the singular word, and -3 as 3 with the
                    // plural.
                    const int64_t overdue = -days;
                    badge(" " + std::to_string(overdue) + " " + L(overdue <= 1 ? "day" : "days") + " " + L("OVER_DUE"),
                          kBadgeMagenta, 20);
                } else {
                    // Zero or more days left: the plain date, with no badge.
                    value->setText(date);
                    value->textColor = kTeal;
                }
            }
            y += kRowHeight;
        }
    }
    return float(y);
}

// Stacks the image, status, error and countdown from top to bottom, each placed from the bottom
// edge of the one before, and returns the height 15 points below the last. The texts start empty
// and the image hidden. If the image has no size, the labels start at 15, 40 and 80 and the height
// is 115.
float PaymentReceptInfoView::designProgressView() {
    if (!viewProgressView) return 0;
    View& section = *viewProgressView;
    const double width = section.frame.size.width - 20;

    paymentProgressImageView = std::make_shared<plat::ui::ImageView>();
    ViewHelpers::showImageNamed(*paymentProgressImageView, "InAppPaymentProgressSuccess");
    // An image that did not load counts as zero by zero, so the labels move up instead of the code
    // reading a null image.
    const plat::ui::Size size = paymentProgressImageView->image ? paymentProgressImageView->image->size
                                                                : plat::ui::Size{};
    paymentProgressImageView->frame = {scrView->frame.size.width / 2 - size.width / 2, 10, size.width, size.height};
    paymentProgressImageView->hidden = true;
    section.addSubview(paymentProgressImageView);

    paymentStatusLabel = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {10, paymentProgressImageView->frame.maxY() + 5, width, 20}, "", lightFont(16), TextAlignment::Center,
        Color::blackColor());
    section.addSubview(paymentStatusLabel);
    lblErrorWhilemakePayment = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {10, paymentStatusLabel->frame.maxY() + 5, width, 30}, "", lightFont(13), TextAlignment::Center,
        kErrorMagenta);
    lblErrorWhilemakePayment->numberOfLines = 0;
    section.addSubview(lblErrorWhilemakePayment);
    countDownLabel = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {10, lblErrorWhilemakePayment->frame.maxY() + 10, width, 20}, "", lightFont(13), TextAlignment::Center, kGrey);
    countDownLabel->numberOfLines = 0;
    section.addSubview(countDownLabel);
    return float(countDownLabel->frame.maxY() + 15);
}

// Reveals the progress section and fits the card and scroll content to it. Both sections must have
// been designed first; until then the call does nothing. With the section at 120 and 115 high, the
// card becomes 245 and the content 255.
void PaymentReceptInfoView::showStartPayment(const std::any&) {
    if (!viewProgressView || !viewTransactionInfoDetail) return;
    viewProgressView->hidden = false;
    viewTransactionInfoDetail->hidden = false;
    imgViewbackGround->frame.size.height = viewProgressView->frame.minY() + 10 + viewProgressView->frame.size.height;
    scrView->contentSize.height = imgViewbackGround->frame.size.height + 10;
}

// Goes back from progress to the transaction section, using the height stored when the view was
// designed. Visibility and sizes change inside one animation block, so the card resizes along with
// the switch.
void PaymentReceptInfoView::showRecept() {
    if (!viewProgressView || !viewTransactionInfoDetail) return;
    plat::ui::View::animateWithDurationAnimations(0.3, [this] {
        viewTransactionInfoDetail->hidden = false;
        viewProgressView->hidden = true;
        imgViewbackGround->frame.size.height =
            viewProgressView->frame.minY() + 10 + viewTransactionInfoDetail->frame.size.height;
        scrView->contentSize.height = imgViewbackGround->frame.size.height + 40;
    });
}

// A missing or empty fee hides the label but keeps it, so a later call with a fee can show it
// again.
void PaymentReceptInfoView::updateTransactionFee(const std::optional<std::string>& fee) {
    if (!lblTransactionFee) return;
    if (!fee || fee->empty()) {
        lblTransactionFee->hidden = true;
        return;
    }
    lblTransactionFee->setText("(" + L("INITIAL_TRANSACTION_FEE_TEXT") + " kr " + *fee + ")");
    lblTransactionFee->hidden = false;
}

// Lays the row out from the right edge: margin, arrow, card number, then card picture. In a row
// 320 wide with a 10 point arrow and an 80 point number, the number starts at 215, and a 30 point
// picture at 180.
void PaymentReceptInfoView::updateCardNumberAndCardType() {
    if (!lblpaymentCardnumber) return;
    View* parent = lblpaymentCardnumber->superview();
    if (!parent) return;
    auto profile = CustomerProfile::customerProfileShareInstance();
    const std::string number = profile ? profile->strCardNumber.value_or("") : "";
    const double width = Utils::getSizeOftheStringWithFontWithSize(number, bookFont(16), {parent->frame.size.width, 20}).width;
    auto arrow = plat::Image::imageNamed("arrow_send_card");
    const double arrowWidth = arrow ? arrow->size.width : 0;
    const double height = parent->frame.size.height;
    lblpaymentCardnumber->setText(number);
    lblpaymentCardnumber->textAlignment = TextAlignment::Right;
    lblpaymentCardnumber->frame = {parent->frame.size.width - 15 - arrowWidth - width, (height - 20) / 2, width, 20};
    if (imgCardViewType) {
        imgCardViewType->image = profile ? profile->getCardType() : nullptr;
        imgCardViewType->imageName = profile ? profile->getCardTypeName() : "";
        const plat::ui::Size size = imgCardViewType->image ? imgCardViewType->image->size : plat::ui::Size{};
        // Placed from the number's left edge, so the number's frame has to be set first.
        imgCardViewType->frame = {lblpaymentCardnumber->frame.minX() - 5 - size.width, (height - size.height) / 2,
                                  size.width, size.height};
    }
}

// Tells the host about a failed payment on a later turn of the main queue. The view must be owned
// by a shared_ptr, because shared_from_this is used to get the weak reference.
void PaymentReceptInfoView::updateCallerControllerOnUnsuccessfulPayment() {
    if (!callBackPaymentFlow.as<PaymentReceptInfoViewUpdateViewAfterPaymentFailure>()) return;
    auto weak = std::weak_ptr<View>(shared_from_this());
    // The weak reference does not keep a closed view alive, and the host is looked up again
    // because it may have been replaced or cleared before the block runs.
    plat::dispatchMainAsync([weak] {
        auto self = std::static_pointer_cast<PaymentReceptInfoView>(weak.lock());
        if (!self) return;
        if (auto* host = self->callBackPaymentFlow.as<PaymentReceptInfoViewUpdateViewAfterPaymentFailure>())
            host->updateViewAfterPaymentFailure();
    });
}

// Greys out the views found under three fixed keys. A missing key, or a view of another type,
// gives null and is skipped, so a partial map is fine.
void PaymentReceptInfoView::animationChange(const std::map<std::string, std::shared_ptr<View>>& views) {
    auto find = [&](const char* key) -> std::shared_ptr<View> {
        auto it = views.find(key);
        return it == views.end() ? nullptr : it->second;
    };
    auto image = std::dynamic_pointer_cast<plat::ui::ImageView>(find("uiimageview"));
    auto title = std::dynamic_pointer_cast<plat::ui::Label>(find("uilableTitle"));
    auto description = std::dynamic_pointer_cast<plat::ui::Label>(find("uilableDes"));
    // The block refers to the local pointers above, so it has to run before this method returns.
    plat::ui::View::animateWithDurationAnimations(0.1, [&] {
        if (image) ViewHelpers::showImageNamed(*image, "shoppingcartgrey");
        if (title) title->textColor = kDarkGrey;
        if (description) description->textColor = kDarkGrey;
    });
}

}  // namespace tovan
