/*
 * Runs the list logic behind the contact search with no view: people are put into the platform's
 * address book, retiveAllContactFromAddressBook reads them, and the tests compare the flat list
 * arrListOfConatct and the sections of arrContactCategory with the expected ones. Searches and a
 * person confirmed by the service then rebuild those sections from the same contacts. The list
 * reports through a delegate that just records its calls. The permission and the recent people in
 * the shared cache have to be in place before the list is loaded.
 */
#include "people/RetriveAllContactsBL.h"

#include <algorithm>
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/store/HXDBDataBaseCache.h"
#include "people/P2pUser.h"
#include "platform/devices/AddressBook.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::devices::AddressBook;
using plat::devices::Person;

// Each number gets the same label, so what a case tests is the text of the number and not its
// label.
Person contact(const std::string& first, const std::string& last, std::vector<std::string> phones,
               const std::string& organization = "") {
    Person p;
    p.firstName = first;
    p.lastName = last;
    p.organization = organization;
    for (auto& phone : phones) p.phoneNumbers.push_back({"mobile", std::move(phone)});
    return p;
}

// Records what the list tells its screen.
class Screen : public RetriveAllContactsBL_delegate {
public:
    int shown = 0;
    // Nothing answers these look-ups, so a test sees the list as it is while one is still open.
    std::vector<std::shared_ptr<P2pUser>> lookups;
    void retriveAllContactFromPhone() override { ++shown; }
    void callWebserviceForValidMobileNumber(const std::shared_ptr<P2pUser>& person) override { lookups.push_back(person); }
    void canNotPerformActionSameMobileNumber() override {}
};

// Each section as "title: name, name" (the recent strip as its title alone, no hits as "-").
std::vector<std::string> layout(const RetriveAllContactsBL& list) {
    std::vector<std::string> out;
    for (const auto& s : list.arrContactCategory) {
        std::string line = s.title;
        if (s.kind == ContactSection::Kind::Recent) line += " (strip)";
        if (s.noRecord) line += ": -";
        // The strip's people are left out of its line, so a test that cares about them has to look
        // at recentTransactionList.
        for (size_t i = 0; i < s.people.size() && s.kind != ContactSection::Kind::Recent; ++i)
            line += (i ? ", " : ": ") + s.people[i]->strUserName.value_or("");
        out.push_back(line);
    }
    return out;
}

class ContactsTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        AddressBook::setAuthorizationStatus(plat::devices::AddressBookAuthorizationStatus::Authorized);
        list.callbackContact = &screen;
    }
    void load(const std::vector<Person>& people) {
        for (const auto& p : people) AddressBook::addPerson(p);
        list.retiveAllContactFromAddressBook();
    }
    // Declared before list and so destroyed after it: list holds the pointer to screen that SetUp
    // gives it.
    Screen screen;
    RetriveAllContactsBL list;
};

// The cases follow one rule: with blanks, brackets and dashes ignored and a leading +47, 0047 or
// 47 taken off, eight digits starting with 4 or 9 have to remain. "(+47) 912-34-567" gives
// 91234567, while "4712345678" leaves 12345678 and "+47 22 11 22 33" leaves 22112233, which start
// with other digits and give an empty text.
TEST_F(ContactsTest, APhoneEntryGivesItsMobileNumberOnlyInNorwegianForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"41234567", "41234567"},     {"+47 412 34 567", "41234567"}, {"0047 41234567", "41234567"},
        {"004791234567", "91234567"}, {"47 91 23 45 67", "91234567"}, {"(+47) 912-34-567", "91234567"},
        {"+47 22 11 22 33", ""},      {"22112233", ""},               {"912345678", ""},
        {"+46 70 123 45 67", ""},     {"4712345678", ""},             {"0046 912 34 567", ""},
        {"", ""},                     {"mobil", ""},
    };
    for (const auto& [entry, number] : cases)
        EXPECT_EQ(RetriveAllContactsBL::mobileNumberOfPhoneEntry(entry), number) << entry;
}

TEST_F(ContactsTest, AContactIsListedWithItsFirstMobileNumberOrNotAtAll) {
    load({contact("Landline", "First", {"+47 22 11 22 33", "+47 934 56 789"}),
          contact("Kari", "Nordmann", {"0047 45678901", "91234567"}), contact("Nine", "Digits", {"912345678"}),
          contact("", "", {}, "No Phone AS")});
    // Two of the four remain: one number has nine digits and the organisation has no number at
    // all. For "Landline First" the landline is passed over and the next number is used; Kari has
    // two mobile numbers and keeps the first. The result is sorted, so Kari comes before a person
    // who was added earlier.
    ASSERT_EQ(list.arrListOfConatct.size(), 2u);
    EXPECT_EQ(list.arrListOfConatct[0]->strUserName, "Kari Nordmann");
    EXPECT_EQ(list.arrListOfConatct[0]->strMobileNumber, "45678901");
    EXPECT_EQ(list.arrListOfConatct[1]->strUserName, "Landline First");
    EXPECT_EQ(list.arrListOfConatct[1]->strMobileNumber, "93456789");
    EXPECT_NE(std::dynamic_pointer_cast<P2pUserLocal>(list.arrListOfConatct[0]), nullptr);
}

