/*
 * Lets the user split an expense's total over the group's members equally, by amounts or by
 * percentages, with one table row per member. The row records are shared pointers taken from
 * objExpensesBO, so typing and switching change the expense's own rows at once; viewDidLoad
 * therefore keeps copies for Cancel before it adds the working keys. Typed text goes into the row
 * first, then showRemaining asks the expense what is left and sets the bar and the Done button.
 * Done turns the working keys into "amount" and "isActive", checks the sum and puts the rows back
 * if it fails. Cancel restores the copies and the opening mode.
 */
#include "expenses/SplitAmountViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "expenses/ExpencesEquallyTableViewCell.h"
#include "expenses/ExpensesBO.h"
#include "expenses/ExpensesManuallyTableViewCell.h"
#include "expenses/ExpensesPercentageTableViewCell.h"
#include "groups/GroupBO.h"
#include "groups/detail/GroupViews.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "ui/UtilsFormatting.h"
#include "ui/ValidationClass.h"

namespace tovan {

namespace {

using plat::Decimal;
using plat::ui::Color;
using plat::ui::Rect;

constexpr const char* kEqualCell = "splitEquallyTableCellIndifier";
constexpr const char* kAmountCell = "splitManuallyTableCellIndifier";
constexpr const char* kPercentCell = "splitPercentageTableCellIndifier";

std::string withoutAll(std::string text, const std::string& piece) {
    // The search starts again from the front after each erase, so a piece formed by the joining
    // ends is removed too. The piece must not be empty, because an empty one is found forever.
    for (size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
    return text;
}

std::string replaced(std::string text, char from, char to) {
    for (auto& c : text)
        if (c == from) c = to;
    return text;
}

// A missing key and a row that is not an object both give an empty text, so callers choose their
// own default. Values stored as something other than a string are turned into text, which lets
// rows hold either kind.
std::string textOf(const plat::Json& row, const char* key) {
    if (!row.is_object()) return {};
    auto it = row.find(key);
    if (it == row.end()) return {};
    return it->is_string() ? it->get<std::string>() : plat::loose::textOf(*it);
}

// A row value as a number; anything that is not one counts as 0.
Decimal numberOf(const plat::Json& row, const char* key) {
    // NaN is replaced here because it would spread through the sums and comparisons built on this
    // value.
    Decimal d = Decimal::fromString(textOf(row, key));
    return d.isNaN() ? Decimal() : d;
}

bool aboveZero(const plat::Json& row, const char* key) { return numberOf(row, key) > Decimal(); }

// Digits after the last separator ("," or "."); 0 without one.
size_t decimalsOf(const std::string& text) {
    // "12,345" gives 3 and "12," gives 0. With both separators present the later one counts, so
    // "1.234,5" gives 1.
    const size_t separator = text.find_last_of(",.");
    return separator == std::string::npos ? 0 : text.size() - separator - 1;
}

// Øre as an amount text with two decimals and ".".
std::string kronerText(int64_t oere) {
    // 1205 øre becomes "12.05": the remainder 5 has one digit and needs the leading zero, or the
    // text would read 12.5. The amount must not be negative, since the remainder would then carry
    // a sign of its own.
    const std::string cents = std::to_string(oere % 100);
    return std::to_string(oere / 100) + "." + (cents.size() == 1 ? "0" + cents : cents);
}

// The callers round to a whole value first, so no fraction is left for the conversion through text
// to cut.
int64_t wholeNumber(const Decimal& value) { return plat::loose::integerValue(value.toString()); }

// A typed field as stored: blanks gone, "," read as ".", empty as "0".
std::string storedText(const std::string& typed) {
    // "1 250,5" is stored as "1250.5". The two-byte piece is the UTF-8 form of the no-break space,
    // which a plain blank does not match.
    std::string text = replaced(withoutAll(withoutAll(typed, " "), "\xC2\xA0"), ',', '.');
    return text.empty() ? "0" : text;
}

// The way back from storedText: "12.5" shows as "12,5". Just the exact text "0" gives an empty
// field; "0.00" is shown as "0,00".
std::string shownText(const std::string& stored) { return stored == "0" ? std::string() : replaced(stored, '.', ','); }

// "0" in place of a text whose integer part is below 1.
std::string atLeastOne(const std::string& text) {
    // The number is read from a cleaned copy and the caller's text is returned untouched: "12,50"
    // stays "12,50", while "0,75" becomes "0".
    return plat::loose::integerValue(replaced(withoutAll(text, "\xC2\xA0"), ',', '.')) < 1 ? "0" : text;
}

// Gives null while no group or no list of its members is loaded; the cells then show an empty name
// and the contact picture.
std::shared_ptr<GroupParticipantBO> participantOf(const plat::Json& row) {
    auto group = GroupBO::groupShardInstance();
    if (!group || !group->arrGroupParticipant) return nullptr;
    return group->getparticiPantIdWithArrayofGroupMember(textOf(row, "splitBillParticipantId"), *group->arrGroupParticipant);
}

}  // namespace

SplitAmountViewController::~SplitAmountViewController() {
    // The center was given this object as observer, so the registrations must end with it. Empty
    // tokens are skipped.
    for (auto token : keyboardObservers_)
        if (token) plat::NotificationCenter::defaultCenter().removeObserver(token);
    if (viewDetailAmount) viewDetailAmount->removeFromSuperview();
    nonEditedExpenseDistributionArray.clear();
}

// The stored total may use a decimal comma, and a text that is no number counts as 0. Code that
// divides by the total has to test for zero first, as viewDidLoad and krValueChange do.
Decimal SplitAmountViewController::total() const {
    if (!objExpensesBO) return Decimal();
    Decimal d = Decimal::fromString(replaced(objExpensesBO->strTotalAmount, ',', '.'));
    return d.isNaN() ? Decimal() : d;
}

// The bounds test also covers tags: callers pass a control's tag minus its base, and a tag that
// belongs to no row ends up outside the range and gives null.
std::shared_ptr<plat::Json> SplitAmountViewController::rowAt(int64_t index) const {
    if (index < 0 || index >= static_cast<int64_t>(currentExpensesDistributionArray.size())) return nullptr;
    return currentExpensesDistributionArray[static_cast<size_t>(index)];
}

void SplitAmountViewController::saveNonEditedExpenseDistributionArray() {
    nonEditedExpenseDistributionArray.clear();
    // Copies the content, not the pointer. A copied pointer would follow the edits and leave
    // Cancel nothing to restore.
    for (const auto& row : currentExpensesDistributionArray) nonEditedExpenseDistributionArray.push_back(*row);
}

void SplitAmountViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // The rest of the screen uses objExpensesBO without testing it, so an empty expense stands in
    // when none was set.
    if (!objExpensesBO) objExpensesBO = std::make_shared<ExpensesBO>();
    // Remembers the mode the screen opened with. Cancel returns to it, while the expense's own
    // mode follows the segments.
    intDistributionMode = objExpensesBO->intDisbutionValue;
    txtTemp = nullptr;
    currentExpensesDistributionArray = objExpensesBO->arrExpensesDistribution;
    // Must run before the loop below, which writes working keys into the shared rows; taken later,
    // the copies would bring those keys back on Cancel.
    saveNonEditedExpenseDistributionArray();
    auto group = GroupBO::groupShardInstance();
    const Decimal sum = total();
    for (const auto& row : currentExpensesDistributionArray) {
        (*row)["manualValue"] = "0";
        // Each mode works on its own keys: "equalValue" for equal shares, "manualValue" with the
        // shown "percentage" for amounts, "percent" with the worked-out amount in "manual" for
        // percentages. Here they are filled from the stored "amount", and the keys of the other
        // modes start at "0".
        if (intDistributionMode == ExpensesBO::kEqual) {
            (*row)["equalValue"] = textOf(*row, "amount");
            (*row)["percent"] = "0";
            (*row)["percentage"] = "0";
            // A member whose share is 0 opens with the switch off, whatever "isActive" said
            // before.
            if (numberOf(*row, "equalValue").isZero()) (*row)["isActive"] = "false";
        } else if (intDistributionMode == ExpensesBO::kByAmounts) {
            (*row)["percent"] = "0";
            (*row)["manualValue"] = textOf(*row, "amount");
            // A total of 0 would make the division meaningless, so the text stays empty and
            // becomes "0" below, as a "NaN" result does.
            const std::string percent =
                group && !sum.isZero() ? group->calculatePercentagewithAmountWithTotalAmount(numberOf(*row, "manualValue"), sum).toString() : "";
            (*row)["percentage"] = percent.empty() || percent == "NaN" ? "0" : percent;
        } else if (intDistributionMode == ExpensesBO::kByPercentages) {
            // The percentage is worked out again from the amount and replaces a "percent" already
            // in the row.
            const std::string percent =
                group && !sum.isZero() ? group->calculatePercentagewithAmountWithTotalAmount(numberOf(*row, "amount"), sum).toString() : "0";
            (*row)["percent"] = percent == "NaN" ? "0" : percent;
            (*row)["manual"] = textOf(*row, "amount");
            (*row)["percentage"] = "0";
        }
    }

