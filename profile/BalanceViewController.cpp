/*
 * Shows the user's yearly totals, current limit figures and transfer-limit text in a table of
 * three sections, and starts the BankID step that raises the limit. Loading the view builds the
 * table hidden and requests the limits; when the reply arrives, updateTableView parses the two
 * yearly limits, reloads the table and reveals it. The table callbacks read the shared
 * CustomerProfile at the time they are called, so a reload is what brings changed profile data to
 * the screen. A successful BankID step requests the limits again and so goes through the same
 * path.
 */
#include "profile/BalanceViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "core/Localized.h"
#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/CustomerProfile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextMetrics.h"
#include "profile/BalanceStatusTableViewCell.h"
#include "profile/TransferLimitCell.h"
#include "shell/AppDelegate.h"
#include "ui/BaseTableViewCell.h"
#include "ui/HeaderViewCustomView.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"
#include "platform/base/Formatters.h"
#include "platform/base/LooseValue.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

const Color kBackground = Color::rgb255(249, 249, 249);
const Color kTeal = Color::rgb255(41, 133, 141);
constexpr int64_t kAnalyticsParameter = 11;

std::string upper(const std::string& text) { return plat::uppercasedForLanguage(text); }

// Empty and unreadable text both become nullopt, so a limit that can't be parsed is treated as
// absent: fillFor then returns 0 for its bar.
std::optional<plat::Decimal> decimalOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const auto value = plat::Decimal::fromString(text);
    if (value.isNaN()) return std::nullopt;
    return value;
}

// The text with each "%@" in turn replaced by the next value.
std::string filled(std::string text, std::initializer_list<std::string> values) {
    // The search resumes after the inserted value, so a "%@" inside a value is never taken for a
    // placeholder. "%@ of %@" with 3 and 10 becomes "3 of %@" with the search at 1, then "3 of
    // 10". Surplus values are dropped and surplus placeholders stay in the text.
    size_t from = 0;
    for (const auto& value : values) {
        const size_t at = text.find("%@", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

// The figures a refusal names, under the two bars: what is used of each count and of the
// week's sum, against its limit.
struct Figure {
    // A localization key, not the shown text; the cell code passes it to L.
    const char* title;
    // Becomes the accessibility identifier of the value label, so it stays the same in every
    // language.
    const char* identifier;
    std::string value;
};

// Formats the figures from the profile as it stands now. The order of the list is the order of the
// rows under the bars, and its length has to equal kFigures, which the row count and the index in
// the cell code rely on.
std::vector<Figure> figuresOf(const CustomerProfile& p) {
    auto count = [](int64_t used, int64_t limit) {
        return filled(L("LIMITS_COUNT_OF_TEXT"), {std::to_string(used), std::to_string(limit)});
    };
    auto kroner = [](int64_t whole) { return Utils::convertCurrencyToLocaleWithoutFraction(plat::Decimal(whole)); };
    return {
        {"LIMITS_PAYMENTS_TODAY_TEXT", "dailySentCount",
         count(p.dailySentTransactionCount, plat::loose::integerValue(p.maxDailySentTransactionCountLimit))},
        {"LIMITS_PAYMENTS_THIS_WEEK_TEXT", "weeklySentCount",
         count(p.weeklySentTransactionCount, plat::loose::integerValue(p.maxWeeklySentTransactionCountLimit))},
        {"LIMITS_SENT_THIS_WEEK_TEXT", "weeklySentAmount",
         filled(L("LIMITS_AMOUNT_OF_TEXT"), {kroner(p.weeklySentAmount), kroner(p.maxWeeklySendLimit)})},
        {"LIMITS_REQUESTS_TODAY_TEXT", "dailyRequestCount",
         count(p.dailyRequestPaymentCount, p.dailyRequestPaymentCountLimit)},
        {"LIMITS_REQUESTS_THIS_WEEK_TEXT", "weeklyRequestCount",
         count(p.weeklyRequestPaymentCount, p.weeklyRequestPaymentCountLimit)},
    };
}
// Section 0 holds the bars first and the figures after them: rows 0 and 1 are bars, rows 2 to 6
// are figures. Row count, row height and cell choice all use these two constants, so a new figure
// needs kFigures raised along with the list in figuresOf.
constexpr int64_t kBars = 2;
constexpr int64_t kFigures = 5;

std::shared_ptr<plat::ui::View> hairline(double y, double width) {
    auto line = std::make_shared<plat::ui::View>(Rect{0, y, width, 0.5});
    line->backgroundColor = Color::rgb255(178, 179, 183);
    return line;
}

}  // namespace

BalanceViewController::BalanceViewController() { storyboardIdentifier = kIdentifier; }

// The table and its callbacks are in place before the limits are requested, so a reply finds a
// table to reload. The controller must already be held by a shared_ptr here, because getUserLimits
// calls shared_from_this.
void BalanceViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("BALANCE_VIEW_CONTROLLER_TITLE"), false, false);
    // The caption names the screen the user came from, so selectScreen has to be set before the
    // view loads.
    customBackButton(L(selectScreen == 1 ? "PROFILE_BUTTON_TEXT" : "SEND_TEXT"));
    statusTable = plat::ui::TableView::initWithFrameStyle(boundsBelowBars(), plat::ui::TableViewStyle::Plain);
    statusTable->backgroundColor = kBackground;
    statusTable->setTableFooterView(std::make_shared<plat::ui::View>());
    statusTable->dataSource = this;
    statusTable->delegate = this;
    // Stays hidden until updateTableView has figures to show, so no rows with empty limits appear
    // while the request runs.
    statusTable->hidden = true;
    view()->addSubview(statusTable);
    getUserLimits();
}

