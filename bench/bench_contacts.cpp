// The contact list: reading 5,000 address-book people into contacts (numbers checked, names
// folded for search), sorting them in Norwegian order and building the letter sections,
// beside a plain sort of the same names with an ICU Norwegian collator.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "bench/support/DatabaseRatio.h"
#include "people/RetriveAllContactsBL.h"
#include "platform/devices/AddressBook.h"

namespace {

constexpr int kPeople = 5000;

// Deterministic people: Norwegian and foreign names, some with Æ, Ø, Å or accents, some
// organisations, numbers written in every accepted form.
std::vector<plat::devices::Person> samplePeople() {
    const char* first[] = {"Ola", "Kari", "Åse", "Øystein", "Ærling", "Élise", "Per", "Ingrid", "bjørn", "Lars",
                           "Sofie", "Märta", "Zainab", "Ümit", "Nora", "Emil", "Jonas", "Maja", "Aksel", "Ida"};
    const char* last[] = {"Nordmann", "Hansen", "Olsen", "Johansen", "Berg", "Østby", "Ås", "Dæhli", "Larsen",
                          "Lie", "Moe", "Strand", "Bakke", "Haugen", "Solberg", "Ødegård", "Aase", "Zahl", "", "Li"};
    const char* forms[] = {"%s", "+47 %s", "0047%s", "47 %s"};
    std::vector<plat::devices::Person> people;
    people.reserve(kPeople);
    for (int i = 0; i < kPeople; ++i) {
        plat::devices::Person p;
        if (i % 25 == 0) {
            p.organization = std::to_string(i) + " Service AS";
        } else {
            p.firstName = first[(i * 7) % 20];
            p.lastName = std::string(last[(i * 13) % 20]) + (i % 3 ? "" : " " + std::to_string(i));
        }
        const std::string local = (i % 2 ? "4" : "9") + std::to_string(1000000 + i * 17);
        char phone[40];
        std::snprintf(phone, sizeof phone, forms[i % 4], local.c_str());
        p.phoneNumbers = {{"mobile", phone}};
        people.push_back(std::move(p));
    }
    return people;
}

std::vector<std::string> namesOf(const std::vector<plat::devices::Person>& people) {
    std::vector<std::string> names;
    for (const auto& p : people) {
        if (!p.firstName.empty() && !p.lastName.empty()) names.push_back(p.firstName + " " + p.lastName);
        else if (!p.firstName.empty()) names.push_back(p.firstName);
        else if (!p.lastName.empty()) names.push_back(p.lastName);
        else names.push_back(p.organization);
    }
    return names;
}

void BM_Contacts_LoadAndSection(benchmark::State& state) {
    const auto people = samplePeople();
    size_t listed = 0;
    for (auto _ : state) {
        tovan::RetriveAllContactsBL list;
        list.arrangeContactsFromPeople(people);
        listed = list.arrListOfConatct.size();
        benchmark::DoNotOptimize(list.arrContactCategory.data());
    }
    if (listed != kPeople) state.SkipWithError("not every contact was listed");
}
BENCHMARK(BM_Contacts_LoadAndSection)->Unit(benchmark::kMillisecond);

void BM_Contacts_IcuCollatorSort(benchmark::State& state) {
    const auto names = namesOf(samplePeople());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("nb", "NO"), status));
        if (U_FAILURE(status)) state.SkipWithError("no collator");
        std::vector<icu::UnicodeString> text;
        text.reserve(names.size());
        for (const auto& name : names) text.push_back(icu::UnicodeString::fromUTF8(name));
        std::sort(text.begin(), text.end(), [&](const icu::UnicodeString& a, const icu::UnicodeString& b) {
            UErrorCode s = U_ZERO_ERROR;
            return collator->compare(a, b, s) == UCOL_LESS;
        });
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Contacts_IcuCollatorSort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tovan::bench::runDatabaseRatio(argc, argv, "contacts", "BM_Contacts_LoadAndSection",
                                          "BM_Contacts_IcuCollatorSort");
}
