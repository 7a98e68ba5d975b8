/*
 * Runs the form on which a group expense is added (expenseType 0) or edited (expenseType 1 with an
 * opened expense). viewDidLoad prepares expensesBO as the working expense, and the typed texts,
 * the payer and the split mode flow into it before it is sent or handed to the split screen.
 * Saving goes in steps: split again if the mode is equal, check the shares, ask the group for its
 * current burden, and send when that burden still matches the one held. Answers come back
 * asynchronously through weak references, and webserviceResponceWithServiceTag picks the next step
 * by tag. The payer object is shared with the group singleton, so marks set on it are seen outside
 * this screen.
 */
#include "expenses/ExpensesViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "expenses/ExpencesDetailViewController.h"
#include "expenses/ExpensesBO.h"
#include "expenses/SplitAmountViewController.h"
#include "expenses/TableCellAddExpences.h"
#include "groups/GroupBO.h"
#include "groups/GroupMemberStatuslistViewController.h"
#include "groups/detail/GroupViews.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "shell/AppDelegate.h"
#include "ui/UtilsFormatting.h"
#include "ui/ValidationClass.h"

namespace tovan {

namespace {

using plat::Decimal;
using plat::ui::Color;
using plat::ui::Rect;

// Used both for the table's row height and for laying out the cell's contents, so the two agree.
constexpr double kRowHeight = 45;

// Strips spaces and tabs at both ends; line breaks are left. " \tTaxi " has its first letter at 2
// and its last at 5, so 4 characters are kept: "Taxi".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Blank text must leave here: substr with npos as its start would throw.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Takes the list by value, so the caller's order is untouched. Entries with the same participantID
// keep their relative order.
std::vector<GroupBurdenEntry> byParticipant(std::vector<GroupBurdenEntry> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const GroupBurdenEntry& a, const GroupBurdenEntry& b) { return a.participantID < b.participantID; });
    return list;
}

}  // namespace

// The observer tokens are still empty if viewDidLoad never ran, hence the test before each
// removal.
ExpensesViewController::~ExpensesViewController() {
    for (auto token : observers_)
        if (token) plat::NotificationCenter::defaultCenter().removeObserver(token);
    // The participant outlives this screen in the group, so the selection mark has to be taken off
    // here.
    if (objSeletedGroupParticipant) objSeletedGroupParticipant->isSeleted = false;
    expensesDistributionArray.clear();
}

// Says whether the logged-in user may change this expense. Nobody may once the settlement is done
// or while there is no payer. A settled payer leaves the right to an admin; otherwise the payer in
// person or an admin has it. textFieldShouldChangeCharactersInRangeReplacementString follows the
// same ladder, so a new rule belongs in both.
bool ExpensesViewController::hasChangeRight() const {
    if (isSettlementDone || !objSeletedGroupParticipant) return false;
    if (objSeletedGroupParticipant->isSettled) return isAdmin;
    return objSeletedGroupParticipant->isLoginUser || isAdmin;
}

// Before the table has built its rows there is no field, and the text counts as empty, which keeps
// the checks for a present amount from passing.
std::string ExpensesViewController::amountText() const { return amountField ? amountField->text() : std::string(); }
std::string ExpensesViewController::descriptionText() const {
    return descriptionField ? descriptionField->text() : std::string();
}

void ExpensesViewController::getvalueOfDistibution() {
    switch (expensesBO->intDisbutionValue) {
        case ExpensesBO::kEqual: strEqually = L("EQUALLY_SMALL_TEXT"); break;
        case ExpensesBO::kByAmounts: strEqually = "kr"; break;
        case ExpensesBO::kByPercentages: strEqually = "%"; break;
        // An unknown mode leaves the previous text standing.
        default: break;
    }
}

// Has to run after each change of intDisbutionValue for the button to match the mode. Before the
// amount row exists only strEqually is updated, and the cell picks it up when it is built.
void ExpensesViewController::setSplitTitle() {
    getvalueOfDistibution();
    if (splitButton_) splitButton_->setTitleForState(L("SPLIT_TYPE_TEXT") + " " + strEqually, plat::ui::ControlState::Normal);
}

// Title, message and button are localization keys, looked up here; callers must not pass text that
// is already translated. This screen is the delegate, so the tag is what
// alertViewClickedButtonAtIndex has to tell alerts apart.
void ExpensesViewController::showAlert(const std::string& title, const std::string& message, const std::string& button,
                                       int64_t tag) {
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(L(title), L(message),
                                                                                                    this, L(button));
    alert->tag = tag;
    AppDelegate::sharedDelegate().setSharedAlertView(alert);
    alert->show();
}

