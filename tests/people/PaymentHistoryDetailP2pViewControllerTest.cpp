/*
 * Opens the receipt screen of a person-to-person payment with a made-up record and compares its
 * labels, layout and shared picture with expected values. The fixture's open() builds the record,
 * loads the screen from its storyboard, hands the record over and shows the screen in a window
 * that the fixture keeps. A test that changes the record afterwards calls designTrasnactionInfo()
 * again, because the labels were filled from the earlier values. The clock is pinned to the day of
 * the payment, so the date labels do not depend on when the tests run.
 */
#include "people/PaymentHistoryDetailP2pViewController.h"

#include <gtest/gtest.h>

#include "p2p/P2PPaymentInfo.h"
#include "p2p/P2pTransactionInfo.h"
#include "people/P2pUser.h"
#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenCheck.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/support/TovanTest.h"
#include "ui/UtilsFormatting.h"

namespace tovan {
namespace {

using Receipt = PaymentHistoryDetailP2pViewController;

class PaymentHistoryDetailP2pViewControllerTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        // Same day as the payment in open(), so its date reads as today. The hour differs on
        // purpose from the payment's 14:05: a label showing the current time would read 18:00 and
        // fail.
        plat::Device::setCurrentDate(Utils::dateFromStringWithDatFormat("14.12.2026 06:00:00 PM", "dd.MM.yyyy hh:mm:ss a"));
        registerPeopleScreens();
    }

    // The receipt of a movement of that category, shown in a window.
    std::shared_ptr<Receipt> open(const std::string& category, const std::string& name = "Per Olsen") {
        auto person = std::make_shared<P2pUser>();
        // An empty name leaves the field at its default, which is how a person without a name is
        // set up.
        if (!name.empty()) person->strUserName = name;
        person->strMobileNumber = "41234567";
        person->strProfileId = "2001";
        auto t = std::make_shared<P2pTransactionInfo>();
        t->strCategory = category;
        t->strType = "200";
        t->strTransactionStatus = "3";
        t->strTransactionId = "T2001";
        // One decimal and a point, as raw input. The receipt turns it into "1 234,50": grouped
        // thousands, a decimal comma and two decimals.
        t->strTransactionAmount = "1234.5";
        t->strMessage = "Kino";
        t->strDate = "14.12.2026";
        t->dateMessage = Utils::dateFromStringWithDatFormat("14.12.2026 02:05:00 PM", "dd.MM.yyyy hh:mm:ss a");
        t->strCardNumber = "x.4321";
        t->strCardType = "visa";
        t->strAccountNumber = "12345678911";
        auto detail = std::make_shared<P2PPaymentInfo>();
        detail->p2pUser = person;
        detail->transaction = t;
        auto screen = std::dynamic_pointer_cast<Receipt>(
            plat::ui::Storyboard::storyboardWithNameBundle(Receipt::kStoryboard)->instantiateViewControllerWithIdentifier(Receipt::kIdentifier));
        // EXPECT and an explicit null return are used because ASSERT macros work only in functions
        // returning void. Callers check the pointer themselves.
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        // The record goes in before the window and view() calls below, so it is already there when
        // the labels are filled.
        screen->setTransctionDetail(detail);
        window = std::make_shared<plat::ui::Window>();
        window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(screen));
        window->makeKeyAndVisible();
        screen->view();
        return screen;
    }
    // Held by the fixture so that the window outlives open() and can be inspected by the layout
    // test. Another open() in the same test replaces it.
    std::shared_ptr<plat::ui::Window> window;
};

TEST_F(PaymentHistoryDetailP2pViewControllerTest, SentAndReceivedMovements) {
    auto sent = open("Sent");
    ASSERT_TRUE(sent);
    // Titles are compared as localization keys, not as translated words, so wording changes in the
    // string tables do not break this test.
    EXPECT_EQ(sent->navigationItem.title, "PAYMENT_TO_TEXT");
    EXPECT_EQ(sent->receiverName->text(), "Per Olsen");
    EXPECT_EQ(sent->mobileNumber->text(), "+47 41234567");
    EXPECT_EQ(sent->transactionId->text(), "ID: T2001");
    EXPECT_EQ(sent->transactionDate->text(), "TODAY_TEXT-14:05");
    // A sent payment names the card it was paid with: masked number, coloured text and logo. The
    // received one further down names the credited account in black instead.
    EXPECT_EQ(sent->creditedAmountTitle->text(), "PAYMENT_CARD_TEXT");
    EXPECT_EQ(sent->paymentInfo->text(), "x.4321");
    EXPECT_EQ(sent->paymentInfo->textColor, plat::ui::Color::rgb255(0, 114, 115));
    EXPECT_EQ(sent->cardInfo->imageName, "logo_visa_small");
    EXPECT_EQ(sent->transactionFee->text(), "(INITIAL_TRANSACTION_FEE_TEXT kr 0,00)");  // no fee: zero
    EXPECT_EQ(sent->trasnactionStatus->text(), "MONEY_SENT_TEXT");

    // "Kr " at 20 points, the amount at 50, its last two digits at 18.
    const auto amount = sent->amount->attributedText();
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->string, "Kr 1\u00a0234,50");
    EXPECT_EQ(amount->runAt(0)->font->pointSize, 20);
    // Index 3 is the first digit, since "Kr " takes up indexes 0 to 2.
    EXPECT_EQ(amount->runAt(3)->font->pointSize, 50);
    EXPECT_EQ(amount->runAt(amount->length() - 1)->font->pointSize, 18);

    auto received = open("Received", "");
    EXPECT_EQ(received->navigationItem.title, "PAYMENT_FROM_TEXT");
    EXPECT_EQ(received->receiverName->text(), "+47 41234567");  // no name: the number
    // The number has moved up to the name's place, so its own line is blank and it is not shown
    // twice.
    EXPECT_EQ(received->mobileNumber->text(), "");
    EXPECT_EQ(received->creditedAmountTitle->text(), "AMOUNT_CREDITED_TO_TEXT");
    EXPECT_EQ(received->paymentInfo->text(), "1234.56.78911");
    EXPECT_EQ(received->paymentInfo->textColor, plat::ui::Color::blackColor());
}

