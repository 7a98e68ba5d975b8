// tovan-service: the local operator service as a program of its own, so that the app can run
// apart from it (TOVAN_SETTINGS naming the settings this program hands out).
#include <pthread.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/base/Files.h"
#include "platform/base/HeapPolicy.h"
#include "platform/base/Settings.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/world/WorldFile.h"

namespace {

constexpr const char* kUsage =
    "usage: tovan-service [--port N] [--world FILE] [--settings-out FILE] [--log-requests]\n"
    "  --port N             listen on 127.0.0.1 port N (default: a free port)\n"
    "  --world FILE         a JSON world file that changes the demo world (\"user\", \"configuration\")\n"
    "  --settings-out FILE  write the app's settings to FILE (mode 0600) instead of printing them\n"
    "  --log-requests       print a line per request: time, route, the token's person, the answer's code\n"
    "Runs until SIGINT or SIGTERM. The app uses it with: TOVAN_SETTINGS=FILE tovan\n";

// Bad arguments and bad input files.
constexpr int kUsageError = 2;

struct Arguments {
    int port = 0;
    std::string world;
    std::string settingsOut;
    bool logRequests = false;
};

int usageError(const std::string& message) {
    std::cerr << "tovan-service: " << message << "\n" << kUsage;
    return kUsageError;
}

std::optional<int> portNumber(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::stoi(text);
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

// A text from outside (a request's method or path) as it may be printed to a terminal: bytes
// that would steer it become "?".
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// One request of the log, never its body or a secret: the local time it came, the method and
// route (without the query), the person logged in on its token and the code it got.
std::string requestLine(const tovan::service::Request& entry) {
    const auto seconds = static_cast<std::time_t>(entry.receivedAt);
    std::tm local{};
    localtime_r(&seconds, &local);
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return std::string("tovan-service: ") + time + " " + printable(entry.method) + " " +
           printable(entry.basePath + entry.path) + " person " + (entry.person.empty() ? "none" : entry.person) +
           " code " + std::to_string(entry.code);
}

// The settings the app needs to use this service: its address, the key to pin (which is also
// what the app trusts its self-signed certificate by), and the field IV the two must share,
// as this service reads it from its own settings.
plat::Json appSettings(const tovan::service::LocalService& service) {
    return {{"restHost", service.rootUrl()},
            {"pinnedModulus", service.modulusHex()},
            {"pinnedExponent", service.exponentHex()},
            {"fieldIV", plat::Settings::string("fieldIV")}};
}

}  // namespace

int main(int argc, char** argv) {
    plat::applyHeapPolicy();
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (option == "--log-requests") {
            arguments.logRequests = true;
            continue;
        }
        if (option != "--port" && option != "--world" && option != "--settings-out")
            return usageError("unknown option \"" + option + "\"");
        if (i + 1 >= argc) return usageError(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--port") {
            const auto port = portNumber(value);
            if (!port) return usageError("--port needs a number from 1 to 65535, not \"" + value + "\"");
            arguments.port = *port;
        } else if (option == "--world") {
            arguments.world = value;
        } else {
            arguments.settingsOut = value;
        }
    }

    // The app's other settings (field IV, database salt, ...) in a file named here stay as
    // they are; only a file that is not a settings file is refused.
    plat::Json settingsFile = plat::Json::object();
    if (!arguments.settingsOut.empty() && std::filesystem::exists(arguments.settingsOut)) {
        auto existing = plat::files::readJsonObject(arguments.settingsOut);
        if (!existing) {
            std::cerr << "tovan-service: " << arguments.settingsOut
                      << " exists and is not a settings file (a JSON object); it is left as it is\n";
            return kUsageError;
        }
        settingsFile = std::move(*existing);
    }

    // Signals are taken by sigwait below; every thread started from here inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    tovan::service::LocalService::Options options;
    options.port = arguments.port;
    tovan::service::LocalService service(options);
    if (!arguments.world.empty()) {
        if (const std::string fault = tovan::service::loadWorldFile(arguments.world, service.world()); !fault.empty()) {
            std::cerr << "tovan-service: world file " << fault << "\n";
            return kUsageError;
        }
    }
    try {
        service.start();
    } catch (const std::exception& e) {
        std::cerr << "tovan-service: " << e.what() << "\n";
        return 1;
    }

    const plat::Json settings = appSettings(service);
    if (!arguments.settingsOut.empty()) {
        for (const auto& [key, value] : settings.items()) settingsFile[key] = value;
        if (!plat::files::writeAtomically(arguments.settingsOut, settingsFile.dump(2) + "\n", 0600)) {
            std::cerr << "tovan-service: cannot write " << arguments.settingsOut << "\n";
            service.stop();
            return 1;
        }
    }
    std::cout << "tovan-service: listening on " << service.rootUrl() << "\n";
    if (arguments.settingsOut.empty()) {
        std::cout << "tovan-service: the app's settings (save them as FILE, then TOVAN_SETTINGS=FILE tovan):\n"
                  << settings.dump(2) << "\n";
    } else {
        std::cout << "tovan-service: the app's settings are in " << arguments.settingsOut
                  << " (TOVAN_SETTINGS=" << arguments.settingsOut << " tovan)\n";
    }
    std::cout << std::flush;

    // Every SMS code and BankID code the service "sends" is printed, each with its own code, so
    // that a person at the app can type it (the app's own `sms` and `bankid` commands only reach
    // an embedded service), and with --log-requests every request.
    uint64_t logMark = 0, codeMark = 0;
    const timespec poll{0, 200 * 1000 * 1000};
    for (;;) {
        if (sigtimedwait(&stopSignals, nullptr, &poll) >= 0) break;
        for (const auto& entry : service.requestsSince(logMark)) {
            const bool code = entry.method == "SMS" || entry.method == "BANKID";
            if (arguments.logRequests && !code) std::cout << requestLine(entry) << "\n" << std::flush;
        }
        // The log keeps the codes masked; the world holds each code sent in clear.
        for (const auto& sent : service.world().codesSentSince(codeMark)) {
            std::cout << "tovan-service: " << (sent.bankId ? "BankID code" : "sms") << " to " << sent.mobileNumber
                      << ": " << sent.code << "\n" << std::flush;
        }
    }
    service.stop();
    std::cout << "tovan-service: stopped\n";
    return 0;
}
