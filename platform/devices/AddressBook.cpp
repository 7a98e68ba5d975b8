#include "platform/devices/AddressBook.h"

#include <filesystem>
#include <system_error>

#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"

namespace plat::devices {

namespace {

constexpr const char* kFileSetting = "addressBookFile";

struct BookState {
    AddressBookAuthorizationStatus status = AddressBookAuthorizationStatus::NotDetermined;
    bool promptAnswer = true;
    int prompts = 0;
    int32_t nextRecord = 1;
    std::vector<Person> people;
    // The file named by the setting when it was read last, and its people.
    std::optional<std::string> filePath;
    std::vector<Person> filePeople;
};

ProcessLocal<BookState> gBook;

// The member's text: absent gives "", anything but a text of at most kMaxTextBytes fails.
bool textMember(const Json& object, const char* key, std::string& out, Problem& why) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) {
        why = Problem("PROBLEM_CONTACTS_MEMBER_NOT_TEXT", {Problem::verbatim(key)});
        return false;
    }
    if (it->get_ref<const std::string&>().size() > AddressBook::kMaxTextBytes) {
        why = Problem("PROBLEM_CONTACTS_MEMBER_TOO_LONG",
                      {Problem::verbatim(key), Problem::verbatim(std::to_string(AddressBook::kMaxTextBytes))});
        return false;
    }
    out = it->get<std::string>();
    return true;
}

std::optional<Person> personFromJson(const Json& json, Problem& why) {
    if (!json.is_object()) {
        why = Problem("PROBLEM_CONTACTS_ENTRY_NOT_OBJECT");
        return std::nullopt;
    }
    Person person;
    if (!textMember(json, "firstName", person.firstName, why) || !textMember(json, "lastName", person.lastName, why) ||
        !textMember(json, "organization", person.organization, why))
        return std::nullopt;
    auto numbers = json.find("phoneNumbers");
    if (numbers == json.end() || numbers->is_null()) return person;
    if (!numbers->is_array()) {
        why = Problem("PROBLEM_CONTACTS_NUMBERS_NOT_LIST");
        return std::nullopt;
    }
    if (numbers->size() > AddressBook::kMaxPhoneNumbers) {
        why = Problem("PROBLEM_CONTACTS_TOO_MANY_NUMBERS", {Problem::verbatim(std::to_string(AddressBook::kMaxPhoneNumbers))});
        return std::nullopt;
    }
    for (size_t i = 0; i < numbers->size(); ++i) {
        const Json& number = (*numbers)[i];
        LabeledValue value;
        Problem problem;
        if (!number.is_object()) problem = Problem("PROBLEM_CONTACTS_ENTRY_NOT_OBJECT");
        else if (textMember(number, "label", value.label, problem)) textMember(number, "value", value.value, problem);
        if (problem) {
            why = Problem("PROBLEM_CONTACTS_NUMBER", {Problem::verbatim(std::to_string(i + 1)), problem});
            return std::nullopt;
        }
        person.phoneNumbers.push_back(std::move(value));
    }
    return person;
}

// The people of the file, or none with the reason on stderr. Only a regular file is read,
// so a setting that names a pipe or a device cannot stall the reader.
std::vector<Person> readBookFile(const std::string& path) {
    auto refuse = [&](const Problem& why) {
        tell(Problem("PROBLEM_CONTACTS_NOT_USED", {files::quotedValue(path), why}));
        return std::vector<Person>{};
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return refuse(Problem("PROBLEM_CONTACTS_NOT_A_FILE"));
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > JsonLimits::kDefaultMaxBytes) return refuse(Problem("PROBLEM_CONTACTS_FILE_TOO_LARGE"));
    const auto text = files::readText(path);
    if (!text) return refuse(Problem("PROBLEM_CONTACTS_UNREADABLE"));
    Problem why;
    auto people = AddressBook::peopleFromJson(*text, &why);
    if (!people) return refuse(why);
    return std::move(*people);
}

}  // namespace

std::optional<std::vector<Person>> AddressBook::peopleFromJson(std::string_view text, Problem* error) {
    auto fail = [&](Problem why) -> std::optional<std::vector<Person>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    JsonRefusal refusal = JsonRefusal::None;
    const auto json = readJsonObject(text, &refusal);
    if (!json) {
        switch (refusal) {
            case JsonRefusal::TooLarge: return fail(Problem("PROBLEM_CONTACTS_TOO_LARGE"));
            case JsonRefusal::TooDeep: return fail(Problem("PROBLEM_CONTACTS_TOO_DEEP"));
            default: return fail(Problem("PROBLEM_CONTACTS_NOT_OBJECT"));
        }
    }
    auto list = json->find("people");
    if (list == json->end() || !list->is_array()) return fail(Problem("PROBLEM_CONTACTS_NO_LIST"));
    if (list->size() > kMaxPeople) return fail(Problem("PROBLEM_CONTACTS_TOO_MANY", {Problem::verbatim(std::to_string(kMaxPeople))}));
    std::vector<Person> people;
    people.reserve(list->size());
    int32_t record = 0;
    for (const Json& entry : *list) {
        Problem why;
        auto person = personFromJson(entry, why);
        if (!person) return fail(Problem("PROBLEM_CONTACTS_PERSON", {Problem::verbatim(std::to_string(record + 1)), why}));
        person->recordID = ++record;
        people.push_back(std::move(*person));
    }
    return people;
}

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
    auto& s = gBook.get();
    if (s.status != AddressBookAuthorizationStatus::Authorized) return {};
    const std::string path = Settings::string(kFileSetting);
    if (s.filePath != path) {
        s.filePeople = path.empty() ? std::vector<Person>{} : readBookFile(path);
        s.filePath = path;
    }
    std::vector<Person> all = s.filePeople;
    all.insert(all.end(), s.people.begin(), s.people.end());
    return all;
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
