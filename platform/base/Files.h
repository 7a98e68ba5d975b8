#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/Types.h"

namespace plat::files {

// TOVAN_HOME, else $XDG_DATA_HOME/tovan, else ~/.local/share/tovan. Created on first use.
std::filesystem::path dataDirectory();
std::filesystem::path documentsDirectory();    // <data>/Documents
std::filesystem::path cachesDirectory();       // <data>/Caches
std::filesystem::path preferencesDirectory();  // <data>/Preferences

// The read-only resources that ship with the program: TOVAN_RESOURCES when set, else the
// folder "resources" beside the running program (the build folder), else <prefix>/share/tovan
// for a program installed in <prefix>/bin. When none exists, the first of the two.
std::filesystem::path resourceDirectory();
std::filesystem::path resourcePath(const std::string& relative);

std::optional<Bytes> readFile(const std::filesystem::path& path);
std::optional<std::string> readText(const std::filesystem::path& path);
// The file's JSON object; nullopt when the file is missing, unreadable, broken or not an object.
std::optional<Json> readJsonObject(const std::filesystem::path& path);
// Writes to a temporary file in the same folder, flushes and renames it over the target,
// so a reader sees the old or the new content, never a part. mode applies to the new file.
bool writeAtomically(const std::filesystem::path& path, const Bytes& data, unsigned mode = 0644);
bool writeAtomically(const std::filesystem::path& path, const std::string& data, unsigned mode = 0644);

}  // namespace plat::files
