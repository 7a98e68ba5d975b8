#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/devices/CentralManager.h"
#include "platform/devices/LocationManager.h"
#include "platform/devices/MotionManager.h"
#include "platform/base/Files.h"
#include "platform/base/HeapPolicy.h"
#include "platform/base/JsonReader.h"
#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/base/Problem.h"
#include "platform/base/RunLoop.h"
#include "platform/base/RunLoopInput.h"
#include "platform/base/Settings.h"
#include "platform/devices/FakeWatch.h"
#include "platform/devices/WatchSession.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/security/LocalAuthentication.h"
#include "platform/security/StartUpCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/GestureRecognizer.h"
#include "instore/terminal/TKProviderSupportCheck.h"
#include "instore/terminal/TKTerminalAdvertisementDataParser.h"
#include "onboarding/RegisteredPhone.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/PushPaymentRoutes.h"
#include "service/routes/RegistrationRoutes.h"
#include "service/devices/WatchApplication.h"
#include "service/devices/SimulatedTerminals.h"
#include "shell/InActivityLogout.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "shell/ShellScreens.h"
#include "ui/UtilsFormatting.h"
#include "tests/support/InMemoryTerminalLink.h"

namespace {

namespace fs = std::filesystem;

// A longer input line is refused rather than held in memory without end.
constexpr size_t kMaxLineBytes = 64 * 1024;
// How long the start-up may take before the console stops waiting for it, and how often it
// says that it still waits.
constexpr double kStartUpDeadline = 120;
constexpr double kStartUpNoteEvery = 10;
// The first screen loads its own content once it is shown (the introduction reads its feed a
// second after it appears), so it has to stay quiet this long before the start-up counts as done.
constexpr double kQuietSeconds = 1.5;
// The longest `wait`, and how long `wait-for` waits when not told.
constexpr double kLongestWait = 3600;
constexpr double kWaitForSeconds = 10;
// How far one `scroll` moves a list: less than a screen, so no row is skipped.
constexpr double kScrollStep = 300;

constexpr const char* kLaunchScreen = "LaunchScreen";

// The launch screen: up until the start-up chain has routed to the first real screen.
class LaunchScreenViewController : public plat::ui::ViewController {
public:
    LaunchScreenViewController() {
        storyboardIdentifier = kLaunchScreen;
        setTitle("Tovan");
    }
};

plat::Problem value(std::string text) { return plat::Problem::verbatim(std::move(text)); }

// The console's own notes ("tovan: ...") and its commands' errors ("error: ..."), worded in
// the person's language. The prefixes stay as they are: they are the program's tags, which
// scripts and tests look for, not words.
void say(const std::string& key, std::vector<plat::Problem> values = {}) {
    plat::tell(plat::Problem(key, std::move(values)));
}
void complain(const plat::Problem& problem) { std::cerr << "error: " << problem.text() << "\n" << std::flush; }
void complain(const std::string& key, std::vector<plat::Problem> values = {}) {
    complain(plat::Problem(key, std::move(values)));
}

// With the host "embedded" the operator service runs in this process on a loopback port and
// its key is pinned, so the application runs with no server anywhere.
std::unique_ptr<tovan::service::LocalService> startEmbeddedServiceWhenAsked() {
    const std::string host = plat::Settings::string("restHost");
    if (host != "embedded") {
        say("CONSOLE_OPERATOR_IS", {value(host)});
        return nullptr;
    }
    say("CONSOLE_STARTING_EMBEDDED");
    auto service = std::make_unique<tovan::service::LocalService>();
    service->start();
    service->pinInSettings();
    say("CONSOLE_EMBEDDED_LISTENS", {value(std::to_string(service->port()))});
    return service;
}

void usage(std::ostream& out) {
    out << "usage: tovan [--script FILE] [--keys] [--registered MOBILE] [--instore] [--step-up] [--info-card]\n"
           "             [--contacts FILE]\n"
           "  --script FILE  read the commands from FILE instead of the standard input\n"
           "  --keys         show text keys instead of their texts\n"
           "  --registered MOBILE  start as a phone on which MOBILE has registered before\n"
           "  --instore      a phone whose user switched paying in stores on earlier: location allowed\n"
           "                 at all times, Bluetooth on\n"
           "  --step-up      the embedded operator asks the first login for BankID (code 1026)\n"
           "  --info-card    the embedded operator's login names its active information card\n"
           "  --contacts FILE  the phone's address book: a JSON file, looked for in the current\n"
           "                 folder, then among the resources (demo-contacts.json is the demo's)\n"
           "  --help         this text\n"
           "Once the first screen is shown, the command help lists the commands.\n"
           "The texts follow the locale: LANG=nb_NO.UTF-8 (or LC_ALL, LC_MESSAGES) gives the Norwegian\n"
           "texts, anything else the English ones.\n"
           "Settings: TOVAN_HOME (data directory), TOVAN_KEYCHAIN, TOVAN_SETTINGS (a JSON file), TOVAN_RESOURCES.\n";
}

// The phone's language is the person's locale (LC_ALL, LC_MESSAGES, LANG, as other programs
// read it): nb_NO.UTF-8 makes a Norwegian phone; C, POSIX or nothing leaves it English.
void usePersonsLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string tag(value);
        tag = tag.substr(0, tag.find_first_of(".@"));
        if (tag.empty() || tag == "C" || tag == "POSIX") return;
        std::replace(tag.begin(), tag.end(), '_', '-');
        plat::Device::setPreferredLanguages({tag});
        return;
    }
}

struct Options {
    std::string script;
    bool keys = false;
    std::string registered;  // a mobile number that has registered on this phone before
    bool stepUp = false;     // the embedded operator answers the first login with 1026
    bool infoCard = false;   // the embedded operator's login names its active information card
    bool instore = false;    // the user switched paying in stores on earlier
    std::string contacts;    // the address-book file, as found
};

// A file of the current folder, else one of the program's resources by that name; empty
// when neither is a regular file. folder tells whether what the name found is a folder.
std::string findContactsFile(const std::string& name, bool& folder) {
    std::error_code ec;
    folder = false;
    for (const fs::path& candidate : {fs::path(name), plat::files::resourcePath(name)}) {
        if (fs::is_regular_file(candidate, ec)) return fs::absolute(candidate, ec).string();
        folder = folder || fs::is_directory(candidate, ec);
    }
    return {};
}