    // The callbacks hold the screen weakly. The screen owns the buttons and controls that store
    // them, so a strong pointer would form a ring and keep it alive.
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<SplitAmountViewController>(weak.lock()); };
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("HOW_TO_SPLIT_TITLE"), true, true);
    auto cancel = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [self](auto&) {
            if (auto s = self()) s->backButtonClickForHome();
        });
    cancel->accessibilityIdentifier = "cancelSplit";
    // The bar is the app's teal: its buttons are white, like the back buttons elsewhere.
    cancel->tintColor = Color::whiteColor();
    navigationItem.setLeftBarButtonItem(cancel);
    auto done = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("DONE_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [self](auto&) {
            if (auto s = self()) s->nextButtonClick();
        });
    done->accessibilityIdentifier = "doneSplit";
    done->tintColor = Color::whiteColor();
    navigationItem.setRightBarButtonItem(done);
    // Has to come before designAllUI, whose last step may switch Done on again, for instance for
    // an equal split with active members.
    disableNextButton();
    auto& center = plat::NotificationCenter::defaultCenter();
    keyboardObservers_[0] = center.addObserver(this, plat::ui::KeyboardWillShowNotification, [weak](const plat::Notification& n) {
        auto s = std::dynamic_pointer_cast<SplitAmountViewController>(weak.lock());
        if (!s) return;
        double height = 0;
        // The keyboard frame is expected as an array of four numbers with the height last. With
        // any other content the height stays 0 and the bar goes to the foot of the view.
        const auto& frame = n.userInfo.is_object() ? n.userInfo.value(plat::ui::KeyboardFrameEndUserInfoKey, plat::Json()) : plat::Json();
        if (frame.is_array() && frame.size() == 4 && frame[3].is_number()) height = frame[3].get<double>();
        s->keyboardShown(height);
    });
    keyboardObservers_[1] = center.addObserver(this, plat::ui::KeyboardWillHideNotification, [weak](const plat::Notification&) {
        if (auto s = std::dynamic_pointer_cast<SplitAmountViewController>(weak.lock())) s->hideKeyBoard();
    });
    designAllUI();
}

