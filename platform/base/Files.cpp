#include "platform/base/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/JsonReader.h"
#include "platform/base/ProcessState.h"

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


fs::path folderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Makes the missing folders of dir, top down, owner-only; existing ones are left as they are
// (they may be the user's home or a shared folder above ours).
bool makeMissingFolders(const fs::path& dir, Problem* error) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return true;
    if (errno != ENOENT) {
        if (error) *error = Problem("PROBLEM_FOLDER_UNUSABLE", {quotedValue(dir), systemErrorValue(errno)});
        return false;
    }
    const fs::path parent = dir.parent_path();
    if (!parent.empty() && parent != dir && !makeMissingFolders(parent, error)) return false;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = Problem("PROBLEM_FOLDER_NOT_MADE", {quotedValue(dir), systemErrorValue(errno)});
        return false;
    }
    return true;
}

fs::path subdirectory(const char* name) {
    fs::path dir = dataDirectory() / name;
    makePrivateDirectory(dir);  // a problem shows in dataDirectoryProblem() and at each write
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
    makePrivateDirectory(dir);  // a problem shows in dataDirectoryProblem() and at each write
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
    // The running program does not move, so its folder is looked up once.
    static const fs::path beside = [] {
        std::error_code ec;
        const fs::path program = fs::read_symlink("/proc/self/exe", ec);
        const fs::path folder = ec ? fs::current_path(ec) : program.parent_path();
        // The build folder keeps them next to the programs; an installed program has them in
        // <prefix>/share/tovan beside <prefix>/bin.
        const fs::path candidates[] = {folder / "resources", folder.parent_path() / "share" / "tovan"};
        for (const auto& candidate : candidates)
            if (fs::is_directory(candidate, ec)) return candidate;
        return candidates[0];
    }();
    return beside;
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
    return plat::readJsonObject(*text);
}

bool makePrivateDirectory(const fs::path& dir, Problem* error) {
    if (!makeMissingFolders(dir, error)) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        if (error) *error = Problem("PROBLEM_FOLDER_UNUSABLE", {quotedValue(dir), systemErrorValue(errno)});
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (error) *error = Problem("PROBLEM_NOT_A_FOLDER", {quotedValue(dir)});
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (error) *error = Problem("PROBLEM_FOLDER_OTHER_OWNER", {quotedValue(dir)});
        return false;
    }
    // A folder others could write is refused rather than narrowed: someone else may already
    // have placed files in it. One they could only read is made owner-only.
    if ((st.st_mode & 022) != 0) {
        if (error) *error = Problem("PROBLEM_FOLDER_WRITABLE_BY_OTHERS_FIX", {quotedValue(dir)});
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        if (error) *error = Problem("PROBLEM_FOLDER_NOT_PRIVATE", {quotedValue(dir), systemErrorValue(errno)});
        return false;
    }
    return true;
}

Problem dataDirectoryProblem() {
    Problem error;
    const fs::path data = dataDirectory();
    for (const fs::path& dir : {data, data / "Documents", data / "Caches", data / "Preferences"}) {
        if (!makePrivateDirectory(dir, &error)) return Problem("PROBLEM_DATA_DIRECTORY", {error});
    }
    if (Problem problem = writeTestProblem(data / ".write-test")) return Problem("PROBLEM_DATA_DIRECTORY", {problem});
    return {};
}

