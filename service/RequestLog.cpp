#include "service/RequestLog.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/base/JsonReader.h"
#include "platform/net/Url.h"

namespace tovan::service {

namespace {

// Members whose values the request log never holds in clear.
bool isSecretMember(const std::string& name) {
    static const std::set<std::string> secret = {"pinNumber",  "oldPinNumber",         "newPinNumber",
                                                 "otpCode",    "smsCode",              "cardNumber",
                                                 "paymentCardNumber", "socialSecurityNumber", "encryptionKey",
                                                 "bankIdCode", "secret"};
    return secret.count(name) > 0;
}

// The fields with each secret text replaced by as many "*": the member names stay, so a test or
// a person reading the log still sees what was sent.
void maskSecrets(plat::Json& fields) {
    if (!fields.is_object()) return;
    for (auto item : fields.items()) {
        if (isSecretMember(item.key()) && item.value().is_string())
            item.value() = std::string(item.value().get_ref<const std::string&>().size(), '*');
    }
}

// A form or query text with the values of secret parameters replaced by as many "*" (the card
// acquirer's page posts the typed card number as a form). A parameter is known by its name as
// the pages read it, percent-decoded; a name that does not decode is taken as it stands.
std::string maskFormSecrets(const std::string& form) {
    if (form.find('=') == std::string::npos) return form;
    std::string out;
    for (size_t start = 0; start <= form.size();) {
        size_t end = form.find('&', start);
        if (end == std::string::npos) end = form.size();
        const std::string pair = form.substr(start, end - start);
        const size_t equals = pair.find('=');
        const std::string name = equals == std::string::npos ? std::string() : pair.substr(0, equals);
        if (equals != std::string::npos && isSecretMember(plat::net::percentDecode(name, true).value_or(name))) {
            out += pair.substr(0, equals + 1) + std::string(pair.size() - equals - 1, '*');
        } else {
            out += pair;
        }
        if (end < form.size()) out += '&';
        start = end + 1;
    }
    return out;
}

// What a value holds in memory: each node, and the texts of its strings and member names.
size_t jsonBytes(const plat::Json& value) {
    size_t bytes = sizeof(plat::Json);
    if (value.is_string()) {
        bytes += value.get_ref<const std::string&>().size();
    } else if (value.is_object()) {
        for (const auto& [name, member] : value.items()) bytes += name.size() + jsonBytes(member);
    } else if (value.is_array()) {
        for (const auto& item : value) bytes += jsonBytes(item);
    }
    return bytes;
}

// What an entry holds of the log's bytes: its texts and its decrypted fields, which a request
// without a body to keep may still carry in megabytes.
size_t entryBytes(const Request& entry) {
    size_t bytes = entry.method.size() + entry.basePath.size() + entry.path.size() + entry.query.size() +
                   entry.body.size() + entry.person.size();
    for (const auto& [name, value] : entry.headers) bytes += name.size() + value.size();
    if (!entry.decrypted.is_null()) bytes += jsonBytes(entry.decrypted);
    return bytes;
}

// The code a reply answered with: the operator's "errorCode" or "responseCode" (in
// "responseInfo" or at the top), else the HTTP status.
int replyCode(const Reply& reply) {
    const size_t first = reply.body.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || reply.body[first] != '{') return reply.status;
    const auto json = plat::readJsonObject(reply.body);
    if (!json) return reply.status;
    auto codeOf = [](const plat::Json& object, const char* key) -> std::optional<int> {
        auto it = object.find(key);
        if (it == object.end()) return std::nullopt;
        if (it->is_number_integer()) return it->get<int>();
        if (it->is_string()) {
            const std::string& text = it->get_ref<const std::string&>();
            if (!text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos)
                return std::stoi(text);
        }
        return std::nullopt;
    };
    if (auto code = codeOf(*json, "errorCode")) return *code;
    if (auto info = json->find("responseInfo"); info != json->end() && info->is_object())
        if (auto code = codeOf(*info, "responseCode")) return *code;
    if (auto code = codeOf(*json, "responseCode")) return *code;
    return reply.status;
}

double secondsSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

uint64_t RequestLog::received(const Request& request, std::string person) {
    // The log is for tests, which read small bodies; a large one is not copied into it (the
    // handler still gets it).
    Request entry;
    entry.method = request.method;
    entry.basePath = request.basePath;
    entry.path = request.path;
    entry.query = request.query;
    entry.headers = request.headers;
    if (request.body.size() <= LocalService::kLoggedBodyBytes) entry.body = request.body;
    entry.decrypted = request.decrypted;
    maskSecrets(entry.decrypted);
    // Every body is masked as a form, whatever its Content-Type says: the pages read any body as
    // one. A body that is no form (JSON) has no piece of that shape and stays as it came.
    entry.query = maskFormSecrets(entry.query);
    entry.body = maskFormSecrets(entry.body);
    entry.receivedAt = secondsSinceEpoch();
    entry.person = std::move(person);
    entry.code = 0;
    std::lock_guard lock(mutex_);
    const uint64_t number = addLocked(std::move(entry));
    unanswered_.insert(number);
    return number;
}

void RequestLog::answered(uint64_t number, const Reply& reply) {
    const int code = replyCode(reply);
    std::lock_guard lock(mutex_);
    if (number >= start_ && number - start_ < log_.size()) log_[number - start_].code = code;
    unanswered_.erase(number);
}

void RequestLog::add(Request entry) {
    maskSecrets(entry.decrypted);
    entry.receivedAt = secondsSinceEpoch();
    std::lock_guard lock(mutex_);
    addLocked(std::move(entry));
}

uint64_t RequestLog::addLocked(Request entry) {
    bytes_ += entryBytes(entry);
    log_.push_back(std::move(entry));
    while (!log_.empty() && (log_.size() > maxEntries_ || bytes_ > maxBytes_)) {
        bytes_ -= entryBytes(log_.front());
        log_.pop_front();
        ++start_;
    }
    return start_ + log_.size() - 1;
}

std::vector<Request> RequestLog::entries() const {
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

std::vector<Request> RequestLog::since(uint64_t& mark) const {
    std::lock_guard lock(mutex_);
    const uint64_t from = std::max(mark, start_);
    // Up to the first request still being answered, so that each entry is read with its code.
    uint64_t end = start_ + log_.size();
    if (!unanswered_.empty()) end = std::min(end, *unanswered_.begin());
    mark = std::max(from, end);
    if (from >= end) return {};
    const auto begin = log_.begin() + static_cast<std::ptrdiff_t>(from - start_);
    return {begin, begin + static_cast<std::ptrdiff_t>(end - from)};
}

size_t RequestLog::count() const {
    std::lock_guard lock(mutex_);
    return log_.size();
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    start_ += log_.size();
    log_.clear();
    bytes_ = 0;
}

}  // namespace tovan::service