// The bar sits on the keyboard (or the screen's foot) with the hint's line above it; the list
// ends above both, so neither ever lies over a member's row. The row typed in stays in sight.
void SplitAmountViewController::placeBottomBar(double y) {
    // A keyboard notification can arrive before designAllUI has made the bar; there is nothing to
    // place then.
    if (!viewDetailAmount) return;
    viewDetailAmount->frame.origin.y = y;
    // The hint's height is set aside even while it is hidden, so showing it does not move the
    // list.
    const double hint = lblFieldHint ? lblFieldHint->frame.size.height : 0;
    if (lblFieldHint) lblFieldHint->frame.origin.y = y - hint;
    if (!splitEquallyTableView) return;
    auto& list = *splitEquallyTableView;
    // With the bar at 500, a hint 20 high and the list starting at 114, the list gets 366 points.
    // The lower limit of 0 keeps a tall keyboard from giving a negative height.
    list.frame.size.height = std::max(0.0, y - hint - list.frame.origin.y);
    list.setNeedsLayout();
    // Comes after the new height is set, as the row has to be brought into what remains of the
    // list.
    if (txtTemp && txtTemp->isFirstResponder()) showRowOf(*txtTemp);
}

void SplitAmountViewController::showRowOf(const plat::ui::TextField& field) {
    // The row is found from the tag alone, and a tag outside the rows is ignored instead of
    // scrolling to a row that is not there.
    if (!splitEquallyTableView || !rowAt(field.tag - kFieldTag)) return;
    splitEquallyTableView->scrollToRowAtIndexPathAtScrollPositionAnimated({0, field.tag - kFieldTag},
                                                                         plat::ui::TableViewScrollPosition::None, false);
}

void SplitAmountViewController::textFieldDidBeginEditing(plat::ui::TextField& textField) { showRowOf(textField); }

void SplitAmountViewController::keyboardShown(double keyboardHeight) {
    // The 50 is the height of the bar made in designAllUI. In a view 667 high with a keyboard of
    // 216 the bar starts at 401.
    placeBottomBar(view()->frame.size.height - keyboardHeight - 50);
}

void SplitAmountViewController::hideKeyBoard() { placeBottomBar(view()->frame.size.height - 50); }

void SplitAmountViewController::designAllUI() {
    const double width = plat::ui::Screen::mainScreen().bounds.size.width;
    // The view lies under the status and navigation bars (64 points); its content starts below them.
    const double top = 64;
    const double height = plat::ui::Screen::mainScreen().bounds.size.height - top;
    view()->backgroundColor = Color::rgb255(249, 249, 249);
    splitEquallySgmntCntrl = std::make_shared<plat::ui::SegmentedControl>(
        std::vector<std::string>{L("EQUALLY_TEXT"), L("Kr"), L("%")});
    splitEquallySgmntCntrl->frame = {10, top + 10, width - 20, 30};
    splitEquallySgmntCntrl->tintColor = Color::rgb255(0, 114, 114);
    splitEquallySgmntCntrl->accessibilityIdentifier = "splitMode";
    // Modes come in steps of 100: 200 gives segment 1. A mode whose result falls outside 0 to 2,
    // such as 0, opens on the equal split.
    const int64_t segment = intDistributionMode / 100 - 1;
    splitEquallySgmntCntrl->selectedSegmentIndex = segment >= 0 && segment <= 2 ? segment : 0;
    std::weak_ptr<ViewController> weak = shared_from_this();
    splitEquallySgmntCntrl->addTargetActionForControlEvents(this, [weak](plat::ui::Control&) {
        if (auto s = std::dynamic_pointer_cast<SplitAmountViewController>(weak.lock())) s->MySegmentControlAction();
    }, plat::ui::ControlEvents::ValueChanged);
    view()->addSubview(splitEquallySgmntCntrl);

    // Its height follows the bar's place (placeBottomBar).
    splitEquallyTableView = std::make_shared<plat::ui::TableView>(Rect{0, top + 50, width, height - 120});
    splitEquallyTableView->accessibilityIdentifier = "splitRows";
    splitEquallyTableView->layer.masksToBounds = true;
    splitEquallyTableView->dataSource = this;
    splitEquallyTableView->delegate = this;
    view()->addSubview(splitEquallyTableView);

    // Starts at the foot of the screen, the place hideKeyBoard also gives it; the hint below is
    // laid directly above it.
    viewDetailAmount = std::make_shared<plat::ui::View>(Rect{0, top + height - 50, width, 50});
    amountInfoLabel = std::make_shared<plat::ui::Label>(Rect{10, 0, width - 20, 50});
    amountInfoLabel->textAlignment = plat::ui::TextAlignment::Right;
    amountInfoLabel->adjustsFontSizeToFitWidth = true;
    amountInfoLabel->accessibilityIdentifier = "splitRemaining";
    viewDetailAmount->addSubview(amountInfoLabel);
    view()->addSubview(viewDetailAmount);
    lblFieldHint = std::make_shared<plat::ui::Label>(Rect{0, top + height - 50 - 20, width, 20});
    lblFieldHint->backgroundColor = Color::rgb255(249, 249, 249);
    lblFieldHint->textColor = Color::rgb255(224, 0, 118);
    lblFieldHint->font = plat::ui::Font::fontWithNameSize("FedraSansStd-Light", 13);
    lblFieldHint->textAlignment = plat::ui::TextAlignment::Center;
    lblFieldHint->adjustsFontSizeToFitWidth = true;
    lblFieldHint->accessibilityIdentifier = "splitHint";
    lblFieldHint->hidden = true;
    view()->addSubview(lblFieldHint);
    // Must be last: it writes to the bar and its label and reloads the table, all made above. It
    // also gives the opening mode its text and the state of Done.
    MySegmentControlAction();
}

