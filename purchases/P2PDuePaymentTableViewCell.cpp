/*
 * Draws one row of the due list and reports taps on its drawer buttons.
 * updateTableCellvalueWithIndexpath is the way in: it fills the name and amount, then merchant
 * type and status pick the drawer buttons, and the status picks the calendar box, colours and
 * pill. The constructor fixes the layout; later calls change texts, pictures, colours and
 * visibility, plus the main view's x, which uncovers the drawer. cellRightDrawerWidth links the
 * two halves: filling a row sets it and opening the drawer reads it, so a row has to be filled
 * before it can open.
 */
#include "purchases/P2PDuePaymentTableViewCell.h"

#include <cstdlib>

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/base/Decimal.h"
#include "platform/base/Device.h"
#include "platform/base/LooseValue.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Font.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;

namespace {

const Color kMagenta = Color::rgb255(224, 0, 118);
const Color kRejectRed = Color::rgb255(223, 18, 118);
const Color kTeal = Color::rgb255(0, 114, 114);
const Color kAcceptTeal = Color::rgb255(0, 122, 122);
const Color kGrey = Color::rgb255(88, 89, 91);
const Color kLightGrey = Color::rgb255(197, 197, 197);

// A text whose first `count` UTF-16 units use the large font and the rest the small one.
plat::ui::AttributedString twoFonts(const std::string& text, size_t count, Font large, Font small) {
    // The count is cut to the length, so a short text cannot give a range past its end: an empty
    // text with count 2 gets {0, 0} twice. For "5 \n days" and count 1 the runs are {0, 1} and {1,
    // 7}.
    plat::ui::AttributedString out(text);
    const size_t length = out.length();
    count = std::min(count, length);
    plat::ui::AttributedString::Run head;
    head.range = {0, count};
    head.font = large;
    out.addAttributes(head);
    plat::ui::AttributedString::Run tail;
    tail.range = {count, length - count};
    tail.font = small;
    out.addAttributes(tail);
    return out;
}

}  // namespace

// Lays the row out on a fixed 320 by 72 frame. The buttons enter the content view before the main
// view, so the main view covers them while its x is 0. The second button starts at 320 - 140 = 180
// and the first at 250, which is where the main view's right edge ends up after a slide of -140 or
// -70.
P2PDuePaymentTableViewCell::P2PDuePaymentTableViewCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : plat::ui::TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = 320, height = 72;
    frame = {0, 0, width, height};
    rightFirstButton = std::make_shared<plat::ui::Button>(plat::ui::Rect{width - 70, 0, 70, height});
    rightSecondButton = std::make_shared<plat::ui::Button>(plat::ui::Rect{width - 140, 0, 70, height});
    rightFirstButton->accessibilityIdentifier = "dueDrawerFirst";
    rightSecondButton->accessibilityIdentifier = "dueDrawerSecond";
    rightFirstButton->addTargetActionForControlEvents(
        this, [this](plat::ui::Control&) { rightFirstButtonTapped(); }, plat::ui::ControlEvents::TouchUpInside);
    rightSecondButton->addTargetActionForControlEvents(
        this, [this](plat::ui::Control&) { rightSecondButtonTapped(); }, plat::ui::ControlEvents::TouchUpInside);
    contentView->addSubview(rightSecondButton);
    contentView->addSubview(rightFirstButton);

    mainView = std::make_shared<plat::ui::View>(plat::ui::Rect{0, 0, width, height});
    mainView->backgroundColor = Color::whiteColor();
    calenderImageView = std::make_shared<plat::ui::ImageView>(plat::ui::Rect{10, 10, 50, 52});
    paymentDueDateLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{10, 16, 50, 40});
    paymentDueDateLabel->setClipsToBounds(true);
    paymentNameLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{70, 8, 150, 20});
    paymentAmountLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{70, 28, 150, 20});
    paymentStatusLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{70, 48, 150, 16});
    duePaymentStatusLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{220, 10, 90, 20});
    duePaymentStatusLabel->setClipsToBounds(true);
    duePaymentStatusLabel->layer.cornerRadius = 10;
    // The pill keeps its size; a longer status (in another language) gets a smaller font, never cut.
    duePaymentStatusLabel->font = Font::fontWithNameSize("FedraSansStd-Medium", 12);
    duePaymentStatusLabel->textAlignment = plat::ui::TextAlignment::Center;
    duePaymentStatusLabel->adjustsFontSizeToFitWidth = true;
    transactionTimeStampLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{220, 44, 90, 16});
    // This is also the drawing order: the due date label lies over the calendar picture and has to
    // be added after it for its text to be seen.
    for (const auto& view : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             calenderImageView, paymentDueDateLabel, paymentNameLabel, paymentAmountLabel, paymentStatusLabel,
             duePaymentStatusLabel, transactionTimeStampLabel}) {
        mainView->addSubview(view);
    }
    contentView->addSubview(mainView);
    // The drawer width is still 0 here, so this hides both buttons until a row has been filled in
    // and opened.
    animateCellMainViewForArchiveButtonVisibility(false);
}

