// Replays fuzz inputs through the fuzz targets without the fuzzing engine, in the sanitizer
// build the tests use: `fuzz_replay TARGET FILE|FOLDER...`. Every target is in this one
// program under a name of its own (the build renames each target's entry points), so the test
// run replays every corpus, the inputs that once crashed included, without a second build of
// the whole project with clang. Fuzzing itself is scripts/fuzz.sh.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define TOVAN_FUZZ_TARGET(name)                                           \
    extern "C" int tovanFuzzOne_##name(const uint8_t* data, size_t size); \
    extern "C" __attribute__((weak)) int tovanFuzzInit_##name(int* argc, char*** argv);
#include "FuzzTargets.inc"
#undef TOVAN_FUZZ_TARGET

namespace {

struct Target {
    const char* name;
    int (*one)(const uint8_t*, size_t);
    int (*init)(int*, char***);
};

#define TOVAN_FUZZ_TARGET(name) {#name, tovanFuzzOne_##name, tovanFuzzInit_##name},
const Target kTargets[] = {
#include "FuzzTargets.inc"
};
#undef TOVAN_FUZZ_TARGET

// The files to replay, in name order so that a run is repeatable; a folder gives its files.
bool collect(const std::filesystem::path& path, std::vector<std::filesystem::path>& files) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        files.push_back(path);
        return true;
    }
    if (!std::filesystem::is_directory(path, ec)) return false;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
        if (entry.is_regular_file(ec)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET FILE|FOLDER...\n", argv[0]);
        return 2;
    }
    const Target* target = nullptr;
    for (const auto& candidate : kTargets)
        if (std::strcmp(candidate.name, argv[1]) == 0) target = &candidate;
    if (!target) {
        std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i) {
        if (!collect(argv[i], files)) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", argv[i]);
            return 2;
        }
    }
    if (target->init) target->init(&argc, &argv);
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", file.c_str());
            return 2;
        }
        // The engine hands a target a null pointer for an empty input; so do we.
        target->one(bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: %zu inputs replayed\n", target->name, files.size());
    return 0;
}