// Asks the shared profile on every call instead of keeping a copy. The raise-limit row, its header
// and its footer all depend on this answer, and a reload makes them follow a change together.
bool BalanceViewController::bankIdDone() const {
    return CustomerProfile::customerProfileShareInstance()->isBankIDAuthenticated;
}

// Runs on loading and again after a successful BankID step. The callback holds a weak pointer, so
// a pending request doesn't keep a closed screen alive; a reply that comes after the screen is
// gone is dropped.
void BalanceViewController::getUserLimits() {
    showLoader();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    CustomerProfile::customerProfileShareInstance()->getUserLimitsdetailfromWebservice(
        [weak](const std::any& result, int64_t code, int64_t tag) {
            if (auto s = std::dynamic_pointer_cast<BalanceViewController>(weak.lock()))
                s->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
        });
}

// The loader is taken down for any tag, but the table is refreshed just for the limits and profile
// replies. The result itself is ignored, since the figures are read from CustomerProfile.
void BalanceViewController::webserviceResponceWithServiceTag(const std::any&, int64_t tag) {
    hideLoader();
    if (tag == CustomerProfile::kLimitsTag || tag == CustomerProfile::kProfileTag) updateTableView();
}

// The limits are parsed before the reload because the bar cells read sentLimit and receivedLimit
// while they are built. Both are stored even when there is no table yet.
void BalanceViewController::updateTableView() {
    auto profile = CustomerProfile::customerProfileShareInstance();
    sentLimit = decimalOf(profile->senderbankIDAmountLimit);
    receivedLimit = decimalOf(profile->receiverbankIDAmountLimit);
    if (!statusTable) return;
    statusTable->reloadData();
    statusTable->hidden = false;
}

void BalanceViewController::backButtonClickForHome() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Measures with the same font and the same width, the table's less 20, as the text view gets in
// the cell. The height bound of 1e9 is in effect no bound, so wrapping alone decides the result.
// Before the table exists the window's width stands in.
double BalanceViewController::transferTextHeight() const {
    const double width = statusTable ? statusTable->frame.size.width : ViewHelpers::applicationWindowWidth();
    return Utils::getSizeOftheStringWithFontWithSize(L("TRANSFER_LIMIT_INFO_TEXT"),
                                                     Font::fontWithNameSize("FedraSansAltPro-Book", 12), {width - 20, 1e9})
        .height;
}

// Section 0 has 2 + 5 = 7 rows. The raise-limit section keeps its one row even when BankID is
// done; the height callback and the cell's hidden flag make it vanish.
int64_t BalanceViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    return section == 0 ? kBars + kFigures : 1;
}

double BalanceViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath& indexPath) {
    // The figures stay short, so that the raise-limit row is still in view under them.
    if (indexPath.section == 0) return indexPath.row < kBars ? 100 : 30;
    // Zero height folds the row away for a user with BankID, without changing the row count.
    if (indexPath.section == 1) return bankIdDone() ? 0 : 45;
    return transferTextHeight() + 60;
}

// Also called by the header view callback, which makes no view when this returns 0. A change to a
// height here therefore resizes the header view too.
double BalanceViewController::tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t section) {
    if (section == 0) return 45;
    if (section == 1) return bankIdDone() ? 0 : 25;
    return 50;
}

double BalanceViewController::tableViewHeightForFooterInSection(plat::ui::TableView&, int64_t section) {
    // Same condition as in the footer view callback, and 30 is the height of the view built there;
    // the two have to change together.
    return section == 1 && !bankIdDone() ? 30 : 0;
}

