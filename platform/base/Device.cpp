#include "platform/base/Device.h"

#include "platform/base/RunLoop.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include <openssl/rand.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"

namespace plat {

namespace {

struct State {
    bool registered = false;
    std::string identifier;
    std::string systemVersion = "10.0.0";
    std::string locale = "en_US";
    std::vector<std::string> languages{"en-US"};
    std::string timeZone;  // empty: the process's zone
    double screenScale = 2.0;
    // A fixed wall date and the clock reading it was fixed at; none: the system's date.
    std::optional<std::chrono::system_clock::time_point> fixedDate;
    double fixedAt = 0;
    std::string radioAccessTechnology = kRadioAccessTechnologyLTE;
};

std::mutex gMutex;

// Caller holds gMutex.
State& state() {
    static State* s = new State();
    if (!s->registered) {
        s->registered = true;
        ProcessState::registerReset([] {
            std::lock_guard lock(gMutex);
            *s = State();
        });
    }
    return *s;
}

bool isIdentifier(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c)) || std::islower(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string newIdentifier() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) return {};
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char out[37];
    std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

// Whether the zone database knows the zone by this name (ICU answers the unknown zone else).
bool isKnownZone(const std::string& id) {
    if (id.empty()) return false;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    icu::UnicodeString found, unknown;
    return zone && zone->getID(found) != icu::TimeZone::getUnknown().getID(unknown);
}

// The C library's present offset from UTC as a fixed zone: for a TZ rule the zone database
// does not name, and for a system without a zone it can tell.
std::string fixedOffsetZone() {
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    const long offset = ::localtime_r(&now, &local) ? local.tm_gmtoff : 0;
    if (offset == 0) return "UTC";
    const long minutes = std::labs(offset) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "GMT%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

// The zone TZ names, as the C library reads it: a leading ":" is dropped, a path into the
// zone database stands for the name under it, and the empty TZ is UTC.
std::string zoneOfTz(std::string tz) {
    if (!tz.empty() && tz.front() == ':') tz.erase(0, 1);
    if (tz.empty()) return "UTC";
    if (const size_t at = tz.find("zoneinfo/"); tz.front() == '/' && at != std::string::npos)
        tz.erase(0, at + 9);
    for (const char* variant : {"posix/", "right/"})
        if (tz.rfind(variant, 0) == 0) tz.erase(0, std::char_traits<char>::length(variant));
    return isKnownZone(tz) ? tz : fixedOffsetZone();
}

// The system's zone when TZ is not set (ICU reads /etc/localtime as the C library does).
std::string systemZone() {
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    std::string name;
    if (host) host->getID(id).toUTF8String(name);
    return isKnownZone(name) ? name : fixedOffsetZone();
}

}  // namespace

// Under the manual clock (tests) uptime is virtual time, like every other time source.
double Device::uptime() { return Clock::now(); }

std::string Device::identifierForVendor() {
    std::lock_guard lock(gMutex);
    State& s = state();
    if (!s.identifier.empty()) return s.identifier;
    const auto path = files::dataDirectory() / "vendor-identifier";
    if (auto text = files::readText(path)) {
        std::string stored = *text;
        while (!stored.empty() && std::isspace(static_cast<unsigned char>(stored.back()))) stored.pop_back();
        if (isIdentifier(stored)) {
            s.identifier = stored;
            return stored;
        }
    }
    std::string fresh = newIdentifier();
    if (fresh.empty()) return fresh;  // no random source: nothing to hand out
    // Kept in memory even if the file cannot be written, so it is stable for this run.
    files::writeAtomically(path, fresh + "\n", 0600);
    s.identifier = fresh;
    return fresh;
}

std::string Device::systemVersion() {
    std::lock_guard lock(gMutex);
    return state().systemVersion;
}

void Device::setSystemVersion(const std::string& version) {
    std::lock_guard lock(gMutex);
    state().systemVersion = version;
}

std::string Device::currentLocale() {
    std::lock_guard lock(gMutex);
    return state().locale;
}

void Device::setCurrentLocale(const std::string& icuLocale) {
    std::lock_guard lock(gMutex);
    state().locale = icuLocale;
}

std::vector<std::string> Device::preferredLanguages() {
    std::lock_guard lock(gMutex);
    return state().languages;
}

void Device::setPreferredLanguages(std::vector<std::string> languages) {
    std::lock_guard lock(gMutex);
    state().languages = std::move(languages);
}

std::string Device::preferredLanguageCode() {
    const auto languages = preferredLanguages();
    if (languages.empty()) return "en";
    const std::string& first = languages.front();
    std::string code = first.substr(0, first.find('-'));
    return code.empty() ? "en" : code;
}

std::string Device::timeZone() {
    {
        std::lock_guard lock(gMutex);
        if (!state().timeZone.empty()) return state().timeZone;
    }
    return processTimeZone();
}

std::string Device::processTimeZone() {
    // Finding the zone reads the zone database, so it is found again only when TZ changes.
    static std::mutex mutex;
    static std::optional<std::optional<std::string>> seenTz;  // the TZ the zone was found for
    static std::string zone;
    std::lock_guard lock(mutex);
    const char* value = std::getenv("TZ");
    std::optional<std::string> tz = value ? std::optional<std::string>(value) : std::nullopt;
    if (seenTz && *seenTz == tz) return zone;
    zone = tz ? zoneOfTz(*tz) : systemZone();
    seenTz = std::move(tz);
    return zone;
}

void Device::setTimeZone(const std::string& zone) {
    std::lock_guard lock(gMutex);
    state().timeZone = zone;
}

std::chrono::system_clock::time_point Device::currentDate() {
    const double now = Clock::now();
    std::lock_guard lock(gMutex);
    const State& s = state();
    if (!s.fixedDate) return std::chrono::system_clock::now();
    const auto moved = std::chrono::duration<double>(now - s.fixedAt);
    return *s.fixedDate + std::chrono::duration_cast<std::chrono::system_clock::duration>(moved);
}

void Device::setCurrentDate(std::optional<std::chrono::system_clock::time_point> date) {
    const double now = Clock::now();
    std::lock_guard lock(gMutex);
    state().fixedDate = date;
    state().fixedAt = now;
}

double Device::screenScale() {
    std::lock_guard lock(gMutex);
    return state().screenScale;
}

void Device::setScreenScale(double scale) {
    std::lock_guard lock(gMutex);
    state().screenScale = scale;
}

std::string Device::radioAccessTechnology() {
    std::lock_guard lock(gMutex);
    return state().radioAccessTechnology;
}

void Device::setRadioAccessTechnology(const std::string& technology) {
    std::lock_guard lock(gMutex);
    state().radioAccessTechnology = technology;
}

}  // namespace plat
