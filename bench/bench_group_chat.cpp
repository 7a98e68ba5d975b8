// The group chat: 40 pages of 50 messages, newest page first as the group screen loads them,
// merged into day sections by the current group, beside the same messages read the same way,
// sorted by time once (stably) and grouped into days by a plain loop.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/DatabaseRatio.h"
#include "groups/GroupBO.h"
#include "groups/GroupChatBO.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/Formatters.h"
#include "platform/base/LooseValue.h"

namespace {

// Together these give 2,000 messages, numbered 0 (oldest) to 1999 (newest); the date arithmetic in
// samplePages yields real calendar days only up to 3,514 messages, after which it would write
// April 31.
constexpr int kPages = 40;
constexpr int kPageSize = 50;

// Ids run from 3000 to 3004, the same range samplePages draws its senders from, so each message
// finds its member; the first one is the logged-in user.
std::vector<std::shared_ptr<tovan::GroupParticipantBO>> sampleMembers() {
    std::vector<std::shared_ptr<tovan::GroupParticipantBO>> members;
    for (int i = 0; i < 5; ++i) {
        auto p = std::make_shared<tovan::GroupParticipantBO>();
        p->strParticipantId = std::to_string(3000 + i);
        p->strGroupUserFastName = "Deltaker" + std::to_string(i);
        p->isLoginUser = i == 0;
        members.push_back(std::move(p));
    }
    return members;
}

// Message n of 2,000, about 25 minutes apart over five weeks; page 0 holds the newest.
std::vector<plat::Json> samplePages() {
    std::vector<plat::Json> pages;
    const int total = kPages * kPageSize;
    for (int page = 0; page < kPages; ++page) {
        plat::Json list = plat::Json::array();
        for (int k = 0; k < kPageSize; ++k) {
            // Counts down across pages and within each one: page 0 starts at 1999 and ends at
            // 1950, and page 39 ends at 0.
            const int n = total - 1 - (page * kPageSize + k);
            const int minutes = n * 25;
            char stamp[40];
            // Months are taken as 31 days long, which is exact for March, so the days run on into
            // April without a gap. Message 1999 is 49,975 minutes in, that is day 34 at 16:55, and
            // becomes 2026-04-04 16:55:19.000.
            std::snprintf(stamp, sizeof stamp, "2026-%02d-%02d %02d:%02d:%02d.000", 3 + minutes / (60 * 24 * 31),
                          1 + (minutes / (60 * 24)) % 31, (minutes / 60) % 24, minutes % 60, n % 60);
            list.push_back({{"message", "Melding " + std::to_string(n)},
                            {"createdDate", stamp},
                            {"participantId", std::to_string(3000 + n % 5)},
                            {"participantMobileNumber", ""}});
        }
        pages.push_back({{"groupChatList", list}});
    }
    return pages;
}

void BM_GroupChat_MergePages(benchmark::State& state) {
    const auto pages = samplePages();
    const auto members = sampleMembers();
    size_t days = 0;
    for (auto _ : state) {
        // A fresh group for each iteration, so every merge starts without the messages of the one
        // before; building and destroying it is part of the measured time.
        tovan::GroupBO group;
        group.arrGroupParticipant = members;
        for (const auto& page : pages) group.parseChatPage(page);
        days = group.arrChatMessageList->size();
        benchmark::DoNotOptimize(group.arrChatMessageList->data());
    }
    if (days == 0) state.SkipWithError("no days");
}
BENCHMARK(BM_GroupChat_MergePages)->Unit(benchmark::kMillisecond);

void BM_GroupChat_SortAndGroup(benchmark::State& state) {
    const auto pages = samplePages();
    const auto members = sampleMembers();
    // Built before the loop, so that only parsing and formatting are timed, not setting up the
    // formatters.
    const plat::DateFormatter reader("en_US", "yyyy-MM-dd HH:mm:ss.SSS");
    const plat::DateFormatter writer("en_US", "yyyy-MM-dd");
    size_t days = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<tovan::GroupChatBO>> all;
        for (const auto& page : pages) {
            for (const auto& object : page["groupChatList"]) {
                auto m = std::make_shared<tovan::GroupChatBO>();
                m->strMessagedetail = plat::loose::nullSafeMember(object, "message");
                m->messageDate = reader.parse(plat::loose::nullSafeMember(object, "createdDate"));
                m->strdate = m->messageDate ? writer.format(*m->messageDate) : std::string();
                m->strParticipantid = plat::loose::nullSafeMember(object, "participantId");
                // A linear scan is enough for five members; a sender not found would keep the
                // default name and message type.
                for (const auto& p : members) {
                    if (p->strParticipantId == m->strParticipantid) {
                        m->strName = p->strGroupUserFastName + "...";
                        m->senderMessageType = p->isLoginUser ? 1 : 2;
                        break;
                    }
                }
                all.push_back(std::move(m));
            }
        }
        // Orders oldest first and dereferences both dates, so each createdDate must have parsed.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return *a->messageDate < *b->messageDate; });
        std::vector<tovan::GroupChatDay> chat;
        for (auto& m : all) {
            // Comparing with the last section alone is enough because the messages are sorted: a
            // day's messages are adjacent, and a new date always opens a new section.
            if (chat.empty() || chat.back().first != m->strdate) chat.push_back({m->strdate, {}});
            chat.back().second.push_back(std::move(m));
        }
        days = chat.size();
        benchmark::DoNotOptimize(chat.data());
    }
    if (days == 0) state.SkipWithError("no days");
}
BENCHMARK(BM_GroupChat_SortAndGroup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The strings repeat the names of the two registered functions, so a rename has to be made
    // here too.
    return tovan::bench::runDatabaseRatio(argc, argv, "group_chat", "BM_GroupChat_MergePages",
                                          "BM_GroupChat_SortAndGroup");
}