// --- rows

int64_t SplitAmountViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(currentExpensesDistributionArray.size());
}

double SplitAmountViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) {
    // The same product is handed to the cells as their height in tableViewCellForRowAtIndexPath;
    // change both together or the content no longer fits its row.
    return 63.96 * AppDelegate::sharedDelegate().ratioHeight;
}

void SplitAmountViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table,
                                                                 const plat::ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, true);
}

std::shared_ptr<plat::ui::TableViewCell> SplitAmountViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& table, const plat::ui::IndexPath& indexPath) {
    const auto width = static_cast<float>(table.frame.size.width);
    const auto height = static_cast<float>(63.96 * AppDelegate::sharedDelegate().ratioHeight);
    const auto row = rowAt(indexPath.row);
    const int64_t segment = splitEquallySgmntCntrl ? splitEquallySgmntCntrl->selectedSegmentIndex : -1;
    // A row outside the list or a control with no segment chosen gets a blank cell, so the table
    // still has something to show.
    if (!row || segment < 0 || segment > 2) return std::make_shared<plat::ui::TableViewCell>();

    // A new cell of the current segment's class is built on each call, so its callbacks are added
    // once and no state of another row has to be cleared.
    const auto participant = participantOf(*row);
    auto fill = [&](LazypicView& picture, plat::ui::Label& name) {
        // An image id that is 0 or does not read as a number means there is no picture to fetch,
        // and the contact image is shown.
        if (participant && plat::loose::integerValue(participant->strImageId) != 0) {
            picture.getImagefromCacheWithP2bUserorNot(participant->strImageId + "/Userimage", 1);
        } else {
            detail::showImageNamed(picture, "tovan_contact");
        }
        name.setText(participant ? participant->strGroupUserDisplayName : std::string());
    };
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<SplitAmountViewController>(weak.lock()); };
    const Decimal sum = total();
    auto group = GroupBO::groupShardInstance();

    if (segment == 0) {
        auto cell = std::make_shared<ExpencesEquallyTableViewCell>(plat::ui::TableViewCellStyle::Default, kEqualCell, width, height);
        fill(*cell->_imgUser, *cell->titleLbl);
        const std::string equal = row->contains("equalValue") ? textOf(*row, "equalValue") : "0";
        Decimal value = Decimal::fromString(equal);
        if (value.isNaN()) value = Decimal();
        cell->amountLabel->setText(L("Kr") + " " + Utils::convertCurrencyToLocale(value.rounded(2, Decimal::Rounding::Plain)));
        auto& toggle = *cell->switchViewSplitEqually;
        toggle.on = textOf(*row, "isActive") == "true";
        // The tag carries the row back to the handler: row 3 gets kSwitchTag + 3, and
        // switchEnabled takes kSwitchTag off again.
        toggle.tag = indexPath.row + kSwitchTag;
        toggle.enabled = ISAEDITABLE;
        toggle.accessibilityIdentifier = "splitSwitch" + std::to_string(indexPath.row);
        toggle.addTargetActionForControlEvents(this, [self](plat::ui::Control& sender) {
            if (auto s = self()) s->switchEnabled(sender.tag, static_cast<plat::ui::Switch&>(sender).on);
        }, plat::ui::ControlEvents::ValueChanged);
        return cell;
    }

    // Shared by both typing modes; the flag decides whether an edit goes to krValueChange or
    // percentageValueChange. The tag leads back to the row in the same way as the switch's does.
    auto wireField = [&](plat::ui::TextField& field, bool amounts) {
        field.delegate = this;
        field.tag = indexPath.row + kFieldTag;
        field.enabled = ISAEDITABLE;
        field.accessibilityIdentifier = "splitField" + std::to_string(indexPath.row);
        field.addTargetActionForControlEvents(this, [self, amounts](plat::ui::Control& sender) {
            auto s = self();
            if (!s) return;
            auto& f = static_cast<plat::ui::TextField&>(sender);
            amounts ? s->krValueChange(f) : s->percentageValueChange(f);
        }, plat::ui::ControlEvents::EditingChanged);
    };
    if (segment == 1) {
        auto cell = std::make_shared<ExpensesManuallyTableViewCell>(plat::ui::TableViewCellStyle::Default, kAmountCell, width, height);
        fill(*cell->_imgUser, *cell->titleLbl);
        const std::string percentage = textOf(*row, "percentage");
        cell->amountLabel->setText((percentage.empty() ? "0" : percentage) + " %");
        cell->amountTxtField->setText(shownText(textOf(*row, "manualValue")));
        wireField(*cell->amountTxtField, true);
        return cell;
    }
    auto cell = std::make_shared<ExpensesPercentageTableViewCell>(plat::ui::TableViewCellStyle::Default, kPercentCell, width, height);
    fill(*cell->_imgUser, *cell->titleLbl);
    const std::string percent = textOf(*row, "percent");
    // Worked out from the percentage at each drawing and not read from the row, so it fits the
    // present total.
    const Decimal amount = group ? group->calculateAmountFromPercentWithTotalAmount(numberOf(*row, "percent"), sum) : Decimal();
    cell->amountLabel->setText(L("Kr") + " " + replaced(Utils::convertStringToTwoDigit(amount.isNaN() ? "0" : amount.toString()), '.', ','));
    cell->amountTxtField->setText(shownText(percent.empty() ? "0" : percent));
    wireField(*cell->amountTxtField, false);
    return cell;
}

