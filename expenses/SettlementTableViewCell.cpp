/*
 * Draws one settlement row as two layers: a back view with the send and request buttons, and a
 * front view with the discs, texts and gestures that covers it. The cell does not move its front
 * view itself. It posts taps, swipes and first touches as notifications, and the list that holds
 * it answers by sliding viewFrontView and calling showDrawerButton. Since cells are recycled, the
 * list must call addOrRemoveGesture at each display to match swipes and placeholders to the row.
 */
#include "expenses/SettlementTableViewCell.h"

#include "core/Localized.h"
#include "expenses/SplitSettlementBO.h"
#include "groups/detail/GroupViews.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "shell/AppDelegate.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

SettlementTableViewCell::SettlementTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                                 float width, float height)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    const double w = width, h = height;
    viewBackView = std::make_shared<plat::ui::View>(Rect{0, 0, w, h});
    viewBackView->backgroundColor = Color::clearColor();
    contentView->addSubview(viewBackView);
    // Send sits at the left edge and request at the right, so moving the front view by
    // kButtonWidth to one side uncovers exactly one of them.
    btnSend = makeButton(Rect{0, 0, kButtonWidth, h}, Color::rgb255(0, 114, 114), L("SEND_TEXT"), "send");
    btnRequest = makeButton(Rect{w - kButtonWidth, 0, kButtonWidth, h}, Color::rgb255(232, 106, 10), L("REQUEST_TEXT"),
                            "requestbtn");

    // Added after the back view and therefore drawn above it, which hides the buttons while the
    // row is closed.
    viewFrontView = std::make_shared<plat::ui::View>(Rect{0, 0, w, h});
    viewFrontView->backgroundColor = Color::whiteColor();
    contentView->addSubview(viewFrontView);
    // The discs grow with the screen ratio and stay centred in height: at ratio 1 and height 95
    // the side is 50 and discY is 22.5.
    const double side = 50 * AppDelegate::sharedDelegate().ratioWidth;
    const double discY = (h - side) / 2;
    imgUserFrom = std::make_shared<LazypicView>(Rect{15, discY, side, side});
    imgUserTo = std::make_shared<LazypicView>(Rect{w - 15 - side, discY, side, side});
    for (const auto& disc : {imgUserFrom, imgUserTo}) {
        disc->layer.cornerRadius = side / 2;
        disc->layer.masksToBounds = true;
        disc->backgroundColor = Color::rgb255(219, 219, 219);
        viewFrontView->addSubview(disc);
    }
    const Font initials{"FedraSansStd-Medium", 17};
    // Each label has the frame of its disc and is added after it, so the placeholder text lies on
    // top of the disc.
    lblFrom = CreatAlableWithFrame(imgUserFrom->frame, "", plat::ui::TextAlignment::Center, Color::whiteColor(), initials);
    lblTo = CreatAlableWithFrame(imgUserTo->frame, "", plat::ui::TextAlignment::Center, Color::whiteColor(), initials);
    // The texts get what is left between the discs, with a gap of 8 on each side: at ratio 1 and
    // width 320, left is 73 and middle is 174.
    const double left = 15 + side + 8, middle = w - 2 * left;
    const Color grey = Color::rgb255(88, 89, 91);
    lblOwe = CreatAlableWithFrame(Rect{left, 8, middle, 34}, "", plat::ui::TextAlignment::Center, grey,
                                  Font{"FedraSansAltPro-Book", 14});
    lblOwe->numberOfLines = 0;
    lblPrice = CreatAlableWithFrame(Rect{left, 42, middle, 26}, "", plat::ui::TextAlignment::Center, grey,
                                    Font{"FedraSansStd-Medium", 20});
    lblSwipetosettle = CreatAlableWithFrame(Rect{left, 68, middle, 20}, "", plat::ui::TextAlignment::Center, grey,
                                            Font{"FedraSansAltPro-Book", 12});
    // The hint runs longer in some languages than the room between the two discs.
    lblSwipetosettle->adjustsFontSizeToFitWidth = true;
    lblSwipetosettle->minimumScaleFactor = 0.75;

    // The tap is set once for the life of the cell; addOrRemoveGesture leaves it in place and
    // swaps only the swipes.
    auto tap = std::make_shared<plat::ui::TapGestureRecognizer>(
        [this](plat::ui::GestureRecognizer& recognizer) { postNotification(recognizer); });
    viewFrontView->addGestureRecognizer(tap);
}

SettlementTableViewCell::~SettlementTableViewCell() {
    // The recognizers call back through a bare pointer to this cell, while the front view is
    // shared and can outlive it, for instance in a slide animation. Removing them ends those
    // calls. The loop uses a copy, as each removal changes the view's list.
    const auto recognizers = viewFrontView->gestureRecognizers();
    for (const auto& recognizer : recognizers) viewFrontView->removeGestureRecognizer(recognizer);
    imgUserFrom->image = nullptr;
    imgUserTo->image = nullptr;
}

std::shared_ptr<plat::ui::Label> SettlementTableViewCell::CreatAlableWithFrame(Rect frame, const std::string& title,
                                                                              plat::ui::TextAlignment alignment,
                                                                              Color color, Font font) {
    auto label = std::make_shared<plat::ui::Label>(frame);
    label->backgroundColor = Color::clearColor();
    label->setText(title);
    label->textAlignment = alignment;
    label->textColor = color;
    label->font = font;
    viewFrontView->addSubview(label);
    return label;
}

