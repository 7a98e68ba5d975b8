#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/base/Localization.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "onboarding/RegisteredPhone.h"
#include "service/LocalService.h"
#include "service/PushPaymentRoutes.h"
#include "shell/InActivityLogout.h"
#include "shell/ShellScreens.h"

namespace {

// The launch screen: up until the start-up chain has routed to the first real screen.
class LaunchScreenViewController : public plat::ui::ViewController {
public:
    LaunchScreenViewController() {
        storyboardIdentifier = "LaunchScreen";
        setTitle("Tovan");
    }
};

// With the host "embedded" the operator service runs in this process on a loopback port and
// its key is pinned, so the application runs with no server anywhere.
std::unique_ptr<tovan::service::LocalService> startEmbeddedServiceWhenAsked() {
    if (plat::Settings::string("restHost") != "embedded") return nullptr;
    auto service = std::make_unique<tovan::service::LocalService>();
    service->start();
    service->pinInSettings();
    return service;
}

void usage() {
    std::cerr << "usage: tovan [--script FILE] [--keys] [--registered MOBILE]\n"
                 "commands: screen | tap TEXT | type TEXT | alert BUTTON | back | wait SECONDS | push JSON | quit\n";
}

// The start-up chain talks to the operator before it routes away from the launch screen; the
// console shows the first screen a person would see once that is done, and takes commands
// from there. An operator that never answers ends on the service-down screen, so the
// deadline is only a guard.
void waitForStartUp(plat::ui::Driver& driver) {
    const auto started = [&] {
        return driver.screenIdentifier() != "LaunchScreen" && plat::net::HttpClient::transfersInFlight() == 0;
    };
    // The first screen loads its own content once it is shown (the introduction reads its
    // feed a second after it appears), so it has to stay quiet for a moment before the
    // start-up counts as done.
    const double deadline = plat::Clock::now() + 120;
    do {
        plat::RunLoop::main().runUntil(started, deadline - plat::Clock::now());
        driver.wait(1.5);
    } while (!started() && plat::Clock::now() < deadline);
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Runs one command; false ends the session.
bool run(plat::ui::Driver& driver, const std::string& line) {
    const std::string command = trim(line);
    if (command.empty() || command[0] == '#') return true;
    const auto space = command.find(' ');
    const std::string verb = command.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : trim(command.substr(space + 1));
    bool ok = true;
    if (verb == "quit" || verb == "exit") return false;
    if (verb == "screen") {
        driver.settle();
        std::cout << driver.screenText() << std::flush;
        return true;
    }
    if (verb == "tap") ok = driver.tap(argument);
    else if (verb == "type") ok = driver.type(argument);
    else if (verb == "alert") ok = driver.answerAlert(argument);
    else if (verb == "back") ok = driver.back();
    else if (verb == "push") {
        const plat::Json payload = plat::Json::parse(argument, nullptr, false);
        if (!payload.is_object()) {
            std::cout << "error: push needs a JSON object (the payload with its \"aps\")\n" << std::flush;
            return true;
        }
        tovan::service::deliverPush(payload);
        driver.settle();
    }
    else if (verb == "wait") {
        char* end = nullptr;
        const double seconds = std::strtod(argument.c_str(), &end);
        if (argument.empty() || (end && *end) || !(seconds >= 0) || seconds > 3600) {
            std::cout << "error: wait needs a number of seconds (0 to 3600)\n" << std::flush;
            return true;
        }
        driver.wait(seconds);
    } else {
        std::cout << "error: unknown command \"" << verb << "\"\n" << std::flush;
        return true;
    }
    if (!ok) std::cout << "error: " << driver.lastError << "\n" << std::flush;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script;
    bool keys = false;
    std::string registered;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
            script = argv[++i];
        } else if (std::strcmp(argv[i], "--registered") == 0 && i + 1 < argc) {
            registered = argv[++i];
        } else if (std::strcmp(argv[i], "--keys") == 0) {
            keys = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }

    plat::RunLoop::main().bindToCurrentThread();
    plat::Clock::useReal();
    if (keys) plat::Localization::setEchoKeys(true);
    // A phone on which the number has registered before: the start opens the PIN screen.
    if (!registered.empty() && !tovan::writeRegisteredPhone(registered)) {
        std::cerr << "tovan: --registered needs a mobile number of 8 digits starting with 4 or 9\n";
        return 2;
    }

    std::unique_ptr<tovan::service::LocalService> service;
    try {
        service = startEmbeddedServiceWhenAsked();
    } catch (const std::exception& e) {
        std::cerr << "tovan: the embedded operator service did not start: " << e.what() << "\n";
        return 1;
    }

    auto application = std::make_shared<tovan::InActivityLogout>();
    tovan::installApplication(application, std::make_shared<LaunchScreenViewController>());
    application->launchWithOptions();

    plat::ui::Driver driver;
    waitForStartUp(driver);
    std::cout << driver.screenText() << std::flush;

    std::ifstream file;
    if (!script.empty()) {
        file.open(script);
        if (!file) {
            std::cerr << "tovan: cannot read the script " << script << "\n";
            return 2;
        }
    }
    std::istream& in = script.empty() ? std::cin : file;
    std::string line;
    while (std::getline(in, line))
        if (!run(driver, line)) break;
    application->terminate();
    if (service) service->stop();
    return 0;
}