TEST_F(ContactsTest, NamesComeFromFirstAndLastNameElseTheOrganisation) {
    load({contact("Ola", "", {"41000001"}), contact("", "Hansen", {"41000002"}), contact("", "", {"41000003"}, "Kiosken"),
          contact("Eva", "Li", {"41000004"}, "Firma"), contact("", "", {"41000005"})});
    std::vector<std::string> names;
    for (const auto& p : list.arrListOfConatct) names.push_back(p->strUserName.value_or("<none>"));
    // Eva has an organisation too, but her own name wins over it. A lone first or last name stands
    // without a blank beside it, and the nameless person sorts last.
    EXPECT_EQ(names, (std::vector<std::string>{"Eva Li", "Hansen", "Kiosken", "Ola", ""}));
}

// Norwegian order: Æ, Ø and Å after Z with sections of their own, letters with accents under
// their base letter, case ignored, whole names compared; digits, signs and other scripts
// under "#", last.
TEST_F(ContactsTest, SectionsFollowNorwegianCollationWithOthersLast) {
    load({contact("Åse", "Berg", {"41000001"}), contact("bjørn", "", {"41000002"}), contact("Øystein", "", {"41000003"}),
          contact("Ærlig", "", {"41000004"}), contact("Zara", "", {"41000005"}), contact("Élise", "", {"41000006"}),
          contact("Anna", "", {"41000007"}), contact("", "", {"41000008"}, "3M Norge"), contact("#1", "", {"41000009"}),
          contact("anders", "", {"41000010"}), contact("Per", "Ølstad", {"41000011"}), contact("Per", "Zeta", {"41000012"}),
          contact("Per", "Olsen", {"41000013"}), contact("Ümit", "", {"41000014"}), contact("Örjan", "", {"41000015"}),
          contact("Юрий", "", {"41000016"}), contact("", "", {"41000017"})});
    // "Per Zeta" comes before "Per Ølstad" because Ø follows Z inside a name too, not just as its
    // first letter. Ü counts as a form of Y and Ö as a form of Ø, so Örjan and Øystein share a
    // section, where r sorts before y.
    EXPECT_EQ(layout(list), (std::vector<std::string>{"A: anders, Anna", "B: bjørn", "E: Élise",
                                                      "P: Per Olsen, Per Zeta, Per Ølstad", "Y: Ümit", "Z: Zara",
                                                      "Æ: Ærlig", "Ø: Örjan, Øystein", "Å: Åse Berg",
                                                      "#: , #1, 3M Norge, Юрий"}));
    // One call for the whole load, not one for each contact or section.
    EXPECT_EQ(screen.shown, 1);
    // The sort key: the whole name in lower case, or "#".
    EXPECT_EQ(list.arrListOfConatct.front()->strFirstCharacter, "anders");
    // All four people of the last section share this key, so their order among themselves, from
    // the empty name to Юрий, has to come from comparing the names and not the keys.
    EXPECT_EQ(list.arrListOfConatct.back()->strFirstCharacter, "#");
    EXPECT_EQ(list.getfirstCharacterFromName("Åse Berg"), "åse berg");
    EXPECT_EQ(list.getfirstCharacterFromName("9 Volt"), "#");
}

