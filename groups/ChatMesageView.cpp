/*
 * Shows a group's chat as a table with one section per day, above a compose bar that grows with
 * its text and moves with the keyboard. designSelfView() has to run first: it builds the views,
 * and the table pointer then serves as the sign that the panel is alive, which many methods check
 * before touching anything. The table reads its rows straight from the group object, so a change
 * to the chat shows only after a reload. Sending is a round trip: the click hands a message to the
 * delegate and locks Send, and messageSent() or messageNotSent() unlocks it.
 */
#include "groups/ChatMesageView.h"

#include <algorithm>

#include "core/Localized.h"
#include "groups/GroupBO.h"
#include "groups/GroupChatBO.h"
#include "groups/MessageCellTableViewCell.h"
#include "platform/base/Device.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::IndexPath;
using plat::ui::Rect;

namespace {
const Color kActiveTitle = Color::rgb255(71, 72, 73);
const Color kGreyTitle = Color::grayColor();
constexpr const char* kCellIdentifier = "tableCellIndifier";
}  // namespace

ChatMesageView::ChatMesageView(Rect frame) : plat::ui::View(frame) {}

ChatMesageView::~ChatMesageView() { removeMemory(); }

// Builds the table and the compose bar and wires this object in as their delegate. The frame must
// already have its final size, since the positions are computed from it once.
void ChatMesageView::designSelfView() {
    const double w = frame.size.width;
    const double h = frame.size.height;
    const double window = plat::ui::Screen::mainScreen().bounds.size.width;
    backgroundColor = Color::rgb255(249, 249, 249);
    isPaginationStart = false;
    objgroupBO = GroupBO::groupShardInstance();

    tblChatMesage = std::make_shared<plat::ui::TableView>(Rect{0, 0, w, h - kBarHeight});
    tblChatMesage->accessibilityIdentifier = "groupChat";
    tblChatMesage->separatorColor = Color::clearColor();
    tblChatMesage->setTableFooterView(std::make_shared<plat::ui::View>(Rect{}));
    tblChatMesage->backgroundColor = Color::whiteColor();
    tblChatMesage->dataSource = this;
    tblChatMesage->delegate = this;
    tapGesture = std::make_shared<plat::ui::TapGestureRecognizer>();
    // Lets a tap that puts the keyboard away still reach the table underneath.
    tapGesture->cancelsTouchesInView = false;
    // The gesture and button handlers capture this weak pointer, so a handler that runs after the
    // panel is gone does nothing.
    plat::ui::Weak<ChatMesageView> weak(this);
    tapGesture->addTargetAction(this, [weak](plat::ui::GestureRecognizer&) {
        if (auto* self = weak.get()) self->tapGestureClcik();
    });
    tblChatMesage->addGestureRecognizer(tapGesture);
    addSubview(tblChatMesage);

    viewMessage = std::make_shared<plat::ui::View>(Rect{0, h - kBarHeight, w, kBarHeight});
    viewMessage->backgroundColor = Color::rgb255(242, 242, 242);
    auto hairline = std::make_shared<plat::ui::View>(Rect{0, 0.5, w, 0.5});
    hairline->backgroundColor = Color::rgb255(186, 186, 186);
    viewMessage->addSubview(hairline);

    // The width comes from the screen, not from this view. On a screen 320 wide the box runs from
    // 10 to 260, just where the 60-wide Send button starts if the panel fills the width.
    textViwMessage = std::make_shared<plat::ui::TextView>(Rect{10, 7.5, window - 70, 30});
    textViwMessage->accessibilityIdentifier = "groupMessage";
    textViwMessage->backgroundColor = Color::whiteColor();
    textViwMessage->layer.cornerRadius = 3;
    textViwMessage->layer.borderWidth = 1;
    textViwMessage->layer.borderColor = Color::rgb255(200, 200, 200);
    textViwMessage->font = Font::fontWithNameSize("FedraSansStd-Light", 15);
    textViwMessage->textAlignment = plat::ui::TextAlignment::Center;
    textViwMessage->delegate = this;
    lblPlaceholder = std::make_shared<plat::ui::Label>(textViwMessage->bounds());
    lblPlaceholder->setText(L("ADD_MESSAGE_TEXT"));
    lblPlaceholder->textColor = Color::rgb255(101, 102, 105);
    lblPlaceholder->textAlignment = plat::ui::TextAlignment::Center;
    // The label lies over the text box; without this it would take the tap meant to start editing.
    lblPlaceholder->userInteractionEnabled = false;
    textViwMessage->addSubview(lblPlaceholder);
    viewMessage->addSubview(textViwMessage);

    btnSendMessage = std::make_shared<plat::ui::Button>(Rect{w - 60, 0, 60, kBarHeight});
    btnSendMessage->accessibilityIdentifier = "sendGroupMessage";
    btnSendMessage->setTitleForState(L("SEND_TEXT"), plat::ui::ControlState::Normal);
    btnSendMessage->titleLabel->font = Font::fontWithNameSize("FedraSansStd-Medium", 15);
    btnSendMessage->backgroundColor = Color::clearColor();
    btnSendMessage->exclusiveTouch = true;
    btnSendMessage->addTargetActionForControlEvents(
        this, [weak](plat::ui::Control&) {
            if (auto* self = weak.get()) self->btnMessageClick();
        },
        plat::ui::ControlEvents::TouchUpInside);
    setSendEnabled(false);
    viewMessage->addSubview(btnSendMessage);
    addSubview(viewMessage);
}

