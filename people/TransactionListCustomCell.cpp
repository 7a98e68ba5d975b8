/*
 * Draws a list row with two faces: four action buttons behind, and the visible content on a front
 * view that slides sideways over them. The constructor builds both faces and then calls
 * awakeFromNib, which sets fonts, titles and colours on views that must already exist. A fill
 * first resets the shared parts of a reused cell, then takes the branch that fits the type held in
 * the std::any. A swipe only changes the constant of centerView; layoutSubviews turns that
 * constant into the front face's position.
 */
#include "people/TransactionListCustomCell.h"

#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2BTransactionInfo.h"
#include "p2p/P2PPaymentInfo.h"
#include "people/P2pUser.h"
#include "people/detail/PersonPicture.h"
#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/graphics/Image.h"
#include "shell/AppDelegate.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

namespace {

using plat::Localization;
using plat::ui::Button;
using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;
namespace ControlState = plat::ui::ControlState;

// The frames in the constructor are written for this size, so the right-hand buttons are placed
// from the width: 320 - 140 = 180 and 320 - 70 = 250.
constexpr double kWidth = 320, kHeight = 70;

std::shared_ptr<Button> actionButton(double x, const char* image) {
    auto button = std::make_shared<Button>(Rect{x, 0, 70, kHeight});
    button->setImageNameForState(image, ControlState::Normal);
    return button;
}

}  // namespace

TransactionListCustomCell::TransactionListCustomCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // The back face: send and request under the left edge, accept and reject under the right.
    viewBack = std::make_shared<plat::ui::View>(Rect{0, 0, kWidth, kHeight});
    // Each button is 70 wide, so the left pair covers 0 to 140 and the right pair 180 to 320, with
    // 40 points of plain ground between them.
    sendMoneybtn = actionButton(0, "icnSendMoney");
    requestMoneybtn = actionButton(70, "icnRequestMoney");
    acceptMoneyRequest = actionButton(kWidth - 140, "icnAccept");
    rejectMoneyRequest = actionButton(kWidth - 70, "icnReject");
    for (const auto& b : {sendMoneybtn, requestMoneybtn, acceptMoneyRequest, rejectMoneyRequest}) viewBack->addSubview(b);
    // The buttons' white titles and icons stand on a coloured ground: teal, red for reject.
    viewBack->backgroundColor = Color::rgb255(0, 114, 114);
    rejectMoneyRequest->backgroundColor = Color::rgb255(223, 18, 118);

    viewFront = std::make_shared<plat::ui::View>(Rect{0, 0, kWidth, kHeight});
    viewFront->backgroundColor = Color::whiteColor();
    // Holds the offset only as a number: layoutSubviews reads it and moves the front face.
    centerView = std::make_shared<plat::ui::LayoutConstraint>("centerView", 0);
    userImage = std::make_shared<LazypicView>(Rect{10, 10, 50, 50});
    // The cell keeps both size constraints so that updateUserImageFrame can change them later; the
    // 50 is just the starting side.
    heightImage = std::make_shared<plat::ui::LayoutConstraint>("heightImage", 50);
    widthImage = std::make_shared<plat::ui::LayoutConstraint>("widthImage", 50);
    userImage->addConstraint(heightImage);
    userImage->addConstraint(widthImage);
    userName = std::make_shared<plat::ui::Label>(Rect{70, 12, 160, 22});
    // A long name shrinks a little rather than lose its end.
    userName->adjustsFontSizeToFitWidth = true;
    userName->minimumScaleFactor = 0.7;
    lastTransactionInfoLable = std::make_shared<plat::ui::Label>(Rect{70, 38, 200, 18});
    transactionTimeLabel = std::make_shared<plat::ui::Label>(Rect{230, 12, 80, 18});
    transactionTimeLabel->textAlignment = plat::ui::TextAlignment::Right;
    // A full date is the widest this column shows: it shrinks rather than lose digits.
    transactionTimeLabel->adjustsFontSizeToFitWidth = true;
    // The badge (284 to 308) and the arrow (294 to 304) overlap, which is why a fill shows one and
    // hides the other.
    unreadCountView = std::make_shared<plat::ui::View>(Rect{284, 36, 24, 24});
    unreadCount = std::make_shared<plat::ui::Label>(Rect{0, 0, 24, 24});
    unreadCount->textAlignment = plat::ui::TextAlignment::Center;
    unreadCountView->addSubview(unreadCount);
    assosoryArrowImage = std::make_shared<plat::ui::ImageView>(Rect{294, 40, 10, 16});
    ViewHelpers::showImageNamed(*assosoryArrowImage, "arrow");
    // A stripe 4 points wide down the left edge of the front face.
    pendIngTransaction = std::make_shared<plat::ui::View>(Rect{0, 0, 4, kHeight});
    pendIngTransaction->backgroundColor = Color::rgb255(224, 0, 118);
    for (const auto& v : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             userImage, userName, lastTransactionInfoLable, transactionTimeLabel, unreadCountView, assosoryArrowImage,
             pendIngTransaction})
        viewFront->addSubview(v);
    viewFront->addConstraint(centerView);
    // The back face goes in first: later subviews lie on top, so the closed front face covers the
    // buttons.
    contentView->addSubview(viewBack);
    contentView->addSubview(viewFront);
    // Has to come last, because it dereferences the constraints, labels and buttons made above.
    awakeFromNib();
}

