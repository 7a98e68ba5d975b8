/*
 * Drives the identification form as a user would, key by key, and checks what the fields hold,
 * which error line shows and when Next becomes usable. The keystroke tests run tables of cases
 * against a newly opened screen for each row, while the check-list tests put text straight into
 * the fields and call the screen's own methods. The later tests submit the form against a scripted
 * service and look at the request sent, the alerts, the overlay and the screen on top. A
 * submitting test must script its reply or change the settings before it taps Next, because the
 * tap starts the check, and then wait until isCheckUnderWay is false.
 */
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/CustomerIdentificationViewController.h"
#include "onboarding/VeriFyMobileNumberViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Settings.h"
#include "platform/net/Reachability.h"
#include "tests/onboarding/RegistrationFixture.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan::test {
namespace {

using IdentificationScreen = CustomerIdentificationViewController;

// The helpers work on the one screen held here, so open() has to run before any of them. Calling
// open() again replaces the screen, which is how the table tests start each row from an empty
// form.
class IdentificationTest : public RegistrationTest {
protected:
    // This is a share in the screen, not the sole ownership: the window has its own, so a test
    // that wants the screen destroyed must release both.
    std::shared_ptr<IdentificationScreen> screen;

    void open(bool withSession = false) {
        screen = show<IdentificationScreen>("CustomerIdentificationViewController", withSession);
        // A fatal assertion returns from this helper only. The calling test carries on, so a
        // failed open shows up here first and then in whatever uses the null screen.
        ASSERT_TRUE(screen);
    }
    // Types each key into the field named by its accessibility id; the focus goes there first.
    // The keys come from an attached keyboard, so the screen's own rules meet every key.
    void typeInto(const char* field, const std::string& keys) {
        tap(field);
        typeOnHardwareKeyboard(keys);
    }
    // The order matters: the first name is enabled by a valid identity number, the last name by a
    // letter in the first name, and the mobile number by the last name. Typing in another order
    // would meet disabled fields.
    void fillValidForm() {
        typeInto("identityNumber", service::NewPerson::socialSecurityNumber);
        typeInto("firstName", "Ola");
        // The trailing blank is deliberate. The submitting tests expect "Nordmann" in the request
        // and in the field, which shows that the name is trimmed on the way out.
        typeInto("lastName", "Nordmann ");
        typeInto("mobileNumber", service::NewPerson::mobileNumber);
    }
    // A hidden label reads as an empty string whatever text it still holds, so "" in a table means
    // that no error line is visible.
    std::string error() const { return screen->errorLabel->hidden ? std::string() : screen->errorLabel->text(); }
};

// The field takes the digits as typed and says in one line what it cannot take or what the
// digits cannot be; it never drops a digit silently (12345678901 once became 1201).
TEST_F(IdentificationTest, IdentityNumberKeystrokeRules) {
    struct Case {
        const char* typed;
        const char* shown;  // what the field holds afterwards
        const char* error;  // the error line, "" when hidden
        bool firstNameEnabled;
    };
    // In 1524\b\b1 the two backspaces leave 15 and the last key makes 151, so the line raised by
    // month 2x goes again. For 1505854320 the weighted sum behind the last check digit is 159,
    // which leaves 5 modulo 11, and 11 - 5 = 6; that is why the number ending in 6 passes and the
    // one ending in 7 does not.
    const Case cases[] = {
        {"4", "4", "ERROR_NATIONAL_IDENTITY_DATE", false},  // no day of a month begins with 4
        {"3", "3", "", false},
        {"152", "152", "ERROR_NATIONAL_IDENTITY_DATE", false},  // nor a month with 2
        {"151", "151", "", false},
        {"1524", "1524", "ERROR_NATIONAL_IDENTITY_DATE", false},  // the line stays while it holds
        {"1524\b\b1", "151", "", false},
        {"15a", "15", "FIELD_DIGITS_ONLY_TEXT", false},  // letters never reach the field or its shadow
        {"15a0", "150", "", false},
        {"15 0", "150", "", false},
        {"12345678901", "12345678901", "ERROR_NATIONAL_IDENTITY_SSN_NUMBER", false},
        {"15058543207", "15058543207", "ERROR_NATIONAL_IDENTITY_SSN_NUMBER", false},  // check digit wrong
        {"15058543206", "15058543206", "", true},
        {"150585432069", "15058543206", "ERROR_NATIONAL_IDENTITY_11_DIGIT", true},  // a 12th digit is refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open();
        tap("identityNumber");
        // Keys go in one at a time because a backspace takes another route through the driver than
        // a character does.
        for (const char key : std::string(c.typed)) {  // "\b" is the backspace key
            if (key == '\b') driver.backspace();
            else typeOnHardwareKeyboard(std::string(1, key));
        }
        EXPECT_EQ(screen->_custSecNumTextField->text(), c.shown);
        EXPECT_EQ(screen->mutableStringSSN, c.shown) << "the shadow follows the field";
        EXPECT_EQ(error(), c.error);
        EXPECT_EQ(screen->_firstNameTextField->enabled, c.firstNameEnabled);
        // Next stays disabled even in the rows with a valid number, since the names and the mobile
        // number are still empty.
        EXPECT_FALSE(nextEnabled());
    }
}

// When the screen goes, no byte of the identity number stays in the field that held it.
TEST_F(IdentificationTest, TheIdentityNumberIsWipedFromItsFieldWhenTheScreenGoes) {
    open();
    typeInto("identityNumber", "15058543206");
    // This second owner keeps the field alive after its screen is destroyed, so that its text can
    // still be examined.
    const std::shared_ptr<plat::ui::TextField> field = screen->_custSecNumTextField;
    const std::weak_ptr<IdentificationScreen> gone = screen;
    // Two owners have to let go: the fixture's pointer here and the window's root controller in
    // the next statement.
    screen.reset();
    window->setRootViewController(std::make_shared<plat::ui::ViewController>());
    step();
    // If anything still held the screen, its cleanup would not have run and the checks below would
    // say nothing about it, so the test stops here.
    ASSERT_TRUE(gone.expired());
    const std::string& held = field->text();
    // Emptiness alone is weak evidence, because clearing a std::string resets its length and can
    // leave the old characters in the buffer. The next check therefore looks for any non-zero byte
    // over the whole capacity.
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(std::string(held.data(), held.capacity()).find_first_not_of('\0'), std::string::npos);
}

// The first eleven digits form a valid number and the extra 1 is one too many. Only the focus is
// checked here; that the surplus digit is refused is covered by the keystroke table.
TEST_F(IdentificationTest, TwelfthDigitMovesTheFocusToTheFirstName) {
    open();
    typeInto("identityNumber", "150585432061");
    EXPECT_TRUE(screen->_firstNameTextField->isFirstResponder());
}

TEST_F(IdentificationTest, NameAndMobileKeystrokeRules) {
    struct Case {
        const char* field;
        std::string typed;
        std::string shown;
        const char* error;
    };
    // The name fills the limit exactly, and the extra key is a different letter, so a field that
    // took it in place of an earlier one would not match.
    const std::string longName(IdentificationScreen::kNameLimit, 'a');
    // O'Neil ends without an error line because the N after the refused apostrophe clears it,
    // whereas Ola3 ends on the refused key and keeps it. The emoji takes several bytes but must be
    // refused as a whole, leaving no part of it behind Ola.
    const Case cases[] = {
        {"firstName", " Ola", "Ola", ""},                     // a leading blank is refused
        // A character outside the name set is refused with a line that says so; the line goes
        // with the next character the name takes.
        {"firstName", "Ola3", "Ola", "FIELD_NAME_CHARACTERS_ONLY_TEXT"},
        {"firstName", "Ola3f", "Olaf", ""},
        {"lastName", "O'Neil", "ONeil", ""},
        {"lastName", "Nordmann.", "Nordmann", "FIELD_NAME_CHARACTERS_ONLY_TEXT"},
        {"lastName", "3", "", "FIELD_NAME_CHARACTERS_ONLY_TEXT"},
        {"firstName", "Ola😀", "Ola", "FIELD_NAME_CHARACTERS_ONLY_TEXT"},
        {"firstName", "Åse-Marie", "Åse-Marie", ""},
        {"lastName", "Ødegård Berg", "Ødegård Berg", ""},
        {"firstName", longName + "b", longName, "ERROR_FIRST_NAME_LENGTH_EXCEEDED"},
        {"lastName", longName + "b", longName, "ERROR_LAST_NAME_LENGTH_EXCEEDED"},
        {"mobileNumber", "30000000", "30000000", "ERROR_MOBILE_NUMBER_VALID"},
        {"mobileNumber", "987654321", "98765432", "ERROR_MOBILE_NUMBER_8_DIGIT"},  // a 9th digit is refused
        {"mobileNumber", "47912345", "47912345", ""},  // a plain number that starts with 4
        {"mobileNumber", "00479123", "00479123", "ERROR_MOBILE_NUMBER_VALID"},
        {"mobileNumber", "9x", "9", "FIELD_DIGITS_ONLY_TEXT"},
        {"mobileNumber", "9x8", "98", ""},
    };
    for (const auto& c : cases) {
        // The cut to 12 bytes keeps the rows built from the long name readable in a failure
        // report.
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.substr(0, 12));
        open();
        // On a new screen these fields wait for the ones before them. Enabling them by hand lets a
        // row test one field without filling in the rest of the form.
        for (auto* field : {screen->_firstNameTextField.get(), screen->_lastNameTextField.get(),
                            screen->_mobileNumTextField.get()})
            field->enabled = true;
        typeInto(c.field, c.typed);
        const auto* field = std::string(c.field) == "firstName"  ? screen->_firstNameTextField.get()
                            : std::string(c.field) == "lastName" ? screen->_lastNameTextField.get()
                                                                 : screen->_mobileNumTextField.get();
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(error(), c.error);
    }
}

