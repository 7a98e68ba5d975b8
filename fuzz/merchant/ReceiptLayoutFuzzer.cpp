// A merchant-service details answer laid out as a receipt: read into a payment, then drawn in
// the layout the first byte chooses (receipt, archived invoice, live payment), its log folded
// and unfolded, the live layout's updates applied, and the card drawn into a picture.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "core/net/BaseDataHandler.h"
#include "fuzz/FuzzProcess.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/PaymentReceptInfoView.h"
#include "platform/base/RunLoop.h"
#include "ui/UtilsFormatting.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int layout = input.ConsumeIntegralInRange<int>(0, 2);
    const int merchantType = input.ConsumeIntegralInRange<int>(0, 6);
    const bool draw = input.ConsumeBool();
    const std::string fee = input.ConsumeRandomLengthString(16);
    const std::string body = input.ConsumeRemainingBytesAsString();

    auto payment = std::make_shared<tovan::P2BTransactionBMO>();
    payment->merchantTransactionType = 8;
    auto envelope = tovan::BaseDataHandler::responseForReply(200, body, payment, nullptr, nullptr);
    if (!envelope) __builtin_trap();
    if (payment->merchant) payment->merchant->merchantType = merchantType;

    auto view = std::make_shared<tovan::PaymentReceptInfoView>(plat::ui::Rect{15, 0, 290, 500});
    if (layout == 0) {
        view->designTransactionDetailIsCheckOut(payment, false);
        view->btnCaptureClick(view->btnCapture.get());
        view->btnCaptureClick(view->btnCapture.get());
    } else if (layout == 1) {
        view->designArchivedInvoiceScreenForTransaction(payment);
    } else {
        view->designTransactionViewWithShowArrowButtonWithLoyaltyId(payment, true, "");
        view->updateTransactionFee(fee);
        view->showStartPayment();
        view->showRecept();
    }
    if (draw && view->scrView) tovan::Utils::captureScreen(*view->scrView);
    plat::RunLoop::main().drain();
    return 0;
}
