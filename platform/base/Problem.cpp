#include "platform/base/Problem.h"

#include <iostream>
#include <utility>

#include "platform/base/Localization.h"

namespace plat {

Problem::Problem(std::string key, std::vector<Problem> values) : key_(std::move(key)), values_(std::move(values)) {}

Problem Problem::verbatim(std::string text) {
    Problem value;
    value.verbatim_ = std::move(text);
    value.isVerbatim_ = true;
    return value;
}

std::string Problem::text() const {
    if (isVerbatim_) return verbatim_;
    if (key_.empty()) return {};
    const auto format = Localization::tableText(key_);
    if (!format) {
        std::string out = key_;
        for (size_t i = 0; i < values_.size(); ++i) out += (i == 0 ? " (" : "; ") + values_[i].text();
        if (!values_.empty()) out += ")";
        return out;
    }
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format->size(); ++i) {
        if (format->compare(i, 2, "%@") == 0) {
            if (next < values_.size()) out += values_[next++].text();
            ++i;
        } else {
            out += (*format)[i];
        }
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Problem& problem) { return out << problem.text(); }

void tell(const Problem& problem) {
    if (problem) std::cerr << "tovan: " << problem.text() << "\n" << std::flush;
}

}  // namespace plat
