#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/Problem.h"
#include "platform/base/Types.h"

namespace plat::files {

// TOVAN_HOME, else $XDG_DATA_HOME/tovan, else ~/.local/share/tovan. Created on first use,
// as are the folders below, owner-only (0700).
std::filesystem::path dataDirectory();
std::filesystem::path documentsDirectory();    // <data>/Documents
std::filesystem::path cachesDirectory();       // <data>/Caches
std::filesystem::path preferencesDirectory();  // <data>/Preferences

// The read-only resources that ship with the program: TOVAN_RESOURCES when set, else the
// folder "resources" beside the running program (the build folder), else <prefix>/share/tovan
// for a program installed in <prefix>/bin. When none exists, the first of the two.
std::filesystem::path resourceDirectory();
std::filesystem::path resourcePath(const std::string& relative);

// The path in double quotes, as messages name it.
std::string quoted(const std::filesystem::path& path);
// The path as a problem's value, in the quotes of the language it is worded in ("…" or «…»).
Problem quotedValue(const std::filesystem::path& path);
// A text as a problem's value, quoted as above.
Problem quotedText(std::string text);
// The system's own words for an errno value, as a problem's value.
Problem systemErrorValue(int error);

std::optional<Bytes> readFile(const std::filesystem::path& path);
std::optional<std::string> readText(const std::filesystem::path& path);
// The file's JSON object; nullopt when the file is missing, unreadable, broken or not an object.
std::optional<Json> readJsonObject(const std::filesystem::path& path);
// Why the data directory and its folders cannot hold the program's data (none when they can):
// each must be a folder owned by this user that the program can write; each is made
// owner-only (0700). Start-up refuses to go on with a problem here.
Problem dataDirectoryProblem();

// Makes a folder the program keeps data in, and the missing folders above it, owner-only
// (0700); an existing folder must be a folder owned by this user and is narrowed to 0700.
// false with the reason in *error otherwise.
bool makePrivateDirectory(const std::filesystem::path& dir, Problem* error = nullptr);

// Why the program must not write the file at path (none when it may): its folder must be a
// folder owned by this user that nobody else can write, and the path itself missing or a
// regular file (not a symbolic link, device, socket or folder). Every write checks this, so
// a path set to /dev/null or a link to elsewhere is refused instead of replaced.
Problem writeProblem(const std::filesystem::path& path);

// writeProblem, after making the missing folders owner-only, and then a real try: a
// temporary file is made in the folder and removed. None when a write can succeed.
Problem writeTestProblem(const std::filesystem::path& path);

// Creates the file empty and owner-only (0600) when it is missing, after the checks of
// writeProblem; for files that a library opens itself (databases). false with the reason.
bool preparePrivateFile(const std::filesystem::path& path, Problem* error = nullptr);

// Moves a file that cannot be used out of the way, to "<name>.damaged-<UTC time stamp>" in
// the same folder, so that nothing in it is lost; the new path, or nullopt with the reason.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, Problem* error = nullptr);

// How far writeAtomically takes the new content before it returns.
enum class Flush {
    // The file's data and the rename are on the disk: the new content survives a power loss.
    Durable,
    // Left to the kernel's write-back: every reader, also a later run of the program, sees the
    // old or the new content whole, but a power loss soon after may leave the old content or,
    // on a file system that does not order a rename after the file's data, an empty or partial
    // file. Only for a file whose loss costs no more than deriving its content again.
    Unsynced,
};

// Writes to a temporary file in the same folder and renames it over the target, so a reader
// sees the old or the new content, never a part. mode applies to the new file.
// Refused (nothing written) where writeProblem names a problem; missing folders are made
// owner-only. false with the reason in *error when nothing was written.
bool writeAtomically(const std::filesystem::path& path, const Bytes& data, unsigned mode = 0600,
                     Problem* error = nullptr, Flush flush = Flush::Durable);
bool writeAtomically(const std::filesystem::path& path, const std::string& data, unsigned mode = 0600,
                     Problem* error = nullptr, Flush flush = Flush::Durable);

}  // namespace plat::files
