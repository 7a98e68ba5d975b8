#pragma once
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "merchant/InAppBaseView.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Object.h"
#include "platform/ui/ScrollView.h"

namespace tovan {

class LazypicView;
class Response;

// The host of a receipt view. Every operation is optional: a host adopts the interfaces below
// for the taps it answers; the view asks with dynamic_cast and otherwise does nothing.
class PaymentReceptInfoView_delegate : public virtual plat::ui::Object {};
class PaymentReceptInfoViewClickCardDetail : public virtual PaymentReceptInfoView_delegate {
public:
    virtual void clickCardDetail() = 0;
};
class PaymentReceptInfoViewClikOnLocationButton : public virtual PaymentReceptInfoView_delegate {
public:
    virtual void clikOnLocationButton() = 0;
};
class PaymentReceptInfoViewClickOnLoyaltyProgram : public virtual PaymentReceptInfoView_delegate {
public:
    virtual void clickOnLoyaltyProgram() = 0;
};
class PaymentReceptInfoViewGotoMerchantWebsite : public virtual PaymentReceptInfoView_delegate {
public:
    virtual void gotoMerchantWebsite() = 0;
};
class PaymentReceptInfoViewUpdateViewAfterPaymentFailure : public virtual PaymentReceptInfoView_delegate {
public:
    virtual void updateViewAfterPaymentFailure() = 0;
};
class PaymentReceptInfoViewLoadMiniStoreReceipt : public virtual PaymentReceptInfoView_delegate {
public:
    virtual void loadMiniStoreReceipt() = 0;
};

// The receipt of one merchant transaction, drawn as a card in its own scroll view with
// absolute frames: the receipt of a payment, the receipt of an archived invoice, or a payment
// still being made (transaction and progress sections). Each layout operation is called once
// on a new view; a host that shows a changed transaction makes a new view. The view changes
// no model; its only request asks for the invoice document's address. Main thread.
class PaymentReceptInfoView : public InAppBaseView {
public:
    // Tags the layouts find their parts by.
    static constexpr int64_t kNameLabelTag = 123457;
    static constexpr int64_t kSubtitleLabelTag = 123458;
    static constexpr int64_t kCaptureButtonTag = 123431;
    static constexpr int64_t kRowLeftImageTag = 12342;
    static constexpr int64_t kRowTitleTag = 12343;
    static constexpr int64_t kRowValueTag = 12344;
    static constexpr double kRowHeight = 51;
    static constexpr double kLogLineHeight = 30;

    using InAppBaseView::InAppBaseView;

    std::shared_ptr<plat::ui::Label> lblpaymentCardnumber;
    std::shared_ptr<plat::ui::ImageView> imgCardViewType;
    std::shared_ptr<plat::ui::Label> lblTransactionFee;
    std::shared_ptr<LazypicView> _imgUser;
    std::shared_ptr<plat::ui::View> viewProgressView;
    std::shared_ptr<plat::ui::View> viewTransactionInfoDetail;
    std::shared_ptr<plat::ui::View> viewExpandCaptureAmount;
    std::shared_ptr<plat::ui::View> viewOtherAmountInfo;
    std::shared_ptr<plat::ui::ImageView> imgViewbackGround;
    std::shared_ptr<plat::ui::ImageView> paymentProgressImageView;
    std::shared_ptr<plat::ui::Label> paymentStatusLabel;
    std::shared_ptr<plat::ui::Button> btnTaptoProcess;
    std::shared_ptr<plat::ui::Label> lblTapToProcess;
    std::shared_ptr<P2BTransactionBMO> transactionBMO;
    bool invoiceSecureURLLoadingInAction = false;
    int32_t checkOutStatus = 0;
    float heightOfCell = 0;
    std::shared_ptr<plat::ui::Label> countDownLabel;
    std::shared_ptr<plat::ui::ScrollView> scrView;
    std::shared_ptr<plat::ui::Button> btnCapture;
    // Not owning; the host clears it before it lets the view go.
    plat::ui::Weak<PaymentReceptInfoView_delegate> callBackPaymentFlow;
    std::shared_ptr<plat::ui::Label> lblErrorWhilemakePayment;

    // --- building blocks
    // The merchant header (ring, logo, name and subtitle); the y below it on the card.
    float designReceptBusinessInfo();
    // A receipt row at y, as wide as the parent and 51 high; the caller adds it.
    std::shared_ptr<plat::ui::View> designReceptTripWithTextColorWithFontWithImageLeftWithRightDescriptionWithRightDesColorWithRightDesFontWithRightImageWithMoreWithYaxisWithSuperViewIsNeedLine(
        const std::string& title, plat::ui::Color titleColor, plat::ui::Font titleFont,
        const std::optional<std::string>& leftImage, const std::optional<std::string>& value,
        std::optional<plat::ui::Color> valueColor, plat::ui::Font valueFont, const std::optional<std::string>& rightImage,
        bool more, float y, plat::ui::View& superView, bool needLine);

    // --- layouts
    void designTransactionDetailIsCheckOut(std::shared_ptr<P2BTransactionBMO> bmo, bool isCheckOut);
    void designArchivedInvoiceScreenForTransaction(std::shared_ptr<P2BTransactionBMO> bmo);
    // The live payment layout: the transaction section shown, the progress section hidden.
    void designTransactionViewWithShowArrowButtonWithLoyaltyId(std::shared_ptr<P2BTransactionBMO> bmo, bool showArrow,
                                                               const std::string& loyaltyId);
    float designTransactionInfoViewIsShownArrowWithLoyaltyId(std::shared_ptr<P2BTransactionBMO> bmo, bool showArrow,
                                                             const std::string& loyaltyId);
    float designProgressView();

    // --- actions and answers
    void btnCaptureClick(plat::ui::View* control);
    void loadInvoice();
    void processLoadInvoiceURLResponse(const std::shared_ptr<Response>& response);
    void loadMiniStoreReceipt();
    void btnGotoMerchantWebsite();
    void btnLocationClick();
    void btnLoyaltyClick();
    void btnCardInfoclickTouchUpInsight();

    // --- the live payment layout's updates
    void showStartPayment(const std::any& unused = {});  // the argument is not used
    void showRecept();
    void updateTransactionFee(const std::optional<std::string>& fee);
    void updateCardNumberAndCardType();
    void updateCallerControllerOnUnsuccessfulPayment();
    // Keys "uiimageview", "uilableTitle" and "uilableDes".
    void animationChange(const std::map<std::string, std::shared_ptr<plat::ui::View>>& views);
    void callCheckOuttimeBlueColor() {}

private:
    void designCommonFrame(std::shared_ptr<P2BTransactionBMO> bmo, double cardTop, double cardHeight);
    void fillMerchantHeader(bool subtitleOnlyWithSerial);
    // "Kr", the whole kroner and ",øre" side by side in a block 50 high at y of the parent.
    void designSplitAmount(plat::ui::View& parent, double y, double inset, plat::ui::Color color);
    // A read-only text view for the message; the height it takes.
    double designMessage(plat::ui::View& parent, double y, double inset);
    double designOrderId(plat::ui::View& parent, double y, double inset);
    double designFeeLine(plat::ui::View& parent, double y, double inset, const std::string& feeText);
    std::shared_ptr<plat::ui::View> designInvoiceRow(plat::ui::View& parent, double y);
    void addSeparator(plat::ui::View& parent, double y, double inset);
    void designTransactionLog(plat::ui::View& statusRow);
    void designLowerPart(double y);
    void addTapAction(plat::ui::View& row, void (PaymentReceptInfoView::*action)());
};

}  // namespace tovan