// Changes state and colour together, so the title always shows whether Send can be pressed.
void ChatMesageView::setSendEnabled(bool enabled) {
    btnSendMessage->enabled = enabled;
    btnSendMessage->setTitleColorForState(enabled ? kActiveTitle : kGreyTitle, plat::ui::ControlState::Normal);
}

// --- the list

int64_t ChatMesageView::numberOfSectionsInTableView(plat::ui::TableView&) {
    // Each entry of the chat list pairs a day key with that day's messages, so the entries are the
    // sections. No group or no list gives an empty table.
    return objgroupBO && objgroupBO->arrChatMessageList ? static_cast<int64_t>(objgroupBO->arrChatMessageList->size()) : 0;
}

int64_t ChatMesageView::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    if (!objgroupBO || !objgroupBO->arrChatMessageList || section < 0 ||
        section >= static_cast<int64_t>(objgroupBO->arrChatMessageList->size()))
        return 0;
    return static_cast<int64_t>((*objgroupBO->arrChatMessageList)[static_cast<size_t>(section)].second.size());
}

// Returns null for a path outside the current list, which can happen when the table has not yet
// been reloaded. The pointer is borrowed from the list and must not be kept once the chat changes.
const GroupChatBO* ChatMesageView::messageAt(const IndexPath& indexPath) const {
    if (!objgroupBO || !objgroupBO->arrChatMessageList) return nullptr;
    const auto& days = *objgroupBO->arrChatMessageList;
    if (indexPath.section < 0 || indexPath.section >= static_cast<int64_t>(days.size())) return nullptr;
    const auto& rows = days[static_cast<size_t>(indexPath.section)].second;
    if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(rows.size())) return nullptr;
    return rows[static_cast<size_t>(indexPath.row)].get();
}

// Measures the text at the width the cell gives it, so that the wrapping counts. A measured height
// of 14 gives a row of 85, and one of 40 gives 100.
double ChatMesageView::rowHeightForText(const std::string& text) {
    const double a = Utils::getSizeOftheStringWithFontWithSize(text, Font::fontWithNameSize("FedraSansAltPro-Book", 15),
                                                               {MessageCellTableViewCell::kTextWidth, 10000})
                         .height;
    return a < 15 ? 85 : a + 60;
}

std::string ChatMesageView::headerTextForDay(const std::string& dayKey) {
    return Utils::relativeDateStringForDateWithdateForatterToconvert(dayKey, "yyyy-MM-dd", "dd.MM.yyyy");
}

double ChatMesageView::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const IndexPath& indexPath) {
    const GroupChatBO* message = messageAt(indexPath);
    // A missing message is measured as empty text, so the table still gets a usable height.
    return rowHeightForText(message ? message->strMessagedetail : std::string());
}

double ChatMesageView::tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) { return kHeaderHeight; }

