#include "groups/GroupParticipantBO.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsRequest.h"
#include "expenses/ExpensesBO.h"
#include "expenses/ParticipantServiceAccess.h"
#include "groups/GroupBO.h"
#include "people/P2pUser.h"
#include "platform/base/Files.h"
#include "platform/base/LooseValue.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/base/Formatters.h"

namespace tovan {

namespace {

using plat::loose::nullSafeMember;

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string decrypted(const plat::Json& object, const char* key) {
    const std::string cipher = nullSafeMember(object, key);
    if (cipher.empty()) return {};
    return Utils::decryptData(cipher).value_or("");
}

std::string withoutCharacters(std::string text, const std::string& removed) {
    text.erase(std::remove_if(text.begin(), text.end(), [&](char c) { return removed.find(c) != std::string::npos; }),
               text.end());
    return text;
}

std::string upper(const std::string& text) { return plat::uppercasedForLanguage(text); }

std::string filled(const std::string& key, const std::string& value) {
    std::string out = L(key);
    if (auto at = out.find("%@"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

// The picture file of a contact as PNG bytes; none when there is no readable picture.
plat::Bytes pngOfFile(const std::optional<std::string>& path) {
    if (!path || path->empty()) return {};
    const auto bytes = plat::files::readFile(*path);
    if (!bytes) return {};
    if (plat::codec::sniff(*bytes) == plat::codec::Format::Png) return *bytes;
    const auto pixels = plat::codec::decode(*bytes);
    return pixels ? plat::codec::encodePng(*pixels).value_or(plat::Bytes{}) : plat::Bytes{};
}

}  // namespace

GroupParticipantBO::GroupParticipantBO() : colorStatus(notDoneColor()) {}

GroupParticipantBO::~GroupParticipantBO() {
    if (participantAccess) participantAccess->removeAllConnectionWithCallbackNil();
}

void GroupParticipantBO::getGroupParticipantList(const plat::Json& participant) {
    strMobileNumber = decrypted(participant, "mobileNumber");
    strGroupUserDisplayName.clear();

    const std::string first = trimmed(nullSafeMember(participant, "userFirstNaam"));
    const std::string last = trimmed(nullSafeMember(participant, "userLastNaam"));
    strGroupUserName = first + " " + last;
    strGroupUserFastName = first;
    strGroupUserLastName = last;
    strGroupUserDisplayName = first;
    isUnregisterUser = false;

    if (!nullSafeMember(participant, "unregisteredMobileNumber").empty()) {
        const std::string number = decrypted(participant, "unregisteredMobileNumber");
        strGroupUserName = strGroupUserFastName = strMobileNumber = strGroupUserDisplayName = number;
        isUnregisterUser = true;
    }
    isAdmin = nullSafeMember(participant, "isAdmin") == "true";
    hasParicipatedInExpense = nullSafeMember(participant, "hasParicipatedInExpense") == "true";

    isLoginUser = nullSafeMember(participant, "isLoggedInUser") == "true";
    if (isLoginUser) strGroupUserName = strGroupUserDisplayName = strGroupUserFastName = L("YOU_TEXT");

    isSettled = nullSafeMember(participant, "hasSettled") == "true";
    colorStatus = isSettled ? doneColor() : notDoneColor();

    intTotalExpencesCount = plat::loose::integerValue(nullSafeMember(participant, "totalExpenseCount"));
    // One expense is said in the singular ("1 expense, not done").
    const bool one = intTotalExpencesCount == 1;
    strExpencesStatus = std::to_string(intTotalExpencesCount) + " " +
                        L(isSettled ? (one ? "EXPENSES_STATUS_IAM_DONE_ONE_TEXT" : "EXPENSES_STATUS_IAM_DONE_TEXT")
                                    : (one ? "EXPENSES_STATUS_NOTE_COMPLETE_ONE_TEXT" : "EXPENSES_STATUS_NOTE_COMPLETE_TEXT"));

    strImageId = nullSafeMember(participant, "prflPhotoId");
    strParticipantId = nullSafeMember(participant, "splitBillParticipantId");
    strGroupId = nullSafeMember(participant, "groupId");

    strImageTimeStamp.clear();
    if (participant.is_object() && participant.contains("imageRefreshTimeStamp")) {
        // A participant's key keeps the stamp's fraction point; a group's drops it.
        strImageTimeStamp = withoutCharacters(nullSafeMember(participant, "imageRefreshTimeStamp"), " -:");
        strImageId += "/" + strImageTimeStamp;
    }
    if (plat::loose::integerValue(strImageId) != 0) callWebserviceforUserImage(strImageId);
}

void GroupParticipantBO::addParticipantTogGroup(const P2pUser& contact) {
    strGroupUserName = contact.strUserName.value_or("");
    strMobileNumber = contact.strMobileNumber.value_or("");
    strRegisterInP2P = contact.strRegisterInP2P.value_or("");
    dataImageContact = pngOfFile(contact.profileImage);
    strProfileId = contact.strProfileId.value_or("");
    isNewlyparticipant = true;
    if (strRegisterInP2P == "Y") {
        isUnregisterUser = false;
    } else {
        isUnregisterUser = true;
        strGroupUserName = strMobileNumber;
    }
}

GroupBurdenEntry GroupParticipantBO::getGroupBurden(const plat::Json& burden) {
    strParticipantId = nullSafeMember(burden, "participantID");
    strGroupId = nullSafeMember(burden, "groupID");
    burdenAmount = plat::Decimal::fromString(nullSafeMember(burden, "amount"));
    return {strParticipantId, strGroupId, burdenAmount};
}

ParticipantServiceAccess& GroupParticipantBO::access() {
    if (!participantAccess) participantAccess = std::make_shared<ParticipantServiceAccess>();
    return *participantAccess;
}

void GroupParticipantBO::start(
    int64_t tag, WebserviceCallback block,
    const std::function<void(ParticipantServiceAccess&, ConnectionUtility::CompletionBlock)>& send) {
    setBlockWebserviceCallback(std::move(block));
    std::weak_ptr<GroupParticipantBO> weak = weak_from_this();
    send(access(), [weak, tag](const std::optional<plat::net::HttpResponse>& response,
                               const std::optional<std::string>& body, const std::optional<plat::net::HttpError>& error) {
        auto self = weak.lock();
        if (!self) return;
        // A request lost without any response must not read as success (code 0).
        if (auto code = ExpensesBO::noResponseCode(response, body)) {
            if (auto block = self->blockWebserviceCallback) block(std::any(), *code, tag);
            else self->webServiceErrorWithWebserviceTagWithErrorMessage(*code, tag, "");
            return;
        }
        self->checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(response, body, error, tag);
    });
}

void GroupParticipantBO::webserviceCallgetAllExpense(WebserviceCallback block) {
    start(kExpensesTag, std::move(block), [this](ParticipantServiceAccess& a, ConnectionUtility::CompletionBlock done) {
        a.getAllExpensesByParticipantWithUrlCompletionBlock(
            *this, Utils::getP2PBaseURL() + "SplitBillExpense/fetchAllExpensesByParticipant", std::move(done));
    });
}

void GroupParticipantBO::webserviceCallFormarkAsSettleIsAdminUserIDWithBlock(bool done, const std::string& participantId,
                                                                            WebserviceCallback block) {
    start(kMarkAsSettledTag, std::move(block), [&](ParticipantServiceAccess& a, ConnectionUtility::CompletionBlock next) {
        a.markasSettleWithSeletedValueIsAdminUserIDWithUrlCompletionBlock(
            this, done, participantId, Utils::getP2PBaseURL() + "SplitBillParticipants/markAsSettled", std::move(next));
    });
}

void GroupParticipantBO::webserviceCallFormarkAsSettleAllForAdminwithBlock(WebserviceCallback block) {
    start(kMarkAllAsSettledTag, std::move(block), [this](ParticipantServiceAccess& a, ConnectionUtility::CompletionBlock next) {
        a.markasSettleAllForAdminWithurlCompletionBlock(
            this, Utils::getP2PBaseURL() + "SplitBillParticipants/markAsSettled", std::move(next));
    });
}

void GroupParticipantBO::webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) {
    if (tag != kExpensesTag && tag != kMarkAsSettledTag && tag != kMarkAllAsSettledTag) return;
    if (tag == kExpensesTag && reply) {
        std::vector<std::shared_ptr<ExpensesBO>> expenses;
        if (auto list = reply->find("splitBillExpenseCustomViewDTOLst"); list != reply->end() && list->is_array()) {
            for (const auto& object : *list) {
                auto expense = std::make_shared<ExpensesBO>();
                expense->getExpenseDetailsWithparticipantId(object, strParticipantId);
                expenses.push_back(std::move(expense));
            }
        }
        expenseAmount = plat::Decimal::fromString(nullSafeMember(*reply, "totalAmount"));
        std::vector<std::shared_ptr<ExpensesBO>> added, partOf;
        for (const auto& expense : expenses) {
            // Ids are compared as exact text: a wildcard in one must not match another.
            (expense->strSplitBillParticipantId == strParticipantId ? added : partOf).push_back(expense);
        }
        arrExpenses.clear();
        if (!added.empty()) {
            arrExpenses.emplace_back(upper(isLoginUser ? L("EXPENSES_YOU_HAVE_ADDED_TEXT")
                                                       : filled("EXPENSES_USER_HAS_ADDED_TEXT", strGroupUserDisplayName)),
                                     std::move(added));
        }
        if (!partOf.empty()) {
            arrExpenses.emplace_back(upper(isLoginUser ? L("EXPENSES_YOU_ARE_PART_OF_TEXT")
                                                       : filled("EXPENSES_USER_PART_OF_TEXT", strGroupUserDisplayName)),
                                     std::move(partOf));
        }
    }
    if (participantAccess) participantAccess->removeConnection();
    if (blockWebserviceCallback) {
        auto block = blockWebserviceCallback;
        block(std::any(), 0, tag);
    }
}

void GroupParticipantBO::callWebserviceforUserImage(const std::string& pictureKey) {
    pictureView_ = std::make_shared<LazypicView>();
    pictureView_->imageDownLoadDelegate = this;
    pictureView_->getImagefromCacheWithP2bUserorNot(pictureKey + "/Userimage", 1);
}

void GroupParticipantBO::imageNotFound(const void*) { strImageId.clear(); }

void GroupParticipantBO::removeAllMemory() {
    strParticipantId.clear();
    strGroupId.clear();
    strProfileId.clear();
    strMobileNumber.clear();
    strGroupUserName.clear();
    strGroupUserFastName.clear();
    strGroupUserLastName.clear();
    strGroupUserDisplayName.clear();
    strImageId.clear();
    strImageTimeStamp.clear();
    strRegisterInP2P.clear();
    strExpencesStatus.clear();
    strSplitBillParticipantId.clear();
    dataImageContact.clear();
    arrExpenses.clear();
}

}  // namespace tovan
