#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Object.h"

namespace plat::devices {
struct Person;
}

namespace tovan {

class P2pUser;

// What the contact list tells its screen. All three are answered.
class RetriveAllContactsBL_delegate : public virtual plat::ui::Object {
public:
    // The sections (arrContactCategory) are ready to be shown.
    virtual void retriveAllContactFromPhone() = 0;
    // A typed number matched no contact: look this person up on the server.
    virtual void callWebserviceForValidMobileNumber(const std::shared_ptr<P2pUser>& person) = 0;
    // The number is the user's own (the screen says so itself; the list never calls it).
    virtual void canNotPerformActionSameMobileNumber() = 0;
};

// One section of the contact list: the recently picked people (shown as one row holding the
// strip), the contacts under one letter, or the search result (hits, or the no-record row).
struct ContactSection {
    enum class Kind { Recent, Letter, Result };
    Kind kind = Kind::Letter;
    std::string title;
    std::vector<std::shared_ptr<P2pUser>> people;
    bool noRecord = false;  // a result that holds only the "NO_RECORD_FOUND_TEXT" row

    // The rows the screen shows: one for the strip and for the no-record text.
    int64_t rowCount() const;
};

// The data side of the contact search: reads the address book once, keeps every contact with
// a Norwegian mobile number, adds the recently picked people and arranges both into sections
// (recent, the letters A to Z, Æ, Ø and Å in Norwegian order, then "#" for names that begin
// with anything else); filters the contacts by typed text, ignoring case and diacritics, and
// hands a typed number that no contact has to the screen for a server look-up. Main thread
// only; everything runs synchronously.
class RetriveAllContactsBL {
public:
    // The section letters in order; "#" last.
    static const std::vector<std::string>& sectionTitles();

    // The search type is not kept: every kind of search lists the same people.
    explicit RetriveAllContactsBL(int64_t searchType = 0);
    ~RetriveAllContactsBL();
    RetriveAllContactsBL(const RetriveAllContactsBL&) = delete;
    RetriveAllContactsBL& operator=(const RetriveAllContactsBL&) = delete;

    // Every contact with a valid number (sorted) and every person confirmed during the screen.
    std::vector<std::shared_ptr<P2pUser>> arrListOfConatct;
    std::vector<ContactSection> arrContactCategory;
    plat::ui::Weak<RetriveAllContactsBL_delegate> callbackContact;
    // Newest first.
    std::vector<std::shared_ptr<P2pUser>> recentTransactionList;

    void retiveAllContactFromAddressBook() { retiveAllContactFromiPhone(); }
    // Reads the address book and the recent people, sorts, builds the sections and tells
    // the delegate.
    void retiveAllContactFromiPhone();
    // The contacts of these address-book people, sorted, then the sections; the recent
    // people are left as they are.
    void arrangeContactsFromPeople(const std::vector<plat::devices::Person>& people);
    void retrivePreviousTransactionContactFromLocal();
    void setPreviousTransaction();
    void groupLocalContactByAlphabet();
    // Called for every change of the search text.
    void searchUserFromLocalContacts(const std::string& text);
    void validateUserMobileNumber(const std::string& number);
    // A person the server confirmed for a typed number: joins the contacts and is shown as
    // the one result.
    void saveSearchValidateUserToLocalList(const std::shared_ptr<P2pUser>& person);
    // After a failed look-up: the sections are shown as they stand.
    void saveNoDataIfwebserviceError() { sendDataToContactList(); }
    void sendDataToContactList();
    void noRecordFound();

    // The section a name is listed under: its first letter, compared as Norwegian does at
    // the base-letter level (É under E, Ü under Y, Ä under Æ, Ö under Ø), or "#".
    std::string sectionTitleForName(const std::string& name) const;
    // The sort key of a name: the name in lower case when it is listed under a letter, else "#".
    std::string getfirstCharacterFromName(const std::string& name) const;
    // The mobile number a phone entry gives: its last eight digits when its digits form a
    // Norwegian mobile number (8 digits, or 47 / 0047 in front), else "".
    static std::string mobileNumberOfPhoneEntry(const std::string& entry);

private:
    struct Collation;
    struct SearchKey;
    void appendContact(const std::shared_ptr<P2pUser>& person);

    std::unique_ptr<Collation> collation_;
    // Beside arrListOfConatct, one per contact.
    std::vector<SearchKey> keys_;
};

}  // namespace tovan
