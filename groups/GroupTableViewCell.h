#pragma once
#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "ui/LazypicView.h"

namespace tovan {

class GroupInfoBase;

// One row of the groups tab: the group's photo inside a progress ring, its name, the line of
// who has added expenses, and the unread badge or the arrow.
class GroupTableViewCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "GroupTableViewCell";
    static constexpr double kPhotoLeading = 17.5;

    // The progress ring as the row draws it: an arc around the photo, from the bottom clockwise.
    struct Ring {
        double centerX = 0;
        double centerY = 0;
        double radius = 0;
        double startAngle = 0;  // radians; π/2 is the bottom
        double endAngle = 0;
        bool clockwise = true;
        bool hidden = true;
        plat::ui::Color strokeColor;
        double lineWidth = 1.9;
    };

    explicit GroupTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);

    std::shared_ptr<LazypicView> groupImage;
    std::shared_ptr<plat::ui::Label> groupName;
    std::shared_ptr<plat::ui::Label> groupSettlementMessage;
    std::shared_ptr<plat::ui::Label> lblUnreadCount;
    std::shared_ptr<plat::ui::View> unreadCountView;
    std::shared_ptr<plat::ui::ImageView> assesoryArrowImage;
    std::shared_ptr<plat::ui::View> imgOuterCircle;
    Ring dotCashapelayer;
    double heightImage = 48;

    void awakeFromNib();
    void updateGroupImageFrame();
    void updateGroupInfo(const GroupInfoBase& group);
};

}  // namespace tovan