void TransactionListCustomCell::awakeFromNib() {
    centerView->constant = 0;
    updateUserImageFrame();
    const Font light = Font::fontWithNameSize("FedraSansStd-Light", 14);
    const std::pair<std::shared_ptr<Button>, const char*> titles[] = {{sendMoneybtn, "SEND_TEXT"},
                                                                     {requestMoneybtn, "REQUEST_TEXT"},
                                                                     {acceptMoneyRequest, "ACCEPT_TEXT"},
                                                                     {rejectMoneyRequest, "REJECT_TEXT"}};
    // Title and font are set before the insets are worked out, since the helper measures the
    // current title in the current font. A new title or font needs the helper to run again.
    for (const auto& [button, key] : titles) {
        button->setTitleForState(Localization::localizedString(key), ControlState::Normal);
        button->titleLabel->font = light;
        makeButtonImageAndTextCenterAllign(*button);
    }
    userName->font = Font::fontWithNameSize("FedraSansStd-Medium", 18);
    userName->textColor = Color::blackColor();
    lastTransactionInfoLable->font = Font::fontWithNameSize("FedraSansAltPro-Book", 12);
    lastTransactionInfoLable->textColor = Color::rgb255(88, 89, 91);
    unreadCount->font = Font::fontWithNameSize("FedraSansStd-Medium", 14);
    unreadCount->textColor = Color::whiteColor();
    unreadCountView->backgroundColor = Color::rgb255(224, 0, 118);
    // Half the height makes the square badge a circle: 24 / 2 = 12.
    unreadCountView->layer.cornerRadius = unreadCountView->frame.size.height / 2;
    unreadCountView->setClipsToBounds(true);
    separatorInset = {};
}

// Sets the constraints and the frame to the same side so that they agree, and derives the corner
// radius from it to stay round. With a ratioHeight of 1.2 the side is 60 and the radius 30. Every
// fill calls this again.
void TransactionListCustomCell::updateUserImageFrame() {
    const double side = 50 * AppDelegate::sharedDelegate().ratioHeight;
    heightImage->constant = side;
    widthImage->constant = side;
    userImage->frame.size = {side, side};
    userImage->layer.cornerRadius = side / 2;
    userImage->setClipsToBounds(true);
    layoutIfNeeded();
}

