#include "platform/base/Files.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/ProcessState.h"

#ifndef TOVAN_RESOURCE_DIR
#define TOVAN_RESOURCE_DIR "resources"
#endif

namespace plat::files {

namespace fs = std::filesystem;

namespace {

std::mutex gMutex;
std::optional<fs::path> gDataDirectory;

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path homeDirectory() {
    std::string home = envValue("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path();
}

fs::path subdirectory(const char* name) {
    fs::path dir = dataDirectory() / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

fs::path dataDirectory() {
    std::lock_guard lock(gMutex);
    if (gDataDirectory) return *gDataDirectory;
    fs::path dir;
    if (std::string home = envValue("TOVAN_HOME"); !home.empty()) {
        dir = home;
    } else if (std::string xdg = envValue("XDG_DATA_HOME"); !xdg.empty()) {
        dir = fs::path(xdg) / "tovan";
    } else {
        dir = homeDirectory() / ".local" / "share" / "tovan";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    gDataDirectory = dir;
    ProcessState::registerReset([] {
        std::lock_guard lock(gMutex);
        gDataDirectory.reset();
    });
    return dir;
}

fs::path documentsDirectory() { return subdirectory("Documents"); }
fs::path cachesDirectory() { return subdirectory("Caches"); }
fs::path preferencesDirectory() { return subdirectory("Preferences"); }

fs::path resourceDirectory() {
    if (std::string dir = envValue("TOVAN_RESOURCES"); !dir.empty()) return dir;
    return fs::path(TOVAN_RESOURCE_DIR);
}

fs::path resourcePath(const std::string& relative) { return resourceDirectory() / relative; }

std::optional<Bytes> readFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

std::optional<std::string> readText(const fs::path& path) {
    auto data = readFile(path);
    if (!data) return std::nullopt;
    return toString(*data);
}

std::optional<Json> readJsonObject(const fs::path& path) {
    auto text = readText(path);
    if (!text) return std::nullopt;
    Json json = Json::parse(*text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    return json;
}

bool writeAtomically(const fs::path& path, const Bytes& data, unsigned mode) {
    std::error_code ec;
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    fs::create_directories(parent, ec);
    // Built by appending: g++ 12 at -O3 sees a false overlap in "." + string (-Wrestrict).
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    std::string tmp = (parent / name).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && writeAll(fd, data.data(), data.size()) &&
              ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Makes the rename itself durable.
    if (int dfd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool writeAtomically(const fs::path& path, const std::string& data, unsigned mode) {
    return writeAtomically(path, toBytes(data), mode);
}

}  // namespace plat::files