// Index path and tags are set even when there is no row; everything after that needs one. A row
// may lack its merchant or its transaction: the texts taken from them are then empty, and type and
// status count as 0 in the methods called below.
void P2PDuePaymentTableViewCell::updateTableCellvalueWithIndexpath(const std::shared_ptr<P2BTransactionBMO>& row,
                                                                   const plat::ui::IndexPath& indexPath) {
    cellIndexPath = indexPath;
    // Both taps end in the same handling on the delegate's side, where the tag tells them apart: 1
    // rejects or removes, 2 accepts.
    rightFirstButton->tag = 1;
    rightSecondButton->tag = 2;
    if (!row) return;
    const auto& merchant = row->merchant;
    const auto& transaction = row->transaction;
    paymentNameLabel->setText(merchant ? merchant->saleUnitName.value_or("") : "");
    const std::string amount = transaction ? transaction->amount : "";
    // An empty amount is kept away from the conversion, so the label stays blank and shows no lone
    // "Kr ".
    paymentAmountLabel->setText(amount.empty() ? ""
                                               : "Kr " + Utils::convertCurrencyToLocale(plat::Decimal::fromString(amount)));
    // The invoice id wins over the transaction id. With an empty invoice id and transaction id
    // "17" the row is found as "due-17"; with neither it has no identifier.
    const std::string id = !transaction                           ? std::string()
                           : transaction->tovanInvoiceId.empty() ? transaction->tovanTransactionId
                                                                 : transaction->tovanInvoiceId;
    accessibilityIdentifier = id.empty() ? std::string() : "due-" + id;
    resetCellWithCellForTransaction(*row);
    updateCalenderViewForTransactionBMO(*row);
    transactionTimeStampLabel->setText(transactionDateTimeFromTransactionBMO(*row));
}

