#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace plat {

inline constexpr const char* kRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";
inline constexpr const char* kRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
inline constexpr const char* kRadioAccessTechnologyWCDMA = "CTRadioAccessTechnologyWCDMA";
inline constexpr const char* kRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";

class Device {
public:
    // Seconds since boot, counting sleep: Clock::now().
    static double uptime();
    // The per-install vendor identifier: upper-case UUID text (8-4-4-4-12), created on first
    // use and kept in the data directory, so a reinstall (a new data directory) gives a new one.
    static std::string identifierForVendor();

    static std::string systemVersion();             // "10.0.0" unless set
    static void setSystemVersion(const std::string& version);

    // Locale and languages of the device (defaults: "en_US" and {"en-US"}); tests may set them.
    static std::string currentLocale();
    static void setCurrentLocale(const std::string& icuLocale);
    static std::vector<std::string> preferredLanguages();
    static void setPreferredLanguages(std::vector<std::string> languages);
    // The part before the first "-" of the first preferred language (nb from nb-NO); "en" when
    // there is no preferred language or that part is empty.
    static std::string preferredLanguageCode();
    // The zone every date text is read and written in (IANA name): the one set, else the
    // process's zone. Setting the empty name goes back to the process's zone.
    static std::string timeZone();
    static void setTimeZone(const std::string& zone);
    // The process's time zone as the C library takes it: TZ when it is set (":" before a name
    // allowed; the empty TZ is UTC), else the system's zone (/etc/localtime), else UTC. A TZ
    // rule the zone database does not name ("CET-1CEST,M3.5.0,M10.5.0/3") gives its present
    // offset from UTC as a fixed zone ("GMT+01:00"). Read again whenever TZ changes.
    static std::string processTimeZone();
    // The wall-clock date ("now" of calendars and date texts). Tests may fix it: it then
    // starts at the given date and moves on with Clock::now(), so the manual clock moves it too.
    static std::chrono::system_clock::time_point currentDate();
    static void setCurrentDate(std::optional<std::chrono::system_clock::time_point> date);
    static double screenScale();                    // 2.0 unless set
    static void setScreenScale(double scale);

    // The cellular radio's current access technology, named as the platform names it
    // ("CTRadioAccessTechnologyLTE" unless set; empty when there is no cellular radio).
    static std::string radioAccessTechnology();
    static void setRadioAccessTechnology(const std::string& technology);
};

}  // namespace plat