// Builds the working expense, then the bar buttons, observers and views, and last starts the first
// request. The payer must be settled before the views are made, because showPayer and the table's
// rights checks read it.
void ExpensesViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    isValueModified = false;
    isSettlementDone = false;
    auto group = GroupBO::groupShardInstance();
    auto user = group ? group->getLoginUser() : nullptr;
    isAdmin = user && user->isAdmin;
    expensesBO = std::make_shared<ExpensesBO>();
    // Taken over before the add and edit paths part, so an opened expense hands on its server
    // burden list in either case.
    if (objSeletedExpenses) expensesBO->serverExpenseBurdenList = objSeletedExpenses->serverExpenseBurdenList;
    // Clears the mark on the whole group so that, once the payer is chosen below, one participant
    // at most carries it.
    if (group && group->arrGroupParticipant)
        for (const auto& p : *group->arrGroupParticipant) p->isSeleted = false;

    // The callbacks hold the screen weakly: they do not keep it alive, and an answer or tap
    // arriving after it is gone does nothing.
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<ExpensesViewController>(weak.lock()); };
    auto saveItem = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("ADD_EXPENSE_DONE_BUTTON_TITLE"), plat::ui::BarButtonItemStyle::Plain, [self](auto&) {
            if (auto s = self()) s->nextButtonClick();
        });
    saveItem->accessibilityIdentifier = "saveExpense";
    if (expenseType == 1 && objSeletedExpenses) {
        // Looked up for an edit alone; a new expense keeps the false set above and is not locked
        // by a finished settlement.
        isSettlementDone = group && group->checkSettlementIsCompleteOrNot();
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("EDIT_EXPENCES_TITLE"), false, true);
        customBackButton(L("EXPENSE_DETAIL_LEFT_BAR_BUTTON_TITLE"));
        const auto& opened = *objSeletedExpenses;
        expensesBO->strDistributionMode = opened.strDistributionMode;
        expensesBO->strTotalAmount = opened.strTotalAmount;
        expensesBO->strIndividualShareAmount = opened.strIndividualShareAmount;
        expensesBO->strExpenseName = opened.strExpenseName;
        expensesBO->strExpenseID = opened.strExpenseID;
        expensesBO->strTotalAmountByOther = opened.strTotalAmountByOther;
        expensesBO->strExpencesAmount = opened.strExpencesAmount;
        expensesBO->strPartenerID = opened.strPartenerID;
        expensesBO->isActive = opened.isActive;
        // The list holds pointers, so both expenses refer to the same rows: a change made to a row
        // through expensesBO also shows in the opened expense.
        expensesBO->arrExpensesDistribution = opened.arrExpensesDistribution;
        expensesBO->intDisbutionValue = opened.intDisbutionValue;
        expensesBO->strSplitBillParticipantId = opened.strSplitBillParticipantId;
        if (group) {
            // The group's own participant object replaces the one handed in. If the id is not
            // found, the earlier payer stays.
            if (auto payer = group->getParticpantByParticipantId(opened.strSplitBillParticipantId))
                objSeletedGroupParticipant = payer;
        }
        // Written back so that the id follows the payer object even when the lookup above failed.
        if (objSeletedGroupParticipant) expensesBO->strSplitBillParticipantId = objSeletedGroupParticipant->strParticipantId;
        expensesBO->strBurdenAmount = opened.strBurdenAmount;
        expensesBO->strBurdenParticipantId = opened.strBurdenParticipantId;
        expensesBO->clientExpenseBurdenList = opened.clientExpenseBurdenList;
        expensesBO->burdenString = opened.burdenString;
    } else {
        auto cancel = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
            L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [self](auto&) {
                if (auto s = self()) s->cancelButtonClicked();
            });
        cancel->accessibilityIdentifier = "cancelExpense";
        navigationItem.setLeftBarButtonItem(cancel);
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("ADD_EXPENCES_TITLE"), true, true);
        // When an admin opens the form with an admin as payer, the first participant not yet
        // settled is proposed instead. With A settled and B and C not, B is chosen; if all are
        // settled, the payer stays.
        if (objSeletedGroupParticipant && objSeletedGroupParticipant->isAdmin && isAdmin && group &&
            group->arrGroupParticipant) {
            for (const auto& p : *group->arrGroupParticipant) {
                if (!p->isSettled) {
                    objSeletedGroupParticipant = p;
                    break;
                }
            }
        }
        expensesBO->intDisbutionValue = ExpensesBO::kEqual;
        expensesBO->getAllexpensesList();
    }
    navigationItem.setRightBarButtonItem(saveItem);
    // Save starts disabled; typing or assignDistributionArray enables it once the form is
    // complete.
    disableNextButton();
    // Comes after both branches because either may have replaced the payer.
    if (objSeletedGroupParticipant) {
        objSeletedGroupParticipant->isSeleted = true;
        expensesBO->strSplitBillParticipantId = objSeletedGroupParticipant->strParticipantId;
    }
    // The mode's text must be ready before the table asks for its amount row, which is given
    // strEqually as it is built.
    getvalueOfDistibution();

    auto& center = plat::NotificationCenter::defaultCenter();
    center.removeObserver(this, "whopaidThisKey");
    observers_[0] = center.addObserver(this, "whopaidThisKey", [weak](const plat::Notification& n) {
        auto s = std::dynamic_pointer_cast<ExpensesViewController>(weak.lock());
        if (!s || !n.userInfo.is_object() || !n.userInfo.contains("selectParticipant")) return;
        // The picker names the participant by id; the group's own object is the one used.
        auto group = GroupBO::groupShardInstance();
        auto p = group ? group->getParticpantByParticipantId(plat::loose::textOf(n.userInfo["selectParticipant"])) : nullptr;
        if (p) s->addWhopaidThis(p);
    });
    // Only raises the flag; Save itself is judged again in assignDistributionArray when the screen
    // reappears.
    observers_[1] = center.addObserver(this, "isValueModified", [weak](const plat::Notification&) {
        if (auto s = std::dynamic_pointer_cast<ExpensesViewController>(weak.lock())) s->isValueModified = true;
    });

    // The payer, then the rows.
    const double width = plat::ui::Screen::mainScreen().bounds.size.width;
    const double height = plat::ui::Screen::mainScreen().bounds.size.height - 64;
    // The layout hangs on this size. With ratioHeight 1 it is 60: the picture spans top + 10 to
    // top + 70, the line of text top + 75 to top + 95, and the table begins at top + 105.
    const double side = 60 * AppDelegate::sharedDelegate().ratioHeight;
    // The view lies under the status and navigation bars; its content starts below them.
    const double top = boundsBelowBars().origin.y;
    view()->backgroundColor = Color::rgb255(249, 249, 249);
    imgUser = std::make_shared<LazypicView>(Rect{(width - side) / 2, top + 10, side, side});
    imgUser->layer.cornerRadius = side / 2;
    imgUser->layer.masksToBounds = true;
    imgUser->layer.borderWidth = 0.5;
    imgUser->layer.borderColor = Color::rgb255(197, 197, 197);
    view()->addSubview(imgUser);
    lblInfo = std::make_shared<plat::ui::Label>(Rect{0, top + 15 + side, width, 20});
    lblInfo->textAlignment = plat::ui::TextAlignment::Center;
    lblInfo->textColor = Color::rgb255(88, 88, 90);
    lblInfo->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 13);
    view()->addSubview(lblInfo);
    // Other users get neither arrow nor button, so they have no way from here to the payer picker.
    if (isAdmin) {
        auto arrow = std::make_shared<plat::ui::ImageView>(Rect{0, 0, 8, 13});
        detail::showImageNamed(*arrow, "arrow_chat_cell");
        arrow->tag = kArrowTag;
        view()->addSubview(arrow);
        // Added after the picture and the text and therefore lying over both: with a side of 60 it
        // reaches from top + 10 to top + 100.
        auto payerButton = std::make_shared<plat::ui::Button>(Rect{0, top + 10, width, side + 30});
        payerButton->accessibilityIdentifier = "whoPaid";
        payerButton->exclusiveTouch = true;
        payerButton->addTargetActionForControlEvents(this, [self](plat::ui::Control&) {
            if (auto s = self()) s->userImageTapped();
        }, plat::ui::ControlEvents::TouchUpInside);
        view()->addSubview(payerButton);
    }
    // Must follow the creation of the arrow, which starts at 0,0 and is found by its tag and
    // placed in there.
    showPayer();
    infoTableView = std::make_shared<plat::ui::TableView>(Rect{0, top + 45 + side, width, height - 45 - side});
    infoTableView->accessibilityIdentifier = "expenseRows";
    infoTableView->dataSource = this;
    infoTableView->delegate = this;
    view()->addSubview(infoTableView);

    // An opened expense loads its distribution under the loader, and the fields are filled when
    // that answer arrives. A new one asks for the group's burden instead, with no loader put up
    // here, so typing can begin.
    if (expenseType == 1 && objSeletedExpenses && group) {
        expensesDistributionArray.clear();
        showLoader();
        expensesBO->webServiceCallForGetExpenseDistributionWithGroupIDWithCompletionBlock(
            objSeletedExpenses->strExpenseID.value_or(""), group->strGroupId, [self](const std::any& r, int64_t code, int64_t tag) {
                if (auto s = self()) s->checkWebservicewithResponceWitherrortagWithServicetag(r, code, tag);
            });
    } else if (group) {
        group->webServiceCallFetchGroupBurden([self](const std::any& r, int64_t code, int64_t tag) {
            if (auto s = self()) s->checkWebservicewithResponceWitherrortagWithServicetag(r, code, tag);
        });
    }
}

