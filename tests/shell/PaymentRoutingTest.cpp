/*
 * Places pending payments directly on the application delegate, drives the shell's coordinator and
 * checks which payment survives, resumes, opens a screen or closes an earlier flow. The delegate's
 * two pending slots, its login flags and the window's root are shared by the cases of a table.
 * Each case therefore sets the state it depends on, and cases that present screens close them
 * before the next one starts. Where a table covers network traffic, the requests are measured as
 * the difference from a count taken before the case. Delayed work is reached by draining the run
 * loop and advancing a virtual clock.
 */
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/TabBarController.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "shell/BaseViewViewController.h"
#include "tests/shell/ShellFixture.h"
#include "ui/BaseSearchViewController.h"

namespace tovan {
namespace {

using plat::ui::NavigationController;
using plat::ui::ViewController;

// Uses the same ids for every payment, so cases differ only in the type and the three progress
// flags. Each call returns a new object, which matters because the tests compare payments by
// pointer.
std::shared_ptr<P2BTransactionBMO> merchantPayment(int64_t type, bool inProcess = false, bool detailStarted = false,
                                                   bool validated = false) {
    auto payment = std::make_shared<P2BTransactionBMO>();
    payment->merchant = std::make_shared<P2BMerchantInfo>();
    payment->transaction = std::make_shared<P2BTransactionInfo>();
    payment->transaction->tovanTransactionId = "7001";
    payment->transaction->tovanInvoiceId = "INV7003";
    payment->merchantTransactionType = type;
    payment->isPaymentProcess = inProcess;
    payment->isPaymentProcessStatus = detailStarted;
    payment->isValidateMerchant = validated;
    return payment;
}

// A money request from a push: 6 accepted, 11 rejected. Each has an id of its own, since the
// service no longer offers a request once it has been rejected.
std::shared_ptr<P2PPaymentInfo> moneyRequest(int64_t type = 6, bool inProcess = false) {
    // Static, so the numbering continues from one test to the next in the same process: r-1, r-2
    // and so on, with no id used twice.
    static int next = 0;
    auto request = std::make_shared<P2PPaymentInfo>();
    request->transaction = std::make_shared<P2pTransactionInfo>();
    request->transaction->strRequestId = "r-" + std::to_string(++next);
    request->transactionType = type;
    request->isPaymentProcess = inProcess;
    return request;
}

// A screen of the application that counts the coordinator's keyboard and card-picker hooks.
class HookedScreen : public BaseViewViewController {
public:
    // The identifier is set here because the tests use one class to stand for many screens. The
    // counters belong to the instance, so a test can tell which screen a hook reached, and the
    // overrides only count without running the base behaviour.
    explicit HookedScreen(const std::string& identifier) { storyboardIdentifier = identifier; }
    void hideKeyBoard() override { ++keyboardHidden; }
    void removePaymentSourcePopoverView() override { ++pickerClosed; }
    int keyboardHidden = 0;
    int pickerClosed = 0;
};

// Makes a screen with an identifier and no counting hooks, for the screens that surround the one
// under test.
std::shared_ptr<ViewController> plainScreen(const std::string& identifier) {
    auto screen = std::make_shared<ViewController>();
    screen->storyboardIdentifier = identifier;
    return screen;
}

// Gives the routing tests their pending slots, window stacks and settled transitions, on top of
// the launch and service support of the shell fixture.
class PaymentRoutingTest : public test::ShellTest {
protected:
    void TearDown() override {
        // The gotoHome observers are registered under this fixture and write to a counter local to
        // the test body. They are removed before the base teardown so that nothing posted there
        // can reach a counter that no longer exists.
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        ShellTest::TearDown();
    }

