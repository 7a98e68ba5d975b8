#include <fstream>

#include <gtest/gtest.h>

#include "platform/base/Settings.h"
#include "platform/devices/AddressBook.h"
#include "tests/support/TovanTest.h"

namespace plat::devices {
namespace {

class AddressBookFileTest : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        AddressBook::setAuthorizationStatus(AddressBookAuthorizationStatus::Authorized);
    }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = tempDir / name;
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(AddressBookFileTest, TheFileNamedByTheSettingFillsTheBookBeforeAddedPeople) {
    const std::string path = write("contacts.json", R"({"people": [
        {"firstName": "Kari", "lastName": "Nordmann", "phoneNumbers": [{"label": "mobile", "value": "+47 912 34 567"},
                                                                       {"value": "22 33 44 55"}]},
        {"organization": "Kiosken", "phoneNumbers": null},
        {"firstName": null, "extra": [1, 2]}]})");
    Person ola;
    ola.firstName = "Ola";
    AddressBook::addPerson(ola);
    auto book = AddressBook::createWithOptions();
    EXPECT_EQ(book->copyArrayOfAllPeople().size(), 1u) << "no file set";

    Settings::set("addressBookFile", path);
    const auto people = book->copyArrayOfAllPeople();
    ASSERT_EQ(people.size(), 4u);
    EXPECT_EQ(people[0].lastName, "Nordmann");
    ASSERT_EQ(people[0].phoneNumbers.size(), 2u);
    EXPECT_EQ(people[0].phoneNumbers[0].label, "mobile");
    EXPECT_EQ(people[0].phoneNumbers[1].value, "22 33 44 55");
    EXPECT_EQ(people[1].organization, "Kiosken");
    EXPECT_TRUE(people[2].firstName.empty());
    EXPECT_EQ(people[3].firstName, "Ola");

    // Read once: a later change of the file is seen after the setting changes.
    write("contacts.json", R"({"people": []})");
    EXPECT_EQ(book->copyArrayOfAllPeople().size(), 4u);
    AddressBook::setAuthorizationStatus(AddressBookAuthorizationStatus::Denied);
    EXPECT_TRUE(book->copyArrayOfAllPeople().empty());
}

// A file that cannot be used gives no people, with a reason that names what is wrong; the
// people added in process stay.
TEST_F(AddressBookFileTest, AnUnusableFileIsRefusedWithItsReason) {
    const std::string longText(AddressBook::kMaxTextBytes + 1, 'a');
    std::string manyNumbers = R"({"people": [{"phoneNumbers": [)";
    for (size_t i = 0; i <= AddressBook::kMaxPhoneNumbers; ++i) manyNumbers += std::string(i ? "," : "") + R"({"value": "1"})";
    manyNumbers += "]}]}";
    const std::pair<std::string, std::string> cases[] = {
        {"", "not a JSON object"},
        {"[1]", "not a JSON object"},
        {"{\"people\": 3}", "\"people\" is not a list"},
        {"{}", "\"people\" is not a list"},
        {"{\"people\": [{}, 7]}", "person 2 is not a JSON object"},
        {"{\"people\": [{\"lastName\": 12}]}", "person 1 \"lastName\" is not a text"},
        {"{\"people\": [{\"firstName\": \"" + longText + "\"}]}", "person 1 \"firstName\" is longer than 256 bytes"},
        {"{\"people\": [{\"phoneNumbers\": \"91234567\"}]}", "person 1 \"phoneNumbers\" is not a list"},
        {"{\"people\": [{\"phoneNumbers\": [\"91234567\"]}]}", "person 1 phone number 1 is not a JSON object"},
        {"{\"people\": [{\"phoneNumbers\": [{\"value\": 91234567}]}]}", "person 1 phone number 1 \"value\" is not a text"},
        {manyNumbers, "person 1 has more than 20 phone numbers"},
        {std::string(100, '[') + std::string(100, ']'), "nested too deeply"},
    };
    for (const auto& [text, reason] : cases) {
        Problem problem;
        EXPECT_FALSE(AddressBook::peopleFromJson(text, &problem).has_value()) << text.substr(0, 60);
        const std::string why = problem.text();
        EXPECT_NE(why.find(reason), std::string::npos) << why;
    }

    Person ola;
    ola.firstName = "Ola";
    AddressBook::addPerson(ola);
    for (const std::string& path : {write("broken.json", "{\"people\": [{\"firstName\": 1}]}"), tempDir.string(),
                                    (tempDir / "missing.json").string()}) {
        Settings::set("addressBookFile", path);
        const auto people = AddressBook::createWithOptions()->copyArrayOfAllPeople();
        ASSERT_EQ(people.size(), 1u) << path;
        EXPECT_EQ(people[0].firstName, "Ola");
    }
}

}  // namespace
}  // namespace plat::devices