// Puts the button in the back view, which must therefore exist before the first call.
std::shared_ptr<plat::ui::Button> SettlementTableViewCell::makeButton(Rect frame, Color color, const std::string& title,
                                                                      const std::string& image) {
    auto button = plat::ui::Button::buttonWithType(plat::ui::ButtonType::Custom);
    button->frame = frame;
    button->backgroundColor = color;
    button->setTitleForState(title, plat::ui::ControlState::Normal);
    button->setTitleColorForState(Color::whiteColor(), plat::ui::ControlState::Normal);
    button->setImageNameForState(image, plat::ui::ControlState::Normal);
    button->exclusiveTouch = true;
    viewBackView->addSubview(button);
    return button;
}

// Adds the left swipe, which the list answers by moving the front view left, onto the request
// button.
void SettlementTableViewCell::addGesturetforSend() {
    auto swipe = std::make_shared<plat::ui::SwipeGestureRecognizer>(
        [this](plat::ui::GestureRecognizer& recognizer) { postNotification(recognizer); });
    swipe->direction = plat::ui::SwipeDirection::Left;
    viewFrontView->addGestureRecognizer(swipe);
}

// The mirror case: a right swipe, which leads to the send button.
void SettlementTableViewCell::addgestureForRequest() {
    auto swipe = std::make_shared<plat::ui::SwipeGestureRecognizer>(
        [this](plat::ui::GestureRecognizer& recognizer) { postNotification(recognizer); });
    swipe->direction = plat::ui::SwipeDirection::Right;
    viewFrontView->addGestureRecognizer(swipe);
}

// Removes the swipes of the previous display first, or a recycled cell would open both ways and
// collect more recognizers each time. A status other than 1 or 2 gets no swipe, so that row cannot
// be opened.
void SettlementTableViewCell::addOrRemoveGesture(const SplitSettlementBO& row) {
    const auto recognizers = viewFrontView->gestureRecognizers();
    for (const auto& recognizer : recognizers)
        if (!dynamic_cast<plat::ui::TapGestureRecognizer*>(recognizer.get()))
            viewFrontView->removeGestureRecognizer(recognizer);
    // The user receives (or requests for another): the row opens to the left, onto the
    // request button; the user pays: to the right, onto the send button.
    if (row.settleMentStatus == 1) addGesturetforSend();
    else if (row.settleMentStatus == 2) addgestureForRequest();

    // The drawer starts closed: its buttons are shown only by the opening that reveals them.
    showDrawerButton(0);

    // Both labels start hidden, since the last row may have shown them; only a side whose user id
    // reads as 0 gets its label back. The list uses the same test to decide which pictures to
    // load, so a disc shows either a picture or a text.
    lblFrom->hidden = true;
    lblTo->hidden = true;
    if (plat::loose::integerValue(row.strimgOwsUserId) == 0) showPlaceholder(*lblTo, *imgUserTo, row.strNoImageToName);
    if (plat::loose::integerValue(row.strimgBorrowerUserID) == 0)
        showPlaceholder(*lblFrom, *imgUserFrom, row.strNoImageFromName);
}

// A front view at x 0 hides both buttons, a positive x shows only send and a negative x only
// request. The covered button stays hidden even while the other is in use.
void SettlementTableViewCell::showDrawerButton(double frontX) {
    btnSend->hidden = frontX <= 0;
    btnRequest->hidden = frontX >= 0;
}

void SettlementTableViewCell::showPlaceholder(plat::ui::Label& label, LazypicView& disc, const std::string& text) {
    disc.image = nullptr;
    disc.imageName.clear();
    label.hidden = false;
    label.setText(text);
    const bool you = text == L("YOU_TEXT");
    // The user's own disc is a blue deep enough for its white text to read.
    label.backgroundColor = you ? Color::rgb255(41, 128, 185) : Color::rgb255(234, 234, 235);
    label.textColor = you ? Color::whiteColor() : Color::rgb255(94, 96, 98);
    // Half the width turns the square label into a circle that matches the disc below: a side of
    // 50 gives a radius of 25.
    label.layer.cornerRadius = disc.frame.size.width / 2;
    label.layer.masksToBounds = true;
}

void SettlementTableViewCell::postNotification(plat::ui::GestureRecognizer& recognizer) {
    plat::Notification note;
    note.name = kGestureNotification;
    note.object = static_cast<const plat::ui::TableViewCell*>(this);  // as the list holds it
    // Stores an owning pointer, so the recognizer stays alive as long as the notification does.
    note.objects[kGestureKey] = recognizer.shared_from_this();
    plat::NotificationCenter::defaultCenter().post(note);
}

// Runs for each touch that begins on the cell, whether a row is open or not; the list checks that
// itself. The text under the gesture key, in place of a recognizer, is what marks this as a
// request to close.
void SettlementTableViewCell::touchesBegan(const std::vector<plat::ui::Touch>& touches, const plat::ui::Event& event) {
    plat::ui::TableViewCell::touchesBegan(touches, event);
    plat::Notification note;
    note.name = kGestureNotification;
    note.object = static_cast<const plat::ui::TableViewCell*>(this);  // as the list holds it
    note.objects[kGestureKey] = std::string(kCloseRequest);
    plat::NotificationCenter::defaultCenter().post(note);
}

}  // namespace tovan
