#pragma once
#include <cstdint>
#include <memory>

namespace tovan {

class CardInfoBO;

// Told by the card acquirer's page how an add (action 0) or a replace (action 1) ended: the
// new card on success, none otherwise. Optional for the page's opener: the page asks with
// dynamic_cast whether its delegate answers.
class PaymentSourceActionProtocol {
public:
    virtual ~PaymentSourceActionProtocol() = default;
    virtual void paymentSourceActionCompletedWithSuccessAfterActionWithObject(bool success, int64_t action,
                                                                            const std::shared_ptr<CardInfoBO>& card) = 0;
};

}  // namespace tovan
