#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class LoginP2PUserParser;
class TextFieldCustomCell;

// The last registration step: the e-mail address twice, the terms link, the acceptance box
// and the create-profile button. Creating the profile sends the activation with the address,
// then logs in for the first time with the PIN held since the PIN creation, stores what the
// login returns, erases the held PIN, records the first launch and pushes the home tab bar
// greeting the new user. A BankID step that succeeds ("BankID_Notification") runs the
// creation again until the first login has succeeded. Main thread only.
class TermsAndConditionViewController : public BaseViewViewController,
                                        public plat::ui::TableViewDataSource,
                                        public plat::ui::TableViewDelegate,
                                        public plat::ui::TableViewHeightForHeaderInSection,
                                        public plat::ui::TableViewViewForHeaderInSection,
                                        public plat::ui::TableViewHeightForRowAtIndexPath,
                                        public plat::ui::TextFieldShouldBeginEditing,
                                        public plat::ui::TextFieldShouldChangeCharacters,
                                        public plat::ui::TextFieldShouldEndEditing,
                                        public plat::ui::TextFieldShouldReturn {
public:
    static constexpr int64_t kEmailTag = 1000;
    static constexpr int64_t kConfirmEmailTag = 1001;

    TermsAndConditionViewController();
    ~TermsAndConditionViewController() override;

    std::shared_ptr<plat::ui::TableView> informationTableView;
    std::shared_ptr<plat::ui::Label> termLabel;
    std::shared_ptr<plat::ui::Button> checkboxButton;
    std::shared_ptr<plat::ui::Label> acceptTermLabel;
    std::shared_ptr<plat::ui::Button> createProfileBtn;
    std::shared_ptr<plat::ui::Label> errorLabel;
    plat::ui::TextField* txtTemp = nullptr;
    bool isCancelButtonClick = false;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void checkboxButtonAction();
    void createProfileAction();
    void termsAndConditionAction();
    bool validateEmailIDs();
    void showErrorMessageWithShowErrorMessageWitnTableCell(const std::string& message, bool show,
                                                           const std::shared_ptr<plat::ui::TableViewCell>& cell);
    void hideTableCellColor(const std::shared_ptr<plat::ui::TableViewCell>& cell);
    void loginUser();
    void cancelButtonClicked();
    void hideKeyBoard() override;

    // The row's cell (0 the address, 1 its confirmation); made on first use.
    std::shared_ptr<TextFieldCustomCell> cellForRow(int64_t row);
    bool isBoxTicked() const { return checkboxButton && checkboxButton->selected; }

    // --- table
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

    // --- fields
    bool textFieldShouldBeginEditing(plat::ui::TextField& textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    bool textFieldShouldEndEditing(plat::ui::TextField& textField) override;
    bool textFieldShouldReturn(plat::ui::TextField&) override { return false; }

private:
    void placeErrorLine();
    void setBoxTicked(bool ticked);
    // Marks the row when the address is empty or not valid; true when it is valid.
    bool checkAddress(int64_t row);
    void activationAnswered(const std::optional<plat::net::HttpResponse>& response,
                            const std::optional<std::string>& body, const std::optional<plat::net::HttpError>& error);
    void loginAnswered(const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
                       const std::optional<plat::net::HttpError>& error, const std::string& nextPayloadKey);
    void loginSucceeded(const LoginP2PUserParser& reply, const std::string& lockScreenToken,
                        const std::string& nextPayloadKey);
    // A failed first login: the in-app road when another application's request waits.
    void firstLoginFailed(int64_t code, bool transport);

    std::array<std::shared_ptr<TextFieldCustomCell>, 2> cells_;
    bool focusedOnce_ = false;
};

}  // namespace tovan
