#pragma once
#include <memory>

#include "platform/ui/Object.h"

namespace tovan {

class CardInfoBO;

// The owner of a card picker. Both operations are optional: an owner offers one by also
// deriving from its interface below, and the picker calls only what is offered.
class PaymentSourceCardPopover_delegate : public virtual plat::ui::Object {};

class PaymentSourceCardPopoverSelectCardDetail : public virtual PaymentSourceCardPopover_delegate {
public:
    // A row was tapped: its card.
    virtual void selectCardDetail(const std::shared_ptr<CardInfoBO>& card) = 0;
};

class PaymentSourceCardPopoverDisMissCardInfoView : public virtual PaymentSourceCardPopover_delegate {
public:
    // The dimmed area outside the panel was tapped.
    virtual void disMissCardInfoView() = 0;
};

}  // namespace tovan