// Everything the arguments name is checked before anything starts. Returns the exit code
// when the program must stop now.
std::optional<int> readArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--script") {
            if (i + 1 >= argc) {
                plat::tell(plat::Problem("PROBLEM_OPTION_NEEDS_FILE", {value(argument)}));
                return 2;
            }
            options.script = argv[++i];
        } else if (argument == "--keys") {
            options.keys = true;
        } else if (argument == "--registered") {
            if (i + 1 >= argc) {
                plat::tell(plat::Problem("PROBLEM_OPTION_NEEDS_MOBILE", {value(argument)}));
                return 2;
            }
            options.registered = argv[++i];
        } else if (argument == "--instore") {
            options.instore = true;
        } else if (argument == "--step-up") {
            options.stepUp = true;
        } else if (argument == "--info-card") {
            options.infoCard = true;
        } else if (argument == "--contacts") {
            if (i + 1 >= argc) {
                plat::tell(plat::Problem("PROBLEM_OPTION_NEEDS_FILE", {value(argument)}));
                return 2;
            }
            bool folder = false;
            options.contacts = findContactsFile(argv[++i], folder);
            if (options.contacts.empty()) {
                plat::tell(plat::Problem(folder ? "PROBLEM_CONTACTS_IS_FOLDER" : "PROBLEM_CONTACTS_NOT_FOUND",
                                         {plat::files::quotedValue(argv[i])}));
                return 2;
            }
        } else if (argument == "--help" || argument == "-h") {
            usage(std::cout);
            return 0;
        } else {
            plat::tell(plat::Problem("PROBLEM_UNKNOWN_OPTION", {value(argument)}));
            usage(std::cerr);
            return 2;
        }
    }
    if (options.instore && options.registered.empty()) {
        plat::tell(plat::Problem("PROBLEM_INSTORE_NEEDS_REGISTERED"));
        return 2;
    }
    if (!options.script.empty()) {
        std::error_code ec;
        const auto status = fs::status(options.script, ec);
        if (ec || !fs::exists(status)) {
            plat::tell(plat::Problem("PROBLEM_SCRIPT_MISSING", {plat::files::quotedValue(options.script)}));
            return 2;
        }
        if (fs::is_directory(status)) {
            plat::tell(plat::Problem("PROBLEM_SCRIPT_IS_FOLDER", {plat::files::quotedValue(options.script)}));
            return 2;
        }
        if (!std::ifstream(options.script)) {
            plat::tell(plat::Problem("PROBLEM_SCRIPT_UNREADABLE", {plat::files::quotedValue(options.script)}));
            return 2;
        }
    }
    return std::nullopt;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The first word of text and the trimmed rest.
std::pair<std::string, std::string> splitWord(const std::string& text) {
    const auto space = text.find_first_of(" \t");
    if (space == std::string::npos) return {text, {}};
    return {text.substr(0, space), trim(text.substr(space + 1))};
}

enum class LineRead { Line, TooLong, End };

// The command lines of the standard input or a script, each taken as soon as it is whole.
// While none is, the main loop runs, as a phone's app runs while its person reads: answers
// arrive, the server-trust checks of connections being opened are made (a connection whose
// check waited would be cut by the operator's deadline), timers fire and the idle logout
// comes on time. A script's lines are there at once, so each command runs as soon as the one
// before it has settled.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // One line of at most kMaxLineBytes bytes; a longer one is read to its end and dropped.
    LineRead next(std::string& line) {
        for (;;) {
            const auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                const bool tooLong = skipping_ || newline > kMaxLineBytes;
                if (!tooLong) line.assign(buffer_, 0, newline);
                buffer_.erase(0, newline + 1);
                skipping_ = false;
                return tooLong ? LineRead::TooLong : LineRead::Line;
            }
            // What is kept of a line stays within the bound while the rest of it comes.
            if (buffer_.size() > kMaxLineBytes) {
                buffer_.clear();
                skipping_ = true;
            }
            if (ended_) {
                // The last line may lack its newline.
                if (skipping_ || !buffer_.empty()) {
                    const bool tooLong = skipping_;
                    line.swap(buffer_);
                    buffer_.clear();
                    if (tooLong) line.clear();
                    skipping_ = false;
                    return tooLong ? LineRead::TooLong : LineRead::Line;
                }
                return LineRead::End;
            }
            fill();
        }
    }

private:
    // Waits, running the app, until the input has more to read, then takes what has come.
    void fill() {
        while (!plat::runMainLoopUntilReadable(fd_, kLongestWait)) {
        }
        char chunk[16 * 1024];
        const ssize_t count = ::read(fd_, chunk, sizeof chunk);
        if (count > 0) {
            buffer_.append(chunk, static_cast<size_t>(count));
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            // An input that fails to read ends the session as its end does.
            ended_ = true;
        }
    }

    int fd_;
    std::string buffer_;
    bool ended_ = false;
    bool skipping_ = false;  // the rest of an over-long line is dropped as it comes
};

class Console {
public:
    explicit Console(plat::ui::Driver& driver) : driver_(driver) {}
    // The embedded operator service, when the application talks to one (for `sms`, `bankid` and
    // `elsewhere`).
    void setService(tovan::service::LocalService* service) { service_ = service; }

    // The start-up chain talks to the operator before it routes away from the launch screen;
    // the console says what it waits for and shows the first screen a person would see. A
    // failed step ends the chain at its alert, which is shown at once. An operator that
    // never answers ends at the transport's time-out, so the deadline is only a guard.
    void waitForStartUp() {
        say("CONSOLE_WAITING_FOR_START_UP");
        auto& loop = plat::RunLoop::main();
        const double deadline = plat::Clock::now() + kStartUpDeadline;
        const auto routed = [&] { return driver_.screenIdentifier() != kLaunchScreen; };
        const auto stopped = [&] { return routed() || driver_.alert() != nullptr; };
        while (!stopped() && plat::Clock::now() < deadline) {
            const double note = std::min(plat::Clock::now() + kStartUpNoteEvery, deadline);
            loop.runUntil(stopped, note - plat::Clock::now());
            if (!stopped() && plat::Clock::now() < deadline)
                say("CONSOLE_STILL_WAITING", {value(std::to_string(plat::net::HttpClient::transfersInFlight()))});
        }
        driver_.settle();
        if (driver_.alert()) {
            say("CONSOLE_START_UP_STOPPED_AT_ALERT");
            return;
        }
        if (!routed()) {
            say("CONSOLE_START_UP_TOO_SLOW", {value(std::to_string(int(kStartUpDeadline)))});
            return;
        }
        say("CONSOLE_WAITING_FOR_FIRST_SCREEN");
        const auto quiet = [] { return plat::net::HttpClient::transfersInFlight() == 0; };
        do {
            loop.runUntil(quiet, deadline - plat::Clock::now());
            driver_.wait(kQuietSeconds);
        } while (!quiet() && plat::Clock::now() < deadline);
    }

