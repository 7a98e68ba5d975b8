#include "platform/devices/AddressBook.h"

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"

namespace plat::devices {

namespace {

struct BookState {
    AddressBookAuthorizationStatus status = AddressBookAuthorizationStatus::NotDetermined;
    bool promptAnswer = true;
    int prompts = 0;
    int32_t nextRecord = 1;
    std::vector<Person> people;
};

ProcessLocal<BookState> gBook;

}  // namespace

AddressBookAuthorizationStatus AddressBook::authorizationStatus() {
    std::lock_guard lock(gBook.mutex());
    return gBook.get().status;
}

std::shared_ptr<AddressBook> AddressBook::createWithOptions() { return std::make_shared<AddressBook>(); }

void AddressBook::requestAccessWithCompletion(std::function<void(bool, int64_t)> completion) {
    bool granted;
    {
        std::lock_guard lock(gBook.mutex());
        auto& s = gBook.get();
        if (s.status == AddressBookAuthorizationStatus::NotDetermined) {
            ++s.prompts;
            s.status = s.promptAnswer ? AddressBookAuthorizationStatus::Authorized : AddressBookAuthorizationStatus::Denied;
        }
        granted = s.status == AddressBookAuthorizationStatus::Authorized;
    }
    dispatchGlobal([completion = std::move(completion), granted] {
        if (completion) completion(granted, 0);
    });
}

std::vector<Person> AddressBook::copyArrayOfAllPeople() const {
    std::lock_guard lock(gBook.mutex());
    if (gBook.get().status != AddressBookAuthorizationStatus::Authorized) return {};
    return gBook.get().people;
}

void AddressBook::setAuthorizationStatus(AddressBookAuthorizationStatus status) {
    std::lock_guard lock(gBook.mutex());
    gBook.get().status = status;
}

void AddressBook::setPromptAnswer(bool grant) {
    std::lock_guard lock(gBook.mutex());
    gBook.get().promptAnswer = grant;
}

int AddressBook::promptCount() {
    std::lock_guard lock(gBook.mutex());
    return gBook.get().prompts;
}

int32_t AddressBook::addPerson(Person person) {
    std::lock_guard lock(gBook.mutex());
    person.recordID = gBook.get().nextRecord++;
    gBook.get().people.push_back(std::move(person));
    return gBook.get().people.back().recordID;
}

}  // namespace plat::devices