// Redraws the picture and the line of text for the current payer; call it after each change of
// payer. With no payer, or an image id that reads as 0, the stock contact picture is shown. An id
// of 42 asks the cache for "42/Userimage".
void ExpensesViewController::showPayer() {
    const auto& p = objSeletedGroupParticipant;
    if (p && plat::loose::integerValue(p->strImageId) != 0) {
        imgUser->getImagefromCacheWithP2bUserorNot(p->strImageId + "/Userimage", 1);
    } else {
        detail::showImageNamed(*imgUser, "tovan_contact");
    }
    lblInfo->setText((p ? p->strGroupUserDisplayName : std::string()) + " " + L("PAID_FOR_THIS"));
    // The admin's arrow, 4 points right of the line's text, says the payer can be changed.
    if (auto arrow = view()->viewWithTag(kArrowTag)) {
        // Capped at the label's width so that a long name cannot push the arrow further than 4
        // points past the label.
        const double textWidth = std::min(
            lblInfo->frame.size.width,
            Utils::getSizeOftheStringWithFontWithSize(lblInfo->text(), lblInfo->font, {lblInfo->frame.size.width, 40}).width);
        // The text is centred, so its right edge lies at half of label width plus text width.
        // Label 320 and text 100 give 210, and the arrow goes to 214. Its height of 13 in a label
        // of 20 puts it 3.5 points down.
        arrow->frame.origin = {lblInfo->frame.origin.x + (lblInfo->frame.size.width + textWidth) / 2 + 4,
                               lblInfo->frame.origin.y + (lblInfo->frame.size.height - 13) / 2};
    }
}

