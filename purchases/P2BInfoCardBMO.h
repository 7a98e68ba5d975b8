#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"
#include "purchases/P2BInfoCardPageModel.h"

namespace tovan {

// The operator's active information card after a login: whether it is to be shown (an id
// from the login, not seen on this phone before), its pages in Norwegian or English, and the
// list of cards seen (user defaults "INFOCARD" / "infoCardIds", ids joined by "||").
class P2BInfoCardBMO : public iSerializableProtocol, public std::enable_shared_from_this<P2BInfoCardBMO> {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;

    std::string infoCardIdString;
    std::string cardNameString;
    std::string publishedDateString;
    std::optional<std::vector<std::shared_ptr<P2BInfoCardPageModel>>> infoCardPages;

    // The block gets the successful Response (its result this model, filled) when a card is
    // to be shown, none otherwise: no id, the texts "null" or "(null)", a card seen before, or
    // a fetch that failed.
    void checkAndfetchActiveInfoCardWithCompletionHandler(ResponseBlock completion);
    // (nothing to show, the id)
    void checkLocalDBForInfoCardIDCompletionHandler(const std::string& cardId,
                                                    const std::function<void(bool, const std::string&)>& completion);
    // (already seen): one of the seen ids equals the id exactly.
    void cardAvaialbleInLocalDBForCardIDCompletionHandler(const std::string& cardId,
                                                          const std::function<void(bool)>& completion);
    void fetchInfoCardDetailsWithCompletionHandler(ResponseBlock completion);
    void processInfoCardDetailsResponseWithCompletionHandler(const std::shared_ptr<Response>& response,
                                                             const ResponseBlock& completion);
    // Appends the id to the seen list (also when it is there already).
    static void saveCardIDInLocalDBForCardID(const std::string& cardId);

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
};

}  // namespace tovan
