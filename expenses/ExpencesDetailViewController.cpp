#include "expenses/ExpencesDetailViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "expenses/ExpencesConfirmTableCell.h"
#include "expenses/ExpencesDetailTableCell.h"
#include "expenses/ExpensesBO.h"
#include "expenses/ExpensesViewController.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
#include "groups/detail/GroupViews.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "ui/UtilsFormatting.h"
#include "ui/ReadableGrey.h"

namespace tovan {

namespace {

using plat::Decimal;
using plat::ui::Color;
using plat::ui::Rect;

std::string replaced(std::string text, char from, char to) {
    for (auto& c : text)
        if (c == from) c = to;
    return text;
}

// The text of a key that names a member in its place "%@".
std::string namingMember(const char* key, const std::string& name) {
    std::string text = L(key);
    if (const size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, name);
    return text;
}

}  // namespace

ExpencesDetailViewController::~ExpencesDetailViewController() {
    if (observer_) plat::NotificationCenter::defaultCenter().removeObserver(observer_);
}

bool ExpencesDetailViewController::viewerMayAct() const {
    return (objSeletedGroupParticipant && objSeletedGroupParticipant->isLoginUser) || iSAdmin;
}

bool ExpencesDetailViewController::confirmShown() const { return isSettlementDone && viewerMayAct(); }

void ExpencesDetailViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    auto group = GroupBO::groupShardInstance();
    auto user = group ? group->getLoginUser() : nullptr;
    iSAdmin = user && user->isAdmin;
    std::weak_ptr<ViewController> weak = shared_from_this();
    observer_ = plat::NotificationCenter::defaultCenter().addObserver(this, "CallDetailExpences", [weak](const auto&) {
        if (auto s = std::dynamic_pointer_cast<ExpencesDetailViewController>(weak.lock())) s->callWebserviceDetailofexpences();
    });
    const auto& p = objSeletedGroupParticipant;
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(
        p && p->isLoginUser ? L("YOUR_EXPENSES_TEXT")
                            : (p ? p->strGroupUserDisplayName : std::string()) + L("OTHER_EXPENSES_S_CHARACTER") + " " + L("EXPENSES"),
        false, false);
    isSettlementDone = group && group->showSwitchEnableOrdisable();
    customBackButton(L("EXPENSE_DETAIL_LEFT_BAR_BUTTON_TITLE"));
    if (auto back = navigationItem.leftBarButtonItem()) {
        back->accessibilityIdentifier = "expenseDetailsBack";
        if (back->customView) back->customView->accessibilityIdentifier = "expenseDetailsBack";
    }

    const double width = plat::ui::Screen::mainScreen().bounds.size.width;
    // The view lies under the status and navigation bars (64 points); the total and the list start below them.
    const double barsHeight = 64;
    const double height = plat::ui::Screen::mainScreen().bounds.size.height - barsHeight;
    view()->backgroundColor = Color::rgb255(249, 249, 249);
    lblTotalPrice = std::make_shared<plat::ui::Label>(Rect{15, barsHeight, width - 30, 40});
    lblTotalPrice->accessibilityIdentifier = "expenseTotal";
    view()->addSubview(lblTotalPrice);
    tblExpencesList = std::make_shared<plat::ui::TableView>(Rect{0, barsHeight + 40, width, height - 40});
    tblExpencesList->accessibilityIdentifier = "expenseList";
    tblExpencesList->backgroundColor = Color::rgb255(249, 249, 249);
    tblExpencesList->dataSource = this;
    tblExpencesList->delegate = this;
    view()->addSubview(tblExpencesList);
    // The empty list: a picture and two lines, laid over the table.
    viewNoExpenses = std::make_shared<plat::ui::View>(Rect{0, barsHeight + 80, width, std::max(188.0, height - 144)});
    viewNoExpenses->backgroundColor = Color::clearColor();
    viewNoExpenses->hidden = true;
    const double top = (viewNoExpenses->frame.size.height - 188) / 2 - 7;
    auto picture = std::make_shared<plat::ui::ImageView>(Rect{(width - 99) / 2, top, 99, 135});
    detail::showImageNamed(*picture, "cin_expense_empty");
    viewNoExpenses->addSubview(picture);
    auto line = [&](double y) {
        auto label = std::make_shared<plat::ui::Label>(Rect{15, y, width - 30, 17});
        label->textAlignment = plat::ui::TextAlignment::Center;
        label->textColor = readableGrey();
        label->numberOfLines = 0;
        label->adjustsFontSizeToFitWidth = true;
        viewNoExpenses->addSubview(label);
        return label;
    };
    noExpensesLabel = line(top + 135 + 10);
    noExpensesLabel1 = line(top + 135 + 10 + 17 + 9);
    view()->addSubview(viewNoExpenses);
    decidePlusButton();
}

void ExpencesDetailViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    showLoader();
    callWebserviceDetailofexpences();
}

void ExpencesDetailViewController::callWebserviceDetailofexpences() {
    if (!objSeletedGroupParticipant) return;
    std::weak_ptr<ViewController> weak = shared_from_this();
    objSeletedGroupParticipant->webserviceCallgetAllExpense([weak](const std::any& r, int64_t code, int64_t tag) {
        if (auto s = std::dynamic_pointer_cast<ExpencesDetailViewController>(weak.lock()))
            s->checkWebservicewithResponceWitherrortagWithServicetag(r, code, tag);
    });
}

void ExpencesDetailViewController::decidePlusButton() {
    auto group = GroupBO::groupShardInstance();
    auto admin = group ? group->getAdminUser() : nullptr;
    const auto& p = objSeletedGroupParticipant;
    const bool empty = !p || p->arrExpenses.empty();
    if (p && (p->isLoginUser || (admin && admin->isLoginUser)) && !p->isSettled) {
        auto button = std::make_shared<plat::ui::Button>(Rect{0, 0, 40, 40});
        button->accessibilityIdentifier = "plussbutton";
        button->exclusiveTouch = true;
        std::weak_ptr<ViewController> weak = shared_from_this();
        button->addTargetActionForControlEvents(this, [weak](plat::ui::Control&) {
            if (auto s = std::dynamic_pointer_cast<ExpencesDetailViewController>(weak.lock())) s->plusButtonClick();
        }, plat::ui::ControlEvents::TouchUpInside);
        navigationItem.setRightBarButtonItem(plat::ui::BarButtonItem::initWithCustomView(button));
        noExpensesLabel->setText(L("NO_EXPENSES_EMPTY_SCREEN_MESSAGE"));
        noExpensesLabel1->setText(L("EXPENSE_DETAIL_HIT_PLUS_TO_ADD_EXPENSES"));
    } else {
        navigationItem.setRightBarButtonItem(nullptr);
        noExpensesLabel->setText(L("NO_EXPENSES_EMPTY_SCREEN_MESSAGE"));
        noExpensesLabel1->setText("");
    }
    viewNoExpenses->hidden = !empty;
}

void ExpencesDetailViewController::updateList() {
    tblExpencesList->reloadData();
    const bool empty = !objSeletedGroupParticipant || objSeletedGroupParticipant->arrExpenses.empty();
    viewNoExpenses->hidden = !empty;
    lblTotalPrice->hidden = empty;
}

void ExpencesDetailViewController::webserviceResponceWithServiceTag(const std::any&, int64_t tag) {
    auto group = GroupBO::groupShardInstance();
    const auto& p = objSeletedGroupParticipant;
    if (!p) return;
    if (tag == GroupParticipantBO::kExpensesTag) {
        hideLoader();
        const std::string amount = replaced(p->expenseAmount.isNaN() ? "0.00" : Utils::convertStringToTwoDigit(p->expenseAmount.toString()), '.', ',');
        lblTotalPrice->setText(p->isLoginUser ? L("YOUR_TOTAL_KR") + " " + amount
                                              : p->strGroupUserDisplayName + " " + L("TOTAL_TEXT") + " kr " + amount);
        updateList();
        decidePlusButton();
    } else if (tag == ExpensesBO::kRemoveTag) {
        callWebserviceDetailofexpences();
    } else if (tag == GroupParticipantBO::kMarkAsSettledTag) {
        p->isSettled = sentDone_;
        isSettlementDone = group && group->showSwitchEnableOrdisable();
        updateList();
        decidePlusButton();
    }
}

// --- done

void ExpencesDetailViewController::switchValueChange(bool on) {
    auto group = GroupBO::groupShardInstance();
    if (on && group && group->isLastParticipantmakeIamdone()) {
        // The admin declaring the last other member done is asked about that member, by name.
        const auto& member = objSeletedGroupParticipant;
        const std::string question =
            member && !member->isLoginUser
                ? namingMember("LAST_MEMBER_DONE_STARTS_SETTLEMENT_TEXT", member->strGroupUserDisplayName)
                : L("ARE_YOU_SURE_TO_PERFORM_THIS_ACTION");
        auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            "", question, this, L("CANCEL_BUTTON_TEXT"), {L("YES_TEXT")});
        alert->tag = kLastDoneAlertTag;
        AppDelegate::sharedDelegate().setSharedAlertView(alert);
        alert->show();
        return;
    }
    callWebserviceForMakeSettleMent(on);
}