// Also runs on return from the split screen, where the mode may have changed, so the button's
// title is read afresh. The mark of a split reset does not survive a reappearance.
void ExpensesViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    isExpenseEdited = false;
    setSplitTitle();
}

void ExpensesViewController::viewDidAppear(bool animated) {
    BaseViewViewController::viewDidAppear(animated);
    expensesDistributionArray.clear();
    // Copies the rows by value, not the pointers, so this list is a snapshot that later changes to
    // the working rows do not touch.
    for (const auto& row : expensesBO->arrExpensesDistribution) expensesDistributionArray.push_back(*row);
    assignDistributionArray();
    // A new expense opens with the keyboard on the amount; an edit does not.
    if (expenseType == 0 && amountField) amountField->becomeFirstResponder();
}

// Decides on Save after the screen has appeared. The two mode branches can only enable it; the
// selectScreenDetail part at the end may also disable it.
void ExpensesViewController::assignDistributionArray() {
    const int64_t mode = expensesBO->intDisbutionValue;
    if (mode == ExpensesBO::kByAmounts || mode == ExpensesBO::kByPercentages) {
        // Both sizes are tested because the lists are filled separately; the shorter one ends the
        // loop.
        for (size_t i = 0; i < expensesDistributionArray.size() && i < expensesBO->arrExpensesDistribution.size(); ++i)
            *expensesBO->arrExpensesDistribution[i] = expensesDistributionArray[i];
        if (!amountText().empty() && isAmountAndDescriptionPresent()) enableNextButton();
    } else if (mode == ExpensesBO::kEqual) {
        // An equal split also needs a payer who is not settled, which the other modes do not ask
        // here.
        if (!amountText().empty() && !descriptionText().empty() && objSeletedGroupParticipant &&
            !objSeletedGroupParticipant->isSettled && isAmountAndDescriptionPresent())
            enableNextButton();
    }
    // Comes last so that it overrides the branches above: here a complete form is not enough,
    // something must have been changed by someone with the right to do so.
    if (selectScreenDetail == 1) {
        if (isValueModified && hasChangeRight() && isAmountAndDescriptionPresent()) enableNextButton();
        else disableNextButton();
    }
}

// More than a query: it refreshes the split title as well. "1" with "Taxi" passes, while "0" with
// "Taxi" and "250" with a blank description fail.
bool ExpensesViewController::isAmountAndDescriptionPresent() {
    setSplitTitle();
    return plat::loose::integerValue(amountText()) >= 1 && !trimmed(descriptionText()).empty();
}

// --- rows

int64_t ExpensesViewController::numberOfSectionsInTableView(plat::ui::TableView&) {
    // The second section holds the delete row, so it is offered just for an existing expense the
    // user may change.
    return expenseType == 1 && hasChangeRight() ? 2 : 1;
}

int64_t ExpensesViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    return section == 0 ? 2 : 1;
}

double ExpensesViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) {
    return kRowHeight;
}