std::shared_ptr<plat::ui::View> ChatMesageView::tableViewViewForHeaderInSection(plat::ui::TableView& table,
                                                                               int64_t section) {
    const double width = table.frame.size.width;
    auto header = std::make_shared<plat::ui::View>(Rect{0, 0, width, kHeaderHeight});
    header->backgroundColor = Color::rgb255(255, 255, 255, 0.8);
    if (!objgroupBO || !objgroupBO->arrChatMessageList || section < 0 ||
        section >= static_cast<int64_t>(objgroupBO->arrChatMessageList->size()))
        return header;
    const std::string text = headerTextForDay((*objgroupBO->arrChatMessageList)[static_cast<size_t>(section)].first);
    const Font font = Font::fontWithNameSize("FedraSansStd-Light", 12);
    const double t = Utils::getSizeOftheStringWithFontWithSize(text, font, {width, kHeaderHeight}).width;
    auto line = std::make_shared<plat::ui::View>(Rect{0, 17.5, width, 1});
    line->backgroundColor = Color::rgb255(178, 179, 183);
    // The line is added before the pill so that the white pill covers its middle and the date
    // reads as a gap in it.
    header->addSubview(line);
    // With a table 320 wide and a text 60 wide, the pill starts at 120 and is 90 wide.
    auto pill = std::make_shared<plat::ui::View>(Rect{(width - (t + 20)) / 2, 0, t + 30, kHeaderHeight});
    pill->backgroundColor = Color::whiteColor();
    auto label = std::make_shared<plat::ui::Label>(Rect{2, 4, t + 30, 27});
    label->setText(text);
    label->font = font;
    label->textAlignment = plat::ui::TextAlignment::Center;
    label->textColor = Color::rgb255(101, 102, 105);
    pill->addSubview(label);
    header->addSubview(pill);
    return header;
}

std::shared_ptr<plat::ui::TableViewCell> ChatMesageView::tableViewCellForRowAtIndexPath(plat::ui::TableView& table,
                                                                                      const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MessageCellTableViewCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = std::make_shared<MessageCellTableViewCell>(plat::ui::TableViewCellStyle::Default, kCellIdentifier);
    if (const GroupChatBO* message = messageAt(indexPath)) {
        cell->changeFrameOfEachCellToFitWithMessageWithWidthOftableView(*message);
        cell->lblSender->setText(message->strName);
        cell->lblMessage->setText(message->strMessagedetail);
        // A message without a date sets an empty time, so a reused cell does not keep the time of
        // its former row.
        cell->lblTime->setText(message->messageDate ? Utils::relativeDateStringForDateWithFormat(*message->messageDate, "HH:mm")
                                                    : std::string());
    }
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    cell->backgroundColor = Color::clearColor();
    return cell;
}

void ChatMesageView::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table, const IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
}

void ChatMesageView::scrollToLastMessage(bool animated) {
    if (!tblChatMesage) return;
    // What the table shows now, which may lag behind the chat until its next reload.
    const int64_t sections = tblChatMesage->numberOfSections();
    if (sections == 0) return;
    const int64_t rows = tblChatMesage->numberOfRowsInSection(sections - 1);
    if (rows == 0) return;
    // Section and row count from zero: with 3 sections and 4 rows in the last, the target is
    // section 2, row 3.
    tblChatMesage->scrollToRowAtIndexPathAtScrollPositionAnimated({sections - 1, rows - 1},
                                                                  plat::ui::TableViewScrollPosition::Top, animated);
}

void ChatMesageView::getAllMessageChatHistory() {
    if (!tblChatMesage) return;
    tblChatMesage->reloadData();
    // Once the user has pulled for older messages, a reload no longer jumps to the end, which
    // would tear them away from the history. This class resets the flag only in designSelfView().
    if (!isPaginationStart) scrollToLastMessage(false);
}

// Unlike a history reload, this goes to the last message even while the user is reading older
// ones.
void ChatMesageView::addMessageTogroupChat() {
    if (!tblChatMesage) return;
    tblChatMesage->reloadData();
    scrollToLastMessage(true);
}

void ChatMesageView::scrollViewDidScroll(plat::ui::ScrollView& scrollView) {
    // This object is also the text box's delegate, and a text box scrolls too; only the chat table
    // may ask for history.
    if (&scrollView != tblChatMesage.get()) return;
    // The offset is negative when the list is pulled below its top: -40 is still ignored, -41
    // counts as a pull.
    if (scrollView.contentOffset().y >= -kHistoryPull) return;
    isPaginationStart = true;
    // Whether a page may be asked for is the current group's to say: one page at a time.
    if (objgroupBO && objgroupBO->serviceParserMessageStart == 1) {
        if (auto* d = callBackChart.as<ChatMesageView_DelegateHistory>()) d->callWebservicefroMessageHistory();
    }
}

