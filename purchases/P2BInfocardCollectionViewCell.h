#pragma once
#include <memory>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace tovan {

// One page of an information card: picture (with a spinner while it loads), title, text and
// the page's button. The cell's tag is the page it shows.
class P2BInfocardCollectionViewCell : public plat::ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "infocardCell";

    P2BInfocardCollectionViewCell();

    std::shared_ptr<plat::ui::Label> infocardTitleLabel;
    std::shared_ptr<plat::ui::Label> infocardDescriptionLabel;
    std::shared_ptr<plat::ui::ImageView> infocardImageView;
    std::shared_ptr<plat::ui::ActivityIndicatorView> infoImageLoaderIndicator;
    std::shared_ptr<plat::ui::Button> infocardCloseOrAcceptButton;
};

// The cards' light blue lets white text stand out only 2.4:1, so what lies on it is dark: a
// page's main button is white with a dark title, a plain button (close, a choice) has a dark
// title on the blue.
void showMainButtonOnCard(plat::ui::Button& button);
void showPlainButtonOnCard(plat::ui::Button& button);

}  // namespace tovan