// Makes a new cell at each call and moves amountField, descriptionField and splitButton_ to the
// newest one, so the rest of the class talks to the fields now in the table.
std::shared_ptr<plat::ui::TableViewCell> ExpensesViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& table, const plat::ui::IndexPath& indexPath) {
    const auto width = static_cast<float>(table.frame.size.width);
    if (indexPath.section == 1) {
        auto cell = std::make_shared<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Default,
                                                              "DeleteExpenseCellWithIdentifier");
        cell->textLabel()->setText(L("DELETE_EXPENSE_TEXT"));
        cell->textLabel()->textAlignment = plat::ui::TextAlignment::Center;
        cell->textLabel()->textColor = Color::rgb255(210, 40, 32);
        return cell;
    }
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<ExpensesViewController>(weak.lock()); };
    const bool amountRow = indexPath.row == 0;
    auto cell = std::make_shared<TableCellAddExpences>(plat::ui::TableViewCellStyle::Default, "AddExpencesCellWithIdentifier",
                                                       width, static_cast<float>(kRowHeight), amountRow ? "Kr" : "",
                                                       amountRow ? strEqually : "");
    auto& field = *cell->txtFiledPrice;
    // The fields keep their text across reloads: the screen holds them.
    auto& held = amountRow ? amountField : descriptionField;
    if (held) field.setText(held->text());
    // Must come after the old text has been copied; the other way round the new, empty field would
    // be copied onto itself and the input lost.
    held = cell->txtFiledPrice;
    // The tag is how the typing callbacks tell the amount from the description.
    field.tag = amountRow ? kAmountTag : kDescriptionTag;
    field.accessibilityIdentifier = amountRow ? "expenseAmount" : "expenseDescription";
    field.delegate = this;
    field.addTargetActionForControlEvents(this, [self](plat::ui::Control& sender) {
        if (auto s = self()) s->textFieldDidChange(static_cast<plat::ui::TextField&>(sender));
    }, plat::ui::ControlEvents::EditingChanged);
    if (amountRow) {
        splitButton_ = cell->btnSpiltEqually;
        splitButton_->addTargetActionForControlEvents(this, [self](plat::ui::Control&) {
            if (auto s = self()) s->splitEquallyButton();
        }, plat::ui::ControlEvents::TouchUpInside);
    } else if (expenseType == 1 && objSeletedExpenses) {
        // Greys out the description alone; in the amount row, typing without the right is refused
        // by the text field delegate.
        field.enabled = hasChangeRight();
    }
    return cell;
}

void ExpensesViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table,
                                                              const plat::ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    // The amount and description rows react through their own controls, so selecting them just
    // removes the highlight.
    if (indexPath.section != 1) return;
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        L("DELETE_EXPENSE_CONFIRMATION_HEADING_TEXT"), L("DELETE_EXPENSE_CONFIRMATION_TEXT"), this,
        L("CANCEL_BUTTON_TEXT"), {L("DELETE_BUTTON_TEXT")});
    // Nothing is deleted yet: the tag leads the answer to the delete branch of
    // alertViewClickedButtonAtIndex, where index 1 is the delete button and 0 is cancel.
    alert->tag = kDeleteAlertTag;
    AppDelegate::sharedDelegate().setSharedAlertView(alert);
    alert->show();
}

// --- typing

bool ExpensesViewController::textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField,
                                                                                     plat::ui::Range range,
                                                                                     const std::string& string) {
    // Counted in UTF-16 units, so a character outside the basic plane, such as an emoji, takes two
    // of the permitted units.
    const auto current = static_cast<int64_t>(plat::utf16Length(textField.text()));
    // The length the text would have after the change. "1200" with two digits selected and "5"
    // typed gives 4 - 2 + 1 = 3. The min keeps a range longer than the text from pushing the
    // result below zero.
    const int64_t length = current - std::min(current, static_cast<int64_t>(range.length)) +
                           static_cast<int64_t>(plat::utf16Length(string));
    if (textField.tag == kAmountTag && length > static_cast<int64_t>(kAmountDigits)) return false;
    if (textField.tag == kDescriptionTag && length > static_cast<int64_t>(kDescriptionUnits)) return false;
    if (isSettlementDone || !objSeletedGroupParticipant) return false;
    if (objSeletedGroupParticipant->isSettled) return isAdmin;
    // A full stop typed on its own is refused in the amount but accepted in the description.
    if (objSeletedGroupParticipant->isLoginUser || isAdmin) return !(textField.tag == kAmountTag && string == ".");
    return false;
}

