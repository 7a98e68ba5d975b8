/*
 * Drives the card wheel screen with taps, swipes and typed text, then checks the wheel's cards,
 * its controls and the requests it sends. openWheel builds the screen in the test window, and
 * settleWheel runs answers, timers and animations out. A test acts, settles, and then reads the
 * wheel, because its card list changes only after an answer has come back. The request log grows
 * through a test, so counts and onlyBodySentTo cover everything sent since its start. The last two
 * tests call the text and geometry functions directly and compare them with worked values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "core/net/UtilsSession.h"
#include "onboarding/CardDetailsViewController.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/TovanPaymentCardSelectionViewController.h"
#include "onboarding/TovanPaymentCardView.h"
#include "platform/base/Localization.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenCheck.h"
#include "platform/ui/Storyboard.h"
#include "tests/onboarding/RegistrationFixture.h"
#include "tests/support/CardPage.h"
#include "tests/support/ServicePaths.h"

namespace tovan::test {
namespace {

using Wheel = TovanPaymentCardSelectionViewController;

// Service paths without a leading slash, in the form that requestsAt, requestsTo and
// setCannedReply are given them.
constexpr const char* kProfile = "profile/getProfileInfoV03";
constexpr const char* kMakeDefault = "paymentCard/makePaymentCardDefault";
constexpr const char* kAlias = "v1/paymentCard/updateAlias";
constexpr const char* kDelete = "paymentCard/deletePaymentCard";

// The card wheel of the demo world's user (a default Visa 5001 "Lønnskonto" and an expired
// Mastercard 5002 "Reisekort"; at most five cards), in normal mode against the local service.
class CardWheelTest : public RegistrationTest {
protected:
    // May be called more than once in a test: the session is opened only while there is no token,
    // and a later call puts a new wheel under a new navigation controller in the same window. The
    // cards changed so far stay with the service, so the second wheel shows them.
    std::shared_ptr<Wheel> openWheel() {
        if (Utils::getTokenID().empty()) openSession();
        auto wheel = std::dynamic_pointer_cast<Wheel>(
            instantiateShellScreen("PaymentFlow", "TovanPaymentCardSelectionViewController"));
        // Set before the push, so the type is in place by the time the screen is shown.
        wheel->controllerType = 1;
        auto root = std::make_shared<plat::ui::ViewController>();
        window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(root));
        navigation()->pushViewControllerAnimated(wheel, false);
        settleWheel();
        return wheel;
    }
    // Answers, the reload, the rotation 0.1 s after the build and the fades run out.
    void settleWheel() {
        // Work comes in turns: an answer can start a timer, and the timer can start an animation
        // or another request. Four rounds of answers and one second each cover 4 s, and the settle
        // after the loop takes what the last second started.
        for (int i = 0; i < 4; ++i) {
            settle();
            plat::Clock::advance(1.0);
        }
        settle();
    }
    // Ids in the order of the wheel's array, so a comparison checks the order as well as the
    // contents.
    static std::vector<std::string> ids(const Wheel& wheel) {
        std::vector<std::string> out;
        for (const auto& card : wheel.paymentSourceDetailsArray) out.push_back(card->strCardId);
        return out;
    }
    // The pointer is shared with the wheel, so a change made through it changes the wheel's own
    // card. at() throws for an index outside the list, and a negative index becomes a huge size_t
    // and throws too.
    static std::shared_ptr<CardInfoBO> centred(const Wheel& wheel) {
        return wheel.paymentSourceDetailsArray.at(size_t(wheel.carousel->currentItemIndex()));
    }
    // Through the acquirer's page the wheel presents: the card typed into its form.
    void fillCardPage(const std::string& number, const std::string& expiry) {
        // The page is looked up only after pending work has run, since the tap before this call
        // may not have presented it yet.
        settleWheel();
        auto* presented = dynamic_cast<plat::ui::NavigationController*>(
            navigation()->presentedViewController().get());
        // A failed ASSERT leaves this helper but not the test that called it, so the later checks
        // of that test still run and may fail as a consequence.
        ASSERT_TRUE(presented) << driver.screenText();
        ASSERT_TRUE(std::dynamic_pointer_cast<CardDetailsViewController>(presented->topViewController()));
        tap("cardNumber");
        type(number);
        tap("expiry");
        type(expiry);
        tap("Register card");
        settleWheel();
    }
    // The body of the one request sent to the path (empty when there was not exactly one).
    plat::Json onlyBodySentTo(const std::string& path) {
        const auto sent = requestsAt(path);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The empty object returned after a failure makes value(key, "") give "", so the
        // caller's comparison fails instead of reading a missing element.
        EXPECT_EQ(sent.size(), 1u) << path;
        return sent.size() == 1 ? plat::Json::parse(sent[0].body) : plat::Json::object();
    }
    void confirm() {
        // The whole list is compared, as title|message, so a second alert on screen fails the
        // check too.
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"CARD_UPDATE_ALERT_TITLE|CARD_UPDATE_ALERT_MESSAGE"});
        ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
        settleWheel();
    }
};

TEST_F(CardWheelTest, OpensOnTheProfileCardsTurnedToTheDefault) {
    auto wheel = openWheel();
    EXPECT_EQ(ids(*wheel), (std::vector<std::string>{"5001", "5002", "5003"}));
    EXPECT_EQ(wheel->carousel->numberOfItems(), 3);
    EXPECT_TRUE(wheel->carousel->wraps()) << "three cards wrap";
    EXPECT_EQ(centred(*wheel)->strCardId, "5001");
    EXPECT_FALSE(wheel->addButton->hidden);
    EXPECT_TRUE(wheel->replaceButton->hidden);
    // Index 1 is card 5002, one place off the centre. The cast gives null when there is no view of
    // the right class, and the ASSERT stops the test before the labels are read.
    auto view = std::dynamic_pointer_cast<TovanPaymentCardView>(wheel->carousel->itemViewAtIndex(1));
    ASSERT_TRUE(view) << "both cards are in sight";
    EXPECT_EQ(view->cardNumberLabel->text(), "5413 XXXX XXXX 0005");
    EXPECT_EQ(view->cardExpiryDateLabel->text(), "01/24 - EXPIRED_CARD_REPLACE_MESSAGE");
    EXPECT_TRUE(view->setDefaultButton->hidden) << "an expired card that is not the default has no star";
    EXPECT_FALSE(view->shadowOverlayImageView->hidden) << "cards off the centre are dimmed";
}

// Add a card through the page; the wheel turns to it; its star makes it the default card.
TEST_F(CardWheelTest, AddedCardIsTurnedToAndStarredAsDefault) {
    auto wheel = openWheel();
    tap("addCard");
    fillCardPage("5555 5555 5555 4444", "11/31");
    // Three cards from the profile and the new one. The typed number comes back masked with its
    // first and last four digits: 5555 5555 5555 4444 is held as 5555XXXXXXXX4444.
    ASSERT_EQ(wheel->paymentSourceDetailsArray.size(), 4u);
    EXPECT_TRUE(wheel->carousel->wraps());
    auto added = centred(*wheel);
    EXPECT_EQ(added->strCardNumber, "5555XXXXXXXX4444");
    EXPECT_EQ(added->strCardType, "MASTERCARD");
    EXPECT_FALSE(added->isDefaultCard);

    auto view = std::dynamic_pointer_cast<TovanPaymentCardView>(wheel->carousel->currentItemView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->setDefaultButton->currentImageName(), "starNormal");
    ASSERT_TRUE(driver.tapView(view->setDefaultButton));
    settleWheel();
    EXPECT_EQ(onlyBodySentTo(kMakeDefault).value("paymentCardDetailID", ""), added->strCardId);
    EXPECT_TRUE(centred(*wheel)->isDefaultCard);
    EXPECT_EQ(centred(*wheel)->strCardId, added->strCardId) << "the wheel turns to the new default card";
    // Index 0 is 5001, the default until now: it has to give the mark up, or two cards would carry
    // it.
    EXPECT_FALSE(wheel->paymentSourceDetailsArray[0]->isDefaultCard);

    // The default card's star does nothing.
    view = std::dynamic_pointer_cast<TovanPaymentCardView>(wheel->carousel->currentItemView());
    driver.tapView(view->setDefaultButton);
    settleWheel();
    // The count still includes the first tap's request, so 1 means that the second tap sent
    // nothing.
    EXPECT_EQ(requestsTo(kMakeDefault), 1u);
}

// In edit mode an expired card's line says to replace it: in either language the line fits
// the card as drawn (shrunk where need be), never cut.
TEST_F(CardWheelTest, TheExpiredCardsLineFitsTheEditCardInBothLanguages) {
    for (const char* table : {"en.json", "nb.json"}) {
        SCOPED_TRACE(table);
        // With echoed keys the label would hold the key's name, and its length would say nothing
        // about the real text. The table is loaded before the wheel is opened, so the screen is
        // built with its texts.
        plat::Localization::setEchoKeys(false);
        plat::Localization::loadTable(std::filesystem::path(TOVAN_SOURCE_DIR) / "resources" / "strings" / table);
        auto wheel = openWheel();
        wheel->carousel->simulateSwipeByItems(1);
        settleWheel();
        ASSERT_EQ(centred(*wheel)->strCardId, "5002");
        tap("edit");
        settleWheel();
        // rfind with position 0 tests whether the text starts with the prefix.
        ASSERT_EQ(wheel->editCardExpiryLabel->text().rfind("01/24 - ", 0), 0u);
        // The prefix "01/24 - " takes 8 of the bytes, so more than 12 must follow it.
        EXPECT_GT(wheel->editCardExpiryLabel->text().size(), 20u) << "the whole text, not a shortened one";
        // The whole window is examined, but just the problems that quote the expiry text count
        // here, so a finding about another label does not fail this test.
        for (const auto& problem : plat::ui::screenProblems(*window))
            EXPECT_EQ(problem.find("01/24"), std::string::npos) << problem;
    }
}

// Replace the expired card in edit mode, then remove the default card: the wheel follows.
TEST_F(CardWheelTest, ReplaceAndRemoveInEditMode) {
    auto wheel = openWheel();
    // One step from the default card at index 0 to the expired one at index 1.
    wheel->carousel->simulateSwipeByItems(1);
    settleWheel();
    ASSERT_EQ(centred(*wheel)->strCardId, "5002");
    tap("edit");
    settle();
    EXPECT_TRUE(wheel->isEditingMode);
    EXPECT_EQ(wheel->descriptionLabel->text(), "PAYMENT_SOURCE_EXPIRED_CARD_DESCRIPTION");
    EXPECT_FALSE(wheel->aliasTextField->enabled) << "an expired card that is not the default keeps its alias";
    EXPECT_TRUE(wheel->editCardStarButton->hidden);
    EXPECT_EQ(wheel->editCardExpiryLabel->text(), "01/24 - EXPIRED_CARD_REPLACE_MESSAGE_EDIT");
    EXPECT_FALSE(wheel->removeButton->hidden);
    EXPECT_TRUE(wheel->addButton->hidden);

    tap("replaceCard");
    confirm();
    fillCardPage("4111 1111 1111 1111", "10/30");
    // The flags travel as the texts "true" and "false", not as JSON booleans. isExpired describes
    // the card being replaced, which is why it is "true" although the new card runs to 10/30.
    const plat::Json body = onlyBodySentTo(kUpdateCard);
    EXPECT_EQ(body.value("paymentCardDetailID", ""), "5002");
    EXPECT_EQ(body.value("isDefault", ""), "false");
    EXPECT_EQ(body.value("isExpired", ""), "true");
    EXPECT_FALSE(wheel->isEditingMode);
    // The replacement keeps the id and changes the number, so the wheel can find the card again by
    // 5002.
    EXPECT_EQ(centred(*wheel)->strCardId, "5002") << "the wheel turns to the updated card";
    EXPECT_EQ(centred(*wheel)->strCardNumber, "4111XXXXXXXX1111");
    EXPECT_FALSE(centred(*wheel)->isCardExpired);

    // Remove the default card: the service passes the default on, the wheel turns to it.
    wheel->carousel->scrollToItemAtIndexAnimated(0, false);
    settleWheel();
    tap("edit");
    settle();
    tap("removeCard");
    confirm();
    // Read here, while the log holds a single delete. After the second removal below there are
    // two, and onlyBodySentTo would fail.
    EXPECT_EQ(onlyBodySentTo(kDelete).value("paymentCardDetailID", ""), "5001");
    EXPECT_EQ(ids(*wheel), (std::vector<std::string>{"5002", "5003"}));
    EXPECT_TRUE(centred(*wheel)->isDefaultCard);
    EXPECT_FALSE(wheel->isOnlyCard);

    // Remove the other one as well: one card is left.
    wheel->carousel->scrollToItemAtIndexAnimated(1, false);
    // Index 1 is now 5003, as the list has shrunk to 5002 and 5003.
    settleWheel();
    tap("edit");
    settle();
    tap("removeCard");
    confirm();
    EXPECT_EQ(ids(*wheel), std::vector<std::string>{"5002"});
    EXPECT_TRUE(centred(*wheel)->isDefaultCard);
    EXPECT_TRUE(wheel->isOnlyCard);

    // With one card, edit mode hides Remove, centres Replace, and the star does nothing.
    tap("edit");
    settle();
    EXPECT_TRUE(wheel->removeButton->hidden);
    EXPECT_EQ(wheel->replaceButtonHorizontalConstraint->constant, 0);
    // The value itself does not matter, only that the call leaves it alone, so it is noted first
    // and compared afterwards.
    const bool before = wheel->isFavourite;
    wheel->editCardMakeFavouriteCardTapped();
    EXPECT_EQ(wheel->isFavourite, before);
    tap("cancel");
    settleWheel();
    EXPECT_FALSE(wheel->isEditingMode);
    // The count covers the whole test: the earlier edit sessions ended in a replacement or a
    // removal and sent no alias either.
    EXPECT_EQ(requestsTo(kAlias), 0u) << "Cancel leaves edit mode without saving";
}

// The alias: one line of at most 20 UTF-16 units; Done only for a real change; sent trimmed.
TEST_F(CardWheelTest, AliasRulesAndDone) {
    auto wheel = openWheel();
    tap("edit");
    settle();
    auto& field = *wheel->aliasTextField;
    EXPECT_EQ(field.text(), "Lønnskonto");
    // One edit put to the field's delegate: the text before it, the range to be replaced as start
    // and length, the new text, and whether the edit may happen.
    struct Keystroke {
        const char* name;
        std::string before;
        plat::ui::Range range;
        std::string replacement;
        bool accepted;
    };
    // The length that counts is the old one, less the range, plus the replacement. 19 - 0 + 1 = 20
    // passes, 20 - 0 + 1 = 21 does not, and 20 - 1 + 1 = 20 passes again. The emoji is two UTF-16
    // units, so 19 + 2 = 21 is refused. The three Norwegian letters give 17 + 3 = 20 and pass,
    // though they take six bytes in UTF-8.
    const Keystroke keys[] = {
        {"20th unit", std::string(19, 'a'), {19, 0}, "b", true},
        {"21st unit", std::string(20, 'a'), {20, 0}, "b", false},
        {"replacing keeps the length", std::string(20, 'a'), {0, 1}, "b", true},
        {"a character of two units", std::string(19, 'a'), {19, 0}, "😀", false},
        {"line break", "Kort", {4, 0}, "\n", false},
        {"pasted text with a line break", "", {0, 0}, "Kort\nto", false},
        {"paragraph separator", "", {0, 0}, "a\u2029b", false},
        {"Norwegian letters count one each", std::string(17, 'a'), {17, 0}, "æøå", true},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        field.setText(k.before);
        EXPECT_EQ(wheel->textFieldShouldChangeCharactersInRangeReplacementString(field, k.range, k.replacement),
                  k.accepted);
    }

    // The star is part of a case because Done depends on it as well as on the text.
    struct DoneCase {
        const char* name;
        std::string text;
        bool star;
        bool enabled;
    };
    // The default card: its star is on and cannot be turned off.
    const DoneCase done[] = {
        {"empty", "", true, false},
        {"blanks only", "   ", true, false},
        {"unchanged", "Lønnskonto", true, false},
        {"trailing blank only", "Lønnskonto ", true, false},
        {"new alias", "Hverdag", true, true},
    };
    // Text and star are both set before the check is called. The text counts without its outer
    // blanks: "   " is empty, and "Lønnskonto " equals the saved alias, so neither enables Done.
    for (const auto& d : done) {
        SCOPED_TRACE(d.name);
        field.setText(d.text);
        wheel->isFavourite = d.star;
        wheel->checkAndEnableDoneButton();
        EXPECT_EQ(wheel->navigationItem.rightBarButtonItem()->enabled, d.enabled);
    }

    tap("cardAlias");
    // The loop above left "Hverdag" in the field. It is emptied so that the text sent comes from
    // the typing alone.
    field.setText("");
    type("  Hverdag ");
    // Must be read before settleWheel, which moves the clock past the end of the animation.
    EXPECT_TRUE(wheel->isAnimating) << "the edit card moves up for the keyboard";
    settleWheel();
    EXPECT_FALSE(wheel->isAnimating);
    // The same button opens edit mode and, once in it, is Done: this tap saves.
    tap("edit");
    settleWheel();
    const plat::Json body = onlyBodySentTo(kAlias);
    EXPECT_EQ(body.value("cardAliasName", ""), "Hverdag");
    EXPECT_EQ(body.value("isDefault", ""), "true");
    EXPECT_EQ(body.value("paymentCardDetailID", ""), "5001");
    EXPECT_FALSE(wheel->isEditingMode);
    EXPECT_EQ(wheel->paymentSourceDetailsArray.at(0)->strCardAliasName, "Hverdag");
}

// A refused change shows its error and keeps the cards; a full wheel hides Add.
TEST_F(CardWheelTest, RefusedDefaultAndFullWheel) {
    auto wheel = openWheel();
    wheel->carousel->scrollToItemAtIndexAnimated(1, false);
    service().setCannedReply(kMakeDefault, service::Reply::json({{"errorCode", "4070"}}));
    // An expired card's star takes no touches; the request is asked for directly.
    wheel->localCardReference = nullptr;
    // centred shares the wheel's own object, so these two flags make the wheel see 5002 as a valid
    // card that is not the default, one for which its handler sends the request.
    auto card = centred(*wheel);
    card->isDefaultCard = false;
    card->isCardExpired = false;
    wheel->setDefaultButtonOnCarouselTapped();
    settleWheel();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_1024"}) << "an unlisted code";
    // The alert is answered so that the next look at visibleAlerts finds the second error alone.
    driver.answerAlert("OK_BUTTON_TEXT");
    // An answer cut off is said as well.
    auto cut = service::Reply::json({{"errorCode", "9000"}});
    // Here the connection closes in the middle of the body, so the answer cannot be read whatever
    // code it carries, and the lost connection is reported instead of an error code.
    cut.closeMidBody = true;
    service().setCannedReply(kMakeDefault, cut);
    wheel->setDefaultButtonOnCarouselTapped();
    settleWheel();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|CONNECTION_LOST_TEXT"});
    driver.answerAlert("OK_BUTTON_TEXT");
    // The one profile request is the one made when the wheel opened.
    EXPECT_EQ(requestsTo(kProfile), 1u) << "no reload after a refusal";

    // Two more cards make five, the profile's maximum.
    auto profile = CustomerProfile::customerProfileShareInstance();
    for (int i = 0; i < 2; ++i) {
        const std::string transaction = "X" + std::to_string(i);
        // The card goes into the page first, under the transaction that the profile is then asked
        // to add. The names X0 and X1 keep the two additions apart.
        ASSERT_TRUE(typeCardOnPage(*running, transaction, "4111 1111 1111 1111", "10/30"));
        bool done = false;
        profile->addMorePaymentCardWithBlock(transaction, [&](const std::any&, int64_t, int64_t) { done = true; });
        // The block writes to done by reference, so the loop must not move on before the block has
        // run.
        waitFor([&] { return done; });
    }
    // A second wheel in the same session, holding the first three cards and the two just added.
    auto full = openWheel();
    EXPECT_EQ(full->paymentSourceDetailsArray.size(), 5u);
    EXPECT_TRUE(full->addButton->hidden);
    tap("edit");
    settle();
    tap("cancel");
    settleWheel();
    EXPECT_TRUE(full->addButton->hidden) << "Cancel in edit mode keeps Add hidden at the maximum";
}

// Texts echo their keys.
class CardWheelLook : public TovanTest {};

// Calls static functions of the wheel, so no session or screen is needed.
TEST_F(CardWheelLook, GeometryAndTexts) {
    // The wheel's scale by screen height.
    const std::pair<double, float> factors[] = {{480, 0.85f}, {568, 0.85f}, {667, 1.0f}, {736, 1.1f}, {1024, 1.0f}};
    // The factor does not grow steadily with the height: 736 gives 1.1, but 1024 is back at 1.0.
    for (auto [height, factor] : factors) EXPECT_EQ(Wheel::zDepthFactorForScreenHeight(height), factor) << height;

    const std::pair<const char*, const char*> numbers[] = {
        {"", ""}, {"4925", "4925"}, {"49250", "4925 0"}, {"4925XXXXXXXX0004", "4925 XXXX XXXX 0004"},
        {"378282246310005", "3782 8224 6310 005"}};
    // A blank goes in after four characters only when more follow: "4925" stays as it is and
    // "49250" becomes "4925 0". Fifteen digits are cut the same way, 4-4-4-3.
    for (auto [number, grouped] : numbers) EXPECT_EQ(Wheel::formatCardNumber(number), grouped) << number;

    // The year is the first argument but the month comes first in the text: "29", "12" gives
    // "12/29".
    EXPECT_EQ(Wheel::cardExpiryDateStringForYearForMonthAndIfExpired("29", "12", false, true), "12/29");
    EXPECT_EQ(Wheel::cardExpiryDateStringForYearForMonthAndIfExpired("24", "01", true, false),
              "01/24 - EXPIRED_CARD_REPLACE_MESSAGE");
}

// The cards stand on a wheel of ten positions: offset o turns o x 36 degrees on the rim.
TEST_F(CardWheelTest, ItemTransformPutsCardsOnAVerticalWheel) {
    auto wheel = openWheel();
    auto& carousel = *wheel->carousel;
    const double s = wheel->zDepthFactorCarousel * wheel->view()->bounds().size.height * 0.0004;
    const double half = carousel.itemWidth() * s / 2;
    // Ten cards edge to edge form a regular ten-sided figure, and r is the distance from its
    // centre to the middle of a side. Half a side spans 18 degrees, pi / 10, so r = half /
    // tan(18°), about 3.08 times half.
    const double r = half / std::tan(std::numbers::pi / 10);
    // With a view of no height r would be 0, and the position checks below would prove nothing.
    ASSERT_GT(r, 0);
    // Offset 0 gives no shift. 2.5 is a quarter turn, with ty = r and tz = -r, and 5 is the far
    // side of the wheel, with ty = 0 and tz = -2r. The sign of the offset decides between up and
    // down.
    for (double offset : {0.0, 1.0, -1.0, 2.5, 5.0}) {
        SCOPED_TRACE(offset);
        const auto t = wheel->carouselItemTransformForOffsetBaseTransform(carousel, offset, {});
        const double a = offset / 10 * 2 * std::numbers::pi;
        EXPECT_DOUBLE_EQ(t.tx(), 0);
        EXPECT_NEAR(t.ty(), r * std::sin(a), 1e-9);
        EXPECT_NEAR(t.tz(), r * std::cos(a) - r, 1e-9);
    }
    using plat::ui::CarouselOption;
    // The defaults passed in differ from the expected values where the wheel has its own answer.
    // Arc gets 7 and returns 7, which shows that an option the wheel does not set passes through.
    EXPECT_EQ(wheel->carouselValueForOptionWithDefault(carousel, CarouselOption::VisibleItems, 3), 5);
    EXPECT_EQ(wheel->carouselValueForOptionWithDefault(carousel, CarouselOption::Count, 4), 8);
    EXPECT_DOUBLE_EQ(wheel->carouselValueForOptionWithDefault(carousel, CarouselOption::Spacing, 1), s);
    EXPECT_EQ(wheel->carouselValueForOptionWithDefault(carousel, CarouselOption::ShowBackfaces, 0), 1);
    EXPECT_EQ(wheel->carouselValueForOptionWithDefault(carousel, CarouselOption::Arc, 7), 7);
}

}  // namespace
}  // namespace tovan::test
