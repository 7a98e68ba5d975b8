/*
 * Builds a payment card view in code at a fixed size of 300 by 190: the factory makes each part,
 * stores it in the card's public fields and adds it as a subview. Texts and images are left unset,
 * so the caller fills them in through those fields. A card made with the constructor alone has
 * null parts.
 */
#include "onboarding/TovanPaymentCardView.h"

#include "platform/ui/Color.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Rect;

TovanPaymentCardView::TovanPaymentCardView() : View(Rect{0, 0, kWidth, kHeight}) {}

std::shared_ptr<TovanPaymentCardView> TovanPaymentCardView::loadFromLayout() {
    auto card = std::make_shared<TovanPaymentCardView>();
    card->backgroundColor = Color::whiteColor();
    card->layer.cornerRadius = 10;
    card->cardTypeImageView = std::make_shared<plat::ui::ImageView>(Rect{20, 20, 60, 36});
    // With a width of 300 the button starts at x = 244 and ends at 284, which leaves 16 on the
    // right, the same as above it.
    card->setDefaultButton = std::make_shared<plat::ui::Button>(Rect{kWidth - 56, 16, 40, 40});
    card->setDefaultButton->accessibilityIdentifier = "cardStar";
    card->cardNameLabel = std::make_shared<plat::ui::Label>(Rect{20, 70, kWidth - 40, 24});
    card->cardNumberLabel = std::make_shared<plat::ui::Label>(Rect{20, 104, kWidth - 40, 24});
    card->cardExpiryDateLabel = std::make_shared<plat::ui::Label>(Rect{20, 140, kWidth - 40, 24});
    // An expired card's line says what to do and may be wider than the card: it shrinks to fit,
    // as a card row's number does.
    card->cardExpiryDateLabel->adjustsFontSizeToFitWidth = true;
    card->shadowOverlayImageView = std::make_shared<plat::ui::ImageView>(Rect{0, 0, kWidth, kHeight});
    // The overlay covers the whole card and is added last, above the star button, so it must let
    // touches through or the star could not be tapped.
    card->shadowOverlayImageView->userInteractionEnabled = false;
    for (const std::shared_ptr<View>& part :
         std::initializer_list<std::shared_ptr<View>>{card->cardTypeImageView, card->cardNameLabel, card->cardNumberLabel,
                                                      card->cardExpiryDateLabel, card->setDefaultButton,
                                                      card->shadowOverlayImageView})
        card->addSubview(part);
    return card;
}

}  // namespace tovan