// Walks through one form from empty to complete, checking at each stage what the last key
// unlocked. The steps build on each other, so a key added or removed early changes what the later
// expectations mean.
TEST_F(IdentificationTest, NextFollowsTheCompletenessTest) {
    open();
    typeInto("identityNumber", service::NewPerson::socialSecurityNumber);
    typeInto("firstName", "Ola");
    EXPECT_TRUE(screen->_lastNameTextField->enabled) << "a letter in the first name enables the last name";
    typeInto("lastName", "N");
    EXPECT_TRUE(screen->_mobileNumTextField->enabled);
    typeInto("mobileNumber", "9876543");
    EXPECT_FALSE(nextEnabled());
    // With this key the number goes from 9876543 to 98765432. Deleting and retyping the same digit
    // then shows that Next follows the current length in both directions.
    type("2");
    EXPECT_TRUE(nextEnabled()) << "the 8th mobile digit completes the form";
    driver.backspace();
    EXPECT_FALSE(nextEnabled());
    type("2");
    EXPECT_TRUE(nextEnabled());

    // Names are judged as they stood before the keystroke.
    tap("lastName");
    // This empties the last name, which was N. The N typed next is judged against the empty name,
    // so Next stays off; the o after it is judged against N, so Next comes on.
    driver.backspace();
    EXPECT_FALSE(nextEnabled());
    type("N");
    EXPECT_FALSE(nextEnabled());
    type("o");
    EXPECT_TRUE(nextEnabled());

    tap("identityNumber");
    driver.backspace();
    EXPECT_FALSE(nextEnabled()) << "deleting an identity digit disables Next";
}

