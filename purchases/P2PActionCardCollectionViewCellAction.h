#pragma once
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Object.h"

namespace tovan {

// Told which way the user chose on the action card: YES receive invoices in the app.
class UserSelectiveOptedInvoiceProtocol : public virtual plat::ui::Object {
public:
    virtual void userOptedForReceivingInvoiceInTovan(bool receive) = 0;
};

// The action card's second page: receive invoices in the app (tag 699) or not (tag 698), and
// the submit button.
class P2PActionCardCollectionViewCellAction : public plat::ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "actionCellAction";
    static constexpr int64_t kOptInTag = 699;
    static constexpr int64_t kOptOutTag = 698;

    P2PActionCardCollectionViewCellAction();

    std::shared_ptr<plat::ui::Label> actionCardTitleLabel;
    std::shared_ptr<plat::ui::Label> actionCardDescriptionLabel;
    std::shared_ptr<plat::ui::Button> actionCardNextOrSubmitButton;
    std::shared_ptr<plat::ui::ImageView> actionCardImageView;
    std::shared_ptr<plat::ui::Button> invoiceOptInButton;
    std::shared_ptr<plat::ui::Button> invoiceOptOutButton;
    std::shared_ptr<plat::ui::View> selectiveInvoiceOptInOutBaseView;
    plat::ui::Weak<UserSelectiveOptedInvoiceProtocol> delegateForSelectiveInvoice;

    // Marks the tapped choice and tells the delegate; a button of another tag changes nothing.
    void selectectiveInvoiceOptButtonsTapped(plat::ui::Button& sender);
    // The choice buttons' pictures for an opt status: 1 receive, 2 do not.
    void showChoice(int32_t optedInOutStatus);
};

}  // namespace tovan
