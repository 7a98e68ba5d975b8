// The people search: the people tab's local search over 5,000 people (the name ignoring case
// and diacritics, or the mobile number), a few keystrokes of one search from opening to
// closing, beside a plain loop that folds each name with ICU and looks for the folded text
// in it.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "bench/support/DatabaseRatio.h"
#include "bench/support/SampleAddressBook.h"
#include "p2p/P2PPaymentInfo.h"
#include "people/P2PPaymentManager.h"
#include "people/P2pUser.h"

namespace {

constexpr int kPeople = 5000;

// What a person types into the search field, step by step: names with and without their
// marks, in either case, and part of a number.
const char* const kTexts[] = {"Ø", "Øy", "Øys", "oyst", "ÅSE", "ase", "Dæh", "elise", "Märta", "4100"};

std::vector<std::shared_ptr<tovan::P2PPaymentInfo>> sampleRows() {
    const auto names = tovan::bench::displayNamesOf(tovan::bench::sampleAddressBook(kPeople));
    std::vector<std::shared_ptr<tovan::P2PPaymentInfo>> rows;
    rows.reserve(names.size());
    for (int i = 0; i < kPeople; ++i) {
        auto row = std::make_shared<tovan::P2PPaymentInfo>();
        row->p2pUser = std::make_shared<tovan::P2pUser>();
        row->p2pUser->strProfileId = std::to_string(1000 + i);
        row->p2pUser->strUserName = names[static_cast<size_t>(i)];
        row->p2pUser->strMobileNumber = tovan::bench::mobileNumberOf(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

void BM_People_LocalSearch(benchmark::State& state) {
    auto manager = std::make_shared<tovan::P2PPaymentManager>();
    manager->latestTransactionArray = sampleRows();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const char* text : kTexts)
            manager->searchTransactionCompletionHandlerLocalWithtTransactionSearchServer(
                text, [&](tovan::P2PPaymentManager::Rows rows) { found += rows.size(); }, nullptr);
        manager->searchTransactionCompletionHandlerLocalWithtTransactionSearchServer(
            tovan::P2PPaymentManager::kCancelSearch, nullptr, nullptr);
    }
    if (found == 0) state.SkipWithError("the search found nobody");
}
BENCHMARK(BM_People_LocalSearch)->Unit(benchmark::kMillisecond);

// Lower case without combining marks, with ICU alone.
icu::UnicodeString folded(const icu::Normalizer2& nfd, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = nfd.normalize(text, status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    }
    return bare.foldCase();
}

void BM_People_IcuFoldAndFind(benchmark::State& state) {
    const auto names = tovan::bench::displayNamesOf(tovan::bench::sampleAddressBook(kPeople));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) state.SkipWithError("no normaliser");
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const char* text : kTexts) {
            const icu::UnicodeString part = folded(*nfd, icu::UnicodeString::fromUTF8(text));
            std::vector<size_t> hits;
            for (size_t i = 0; i < names.size(); ++i)
                if (folded(*nfd, icu::UnicodeString::fromUTF8(names[i])).indexOf(part) >= 0) hits.push_back(i);
            found += hits.size();
            benchmark::DoNotOptimize(hits.data());
        }
    }
    if (found == 0) state.SkipWithError("the search found nobody");
}
BENCHMARK(BM_People_IcuFoldAndFind)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tovan::bench::runDatabaseRatio(argc, argv, "people", "BM_People_LocalSearch", "BM_People_IcuFoldAndFind");
}