// --- compose box

bool ChatMesageView::isValidMessageLengthWithTextView(const plat::ui::TextView& textView) const {
    // Counted in UTF-16 units, not bytes or visible characters, so an emoji outside the basic
    // plane uses two.
    return plat::utf16Length(textView.text()) <= kMaxMessageLength;
}

bool ChatMesageView::textViewShouldBeginEditing(plat::ui::TextView& textView) {
    if (auto* d = callBackChart.as<ChatMesageView_DelegateHideKeyBoard>()) d->hideKeyBoard(false);
    textView.textAlignment = plat::ui::TextAlignment::Left;
    // The placeholder goes as soon as editing starts, not with the first letter.
    lblPlaceholder->hidden = true;
    return true;
}

bool ChatMesageView::textViewShouldChangeTextInRangeReplacementText(plat::ui::TextView& textView, plat::ui::Range,
                                                                    const std::string& text) {
    // The replaced text is not subtracted: a paste over a selection counts in full.
    if (plat::utf16Length(textView.text()) + plat::utf16Length(text) >= kMaxMessageLength + 1) {
        AppDelegate::sharedDelegate().customAlertMessageButton("", L("MAX_LENGTH_OF_MESSAGE"), L("OK_BUTTON_TEXT"));
        return false;
    }
    return true;
}

void ChatMesageView::textViewDidChange(plat::ui::TextView& textView) {
    if (!textView.text().empty()) {
        // One message out at a time: Send comes back with the answer.
        setSendEnabled(!sending_);
        updateFrameOfMessage(textView);
    } else {
        setSendEnabled(false);
    }
}

void ChatMesageView::textViewDidEndEditing(plat::ui::TextView& textView) {
    // Only the alignment is restored here; the placeholder comes back in gobackOriginalFrame() or
    // messageSent().
    if (textView.text().empty()) textView.textAlignment = plat::ui::TextAlignment::Center;
}

void ChatMesageView::updateFrameOfMessage(plat::ui::TextView& textView) {
    if (!tblChatMesage) return;
    const double c = textView.contentSize().height;
    // From this height on the bar stops growing and keeps its last size, and the text scrolls
    // inside the box.
    if (c >= 80) return;
    const double h = frame.size.height;
    // The bar sits on top of the keyboard. With a panel 400 high, a keyboard of 200 and content of
    // 50, the bar is 60 high at y 140, and the text box inside it is 45 high.
    viewMessage->frame = {0, h - (c + 10) - keyBoardHeight, viewMessage->frame.size.width, c + 10};
    textViwMessage->frame = {textViwMessage->frame.origin.x, 7.5, textViwMessage->frame.size.width,
                             std::max(0.0, viewMessage->frame.size.height - 15)};
    changeframeForTableView();
}

// Gives the table what the bar and keyboard leave free, so it ends where the bar begins. It then
// scrolls to the end, as a shorter table would otherwise hide the newest message.
void ChatMesageView::changeframeForTableView() {
    if (!tblChatMesage) return;
    tblChatMesage->frame = {0, 0, tblChatMesage->frame.size.width,
                            std::max(0.0, frame.size.height - viewMessage->frame.size.height - keyBoardHeight)};
    scrollToLastMessage(false);
}

// The height is stored as well as applied, because the bar must stay above the keyboard when later
// typing makes it grow.
void ChatMesageView::changeSpiltbillchatView(double keyboardHeight) {
    if (!tblChatMesage) return;
    keyBoardHeight = keyboardHeight;
    viewMessage->frame.origin.y = frame.size.height - viewMessage->frame.size.height - keyBoardHeight;
    changeframeForTableView();
}

// Undoes the keyboard shift but keeps the bar's current height, so a longer unsent text still
// fits.
void ChatMesageView::gobackOriginalFrame() {
    if (!tblChatMesage) return;
    keyBoardHeight = 0;
    backgroundColor = Color::clearColor();
    tblChatMesage->frame = {0, 0, frame.size.width, frame.size.height - viewMessage->frame.size.height};
    viewMessage->frame = {0, frame.size.height - viewMessage->frame.size.height, viewMessage->frame.size.width,
                          viewMessage->frame.size.height};
    if (textViwMessage->isEditing()) {
        textViwMessage->resignFirstResponder();
        // An unsent text stays in the box, so the placeholder returns only when there is none.
        lblPlaceholder->hidden = !textViwMessage->text().empty();
    }
}

