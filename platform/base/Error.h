#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// The platform's error object: a domain, a code within it, a text for people and, when one
// error was caused by another, the cause (the platform's underlying-error key of the user
// information). Shared and immutable once made; none is an empty pointer.
struct Error {
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;
    std::shared_ptr<const Error> underlying;
};

using ErrorPtr = std::shared_ptr<const Error>;

inline ErrorPtr makeError(std::string domain, int64_t code, std::string description = {},
                          ErrorPtr underlying = nullptr) {
    return std::make_shared<const Error>(Error{std::move(domain), code, std::move(description), std::move(underlying)});
}

}  // namespace plat
