/*
 * Draws one group row and refills it as the table reuses the cell. The constructor creates the
 * views, awakeFromNib gives them fonts and colours, and updateGroupImageFrame places photo, circle
 * and ring scaled by the app's ratioHeight. updateGroupInfo repeats that placement for each group
 * and then sets ring, photo and badge. Because a reused cell still carries the previous group's
 * state, its branches set both the shown and the hidden case.
 */
#include "groups/GroupTableViewCell.h"

#include <numbers>

#include "groups/GroupInfoBase.h"
#include "groups/detail/GroupViews.h"
#include "platform/base/LooseValue.h"
#include "platform/ui/Font.h"
#include "shell/AppDelegate.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {
// Height before scaling. The table's height callback multiplies its own kRowHeight by the same
// ratio; photo and ring are centred in the row only while the two constants agree.
constexpr double kRowHeight = 71.96;
const Color kRingColor = Color::rgb255(224, 84, 13, 0.7);
const Color kOuterBorder = Color::rgb255(240, 189, 155, 0.6);
const Color kSettledBorder = Color::rgb255(0, 114, 114);
}  // namespace

GroupTableViewCell::GroupTableViewCell(const std::string& reuseIdentifier)
    : plat::ui::TableViewCell(plat::ui::TableViewCellStyle::Default, reuseIdentifier) {
    imgOuterCircle = std::make_shared<plat::ui::View>();
    groupImage = std::make_shared<LazypicView>();
    groupName = std::make_shared<plat::ui::Label>(Rect{85, 10, 200, 24});
    groupSettlementMessage = std::make_shared<plat::ui::Label>(Rect{85, 36, 200, 18});
    unreadCountView = std::make_shared<plat::ui::View>(Rect{290, 24, 24, 24});
    lblUnreadCount = std::make_shared<plat::ui::Label>(Rect{0, 0, 24, 24});
    lblUnreadCount->textAlignment = plat::ui::TextAlignment::Center;
    unreadCountView->addSubview(lblUnreadCount);
    assesoryArrowImage = std::make_shared<plat::ui::ImageView>(Rect{296, 28, 10, 16});
    detail::showImageNamed(*assesoryArrowImage, "arrow_right");
    // Order matters: the outer circle goes in first so that it lies beneath the photo and shows
    // only as a rim.
    for (const auto& v : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             imgOuterCircle, groupImage, groupName, groupSettlementMessage, unreadCountView, assesoryArrowImage})
        contentView->addSubview(v);
    // Has to come last, since it dereferences the views created above.
    awakeFromNib();
}

void GroupTableViewCell::awakeFromNib() {
    dotCashapelayer = Ring{};
    dotCashapelayer.strokeColor = kRingColor;
    updateGroupImageFrame();
    // Replaces the white just set by updateGroupImageFrame; the first updateGroupInfo makes the
    // circle white again.
    imgOuterCircle->backgroundColor = Color::clearColor();
    groupName->font = Font::fontWithNameSize("FedraSansStd-Medium", 18);
    groupName->textColor = Color::blackColor();
    groupSettlementMessage->font = Font::fontWithNameSize("FedraSansAltPro-Book", 12);
    groupSettlementMessage->textColor = Color::rgb255(88, 89, 91);
    lblUnreadCount->font = Font::fontWithNameSize("FedraSansStd-Medium", 14);
    lblUnreadCount->textColor = Color::whiteColor();
    unreadCountView->backgroundColor = Color::rgb255(224, 84, 13);
    unreadCountView->layer.cornerRadius = unreadCountView->frame.size.height / 2;
    unreadCountView->layer.masksToBounds = true;
}

void GroupTableViewCell::updateGroupImageFrame() {
    const double r = AppDelegate::sharedDelegate().ratioHeight;
    heightImage = r * 48;
    const double rowHeight = r * kRowHeight;
    // At ratio 1 the photo is 48 wide with its top at (71.96 - 48) / 2 = 11.98, and the 52 wide
    // circle starts at 15.5, leaving a rim of 2 all round. The leading 17.5 does not scale.
    groupImage->frame = {kPhotoLeading, (rowHeight - heightImage) / 2, heightImage, heightImage};
    groupImage->layer.cornerRadius = heightImage / 2;
    groupImage->layer.masksToBounds = true;
    const double outer = r * 52;
    imgOuterCircle->frame = {kPhotoLeading - (outer - heightImage) / 2, (rowHeight - outer) / 2, outer, outer};
    imgOuterCircle->layer.cornerRadius = outer / 2;
    imgOuterCircle->backgroundColor = Color::whiteColor();
    imgOuterCircle->layer.borderWidth = 2;
    imgOuterCircle->layer.borderColor = kOuterBorder;
    // An empty ring until a row is filled.
    dotCashapelayer.centerX = heightImage / 2 + kPhotoLeading;
    // The ring shares the photo's centre: at ratio 1 that is (41.5, 35.98), with radius 26.
    dotCashapelayer.centerY = (rowHeight - heightImage) / 2 + heightImage / 2;
    dotCashapelayer.radius = heightImage / 2 + 2;
    dotCashapelayer.startAngle = dotCashapelayer.endAngle = std::numbers::pi / 2;
    dotCashapelayer.hidden = true;
}

void GroupTableViewCell::updateGroupInfo(const GroupInfoBase& group) {
    // Must run before the rest, because it hides the ring and resets the border that the
    // settlement branch below decides.
    updateGroupImageFrame();
    groupName->setText(group.strGroupName);
    groupSettlementMessage->setText(group.strgroupSettleMent);
    // An id of "0" counts as no photo, like an empty one.
    if (!group.strPhotoId.empty() && plat::loose::integerValue(group.strPhotoId) != 0) {
        groupImage->getImagefromCacheWithP2bUserorNot(group.strPhotoId, 3);
    } else {
        detail::showImageNamed(*groupImage, "Default_Group");
    }
    if (group.isSettlement) {
        dotCashapelayer.hidden = true;
        imgOuterCircle->layer.borderColor = kSettledBorder;
    } else {
        dotCashapelayer.hidden = false;
        dotCashapelayer.startAngle = std::numbers::pi / 2;
        // With angleForCircle at π/2 the arc runs from π/2 to π, a quarter circle from the bottom
        // up to the left side.
        dotCashapelayer.endAngle = std::numbers::pi / 2 + group.angleForCircle;
        dotCashapelayer.clockwise = true;
        dotCashapelayer.strokeColor = kRingColor;
        imgOuterCircle->layer.borderColor = kOuterBorder;
    }
    lblUnreadCount->setText("");
    // Badge and arrow occupy the same spot at the right edge, so exactly one of them is visible.
    if (group.totalUnreadMessage != 0) {
        unreadCountView->hidden = false;
        lblUnreadCount->setText(std::to_string(group.totalUnreadMessage));
        assesoryArrowImage->hidden = true;
    } else {
        unreadCountView->hidden = true;
        assesoryArrowImage->hidden = false;
    }
}

}  // namespace tovan