void ChatMesageView::tapGestureClcik() {
    // Without a delegate for this call the tap does nothing, and the box keeps the focus.
    if (auto* d = callBackChart.as<ChatMesageView_DelegateHideKeyBoard>()) {
        d->hideKeyBoard(true);
        textViwMessage->resignFirstResponder();
    }
}

void ChatMesageView::btnMessageClick() {
    if (!tblChatMesage || sending_) return;
    // The limit is checked again on the whole text, independently of the check made on each edit.
    if (!isValidMessageLengthWithTextView(*textViwMessage)) {
        AppDelegate::sharedDelegate().customAlertMessageButton("", L("MAX_LENGTH_OF_MESSAGE"), L("OK_BUTTON_TEXT"));
        return;
    }
    // Send goes off before the blank check, so a blank text leaves it off until the next change in
    // the box turns it on again.
    setSendEnabled(false);
    const std::string text = textViwMessage->text();
    // This copy serves only to find out whether anything but white space was typed; the message
    // carries the original text with its line breaks.
    std::string bare = text;
    bare.erase(std::remove(bare.begin(), bare.end(), '\n'), bare.end());
    if (text.empty() || bare.find_first_not_of(" \t\r\n") == std::string::npos) return;

    auto message = std::make_shared<GroupChatBO>();
    message->strMessagedetail = text;
    message->strName = L("YOU_TEXT") + "...";
    // To the millisecond, as the service writes its times.
    const auto now = plat::Device::currentDate();
    message->messageDate = Utils::dateFromStringWithDatFormat(
        Utils::relativeDateStringForDateWithFormat(now, "yyyy-MM-dd HH:mm:ss.SSS"), "yyyy-MM-dd HH:mm:ss.SSS");
    // The same form as the day keys that headerTextForDay() reads.
    message->strdate = Utils::relativeDateStringForDateWithFormat(now, "yyyy-MM-dd");
    message->senderMessageType = 1;
    // The text stays in the box until the group screen reports the message as sent, so a
    // failed send loses nothing; Send stays off until then, so no second copy goes out.
    auto* d = callBackChart.as<ChatMesageView_DelegateSend>();
    if (!d) return;
    // Set only once there is a delegate, since nothing else would bring the answer that clears it.
    // It must also come before the call, as the delegate may report the result from inside
    // sendMessage().
    sending_ = true;
    sentText_ = text;
    d->sendMessage(message);
}

void ChatMesageView::messageSent() {
    if (!tblChatMesage) return;
    sending_ = false;
    // What was typed while the message was out stays in the box.
    std::string rest = textViwMessage->text();
    // Removes the sent text only if the box still starts with it: after sending "hello", a box
    // holding "hello there" keeps " there". If the beginning was edited meanwhile, nothing is
    // removed.
    rest.erase(0, rest.compare(0, sentText_.size(), sentText_) == 0 ? sentText_.size() : 0);
    sentText_.clear();
    textViwMessage->setText(rest);
    updateFrameOfMessage(*textViwMessage);
    setSendEnabled(!rest.empty());
    // While the box is being edited the placeholder stays hidden, as it does from the start of
    // editing.
    if (rest.empty() && !textViwMessage->isEditing()) {
        textViwMessage->textAlignment = plat::ui::TextAlignment::Center;
        lblPlaceholder->hidden = false;
    }
}

// The box is not touched. Forgetting the sent text ends the attempt, and the next click takes
// whatever the box holds then.
void ChatMesageView::messageNotSent() {
    if (!tblChatMesage) return;
    sending_ = false;
    sentText_.clear();
    setSendEnabled(!textViwMessage->text().empty());
}

// Detaches the table and drops it. It may be called more than once, and the destructor calls it
// too, so a table still held elsewhere does not call back into a destroyed panel. Afterwards the
// methods that check the table pointer return at once.
void ChatMesageView::removeMemory() {
    if (!tblChatMesage) return;
    if (tapGesture) tblChatMesage->removeGestureRecognizer(tapGesture);
    tapGesture.reset();
    tblChatMesage->dataSource = nullptr;
    tblChatMesage->delegate = nullptr;
    tblChatMesage->removeFromSuperview();
    tblChatMesage.reset();
}

}  // namespace tovan
