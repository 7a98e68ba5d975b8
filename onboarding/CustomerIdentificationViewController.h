#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class UITextFieldDiabledCP;

// The first registration screen: identity number, first and last name and mobile number. The
// service checks the identity number with the mobile number and sends the SMS code; then the
// code screen follows in registration mode. The identity number lives only in its field and
// its shadow copy, both wiped with the screen; it is sent encrypted and never logged.
// Main thread only.
class CustomerIdentificationViewController : public BaseViewViewController,
                                             public plat::ui::TextFieldShouldChangeCharacters,
                                             public plat::ui::TextFieldDidBeginEditing,
                                             public plat::ui::TextFieldShouldEndEditing,
                                             public plat::ui::TextFieldDidEndEditing,
                                             public plat::ui::TextFieldShouldReturn {
public:
    enum Row : int64_t { kIdentityRow = 0, kFirstNameRow = 1, kLastNameRow = 2, kMobileRow = 3 };
    static constexpr size_t kNameLimit = 256;

    CustomerIdentificationViewController();
    ~CustomerIdentificationViewController() override;

    std::shared_ptr<UITextFieldDiabledCP> _custSecNumTextField;
    std::shared_ptr<UITextFieldDiabledCP> _firstNameTextField;
    std::shared_ptr<UITextFieldDiabledCP> _lastNameTextField;
    std::shared_ptr<UITextFieldDiabledCP> _mobileNumTextField;
    std::array<std::shared_ptr<plat::ui::TableViewCell>, 4> rows;
    std::shared_ptr<plat::ui::Label> errorLabel;
    std::shared_ptr<plat::ui::Label> lblCountryCode;

    std::string mutableStringSSN;
    std::string mutableStringMobile;
    bool isSSNFieldActive = false;
    bool isMobileNumberFieldActive = false;
    int64_t maxRange = 0;
    plat::ui::TextField* txtTemp = nullptr;

    void viewDidLoad() override;
    bool isCustomerIdentificationScreen() const override { return true; }

    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    void textFieldDidBeginEditing(plat::ui::TextField& textField) override;
    bool textFieldShouldEndEditing(plat::ui::TextField& textField) override;
    void textFieldDidEndEditing(plat::ui::TextField& textField) override;
    bool textFieldShouldReturn(plat::ui::TextField&) override { return false; }

    bool validateFields();
    bool checkEmptyFields();
    bool checkSSNWithTableViewCell(const std::string& ssn, int64_t row);
    void identificationNextBtnAction();
    void validateSSNAndGenerateOTP();
    void handleValidateSSNAndGenerateOTPWithResponseAndBodyStringAndError(
        const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
        const std::optional<plat::net::HttpError>& error);
    void hideKeyBoard() override;
    void initialiseVariables();
    void identificationCancelButtonClicked();

    // True from the overlay of Next until the answer, or until the step failed on its own.
    bool isCheckUnderWay() const { return checkUnderWay_; }

private:
    std::shared_ptr<UITextFieldDiabledCP> makeField(int64_t tag, const std::string& placeholder, const char* id);
    void showErrorText(const std::string& key);
    void markRow(int64_t row);
    bool secondCheckList();
    // The overlay of Next comes down on every way the check can end without its answer.
    void endCheck();
    bool namesPresent() const;
    plat::ui::TextField* fieldForRow(int64_t row) const;

    bool checkUnderWay_ = false;
};

}  // namespace tovan