// The errors here come from moving the focus away, not from a key: each typed value is acceptable
// so far and merely incomplete. The first name row types nothing, so an untouched field is
// reported too.
TEST_F(IdentificationTest, LeavingAFieldShowsWhatIsMissing) {
    struct Case {
        const char* field;
        const char* typed;
        const char* error;
    };
    const Case cases[] = {
        {"identityNumber", "1", "ERROR_NATIONAL_IDENTITY_11_DIGIT"},
        {"identityNumber", "15", "ERROR_NATIONAL_IDENTITY_11_DIGIT"},
        {"mobileNumber", "9876", "ERROR_MOBILE_NUMBER_8_DIGIT"},
        {"firstName", "", "ERROR_FIRST_NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        open();
        // The identity rows leave that number incomplete, which would keep the last name disabled,
        // and the test needs the last name as the place to move the focus to.
        for (auto* field : {screen->_firstNameTextField.get(), screen->_lastNameTextField.get(),
                            screen->_mobileNumTextField.get()})
            field->enabled = true;
        typeInto(c.field, c.typed);
        tap("lastName");
        EXPECT_EQ(error(), c.error);
    }
}

TEST_F(IdentificationTest, FirstCheckListStopsAtTheFirstFailure) {
    struct Case {
        const char* ssn;
        const char* first;
        const char* last;
        const char* mobile;
        const char* error;
    };
    // A failing row spoils one field and leaves the others valid, so its error can only come from
    // that field. Values such as 123 for a first name could not be typed, which is why the rows
    // are written with setText.
    const Case cases[] = {
        {"", "Ola", "N", "98765432", "ERROR_EMPTY_NATIONAL_IDENTITY_NUMBER"},
        {"1505854320", "Ola", "N", "98765432", "ERROR_NATIONAL_IDENTITY_11_DIGIT"},
        {"15058543207", "Ola", "N", "98765432", "ERROR_NATIONAL_IDENTITY_SSN_NUMBER"},
        {"15058543206", "", "N", "98765432", "ERROR_FIRST_NAME"},
        {"15058543206", "123", "N", "98765432", "ERROR_INVALID_FIRST_NAME"},
        {"15058543206", "Ola", "", "98765432", "ERROR_LAST_NAME"},
        {"15058543206", "Ola", "42", "98765432", "ERROR_INVALID_LAST_NAME"},
        {"15058543206", "Ola", "N", "", "ERROR_EMPTY_MOBILE_NUMBER"},
        {"15058543206", "Ola", "N", "38765432", "ERROR_MOBILE_NUMBER_VALID"},
        {"15058543206", "Ola", "N", "9876", ""},  // passes the first list; the second refuses it
        {"15058543206", "Ola", "N", "98765432", ""},
    };
    // One screen serves all rows, so a passing row must also remove the line left by the row
    // before it: 9876 expects no error right after 38765432 raised one.
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        screen->_custSecNumTextField->setText(c.ssn);
        screen->_firstNameTextField->setText(c.first);
        screen->_lastNameTextField->setText(c.last);
        screen->_mobileNumTextField->setText(c.mobile);
        EXPECT_EQ(screen->validateFields(), std::string(c.error).empty());
        EXPECT_EQ(error(), c.error);
    }
}