void ExpensesViewController::textFieldDidBeginEditing(plat::ui::TextField& textField) {
    txtTemp = &textField;
    // Moving from one field to the other begins editing again; the recognizer already in place is
    // kept rather than doubled.
    if (singleTapGestureRecognizer) return;
    // A tap anywhere on the screen takes the keyboard away while a field is being edited.
    singleTapGestureRecognizer = std::make_shared<plat::ui::TapGestureRecognizer>();
    // Lets the tap through as well, so a button or row that is touched still works while the
    // keyboard goes away.
    singleTapGestureRecognizer->cancelsTouchesInView = false;
    std::weak_ptr<ViewController> weak = shared_from_this();
    singleTapGestureRecognizer->addTargetAction(this, [weak](plat::ui::GestureRecognizer&) {
        if (auto s = std::dynamic_pointer_cast<ExpensesViewController>(weak.lock())) s->dismissKeyboard();
    });
    view()->addGestureRecognizer(singleTapGestureRecognizer);
}

void ExpensesViewController::dismissKeyboard() {
    if (txtTemp) txtTemp->resignFirstResponder();
    if (singleTapGestureRecognizer) view()->removeGestureRecognizer(singleTapGestureRecognizer);
    // Emptied so that the next edit installs a new recognizer; textFieldDidBeginEditing skips that
    // while one is held.
    singleTapGestureRecognizer.reset();
}

// Runs after each edit of either field. It notes the change, warns if a split by amounts or
// percentages no longer fits the new amount, and then judges Save.
void ExpensesViewController::textFieldDidChange(plat::ui::TextField& textField) {
    isValueModified = true;
    if (expensesBO->intDisbutionValue != ExpensesBO::kEqual && textField.tag == kAmountTag) {
        showAlert("ALERT_WORD_TEXT", "EXPENSE_MODIFIED_ALERT_TEXT", "OK_BUTTON_TEXT", kSplitResetAlertTag);
    }
    // Both texts equal to what expensesBO holds means the typing has left nothing to save.
    if (amountText() == expensesBO->strTotalAmount && descriptionText() == expensesBO->strExpenseName) {
        // After a split reset the shares have changed even if the texts have not, so Save is left
        // as it is.
        if (!isExpenseEdited) disableNextButton();
        return;
    }
    if (isAmountAndDescriptionPresent()) enableNextButton();
    else disableNextButton();
}

void ExpensesViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    // The button index is not asked because this alert has one button: dismissing it means the
    // reset goes ahead.
    if (alertView.tag == kSplitResetAlertTag) {
        isExpenseEdited = true;
        // Everyone takes part again and the old percentages are removed, so the equal split that
        // follows starts without traces of the former mode.
        for (const auto& row : expensesBO->arrExpensesDistribution) {
            (*row)["isActive"] = "true";
            row->erase("percent");
            row->erase("percentage");
        }
        spiltEquallyAmountOnAmountEdit(amountText(), true);
    } else if (alertView.tag == kDeleteAlertTag && buttonIndex == 1) {
        deleteSeletedExpenses();
    }
}

// The mode is set before the title is refreshed, since setSplitTitle reads it. onAmountEdit is
// true when the split follows the typed amount and false when nextButtonClick splits again after a
// changed burden.
void ExpensesViewController::spiltEquallyAmountOnAmountEdit(const std::string& total, bool onAmountEdit) {
    expensesBO->intDisbutionValue = ExpensesBO::kEqual;
    expensesBO->spiltEquallyOnAmountEdit(total, onAmountEdit);
    setSplitTitle();
}

void ExpensesViewController::splitEquallyButton() {
    // Brings the equal shares up to the typed amount before they are shown; in the other modes the
    // shares stand as entered.
    if (expensesBO->intDisbutionValue == ExpensesBO::kEqual) spiltEquallyAmountOnAmountEdit(amountText(), true);
    const Decimal amount = Decimal::fromString(amountText());
    // Without a number above zero there is nothing to divide, and the split screen is not opened.
    if (amount.isNaN() || !(amount > Decimal())) return;
    auto screen = std::dynamic_pointer_cast<SplitAmountViewController>(
        Utils::getViewControllerObjectFromStoryBoard(SplitAmountViewController::kIdentifier));
    if (!screen) return;
    // Stored first because the split screen is given this very expense object and not the text
    // fields.
    expensesBO->strTotalAmount = amountText();
    expensesBO->strExpenseName = descriptionText();
    screen->setObjExpensesBO(expensesBO);
    screen->setSplitAmountSelectScreen(expenseType == 1 ? 1 : 0);
    screen->setISAEDITABLE(hasChangeRight());
    if (auto* nav = navigationController()) nav->pushViewControllerAnimated(screen, true);
}

// --- who paid

void ExpensesViewController::userImageTapped() {
    // The choice made in the picker does not come back as a return value but through the
    // "whopaidThisKey" notification, which ends in addWhopaidThis.
    if (!isAdmin || !plat::ui::Storyboard::hasIdentifier("MainStoryboard", "GroupMemberStatuslistViewController")) return;
    auto screen = Utils::getViewControllerObjectFromStoryBoard("GroupMemberStatuslistViewController");
    if (auto* picker = dynamic_cast<GroupMemberStatuslistViewController*>(screen.get()))
        picker->setObjSeletParticipant(objSeletedGroupParticipant);
    if (auto* nav = navigationController(); nav && screen) nav->pushViewControllerAnimated(screen, true);
}