    void printScreen() {
        driver_.settle();
        std::cout << driver_.screenText() << std::flush;
        checkScreen();
    }

    // Runs one command line; false ends the session.
    bool run(const std::string& line) {
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#') return true;
        const auto [verb, argument] = splitWord(text);
        if (verb == "quit" || verb == "exit") return false;
        for (const auto& command : commands()) {
            if (verb != command.name) continue;
            if (command.needsArgument && argument.empty()) {
                complain("CONSOLE_COMMAND_NEEDS", {value(command.name), value(command.arguments)});
                return true;
            }
            (this->*command.run)(argument);
            printOpenedUrls();
            return true;
        }
        complain("CONSOLE_UNKNOWN_COMMAND", {value(verb)});
        return true;
    }

private:
    using Handler = void (Console::*)(const std::string& argument);
    struct Command {
        const char* name;
        const char* arguments;
        const char* help;
        bool needsArgument;
        Handler run;
    };

    static const std::vector<Command>& commands() {
        static const std::vector<Command> list{
            {"help", "", "this list", false, &Console::help},
            {"screen", "", "print the screen: its elements and any alert", false, &Console::screen},
            {"save-screen", "FILE", "write a picture of the screen to FILE (PNG)", true, &Console::saveScreen},
            {"tap", "TEXT",
             "tap what shows TEXT (a button, a web page's link or form button; or the accessibility id TEXT, "
             "a web form field's name, the text of the text key TEXT, or #TAG)",
             true, &Console::tap},
            {"type", "TEXT", "type TEXT into the focused field (\\n is the return key)", true, &Console::type},
            {"backspace", "[N]", "delete N characters (1) in the focused field", false, &Console::backspace},
            {"alert", "[BUTTON]", "answer the alert with its button BUTTON, its text or text key (or its only button)",
             false, &Console::alert},
            {"back", "", "tap the back button (or the left bar button in its place; none on a tab's first screen)", false,
             &Console::back},
            {"swipe", "left|right|up|down [TEXT]", "swipe pages, a carousel, a list or the row TEXT", true,
             &Console::swipe},
            {"scroll", "up|down [TEXT]", "scroll the list (the one holding TEXT)", true, &Console::scroll},
            {"drag", "up|down [TEXT]", "drag the list (the one holding TEXT) and let go; past an end it bounces back",
             true, &Console::drag},
            {"pull", "[TEXT]", "pull the list (the one holding TEXT) down past its top to refresh it", false,
             &Console::pull},
            {"segment", "TITLE", "choose the segment TITLE", true, &Console::segment},
            {"photo", "[FILE]", "pick a photo in the photo picker (FILE: a PNG or JPEG picture)", false,
             &Console::photo},
            {"link", "URL", "the web page shown follows a link to URL", true, &Console::link},
            {"allow", "KIND", "allow contacts, location, photos, notifications or bluetooth when asked", true,
             &Console::allow},
            {"deny", "KIND", "refuse contacts, location, photos, notifications or bluetooth when asked", true,
             &Console::deny},
            {"location", "LAT LON|off", "put the phone at a position (degrees), or switch location services off",
             true, &Console::location},
            {"network", "on|off", "switch the network on or off", true, &Console::network},
            {"bluetooth", "on|off", "switch Bluetooth on or off", true, &Console::bluetooth},
            {"background", "", "send the app to the background", false, &Console::background},
            {"foreground", "", "bring the app back from the background", false, &Console::foreground},
            {"resign", "", "make the app inactive (as a system prompt over it does)", false, &Console::resign},
            {"activate", "", "make the inactive app active again (retries a failed start-up)", false,
             &Console::activate},
            {"push", "JSON", "a push notification with this payload (with its \"aps\") arrives", true,
             &Console::push},
            {"wait", "SECONDS", "let SECONDS (0 to 3600, decimal) pass", true, &Console::wait},
            {"wait-for", "TEXT-OR-SCREEN [SECONDS]",
             "wait until the screen shows TEXT (an element, an alert's text or button, or a text key's text) or is "
             "the screen TEXT-OR-SCREEN, or the newest notification shows TEXT or offers the action TEXT; at most "
             "SECONDS (10)",
             true, &Console::waitFor},
            {"sms", "", "print the last SMS code the operator sent and type it into the focused field", false,
             &Console::sms},
            {"bankid", "",
             "print the last BankID code the operator sent and type it into the focused field (the BankID "
             "page's code)",
             false, &Console::bankid},
            {"elsewhere", "MOBILE PIN",
             "the person MOBILE logs in with PIN on another phone of theirs: this phone's session ends", true,
             &Console::elsewhere},
            {"open", "URL [SOURCE-APP]", "another application (SOURCE-APP) opens the app with URL", true,
             &Console::open},
            {"watch", "pair|install|reachable on|off|answer success|refuse|too-large|silent|show",
             "the paired watch: pair it, install its application, bring it in or out of reach, choose how it "
             "answers, or show what its application holds",
             true, &Console::watch},
            {"terminal", "show [NAME] | pay NAME KRONER | place NAME [near|far] | ...",
             "a shop's card terminal: show [NAME] (state, advertisement, radio, messages, violations); "
             "pay NAME KRONER (the app's terminal client accepts there over an in-memory link, with no payment "
             "at the operator); place NAME [near|far] "
             "(on the radio, near the phone at -45 dBm or across the shop at -75), move NAME near|far, "
             "remove NAME; amount NAME KRONER (the cashier keys it), cancel NAME, disconnect NAME",
             true, &Console::terminal},
            {"fingerprint", "add|remove|match|fail",
             "the phone's fingerprint reader: add or remove the person's fingerprint; match or fail: the "
             "finger the next prompts read is the added one or a stranger's",
             true, &Console::fingerprint},
            {"lock", "", "lock the phone (the app goes to the background)", false, &Console::lock},
            {"unlock", "", "unlock the phone; actions that waited for it run (the app stays in the background)",
             false, &Console::unlock},
            {"notifications", "", "list the delivered notifications, newest last, with their category and actions",
             false, &Console::notifications},
            {"notify", "ACTION|tap",
             "answer the newest notification with its action ACTION, or tap it; what opens the app brings it "
             "to the front (unlocking the phone first)",
             true, &Console::notify},
            {"quit", "", "end the session (also exit)", false, nullptr},
        };
        return list;
    }

