#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

namespace tovan {

class GroupBO;
class GroupChatBO;

// What the chat panel asks of the group screen; each operation is optional.
class ChatMesageView_Delegate : public virtual plat::ui::Object {};
class ChatMesageView_DelegateHideKeyBoard : public virtual ChatMesageView_Delegate {
public:
    virtual void hideKeyBoard(bool hide) = 0;
};
class ChatMesageView_DelegateHistory : public virtual ChatMesageView_Delegate {
public:
    virtual void callWebservicefroMessageHistory() = 0;
};
class ChatMesageView_DelegateSend : public virtual ChatMesageView_Delegate {
public:
    virtual void sendMessage(const std::shared_ptr<GroupChatBO>& message) = 0;
};

// The chat pivot of the group screen: the current group's messages by day, one bubble each,
// and the compose bar. It asks its delegate for older pages and to send; the text stays in
// the box until the group screen reports the message as sent.
class ChatMesageView : public plat::ui::View,
                       public plat::ui::TableViewDataSource,
                       public plat::ui::TableViewDelegate,
                       public plat::ui::NumberOfSectionsInTableView,
                       public plat::ui::TableViewHeightForRowAtIndexPath,
                       public plat::ui::TableViewHeightForHeaderInSection,
                       public plat::ui::TableViewViewForHeaderInSection,
                       public plat::ui::TextViewShouldBeginEditing,
                       public plat::ui::TextViewShouldChangeText,
                       public plat::ui::TextViewDidChange,
                       public plat::ui::TextViewDidEndEditing {
public:
    // A message holds at most this many UTF-16 units.
    static constexpr size_t kMaxMessageLength = 512;
    static constexpr double kBarHeight = 45;
    static constexpr double kHeaderHeight = 35;
    // Pulling the list further than this past its top asks for older messages.
    static constexpr double kHistoryPull = 40;

    explicit ChatMesageView(plat::ui::Rect frame);
    ~ChatMesageView() override;

    plat::ui::Weak<ChatMesageView_Delegate> callBackChart;
    std::shared_ptr<GroupBO> objgroupBO;
    std::shared_ptr<plat::ui::TableView> tblChatMesage;
    std::shared_ptr<plat::ui::View> viewMessage;
    std::shared_ptr<plat::ui::TextView> textViwMessage;
    std::shared_ptr<plat::ui::Label> lblPlaceholder;
    std::shared_ptr<plat::ui::Button> btnSendMessage;
    std::shared_ptr<plat::ui::TapGestureRecognizer> tapGesture;
    double keyBoardHeight = 0;
    bool isPaginationStart = false;

    void setCallBackChart(ChatMesageView_Delegate* delegate) { callBackChart = delegate; }
    void designSelfView();
    void getAllMessageChatHistory();
    void addMessageTogroupChat();
    // The group screen tells the panel that its message was sent: the sent text leaves the
    // box, and Send comes back for anything typed since.
    void messageSent();
    // The send failed: the text is still there and may be sent again.
    void messageNotSent();
    void changeSpiltbillchatView(double keyboardHeight);
    void gobackOriginalFrame();
    void removeMemory();

    void btnMessageClick();
    void tapGestureClcik();
    bool isValidMessageLengthWithTextView(const plat::ui::TextView& textView) const;
    void updateFrameOfMessage(plat::ui::TextView& textView);
    void changeframeForTableView();
    // The row height for a text: 85 under one line, else the text's height plus 60.
    static double rowHeightForText(const std::string& text);
    // The header of a day key: "TODAY_TEXT", "YESTERDAY_TEXT" or the day as "dd.MM.yyyy".
    static std::string headerTextForDay(const std::string& dayKey);

    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(plat::ui::ScrollView& scrollView) override;
    bool textViewShouldBeginEditing(plat::ui::TextView& textView) override;
    bool textViewShouldChangeTextInRangeReplacementText(plat::ui::TextView& textView, plat::ui::Range range,
                                                        const std::string& text) override;
    void textViewDidChange(plat::ui::TextView& textView) override;
    void textViewDidEndEditing(plat::ui::TextView& textView) override;

private:
    bool sending_ = false;
    std::string sentText_;  // the box's text when it went out
    void setSendEnabled(bool enabled);
    void scrollToLastMessage(bool animated);
    const GroupChatBO* messageAt(const plat::ui::IndexPath& indexPath) const;
};

}  // namespace tovan
