#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Settings.h"
#include "service/world/OperatorWorld.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/LocalService.h"
#include "tests/support/ServicePaths.h"

namespace {

namespace fs = std::filesystem;

// The console program typed into as a person does: a line, then a pause while they read, then
// the next. The operator runs in this test with short deadlines (a client that sends nothing
// for a second is cut), so that a pause longer than them stays short; the program reaches it
// through its settings.
// What the home screen's purchases tab asks for once it shows, and the logout.
constexpr const char* kDuePayments = "v2/merchant/transaction/due";
constexpr const char* kLogout = "login/logoutP2PUser";

class ConsolePauseTest : public tovan::test::TovanTest {
protected:
    static constexpr double kServiceDeadline = 1;
    // Longer than every deadline of the service.
    static constexpr double kLongPause = 2.5;

    void SetUp() override {
        TovanTest::SetUp();
        program = tovan::test::programBesideThisOne("tovan");
        if (!fs::exists(program)) GTEST_SKIP() << "the tovan program is not built";
        static const std::string keyPem =
            tovan::service::generatePrivateKeyPem(tovan::service::LocalService::KeyType::Rsa2048);
        tovan::service::LocalService::Options options{tovan::service::LocalService::KeyType::Rsa2048, keyPem};
        options.readTimeoutSeconds = static_cast<int>(kServiceDeadline);
        options.headerDeadlineSeconds = kServiceDeadline;
        running = std::make_unique<tovan::test::RunningService>(options);
        // The phone has registered before: it opens on the PIN screen.
        const plat::Json settings = {{"restHost", service().rootUrl()},
                                     {"pinnedModulus", service().modulusHex()},
                                     {"pinnedExponent", service().exponentHex()},
                                     {"fieldIV", plat::Settings::string("fieldIV")}};
        settingsFile = tempDir / "console-settings.json";
        std::ofstream(settingsFile, std::ios::binary) << settings.dump();
        fs::permissions(settingsFile, fs::perms::owner_read | fs::perms::owner_write);
        // A console that ended early must not end this test on a broken pipe.
        previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        if (input) pclose(input);
        running.reset();
        if (previousPipeHandler != SIG_ERR) std::signal(SIGPIPE, previousPipeHandler);
        TovanTest::TearDown();
    }

    tovan::service::LocalService& service() { return running->service; }