TEST_F(PaymentHistoryDetailP2pViewControllerTest, AccountNumbersAndCardLogos) {
    // Dots go after the fourth and sixth digits and the rest forms the last group: eleven digits
    // give 4-2-5, ten give 4-2-4. Nine digits or an empty text come back unchanged.
    const std::pair<const char*, const char*> accounts[] = {
        {"12345678911", "1234.56.78911"}, {"1234567891", "1234.56.7891"}, {"123456789", "123456789"}, {"", ""}};
    for (const auto& [account, shown] : accounts) EXPECT_EQ(Receipt::accountNumberText(account), shown) << account;
    // Upper or lower case makes no difference to the logo, and a scheme without one gives an empty
    // name.
    const std::pair<const char*, const char*> schemes[] = {
        {"VISA", "logo_visa_small"}, {"Visa", "logo_visa_small"}, {"mastercard", "logo_mastercard_small"}, {"AMEX", ""}};
    for (const auto& [scheme, logo] : schemes) EXPECT_EQ(Receipt::getCardType(scheme), logo) << scheme;

    auto sent = open("Sent");
    sent->transctionDetail->transaction->strCardType = "AMEX";
    sent->designTrasnactionInfo();
    // Without a logo the image shrinks to nothing, so it leaves no gap beside the card number.
    EXPECT_EQ(sent->cardImageWidth->constant, 0);
    EXPECT_EQ(sent->cardImageHeight->constant, 0);
}

// The receipt fits in English and in Norwegian, sent and received, with the default message and
// a long one: nothing under the navigation bar, no text cut, and what follows the message below
// it.
TEST_F(PaymentHistoryDetailP2pViewControllerTest, TheReceiptFitsInBothLanguages) {
    // Real words are needed here, because keys have other lengths than the texts and would say
    // nothing about the fit.
    plat::Localization::setEchoKeys(false);
    const std::string tables = std::string(TOVAN_SOURCE_DIR) + "/resources/strings/";
    const std::string longMessage = "Takk for middagen på fredag, for kinobillettene og for taxien hjem etterpå!";
    // The Norwegian table goes over the English one.
    for (const char* language : {"en.json", "nb.json"}) {
        plat::Localization::loadTable(tables + language);
        for (const char* category : {"Sent", "Received"}) {
            // The list is built after the table is loaded, so the default message is in the
            // language under test.
            for (const std::string& message : {plat::Localization::localizedString("TOVAN_TEXT"), longMessage}) {
                SCOPED_TRACE(std::string(language) + " " + category + " " + message);
                auto screen = open(category);
                ASSERT_TRUE(screen);
                screen->transctionDetail->transaction->strMessage = message;
                screen->designTrasnactionInfo();
                std::string problems;
                // The problems are joined into one text, so a failure lists them together and an
                // empty text means the screen fits.
                for (const auto& line : plat::ui::screenProblems(*window)) problems += "\n  " + line;
                EXPECT_EQ(problems, "");
                EXPECT_GE(screen->transactionTitle->frame.minY(), screen->TransactionMessage->frame.maxY());
                EXPECT_GE(screen->bgImage->frame.maxY(), screen->paymentInfo->frame.maxY());
            }
        }
    }
}

// The share button captures the whole receipt and offers it as one JPEG.
TEST_F(PaymentHistoryDetailP2pViewControllerTest, ShareOffersTheReceiptAsAJpeg) {
    auto screen = open("Sent");
    // Going through the button's event also tests that the button is connected to the sharing
    // code.
    screen->shareButton->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
    plat::Clock::advance(1);
    // Presented by the navigation controller that holds the receipt.
    auto sheet = std::dynamic_pointer_cast<plat::ui::ActivityViewController>(
        screen->navigationController()->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems.size(), 1u);
    const plat::Bytes& jpeg = sheet->activityItems[0].data;
    // Stops the test before the two reads below could go past the end of a short result.
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // The two bytes above are just the JPEG start marker, so the data is also decoded to show that
    // a picture follows.
    EXPECT_TRUE(plat::Image::imageWithData(jpeg));
    // The capture is as high as the scrolling content, not as the visible part, so what lies below
    // the fold is included.
    EXPECT_EQ(Receipt::capturedScreen()->size.height, screen->scrTransactionDetail->contentSize.height);
}

}  // namespace
}  // namespace tovan