// Picks the drawer for the row and closes it. The width is cleared first because the cell is
// reused: a row that matches no case must not inherit the drawer of the row shown before it.
void P2PDuePaymentTableViewCell::resetCellWithCellForTransaction(const P2BTransactionBMO& row) {
    const int32_t type = row.merchant ? row.merchant->merchantType : 0;
    const int32_t status = row.transaction ? row.transaction->tovanTransactionStatus : 0;
    cellRightDrawerWidth = 0;
    // These two types get reject and accept whatever their status is; for type 6 the status
    // decides.
    if (type == 1 || type == 5) {
        cellRightDrawerWidth = -140;
        makeButtonImageAndTextCenterAllignWithButtonTitleImageNameAndBackGroundColor(*rightFirstButton, L("REJECT_TEXT"),
                                                                                    "icnrejectX", kRejectRed);
        makeButtonImageAndTextCenterAllignWithButtonTitleImageNameAndBackGroundColor(
            *rightSecondButton, L("ACCEPT_TEXT"), "icnAcceptCheck", kAcceptTeal);
    } else if (type == 6 && status == 5) {
        // A waiting invoice can be removed or accepted. The first button keeps its tag of 1, so
        // the controller works out from the merchant type whether that means reject or remove.
        cellRightDrawerWidth = -140;
        makeButtonImageAndTextCenterAllignWithButtonTitleImageNameAndBackGroundColor(*rightFirstButton, L("REMOVE_TEXT"),
                                                                                    "icnrejectX", kLightGrey);
        makeButtonImageAndTextCenterAllignWithButtonTitleImageNameAndBackGroundColor(
            *rightSecondButton, L("ACCEPT_TEXT"), "icnAcceptCheck", kAcceptTeal);
    } else if (type == 6 && status == 21) {
        // An expired invoice can only be removed. The second button may still carry an earlier
        // row's title, but a width of -70 keeps it hidden.
        cellRightDrawerWidth = -70;
        makeButtonImageAndTextCenterAllignWithButtonTitleImageNameAndBackGroundColor(*rightFirstButton, L("REMOVE_TEXT"),
                                                                                    "icnrejectX", kLightGrey);
    }
    // A reused cell may come back with its drawer open, so each fill slides the main view back and
    // hides the buttons.
    animateCellMainViewForArchiveButtonVisibility(false);
}

// Stacks the picture over the title by pushing the two apart with insets. With a picture of 24 by
// 24 and a title of 40 by 18, the title gets top -28 and left -24, the picture top 24 and right
// -40, and the content a bottom inset of |18 - 24| / 2 = 3. The title has to be set before it is
// measured against the label's font, and a missing picture counts as size zero.
void P2PDuePaymentTableViewCell::makeButtonImageAndTextCenterAllignWithButtonTitleImageNameAndBackGroundColor(
    plat::ui::Button& button, const std::string& title, const std::string& imageName, Color colour) {
    button.setTitleForState(title, plat::ui::ControlState::Normal);
    auto image = plat::Image::imageNamed(imageName);
    button.setImageForState(image, plat::ui::ControlState::Normal);
    button.backgroundColor = colour;
    const plat::ui::Size imageSize = image ? image->size : plat::ui::Size{};
    const plat::ui::Size titleSize = Utils::getSizeOftheStringWithFontWithSize(
        title, button.titleLabel ? button.titleLabel->font : Font::systemFontOfSize(15), {200, 40});
    button.titleEdgeInsets = {-(imageSize.height + 4), -imageSize.width, 0, 0};
    button.imageEdgeInsets = {titleSize.height + 6, 0, 0, -titleSize.width};
    button.contentEdgeInsets = {0, 0, std::abs(titleSize.height - imageSize.height) / 2, 0};
}

// Gives the box, text, picture and colours for a request that is still open. Types 1 and 5 show as
// due now whatever dueIn says; for other types a dueIn below 1, such as "0" or "-3", does the
// same, and "5" goes to the branch that counts days.
P2PDuePaymentTableViewCell::CalendarData P2PDuePaymentTableViewCell::retriveCalenderDataForTransaction(
    const P2BTransactionBMO& row) {
    const int32_t type = row.merchant ? row.merchant->merchantType : 0;
    const std::string dueIn = row.transaction ? row.transaction->dueIn : "";
    CalendarData data;
    if (type == 1 || type == 5 || dueIn == "0" || plat::loose::integerValue(dueIn) < 1) {
        const std::string now = L("NOW");
        // The whole word is the head here, so the tail run is empty and the second font has no
        // effect.
        data.transactionDueBy = twoFonts(now, plat::ui::utf16::length(now), Font::fontWithNameSize("FedraSansStd-Medium", 15),
                                         Font::fontWithNameSize("FedraSansStd-Medium", 15));
        data.transactionDueSatus = L("DUE");
        data.calenderImage = "icnDue";
        data.paymentAmountLabelTextColor = kMagenta;
        data.approvalLabelBGColor = kMagenta;
    } else {
        data.transactionDueBy = transactionPendingDaysForTransactionBMO(row);
        data.transactionDueSatus = L("DUE_IN");
        data.calenderImage = "icnDuein";
        data.paymentAmountLabelTextColor = kGrey;
        data.approvalLabelBGColor = kTeal;
    }
    return data;
}