std::shared_ptr<plat::ui::View> BalanceViewController::tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                                       int64_t section) {
    const double width = tableView.frame.size.width;
    const double height = tableViewHeightForHeaderInSection(tableView, section);
    if (height <= 0) return nullptr;
    auto header = HeaderViewCustomView::initWithReuseIdentifierWithWidthWithHeight(
        HeaderViewCustomView::kProfileSectionIdentifier, width, height);
    header->imgBackGround->backgroundColor = kBackground;
    if (section == 0) {
        // Upper-casing comes before the year is inserted. It leaves "%@" intact, since the
        // placeholder has no letters, so the search below still finds it.
        const std::string format = upper(L("STATUS_LABEL"));
        const std::string year = CustomerProfile::customerProfileShareInstance()->currentYear;
        // The one placeholder takes the year.
        std::string text = format;
        if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, year);
        header->lblHeaderView->setText(text);
    } else if (section == 2) {
        header->lblHeaderView->setText(upper(L("TRANSFER_LIMIT_LABEL")));
    } else {
        // The raise-limit section has no heading, just an empty band with a line along its top
        // edge to set it off from the figures.
        header->lblHeaderView->setText("");
        header->addSubview(hairline(0, width));
    }
    return header;
}

std::shared_ptr<plat::ui::View> BalanceViewController::tableViewViewForFooterInSection(plat::ui::TableView& tableView,
                                                                                       int64_t section) {
    // Explains the raise-limit row to a user without BankID; for the other sections, and once
    // BankID is done, there is no footer.
    if (section != 1 || bankIdDone()) return nullptr;
    const double width = tableView.frame.size.width;
    auto footer = std::make_shared<plat::ui::View>(Rect{0, 0, width, 30});
    footer->backgroundColor = kBackground;
    footer->addSubview(hairline(0, width));
    footer->addSubview(makeClearLabel({10, 0, width - 20, 30}, L("BANK_ID_AUTHENTICATION_REQUIRED_TEXT"),
                                      plat::ui::TextAlignment::Center, readableGrey(),
                                      Font::fontWithNameSize("FedraSansAltPro-Book", 12)));
    return footer;
}