// --- typing

bool SplitAmountViewController::textFieldShouldBeginEditing(plat::ui::TextField& textField) {
    // The line spoke of the field typed in before.
    if (txtTemp != &textField && lblFieldHint) lblFieldHint->hidden = true;
    // Kept so that placeBottomBar can hold its row in sight and so that Done, Cancel and the equal
    // mode can end its editing. The comparison above needs the old value, so this must follow it.
    txtTemp = &textField;
    return true;
}

bool SplitAmountViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField,
                                                                                        plat::ui::Range range,
                                                                                        const std::string& string) {
    // An empty replacement is a deletion. It passes before the limits are tested, or a text
    // already at its limit could never be shortened.
    if (string.empty()) {
        if (lblFieldHint) lblFieldHint->hidden = true;
        return true;
    }
    // The answer is the key of the text to show, and null means the typing is accepted.
    const char* refused = refusalOf(textField, range, string);
    if (refused && lblFieldHint) {
        lblFieldHint->setText(L(refused));
        lblFieldHint->hidden = false;
    }
    return !refused;
}

// The first rule broken decides the hint. The digit test sees just the inserted piece, the length
// and total tests see the text before the change, and the decimals test sees the text as it would
// become.
const char* SplitAmountViewController::refusalOf(const plat::ui::TextField& textField, plat::ui::Range range,
                                                 const std::string& string) const {
    if (!ValidationClass::validateNumber(string)) return "SPLIT_DIGITS_ONLY_TEXT";
    const int64_t segment = splitEquallySgmntCntrl ? splitEquallySgmntCntrl->selectedSegmentIndex : -1;
    // Counts the text already there, so a field with five characters still takes input and one
    // with six takes no more.
    if (segment == 2 && plat::utf16Length(textField.text()) >= 6) return "SPLIT_PERCENT_MAX_CHARACTERS_TEXT";
    // With a total of 100, "100" accepts no further digit, but "99" still accepts one and may
    // become 999; showRemaining then reports the excess and keeps Done off. "12,34" followed by a
    // 5 would have three decimals and is refused.
    if (segment == 1) {
        Decimal current = Decimal::fromString(replaced(textField.text(), ',', '.'));
        if (!current.isNaN() && current >= total()) return "SPLIT_SHARE_ABOVE_TOTAL_TEXT";
        // An amount is whole øre: the service takes no third decimal.
        if (decimalsOf(plat::ui::utf16::replace(textField.text(), range, string)) > 2) return "SPLIT_AMOUNT_TWO_DECIMALS_TEXT";
    }
    return nullptr;
}

