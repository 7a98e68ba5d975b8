/*
 * Builds the action card's two pages, a text page and a choice page, on cells of the same size. On
 * the choice page a tap goes through selectectiveInvoiceOptButtonsTapped, which redraws both
 * answers with showChoice and then tells the delegate. The cell keeps the answer only in how its
 * buttons look, so whoever reuses a cell has to call showChoice again. The next and submit buttons
 * get no handler here; the card's controller attaches it.
 */
#include "core/Localized.h"
#include "platform/graphics/Image.h"
#include "purchases/P2PActionCardCollectionViewCell.h"
#include "purchases/P2PActionCardCollectionViewCellAction.h"
#include "purchases/P2BInfocardCollectionViewCell.h"

namespace tovan {

namespace {

// The picture's name doubles as the accessibility label, so the label changes together with the
// answer shown.
void showPicture(plat::ui::Button& button, const char* name) {
    button.setImageForState(plat::Image::imageNamed(name), plat::ui::ControlState::Normal);
    button.accessibilityLabel = name;
}

}  // namespace

P2PActionCardCollectionViewCell::P2PActionCardCollectionViewCell()
    : plat::ui::CollectionViewCell(plat::ui::Rect{0, 0, 320, 480}) {
    actionCardTitleLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{20, 240, 280, 100});
    actionCardTitleLabel->setText(L("ACTION_CARD_INVOICE_INFO_TEXT"));
    actionCardTitleLabel->numberOfLines = 0;
    actionCardNextOrSubmitButton = std::make_shared<plat::ui::Button>(plat::ui::Rect{40, 400, 240, 44});
    actionCardNextOrSubmitButton->setTitleForState(L("NEXT_BUTTON_TEXT"), plat::ui::ControlState::Normal);
    showMainButtonOnCard(*actionCardNextOrSubmitButton);
    actionCardNextOrSubmitButton->accessibilityIdentifier = "actionCardNext";
    contentView->addSubview(actionCardTitleLabel);
    contentView->addSubview(actionCardNextOrSubmitButton);
}

P2PActionCardCollectionViewCellAction::P2PActionCardCollectionViewCellAction()
    : plat::ui::CollectionViewCell(plat::ui::Rect{0, 0, 320, 480}) {
    actionCardImageView = std::make_shared<plat::ui::ImageView>(plat::ui::Rect{40, 20, 240, 160});
    actionCardTitleLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{20, 186, 280, 50});
    actionCardTitleLabel->setText(L("ACTION_CARD_INVOICE_QUESTION_TEXT"));
    actionCardTitleLabel->numberOfLines = 0;
    actionCardDescriptionLabel = std::make_shared<plat::ui::Label>(plat::ui::Rect{20, 236, 280, 30});
    actionCardDescriptionLabel->numberOfLines = 0;
    selectiveInvoiceOptInOutBaseView = std::make_shared<plat::ui::View>(plat::ui::Rect{20, 270, 280, 100});
    // Placed relative to the base view: the two buttons take 0 to 44 and 50 to 94 of its height of
    // 100. The base view ends at 370 on the cell, above the submit button at 400.
    invoiceOptInButton = std::make_shared<plat::ui::Button>(plat::ui::Rect{0, 0, 280, 44});
    // The tap method tells the two buttons apart by tag alone, so the tags must stay different.
    invoiceOptInButton->tag = kOptInTag;
    invoiceOptInButton->setTitleForState(L("ACTION_CARD_RECEIVE_INVOICES_TEXT"), plat::ui::ControlState::Normal);
    invoiceOptOutButton = std::make_shared<plat::ui::Button>(plat::ui::Rect{0, 50, 280, 44});
    invoiceOptOutButton->tag = kOptOutTag;
    invoiceOptOutButton->setTitleForState(L("ACTION_CARD_NO_INVOICES_TEXT"), plat::ui::ControlState::Normal);
    for (const auto& button : {invoiceOptInButton, invoiceOptOutButton}) {
        // The handler keeps a plain pointer to the cell that owns the button; a shared pointer
        // would close a cycle in which neither is released.
        button->addTargetActionForControlEvents(
            this,
            [this](plat::ui::Control& control) {
                if (auto* tapped = dynamic_cast<plat::ui::Button*>(&control)) selectectiveInvoiceOptButtonsTapped(*tapped);
            },
            plat::ui::ControlEvents::TouchUpInside);
        showPlainButtonOnCard(*button);
        selectiveInvoiceOptInOutBaseView->addSubview(button);
    }
    actionCardNextOrSubmitButton = std::make_shared<plat::ui::Button>(plat::ui::Rect{40, 400, 240, 44});
    actionCardNextOrSubmitButton->setTitleForState(L("SUBMIT_BUTTON_TEXT"), plat::ui::ControlState::Normal);
    actionCardNextOrSubmitButton->accessibilityIdentifier = "actionCardSubmit";
    showMainButtonOnCard(*actionCardNextOrSubmitButton);
    for (const auto& view : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             actionCardImageView, actionCardTitleLabel, actionCardDescriptionLabel, selectiveInvoiceOptInOutBaseView,
             actionCardNextOrSubmitButton}) {
        contentView->addSubview(view);
    }
}

void P2PActionCardCollectionViewCellAction::showChoice(int32_t optedInOutStatus) {
    // Anything but 2 shows as receive, so a status of 0 would mark the opt-in button as well.
    const bool receive = optedInOutStatus != 2;
    showPicture(*invoiceOptInButton, receive ? "checked-black" : "uncheckBold");
    showPicture(*invoiceOptOutButton, receive ? "uncheckNormal" : "checked-black");
    // The chosen answer is also marked by the button itself, selected and framed, so that it
    // shows where the check pictures are not shipped.
    for (const auto& [button, chosen] :
         {std::pair{invoiceOptInButton.get(), receive}, std::pair{invoiceOptOutButton.get(), !receive}}) {
        // Both buttons are set on every call, which removes a mark left by an earlier answer or by
        // reuse. For status 2 the opt-in button gets border 0 and no fill, the opt-out button
        // border 2 and a 30 percent white fill.
        button->selected = chosen;
        button->layer.cornerRadius = 5;
        button->layer.borderWidth = chosen ? 2 : 0;
        button->layer.borderColor = plat::ui::Color::whiteColor();
        button->backgroundColor = chosen ? std::optional(plat::ui::Color::whiteColor().withAlpha(0.3)) : std::nullopt;
    }
}

void P2PActionCardCollectionViewCellAction::selectectiveInvoiceOptButtonsTapped(plat::ui::Button& sender) {
    if (sender.tag != kOptInTag && sender.tag != kOptOutTag) return;
    const bool receive = sender.tag == kOptInTag;
    // The cell is marked first, so the tap shows even when the delegate has gone and the weak
    // pointer gives null.
    showChoice(receive ? 1 : 2);
    if (auto* delegate = delegateForSelectiveInvoice.get()) delegate->userOptedForReceivingInvoiceInTovan(receive);
}

}  // namespace tovan