    // Starts the program on a phone where 91234567 registered, its text keys shown unless told
    // (then its texts in the locale's language), its input a pipe this test writes to. A start
    // after an earlier one finds that one's folders.
    void start(const std::string& locale = "C.UTF-8", bool keys = true) {
        const std::string command =
            "env -u TOVAN_RESOURCES -u LC_ALL -u LC_MESSAGES -u TOVAN_CHECK_SCREENS LANG=" + locale +
            " DBUS_SESSION_BUS_ADDRESS=disabled: TOVAN_HOME=" + (tempDir / "console-home").string() +
            " TOVAN_KEYCHAIN=" + (tempDir / "console-keychain").string() + " TOVAN_SETTINGS=" + settingsFile.string() +
            " " + program.string() + (keys ? " --keys" : "") + " --registered 91234567 >" +
            (tempDir / "console-out").string() + " 2>" + (tempDir / "console-err").string();
        input = popen(command.c_str(), "w");
        ASSERT_NE(input, nullptr);
    }
    void send(const std::string& line) {
        fputs((line + "\n").c_str(), input);
        fflush(input);
    }
    // A person reading: the program hears nothing for this long.
    void pause(double seconds) {
        tovan::test::runMainUntil([] { return false; }, seconds);
    }
    // Waits, at most a bounded time, until the service's log holds what holds() looks for.
    bool serviceSaw(const std::function<bool(const std::vector<tovan::service::Request>&)>& holds,
                    double seconds = 60) {
        return tovan::test::runMainUntil([&] { return holds(service().requestLog()); }, seconds);
    }
    // The log holds at least count answered requests to path.
    static std::function<bool(const std::vector<tovan::service::Request>&)> answered(std::string path, int count) {
        return [path = std::move(path), count](const std::vector<tovan::service::Request>& log) {
            int seen = 0;
            for (const auto& r : log) seen += r.path == path && r.code != 0;
            return seen >= count;
        };
    }
    // Ends the input, after a quit unless told, and reads what the program printed.
    void finish(bool quit = true) {
        if (quit) send("quit");
        const int status = pclose(input);
        input = nullptr;
        out = read(tempDir / "console-out");
        err = read(tempDir / "console-err");
        // What the program wrote on its standard error names the failure (a sanitizer's report).
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "; standard error:\n"
                                                                   << err;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The last screen the program printed.
    std::string lastScreen() const {
        const auto at = out.rfind("screen ");
        return at == std::string::npos ? std::string() : out.substr(at);
    }

    fs::path program;
    fs::path settingsFile;
    std::unique_ptr<tovan::test::RunningService> running;
    FILE* input = nullptr;
    std::string out;
    std::string err;
    void (*previousPipeHandler)(int) = SIG_ERR;
};

// Typed, the PIN logs in while the person reads: no command runs, yet the login is made and
// answered and the home screen comes and loads its lists; the next look shows it. However the
// input ends while requests are under way (a last line without its newline as the home screen
// loads, a quit or the end of the input while the login waits for its answer), the program
// stops them and ends clean: status 0, and the sanitizers' leak check at its exit finds nothing.
TEST_F(ConsolePauseTest, ThePinLogsInWhileThePersonReadsAndTheSessionEndsClean) {
    const auto login = service().route(tovan::test::kLogin);
    ASSERT_TRUE(login);
    const struct {
        const char* what;
        bool loginHeld;  // the operator takes the login in and answers it only long after
        const char* ending;  // the rest of the input, as written before it ends
        const char* lastScreen;  // how the last screen printed begins
    } cases[] = {
        {"a last line without its newline as the home screen loads", false, "screen",
         "screen P2PPurchaseBaseViewController \"PURCHASE_TAB_TEXT\" in HomeTabBarController"},
        {"quit while the login is under way", true, "quit\n", "screen PasscodeNewViewController"},
        {"the input ending while the login is under way", true, "", "screen PasscodeNewViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto taken = std::make_shared<std::atomic<bool>>(false);
        if (c.loginHeld) {
            service().setRoute(tovan::test::kLogin, [login, taken](const tovan::service::Request& request) {
                auto reply = login(request);
                reply.delaySeconds = 60;
                *taken = true;
                return reply;
            });
        } else {
            service().setRoute(tovan::test::kLogin, login);
        }
        fs::remove_all(tempDir / "console-home");
        fs::remove_all(tempDir / "console-keychain");
        start();
        send("type 1357");
        if (c.loginHeld) {
            EXPECT_TRUE(tovan::test::runMainUntil([&] { return taken->load(); }, 60)) << "the login is under way";
        } else {
            EXPECT_TRUE(serviceSaw(answered(tovan::test::kLogin, 1))) << "the login was made";
            EXPECT_TRUE(serviceSaw(answered(kDuePayments, 1))) << "the home screen loaded its lists";
        }
        fputs(c.ending, input);
        finish(false);
        EXPECT_EQ(lastScreen().rfind(c.lastScreen, 0), 0u) << lastScreen();
        EXPECT_EQ(err.find("error:"), std::string::npos) << err;
    }
}

// Three wrong PINs, each followed by a pause longer than the service's deadlines while its
// request is under way: each is answered, and the third locks the profile. No connection is
// cut for the person's pause.
TEST_F(ConsolePauseTest, WrongPinsTypedApartAreEachAnswered) {
    start();
    int tries = 0;
    for (const char* pin : {"0000", "0001", "0002"}) {
        send(std::string("type ") + pin);
        pause(kLongPause);
        ++tries;
        ASSERT_TRUE(serviceSaw(answered(tovan::test::kLogin, tries))) << pin;
        // What the answer shows: the wrong PIN's line, then the lock's alert. Waited for as a
        // script would, so that the next PIN is typed into a field at rest.
        send(tries < 3 ? "wait-for PasscodeNewViewController 30" : "wait-for PIN_MAX_ATTEMPT_REACHED_TEXT 30");
    }
    send("screen");
    finish();
    const std::string shown = lastScreen();
    EXPECT_NE(shown.find("alert \"ALERT_WRONG_PIN_INACTIVE_PROFILE_HEADING\"\n  message \"PIN_MAX_ATTEMPT_REACHED_TEXT\""),
              std::string::npos)
        << shown;
    EXPECT_EQ(out.find("CONNECTION_LOST_TEXT"), std::string::npos) << out;
    EXPECT_EQ(err.find("error:"), std::string::npos) << err;
    EXPECT_EQ(err.find("-1005"), std::string::npos) << err;
    size_t wrong = 0;
    for (const auto& r : service().requestLog())
        if (r.path == tovan::test::kLogin) wrong += r.code != 9000;
    EXPECT_EQ(wrong, 3u);
}

// Left alone after the login, the app logs out once its idle time has passed, with nobody
// typing; the next look shows the PIN screen. The demo world's idle logout is a minute here,
// the shortest the operator's configuration can name.
TEST_F(ConsolePauseTest, TheIdleLogoutComesDuringAPause) {
    service().world().mergeConfiguration({{"inactiveTimeOutPeriod", 1}});
    start();
    send("type 1357");
    ASSERT_TRUE(serviceSaw(answered(kDuePayments, 1))) << "logged in";
    EXPECT_TRUE(serviceSaw(answered(kLogout, 1), 150)) << "the app logged out by itself";
    send("screen");
    finish();
    EXPECT_EQ(lastScreen().rfind("screen PasscodeNewViewController", 0), 0u) << lastScreen();
    EXPECT_NE(lastScreen().find("IDLE_LOGOUT_TEXT"), std::string::npos) << "it says why\n" << lastScreen();
    EXPECT_EQ(err.find("error:"), std::string::npos) << err;
}

// A connection that really breaks ends the login at the error's alert; once it is answered,
// the right PIN logs in.
TEST_F(ConsolePauseTest, TheRightPinLogsInAfterABrokenConnection) {
    auto login = service().route(tovan::test::kLogin);
    ASSERT_TRUE(login);
    auto cut = std::make_shared<std::atomic<bool>>(true);
    service().setRoute(tovan::test::kLogin, [login, cut](const tovan::service::Request& request) {
        auto reply = login(request);
        reply.closeMidBody = cut->exchange(false);
        return reply;
    });
    start();
    send("type 1357");
    send("wait-for OK_BUTTON_TEXT 30");
    send("screen");
    send("alert");
    send("type 1357");
    EXPECT_TRUE(serviceSaw(answered(kDuePayments, 1))) << "logged in";
    send("screen");
    finish();
    const auto broken = out.find("alert ");
    ASSERT_NE(broken, std::string::npos) << out;
    EXPECT_NE(out.find("message \"CONNECTION_LOST_TEXT\"", broken), std::string::npos) << out.substr(broken);
    EXPECT_EQ(lastScreen().rfind("screen P2PPurchaseBaseViewController", 0), 0u) << lastScreen();
    EXPECT_EQ(err.find("error:"), std::string::npos) << err;
}

// The app keeps its channel only while it runs, so started again on her own phone it is a
// phone this service (run apart) does not know until she logs in with her PIN. The forgotten
// PIN's card road says why and what works now, in her language; never only that her profile is
// on another phone.
TEST_F(ConsolePauseTest, TheForgottenPinAfterANewStartSaysWhyTheCardWaits) {
    start();
    send("type 1357");
    ASSERT_TRUE(serviceSaw(answered(kDuePayments, 1))) << "logged in on this phone";
    finish();
    const struct {
        const char* locale;
        const char* header;  // the card row's header, as written: a reason in sentences
        const char* sheet;   // the BankID sheet's title, the same text
        const char* stale;   // what the text said before: only the registered phone checks the card
    } cases[] = {
        {"C.UTF-8", "\"Tovan does not know this phone as yours: the app has started again",
         "the card check works here once you have logged in with your PIN.\"", "registered on"},
        {"nb_NO.UTF-8", "\"Tovan kjenner ikke denne telefonen som din: appen har startet på nytt",
         "kortsjekken virker her når du har logget inn med PIN-koden.\"", "registrert på"},
    };
    size_t refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        start(c.locale, false);
        send("tap FORGOT_PIN_TEXT");
        send("wait-for BANKID_SCREEN_TITLE 30");
        send("screen");
        finish();
        const std::string shown = lastScreen();
        EXPECT_EQ(shown.rfind("screen ForGotPinViewController", 0), 0u) << shown;
        const auto header = shown.find(c.header);
        ASSERT_NE(header, std::string::npos) << shown;
        EXPECT_NE(shown.find(c.header, header + 1), std::string::npos) << "the header and the sheet\n" << shown;
        EXPECT_NE(shown.find(c.sheet), std::string::npos) << shown;
        EXPECT_EQ(shown.find(c.stale), std::string::npos) << shown;
        EXPECT_EQ(err.find("error:"), std::string::npos) << err;
        size_t answers = 0;
        for (const auto& r : service().requestLog()) answers += r.path == "reactivation/getCardInfo" && r.code == 4051;
        EXPECT_EQ(answers, ++refused) << "the service did not know the phone started again";
    }
}

}  // namespace
