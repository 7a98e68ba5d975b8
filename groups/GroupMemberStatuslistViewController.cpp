#include "groups/GroupMemberStatuslistViewController.h"

#include "core/Localized.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
#include "groups/detail/GroupViews.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

constexpr double kRowHeight = 71.96;

std::vector<std::shared_ptr<GroupParticipantBO>> members() {
    auto group = GroupBO::groupShardInstance();
    return group && group->arrGroupParticipant ? *group->arrGroupParticipant
                                               : std::vector<std::shared_ptr<GroupParticipantBO>>{};
}

}  // namespace

GroupStausPayMentListTableViewCell::GroupStausPayMentListTableViewCell(plat::ui::TableViewCellStyle style,
                                                                       const std::string& reuseIdentifier, float width,
                                                                       float height)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    const double r = AppDelegate::sharedDelegate().ratioHeight, w = width, h = height, side = 50 * r;
    userImage = std::make_shared<LazypicView>(Rect{15, (h - side) / 2, side, side});
    userImage->layer.cornerRadius = side / 2;
    userImage->layer.masksToBounds = true;
    userImage->backgroundColor = Color::rgb255(219, 219, 219);
    addSubview(userImage);
    lblUserName = std::make_shared<plat::ui::Label>(Rect{side + 25, 0, w - side - 95, h});
    lblUserName->textColor = Color::rgb255(88, 89, 91);
    lblUserName->font = Font::fontWithNameSize("FedraSansStd-Medium", 20);
    lblUserName->numberOfLines = 0;
    lblUserName->setText(L("YOU_TEXT"));
    addSubview(lblUserName);
    btnStatus = std::make_shared<plat::ui::Button>(Rect{w - 50, (h - 40) / 2, 40, 40});
    btnStatus->setImageForState(plat::Image::imageNamed("checked_orange"), plat::ui::ControlState::Selected);
    btnStatus->setImageForState(plat::Image::imageNamed("unchecked"), plat::ui::ControlState::Normal);
    btnStatus->userInteractionEnabled = false;
    addSubview(btnStatus);
}

void GroupMemberStatuslistViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("WHO_PAID_TEXT"), false, false);
    if (auto group = GroupBO::groupShardInstance()) objAdmingroup = group->getAdminUser();
    customBackButton(L("BACK_BUTTON_TITLE"));
    const auto bounds = plat::ui::Screen::mainScreen().bounds;
    tblListOfMember = std::make_shared<plat::ui::TableView>(Rect{0, 0, bounds.size.width, bounds.size.height - 64});
    tblListOfMember->accessibilityIdentifier = "whoPaidList";
    tblListOfMember->dataSource = this;
    tblListOfMember->delegate = this;
    tblListOfMember->setTableFooterView(std::make_shared<plat::ui::View>(Rect{}));
    tblListOfMember->backgroundColor = Color::rgb255(249, 249, 249);
    view()->addSubview(tblListOfMember);
    callWebserviceForGetGroupStaus();
}

void GroupMemberStatuslistViewController::callWebserviceForGetGroupStaus() {
    if (tblListOfMember) tblListOfMember->reloadData();
}

void GroupMemberStatuslistViewController::backButtonClickForHome() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

int64_t GroupMemberStatuslistViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(members().size());
}

double GroupMemberStatuslistViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&,
                                                                             const plat::ui::IndexPath&) {
    return AppDelegate::sharedDelegate().ratioHeight * kRowHeight;
}

std::shared_ptr<plat::ui::TableViewCell> GroupMemberStatuslistViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& table, const plat::ui::IndexPath& indexPath) {
    const double r = AppDelegate::sharedDelegate().ratioHeight;
    auto cell = std::dynamic_pointer_cast<GroupStausPayMentListTableViewCell>(
        table.dequeueReusableCellWithIdentifier("tableCellIndifier"));
    if (!cell)
        cell = std::make_shared<GroupStausPayMentListTableViewCell>(plat::ui::TableViewCellStyle::Default,
                                                                    "tableCellIndifier",
                                                                    static_cast<float>(table.frame.size.width),
                                                                    static_cast<float>(r * kRowHeight));
    const auto list = members();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(list.size())) return cell;
    const auto& p = list[static_cast<size_t>(indexPath.row)];
    cell->lblUserName->setText(p->strGroupUserDisplayName);
    cell->lblUserName->font = Font::fontWithNameSize("FedraSansStd-Medium", 11 * r);
    if (plat::loose::integerValue(p->strImageId) != 0)
        cell->userImage->getImagefromCacheWithP2bUserorNot(p->strImageId + "/Userimage", 1);
    else
        detail::showImageNamed(*cell->userImage, "tovan_contact");
    cell->backgroundColor = Color::whiteColor();
    cell->btnStatus->selected = p->isSeleted;
    return cell;
}

void GroupMemberStatuslistViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table,
                                                                           const plat::ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
    // Only the logged-in admin picks the payer.
    if (!objAdmingroup || !objAdmingroup->isAdmin || !objAdmingroup->isLoginUser) return;
    const auto list = members();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(list.size())) return;
    const auto& picked = list[static_cast<size_t>(indexPath.row)];
    if (picked->isSettled) {
        AppDelegate::sharedDelegate().customAlertMessageButton(
            L("ALERT_WORD_TEXT"), picked->strGroupUserName + " " + L("ALREADY_MARKED_AS_IAM_DONE_TEXT"),
            L("OK_BUTTON_TEXT"));
        return;
    }
    for (const auto& p : list) p->isSeleted = false;
    picked->isSeleted = true;
    table.reloadData();
    // Notifications carry JSON here: the payer goes as its participant id, which the expense
    // screen finds among the current group's participants.
    plat::NotificationCenter::defaultCenter().post("whopaidThisKey", nullptr,
                                                   plat::Json{{"selectParticipant", picked->strParticipantId}});
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace tovan