// Offsets title and icon by each other's size, so they share a centre line instead of standing
// side by side. For a 24 by 24 icon and a 40 by 16 title, the title gets -28 and -24, the icon 22
// and -40, and the content -4 on two opposite sides. A button without an image counts as having an
// icon of size zero.
void TransactionListCustomCell::makeButtonImageAndTextCenterAllign(Button& button) {
    const auto image = button.currentImage();
    const plat::ui::Size icon = image ? image->size : plat::ui::Size{};
    const plat::ui::Size title = Utils::getSizeOftheStringWithFontWithSize(button.currentTitle(), button.titleLabel->font,
                                                                           {1000, 1000});
    button.titleEdgeInsets = {-(icon.height + 4), -icon.width, 0, 0};
    button.imageEdgeInsets = {title.height + 6, 0, 0, -title.width};
    const double half = (title.height - icon.height) / 2;
    button.contentEdgeInsets = {half, 0, half, 0};
}

void TransactionListCustomCell::updateTableCellvalueWithIndexpath(const std::any& row,
                                                                  const plat::ui::IndexPath& indexPath) {
    updateUserImageFrame();
    // Both start hidden, and showBadge brings back exactly one of them. A row of neither known
    // type never reaches it and shows neither.
    assosoryArrowImage->hidden = true;
    unreadCountView->hidden = true;
    unreadCount->setText("");
    const int64_t index = indexPath.row;
    // Row 3 gets the tags 103, 10003, 100003 and 10000003. The four ranges stay apart for row
    // indexes below 9900, where the send tags would reach the first reject tag.
    sendMoneybtn->tag = index + kSendTagOffset;
    rejectMoneyRequest->tag = index + kRejectTagOffset;
    acceptMoneyRequest->tag = index + kAcceptTagOffset;
    requestMoneybtn->tag = index + kRequestTagOffset;
    transactionTimeLabel->hidden = false;
    // Done before the row's type is known, so that a purchase row also ends the wait for the
    // picture of the person shown before.
    imageListener_.reset();

    // Swaps arrow and badge: a count of 3 shows the badge with "3", while 0 or less shows the
    // arrow.
    auto showBadge = [this](int64_t count) {
        const bool badge = count > 0;
        assosoryArrowImage->hidden = badge;
        unreadCountView->hidden = !badge;
        if (badge) unreadCount->setText(std::to_string(count));
    };

    // The pointer form of any_cast answers null for another type instead of throwing; the second
    // test passes over an empty shared_ptr.
    if (const auto* people = std::any_cast<std::shared_ptr<P2PPaymentInfo>>(&row); people && *people) {
        const P2PPaymentInfo& info = **people;
        const auto person = info.p2pUser;
        if (person && person->isImageAvailable && person->isImageLoaded) {
            detail::showPersonPicture(*userImage, person->profileImage);
        } else if (person && person->isImageAvailable) {
            ViewHelpers::showImageNamed(*userImage, kDefaultPicture);
            // The callback compares these two index paths, so both are set before it is
            // registered.
            person->index = indexPath;
            userImage->index = indexPath;
            // Held weakly, so a callback waiting for a picture does not keep the view alive.
            std::weak_ptr<LazypicView> view = userImage;
            // Shown only while the picture view still shows this row: a cell reused for
            // another person carries another index path.
            imageListener_ = person->addImageUpdateCallback([view](P2pUser& p) {
                auto shown = view.lock();
                if (shown && p.isImageAvailable && shown->index == p.index) detail::showPersonPicture(*shown, p.profileImage);
            });
        } else {
            ViewHelpers::showImageNamed(*userImage, kDefaultPicture);
        }
        // Falls back from the name to the mobile number, and to an empty text without a person.
        const std::string name = person ? person->strUserName.value_or("") : std::string();
        userName->setText(!name.empty() ? name : person ? person->strMobileNumber.value_or("") : std::string());
        lastTransactionInfoLable->setText(info.transactionSettlementText);
        const auto& t = info.transaction;
        // A time that does not read leaves the label empty.
        transactionTimeLabel->setText(t ? Utils::relativeDateStringForDateWithdateForatterToconvert(
                                              t->strdateTime, "dd.MM.yyyy hh:mm:ss a", "dd.MM.yyyy")
                                        : std::string());
        // All three values must match, and a row without a transaction is not pending. The result
        // is written to both views either way, so a reused cell gets its request button back when
        // the next row is not pending.
        const bool pendingRequest =
            t && t->strType == "300" && t->strTransactionStatus == "5" && t->strCategory == "Received";
        pendIngTransaction->hidden = !pendingRequest;
        requestMoneybtn->hidden = pendingRequest;
        showBadge(info.unreadCount);
        return;
    }
    if (const auto* purchase = std::any_cast<std::shared_ptr<P2BTransactionBMO>>(&row); purchase && *purchase) {
        const P2BTransactionBMO& bmo = **purchase;
        transactionTimeLabel->hidden = false;
        requestMoneybtn->hidden = true;
        pendIngTransaction->hidden = false;
        // Set before any logo is asked for, so a row without a merchant, or with a logoId of 0,
        // keeps this picture.
        ViewHelpers::showImageNamed(*userImage, kMerchantPicture);
        const auto& merchant = bmo.merchant;
        if (merchant && merchant->merchantImage.logoId != 0)
            userImage->getImagefromCacheWithP2bUserorNot(merchant->merchantImage.logoUrl, 2);
        userName->setText(merchant ? merchant->saleUnitName.value_or("") : std::string());
        lastTransactionInfoLable->setText(bmo.purchaseSettlementText);
        showBadge(merchant ? merchant->pendingRequestCount : 0);
        // Purchase stamps have their own pattern, with a 24-hour clock and a dash, unlike the
        // 12-hour stamps of the people rows.
        transactionTimeLabel->setText(bmo.transaction ? Utils::relativeDateStringForDateWithdateForatterToconvert(
                                                            bmo.transaction->transactionTimeStamp, "dd.MM.yyyy - HH:mm",
                                                            "dd.MM.yyyy")
                                                      : std::string());
    }
}