// Builds the number of days over the word for them: "1" gives "1 \n day", "12" gives "12 \n days".
// The large font covers as many units as dueIn itself has, so the number is large only as long as
// dueIn is the bare number, without sign or padding.
plat::ui::AttributedString P2PDuePaymentTableViewCell::transactionPendingDaysForTransactionBMO(
    const P2BTransactionBMO& row) {
    const std::string dueIn = row.transaction ? row.transaction->dueIn : "";
    const int64_t days = std::llabs(static_cast<int32_t>(plat::loose::integerValue(dueIn)));
    const std::string text = std::to_string(days) + " \n " + L(days == 0 || days == 1 ? "day" : "days");
    const double large = Utils::isIphone4or4s() ? 15 : 20;
    return twoFonts(text, plat::ui::utf16::length(dueIn), Font::fontWithNameSize("FedraSansStd-Medium", large),
                    Font::fontWithNameSize("Helvetica-Bold", 10));
}

std::string P2PDuePaymentTableViewCell::transactionDateTimeFromTransactionBMO(const P2BTransactionBMO& row) {
    const std::string stamp = row.transaction ? row.transaction->transactionTimeStamp : "";
    // The cuts below count on this format. In "05.03.2024 - 14:30" the date takes positions 0 to 9
    // and the space before the hour is position 12, so six units from there give " 14:30". A stamp
    // that does not parse leaves before any cut is made.
    const auto date = Utils::dateFromStringWithDatFormat(stamp, "dd.MM.yyyy - HH:mm");
    if (!date) return "";
    // Both moments are turned into day texts first, so the time of day plays no part in the
    // comparison.
    const bool today = Utils::relativeDateStringForDateWithFormat(*date, "yyyyMMdd") ==
                       Utils::relativeDateStringForDateWithFormat(plat::Device::currentDate(), "yyyyMMdd");
    return today ? stamp.substr(12, 6) : stamp.substr(0, 10);
}

