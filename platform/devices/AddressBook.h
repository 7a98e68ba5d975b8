#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Problem.h"
#include "platform/base/Types.h"

namespace plat::devices {

// The platform's numbers.
enum class AddressBookAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

struct LabeledValue {
    std::string label;  // e.g. "mobile", "home"
    std::string value;
};

struct Person {
    int32_t recordID = 0;  // given by the address book when added
    std::string firstName;
    std::string lastName;
    std::string organization;
    std::vector<LabeledValue> phoneNumbers;  // in the order kept by the book
    std::optional<Bytes> imageData;          // the contact's photo (encoded image bytes)
};

// The phone's address book: a small in-memory book that tests and the driver fill, and the
// application's permission to read it.
//
// requestAccessWithCompletion asks the person while undecided (setPromptAnswer; granted
// unless told otherwise); once decided it answers the decision without asking. The completion
// runs on a worker thread, never on the main thread. errorCode is 0.
// Reading people needs the permission: without it copyArrayOfAllPeople is empty.
//
// The book can also come from a JSON file named by the setting "addressBookFile" (empty: no
// file), read when the people are first asked for after the setting names it:
//   {"people": [{"firstName": "Kari", "lastName": "Nordmann", "organization": "",
//                "phoneNumbers": [{"label": "mobile", "value": "+47 912 34 567"}]}, ...]}
// Every member of a person may be left out. A file that cannot be used gives no people and
// says why once on stderr; the people added in process stay.
class AddressBook {
public:
    static AddressBookAuthorizationStatus authorizationStatus();  // any thread
    static std::shared_ptr<AddressBook> createWithOptions();

    void requestAccessWithCompletion(std::function<void(bool granted, int64_t errorCode)> completion);
    // The file's people first, then the ones added in process, each in its order; any thread.
    std::vector<Person> copyArrayOfAllPeople() const;

    // Limits of the file: the JSON reader's size and depth, and these.
    static constexpr size_t kMaxPeople = 100000;
    static constexpr size_t kMaxPhoneNumbers = 20;
    static constexpr size_t kMaxTextBytes = 256;
    // The people of an address-book file's text, or nullopt with the reason (naming the
    // person and member at fault) in *error.
    static std::optional<std::vector<Person>> peopleFromJson(std::string_view text, Problem* error = nullptr);

    // --- the driver and tests (any thread)
    static void setAuthorizationStatus(AddressBookAuthorizationStatus status);
    static void setPromptAnswer(bool grant);
    static int promptCount();
    static int32_t addPerson(Person person);  // returns its record id
};

}  // namespace plat::devices
