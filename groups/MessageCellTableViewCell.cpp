/*
 * Lays out a chat message as a speech bubble whose labels are children of the bubble picture, so
 * their frames count from the bubble's corner. The constructor only builds the views with
 * provisional frames. changeFrameOfEachCellToFitWithMessageWithWidthOftableView then measures the
 * text and places everything by who sent it. bubbleHeightForText gives the height on its own,
 * without a cell, and the layout uses the same function.
 */
#include "groups/MessageCellTableViewCell.h"

#include "groups/GroupChatBO.h"
#include "groups/detail/GroupViews.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

std::shared_ptr<plat::ui::Label> bubbleLabel(Rect frame, const char* font, double size, plat::ui::TextAlignment alignment) {
    auto label = std::make_shared<plat::ui::Label>(frame);
    label->font = Font::fontWithNameSize(font, size);
    label->textAlignment = alignment;
    label->textColor = Color::blackColor();
    label->backgroundColor = Color::clearColor();
    return label;
}

}  // namespace

// The two size arguments are ignored, and the frames set here hold only until the first layout
// call. Zero lines on the sender and message labels means no line limit, so long texts wrap.
MessageCellTableViewCell::MessageCellTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                                   float, float)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    imageChatbackground = std::make_shared<plat::ui::ImageView>(Rect{0, 5, 100, 50});
    imageChatbackground->userInteractionEnabled = true;
    addSubview(imageChatbackground);
    lblSender = bubbleLabel({0, 5, 100, 30}, "FedraSansAltPro-Book", 12, plat::ui::TextAlignment::Left);
    lblMessage = bubbleLabel({0, 40, 100, 30}, "FedraSansStd-Light", 14, plat::ui::TextAlignment::Left);
    lblTime = bubbleLabel({0, 0, 120, 30}, "FedraSansAltPro-Book", 12, plat::ui::TextAlignment::Right);
    lblSender->numberOfLines = 0;
    lblMessage->numberOfLines = 0;
    lblTime->numberOfLines = 1;
    imageChatbackground->addSubview(lblSender);
    imageChatbackground->addSubview(lblMessage);
    imageChatbackground->addSubview(lblTime);
}

// The measure takes the font at size 15 although the label draws at 14, which leaves a little
// slack. A measured height of 36 gives 36 + 51 = 87.
double MessageCellTableViewCell::bubbleHeightForText(const std::string& text) {
    const float b = static_cast<float>(
        Utils::getSizeOftheStringWithFontWithSize(text, Font::fontWithNameSize("FedraSansStd-Light", 15), {kTextWidth, 10000})
            .height);
    return b < 15 ? 76 : static_cast<double>(b + 51);
}

// Sets frames, colours and the picture but not the labels' texts. A sender type other than 1 or 2
// leaves the cell as it was.
void MessageCellTableViewCell::changeFrameOfEachCellToFitWithMessageWithWidthOftableView(const GroupChatBO& message,
                                                                                       float) {
    const double b = Utils::getSizeOftheStringWithFontWithSize(message.strMessagedetail,
                                                              Font::fontWithNameSize("FedraSansStd-Light", 15),
                                                              {kTextWidth, 10000})
                         .height;
    const double bubble = bubbleHeightForText(message.strMessagedetail);
    if (message.senderMessageType == 2) {
        detail::showImageNamed(*imageChatbackground, "chat_combined");
        imageChatbackground->frame = {12, 2, kBubbleWidth, bubble};
        lblSender->frame = {18, 3, 240, 30};
        // The text starts at 38 and gets 5 spare points: a height of 36 ends at 79, 8 points above
        // the end of an 87-point bubble.
        lblMessage->frame = {18, 38, kTextWidth, b + 5};
        lblTime->frame = {213, 3, 40, 32};
        for (auto* label : {lblSender.get(), lblMessage.get(), lblTime.get()}) label->textColor = Color::darkGrayColor();
        // Clears the teal ground that a reused cell may still have from an own message.
        imageChatbackground->backgroundColor = std::nullopt;
    } else if (message.senderMessageType == 1) {
        // The own bubble ends 11 points from the window's right edge, whatever the table's width.
        const double window = plat::ui::Screen::mainScreen().bounds.size.width;
        detail::showImageNamed(*imageChatbackground, "chat_combined_send");
        // 274 is the bubble's 263 plus the 11-point margin: a 320-point window puts it at 46 to
        // 309.
        imageChatbackground->frame = {window - 274, 2, kBubbleWidth, bubble};
        lblSender->frame = {8, 3, 168, 30};
        lblMessage->frame = {8, 38, 240, b + 5};
        lblTime->frame = {203, 3, 40, 32};
        for (auto* label : {lblSender.get(), lblMessage.get(), lblTime.get()}) label->textColor = Color::whiteColor();
        // The white texts need the own bubble's teal ground also where its picture is missing.
        imageChatbackground->backgroundColor = Color::rgb255(0, 114, 115);
        imageChatbackground->layer.cornerRadius = 8;
        // Without a bitmap the picture and its name are dropped, so the rounded teal ground alone
        // forms the bubble.
        if (!imageChatbackground->image || !imageChatbackground->image->hasBitmap()) {
            imageChatbackground->image = nullptr;
            imageChatbackground->imageName.clear();
        }
    }
}

}  // namespace tovan