void SplitAmountViewController::krValueChange(plat::ui::TextField& field) {
    // Switched off before the row is looked up, so an early return leaves Done disabled;
    // showRemaining turns it on again when nothing is left.
    disableNextButton();
    auto row = rowAt(field.tag - kFieldTag);
    if (!row) return;
    const std::string value = storedText(field.text());
    (*row)["manualValue"] = value;
    // Writes the cleaned text back into the field, so a typed "12.5" turns into "12,5" and blanks
    // disappear.
    field.setText(shownText(value));
    auto group = GroupBO::groupShardInstance();
    const Decimal sum = total();
    std::string percent;
    // This percentage is for display; in this mode the share itself comes from "manualValue".
    // Without a group or a total it stays empty and is stored as "0".
    if (group && !sum.isZero()) {
        const Decimal p = group->calculatePercentagewithAmountWithTotalAmount(numberOf(*row, "manualValue"), sum);
        if (!p.isNaN()) percent = replaced(Utils::convertDecimalToTwoDigit(p), '.', ',');
    }
    (*row)["percentage"] = percent.empty() ? "0" : atLeastOne(percent);
    // Changes the label in the existing cell. A reload would build new cells and replace the field
    // being typed in. The cast gives null when no cell of this class is there, and the row keeps
    // the value for its next drawing.
    if (auto* cell = dynamic_cast<ExpensesManuallyTableViewCell*>(
            splitEquallyTableView->cellForRowAtIndexPath({0, field.tag - kFieldTag}).get()))
        cell->amountLabel->setText(textOf(*row, "percentage") + " %");
    showRemaining(true);
}

void SplitAmountViewController::percentageValueChange(plat::ui::TextField& field) {
    disableNextButton();
    auto row = rowAt(field.tag - kFieldTag);
    if (!row) return;
    const std::string value = storedText(field.text());
    (*row)["percent"] = value;
    field.setText(shownText(value));
    auto group = GroupBO::groupShardInstance();
    Decimal amount = group ? group->calculateAmountFromPercentWithTotalAmount(numberOf(*row, "percent"), total()) : Decimal();
    if (amount.isNaN()) amount = Decimal();
    // Takes out blanks and grouping commas so that the text reads as a plain number: "1,250.00"
    // becomes "1250.00". The value is provisional, as sharePercentages works out the final amount
    // on Done.
    const std::string text = withoutAll(withoutAll(withoutAll(Utils::convertDecimalToTwoDigit(amount), " "), ","), "\xC2\xA0");
    (*row)["manual"] = text.empty() ? "0" : text;
    (*row)["amount"] = text;
    // An amount under 1 krone is shown as 0 here, while the row keeps its full text.
    if (auto* cell = dynamic_cast<ExpensesPercentageTableViewCell*>(
            splitEquallyTableView->cellForRowAtIndexPath({0, field.tag - kFieldTag}).get()))
        cell->amountLabel->setText(L("Kr") + " " + atLeastOne(Utils::convertCurrencyToLocale(amount)));
    showRemaining(true);
}

// Done may be on only when nothing is left and nothing is exceeded; a remainder of 0.01 already
// keeps it off. With enableAtZero false a remainder of zero changes the bar but leaves Done as it
// was.
void SplitAmountViewController::showRemaining(bool enableAtZero) {
    const Decimal remaining = objExpensesBO->getRemainingAmount();
    if (remaining > Decimal()) {
        disableNextButton();
        setAmountInfoLabelColorWithremaingAmount(2, remaining);
    } else if (remaining.isZero()) {
        setAmountInfoLabelColorWithremaingAmount(1, remaining);
        if (enableAtZero) enableNextButton();
    } else {
        disableNextButton();
        setAmountInfoLabelColorWithremaingAmount(0, remaining);
    }
}

// The state picks colors and wording: 2 for something left, 1 for a split that fits, anything else
// for too much. Rounding touches just the shown text; the caller has already decided the state
// from the exact value.
void SplitAmountViewController::setAmountInfoLabelColorWithremaingAmount(int state, const Decimal& remaining) {
    const auto rounded = remaining.isNaN() ? Decimal() : remaining.rounded(2, Decimal::Rounding::Plain);
    const std::string shown = Utils::convertCurrencyToLocale(rounded);
    const std::string whole = Utils::convertCurrencyToLocale(total());
    const bool percent = objExpensesBO->intDisbutionValue == ExpensesBO::kByPercentages;
    if (state == 2) {
        viewDetailAmount->backgroundColor = Color::rgb255(238, 238, 238);
        amountInfoLabel->textColor = Color::rgb255(88, 89, 91);
        // The equal mode takes the colors but keeps the text already in the label.
        if (objExpensesBO->intDisbutionValue == ExpensesBO::kEqual) return;
        amountInfoLabel->setText(percent ? shown + " " + L("%")
                                         : L("REMAINING_TEXT") + " kr " + shown + " " + L("OF_TEXT") + " kr " + whole);
    } else if (state == 1) {
        viewDetailAmount->backgroundColor = Color::rgb255(225, 237, 238);
        amountInfoLabel->textColor = Color::rgb255(0, 114, 114);
        amountInfoLabel->setText(L("TOTAL_CAPITAL_TEXT") + " kr " + whole);
    } else {
        viewDetailAmount->backgroundColor = Color::rgb255(232, 221, 229);
        amountInfoLabel->textColor = Color::rgb255(224, 0, 118);
        // The remainder is negative here, so the sign is turned: -25 is shown as an excess of 25.
        // The percentage text uses the unturned value and keeps its minus.
        const std::string excess = Utils::convertCurrencyToLocale(Decimal(-1).multiplying(rounded));
        amountInfoLabel->setText(percent ? shown + " " + L("%")
                                         : L("EXCEED_TEXT") + " kr " + excess + " " + L("OF_TEXT") + " kr " + whole);
    }
}

