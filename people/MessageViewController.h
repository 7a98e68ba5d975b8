#pragma once
#include <memory>

#include "p2p/P2PPaymentInfo.h"
#include "platform/ui/ViewController.h"

namespace tovan {

// The conversation with one person. Only what the payment flow uses is here until the
// conversation screen is built.
class MessageViewController : public plat::ui::ViewController {
public:
    MessageViewController() { setTitle("MessageViewController"); }

    std::shared_ptr<P2PPaymentInfo> transctionDetail;
    void setTransctionDetail(std::shared_ptr<P2PPaymentInfo> payment) { transctionDetail = std::move(payment); }
};

}  // namespace tovan