// The payer is held twice, as the object that rights and picture are read from and as the id in
// expensesBO; both must change together.
void ExpensesViewController::addWhopaidThis(const std::shared_ptr<GroupParticipantBO>& participant) {
    objSeletedGroupParticipant = participant;
    expensesBO->strSplitBillParticipantId = participant->strParticipantId;
    showPayer();
}

// --- save and delete

bool ExpensesViewController::checkEqualsWithBurdenArrayWithBurdenList(
    const std::optional<std::vector<GroupBurdenEntry>>& fresh, const std::optional<std::vector<GroupBurdenEntry>>& working) {
    // Two absent lists are equal, but an absent list and an empty one are not. Order does not
    // matter: A 10, B -10 equals B -10, A 10, while A 10, B -5 does not.
    if (!fresh && !working) return true;
    if (!fresh || !working || fresh->size() != working->size()) return false;
    const auto a = byParticipant(*fresh), b = byParticipant(*working);
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].participantID != b[i].participantID || a[i].amount != b[i].amount) return false;
    }
    return true;
}

// Checks and stores the form, then asks for the group's current burden; the expense itself is sent
// from that answer. Any new early exit after showLoader has to hide the loader again, as the ones
// below do.
void ExpensesViewController::nextButtonClick() {
    dismissKeyboard();
    if (!ValidationClass::validateNumericString(amountText())) {
        showAlert("ERROR", "INVALID_AMOUNT", "OK", 0);
        return;
    }
    showLoader();
    // Done once more here because the amount may have been typed after the last split.
    if (expensesBO->intDisbutionValue == ExpensesBO::kEqual) spiltEquallyAmountOnAmountEdit(amountText(), true);
    if (expenseType == 1 && objSeletedExpenses) {
        for (const auto& row : objSeletedExpenses->arrExpensesDistribution) {
            std::string amount = row->contains("amount") && (*row)["amount"].is_string() ? (*row)["amount"].get<std::string>()
                                                                                        : plat::loose::textOf((*row)["amount"]);
            // Drops the commas before the amount is formatted: "1,250.5" goes to
            // convertStringToTwoDigit as "1250.5".
            amount.erase(std::remove(amount.begin(), amount.end(), ','), amount.end());
            (*row)["amount"] = Utils::convertStringToTwoDigit(amount);
        }
    }
    if (objSeletedGroupParticipant) expensesBO->strSplitBillParticipantId = objSeletedGroupParticipant->strParticipantId;
    expensesBO->strTotalAmount = amountText();
    expensesBO->strExpenseName = descriptionText();
    // Shares the service would refuse (not in whole øre, below zero, or missing the total)
    // are never sent, whatever road they came by.
    if (!ExpensesBO::activeSharesAddUpTo(expensesBO->arrExpensesDistribution, expensesBO->strTotalAmount)) {
        hideLoader();
        showAlert("ERROR", "INVALID_AMOUNT", "OK", 0);
        return;
    }
    auto group = GroupBO::groupShardInstance();
    if (!group) {
        hideLoader();
        return;
    }
    // Keeps a second tap from starting another save while the burden is being checked; the answer
    // enables the button again whatever its code.
    disableNextButton();
    std::weak_ptr<ViewController> weak = shared_from_this();
    group->webServiceCallToCheckGroupBurdenIntegrity([weak](const std::any& r, int64_t code, int64_t tag) {
        auto s = std::dynamic_pointer_cast<ExpensesViewController>(weak.lock());
        if (!s) return;
        s->checkWebservicewithResponceWitherrortagWithServicetag(r, code, tag);
        s->enableNextButton();
        // The common handler has already had the answer; with a code other than 0 or 9000 the save
        // ends here and nothing is sent.
        if (code != 0 && code != 9000) return;
        auto group = GroupBO::groupShardInstance();
        if (!group) return;
        // Has to precede the comparison, so that for an edit the adjusted list is the one compared
        // and, if it differs, kept.
        if (s->expenseType == 1 && group->arrBurdenOnGroupIntegrityCheck)
            group->arrBurdenOnGroupIntegrityCheck = s->expensesBO->adjustGroupBUrdenListForEditExpenseWith(*group->arrBurdenOnGroupIntegrityCheck);
        auto done = [weak](const std::any& result, int64_t c, int64_t t) {
            if (auto screen = std::dynamic_pointer_cast<ExpensesViewController>(weak.lock()))
                screen->checkWebservicewithResponceWitherrortagWithServicetag(result, c, t);
        };
        if (checkEqualsWithBurdenArrayWithBurdenList(group->arrBurdenOnGroupIntegrityCheck, group->arrBurdenOnGroup)) {
            // Put up again for the second request, since webserviceResponceWithServiceTag takes
            // the loader down whatever tag it receives.
            s->showLoader();
            if (s->expenseType == 1) s->expensesBO->updateExpensensewithparticiPantidCompletionBlock(s->expensesBO->strSplitBillParticipantId, done);
            else s->expensesBO->AddExpensensewithCompletionBlock(done);
            return;
        }
        // The burden changed since the split: split again on the fresh one, ascending by burden.
        s->showAlert("CONFIRMATION_ALERT_WORD_TEXT", "CONFIRMATION_MESSAGE_DISTRIBUTION_INVALID", "OK_BUTTON_TEXT", 0);
        // Becomes the burden the next save is compared with. Nothing has been sent at this point,
        // so the user has to tap Save again.
        group->arrBurdenOnGroup = ExpensesBO::sortGroupBurden(group->arrBurdenOnGroupIntegrityCheck.value_or(std::vector<GroupBurdenEntry>{}));
        // This makes the split equal even if it was by amounts or percentages before.
        s->spiltEquallyAmountOnAmountEdit(s->expensesBO->strTotalAmount, false);
    });
}

