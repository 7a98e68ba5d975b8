#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "instore/terminal/TKSession.h"
#include "instore/terminal/TKSessionEvent.h"
#include "platform/base/NotificationCenter.h"

namespace tovan::test {

// The statuses the phone reports to the terminal (1 accepted, 5 cancelled, 7 declined), in
// order, for as long as this object lives.
class ReportedTerminalStatuses {
public:
    ReportedTerminalStatuses() {
        plat::NotificationCenter::defaultCenter().addObserver(this, kTKSessionEventNotification,
                                                              [this](const plat::Notification& note) { record(note); });
    }
    ~ReportedTerminalStatuses() { plat::NotificationCenter::defaultCenter().removeObserver(this); }
    ReportedTerminalStatuses(const ReportedTerminalStatuses&) = delete;
    ReportedTerminalStatuses& operator=(const ReportedTerminalStatuses&) = delete;

    std::vector<int64_t> statuses;

private:
    void record(const plat::Notification& note) {
        const auto found = note.objects.find(kTKSessionEventKey);
        if (found == note.objects.end()) return;
        const auto* event = std::any_cast<std::shared_ptr<TKSessionEvent>>(&found->second);
        if (!event) return;
        if (auto reported = std::dynamic_pointer_cast<TKTransactionStatusReportedEvent>(*event))
            statuses.push_back(reported->status);
    }
};

}  // namespace tovan::test
