#pragma once
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

class GroupChatBO;

// One chat message of a group as a speech bubble: the user's own on the right, the others'
// on the left; only the bubble's height follows the text.
class MessageCellTableViewCell : public plat::ui::TableViewCell {
public:
    static constexpr double kBubbleWidth = 263;
    static constexpr double kTextWidth = 230;

    MessageCellTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width = 0,
                             float height = 0);

    std::shared_ptr<plat::ui::ImageView> imageChatbackground;
    std::shared_ptr<plat::ui::Label> lblSender;
    std::shared_ptr<plat::ui::Label> lblMessage;
    std::shared_ptr<plat::ui::Label> lblTime;

    // The bubble's height for a text: 76 under one line, else the text's height plus 51.
    static double bubbleHeightForText(const std::string& text);
    void changeFrameOfEachCellToFitWithMessageWithWidthOftableView(const GroupChatBO& message, float width = 0);
};

}  // namespace tovan