void ExpencesDetailViewController::callWebserviceForMakeSettleMent(bool done) {
    const auto& p = objSeletedGroupParticipant;
    if (!p) return;
    if (switchDone) switchDone->userInteractionEnabled = false;
    sentDone_ = done;
    const std::string id = iSAdmin && !p->isLoginUser ? p->strParticipantId : std::string();
    std::weak_ptr<ViewController> weak = shared_from_this();
    p->webserviceCallFormarkAsSettleIsAdminUserIDWithBlock(done, id, [weak](const std::any& r, int64_t code, int64_t tag) {
        auto s = std::dynamic_pointer_cast<ExpencesDetailViewController>(weak.lock());
        if (!s) return;
        if (s->switchDone) s->switchDone->userInteractionEnabled = true;
        s->checkWebservicewithResponceWitherrortagWithServicetag(r, code, tag);
    });
}

void ExpencesDetailViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    if (alertView.tag == kLastDoneAlertTag) {
        if (buttonIndex == 0) {
            if (switchDone) switchDone->on = false;
            return;
        }
        callWebserviceForMakeSettleMent(true);
    } else if (alertView.tag == kDeleteAlertTag && buttonIndex == 1 && seletedExpenseBO) {
        showLoader();
        std::weak_ptr<ViewController> weak = shared_from_this();
        seletedExpenseBO->webServiceCallForDeleteExpencesFromExpenseVCWithCompletionBlock(
            false, [weak](const std::any& r, int64_t code, int64_t tag) {
                if (auto s = std::dynamic_pointer_cast<ExpencesDetailViewController>(weak.lock()))
                    s->checkWebservicewithResponceWitherrortagWithServicetag(r, code, tag);
            });
    }
}

void ExpencesDetailViewController::plusButtonClick() {
    auto screen = std::dynamic_pointer_cast<ExpensesViewController>(
        Utils::getViewControllerObjectFromStoryBoard(ExpensesViewController::kIdentifier));
    if (!screen) return;
    screen->setExpenseType(0);
    screen->setSelectScreenDetail(1);
    screen->setObjSeletedGroupParticipant(objSeletedGroupParticipant);
    auto navigation = std::make_shared<plat::ui::NavigationController>(screen);
    removeNavigationBarDefaultLine(navigation.get());
    presentViewControllerAnimatedCompletion(navigation, true);
}

void ExpencesDetailViewController::backButtonClickForHome() {
    plat::NotificationCenter::defaultCenter().removeObserver(observer_);
    observer_ = 0;
    seletedExpenseBO.reset();
    if (screenExpense == 1) {
        dismissViewControllerAnimatedCompletion(true);
    } else if (screenExpense == 0) {
        if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    }
}

// --- the list

std::shared_ptr<ExpensesBO> ExpencesDetailViewController::expenseAt(const plat::ui::IndexPath& indexPath) const {
    if (!objSeletedGroupParticipant) return nullptr;
    const int64_t section = indexPath.section - (confirmShown() ? 1 : 0);
    const auto& sections = objSeletedGroupParticipant->arrExpenses;
    if (section < 0 || section >= static_cast<int64_t>(sections.size())) return nullptr;
    const auto& list = sections[static_cast<size_t>(section)].second;
    if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(list.size())) return nullptr;
    return list[static_cast<size_t>(indexPath.row)];
}

int64_t ExpencesDetailViewController::numberOfSectionsInTableView(plat::ui::TableView&) {
    const auto count = objSeletedGroupParticipant ? static_cast<int64_t>(objSeletedGroupParticipant->arrExpenses.size()) : 0;
    return confirmShown() ? count + 1 : count;
}

int64_t ExpencesDetailViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    if (confirmShown() && section == 0) return 1;
    const int64_t index = section - (confirmShown() ? 1 : 0);
    const auto& sections = objSeletedGroupParticipant->arrExpenses;
    if (index < 0 || index >= static_cast<int64_t>(sections.size())) return 0;
    return static_cast<int64_t>(sections[static_cast<size_t>(index)].second.size());
}

double ExpencesDetailViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) {
    return 45;
}

std::optional<std::string> ExpencesDetailViewController::tableViewTitleForHeaderInSection(plat::ui::TableView&,
                                                                                        int64_t section) {
    if (confirmShown() && section == 0) return L("CONFIRM_SECTION_HEADER_TEXT");
    const int64_t index = section - (confirmShown() ? 1 : 0);
    const auto& sections = objSeletedGroupParticipant->arrExpenses;
    if (index < 0 || index >= static_cast<int64_t>(sections.size())) return std::nullopt;
    return sections[static_cast<size_t>(index)].first;
}

