/*
 * A one-row table screen that is its own table data source and delegate, and also takes the Return
 * key of its text field. The table callbacks supply the single cell and the section header, while
 * the Done action leads to the service call, whose answer comes back through
 * webserviceResponceWithServiceTag with the tag of the request. The field, the error label and the
 * table are members, so each of these steps can reach them.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

// Declared only, since the header holds it through a shared_ptr; code that reaches into the field
// must include ui/UITextFieldDiabledCP.h itself.
class UITextFieldDiabledCP;

// Changes the profile's e-mail address: edits a copy, checks it with the e-mail rule on its
// lower case, sends it as typed, reloads the profile and goes back. Main thread only.
class ChangeEmail_IdViewController : public BaseViewViewController,
                                     public plat::ui::TableViewDataSource,
                                     public plat::ui::TableViewDelegate,
                                     public plat::ui::TableViewHeightForRowAtIndexPath,
                                     public plat::ui::TableViewHeightForHeaderInSection,
                                     public plat::ui::TableViewViewForHeaderInSection,
                                     public plat::ui::TextFieldShouldReturn {
public:
    // MyProfileViewController passes this same text to instantiateShellScreen when its e-mail row
    // is tapped, so the two must change together.
    static constexpr const char* kIdentifier = "ChangeEmail_Id";

    ChangeEmail_IdViewController();

    std::string strEmail;
    std::shared_ptr<UITextFieldDiabledCP> txtEmail;
    std::shared_ptr<plat::ui::Label> lblError;
    std::shared_ptr<plat::ui::TableView> tblView;

    void viewDidLoad() override;
    void textFieldDidChange();
    void doneBtnAction();
    bool textFieldShouldReturn(plat::ui::TextField& textField) override;
    void showErrorMessage(const std::string& message);
    void callWebserForChangeEmailId(const std::string& email);
    void getUserDetail();
    void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) override;
    void backButtonClickForHome() override;
    void btnCrossClick();
    void hideKeyBoard() override;

    // The section number is ignored: whichever section is asked about has one row, the one that
    // carries the e-mail field.
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) override { return 1; }
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) override { return 45; }
    double tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) override { return 45; }
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;

private:
    void placeErrorLabel();
    std::shared_ptr<plat::ui::TableViewCell> emailCell;
};

}  // namespace tovan