// A positive offset moves the front face right: 140 uncovers send and request, -140 accept and
// reject, and 0 closes the row. The layout is forced inside the block because the frame only
// changes in layoutSubviews; left for a later pass, the move would fall outside the animation.
void TransactionListCustomCell::swipeCell(double offset) {
    plat::ui::View::animateWithDurationAnimations(kSwipeDuration, [this, offset] {
        centerView->constant = offset;
        contentView->setNeedsLayout();
        contentView->layoutIfNeeded();
        setNeedsLayout();
        layoutIfNeeded();
    });
}

void TransactionListCustomCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // Applied after the base class has laid out, so the swipe offset has the last word on the
    // front face's x.
    viewFront->frame.origin.x = centerView->constant;
}

std::string TransactionListCustomCell::transactionTimeForHistoryTabForTransaction(const P2BTransactionBMO& row) {
    const std::string stamp = row.transaction ? row.transaction->transactionTimeStamp : std::string();
    // The day takes up the first 10 characters of the stamp; a shorter or empty stamp gives what
    // there is.
    const std::string day = stamp.substr(0, 10);
    const auto date = Utils::dateFromStringWithDatFormat(day, "dd.MM.yyyy");
    // A day that does not read as a date is returned as it stands, so a missing transaction gives
    // an empty text.
    if (!date) return day;
    const plat::Calendar calendar;
    // Compares calendar fields rather than elapsed time, so a purchase from late yesterday is not
    // taken for today's.
    const auto a = calendar.components(*date), b = calendar.components(plat::Device::currentDate());
    if (a.year == b.year && a.month == b.month && a.day == b.day) return Localization::localizedString("TODAY");
    return day;
}

}  // namespace tovan
