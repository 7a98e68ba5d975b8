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
#include "bench/support/SampleAddressBook.h"
#include "people/RetriveAllContactsBL.h"
#include "platform/base/HeapPolicy.h"

namespace {

constexpr int kPeople = 5000;

void BM_Contacts_LoadAndSection(benchmark::State& state) {
    const auto people = tovan::bench::sampleAddressBook(kPeople);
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
    const auto names = tovan::bench::displayNamesOf(tovan::bench::sampleAddressBook(kPeople));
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
    plat::applyHeapPolicy();  // as the app's process has it
    return tovan::bench::runDatabaseRatio(argc, argv, "contacts", "BM_Contacts_LoadAndSection",
                                          "BM_Contacts_IcuCollatorSort");
}
