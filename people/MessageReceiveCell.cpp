/*
 * Shows a row received from the other person as a chat message, a money transfer or a money
 * request, chosen by the row's type code. The constructor puts the bubble behind the other content
 * and adds the accept and reject buttons. Each update fills the message and time, writes the
 * header for the type, adds the status and lastly lays out the row, which decides where the
 * buttons go.
 */
#include "people/MessageReceiveCell.h"

#include "p2p/P2pTransactionInfo.h"
#include "people/P2pUser.h"
#include "platform/base/Localization.h"
#include "platform/base/Formatters.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::Localization;

MessageReceiveCell::MessageReceiveCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TransactionHistoryCell(style, std::move(reuseIdentifier)) {
    receiveBackgroundImage = std::make_shared<plat::ui::ImageView>(plat::ui::Rect{10, 2, 290, 70});
    contentView->insertSubviewAtIndex(receiveBackgroundImage, 0);
    viewAcceptandReject = std::make_shared<plat::ui::View>(plat::ui::Rect{20, 72, 270, 40});
    acceptRequest = std::make_shared<plat::ui::Button>(plat::ui::Rect{0, 0, 130, 40});
    rejectRequest = std::make_shared<plat::ui::Button>(plat::ui::Rect{140, 0, 130, 40});
    // Accept is the teal action with a white title; reject a white button framed and titled in teal.
    const auto teal = plat::ui::Color::rgb255(0, 114, 114);
    acceptRequest->backgroundColor = teal;
    acceptRequest->setTitleColorForState(plat::ui::Color::whiteColor(), plat::ui::ControlState::Normal);
    rejectRequest->backgroundColor = plat::ui::Color::whiteColor();
    rejectRequest->setTitleColorForState(teal, plat::ui::ControlState::Normal);
    rejectRequest->layer.borderWidth = 1;
    rejectRequest->layer.borderColor = teal;
    for (const auto& button : {acceptRequest, rejectRequest}) button->layer.cornerRadius = 5;
    viewAcceptandReject->addSubview(acceptRequest);
    viewAcceptandReject->addSubview(rejectRequest);
    contentView->addSubview(viewAcceptandReject);
    // Called directly because the cell is built in code. It must follow the creation of the bubble
    // and both buttons, which it uses.
    awakeFromNib();
}

void MessageReceiveCell::awakeFromNib() {
    ViewHelpers::showImageNamed(*receiveBackgroundImage, "chat_combined");
    transactionStatus->adjustsFontSizeToFitWidth = true;
    acceptRequest->setTitleForState(Localization::localizedString("ACCEPT_TEXT"), plat::ui::ControlState::Normal);
    rejectRequest->setTitleForState(Localization::localizedString("REJECT_TEXT"), plat::ui::ControlState::Normal);
}

void MessageReceiveCell::updateTransctionHistoryCellWithProfileInfo(const P2pTransactionInfo& row,
                                                                    const P2pUser& person) {
    // Hidden first, so that a reused cell does not carry a request's buttons over to another row;
    // only the request branch can show them again.
    viewAcceptandReject->hidden = true;
    fillMessageAndTime(row);
    const std::string name = person.strUserName.value_or("");
    // "Anna Berg" gives "Anna"; without a space, find returns npos and substr keeps the whole
    // name.
    const std::string firstName = name.substr(0, name.find(' '));
    if (row.strType == "100") {
        arrowImage->hidden = true;
        lblHeaderTitle->setText(firstName + "...");
    } else if (row.strType == "200") {
        arrowImage->hidden = false;
        transactionDetailBtn->hidden = false;
        lblHeaderTitle->setText(firstName + " " + plat::lowercased(Localization::localizedString("SENT_TEXT")) + " kr " +
                                amountText(row));
    } else if (row.strType == "300") {
        arrowImage->hidden = true;
        std::string header = Localization::localizedString("%@ request kr %@");
        // Each "%@" of the text in turn: a "%@" inside the name stays the name's.
        size_t from = 0;
        // With "Anna" and "50,00", the first mark is at 0 and the search resumes at 4, giving
        // "Anna request kr 50,00". Values are filled in by order, so a translation must keep the
        // name before the amount; with fewer marks, the remaining values are dropped.
        for (const std::string& value : {firstName, amountText(row)}) {
            const size_t at = header.find("%@", from);
            if (at == std::string::npos) break;
            header.replace(at, 2, value);
            from = at + value.size();
        }
        lblHeaderTitle->setText(header);
        // Only a pending request can still be answered, so the buttons stay hidden for each other
        // status.
        viewAcceptandReject->hidden = row.strTransactionStatus != "5";
    }
    fillStatus(row, person);
    // Runs after the texts and status are set. The buttons follow the value layoutRow returns: 90
    // puts them at y 94, while their x and size stay as constructed.
    viewAcceptandReject->frame.origin.y = layoutRow(*receiveBackgroundImage) + 4;
}

}  // namespace tovan
