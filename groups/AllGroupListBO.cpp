/*
 * Loads the user's groups page by page and merges each answer into the rows already held. Both
 * ways of asking go through send(), whose completion block clears the in-flight flag and hands the
 * answer to the base class's error check; a reply parsed here ends in a call to the delegate. The
 * start index tells a first page from a later one, and the refresh flag decides whether the held
 * rows are replaced or added to. Both must therefore be set before the request goes out and
 * settled after its answer.
 */
#include "groups/AllGroupListBO.h"

#include <algorithm>

#include "core/net/UtilsRequest.h"
#include "groups/GroupInfoBase.h"
#include "groups/GroupServiceAcess.h"
#include "platform/base/LooseValue.h"
#include "platform/ui/Application.h"

namespace tovan {

AllGroupListBO::~AllGroupListBO() {
    arrListOfGroup.clear();
    if (groupAccess) groupAccess->removeAllConnectionWithCallbackNil();
}

void AllGroupListBO::showNetworkActivity(bool visible) {
    plat::ui::Application::sharedApplication().networkActivityIndicatorVisible = visible;
}

// A start index of 0 marks the coming answer as a first page. The held rows are not cleared here,
// so they stay on show until a new page has been parsed.
void AllGroupListBO::retriveAllGroupList() {
    if (inFlight_) return;
    refreshing_ = true;
    intStartIndex = 0;
    intEndIndex = kPageSize;
    send("0", std::to_string(kPageSize));
}

// The range follows from the rows held, not from the stored indices: with 20 rows it asks from
// "20" to "30", and after the list was trimmed to 10 it asks from "10" to "20".
void AllGroupListBO::retriveGroupListByPagination() {
    if (inFlight_) return;
    const auto held = static_cast<int64_t>(arrListOfGroup.size());
    send(std::to_string(held), std::to_string(held + kPageSize));
}

// Resets the flags itself instead of leaving that to the completion block, so a new request can go
// out as soon as this returns. The delegate is not told.
void AllGroupListBO::cancelAllOperation() {
    if (!inFlight_) return;
    if (groupAccess) groupAccess->removeConnection();
    inFlight_ = false;
    refreshing_ = false;
    showNetworkActivity(false);
}

void AllGroupListBO::send(const std::string& start, const std::string& end) {
    inFlight_ = true;
    if (!groupAccess) groupAccess = std::make_shared<GroupServiceAcess>();
    showNetworkActivity(true);
    // The block holds a weak reference, so a request still out does not keep this object alive,
    // and a late answer finds nothing to update.
    std::weak_ptr<AllGroupListBO> weak = weak_from_this();
    groupAccess->getListofGroupsWithLastRefreshTimeWithUrlWithStartIndexWithEndIndexCompletionBlock(
        nullptr, std::nullopt, Utils::getP2PBaseURL() + "SplitBillGroup/fetchAllGroups", start, end,
        [weak](const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
               const std::optional<plat::net::HttpError>& error) {
            auto self = weak.lock();
            if (!self) return;
            self->inFlight_ = false;
            // Read before the handlers run, so the flag is cleared below only when this answer
            // belonged to a refresh.
            const bool refresh = self->refreshing_;
            self->checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(response, body, error, kGroupListTag);
            if (refresh) self->refreshing_ = false;
            self->showNetworkActivity(false);
        });
}

void AllGroupListBO::tellModified(bool firstPage) {
    if (auto* d = callBackgroup.as<AllGroupListBO_DelegateModifiedData>()) d->getGroupListWithModifiedData(firstPage);
}

void AllGroupListBO::webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) {
    if (tag != kGroupListTag || !reply) return;
    const bool firstPage = intStartIndex == 0;
    // Only a first page updates the unread total; later pages leave it alone.
    if (firstPage) intTotalUnreadCount = plat::loose::integerValue(plat::loose::nullSafeMember(*reply, "totalUnreadCount"));

    auto list = reply->find("groupList");
    if (list == reply->end() || !list->is_array() || list->empty()) {
        // Nothing new: the rows held stay, also on a refresh.
        if (groupAccess) groupAccess->removeConnection();
        tellModified(firstPage);
        return;
    }
    // The whole page is parsed aside first, because its first row must be compared with the held
    // one before the list changes.
    std::vector<std::shared_ptr<GroupInfoBase>> page;
    page.reserve(list->size());
    for (const auto& object : *list) {
        auto row = std::make_shared<GroupInfoBase>();
        row->doParsingFrogroup(object);
        page.push_back(std::move(row));
    }
    if (groupAccess) groupAccess->removeConnection();

    auto syncIndices = [this] {
        intStartIndex = static_cast<int64_t>(arrListOfGroup.size());
        intEndIndex = intStartIndex + kPageSize;
    };
    if (firstPage && !arrListOfGroup.empty()) {
        const auto& held = arrListOfGroup.front();
        const auto& fresh = page.front();
        // The newest group is the same and unchanged since: every row held is still good.
        if (held->strGroupId == fresh->strGroupId && held->dateLastRefrehTime == fresh->dateLastRefrehTime) {
            // The refresh had set the start index to 0, so the indices are brought back in line
            // with the rows held. The delegate gets false, as nothing calls for a jump to the top.
            syncIndices();
            inFlight_ = false;
            tellModified(false);
            showNetworkActivity(false);
            return;
        }
    }
    if (refreshing_) arrListOfGroup.clear();
    for (auto& row : page) {
        // A group added at the top between two requests shifts the rest down, so the next page can
        // repeat a held row. With 10 rows held and one repeat among 10 new ones, 19 remain.
        const bool repeat = std::any_of(arrListOfGroup.begin(), arrListOfGroup.end(),
                                        [&](const auto& held) { return held->strGroupId == row->strGroupId; });
        if (!repeat) arrListOfGroup.push_back(std::move(row));
    }
    // Must come before syncIndices(), which moves the start index off 0 and would make a first
    // page look like a later one.
    tellModified(intStartIndex == 0);
    refreshing_ = false;
    syncIndices();
}

void AllGroupListBO::webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag,
                                                                      const std::string& message) {
    if (auto* d = callBackgroup.as<AllGroupListBO_DelegateError>()) {
        // Cleared before the delegate is called, so it may ask again from inside its handler. Rows
        // and indices stay as they were.
        inFlight_ = false;
        d->webServiceErrorWithWebserviceTagWithErrorMessage(code, tag, message);
    }
}

}  // namespace tovan