// Equal names keep the order of the address book: the same person twice (once per number)
// and a name written composed and decomposed. Enough people that the sort does more than
// insert them one by one.
TEST_F(ContactsTest, EqualNamesKeepTheOrderOfTheAddressBook) {
    // The second and third entries are the same name: one uses the single letter U+00C5, the other
    // an A followed by the combining ring U+030A. They compare as equal though their bytes differ.
    const char* names[] = {"Kari Nordmann", "\u00C5se", "A\u030Ase", "Ola", "Per"};
    std::vector<Person> people;
    // Stepping by 3 through five names visits the indexes 0, 3, 1, 4, 2 and starts again, so each
    // name occurs 12 times, spread over the book. The numbers rise with i and have the same
    // length, so within one name the order of the book is also the sorted order of the number
    // texts.
    for (int i = 0; i < 60; ++i) people.push_back(contact(names[(i * 3) % 5], "", {std::to_string(41000100 + i)}));
    load(people);
    ASSERT_EQ(list.arrListOfConatct.size(), 60u);
    std::map<std::string, std::vector<std::string>> numbersByName;  // both spellings of Åse as one
    std::vector<std::string> order;
    for (const auto& p : list.arrListOfConatct) {
        const std::string name = p->strUserName == names[2] ? names[1] : p->strUserName.value_or("");
        // A name is noted when it differs from the one before it, so a name whose people were
        // split into two runs would appear twice in order.
        if (order.empty() || order.back() != name) order.push_back(name);
        numbersByName[name].push_back(p->strMobileNumber.value_or(""));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Kari Nordmann", "Ola", "Per", names[1]}));
    // A sort that is not stable could mix the numbers of equal names. For Åse the two spellings
    // have to alternate: 41000102 composed, 41000104 decomposed, 41000107 composed again.
    for (const auto& [name, numbers] : numbersByName)
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << name;
    ASSERT_EQ(list.arrContactCategory.size(), 4u);
    EXPECT_EQ(list.arrContactCategory[3].title, "\u00C5");
    EXPECT_EQ(list.arrContactCategory[3].people.size(), 24u);
}

// "Aa" at the start of a name is sorted as "Å", and the name is filed under Å with the names it
// sorts among; the list of contacts keeps the Norwegian order of the whole names.
TEST_F(ContactsTest, NamesStartingWithAaAreOrderedAndFiledAsAa) {
    load({contact("Aase", "Berg", {"41000001"}), contact("Zara", "", {"41000002"}), contact("\u00C5se", "", {"41000003"}),
          contact("Anna", "", {"41000004"}), contact("", "", {"41000005"}, "Aamodt AS"), contact("Bj\u00F8rn", "", {"41000006"}),
          contact("#1", "", {"41000007"}), contact("\u00D8ystein", "", {"41000008"}), contact("aasmund", "", {"41000009"}),
          contact("A", "", {"41000010"})});
    // With Aa read as Å, the m of Aamodt comes before s, "Åse" before the longer "Aase Berg", and
    // its e before the m of aasmund.
    EXPECT_EQ(layout(list), (std::vector<std::string>{"A: A, Anna", "B: Bj\u00F8rn", "Z: Zara", "\u00D8: \u00D8ystein",
                                                      "\u00C5: Aamodt AS, \u00C5se, Aase Berg, aasmund", "#: #1"}));
    std::vector<std::string> names;
    for (const auto& p : list.arrListOfConatct) names.push_back(p->strUserName.value_or(""));
    // If Aa were sorted as two letters, Aamodt AS, Aase Berg and aasmund would stand between A and
    // Anna here, and section Å could not be one run of this list.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Anna", "Bj\u00F8rn", "Zara", "\u00D8ystein", "Aamodt AS",
                                               "\u00C5se", "Aase Berg", "aasmund", "#1"}));
    EXPECT_EQ(list.sectionTitleForName("Aa"), "\u00C5");
    EXPECT_EQ(list.sectionTitleForName("Ab"), "A");
}