std::shared_ptr<plat::ui::TableViewCell> ExpencesDetailViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView&, const plat::ui::IndexPath& indexPath) {
    const auto width = static_cast<float>(tblExpencesList->frame.size.width);
    if (confirmShown() && indexPath.section == 0) {
        auto cell = std::make_shared<ExpencesConfirmTableCell>(plat::ui::TableViewCellStyle::Default, "tableCellIndifier23",
                                                               width, 45.0f);
        // An administrator looking at another member's expenses switches for that member, so
        // the row names them rather than speak as the viewer.
        const auto& member = objSeletedGroupParticipant;
        if (member && !member->isLoginUser)
            cell->lblExpencesName->setText(namingMember("MEMBER_DONE_ADDING_EXPENSES_TEXT", member->strGroupUserDisplayName));
        switchDone = cell->switchDone;
        switchDone->accessibilityIdentifier = "doneSwitch";
        switchDone->on = objSeletedGroupParticipant->isSettled;
        switchDone->enabled = isSettlementDone;
        std::weak_ptr<ViewController> weak = shared_from_this();
        switchDone->addTargetActionForControlEvents(this, [weak](plat::ui::Control& sender) {
            if (auto s = std::dynamic_pointer_cast<ExpencesDetailViewController>(weak.lock()))
                s->switchValueChange(static_cast<plat::ui::Switch&>(sender).on);
        }, plat::ui::ControlEvents::ValueChanged);
        return cell;
    }
    auto cell = std::make_shared<ExpencesDetailTableCell>(plat::ui::TableViewCellStyle::Default, "tableCellIndifier", width, 45.0f);
    cell->accessoryType = plat::ui::TableViewCellAccessoryType::DisclosureIndicator;
    if (auto expense = expenseAt(indexPath)) {
        Decimal share = Decimal::fromString(expense->strExpencesAmount);
        if (share.isNaN()) share = Decimal();
        cell->lblExpencesName->setText(expense->strExpenseName);
        cell->lblPrice->setText("Kr " + Utils::convertCurrencyToLocale(share));
        cell->lblTotalPrice->setText(expense->strTotalAmountByOther);
    }
    return cell;
}

void ExpencesDetailViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table,
                                                                    const plat::ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    if (confirmShown() && indexPath.section == 0) return;
    if (!isSettlementDone && !viewerMayAct()) return;
    auto expense = expenseAt(indexPath);
    auto screen = std::dynamic_pointer_cast<ExpensesViewController>(
        Utils::getViewControllerObjectFromStoryBoard(ExpensesViewController::kIdentifier));
    if (!expense || !screen) return;
    screen->setExpenseType(1);
    screen->setSelectScreenDetail(1);
    screen->setObjSeletedExpenses(expense);
    screen->setObjSeletedGroupParticipant(objSeletedGroupParticipant);
    if (auto* nav = navigationController()) nav->pushViewControllerAnimated(screen, true);
}

bool ExpencesDetailViewController::tableViewCanEditRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath& indexPath) {
    const auto& p = objSeletedGroupParticipant;
    // Expense rows only: the first table section is never deletable.
    if (!isSettlementDone || !p || indexPath.section == 0) return false;
    if (p->isSettled || iSAdmin) return iSAdmin;
    if (!p->isLoginUser) return false;
    auto expense = expenseAt(indexPath);
    auto group = GroupBO::groupShardInstance();
    auto payer = expense && group ? group->getParticpantByParticipantId(expense->strSplitBillParticipantId) : nullptr;
    return payer && payer->isLoginUser;
}

void ExpencesDetailViewController::tableViewCommitEditingStyleForRowAtIndexPath(plat::ui::TableView& table,
                                                                               plat::ui::TableViewCellEditingStyle style,
                                                                               const plat::ui::IndexPath& indexPath) {
    if (style != plat::ui::TableViewCellEditingStyle::Delete || !tableViewCanEditRowAtIndexPath(table, indexPath)) return;
    seletedExpenseBO = expenseAt(indexPath);
    if (!seletedExpenseBO) return;
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        L("DELETE_EXPENSE_CONFIRMATION_HEADING_TEXT"), L("DELETE_EXPENSE_CONFIRMATION_TEXT"), this,
        L("CANCEL_BUTTON_TEXT"), {L("DELETE_BUTTON_TEXT")});
    alert->tag = kDeleteAlertTag;
    AppDelegate::sharedDelegate().setSharedAlertView(alert);
    alert->show();
}

}  // namespace tovan
