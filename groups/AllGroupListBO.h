#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/BaseBO.h"
#include "groups/AllGroupListBO_Delegate.h"
#include "platform/ui/Object.h"

namespace tovan {

class GroupInfoBase;
class GroupServiceAcess;

// The user's groups, ten at a time in the service's order, with the unread total. One list
// request at a time: asking again while one runs does nothing. A refresh whose first row is
// unchanged keeps every row already loaded. Made with make_shared; main thread only.
class AllGroupListBO : public BaseBO, public std::enable_shared_from_this<AllGroupListBO> {
public:
    static constexpr int64_t kGroupListTag = 1504;
    static constexpr int64_t kPageSize = 10;

    std::vector<std::shared_ptr<GroupInfoBase>> arrListOfGroup;
    int64_t intStartIndex = 0;
    int64_t intEndIndex = kPageSize;
    int64_t intTotalUnreadCount = 0;
    plat::ui::Weak<AllGroupListBO_Delegate> callBackgroup;
    std::shared_ptr<GroupServiceAcess> groupAccess;

    ~AllGroupListBO() override;

    void setCallBackgroup(AllGroupListBO_Delegate* delegate) { callBackgroup = delegate; }
    // From the top.
    void retriveAllGroupList();
    // The next page after the rows held.
    void retriveGroupListByPagination();
    // Ends a list request still out: the tab trims its rows when it leaves, and a page asked
    // for after the rows it held then would land after the tenth row.
    void cancelAllOperation();
    bool isRequestInFlight() const { return inFlight_; }

    void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) override;
    void webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag, const std::string& message) override;

private:
    void send(const std::string& start, const std::string& end);
    void tellModified(bool firstPage);
    void showNetworkActivity(bool visible);
    bool refreshing_ = false;
    bool inFlight_ = false;
};

}  // namespace tovan