// --- switches and modes

void SplitAmountViewController::switchEnabled(int64_t tag, bool on) {
    auto row = rowAt(tag - kSwitchTag);
    if (!row) return;
    (*row)["amount"] = "0";
    (*row)["equalValue"] = "0";
    (*row)["isActive"] = on ? "true" : "false";
    // Called after the switch's state is in the row, so that the new split is made with the member
    // already in or out. The whole table is then redrawn, because one switch can change the other
    // members' shares.
    objExpensesBO->spiltEquallyOnAmountEdit(objExpensesBO->strTotalAmount, false);
    splitEquallyTableView->reloadData();
    // With no member left to carry the expense there is no split to accept.
    if (objExpensesBO->getActiveParticipants().empty()) disableNextButton();
    else enableNextButton();
}

void SplitAmountViewController::MySegmentControlAction() {
    const int64_t segment = splitEquallySgmntCntrl->selectedSegmentIndex;
    if (lblFieldHint) lblFieldHint->hidden = true;
    if (segment == 1 || segment == 2) {
        // Set before showRemaining, because the bar's wording depends on the expense's mode, not
        // on the segment.
        objExpensesBO->intDisbutionValue = segment == 1 ? ExpensesBO::kByAmounts : ExpensesBO::kByPercentages;
        disableNextButton();
        showRemaining(true);
    } else if (segment == 0) {
        // The equal mode has no fields, so editing ends and the bar returns to the foot before the
        // table gets its other cells.
        if (txtTemp) txtTemp->resignFirstResponder();
        hideKeyBoard();
        // On the first pass of a screen opened in equal mode the stored shares are kept as they
        // came. The step to 2 makes a later return to this segment split the total afresh.
        if (intDistributionMode == ExpensesBO::kEqual && splitAmountSelectScreen == 1) {
            splitAmountSelectScreen = 2;
        } else {
            objExpensesBO->spiltEquallyOnAmountEdit(objExpensesBO->strTotalAmount, false);
        }
        objExpensesBO->intDisbutionValue = ExpensesBO::kEqual;
        setAmountInfoLabelColorWithremaingAmount(1, Decimal());
        if (objExpensesBO->getActiveParticipants().empty()) disableNextButton();
        else enableNextButton();
    }
    // Each segment has its own cell class, so the rows have to be built again.
    splitEquallyTableView->reloadData();
}

// --- Done and Cancel

bool SplitAmountViewController::amountCheck() {
    const int64_t mode = objExpensesBO->intDisbutionValue;
    // Equal shares are worked out and not typed, so there is no text to test.
    if (mode != ExpensesBO::kByAmounts && mode != ExpensesBO::kByPercentages) return true;
    const char* key = mode == ExpensesBO::kByAmounts ? "manualValue" : "percent";
    for (const auto& row : currentExpensesDistributionArray) {
        // A row without the key fails as well, so a missing entry is not taken for 0.
        if (!row->contains(key) || !ValidationClass::numberValidation(textOf(*row, key))) return false;
    }
    return true;
}

// Turns the working keys of the chosen mode into "amount" and "isActive" and erases those of the
// other modes. It changes the shared rows in place, which is why nextButtonClick copies them
// first.
void SplitAmountViewController::updateValue() {
    const int64_t mode = objExpensesBO->intDisbutionValue;
    std::vector<std::shared_ptr<plat::Json>> active;
    for (const auto& row : currentExpensesDistributionArray) {
        auto drop = [&](std::initializer_list<const char*> keys) {
            for (const char* key : keys) row->erase(key);
        };
        if (mode == ExpensesBO::kEqual) {
            (*row)["amount"] = textOf(*row, "equalValue");
            // The copy into "amount" must come before this, since "equalValue" is among the erased
            // keys. "isActive" stays as the switches set it.
            drop({"equalValue", "percentage", "manual", "percent", "manualValue"});
        } else if (mode == ExpensesBO::kByAmounts) {
            // Any amount above 0 takes part: the remaining check counted it.
            if (aboveZero(*row, "manualValue")) {
                (*row)["isActive"] = "true";
                (*row)["amount"] = textOf(*row, "manualValue");
                drop({"equalValue", "percent", "percentage", "manual"});
            } else {
                (*row)["isActive"] = "false";
                (*row)["amount"] = "0";
                drop({"percent", "percentage", "manual", "equalValue"});
            }
        } else if (mode == ExpensesBO::kByPercentages) {
            if (aboveZero(*row, "percent")) {
                (*row)["isActive"] = "true";
                (*row)["amount"] = textOf(*row, "manual");
                drop({"manualValue", "percentage", "manual", "equalValue"});
            } else {
                (*row)["isActive"] = "false";
                // A member with no percentage loses the "amount" key altogether, unlike in the
                // amounts mode, where it is set to "0".
                drop({"amount"});
            }
        }
        if (textOf(*row, "isActive") == "true") active.push_back(row);
    }
    // Runs after the loop because the leftover øre can be shared out only when the active rows are
    // all known.
    if (mode == ExpensesBO::kByPercentages) sharePercentages(active);
}

