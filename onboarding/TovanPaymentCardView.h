#pragma once
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace tovan {

// One card on the card wheel: alias, grouped number, expiry, the scheme logo, the default
// star and a dimming overlay for the cards off the centre.
class TovanPaymentCardView : public plat::ui::View {
public:
    static constexpr double kWidth = 300;
    static constexpr double kHeight = 190;

    TovanPaymentCardView();
    // The card view of the layout file, its parts in place.
    static std::shared_ptr<TovanPaymentCardView> loadFromLayout();

    std::shared_ptr<plat::ui::Label> cardNameLabel;
    std::shared_ptr<plat::ui::Label> cardNumberLabel;
    std::shared_ptr<plat::ui::Label> cardExpiryDateLabel;
    std::shared_ptr<plat::ui::ImageView> cardTypeImageView;
    std::shared_ptr<plat::ui::ImageView> shadowOverlayImageView;
    std::shared_ptr<plat::ui::Button> setDefaultButton;
};

}  // namespace tovan
