#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
class AddressBook {
public:
    static AddressBookAuthorizationStatus authorizationStatus();  // any thread
    static std::shared_ptr<AddressBook> createWithOptions();

    void requestAccessWithCompletion(std::function<void(bool granted, int64_t errorCode)> completion);
    std::vector<Person> copyArrayOfAllPeople() const;  // in the order added; any thread

    // --- the driver and tests (any thread)
    static void setAuthorizationStatus(AddressBookAuthorizationStatus status);
    static void setPromptAnswer(bool grant);
    static int promptCount();
    static int32_t addPerson(Person person);  // returns its record id
};

}  // namespace plat::devices