Problem writeTestProblem(const fs::path& path) {
    const fs::path folder = folderOf(path);
    if (Problem error; !makeMissingFolders(folder, &error)) return error;
    if (Problem problem = writeProblem(path)) return problem;
    // Ownership and mode say little on a read-only file system: try it.
    std::string probe = (folder / ".write-test-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return Problem("PROBLEM_FOLDER_NOT_WRITABLE", {quotedValue(folder), systemErrorValue(errno)});
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

Problem writeProblem(const fs::path& path) {
    const fs::path folder = folderOf(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        return Problem("PROBLEM_FOLDER_UNUSABLE", {quotedValue(folder), systemErrorValue(errno)});
    }
    if (!S_ISDIR(st.st_mode)) return Problem("PROBLEM_NOT_A_FOLDER", {quotedValue(folder)});
    if (st.st_uid != ::geteuid()) return Problem("PROBLEM_FOLDER_OTHER_OWNER", {quotedValue(folder)});
    if ((st.st_mode & 022) != 0) return Problem("PROBLEM_FOLDER_WRITABLE_BY_OTHERS", {quotedValue(folder)});
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return Problem("PROBLEM_FILE_UNUSABLE", {quotedValue(path), systemErrorValue(errno)});
    }
    if (S_ISLNK(st.st_mode)) return Problem("PROBLEM_FILE_IS_LINK", {quotedValue(path)});
    if (S_ISDIR(st.st_mode)) return Problem("PROBLEM_FILE_IS_FOLDER", {quotedValue(path)});
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return Problem("PROBLEM_FILE_IS_DEVICE", {quotedValue(path)});
    if (!S_ISREG(st.st_mode)) return Problem("PROBLEM_FILE_NOT_REGULAR", {quotedValue(path)});
    return {};
}

bool preparePrivateFile(const fs::path& path, Problem* error) {
    if (!makeMissingFolders(folderOf(path), error)) return false;
    if (Problem problem = writeProblem(path)) {
        if (error) *error = problem;
        return false;
    }
    // O_NOFOLLOW and O_EXCL: nothing slipped in since the check is followed or truncated.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = Problem("PROBLEM_FILE_NOT_OPENED", {quotedValue(path), systemErrorValue(errno)});
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Files of earlier builds were readable by everyone.
    if (ok && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!ok && error) *error = Problem("PROBLEM_FILE_NOT_PRIVATE", {quotedValue(path)});
    return ok;
}

std::optional<fs::path> moveAside(const fs::path& path, Problem* error) {
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    char stamp[32] = {0};
    if (!::gmtime_r(&now, &utc) || std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc) == 0) {
        std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(now));
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path target = path;
        std::string suffix = ".damaged-";
        suffix += stamp;
        if (attempt) {
            suffix += '-';
            suffix += std::to_string(attempt);
        }
        target += suffix;
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) continue;  // never over an earlier one
        if (::rename(path.c_str(), target.c_str()) != 0) {
            if (error) *error = Problem("PROBLEM_FILE_NOT_MOVED_ASIDE", {quotedValue(path), systemErrorValue(errno)});
            return std::nullopt;
        }
        return target;
    }
    if (error) *error = Problem("PROBLEM_FILE_TOO_MANY_COPIES", {quotedValue(path)});
    return std::nullopt;
}

namespace {

// Swaps the two names in one step. A rename over an existing file makes ext4 start writing
// the new file out at once (its guard for programs that skip the sync), which is most of what
// a small unsynced write costs; an exchange is as atomic and leaves the write-back to the
// kernel. false where there is nothing to exchange with or the file system cannot.
bool exchanged(const std::string& from, const fs::path& to) {
#ifdef RENAME_EXCHANGE
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)from;
    (void)to;
    return false;
#endif
}

}  // namespace

bool writeAtomically(const fs::path& path, const Bytes& data, unsigned mode, Problem* error, Flush flush) {
    const fs::path parent = folderOf(path);
    if (!makeMissingFolders(parent, error)) return false;
    if (Problem problem = writeProblem(path)) {
        if (error) *error = problem;
        return false;
    }
    // Built by appending: g++ 12 at -O3 sees a false overlap in "." + string (-Wrestrict).
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    std::string tmp = (parent / name).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        if (error) *error = Problem("PROBLEM_FOLDER_NOT_WRITABLE", {quotedValue(parent), systemErrorValue(errno)});
        return false;
    }
    const bool durable = flush == Flush::Durable;
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && writeAll(fd, data.data(), data.size()) &&
              (!durable || ::fsync(fd) == 0);
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && !durable && exchanged(tmp, path)) {
        ::unlink(tmp.c_str());  // now the old content
        return true;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        if (error) *error = Problem("PROBLEM_FILE_NOT_WRITTEN", {quotedValue(path), systemErrorValue(failure)});
        return false;
    }
    // Makes the rename itself durable.
    if (!durable) return true;
    if (int dfd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool writeAtomically(const fs::path& path, const std::string& data, unsigned mode, Problem* error,
                     Flush flush) {
    return writeAtomically(path, toBytes(data), mode, error, flush);
}

// Appended piece by piece: g++ 12 warns (-Wrestrict) about the inlined insert of
// "literal" + temporary at -O2 and above.
std::string quoted(const fs::path& path) {
    std::string text = "\"";
    text += path.string();
    text += '"';
    return text;
}

Problem quotedValue(const fs::path& path) { return quotedText(path.string()); }

Problem quotedText(std::string text) { return Problem("PROBLEM_QUOTED", {Problem::verbatim(std::move(text))}); }

Problem systemErrorValue(int error) { return Problem::verbatim(std::strerror(error)); }

}  // namespace plat::files
