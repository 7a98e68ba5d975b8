#pragma once
#include <cstdint>
#include <memory>

#include "expenses/ExpencesSpilteView.h"
#include "expenses/SettlementSpliteView.h"
#include "groups/ChatMesageView.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "core/net/BaseBO.h"
#include "shell/BaseViewViewController.h"
#include "ui/LazypicView.h"

namespace tovan {

class SplitSettlementBO;

// The screen of the current group: its photo (the way into the group's settings) and three
// pivots, the chat, the participants' expenses and the settlement. Every appearance loads the
// participants, then a chat page, then the settlement rows; a settlement row is paid or
// requested through the amount screen.
class SplitBillMessageViewController : public BaseViewViewController,
                                       public SettlementSpliteView_delegate,
                                       public ExpencesSpilteView_deleagte,
                                       public ChatMesageView_DelegateHideKeyBoard,
                                       public ChatMesageView_DelegateHistory,
                                       public ChatMesageView_DelegateSend {
public:
    static constexpr const char* kIdentifier = "SplitBillMessageViewController";
    // The alerts that end in Back, and the question before the settlement starts.
    static constexpr int64_t kBackAlertTag = 234234;
    static constexpr int64_t kStartSettlementTag = 23456;
    // The user is no longer in the group.
    static constexpr int64_t kNotInGroupCode = 8008;

    SplitBillMessageViewController();
    ~SplitBillMessageViewController() override;

    int64_t GroupDetailScreenNavigation = 0;  // 1 from the groups tab, 2 from the editor after creating
    std::shared_ptr<ChatMesageView> chatMesageSlite;
    std::shared_ptr<ExpencesSpilteView> expencesSlite;
    std::shared_ptr<SettlementSpliteView> settlementSpliteView;
    std::shared_ptr<plat::ui::SegmentedControl> segmentContol;
    std::shared_ptr<LazypicView> imgUserGroup;
    std::shared_ptr<plat::ui::Label> lblTitle;
    std::shared_ptr<SplitSettlementBO> objSeleteSettlement;
    bool isGetSettlementlist = false;
    bool hideKeyBoardFlag = true;
    double heightkeyBoard = 0;
    double yAxis = 15;
    double yDifference = 25;
    plat::ui::Rect pivotFrame;

    void setGroupDetailScreenNavigation(int64_t mode) { GroupDetailScreenNavigation = mode; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void designAllUI();
    void updateGroupImage();
    void callwebserviceForNumberofParticipant();
    void checkIamDoneLoginUser();
    void checkWebserviceforUPdate();
    void selectSplitOption(int64_t index);
    void btnGroupSettingClickTouchupInsight();
    void backButtonClickForHome() override;
    void rightButtonClick() override;
    void hideKeyBoard() override { hideKeyBoard(true); }
    void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) override;
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void removememoryFromView();
    void makeDoneByadminUser();
    void makeSettlementToparticularUser();

    // chat pivot
    void hideKeyBoard(bool hide) override;
    void callWebservicefroMessageHistory() override;
    void sendMessage(const std::shared_ptr<GroupChatBO>& message) override;
    // expenses and settlement pivots
    void tableSeletedtableCell(const std::shared_ptr<GroupParticipantBO>& participant) override;
    void meakeSettlementFroUser(const std::shared_ptr<SplitSettlementBO>& row) override;

    // The settlement amount as the amount screen takes it: two decimals, exact ("100.5" gives
    // "100.50").
    static std::string settlementAmountText(const std::string& amount);

private:
    // Every request's block: success to the answers, failures to the base screen.
    BaseBO::WebserviceCallback resultBlock();
    void showBackAlert(const std::string& messageKey);
    void keyboardWillChangeFrame(double height);
    std::shared_ptr<plat::ui::View> pivotAt(int64_t index) const;
    plat::NotificationCenter::Token keyboardObserver_{};
    bool observingKeyboard_ = false;
};

}  // namespace tovan