void ExpensesViewController::deleteSeletedExpenses() {
    showLoader();
    std::weak_ptr<ViewController> weak = shared_from_this();
    expensesBO->webServiceCallForDeleteExpencesFromExpenseVCWithCompletionBlock(true, [weak](const std::any& r, int64_t c, int64_t t) {
        if (auto s = std::dynamic_pointer_cast<ExpensesViewController>(weak.lock()))
            s->checkWebservicewithResponceWitherrortagWithServicetag(r, c, t);
    });
}

void ExpensesViewController::webserviceResponceWithServiceTag(const std::any&, int64_t tag) {
    hideLoader();
    // Adding, editing and removing leave the form the same way; a distribution answer fills it in.
    // Other tags do no more than hide the loader.
    switch (tag) {
        case ExpensesBO::kAddTag:
        case ExpensesBO::kEditTag:
        case ExpensesBO::kRemoveTag: moveToExpenseDetailView(); break;
        case ExpensesBO::kDistributionTag: updateExpensesevalue(); break;
        default: break;
    }
}

void ExpensesViewController::moveToExpenseDetailView() {
    // The payer's expenses held in memory predate this change, so they are dropped.
    if (objSeletedGroupParticipant) objSeletedGroupParticipant->arrExpenses.clear();
    if (selectScreenDetail == 1) {
        plat::NotificationCenter::defaultCenter().post("CallDetailExpences");
        // The way out mirrors the way in: the add form is dismissed as a presented screen, the
        // edit form is popped from the navigation stack.
        if (expenseType == 0) dismissViewControllerAnimatedCompletion(true);
        else if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
        return;
    }
    if (!plat::ui::Storyboard::hasIdentifier("MainStoryboard", "ExpencesDetailViewController")) {
        dismissViewControllerAnimatedCompletion(true);
        return;
    }
    auto screen = Utils::getViewControllerObjectFromStoryBoard("ExpencesDetailViewController");
    if (auto* details = dynamic_cast<ExpencesDetailViewController*>(screen.get())) {
        details->setObjSeletedGroupParticipant(objSeletedGroupParticipant);
        details->setScreenExpense(1);
    }
    if (auto* nav = navigationController(); nav && screen) nav->pushViewControllerAnimated(screen, true);
}

void ExpensesViewController::updateExpensesevalue() {
    // The field holds whole kroner; the service writes totals with two decimals ("300.00").
    std::string total = expensesBO->strTotalAmount;
    // "300.00" equals its rounded value 300 and is shown as "300"; "300.50" differs from 300 and
    // stays as it is, as does text that is not a number.
    const Decimal value = Decimal::fromString(total);
    if (!value.isNaN() && value == value.rounded(0, Decimal::Rounding::Down)) total = value.rounded(0, Decimal::Rounding::Down).toString();
    if (amountField) amountField->setText(total);
    if (descriptionField) descriptionField->setText(expensesBO->strExpenseName);
    if (objSeletedGroupParticipant) objSeletedGroupParticipant->isSeleted = true;
    if (descriptionField) descriptionField->enabled = hasChangeRight();
    showPayer();
}

void ExpensesViewController::cancelButtonClicked() {
    dismissKeyboard();
    dismissViewControllerAnimatedCompletion(true);
}

// The edit form's way back: it is popped, where cancelButtonClicked dismisses the add form.
// Neither sends anything.
void ExpensesViewController::backButtonClickForHome() {
    dismissKeyboard();
    expensesDistributionArray.clear();
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace tovan