// Many names of every kind against a plain stable sort with a Norwegian collator ("#" names
// last): the list sorts a section at a time and merges, which must give the same order.
TEST_F(ContactsTest, TheOrderIsThatOfAStableNorwegianSortOfTheWholeNames) {
    const char* starts[] = {"Aa", "aa", "A", "\u00C5", "\u00E5", "\u00C6", "\u00D8", "\u00F8", "\u00C9", "E", "O",
                            "\u00D6", "Z", "z", "Y", "\u00DC", "B", "3", "#", "\u042E", "", " "};
    const char* rests[] = {"se", "nna", "modt", "rling", "", "ystein", "va", "ASE", "se Berg", "lise", "la"};
    std::vector<Person> people;
    for (int i = 0; i < 400; ++i) {
        // i = 0 gives "Aase", i = 1 "øystein" and i = 3 a single blank. The steps 7 and 5 share no
        // factor with 22 and 11, so every start and every rest is used; the combination repeats
        // after 22 people, so each name occurs many times.
        const std::string name = std::string(starts[(i * 7) % 22]) + rests[(i * 5) % 11];
        people.push_back(contact(name, "", {std::to_string(41000000 + i)}));
    }
    load(people);
    std::vector<std::string> expected;
    // The whole name was given as first name with no last name, so this text is also the name the
    // list shows.
    for (const auto& p : people) expected.push_back(p.firstName);
    UErrorCode status = U_ZERO_ERROR;
    // The caller owns the collator that createInstance returns. The check below lets ICU's
    // warnings pass, such as the one for falling back to a more general locale, and stops at a
    // real failure before the collator is used.
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("nb", "NO"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
        // Which names belong under "#" is asked of the list, while the order within both groups
        // comes from ICU. If just one of the two is a "#" name, a goes first exactly when b is
        // that one. Equal names give false in both directions, so stable_sort keeps them in the
        // order of the book.
        const bool aOther = list.sectionTitleForName(a) == "#", bOther = list.sectionTitleForName(b) == "#";
        if (aOther != bOther) return bOther;
        UErrorCode s = U_ZERO_ERROR;
        return collator->compare(icu::UnicodeString::fromUTF8(a), icu::UnicodeString::fromUTF8(b), s) == UCOL_LESS;
    });
    std::vector<std::string> names;
    for (const auto& p : list.arrListOfConatct) names.push_back(p->strUserName.value_or(""));
    EXPECT_EQ(names, expected);
    // Each section holds a run of that order: read section by section, the list is the same.
    std::vector<std::string> bySection;
    // Equality with the flat list also shows that no one is lost between sections or filed in two
    // of them.
    for (const auto& section : list.arrContactCategory)
        if (section.kind != ContactSection::Kind::Recent)
            for (const auto& p : section.people) bySection.push_back(p->strUserName.value_or(""));
    EXPECT_EQ(bySection, names);
}

TEST_F(ContactsTest, RecentPeopleComeFirstAndAnEmptyBookShowsNoRecord) {
    auto recent = std::make_shared<P2pUser>();
    recent->strUserName = "Per Olsen";
    recent->strMobileNumber = "41234567";
    HXDBDataBaseCache::sharedDBCache().latestSearchedUserList = std::vector{recent};
    load({});
    // With no contacts the strip still shows, followed by a section for the missing hits; once
    // Kari is in the book, her section takes that one's place.
    EXPECT_EQ(layout(list), (std::vector<std::string>{"RECENTLY_USED_TEXT (strip)", "RESULTANT_TEXT: -"}));
    ASSERT_EQ(list.recentTransactionList.size(), 1u);
    // Compares pointers: the strip holds the cached object itself, not a copy.
    EXPECT_EQ(list.recentTransactionList[0], recent);

    AddressBook::addPerson(contact("Kari", "", {"91234567"}));
    // The old sections are removed by hand, so what is compared below was built by the second load
    // alone.
    list.arrContactCategory.clear();
    list.retiveAllContactFromAddressBook();
    EXPECT_EQ(layout(list), (std::vector<std::string>{"RECENTLY_USED_TEXT (strip)", "K: Kari"}));
}

TEST_F(ContactsTest, WithoutPermissionTheBookIsEmpty) {
    AddressBook::setAuthorizationStatus(plat::devices::AddressBookAuthorizationStatus::Denied);
    // Kari is put into the book in spite of the refusal, so the empty list comes from the missing
    // permission and not from an empty book.
    load({contact("Kari", "", {"91234567"})});
    EXPECT_TRUE(list.arrListOfConatct.empty());
    EXPECT_EQ(layout(list), (std::vector<std::string>{"RESULTANT_TEXT: -"}));
}

// The filter ignores case and diacritics in names (the stroke of ø too) and finds digits in
// numbers; recent people are not searched; clearing the text brings every section back.
TEST_F(ContactsTest, TheLocalFilterFoldsCaseAndDiacritics) {
    auto recent = std::make_shared<P2pUser>();
    recent->strUserName = "Åse Recent";
    recent->strMobileNumber = "99999999";
    HXDBDataBaseCache::sharedDBCache().latestSearchedUserList = std::vector{recent};
    load({contact("Åse", "Berg", {"41234567"}), contact("Élise", "Moe", {"92345123"}), contact("Bjørn", "Øy", {"93456789"}),
          contact("Ole", "Brun", {"45123999"})});
    // The text may stand anywhere in the folded name. "ø" counts as o and so hits Bjørn Øy, Élise
    // Moe and Ole Brun, but "ølise" counts as olise, which "elise moe" does not contain. "oe"
    // finds Moe and not Øy, since ø is folded to o and not to oe. 123 is found in 41234567,
    // 92345123 and 45123999.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"ase", {"RESULTANT_TEXT: Åse Berg"}},
        {"ÅSE", {"RESULTANT_TEXT: Åse Berg"}},
        {"ELISE", {"RESULTANT_TEXT: Élise Moe"}},
        {"ølise", {"RESULTANT_TEXT: -"}},
        {"ø", {"RESULTANT_TEXT: Bjørn Øy, Élise Moe, Ole Brun"}},
        {"BJØRN ø", {"RESULTANT_TEXT: Bjørn Øy"}},
        {"bjorn oy", {"RESULTANT_TEXT: Bjørn Øy"}},
        {"123", {"RESULTANT_TEXT: Élise Moe, Ole Brun, Åse Berg"}},
        {"oe", {"RESULTANT_TEXT: Élise Moe"}},
        {"Recent", {"RESULTANT_TEXT: -"}},
        {"", {"RECENTLY_USED_TEXT (strip)", "B: Bjørn Øy", "E: Élise Moe", "O: Ole Brun", "Å: Åse Berg"}},
    };
    for (const auto& [text, expected] : cases) {
        // The same list is searched without a reset, so the cases also show that a search starts
        // from all contacts: "ø" finds three people right after "ølise" found none.
        list.searchUserFromLocalContacts(text);
        EXPECT_EQ(layout(list), expected) << text;
    }
    EXPECT_TRUE(screen.lookups.empty());
}

