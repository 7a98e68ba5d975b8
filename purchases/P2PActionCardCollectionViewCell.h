#pragma once
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

namespace tovan {

// The action card's first page: what the card is about, and the button to the choice.
class P2PActionCardCollectionViewCell : public plat::ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "actionCellInfo";

    P2PActionCardCollectionViewCell();

    std::shared_ptr<plat::ui::Label> actionCardTitleLabel;
    std::shared_ptr<plat::ui::Button> actionCardNextOrSubmitButton;
};

}  // namespace tovan