    void report(bool ok) {
        if (!ok) complain(driver_.lastError);
    }

    // An activation that finds the launch screen still up has started the chain again.
    void afterActivation() {
        if (driver_.screenIdentifier() == kLaunchScreen && !driver_.alert()) waitForStartUp();
    }

    void help(const std::string&) {
        std::ostringstream out;
        for (const auto& command : commands()) {
            std::string usage = std::string(command.name) + (*command.arguments ? " " : "") + command.arguments;
            if (usage.size() < 32) usage.resize(32, ' ');
            out << usage << " " << command.help << "\n";
        }
        std::cout << out.str() << std::flush;
    }
    void screen(const std::string&) { printScreen(); }
    void saveScreen(const std::string& file) {
        driver_.settle();
        if (!driver_.saveScreen(file)) return complain(driver_.lastError);
        std::cout << "saved the screen to " << file << "\n" << std::flush;
        checkScreen();
    }
    // With TOVAN_CHECK_SCREENS set (the example scripts' test sets it), every screen printed or
    // saved is also read for what keeps a person from reading it; each problem is a mistake.
    void checkScreen() {
        static const bool wanted = std::getenv("TOVAN_CHECK_SCREENS") != nullptr;
        if (!wanted || !driver_.window()) return;
        for (const auto& problem : driver_.screenProblems())
            complain("CONSOLE_SCREEN_PROBLEM", {value(driver_.screenIdentifier()), value(problem)});
    }
    void tap(const std::string& what) { report(driver_.tap(what)); }
    void type(const std::string& text) {
        std::string keys;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                keys += '\n';
                ++i;
            } else {
                keys += text[i];
            }
        }
        report(driver_.type(keys));
    }
    void backspace(const std::string& argument) {
        int count = 1;
        if (!argument.empty()) {
            char* end = nullptr;
            const long n = std::strtol(argument.c_str(), &end, 10);
            if (*end || n < 1 || n > 1000) return complain("CONSOLE_BACKSPACE_COUNT");
            count = static_cast<int>(n);
        }
        report(driver_.backspace(count));
    }
    void alert(const std::string& button) {
        if (button.empty()) {
            driver_.settle();
            const auto shown = driver_.alert();
            const auto titles = shown ? shown->shownButtonTitles() : std::vector<std::string>();
            if (shown && titles.size() != 1) return complain("CONSOLE_ALERT_NEEDS_BUTTON");
            if (shown) return report(driver_.answerAlert(titles.front()));
        }
        report(driver_.answerAlert(button));
    }
    void back(const std::string&) { report(driver_.back()); }
    void watch(const std::string& argument) {
        using tovan::service::WatchApplication;
        auto& fake = plat::devices::FakeWatch::shared();
        auto& application = WatchApplication::shared();
        const auto [verb, rest] = splitWord(argument);
        if (verb == "pair") {
            fake.setPaired(true);
        } else if (verb == "install") {
            application.install();
            fake.setAppInstalled(true);
            fake.setReachable(true);
        } else if (verb == "reachable") {
            const auto on = onOff("watch reachable", rest);
            if (!on) return;
            fake.setReachable(*on);
            // Back in reach, the watch takes what the phone queued meanwhile.
            if (*on) application.takeQueued();
        } else if (verb == "answer") {
            if (rest == "success") application.setAnswer(WatchApplication::Answer::Success);
            else if (rest == "refuse") application.setAnswer(WatchApplication::Answer::Refuse);
            else if (rest == "too-large") application.setAnswer(WatchApplication::Answer::TooLarge);
            else if (rest == "silent") application.setAnswer(WatchApplication::Answer::Silent);
            else return complain("CONSOLE_WATCH_ANSWER_NEEDS");
        } else if (verb == "show") {
            std::cout << "watch " << application.describe().dump() << "\n" << std::flush;
            return;
        } else {
            return complain("CONSOLE_WATCH_NEEDS");
        }
        plat::devices::WatchSession::waitUntilIdle();
        driver_.settle();
    }
    void swipe(const std::string& argument) {
        const auto [way, target] = splitWord(argument);
        unsigned direction = 0;
        if (way == "left") direction = plat::ui::SwipeDirection::Left;
        else if (way == "right") direction = plat::ui::SwipeDirection::Right;
        else if (way == "up") direction = plat::ui::SwipeDirection::Up;
        else if (way == "down") direction = plat::ui::SwipeDirection::Down;
        else return complain("CONSOLE_SWIPE_NEEDS_DIRECTION");
        report(driver_.swipe(target, direction));
    }
    void scroll(const std::string& argument) {
        const auto [way, target] = splitWord(argument);
        if (way != "up" && way != "down") return complain("CONSOLE_NEEDS_UP_OR_DOWN", {value("scroll")});
        report(driver_.scroll(target, way == "down" ? kScrollStep : -kScrollStep));
    }
    void drag(const std::string& argument) {
        const auto [way, target] = splitWord(argument);
        if (way != "up" && way != "down") return complain("CONSOLE_NEEDS_UP_OR_DOWN", {value("drag")});
        report(driver_.drag(target, way == "down" ? kScrollStep : -kScrollStep));
    }
    void pull(const std::string& target) { report(driver_.pull(target)); }
    void segment(const std::string& title) { report(driver_.selectSegment(title)); }
    void photo(const std::string& file) {
        std::shared_ptr<plat::Image> image;
        if (!file.empty()) {
            image = plat::Image::imageWithContentsOfFile(file);
            if (!image) return complain("CONSOLE_NO_PICTURE", {plat::files::quotedValue(file)});
        }
        report(driver_.pickPhoto(image));
    }
    void link(const std::string& url) { report(driver_.followLink(url)); }
    void allow(const std::string& kind) { report(driver_.answerPermission(kind, true)); }
    void deny(const std::string& kind) { report(driver_.answerPermission(kind, false)); }
    // "on" or "off"; anything else is a mistake that has been reported.
    static std::optional<bool> onOff(const char* command, const std::string& argument) {
        if (argument == "on") return true;
        if (argument == "off") return false;
        complain("CONSOLE_NEEDS_ON_OR_OFF", {value(command)});
        return std::nullopt;
    }
    void location(const std::string& argument) {
        if (argument == "off") {
            plat::devices::LocationManager::setLocationServicesEnabled(false);
            return;
        }
        std::istringstream in(argument);
        double latitude = 0, longitude = 0;
        std::string rest;
        if (!(in >> latitude >> longitude) || (in >> rest) || latitude < -90 || latitude > 90 || longitude < -180 ||
            longitude > 180) {
            complain("CONSOLE_LOCATION_NEEDS");
            return;
        }
        plat::devices::LocationManager::setLocationServicesEnabled(true);
        plat::devices::LocationManager::setCurrentCoordinate({latitude, longitude});
        driver_.settle();
    }
    void network(const std::string& argument) {
        if (auto on = onOff("network", argument)) driver_.setNetworkReachable(*on);
    }
    void bluetooth(const std::string& argument) {
        if (auto on = onOff("bluetooth", argument)) driver_.setBluetoothPowered(*on);
    }
    void fingerprint(const std::string& argument) {
        using plat::security::LAContext;
        if (argument == "add") LAContext::setAvailability(true);
        else if (argument == "remove") LAContext::setAvailability(false, plat::security::LAErrorTouchIDNotEnrolled);
        else if (argument == "match") LAContext::setNextOutcome(true);
        else if (argument == "fail") LAContext::setNextOutcome(false, plat::security::LAErrorAuthenticationFailed);
        else complain("CONSOLE_FINGERPRINT_NEEDS");
    }
    void background(const std::string&) { report(driver_.enterBackground()); }
    void foreground(const std::string&) {
        const bool ok = driver_.enterForeground();
        report(ok);
        if (ok) afterActivation();
    }
    void resign(const std::string&) { report(driver_.resignActive()); }
    void activate(const std::string&) {
        const bool ok = driver_.becomeActive();
        report(ok);
        if (ok) afterActivation();
    }
    void push(const std::string& argument) {
        const plat::Json payload = plat::readJsonObject(argument).value_or(plat::Json());
        if (!payload.is_object()) return complain("CONSOLE_PUSH_NEEDS_JSON");
        tovan::service::deliverPush(payload);
        driver_.settle();
    }
    void open(const std::string& argument) {
        const auto [url, source] = splitWord(argument);
        // As on a phone: the app is opened with the URL while it is not active, then becomes
        // active again, which takes the request up.
        driver_.resignActive();
        plat::ui::Application::sharedApplication().openURLFromApplication(url, source);
        driver_.becomeActive();
        driver_.settle();
    }
    // URLs the app has opened in other applications (an answer to a shop's app, a web page)
    // are printed as they happen: there is no other application here to receive them.
    void printOpenedUrls() {
        const auto& opened = plat::ui::Application::sharedApplication().openedURLs;
        if (openedShown_ > opened.size()) openedShown_ = 0;
        for (; openedShown_ < opened.size(); ++openedShown_) std::cout << "opened " << opened[openedShown_] << "\n";
        std::cout << std::flush;
    }
    // Seconds as a person writes them: decimal digits with an optional fraction ("2", "0.5");
    // no sign, exponent, hexadecimal or "inf".
    static std::optional<double> decimalSeconds(const std::string& text) {
        const auto point = text.find('.');
        const std::string whole = text.substr(0, point);
        const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
        const auto digits = [](const std::string& part) {
            return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (whole.empty() || whole.size() > 9 || !digits(whole)) return std::nullopt;
        if (point != std::string::npos && (fraction.empty() || !digits(fraction))) return std::nullopt;
        const double seconds = std::strtod(text.c_str(), nullptr);
        if (seconds > kLongestWait) return std::nullopt;
        return seconds;
    }
    void wait(const std::string& argument) {
        const auto seconds = decimalSeconds(argument);
        if (!seconds) return complain("CONSOLE_WAIT_NEEDS_SECONDS");
        driver_.wait(*seconds);
    }
    // TEXT-OR-SCREEN [SECONDS]: a last word that is a number is the seconds, unless it is the
    // only word.
    void waitFor(const std::string& argument) {
        std::string what = argument;
        double seconds = kWaitForSeconds;
        const auto space = argument.find_last_of(" \t");
        if (space != std::string::npos) {
            const std::string last = argument.substr(space + 1);
            if (const auto given = decimalSeconds(last)) {
                seconds = *given;
                what = trim(argument.substr(0, space));
            } else if (!last.empty() && std::isdigit(static_cast<unsigned char>(last[0])) &&
                       last.find_first_not_of("0123456789.") == std::string::npos) {
                return complain("CONSOLE_WAIT_FOR_NEEDS_SECONDS");
            }
        }
        report(driver_.waitFor(what, seconds));
    }

    void sms(const std::string&) {
        if (!service_) return complain("CONSOLE_NEEDS_EMBEDDED", {value("sms")});
        const auto sent = tovan::service::lastSentSms(*service_);
        if (!sent) return complain("CONSOLE_NO_SMS_YET");
        std::cout << plat::Problem("CONSOLE_SMS_SENT", {value(sent->mobileNumber), value(sent->smsCode)}).text() << "\n"
                  << std::flush;
        report(driver_.type(sent->smsCode));
    }

    void bankid(const std::string&) {
        if (!service_) return complain("CONSOLE_NEEDS_EMBEDDED", {value("bankid")});
        const auto sent = service_->world().lastBankIdCode();
        if (!sent) return complain("CONSOLE_NO_BANKID_CODE_YET");
        std::cout << plat::Problem("CONSOLE_BANKID_CODE_SENT", {value(sent->first), value(sent->second)}).text() << "\n"
                  << std::flush;
        report(driver_.type(sent->second));
    }

    void elsewhere(const std::string& arguments) {
        if (!service_) return complain("CONSOLE_NEEDS_EMBEDDED", {value("elsewhere")});
        std::istringstream in(arguments);
        std::string mobile, pin, extra;
        if (!(in >> mobile >> pin) || in >> extra) return complain("CONSOLE_ELSEWHERE_USAGE");
        const int code = service_->world().logInOnAnotherPhone(mobile, pin).code;
        if (code != 9000) return complain("CONSOLE_ELSEWHERE_REFUSED", {value(std::to_string(code))});
        std::cout << "logged in as " << mobile << " on another phone\n" << std::flush;
    }

    // A shop's simulated card terminal by name; reports the names it knows otherwise.
    static tovan::service::TerminalEngine* findTerminal(const std::string& name) {
        auto& terminals = tovan::service::SimulatedTerminals::shared();
        if (auto* engine = terminals.find(name)) return engine;
        std::string known;
        for (const auto& each : terminals.names()) known += (known.empty() ? "" : ", ") + each;
        complain("CONSOLE_NO_TERMINAL", {value(name), value(known)});
        return nullptr;
    }
    static std::string kroner(uint64_t oere) {
        char text[32];
        std::snprintf(text, sizeof text, "%llu.%02llu kr", static_cast<unsigned long long>(oere / 100),
                      static_cast<unsigned long long>(oere % 100));
        return text;
    }
    // Kroner with at most two decimals, above 0 and at most 1 000 000; none otherwise.
    static std::optional<uint64_t> readKroner(const std::string& text) {
        const auto dot = text.find('.');
        const std::string whole = text.substr(0, dot);
        const std::string cents = dot == std::string::npos ? "" : text.substr(dot + 1);
        const auto digits = [](const std::string& t) {
            return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (whole.empty() || whole.size() > 7 || !digits(whole) || cents.size() > 2 || !digits(cents)) return std::nullopt;
        const uint64_t oere = std::stoull(whole) * 100 + (cents.empty() ? 0 : std::stoull(cents) * (cents.size() == 1 ? 10 : 1));
        if (oere == 0 || oere > 100000000) return std::nullopt;
        return oere;
    }
    void terminal(const std::string& argument) {
        const auto [action, rest] = splitWord(argument);
        if (action == "show") return terminalShow(rest);
        if (action == "pay") return terminalPay(rest);
        if (action == "place" || action == "move") return terminalPlace(action, rest);
        if (action == "remove" || action == "cancel" || action == "disconnect") return terminalAct(action, rest);
        if (action == "amount") return terminalAmount(rest);
        complain("CONSOLE_TERMINAL_NEEDS");
    }
    // "NAME WORD": the name and the last word; the word is empty when the text has one word.
    static std::pair<std::string, std::string> nameAndLast(const std::string& text) {
        const auto space = text.find_last_of(" \t");
        if (space == std::string::npos) return {text, {}};
        return {trim(text.substr(0, space)), text.substr(space + 1)};
    }
    void terminalPlace(const std::string& action, const std::string& argument) {
        auto [name, where] = nameAndLast(argument);
        if (where != "near" && where != "far") {
            if (action == "move") return complain("CONSOLE_TERMINAL_MOVE_NEEDS");
            name = argument;
            where = "near";
        }
        if (name.empty()) return complain("CONSOLE_TERMINAL_NEEDS_NAME", {value(action)});
        auto* engine = findTerminal(name);
        if (!engine) return;
        // The terminals open their payments with the operator service of this process: a phone
        // that talks to another one would connect and then fail with no word of why.
        if (!service_) return complain("INSTORE_NEEDS_EMBEDDED_SERVICE");
        auto& terminals = tovan::service::SimulatedTerminals::shared();
        if (action == "move" && !terminals.device(name)) return complain("CONSOLE_TERMINAL_NOT_PLACED", {value(engine->config().name)});
        // Held to a terminal that was not there, the phone was moved by the person's hand, as its
        // motion sensors tell: a terminal it was left at before counts as a new tap.
        if (action == "place" && where == "near" && !terminals.device(name)) {
            plat::devices::DeviceMotion hand;
            hand.userAcceleration.x = 1.0;
            for (int reading = 0; reading < 10; ++reading) plat::devices::MotionManager::pushReading(hand);
        }
        action == "place" ? terminals.place(name, where == "near") : terminals.move(name, where == "near");
        driver_.settle();
        std::cout << engine->config().name << " is " << (where == "near" ? "held against the phone" : "across the shop")
                  << "\n" << std::flush;
    }
    void terminalAct(const std::string& action, const std::string& name) {
        if (name.empty()) return complain("CONSOLE_TERMINAL_NEEDS_NAME", {value(action)});
        auto* engine = findTerminal(name);
        if (!engine) return;
        auto& terminals = tovan::service::SimulatedTerminals::shared();
        if (action == "remove") {
            if (!terminals.remove(name)) return complain("CONSOLE_TERMINAL_NOT_PLACED", {value(engine->config().name)});
        } else if (action == "cancel") {
            if (engine->state() != tovan::service::TerminalEngine::State::WaitingForStatus)
                return complain("CONSOLE_TERMINAL_NOTHING_WAITING", {value(engine->config().name)});
            engine->cancelTransaction();
        } else {
            auto* device = terminals.device(name);
            if (!device || !device->isConnected()) return complain("CONSOLE_TERMINAL_NO_PHONE", {value(engine->config().name)});
            device->disconnect();
        }
        driver_.settle();
    }
    void terminalAmount(const std::string& argument) {
        const auto [name, amount] = nameAndLast(argument);
        const auto oere = readKroner(amount);
        if (name.empty() || !oere)
            return complain("CONSOLE_TERMINAL_AMOUNT_NEEDS");
        auto* engine = findTerminal(name);
        if (!engine) return;
        // The cashier sees what the terminal holds: a transaction sent to the phone keeps its
        // amount, and an amount no phone has yet is keyed again.
        const auto before = engine->state() == tovan::service::TerminalEngine::State::AmountKeyed ? engine->keyedAmount()
                                                                                                 : std::nullopt;
        if (!engine->keyAmount(*oere))
            return complain("CONSOLE_TERMINAL_AMOUNT_WAITING",
                            {value(engine->config().name), value(kroner(engine->keyedAmount().value_or(0)))});
        if (before && *before != *oere)
            say("CONSOLE_TERMINAL_AMOUNT_REKEYED", {value(engine->config().name), value(kroner(*oere)), value(kroner(*before))});
        driver_.settle();
    }
    void terminalShow(const std::string& name) {
        if (name.empty()) {
            for (const auto& each : tovan::service::SimulatedTerminals::shared().names()) terminalShow(each);
            return;
        }
        auto* engine = findTerminal(name);
        if (!engine) return;
        std::ostringstream out;
        out << "terminal " << engine->config().name << ": " << engine->stateText();
        if (engine->keyedAmount()) out << ", amount " << kroner(*engine->keyedAmount());
        if (engine->resultSent()) out << ", result " << *engine->resultSent();
        out << "\n";
        // The advertisement as the app reads it.
        if (const auto ad = tovan::TKTerminalAdvertisementDataParser::parseData(engine->manufacturerData())) {
            char id[8];
            std::snprintf(id, sizeof id, "0x%04llx", static_cast<unsigned long long>(ad->bleConnectionId));
            out << "advertisement: merchant id " << ad->merchantId.value_or("(none)") << ", connection id " << id
                << ", providers " << ad->supportedPaymentProvidersBitmask
                << (tovan::TKProviderSupportCheck::supportsMultipleProviders(ad->supportedPaymentProvidersBitmask)
                        ? " (several)"
                        : "")
                << ", txPower " << ad->txPower << "\n";
        } else {
            out << "advertisement: unreadable\n";
        }
        if (auto* device = tovan::service::SimulatedTerminals::shared().device(name)) {
            out << "radio: placed, advertising every " << tovan::service::SimulatedTerminals::kAdvertisingInterval
                << " s at " << device->rssi.value_or(0) << " dBm ("
                << (device->rssi == tovan::service::SimulatedTerminals::kNearRssi ? "near" : "far") << "), "
                << (device->isConnected() ? "a phone connected" : "no phone connected") << "\n";
        } else {
            out << "radio: not placed\n";
        }
        out << "messages:" << (engine->messages().empty() ? " none" : "") << "\n";
        for (const auto& record : engine->messages()) out << "  " << record.text() << "\n";
        out << "violations:" << (engine->violations().empty() ? " none" : "") << "\n";
        for (const auto& violation : engine->violations()) out << "  " << violation << "\n";
        std::cout << out.str() << std::flush;
    }
    void terminalPay(const std::string& argument) {
        const auto [name, amount] = nameAndLast(argument);
        if (amount.empty()) return complain("CONSOLE_TERMINAL_PAY_NEEDS");
        const auto oere = readKroner(amount);
        if (!oere) return complain("CONSOLE_TERMINAL_PAY_AMOUNT");
        auto* engine = findTerminal(name);
        if (!engine) return;
        if (engine->phonePresent()) return complain("CONSOLE_TERMINAL_OTHER_PHONE", {value(engine->config().name)});
        tovan::test::useInMemoryTerminalLink();
        const auto session = tovan::test::payAtSimulatedTerminal(*engine, *oere, "console");
        tovan::TKTerminalConnection::setFactory(nullptr);
        std::ostringstream out;
        out << "the phone accepted " << kroner(*oere) << " at " << engine->config().name;
        if (const auto result = engine->resultSent())
            out << "; the terminal answered result " << *result
                << (*result == 1 ? " (paid)" : *result == 6 ? " (the operator has not confirmed a payment)" : "");
        out << "; event history:\n";
        for (const auto& line : tovan::test::describeHistory(*session)) out << "  " << line << "\n";
        std::cout << out.str() << std::flush;
    }

    static plat::notify::UserNotificationCenter& notificationCenter() {
        return plat::notify::UserNotificationCenter::currentNotificationCenter();
    }
    void lock(const std::string&) {
        auto& application = plat::ui::Application::sharedApplication();
        if (application.applicationState() != plat::ui::ApplicationState::Background) driver_.enterBackground();
        notificationCenter().setDeviceLocked(true);
        driver_.settle();
    }
    void unlock(const std::string&) {
        notificationCenter().setDeviceLocked(false);
        driver_.settle();
    }
    // A note within a listing, in the person's language; the listing's own words ("notifications:",
    // "category", "action") are its tags, as in `screen`.
    static std::string note(const char* key) { return plat::Problem(key).text(); }
    // The category's actions, as "IDENTIFIER \"Title\" (opens the app, unlock first)".
    static std::string describeActions(const std::string& category) {
        std::string out;
        for (const auto& each : notificationCenter().categories()) {
            if (each.identifier != category) continue;
            for (const auto& action : each.actions) {
                std::vector<std::string> how;
                if (action.options & plat::notify::ActionOptionForeground) how.push_back(note("CONSOLE_ACTION_OPENS_APP"));
                if (action.options & plat::notify::ActionOptionAuthenticationRequired)
                    how.push_back(note("CONSOLE_ACTION_UNLOCK_FIRST"));
                if (action.options & plat::notify::ActionOptionDestructive) how.push_back(note("CONSOLE_ACTION_DESTRUCTIVE"));
                out += "\n    action " + action.identifier + " \"" + action.title + "\"";
                for (size_t i = 0; i < how.size(); ++i) out += (i == 0 ? " (" : ", ") + how[i] + (i + 1 == how.size() ? ")" : "");
            }
        }
        return out;
    }
    void notifications(const std::string&) {
        driver_.settle();
        const auto delivered = notificationCenter().deliveredNotifications();
        std::ostringstream out;
        out << "notifications: " << delivered.size()
            << (notificationCenter().settings().authorizationStatus == plat::notify::AuthorizationStatus::Authorized
                    ? ""
                    : note("CONSOLE_NOTIFICATIONS_NOT_ALLOWED"))
            << (plat::ui::Application::sharedApplication().protectedDataAvailable ? "" : note("CONSOLE_PHONE_IS_LOCKED"))
            << "\n";
        for (const auto& each : delivered) {
            const auto& content = each.request.content;
            out << "  " << each.request.identifier << ": \"" << content.title << "\" \"" << content.body << "\"";
            out << " category " << (content.categoryIdentifier.empty() ? note("CONSOLE_NO_CATEGORY") : content.categoryIdentifier);
            out << describeActions(content.categoryIdentifier) << "\n";
        }
        std::cout << out.str() << std::flush;
    }
    void notify(const std::string& argument) {
        driver_.settle();
        const auto delivered = notificationCenter().deliveredNotifications();
        if (delivered.empty()) return complain("CONSOLE_NO_NOTIFICATION");
        const auto& newest = delivered.back();
        const bool tap = argument == "tap";
        const std::string action = tap ? plat::notify::NotificationDefaultActionIdentifier : argument;
        bool opensApp = tap;
        bool known = tap;
        for (const auto& category : notificationCenter().categories()) {
            if (category.identifier != newest.request.content.categoryIdentifier) continue;
            for (const auto& each : category.actions) {
                if (each.identifier != action) continue;
                known = true;
                opensApp = each.options & plat::notify::ActionOptionForeground;
            }
        }
        if (!known) {
            const std::string actions = describeActions(newest.request.content.categoryIdentifier);
            return complain("CONSOLE_NOTIFICATION_NO_ACTION",
                            {value(argument), actions.empty() ? plat::Problem() : plat::Problem("CONSOLE_AND_CATEGORY_ACTIONS")});
        }
        auto& application = plat::ui::Application::sharedApplication();
        // Opening the app from a locked phone asks for the phone's code first.
        if (opensApp && !application.protectedDataAvailable) {
            say("CONSOLE_PHONE_UNLOCKED");
            notificationCenter().setDeviceLocked(false);
        }
        if (!notificationCenter().simulateResponse(newest.request.identifier, action))
            return complain("CONSOLE_NOTIFICATION_NOT_TAKEN", {value(argument)});
        driver_.settle();
        if (opensApp && application.applicationState() == plat::ui::ApplicationState::Background) {
            driver_.enterForeground();
            afterActivation();
        } else if (opensApp && application.applicationState() == plat::ui::ApplicationState::Inactive) {
            driver_.becomeActive();
            afterActivation();
        }
        driver_.settle();
    }

    plat::ui::Driver& driver_;
    tovan::service::LocalService* service_ = nullptr;
    size_t openedShown_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    plat::applyHeapPolicy();
    // First, so that every refusal below is in the person's language.
    usePersonsLanguage();
    Options options;
    if (auto code = readArguments(argc, argv, options)) return *code;
    // The string tables are among the resources, so this one reason cannot be looked up.
    if (!fs::exists(plat::files::resourcePath("settings.json"))) {
        std::cerr << "tovan: no resources in " << plat::files::resourceDirectory().string()
                  << " (set TOVAN_RESOURCES to the folder that holds settings.json)\n";
        return 1;
    }
    // Opened before anything starts, as checked.
    const int script = options.script.empty() ? -1 : ::open(options.script.c_str(), O_RDONLY | O_CLOEXEC);
    if (!options.script.empty() && script < 0) {
        plat::tell(plat::Problem("PROBLEM_SCRIPT_UNREADABLE", {plat::files::quotedValue(options.script)}));
        return 2;
    }

    plat::RunLoop::main().bindToCurrentThread();
    plat::Clock::useReal();
    if (options.keys) plat::Localization::setEchoKeys(true);

    // A number the phone cannot have registered is refused before the start check opens the
    // keychain, which would write its key file.
    if (!options.registered.empty() && !tovan::isRegistrableMobileNumber(options.registered)) {
        plat::tell(plat::Problem("REGISTERED_OPTION_NUMBER_ERROR"));
        return 2;
    }
    if (const plat::Problem problem = plat::startUpProblem()) {
        plat::tell(problem);
        return 2;
    }
    // A phone on which the number has registered before: the start opens the PIN screen.
    if (!options.registered.empty()) tovan::writeRegisteredPhone(options.registered);

    std::unique_ptr<tovan::service::LocalService> service;
    try {
        service = startEmbeddedServiceWhenAsked();
    } catch (const std::exception& e) {
        plat::tell(plat::Problem("PROBLEM_SERVICE_NOT_STARTED", {value(e.what())}));
        return 1;
    }

    if (!options.contacts.empty()) plat::Settings::set("addressBookFile", options.contacts);

    if (options.stepUp) {
        if (service) service->world().scriptLoginCodes({1026});
        else plat::tell(plat::Problem("PROBLEM_OPTION_NEEDS_EMBEDDED", {value("--step-up")}));
    }
    if (options.infoCard) {
        if (service) service->world().setActiveInfoCard(true);
        else plat::tell(plat::Problem("PROBLEM_OPTION_NEEDS_EMBEDDED", {value("--info-card")}));
    }

    // Paying in stores was switched on earlier on this phone: the switch's user default, the
    // location allowed at all times (the terminals' beacons need it) and the radio on.
    if (options.instore) {
        tovan::Utils::setPayInstoreStatusToUserDefault(1);
        // The earlier login left the alias the phone gives the terminals.
        if (const auto person = service ? service->world().person(options.registered) : std::nullopt)
            tovan::Utils::setAliasProfileIdKeychain(tovan::service::OperatorWorld::aliasProfileId(*person));
        plat::devices::LocationManager::setLocationServicesEnabled(true);
        plat::devices::LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedAlways);
        plat::devices::CentralManager::setRadioState(plat::devices::ManagerState::PoweredOn);
    }

    auto application = std::make_shared<tovan::InActivityLogout>();
    tovan::installApplication(application, std::make_shared<LaunchScreenViewController>());
    application->launchWithOptions();

    plat::ui::Driver driver;
    Console console(driver);
    console.setService(service.get());
    console.waitForStartUp();
    // The embedded operator knows this phone, the channel its start opened, as the one the number
    // registered on, so the forgotten-PIN road by card works on it as on the person's own phone.
    if (service && !options.registered.empty())
        service->world().setRegisteredPhone(options.registered, tovan::Utils::getSHA512EncryptedKey());
    console.printScreen();

    LineReader in(script >= 0 ? script : STDIN_FILENO);
    std::string line;
    size_t number = 0;
    for (LineRead read; (read = in.next(line)) != LineRead::End;) {
        ++number;
        if (read == LineRead::TooLong) {
            complain("CONSOLE_LINE_TOO_LONG", {value(std::to_string(number))});
            continue;
        }
        if (!console.run(line)) break;
    }
    application->terminate();
    // Requests still under way (the input may end at any moment) are stopped and their threads
    // joined before the operator goes and before main returns: nothing runs on into the exit.
    plat::net::HttpClient::cancelAll();
    if (service) service->stop();
    return 0;
}
