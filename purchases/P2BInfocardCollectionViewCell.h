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

}  // namespace tovan