    // Writes both slots on every call, so passing null clears whatever an earlier case left
    // behind.
    static void pending(std::shared_ptr<P2BTransactionBMO> merchant, std::shared_ptr<P2PPaymentInfo> request) {
        delegate().objExternalPaymentRequest = std::move(merchant);
        delegate().objExternalPaymentP2p = std::move(request);
    }
    // The key window's root: these screens pushed on one navigation controller.
    std::shared_ptr<NavigationController> showStack(const std::vector<std::shared_ptr<ViewController>>& screens) {
        // The list must not be empty. Its first screen becomes the bottom of the stack, which is
        // why the loop starts at 1, and its last screen ends up on top.
        auto navigation = NavigationController::initWithRootViewController(screens.front());
        for (size_t i = 1; i < screens.size(); ++i) navigation->pushViewControllerAnimated(screens[i], false);
        window->setRootViewController(navigation);
        finishTransitions();
        return navigation;
    }
    // Finishes the presentation before returning, so the caller can present over this screen or
    // start a dismissal at once.
    void present(ViewController& host, std::shared_ptr<ViewController> screen) {
        host.presentViewControllerAnimatedCompletion(std::move(screen), false);
        finishTransitions();
    }
    // Presentations and dismissals run in virtual time.
    static void finishTransitions() {
        // The first drain runs work already queued, which may start a transition. The one-second
        // step carries that transition to its end, and the second drain runs whatever its
        // completion queued.
        plat::RunLoop::main().drain();
        plat::Clock::advance(1);
        plat::RunLoop::main().drain();
    }
    // Closes whatever is presented on the key window's root.
    void closePresented() {
        // Transitions under way are finished first, so the root is asked about a settled state. A
        // window without a root, or a root presenting nothing, needs no dismissal.
        finishTransitions();
        if (auto root = window->rootViewController(); root && root->presentedViewController())
            root->dismissViewControllerAnimatedCompletion(false);
        finishTransitions();
    }
    // Compares identity, not contents. The null guard matters for cases without a merchant
    // payment: null would equal an empty slot and count as kept.
    static bool merchantKept(const std::shared_ptr<P2BTransactionBMO>& merchant) {
        return merchant && delegate().objExternalPaymentRequest == merchant;
    }
    // Has the same null guard, so a case with only a merchant payment expects false for its
    // request.
    static bool requestKept(const std::shared_ptr<P2PPaymentInfo>& request) {
        return request && delegate().objExternalPaymentP2p == request;
    }
    // Takes a snapshot that callers subtract from a later count: 3 before and 4 after means that
    // the case made one request.
    std::map<std::string, size_t> counts(const std::vector<std::string>& paths) {
        std::map<std::string, size_t> out;
        for (const auto& p : paths) out[p] = requestsTo(p);
        return out;
    }
};

// --- which pending payment outlives an inactivity logout

TEST_F(PaymentRoutingTest, PendingPaymentsSurviveAnInactivityLogoutOnlyWhileUntouched) {
    // The last two members state which slot must still hold its own object after the time-out
    // check. A row without a payment expects false there.
    struct Case {
        const char* name;
        std::optional<int64_t> type;  // merchant payment, none when absent
        bool merchantInProcess, detailStarted;
        bool request, requestInProcess;
        bool merchantSurvives, requestSurvives;
    };
    // Being in process does not decide survival alone. Types 26, 28 and 35 survive in process
    // while 27, 36, 6 and a lone money request do not. A started detail drops type 6 but leaves
    // type 30. A money request in process takes a waiting type 6 down with it, yet survives
    // together with an in-store 28.
    const Case cases[] = {
        {"in-store waiting", 27, false, false, false, false, true, false},
        {"in-store 27 in process", 27, true, false, false, false, false, false},
        {"in-store 26 in process (receipt to show)", 26, true, false, false, false, true, false},
        {"in-store 28 in process (pay chosen)", 28, true, false, false, false, true, false},
        {"in-store 35 in process (cancel chosen)", 35, true, false, false, false, true, false},
        {"in-store 36 in process", 36, true, false, false, false, false, false},
        {"in-store with its detail started", 30, false, true, false, false, true, false},
        {"in-store 28 beside a request in process", 28, true, false, true, true, true, true},
        {"merchant request waiting", 6, false, false, false, false, true, false},
        {"merchant request in process", 6, true, false, false, false, false, false},
        {"merchant request with its detail started", 6, false, true, false, false, false, false},
        {"in-app waiting", 22, false, false, false, false, true, false},
        {"money request waiting", std::nullopt, false, false, true, false, false, true},
        {"money request in process", std::nullopt, false, false, true, true, false, false},
        {"a request in process drops a waiting merchant request", 6, false, false, true, true, false, false},
        {"both waiting", 4, false, false, true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent type becomes a null payment, which leaves the merchant slot empty for this
        // case.
        auto merchant = c.type ? merchantPayment(*c.type, c.merchantInProcess, c.detailStarted) : nullptr;
        auto request = c.request ? moneyRequest(6, c.requestInProcess) : nullptr;
        pending(merchant, request);
        // The slots are read straight after this call without draining the run loop, so the
        // decision has to be made before it returns.
        coordinator().checkExternalPaymentObjectWhenApplicationtimeOut();
        EXPECT_EQ(merchantKept(merchant), c.merchantSurvives);
        EXPECT_EQ(requestKept(request), c.requestSurvives);
    }
}

// Covers the same survival question through the full expiry path, where the session ends as well.
TEST_F(PaymentRoutingTest, ExpiryOnReturnEndsTheSessionAndKeepsOnlyTheSurvivingPayment) {
    struct Case {
        const char* name;
        int64_t type;
        bool inProcess, validated;
        bool survives;
    };
    // For type 22 either flag is enough to drop the payment: the validated row is dropped although
    // it is not in process. Types 27 and 28 differ in process here just as they do in the time-out
    // table.
    const Case cases[] = {
        {"in-app neither in process nor validated", 22, false, false, true},
        {"in-app in process", 22, true, false, false},
        {"in-app validated", 22, false, true, false},
        {"in-store 27 in process", 27, true, false, false},
        {"in-store 28 in process", 28, true, false, true},
        {"merchant request waiting", 6, false, false, true},
    };
    Utils::setInactivityTimeoutPeriod(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in every turn, because the expiry in the previous case ended the session.
        markLoggedIn();
        // Moves the start of the period back by 300 on the virtual clock, far enough for the
        // period set above to count as expired. With a start time of now, this call would take the
        // path that resumes payments instead.
        delegate().startTime = plat::Clock::now() - 300;
        auto merchant = merchantPayment(c.type, c.inProcess, false, c.validated);
        pending(merchant, nullptr);
        coordinator().chekInActivityLogout();
        // The logout is judged only after this step and the settling, so its delayed parts have
        // run before the login flag and the slot are read.
        plat::Clock::advance(0.3);
        settle();
        EXPECT_FALSE(delegate().isUserLogin);
        EXPECT_EQ(merchantKept(merchant), c.survives);
    }
}

// --- the return to the foreground without expiry

TEST_F(PaymentRoutingTest, ReturnServesTheMoneyRequestBeforeTheMerchantPayment) {
    // One launch serves the whole table, so request counts grow from case to case and only
    // differences from the start of a case mean anything.
    launchAndRoute();
    const std::string requestDetail = "chatV01/getUserDetailsV01";
    const std::string merchantDetail = "v1/payment/request/details";
    struct Case {
        const char* name;
        std::optional<int64_t> type;
        bool merchantInProcess;
        bool request, requestInProcess;
        // How many new detail requests this case must cause for the money request and for the
        // merchant payment.
        size_t requestDetails, merchantDetails;
    };
    // A money request in process also holds back the waiting merchant request: that row expects no
    // detail request for either.
    const Case cases[] = {
        {"both waiting", 6, false, true, false, 1, 0},
        {"request in process, merchant request waiting", 6, false, true, true, 0, 0},
        {"merchant request waiting", 6, false, false, false, 0, 1},
        {"merchant request in process", 6, true, false, false, 0, 0},
        // The in-store resume asks the service again whether the payment is still payable.
        {"in-store waiting", 27, false, false, false, 0, 1},
        {"nothing pending", std::nullopt, false, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = counts({requestDetail, merchantDetail});
        markLoggedIn();
        // Cleared so that the check after the call proves that the return itself set the flag.
        delegate().isActivitTimeOut = false;
        // A fresh start time keeps the inactivity period from having expired, so the call resumes
        // a payment and leaves the session alone.
        delegate().startTime = plat::Clock::now();
        auto merchant = c.type ? merchantPayment(*c.type, c.merchantInProcess) : nullptr;
        auto request = c.request ? moneyRequest(6, c.requestInProcess) : nullptr;
        pending(merchant, request);

        coordinator().chekInActivityLogout();
        EXPECT_TRUE(delegate().isActivitTimeOut);
        if (request) {
            // The flag must be set if it was set before or if this return began the work. With
            // both waiting it starts false, one detail is requested, and it must end true.
            EXPECT_EQ(request->isPaymentProcess, c.requestInProcess || c.requestDetails > 0);
        }
        if (merchant) {
            const bool instore = *c.type == 27;
            // Type 27 is the exception: its detail is requested, but the payment is not marked as
            // in process. Reading the type is valid here because a merchant payment exists only
            // when the case has one.
            EXPECT_EQ(merchant->isPaymentProcess, c.merchantInProcess || (c.merchantDetails > 0 && !instore));
        }
        // Waits only when a request is expected, since otherwise the condition could not come
        // true. The strict comparison with the earlier sum keeps requests of previous cases from
        // satisfying it.
        if (c.requestDetails + c.merchantDetails > 0)
            waitFor([&] { return requestsTo(requestDetail) + requestsTo(merchantDetail) > before.at(requestDetail) + before.at(merchantDetail); });
        // Gives a surplus request time to show up. The exact differences below would otherwise be
        // taken as soon as the first request arrived.
        settle();
        EXPECT_EQ(requestsTo(requestDetail) - before.at(requestDetail), c.requestDetails);
        EXPECT_EQ(requestsTo(merchantDetail) - before.at(merchantDetail), c.merchantDetails);
        EXPECT_TRUE(delegate().isUserLogin);
        // A payment screen may have opened by now, and left in place it would stand in front of
        // the next case.
        closePresented();
    }
}

TEST_F(PaymentRoutingTest, WatchLoginOnReturnEndsTheSessionInsteadOfResumingAPayment) {
    launchAndRoute();
    markLoggedIn();
    // The period has not expired, so the watch flag set next is the only reason left for the
    // session to end. Both slots are filled to show that neither payment is resumed nor kept.
    delegate().startTime = plat::Clock::now();
    delegate().isLoginFromWatch = true;
    pending(merchantPayment(6), moneyRequest());
    coordinator().chekInActivityLogout();
    settle();
    EXPECT_FALSE(delegate().isUserLogin);
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
    EXPECT_FALSE(delegate().objExternalPaymentP2p);
    EXPECT_EQ(requestsTo("chatV01/getUserDetailsV01"), 0u);
    EXPECT_EQ(requestsTo("v1/payment/request/details"), 0u);
}

// --- the payment screen

TEST_F(PaymentRoutingTest, PaymentScreenOpensForTheMoneyRequestFirst) {
    struct Case {
        const char* name;
        bool merchant, request, afterPinLogin;
        const char* screen;  // "" when nothing opens
        // Value expected on the payment that is served: 8 normally, 5 after the PIN login. The 0
        // in the row with nothing pending is not compared, because no screen opens there.
        int64_t navigation;
    };
    const Case cases[] = {
        {"both pending", true, true, false, "InitiatePaymentViewController", 8},
        {"both pending after the PIN login", true, true, true, "InitiatePaymentViewController", 5},
        {"merchant payment", true, false, false, "P2bProcessPaymentViewController", 8},
        {"merchant payment after the PIN login", true, false, true, "P2bProcessPaymentViewController", 5},
        {"nothing pending", false, false, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto merchant = c.merchant ? merchantPayment(6) : nullptr;
        auto request = c.request ? moneyRequest() : nullptr;
        pending(merchant, request);
        // Set in every case, since the coordinator serves the whole table and would otherwise
        // carry the value over from the previous row.
        coordinator().isScreenFromPasscodeScreen = c.afterPinLogin;

        coordinator().startProcessPayment();
        auto screen = presentedPayment();
        EXPECT_EQ(screen ? screen->storyboardIdentifier : "", c.screen);
        // The casts choose the checks that fit the screen that opened. A wrong screen has already
        // failed the comparison of identifiers above.
        if (auto initiate = std::dynamic_pointer_cast<InitiatePaymentViewController>(screen)) {
            EXPECT_EQ(initiate->initiateP2PTransaction, request);
            EXPECT_FALSE(initiate->initiateP2bTransaction);
            EXPECT_EQ(request->enumAplicationNavigation, c.navigation);
            // Relies on both rows that open this screen also having a merchant payment. A row with
            // only a money request would need a null check here.
            EXPECT_EQ(merchant->enumAplicationNavigation, 0) << "the merchant payment waits";
        }
        if (auto process = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(screen)) {
            EXPECT_EQ(process->transactionInProcess, merchant);
            EXPECT_EQ(merchant->enumAplicationNavigation, c.navigation);
        }
        closePresented();
    }
}

// --- closing a payment flow before the next one

TEST_F(PaymentRoutingTest, PreviousPaymentFlowIsClosedOnlyWhereItIsRecognised) {
    // Where the tested screen sits: presented inside a navigation controller, presented bare,
    // presented with another flow above it, pushed above the home screen, pushed without it, as
    // the window's root itself, or nowhere because the window has no root.
    enum class Shape { PresentedWrapped, PresentedBare, PresentedTwoLevels, Pushed, PushedWithoutHome, PlainRoot, NoRoot };
    struct Case {
        const char* name;
        Shape shape;
        const char* screen;
        bool closed;
    };
    // Both the identifier and the placement count. MessageViewController is closed when presented
    // but left alone when pushed, and a pushed merchant payment is closed only with the home
    // screen below it.
    const Case cases[] = {
        {"presented contact search", Shape::PresentedWrapped, "TovanContactSearchViewController", true},
        {"presented merchant search", Shape::PresentedWrapped, "TovanMerchantSearchViewController", true},
        {"presented amount screen", Shape::PresentedWrapped, "InitiatePaymentViewController", true},
        {"presented merchant payment", Shape::PresentedWrapped, "P2bProcessPaymentViewController", true},
        {"presented payment in process", Shape::PresentedWrapped, "P2PProcessViewController", true},
        {"presented payment detail", Shape::PresentedWrapped, "P2bPaymentDetailViewController", true},
        {"presented conversation", Shape::PresentedBare, "MessageViewController", true},
        {"presented purchase history", Shape::PresentedWrapped, "P2bPurchaseHistoryViewController", true},
        {"payment with the card picker over it", Shape::PresentedTwoLevels, "P2bProcessPaymentViewController", true},
        {"presented profile", Shape::PresentedWrapped, "MyProfileVC", false},
        {"pushed merchant payment", Shape::Pushed, "P2bProcessPaymentViewController", true},
        {"pushed payment detail", Shape::Pushed, "P2bPaymentDetailViewController", true},
        {"pushed payment without the home screen below", Shape::PushedWithoutHome, "P2bProcessPaymentViewController",
         false},
        {"pushed other screen", Shape::Pushed, "MessageViewController", false},
        {"merchant payment as the root", Shape::PlainRoot, "P2bProcessPaymentViewController", true},
        {"other screen as the root", Shape::PlainRoot, "DemoViewController", false},
        {"no root", Shape::NoRoot, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case. In the pushed shape, closing has to return to this very
        // object, which is checked by pointer.
        auto home = std::make_shared<plat::ui::TabBarController>();
        home->storyboardIdentifier = "HomeTabBarController";
        auto screen = std::make_shared<HookedScreen>(c.screen);
        // Stays null for the plain root and for no root, so the stack size below is guarded and
        // those shapes are checked without it.
        std::shared_ptr<NavigationController> root;
        switch (c.shape) {
            case Shape::PresentedWrapped:
                root = showStack({home});
                present(*home, std::make_shared<NavigationController>(screen));
                break;
            case Shape::PresentedBare:
                root = showStack({home});
                present(*home, screen);
                break;
            case Shape::PresentedTwoLevels: {
                root = showStack({home});
                auto flow = std::make_shared<NavigationController>(screen);
                present(*home, flow);
                // Presented on the payment screen and not on home, which puts two presentations
                // above the root. Closing the flow has to remove both.
                present(*screen, std::make_shared<NavigationController>(plainScreen("TovanPaymentCardSelectionViewController")));
                break;
            }
            case Shape::Pushed:
                // The payment is the third screen, so a close must take off two screens, from 3
                // down to 1, and not just the top one.
                root = showStack({home, plainScreen("MessageViewController"), screen});
                break;
            case Shape::PushedWithoutHome:
                root = showStack({plainScreen("DemoViewController"), screen});
                break;
            case Shape::PlainRoot:
                window->setRootViewController(screen);
                // A root cannot be dismissed itself, so the card picker over it serves as the
                // thing to close.
                present(*screen, plainScreen("TovanPaymentCardSelectionViewController"));
                break;
            case Shape::NoRoot:
                window->setRootViewController(nullptr);
                break;
        }
        // Taken before the call, so a refused close can be shown to leave the stack as it was: 3
        // screens when pushed above home, 2 without it.
        const size_t stackBefore = root ? root->viewControllers().size() : 0;

        int calls = 0;
        bool reported = false;
        // One dismissal closes the whole presented chain; a second one while it runs is refused.
        testing::internal::CaptureStderr();
        coordinator().dismissPreviousPayment([&](bool closed) {
            ++calls;
            reported = closed;
        });
        // The result may be reported only once a dismissal has finished, so the transitions run to
        // their end before the calls are counted.
        finishTransitions();
        // Ends this turn's capture before anything is checked. Googletest allows one stderr
        // capture at a time, so the next turn could not start its own if this one were still open.
        const std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_EQ(warnings.find("Warning:"), std::string::npos) << warnings;
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(reported, c.closed);

        switch (c.shape) {
            case Shape::PresentedWrapped:
            case Shape::PresentedBare:
            case Shape::PresentedTwoLevels:
                // Compares two booleans, so the profile row passes only if its screen is still
                // presented.
                EXPECT_EQ(root->presentedViewController() == nullptr, c.closed);
                // Expected for every presented row, including the profile that stays open: putting
                // the card picker away does not depend on whether the flow is then closed.
                EXPECT_EQ(screen->pickerClosed, 1) << "the card picker of the presented screen is closed first";
                break;
            case Shape::Pushed:
            case Shape::PushedWithoutHome:
                // A close leaves only the home screen, and a refusal must not remove even one
                // screen.
                EXPECT_EQ(root->viewControllers().size(), c.closed ? 1u : stackBefore);
                if (c.closed) {
                    EXPECT_EQ(root->topViewController(), home);
                }
                break;
            case Shape::PlainRoot:
                // The root stays in the window either way. What tells the rows apart is whether
                // the picker over it is gone, while the hook below runs in both.
                EXPECT_EQ(screen->presentedViewController() == nullptr, c.closed);
                EXPECT_EQ(screen->pickerClosed, 1);
                break;
            case Shape::NoRoot:
                break;
        }
        closePresented();
        // Removes the root as well, so the next shape is not built over the screens of this one.
        window->setRootViewController(nullptr);
        finishTransitions();
    }
}

// An in-store payment already on screen is updated there, not closed and opened again.
TEST_F(PaymentRoutingTest, InstorePaymentOnScreenIsKeptWhenTheReturnFindsItPending) {
    auto instore = merchantPayment(27);
    for (bool sameObject : {true, false}) {
        SCOPED_TRACE(sameObject ? "its own screen" : "another payment's screen");
        auto shown = std::make_shared<P2bProcessPaymentViewController>();
        shown->storyboardIdentifier = "P2bProcessPaymentViewController";
        // The second payment has the same type and the same ids as the pending one. Only the
        // object differs, so this turn shows that the screen is matched by the identity of its
        // payment.
        shown->setTransactionInProcess(sameObject ? instore : merchantPayment(27));
        // Uses the root that the fixture has put in the window. It is dereferenced on the next
        // line, so there must be one.
        auto root = window->rootViewController();
        present(*root, std::make_shared<NavigationController>(shown));
        pending(instore, nullptr);

        coordinator().processExternalPaymentForInstore();
        finishTransitions();
        // With its own payment on screen the presentation must still be there. With another
        // payment's screen it must be gone once the transitions have finished.
        EXPECT_EQ(root->presentedViewController() != nullptr, sameObject);
        closePresented();
    }
}

// --- the coordinator's hooks reach the application's screens

TEST_F(PaymentRoutingTest, ClosingEverythingPutsAwayTheKeyboardAndCardPickerOfTheScreenInFront) {
    markLoggedIn();
    // A tab of the home screen.
    auto tab = std::make_shared<HookedScreen>("PeopleViewController");
    auto home = std::make_shared<plat::ui::TabBarController>();
    home->storyboardIdentifier = "HomeTabBarController";
    // The tab sits inside the tab bar controller, which sits inside the navigation controller. Its
    // counters can rise only if the search for the front screen goes through both containers.
    home->setViewControllers({tab});
    auto root = showStack({home});
    // The counters are read right after this call without finishing transitions, so the hooks must
    // run before it returns. The empty completion must be accepted too.
    coordinator().dismissAllViewController(nullptr);
    EXPECT_EQ(tab->keyboardHidden, 1);
    EXPECT_EQ(tab->pickerClosed, 1);

    // A flow presented over it, in a navigation controller of its own.
    auto payment = std::make_shared<HookedScreen>("P2bProcessPaymentViewController");
    present(*home, std::make_shared<NavigationController>(payment));
    testing::internal::CaptureStderr();
    // The payment screen is now in front, so its counters are the ones that must move. The tab's
    // counters were already raised by the first call and are not read again.
    coordinator().dismissAllViewController(nullptr);
    finishTransitions();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings.find("Warning:"), std::string::npos) << warnings;
    EXPECT_EQ(payment->keyboardHidden, 1);
    EXPECT_EQ(payment->pickerClosed, 1);
    EXPECT_FALSE(root->presentedViewController());

    // A screen pushed on the root, and the base search screen with its own keyboard.
    auto search = std::make_shared<BaseSearchViewController>();
    search->storyboardIdentifier = "TovanContactSearchViewController";
    showStack({home, search});
    // Both members are weak references, and the first is used as soon as it is locked, so the
    // search screen must have built its view by now. The field is held here for the checks that
    // follow.
    auto field = search->searchView.lock()->searchTextField.lock();
    // Stops the test if the field cannot take the keyboard. Without that, the check after the
    // hiding call would pass with nothing to hide.
    ASSERT_TRUE(field && field->becomeFirstResponder());
    coordinator().hidekeyBoard(search.get());
    EXPECT_FALSE(field->isFirstResponder());
}

// --- resuming after the PIN login

TEST_F(PaymentRoutingTest, PinLoginResumesThePendingPaymentAfterRefreshingTheProfile) {
    // Runs the whole table in one launched application, with the service world keeping its state
    // between cases.
    launchAndRoute();
    markLoggedIn();  // each case below plays the moment the PIN login has just succeeded
    const std::string profile = "profile/getProfileInfoV03";
    const std::string requestDetail = "chatV01/getUserDetailsV01";
    const std::string reject = "payment/rejectRequestPayment";
    const std::string merchantDetail = "v1/payment/request/details";
    const std::string invoiceDetail = "v1/payment/invoice/details";
    const std::vector<std::string> paths = {profile, requestDetail, reject, merchantDetail, invoiceDetail};
    struct Case {
        const char* name;
        std::optional<int64_t> merchantType;
        std::optional<int64_t> requestType;
        // Lists only the paths a case uses. A path left out means that no request may go there.
        std::map<std::string, size_t> requests;  // requests made, by path
        const char* screen;                      // payment screen opened, "" for none
        bool loggedInAfter;
        bool home;  // the PIN screen is told to go home
    };
    // With both pending, only the money request's detail is fetched and the merchant payment is
    // left for later. The direct payment refreshes the profile, opens nothing and ends logged out,
    // while the rejected request is the only row that goes home.
    const std::vector<Case> cases = {
        {"nothing pending", std::nullopt, std::nullopt, {}, "", false, false},
        {"accepted money request", std::nullopt, 6, {{profile, 1}, {requestDetail, 1}}, "InitiatePaymentViewController",
         true, false},
        {"rejected money request", std::nullopt, 11, {{profile, 1}, {reject, 1}}, "", true, true},
        {"merchant request", 6, std::nullopt, {{profile, 1}, {merchantDetail, 1}}, "P2bProcessPaymentViewController", true,
         false},
        {"invoice", 17, std::nullopt, {{profile, 1}, {invoiceDetail, 1}}, "P2bProcessPaymentViewController", true, false},
        {"both pending", 6, 6, {{profile, 1}, {requestDetail, 1}}, "InitiatePaymentViewController", true, false},
        {"direct payment", 2, std::nullopt, {{profile, 1}}, "", false, false},
    };
    int homes = 0;
    // Registered once for all cases, since registering inside the loop could count a single
    // notification several times. The counter is set back to 0 in each turn.
    plat::NotificationCenter::defaultCenter().addObserver(this, "gotoHome", [&](const plat::Notification&) { ++homes; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        homes = 0;
        const auto before = counts(paths);
        // These flags are lowered so that the later checks show what this run raised, not what an
        // earlier case left.
        delegate().isUserLogin = false;
        delegate().isActivitTimeOut = false;
        coordinator().isScreenFromPasscodeScreen = false;
        auto merchant = c.merchantType ? merchantPayment(*c.merchantType) : nullptr;
        auto request = c.requestType ? moneyRequest(*c.requestType) : nullptr;
        // The operator reads only requests it issued: Per asks the user afresh for each case.
        if (request) {
            const auto issued = service().world().ledger().requestMoney(
                "41234567", service().world().user().mobileNumber, "120.00", "Kino", "");
            ASSERT_TRUE(issued);
            // Replaces the generated r-n id with the one the ledger issued, so the detail request
            // names something the service can find.
            request->transaction->strRequestId = issued->id;
        }
        pending(merchant, request);

        coordinator().checkForAnyExternalPayment();
        // Raised before the call returns and in every row, even with nothing pending.
        EXPECT_TRUE(coordinator().isScreenFromPasscodeScreen);
        // Adds up the requests of the row: an accepted money request gives 1 for the profile and 1
        // for the detail, so 2. With nothing pending the sum is 0 and the wait ends at once.
        size_t expected = 0;
        for (const auto& [path, n] : c.requests) expected += n;
        waitFor([&] {
            size_t made = 0;
            for (const auto& p : paths) made += requestsTo(p) - before.at(p);
            return made >= expected;
        });
        // The payment screen follows half a second after the detail.
        plat::Clock::advance(0.5);
        finishTransitions();

        for (const auto& p : paths) {
            // Checks each known path, not just the listed ones, so a merchant detail fetched in
            // the row with both pending fails although the expected total was reached.
            const auto it = c.requests.find(p);
            EXPECT_EQ(requestsTo(p) - before.at(p), it == c.requests.end() ? 0u : it->second) << p;
        }
        auto screen = presentedPayment();
        EXPECT_EQ(screen ? screen->storyboardIdentifier : "", c.screen);
        // Value 5 marks an opening after the PIN login, as in the payment screen table. Each row
        // that names this screen also has a money request, so the pointer is set.
        if (std::string(c.screen) == "InitiatePaymentViewController") {
            EXPECT_EQ(request->enumAplicationNavigation, 5);
        }
        if (std::string(c.screen) == "P2bProcessPaymentViewController") {
            EXPECT_EQ(merchant->enumAplicationNavigation, 5);
        }
        EXPECT_EQ(delegate().isUserLogin, c.loggedInAfter);
        if (c.loggedInAfter) {
            EXPECT_TRUE(delegate().isActivitTimeOut);
        }
        EXPECT_EQ(homes, c.home ? 1 : 0);
        closePresented();
        // Alerts raised by this case are removed, since the application is shared with the next
        // one.
        delegate().removeAllAlert();
        finishTransitions();
    }
}

// Runs two failures in one application, so the second half counts on from the first: homes stays
// at 1 instead of returning to 0.
TEST_F(PaymentRoutingTest, PinLoginWithoutNetworkGoesHomeAndARefusedProfileLogsOut) {
    launchAndRoute();
    int homes = 0;
    plat::NotificationCenter::defaultCenter().addObserver(this, "gotoHome", [&](const plat::Notification&) { ++homes; });

    // Without network: straight home, nothing asked.
    delegate().IsInterNetAvailbaleOrnot = false;
    // Both slots are filled to show that going home without a network empties each of them.
    pending(merchantPayment(6), moneyRequest());
    coordinator().checkForAnyExternalPayment();
    // Read at once with no waiting, so the notification must be posted before the call returns.
    EXPECT_EQ(homes, 1);
    EXPECT_FALSE(coordinator().isScreenFromPasscodeScreen);
    EXPECT_FALSE(delegate().objExternalPaymentRequest);
    EXPECT_FALSE(delegate().objExternalPaymentP2p);
    EXPECT_EQ(requestsTo("profile/getProfileInfoV03"), 0u);

    // The service refuses the profile: the code's text, the payment dropped and the user
    // logged out.
    delegate().IsInterNetAvailbaleOrnot = true;
    // Installed before the call, because the profile is the first thing requested and this reply
    // decides everything after it.
    service().setCannedReply("profile/getProfileInfoV03", service::Reply::json({{"errorCode", "1024"}}));
    pending(nullptr, moneyRequest());
    coordinator().checkForAnyExternalPayment();
    // The logout request comes at the end of the chain, so waiting for it lets the refusal be
    // handled before the slot and the alerts are examined.
    waitFor([&] { return requestsTo("login/logoutP2PUser") == 1; });
    // Still the one from the first half: a refused profile logs out and does not post gotoHome
    // again.
    EXPECT_EQ(homes, 1);
    EXPECT_FALSE(delegate().objExternalPaymentP2p);
    EXPECT_EQ(requestsTo("chatV01/getUserDetailsV01"), 0u);
    std::vector<std::string> messages;
    for (const auto& alert : plat::ui::Application::sharedApplication().visibleAlerts())
        if (alert->isVisible()) messages.push_back(alert->alertMessage());
    // Compares the complete list of visible alerts, so a second message would fail as well. The
    // error code 1024 from the reply becomes the last part of the text key.
    EXPECT_EQ(messages, std::vector<std::string>{"ERROR_CODE_1024"});
}

}  // namespace
}  // namespace tovan
