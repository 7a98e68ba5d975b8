/*
 * Lays out one information page on a fixed 320 by 480 cell. It also defines the two button styles,
 * which the action card's cells use as well. The constructor leaves the picture and texts empty
 * and the button without a handler, for the cell's user to fill in.
 */
#include "purchases/P2BInfocardCollectionViewCell.h"

namespace tovan {

void showPlainButtonOnCard(plat::ui::Button& button) {
    button.setTitleColorForState(plat::ui::Color::blackColor(), plat::ui::ControlState::Normal);
}

void showMainButtonOnCard(plat::ui::Button& button) {
    showPlainButtonOnCard(button);
    button.backgroundColor = plat::ui::Color::whiteColor();
}

P2BInfocardCollectionViewCell::P2BInfocardCollectionViewCell() : plat::ui::CollectionViewCell(plat::ui::Rect{0, 0, 320, 480}) {
    infocardImageView = std::make_shared<plat::ui::ImageView>(plat::ui::Rect{40, 40, 240, 180});
    infoImageLoaderIndicator = std::make_shared<plat::ui::ActivityIndicatorView>();
    // Centred on the picture: 150 + 10 and 40 + 120 both give x 160, 120 + 10 and 40 + 90 both
    // give y 130.
    infoImageLoaderIndicator->frame = {150, 120, 20, 20};
    infocardTitleLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{20, 240, 280, 30});
    infocardTitleLabel->numberOfLines = 0;
    infocardDescriptionLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{20, 280, 280, 100});
    infocardDescriptionLabel->numberOfLines = 0;
    infocardCloseOrAcceptButton = std::make_shared<plat::ui::Button>(plat::ui::Rect{40, 400, 240, 44});
    infocardCloseOrAcceptButton->accessibilityIdentifier = "infocardNextOrFinish";
    infocardCloseOrAcceptButton->layer.cornerRadius = 5;
    showMainButtonOnCard(*infocardCloseOrAcceptButton);
    // The explicit element type lets pointers to different view classes share one list; the
    // spinner follows the picture so that it lies above it.
    for (const auto& view : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             infocardImageView, infoImageLoaderIndicator, infocardTitleLabel, infocardDescriptionLabel,
             infocardCloseOrAcceptButton}) {
        contentView->addSubview(view);
    }
}

}  // namespace tovan