// Picks one of four kinds of cell by section and row: figure, bar, raise-limit row or
// transfer-limit text. The first three are built on each call, and just the last is taken from the
// table's reuse queue. The settings after the branches apply to all four.
std::shared_ptr<plat::ui::TableViewCell> BalanceViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    auto profile = CustomerProfile::customerProfileShareInstance();
    const double width = tableView.frame.size.width;
    std::shared_ptr<plat::ui::TableViewCell> cell;
    if (indexPath.section == 0 && indexPath.row >= kBars) {
        const auto figures = figuresOf(*profile);
        // Row 2 maps to figure 0 and row 6 to figure 4; the upper clamp keeps a larger row on the
        // last figure. The reference points into the local vector, so figures must stay alive
        // until the labels are made.
        const Figure& figure = figures[static_cast<size_t>(std::min<int64_t>(indexPath.row - kBars, kFigures - 1))];
        // The figure at the right with room for the widest glyphs, its title in the room left
        // of it, shrinking to fit.
        cell = plat::ui::TableViewCell::initWithStyleReuseIdentifier(plat::ui::TableViewCellStyle::Default, "limitFigure");
        const Font font = Font::fontWithNameSize("FedraSansAltPro-Book", 12);
        // Reserves 1.4 times the measured width plus 4, but at most half the row. A text of 50 in
        // a row of 320 gets 74: the value runs from 231 to 305, and the title from 15 to 226,
        // which leaves a gap of 5.
        const double valueWidth = std::min(width / 2, plat::ui::TextMetrics::widthOfText(figure.value, font) * 1.4 + 4);
        auto title = makeClearLabel({15, 0, width - 35 - valueWidth, 30}, L(figure.title),
                                    plat::ui::TextAlignment::Left, readableGrey(), font);
        title->adjustsFontSizeToFitWidth = true;
        // Lets a long translation shrink from 12 points down to 7.2 before it is cut off.
        title->minimumScaleFactor = 0.6;
        auto value = makeClearLabel({width - 15 - valueWidth, 0, valueWidth, 30}, figure.value,
                                    plat::ui::TextAlignment::Right, Color::blackColor(), font);
        value->accessibilityIdentifier = figure.identifier;
        cell->contentView->addSubview(title);
        cell->contentView->addSubview(value);
        cell->backgroundColor = Color::whiteColor();
    } else if (indexPath.section == 0) {
        // Built anew for every display; what the table kept is dropped.
        const bool sent = indexPath.row == 0;
        auto bar = std::make_shared<BalanceStatusTableViewCell>(
            plat::ui::TableViewCellStyle::Default, BalanceStatusTableViewCell::kIdentifier, Rect{0, 0, width, 100},
            sent ? "chat_send" : "chat_receive", sent ? "SENT" : "RECEIVED",
            sent ? profile->yearlySentAmount : profile->yearlyReceiveAmount, plat::Decimal(),
            sent ? sentLimit : receivedLimit, sent ? kTeal : Color::rgb255(224, 84, 13),
            L(sent ? "SENT_LABEL" : "BALANCE_SCREEN_RECEIVED_LABEL"),
            sent ? Color::rgb255(194, 215, 223) : Color::rgb255(233, 203, 186), Color::rgb255(236, 236, 241));
        bar->progressBar->accessibilityIdentifier = sent ? "sentBar" : "receivedBar";
        cell = bar;
    } else if (indexPath.section == 1) {
        cell = plat::ui::TableViewCell::initWithStyleReuseIdentifier(plat::ui::TableViewCellStyle::Default, "raiseLimit");
        cell->textLabel()->setText(L("REQUEST_MAX_TRANSFER_LIMIT_TEXT"));
        cell->textLabel()->textAlignment = plat::ui::TextAlignment::Center;
        cell->textLabel()->textColor = kTeal;
        // The row still exists when BankID is done, so its text is hidden as well as its height
        // being zero.
        cell->hidden = bankIdDone();
    } else {
        auto limit = std::dynamic_pointer_cast<TransferLimitCell>(tableView.dequeueReusableCellWithIdentifier(TransferLimitCell::kIdentifier));
        // Made when the queue has no cell to give or gives one of another type, as the cast yields
        // null in both cases. Frames, font, text and colours are set below for new and reused
        // cells alike, so nothing from an earlier use remains in them.
        if (!limit) limit = std::make_shared<TransferLimitCell>(plat::ui::TableViewCellStyle::Default, TransferLimitCell::kIdentifier, 0);
        const double height = transferTextHeight();
        limit->txtViewTransferLimit->frame = Rect{10, 10, width - 20, height + 10};
        limit->txtViewTransferLimit->font = Font::fontWithNameSize("FedraSansAltPro-Book", 12);
        // A profile without this text gives an empty text view rather than a failure.
        limit->txtViewTransferLimit->setText(profile->transferLimitText.value_or(""));
        limit->imgBackGround->frame = Rect{0, height + 25, width, 37};
        limit->imgBackGround->backgroundColor = Color::whiteColor();
        limit->backgroundColor = Color::whiteColor();
        cell = limit;
    }
    // Turns off the highlight on tapping; selection is still handled in
    // tableViewDidSelectRowAtIndexPath.
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    cell->separatorInset = {0, 0, 0, 0};
    return cell;
}

// Reacts to the raise-limit row alone, and checks BankID again because the profile may have
// changed since the table was last loaded.
void BalanceViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath& indexPath) {
    if (indexPath.section != 1 || bankIdDone()) return;
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Balance and limits", "Request max limit",
                                                                  kAnalyticsParameter);
    // The order of the two titles matters: actionSheetClickedButtonAtIndex takes index 0 for the
    // mobile choice and index 1 for the other.
    auto sheet = plat::ui::ActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        "", this, L("CANCEL_BUTTON_TEXT"), std::nullopt, {L("BANKID_MOBILE_SCREEN_TITLE"), L("BANKID_SCREEN_TITLE")});
    AppDelegate::sharedDelegate().setSharedActionSheet(sheet);
    sheet->showInView(view().get());
}

// Starts BankID for the two method buttons; any other index leaves the screen as it is. This
// controller is passed as delegate, so the outcome comes back to
// bankIDValidationCompletedWithSuccessClickOnCancelButton.
void BalanceViewController::actionSheetClickedButtonAtIndex(plat::ui::ActionSheet&, int64_t buttonIndex) {
    if (buttonIndex != 0 && buttonIndex != 1) return;
    AppDelegate::sharedDelegate().setupBankIDForMobileForViewControllerWithScreenDetailsWithDelegate(
        buttonIndex == 0, std::static_pointer_cast<plat::ui::ViewController>(shared_from_this()), 3, this,
        BankIdStep::LimitRaise);
}

// Without success an alert is shown, its text chosen by whether the user cancelled, and the limits
// stay as they were. On success the cancelled flag is ignored and the limits are fetched again, so
// the reload shows the new figures and asks bankIdDone afresh.
void BalanceViewController::bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) {
    if (!success) {
        AppDelegate::sharedDelegate().customAlertMessageButton(
            "", L(BankIDValidationViewController::endTextKey(cancelled)), L("OK_BUTTON_TEXT"));
        return;
    }
    getUserLimits();
}

}  // namespace tovan
