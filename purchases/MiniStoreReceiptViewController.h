#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "merchant/P2BTransactionBMO.h"
#include "ui/StandInScreen.h"

namespace tovan {

// The mini store's receipt page. Only what the merchant receipt screen sets is here until
// the mini store's pages are built; until then it stands in with a way back.
class MiniStoreReceiptViewController : public StandInScreen {
public:
    MiniStoreReceiptViewController() : StandInScreen("miniStoreReceiptViewController") {}

    std::string URLToLoad;
    std::shared_ptr<P2BTransactionBMO> miniStoreTransaction;
    // 1 opened from the payment result, 0 from the payment detail screen.
    int64_t miniStorePresentationStyle = 0;
    void setURLToLoad(std::string url) { URLToLoad = std::move(url); }
    void setMiniStoreTransaction(std::shared_ptr<P2BTransactionBMO> transaction) {
        miniStoreTransaction = std::move(transaction);
    }
    void setMiniStorePresentationStyle(int64_t style) { miniStorePresentationStyle = style; }
};

}  // namespace tovan