// The status decides the whole look: 5 and 22 show when payment is due, 20 is archived, 21 is
// expired, and any other value blanks the calendar part and the pill. The pill is set or hidden in
// every branch, so none is left over from the row the cell showed before.
void P2PDuePaymentTableViewCell::updateCalenderViewForTransactionBMO(const P2BTransactionBMO& row) {
    const int32_t status = row.transaction ? row.transaction->tovanTransactionStatus : 0;
    auto show = [&](const std::string& picture, std::optional<plat::ui::AttributedString> box, const std::string& text) {
        ViewHelpers::showImageNamed(*calenderImageView, picture);
        paymentDueDateLabel->setAttributedText(std::move(box));
        paymentStatusLabel->setText(text);
    };
    if (status == 5 || status == 22) {
        const CalendarData data = retriveCalenderDataForTransaction(row);
        show(data.calenderImage, data.transactionDueBy, data.transactionDueSatus);
        paymentNameLabel->textColor = Color::blackColor();
        paymentAmountLabel->textColor = data.paymentAmountLabelTextColor;
        // The same colour serves both pills: waiting for approval is a filled pill with white
        // text, approved is a white pill with coloured border and text.
        if (status == 5) {
            updateDuePaymentStatusLabel(PillSettings{L("FOR_APPROVAL"), data.approvalLabelBGColor,
                                                     data.approvalLabelBGColor, Color::whiteColor()});
        } else {
            updateDuePaymentStatusLabel(PillSettings{L("APPROVED"), Color::whiteColor(), data.approvalLabelBGColor,
                                                     data.approvalLabelBGColor});
        }
    } else if (status == 20) {
        // A missing transaction counts as status 0, so in this branch the transaction is there and
        // needs no check.
        const auto due = Utils::dateFromStringWithDatFormat(row.transaction->dueDate, "dd.MM.yyyy - HH:mm");
        const std::string box = due ? Utils::relativeDateStringForDateWithFormat(*due, "dd \n MMM") : "";
        // The first two units are the day from "dd", so in "07 \n Mar" the 07 is large and the
        // month small. A date that does not parse gives an empty box.
        show("icnArchived", twoFonts(box, 2, Font::fontWithNameSize("FedraSansStd-Medium", 20),
                                     Font::fontWithNameSize("Helvetica-Bold", 10)),
             L("REMOVE_TEXT"));
        paymentNameLabel->textColor = Color::blackColor();
        paymentAmountLabel->textColor = kGrey;
        updateDuePaymentStatusLabel(std::nullopt);
    } else if (status == 21) {
        const std::string expired = L("EXPIRED");
        plat::ui::AttributedString box(expired);
        plat::ui::AttributedString::Run run;
        run.range = {0, box.length()};
        run.font = Font::fontWithNameSize("FedraSansStd-Medium", 12);
        run.foregroundColor = kGrey;
        box.addAttributes(run);
        show("icnExpired", box, L("INVOICE_TEXT"));
        const Color faded{130.0 / 233, 130.0 / 255, 130.0 / 255, 1};
        paymentNameLabel->textColor = faded;
        paymentAmountLabel->textColor = faded;
        updateDuePaymentStatusLabel(std::nullopt);
    } else {
        calenderImageView->image = nullptr;
        paymentDueDateLabel->setAttributedText(std::nullopt);
        paymentDueDateLabel->setText("");
        paymentStatusLabel->setText("");
        updateDuePaymentStatusLabel(std::nullopt);
    }
}

// No settings means no pill: the label is hidden and keeps its old text and colours, which the
// next settings overwrite before anyone sees them.
void P2PDuePaymentTableViewCell::updateDuePaymentStatusLabel(const std::optional<PillSettings>& settings) {
    duePaymentStatusLabel->hidden = !settings;
    if (!settings) return;
    duePaymentStatusLabel->layer.borderWidth = 0.7;
    duePaymentStatusLabel->setText(settings->approvalstatusString);
    duePaymentStatusLabel->backgroundColor = settings->approvalLabelBGColor;
    duePaymentStatusLabel->layer.borderColor = settings->approvalLabelBorderColor;
    duePaymentStatusLabel->textColor = settings->approvalLabelTextColor;
}

// Slides the main view to uncover the drawer, or back to 0. Opening a row whose width is 0 moves
// nothing and leaves isArchiveButtonVisible false. The x is set at once, without an animation.
void P2PDuePaymentTableViewCell::animateCellMainViewForArchiveButtonVisibility(bool open) {
    isArchiveButtonVisible = open && cellRightDrawerWidth != 0;
    mainView->frame.origin.x = open ? cellRightDrawerWidth : 0;
    // The drawer's buttons are only there to tap while uncovered.
    rightFirstButton->hidden = !isArchiveButtonVisible;
    // At -70 the main view still covers the place of the second button, so it is shown for the
    // full width of -140 alone.
    rightSecondButton->hidden = !isArchiveButtonVisible || cellRightDrawerWidth != -140;
}

// Passes on the index path of the last fill. The delegate is held weakly, so a tap after it has
// gone does nothing.
void P2PDuePaymentTableViewCell::rightFirstButtonTapped() {
    if (auto* d = delegate.get()) d->cellRightFirstButtonTappedForIndexPath(*rightFirstButton, cellIndexPath);
}

void P2PDuePaymentTableViewCell::rightSecondButtonTapped() {
    if (auto* d = delegate.get()) d->cellRightSecondButtonTappedForIndexPath(*rightSecondButton, cellIndexPath);
}

}  // namespace tovan
