#pragma once
#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/BaseViewViewController.h"
#include "ui/LazypicView.h"

namespace tovan {

class GroupParticipantBO;

// A row of the who-paid list: picture, name and the mark of the chosen payer.
class GroupStausPayMentListTableViewCell : public plat::ui::TableViewCell {
public:
    GroupStausPayMentListTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                       float width, float height);

    std::shared_ptr<LazypicView> userImage;
    std::shared_ptr<plat::ui::Label> lblUserName;
    std::shared_ptr<plat::ui::Button> btnStatus;
};

// The who-paid list: every participant of the current group with the payer marked. The
// group's admin picks the payer, which goes back as "whopaidThisKey" with the participant's
// id under "selectParticipant"; a participant who is done adding expenses cannot be picked.
class GroupMemberStatuslistViewController : public BaseViewViewController,
                                            public plat::ui::TableViewDataSource,
                                            public plat::ui::TableViewDelegate,
                                            public plat::ui::TableViewHeightForRowAtIndexPath {
public:
    static constexpr const char* kIdentifier = "GroupMemberStatuslistViewController";

    GroupMemberStatuslistViewController() { setTitle(kIdentifier); }

    std::shared_ptr<plat::ui::TableView> tblListOfMember;
    std::shared_ptr<GroupParticipantBO> objAdmingroup;
    std::shared_ptr<GroupParticipantBO> objSeletParticipant;
    int64_t EditUPdate = 0;

    void setObjSeletParticipant(std::shared_ptr<GroupParticipantBO> participant) {
        objSeletParticipant = std::move(participant);
    }
    void viewDidLoad() override;
    void callWebserviceForGetGroupStaus();
    void backButtonClickForHome() override;

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
};

}  // namespace tovan