TEST_F(IdentificationTest, SecondCheckListMarksTheFieldAndSendsNothing) {
    open(true);
    // Opening with a session may already have produced requests, so the count is compared with
    // this starting value and not with zero.
    const size_t before = service().requestCount();
    screen->_custSecNumTextField->setText(service::NewPerson::socialSecurityNumber);
    screen->_firstNameTextField->setText("Ola");
    screen->_lastNameTextField->setText("N");
    screen->_mobileNumTextField->setText("9876");
    // The action is called directly because Next is disabled while the mobile number has fewer
    // than eight digits, so a tap would not reach the second list.
    screen->identificationNextBtnAction();
    step();
    // This list reports through a label that may not exist. A missing label reads as "", which
    // fails the comparison without dereferencing null.
    EXPECT_EQ(screen->lblErroMessage ? screen->lblErroMessage->text() : std::string(), "ERROR_MOBILE_NUMBER_8_DIGIT");
    EXPECT_EQ(service().requestCount(), before);
    EXPECT_FALSE(screen->isCheckUnderWay());
}

TEST_F(IdentificationTest, AnswerFillsTheNamesWhateverTheStatus) {
    open(true);
    // The reply carries an error code and names together. Kari must replace the typed first name,
    // while the text "<null>" counts as no name and leaves the typed last name standing.
    service().setCannedReply(kValidateSSN, service::Reply::json({{"errorCode", 4011},
                                                                 {"firstName", "Kari"},
                                                                 {"lastName", "<null>"}}));
    fillValidForm();
    tap("next");
    waitFor([this] { return !screen->isCheckUnderWay(); });
    step();
    EXPECT_EQ(screen->_firstNameTextField->text(), "Kari");
    EXPECT_EQ(screen->_lastNameTextField->text(), "Nordmann") << "trimmed before sending; an empty name is not taken";
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_4011"});
    // An error code keeps the user on this form instead of moving on to the code screen.
    EXPECT_EQ(top<IdentificationScreen>(), screen);
}