// A typed number that no contact has goes to the screen as typed when its form is one of the
// mobile forms; a number with blanks, or of another length, finds nothing.
TEST_F(ContactsTest, ATypedNumberWithoutContactIsHandedOverAsTyped) {
    load({contact("Kari", "", {"91234567"})});
    // Unlike a phone entry from the book, a typed text is not rid of its blanks: "923 45 678"
    // fails where the entry "47 91 23 45 67" passes. The others refused have nine digits, a first
    // digit other than 4 or 9, or a foreign prefix.
    const std::pair<const char*, bool> cases[] = {
        {"92345678", true},    {"+4792345678", true},    {"004745678901", true}, {"4792345678", true},
        {"923 45 678", false}, {"923456789", false},     {"+47923456789", false}, {"0047923456789", false},
        {"12345678", false},   {"+46 92345678", false},
    };
    for (const auto& [typed, handed] : cases) {
        // The recorder is shared by the cases, so it is emptied before each; otherwise the count
        // of one below would include earlier numbers.
        screen.lookups.clear();
        screen.shown = 0;
        list.searchUserFromLocalContacts(typed);
        if (handed) {
            ASSERT_EQ(screen.lookups.size(), 1u) << typed;
            EXPECT_EQ(screen.lookups[0]->strMobileNumber, typed);
            EXPECT_EQ(screen.lookups[0]->strUserName, "");
            EXPECT_TRUE(list.arrContactCategory.empty()) << "nothing is shown until the look-up answers";
            EXPECT_EQ(screen.shown, 0);
        } else {
            EXPECT_TRUE(screen.lookups.empty()) << typed;
            EXPECT_EQ(layout(list), (std::vector<std::string>{"RESULTANT_TEXT: -"})) << typed;
        }
    }
    // A contact's own number is found among the contacts, not looked up.
    screen.lookups.clear();
    list.searchUserFromLocalContacts("91234567");
    EXPECT_EQ(layout(list), (std::vector<std::string>{"RESULTANT_TEXT: Kari"}));
    EXPECT_TRUE(screen.lookups.empty());
}

TEST_F(ContactsTest, AConfirmedPersonIsTheResultAndJoinsTheContacts) {
    load({contact("Kari", "", {"91234567"})});
    auto confirmed = std::make_shared<P2pUser>();
    confirmed->strUserName = "Ingrid Hansen";
    confirmed->strMobileNumber = "92345678";
    list.saveSearchValidateUserToLocalList(confirmed);
    // The confirmed person stands alone as the result, though Kari is still a contact.
    EXPECT_EQ(layout(list), (std::vector<std::string>{"RESULTANT_TEXT: Ingrid Hansen"}));
    // The key is written into the object passed in, so the caller's person is changed by the call.
    EXPECT_EQ(confirmed->strFirstCharacter, "ingrid hansen");
    list.searchUserFromLocalContacts("hans");
    EXPECT_EQ(layout(list), (std::vector<std::string>{"RESULTANT_TEXT: Ingrid Hansen"}));
    list.searchUserFromLocalContacts("");
    EXPECT_EQ(layout(list), (std::vector<std::string>{"I: Ingrid Hansen", "K: Kari"}));
    // A nameless confirmed person sorts under "#".
    auto nameless = std::make_shared<P2pUser>();
    nameless->strUserName = "";
    nameless->strMobileNumber = "45678901";
    list.saveSearchValidateUserToLocalList(nameless);
    EXPECT_EQ(nameless->strFirstCharacter, "#");
}

}  // namespace
}  // namespace tovan
