/*
 * Decides whether an information card is to be shown after a login and turns the fetched JSON into
 * the pages the card screen reads. The check takes the session's card id, stops when the id is
 * blank or in the stored list of seen ids, and otherwise fetches the card and hands on the
 * response only if it succeeded. The local steps call their blocks before they return; only the
 * fetch may answer later. The seen list is read for the check and extended when a card is saved.
 */
#include "purchases/P2BInfoCardBMO.h"

#include "core/net/ApplicationDataHandler.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/UtilsSession.h"
#include "platform/base/Device.h"
#include "platform/base/LooseValue.h"
#include "platform/base/UserDefaults.h"

namespace tovan {

namespace {

constexpr const char* kSeenCards = "INFOCARD";
constexpr const char* kSeenCardIds = "infoCardIds";
constexpr const char* kSeparator = "||";

// A missing entry, one that is no object, or ids that are no string all count as no list, so
// damaged defaults read as nothing seen.
std::optional<std::string> seenIds() {
    const auto stored = plat::UserDefaults::standard().objectForKey(kSeenCards);
    if (!stored || !stored->is_object()) return std::nullopt;
    auto it = stored->find(kSeenCardIds);
    if (it == stored->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// The card must be owned by a shared_ptr, because the blocks hold it through shared_from_this
// until the answer has been processed.
void P2BInfoCardBMO::checkAndfetchActiveInfoCardWithCompletionHandler(ResponseBlock completion) {
    infoCardIdString = Utils::getInfoCardId();
    auto self = shared_from_this();
    checkLocalDBForInfoCardIDCompletionHandler(
        infoCardIdString, [self, completion = std::move(completion)](bool nothingToShow, const std::string&) {
            if (nothingToShow) {
                if (completion) completion(nullptr);
                return;
            }
            self->fetchInfoCardDetailsWithCompletionHandler([self, completion](std::shared_ptr<Response> response) {
                self->processInfoCardDetailsResponseWithCompletionHandler(response, completion);
            });
        });
}

void P2BInfoCardBMO::checkLocalDBForInfoCardIDCompletionHandler(
    const std::string& cardId, const std::function<void(bool, const std::string&)>& completion) {
    if (cardId.empty() || cardId == "null" || cardId == "(null)") {
        completion(true, cardId);
        return;
    }
    // The block captures by reference, which holds only because the lookup runs it before
    // returning. A lookup that answered later would need copies of the id and the completion.
    cardAvaialbleInLocalDBForCardIDCompletionHandler(cardId, [&](bool seen) { completion(seen, cardId); });
}

void P2BInfoCardBMO::cardAvaialbleInLocalDBForCardIDCompletionHandler(const std::string& cardId,
                                                                      const std::function<void(bool)>& completion) {
    bool seen = false;
    if (const auto ids = seenIds()) {
        size_t start = 0;
        // Compares whole ids, so "1" is not found in "12||34". There the first pass compares
        // characters 0 to 2 and sets start to 4, the second compares 4 to 6 and sets start to 8,
        // past the size of 6, which ends the loop. The bound also keeps compare from throwing on a
        // start beyond the text.
        while (!seen && start <= ids->size()) {
            size_t end = ids->find(kSeparator, start);
            if (end == std::string::npos) end = ids->size();
            seen = ids->compare(start, end - start, cardId) == 0;
            start = end + 2;
        }
    }
    completion(seen);
}

void P2BInfoCardBMO::fetchInfoCardDetailsWithCompletionHandler(ResponseBlock completion) {
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createApplictionDataHandlerForTypeWithCallerReference(0, self);
    if (!handler) {
        if (completion) completion(nullptr);
        return;
    }
    // The handler holds its caller weakly: the block keeps the card alive until the answer.
    handler->fetchInfoCardDetailsForInfoCardIDWithCompletionHandler(
        Utils::getInfoCardId(), [self, handler, completion = std::move(completion)](std::shared_ptr<Response> response) {
            if (completion) completion(response);
        });
}

void P2BInfoCardBMO::processInfoCardDetailsResponseWithCompletionHandler(const std::shared_ptr<Response>& response,
                                                                        const ResponseBlock& completion) {
    if (completion) completion(response && response->isSuccess() ? response : nullptr);
}

void P2BInfoCardBMO::saveCardIDInLocalDBForCardID(const std::string& cardId) {
    const auto ids = seenIds();
    // The first id is stored bare and later ones follow the separator: "12", then "12||34".
    const std::string text = ids ? *ids + kSeparator + cardId : cardId;
    auto& defaults = plat::UserDefaults::standard();
    defaults.setObject(kSeenCards, plat::Json{{kSeenCardIds, text}});
    defaults.synchronize();
}

plat::Json P2BInfoCardBMO::readObject(const plat::Json&) { return plat::Json::object(); }

void P2BInfoCardBMO::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (!json.is_object()) return;
    // An id taken from the session by the check wins over the one in the answer.
    if (infoCardIdString.empty()) infoCardIdString = plat::loose::nullSafeMember(json, "infoCardId");
    publishedDateString = plat::loose::nullSafeMember(json, "publishedDate");
    auto templ = json.find("infoCardTemplate");
    // Without a template the pages and the name keep their earlier values.
    if (templ == json.end() || templ->is_null()) return;
    const auto languages = plat::Device::preferredLanguages();
    // Only the phone's first language counts: "nb-NO" gives "nb", while "nn-NO" or an empty list
    // gives "en".
    const std::string language = !languages.empty() && languages.front().find("nb") != std::string::npos ? "nb" : "en";
    plat::Json pages = plat::Json::array();
    if (templ->is_object()) {
        auto card = templ->find("infocard");
        if (card != templ->end() && card->is_object()) {
            auto list = card->find("page");
            if (list != card->end() && list->is_array()) pages = *list;
        }
    }
    // The page list is made with its first page: a card without pages shows three empty ones.
    if (!infoCardPages && !pages.empty()) infoCardPages.emplace();
    for (const auto& element : pages) {
        auto page = std::make_shared<P2BInfoCardPageModel>();
        if (element.is_object()) {
            if (auto it = element.find(language); it != element.end()) page->writeToObjectWithParams(*it, nullptr);
        }
        // Every element adds a page, even one without text in the chosen language, so page numbers
        // match the answer's order. Pages are appended to those already there.
        infoCardPages->push_back(std::move(page));
    }
    cardNameString = plat::loose::nullSafeMember(json, "infoCardName");
}

}  // namespace tovan