// Example: 10.01 split 50 to 50 is 1001 øre, exactly 500.5 each. Both are rounded down to 500, one
// øre is left, and on the tie the earlier row gets it: 5.01 and 5.00.
void SplitAmountViewController::sharePercentages(const std::vector<std::shared_ptr<plat::Json>>& active) {
    // Each row's exact part of the total, rounded down to the øre; the øre the rounding left
    // over go one by one to the rows that lost most by it (the earlier row on a tie). The
    // shares then add up to the total, and none falls below zero as a leftover taken from a
    // single row could make it.
    const Decimal totalOere = total().multiplying(Decimal(100));
    struct Part {
        // The whole øre given to the row, and in lost the fraction cut off by the rounding, from 0
        // to just under 1.
        int64_t oere;
        Decimal lost;
    };
    std::vector<Part> parts;
    int64_t given = 0;
    for (const auto& row : active) {
        const Decimal exact = totalOere.multiplying(numberOf(*row, "percent")).dividing(Decimal(100));
        const Decimal down = exact.isNaN() ? Decimal() : exact.rounded(0, Decimal::Rounding::Down);
        parts.push_back({wholeNumber(down), exact.isNaN() ? Decimal() : exact.adding(Decimal(-1).multiplying(down))});
        given += parts.back().oere;
    }
    // Positions are sorted and not the parts themselves, so parts keeps the order of active, on
    // which the last loop relies.
    std::vector<size_t> order(parts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort puts the earlier row first on a tie. For 10.00 at 33.33, 33.33 and 33.34
    // percent the fractions are 0.3, 0.3 and 0.4, so the third row gets the leftover øre: 3.33,
    // 3.33 and 3.34.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return parts[a].lost > parts[b].lost; });
    // Percentages that add up to 100 leave fewer øre over than there are rows; anything else
    // is refused by the check on Done.
    int64_t left = wholeNumber(totalOere.rounded(0, Decimal::Rounding::Down)) - given;
    // Each row gets one øre at most. Percentages above 100 together can make left negative; the
    // loop then does nothing.
    for (size_t i = 0; left > 0 && i < order.size(); ++i, --left) ++parts[order[i]].oere;
    // Replaces the provisional amount that updateValue copied from "manual".
    for (size_t i = 0; i < active.size(); ++i) (*active[i])["amount"] = kronerText(parts[i].oere);
}

void SplitAmountViewController::nextButtonClick() {
    // Tested before anything is changed, so this way out has no rows to restore.
    if (!amountCheck()) {
        auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            L("ERROR"), L("INVALID_AMOUNT"), this, L("OK"));
        AppDelegate::sharedDelegate().setSharedAlertView(alert);
        alert->show();
        return;
    }
    if (txtTemp && txtTemp->isEditing()) txtTemp->resignFirstResponder();
    // Full copies in row order, taken just before updateValue erases keys. The failure branch
    // below needs them to bring back the typed values.
    const std::vector<plat::Json> before = [&] {
        std::vector<plat::Json> rows;
        for (const auto& row : currentExpensesDistributionArray) rows.push_back(*row);
        return rows;
    }();
    updateValue();
    // The total gets the same "." form as the row amounts. This check also stops percentages that
    // do not add up to 100, which sharePercentages does not make up for.
    if (!ExpensesBO::activeSharesAddUpTo(currentExpensesDistributionArray, replaced(objExpensesBO->strTotalAmount, ',', '.'))) {
        // Never hand back shares the service would refuse (not in whole øre, or missing the
        // total): the rows stay as they were.
        for (size_t i = 0; i < before.size(); ++i) *currentExpensesDistributionArray[i] = before[i];
        auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            L("ERROR"), L("INVALID_AMOUNT"), this, L("OK"));
        AppDelegate::sharedDelegate().setSharedAlertView(alert);
        alert->show();
        return;
    }
    // Posted only once the split is accepted; neither the refused paths nor Cancel send it.
    plat::NotificationCenter::defaultCenter().post("isValueModified");
    objExpensesBO->arrExpensesDistribution = currentExpensesDistributionArray;
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SplitAmountViewController::backButtonClickForHome() {
    if (txtTemp && txtTemp->isEditing()) txtTemp->resignFirstResponder();
    // The segments have changed the expense's mode along the way, so the opening mode is put back
    // before the expense is asked to split again below.
    objExpensesBO->intDisbutionValue = intDistributionMode;
    // The same row records get their whole content back, every key of the service included.
    for (size_t i = 0; i < currentExpensesDistributionArray.size() && i < nonEditedExpenseDistributionArray.size(); ++i)
        *currentExpensesDistributionArray[i] = nonEditedExpenseDistributionArray[i];
    objExpensesBO->arrExpensesDistribution = currentExpensesDistributionArray;
    objExpensesBO->spiltEquallyOnAmountEdit(objExpensesBO->strTotalAmount, false);
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace tovan
