/*
 * Declares a table-driven editor screen whose working state sits in public fields: the group, its
 * admin, the listed and the removed participants, the name and the photo. Input reaches it through
 * the interfaces it implements: a person picked in the contact search through addParticipant,
 * typing through the text field callbacks, menu and alert answers through their click handlers,
 * and service replies through webserviceResponceWithServiceTag. The code that opens the screen
 * chooses its mode with setParentScreen and setGroupScreenStatus.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "people/TovanContactSearchViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "core/net/BaseBO.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

// Declared by name alone, which is enough for the shared_ptr members below. Code that creates or
// dereferences one of these objects must include its full definition.
class GroupBO;
class GroupParticipantBO;
class P2pUser;

// The group editor: creates a group (name, photo, people from the contact search) or, as
// the group's settings, lets its admin rename it, change its photo, add and remove people and
// delete it; other members see it read-only.
class SplitBillViewController : public BaseViewViewController,
                                public TovanContactSearchViewController_Delegate,
                                public TovanContactSearchAddParticipant,
                                public plat::ui::TableViewDataSource,
                                public plat::ui::TableViewDelegate,
                                public plat::ui::NumberOfSectionsInTableView,
                                public plat::ui::TableViewHeightForRowAtIndexPath,
                                public plat::ui::TableViewHeightForHeaderInSection,
                                public plat::ui::TableViewTitleForHeaderInSection,
                                public plat::ui::TextFieldShouldChangeCharacters,
                                public plat::ui::TextFieldDidBeginEditing,
                                public plat::ui::TextFieldShouldReturn,
                                public plat::ui::ActionSheetClickedButtonAtIndex {
public:
    // Unsigned, so compare lengths with it instead of subtracting: 50 - 51 wraps to a huge value
    // and does not give -1.
    static constexpr size_t kNameLimit = 50;
    // More than this many listed participants (the admin not counted) and no more are added.
    static constexpr size_t kParticipantLimit = 18;
    static constexpr int64_t kDeleteAlertTag = 1234534;
    // Differs from the change menu's 1334, so the two photo menus can be told apart although the
    // class has a single action sheet handler.
    static constexpr int64_t kPhotoMenuTag = 1333;
    static constexpr int64_t kPhotoChangeMenuTag = 1334;

    SplitBillViewController();
    ~SplitBillViewController() override;

    // Both mode fields start at 0, which matches neither documented choice, so an opener that
    // forgets to set them leaves the screen without a listed mode.
    int64_t parentScreen = 0;       // 1: opened from a tab screen, 2: from the group screen
    int64_t groupScreenStatus = 0;  // 1: a new group, 2: the group's settings
    void setParentScreen(int64_t screen) { parentScreen = screen; }
    void setGroupScreenStatus(int64_t status) { groupScreenStatus = status; }

    std::shared_ptr<GroupBO> objGroupBO;
    std::shared_ptr<GroupParticipantBO> objAdminUser;
    std::vector<std::shared_ptr<GroupParticipantBO>> arrListOfParticipant;
    std::vector<std::shared_ptr<GroupParticipantBO>> arrRemoveUser;
    std::string strGroupName;
    // No value and an engaged but empty byte string are different states. Without a value this
    // field alone cannot tell a photo never chosen from one taken away.
    std::optional<plat::Bytes> dataImage;
    bool iMageChange = false;
    std::string strGroupImageUrl;
    std::string strGroupCreateDate;
    bool isAllParticipantmakeIAmdone = false;
    bool isHideDeleteButton = true;
    // A raw pointer that does not keep the field alive: it must not be used once the view owning
    // that text field is gone, and it is null until set.
    plat::ui::TextField* txtTemp = nullptr;
    std::shared_ptr<plat::ui::TapGestureRecognizer> tapGesture;
    std::shared_ptr<plat::ui::TableView> splitBillInfoTableView;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void loadGroup();
    void addParticipant(const std::shared_ptr<P2pUser>& person) override;
    void deleteParticipantClick(int64_t row);
    void updateUserPhoto(const plat::Bytes& jpeg) override;
    void removeUserPhoto();
    void splitBillNextButtonClick();
    void backButtonClickForHome() override;
    void hidekeyBoard();
    // The payload is a std::any, so its type has to be known from the tag before it is read:
    // std::any_cast to the wrong type throws, or gives null in its pointer form.
    void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) override;
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void removeMemory() override;
    void showPhotoMenu();
    void showDeleteConfirmation();
    void nameChanged(const std::string& text);

    // The right button's rules.
    void updateAfterAdd();
    void updateAfterRemoval();
    void updateAfterNameOrPhoto();

    bool adminIsUser() const;
    bool hasAddRow() const;

    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    // The table asks for row counts and for cells in separate calls, so the count given here must
    // agree with what tableViewCellForRowAtIndexPath can build for the same section.
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    void textFieldDidBeginEditing(plat::ui::TextField& textField) override;
    bool textFieldShouldReturn(plat::ui::TextField& textField) override;
    void actionSheetClickedButtonAtIndex(plat::ui::ActionSheet& actionSheet, int64_t buttonIndex) override;

private:
    BaseBO::WebserviceCallback resultBlock();
    void openContactSearch();
    void openPicker(plat::ui::ImagePickerControllerSourceType source);
    bool somethingChanged() const;
};

}  // namespace tovan