TEST_F(IdentificationTest, TheIdentityNumberTravelsEncryptedAndTheNamesTrimmed) {
    open(true);
    fillValidForm();
    tap("next");
    waitFor([this] { return !screen->isCheckUnderWay(); });
    step();
    const auto sent = requestsAt(kValidateSSN);
    // Exactly one request must exist before sent[0] is read below.
    ASSERT_EQ(sent.size(), 1u);
    // The comparison is between vectors, so the order of the members counts as well as their
    // names.
    EXPECT_EQ(keysOf(sent[0]),
              (std::vector<std::string>{"tokenID", "socialSecurityNumber", "mobileNumber", "firstName", "lastName"}));
    // The plain number may not occur anywhere in the body, not just in its own member. The
    // decryption that follows proves that the right value was still sent.
    EXPECT_EQ(sent[0].body.find(service::NewPerson::socialSecurityNumber), std::string::npos);
    EXPECT_EQ(decrypted(sent[0], "socialSecurityNumber"), service::NewPerson::socialSecurityNumber);
    EXPECT_EQ(decrypted(sent[0], "mobileNumber"), service::NewPerson::mobileNumber);
    EXPECT_EQ(member(sent[0], "lastName"), "Nordmann");
    EXPECT_EQ(Utils::getMobileNumberFromKeychain(), service::NewPerson::mobileNumber);
    auto code = top<VeriFyMobileNumberViewController>();
    ASSERT_TRUE(code);
    EXPECT_EQ(code->otpValidationScreen, 1);
    EXPECT_FALSE(code->isProfileReactive);
}

// Every way the check can end without its answer takes the overlay of Next down.
TEST_F(IdentificationTest, OverlayComesDownWhenTheChannelFails) {
    // Without a session the screen has to fetch a token first. The error scripted for that request
    // ends the check before the identity number is sent.
    open(false);
    fillValidForm();
    service().setCannedReply("login/requestUnAuthenticatedToken", service::Reply::json({{"errorCode", 1004}}));
    tap("next");
    waitFor([this] { return !screen->isCheckUnderWay(); });
    step();
    EXPECT_FALSE(windowCovered());
    EXPECT_FALSE(visibleAlerts().empty()) << "the failure is shown";
    EXPECT_EQ(requestsTo(kValidateSSN), 0u);
}

TEST_F(IdentificationTest, OverlayComesDownWhenTheServerKeyIsRefused) {
    open(true);
    fillValidForm();
    // The pinned value changes only after the session is open and the form is filled, so the
    // refusal happens during the check started by the tap.
    plat::Settings::set("pinnedModulus", "00C0FFEE");
    tap("next");
    waitFor([this] { return !screen->isCheckUnderWay(); });
    step();
    EXPECT_FALSE(windowCovered());
    EXPECT_FALSE(visibleAlerts().empty()) << "the failure is shown";
    EXPECT_EQ(requestsTo(kValidateSSN), 0u);
}

TEST_F(IdentificationTest, WithoutNetworkNothingIsSent) {
    open(true);
    fillValidForm();
    plat::net::Reachability::setReachable(false);
    tap("next");
    // A single step is enough, since no check should start and there is nothing to wait for.
    step();
    EXPECT_FALSE(screen->isCheckUnderWay());
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|NETWORK_NOT_AVAILABLE"});
    EXPECT_EQ(requestsTo(kValidateSSN), 0u);
    // Reachability is shared by the whole process, so it is restored for the tests that follow.
    // The checks above are non-fatal, so this line is reached even when one of them fails.
    plat::net::Reachability::setReachable(true);
}

}  // namespace
}  // namespace tovan::test
