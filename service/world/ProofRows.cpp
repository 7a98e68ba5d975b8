// The rows of the proofs' store (ProofStore): a number's counts written to bytes and read back.
#include "service/world/Proofs.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tovan::service {

namespace {

// The stored form of a number's counts: lengths as 32-bit, times as the doubles they are, a
// strangers' send's address digest and marks as one 64-bit word, in this process's byte order
// (the store, and the key of the digests, live no longer than the process).
class Writer {
public:
    void size(size_t n) { raw(static_cast<uint32_t>(n)); }
    void time(double t) { raw(t); }
    void word(uint64_t w) { raw(w); }
    void text(const std::string& s) {
        size(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void times(const std::vector<double>& ts) {
        size(ts.size());
        for (double t : ts) time(t);
    }
    plat::Bytes bytes;

private:
    // Copies the value's raw memory, so T must be trivially copyable. The byte count follows from
    // T alone, and Reader must ask for the same type at the same place.
    template <class T>
    void raw(T value) {
        uint8_t out[sizeof(T)];
        std::memcpy(out, &value, sizeof(T));
        bytes.insert(bytes.end(), out, out + sizeof(T));
    }
};

// Reads what Writer wrote; any length past the bytes left makes the reading fail.
class Reader {
public:
    explicit Reader(const plat::Bytes& bytes) : bytes_(bytes) {}
    // Here each is the fewest bytes one element can take. Dividing the bytes left, rather than
    // multiplying the count, cannot overflow: with 20 bytes left and each 8, a count of 2 passes
    // and 3 fails. With each 0 the value is a plain number and goes unchecked.
    bool size(size_t& n, size_t each) {
        uint32_t value = 0;
        if (!raw(value) || (each > 0 && value > (bytes_.size() - at_) / each)) return fail();
        n = value;
        return true;
    }
    bool time(double& t) { return raw(t); }
    bool word(uint64_t& w) { return raw(w); }
    bool text(std::string& s) {
        size_t n = 0;
        if (!size(n, 1)) return false;
        // size has already made sure that n bytes are left, so both iterators stay inside the
        // buffer.
        s.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return true;
    }
    bool times(std::vector<double>& ts) {
        size_t n = 0;
        if (!size(n, sizeof(double))) return false;
        ts.resize(n);
        for (double& t : ts)
            if (!time(t)) return false;
        return true;
    }
    // Bytes left over count as a failure too, so a row must be used up exactly.
    bool done() const { return ok_ && at_ == bytes_.size(); }

private:
    // A failure sticks: once ok_ is false, every later raw fails as well.
    bool fail() { return ok_ = false; }
    template <class T>
    bool raw(T& value) {
        // at_ never passes the end, so the subtraction cannot wrap around.
        if (!ok_ || bytes_.size() - at_ < sizeof(T)) return fail();
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // Only a reference is held: the bytes must outlive the Reader.
    const plat::Bytes& bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

// The row has no field tags, so decode must read the same fields in the same order; each count
// goes before its elements.
plat::Bytes Proofs::encode(const Number& n) {
    Writer out;
    auto wrongCount = [&](const WrongCount& c) {
        out.size(static_cast<size_t>(c.wrong));
        out.time(c.frozenUntil);
        out.time(c.lastWrong);
    };
    wrongCount(n.strangers);
    out.size(n.phones.size());
    for (const auto& [key, c] : n.phones) {
        out.text(key);
        wrongCount(c);
        out.times(c.codesSent);
    }
    out.times(n.codesSent);
    out.size(n.provedPhones.size());
    for (const auto& [phone, when] : n.provedPhones) {
        out.text(phone);
        out.time(when);
    }
    out.size(n.strangerCodes.sends().size());
    for (const auto& send : n.strangerCodes.sends()) {
        out.time(send.at);
        // Address 5, gaveWay 2 and tookFromMost 1 give 80 + 8 + 1 = 89. The two marks must stay
        // within 0 to 3, or they spill into their neighbours' bits, and the address's top four
        // bits are lost.
        out.word(static_cast<uint64_t>(send.address) << 4 | static_cast<uint64_t>(send.gaveWay) << 2 | send.tookFromMost);
    }
    return std::move(out.bytes);
}

std::optional<Proofs::Number> Proofs::decode(const plat::Bytes& bytes) {
    Reader in(bytes);
    Number n;
    auto wrongCount = [&](WrongCount& c) {
        size_t wrong = 0;
        // The cap, 1048576, keeps the cast to int in range.
        if (!in.size(wrong, 0) || wrong > (1 << 20)) return false;
        c.wrong = static_cast<int>(wrong);
        return in.time(c.frozenUntil) && in.time(c.lastWrong);
    };
    size_t phones = 0;
    // Four bytes is the least an entry takes, the length of its key; the reads in the loop check
    // the rest.
    if (!wrongCount(n.strangers) || !in.size(phones, 4)) return std::nullopt;
    for (size_t i = 0; i < phones; ++i) {
        std::string key;
        if (!in.text(key)) return std::nullopt;
        Counts& c = n.phones[key];
        if (!wrongCount(c) || !in.times(c.codesSent)) return std::nullopt;
    }
    size_t proved = 0;
    if (!in.times(n.codesSent) || !in.size(proved, 4)) return std::nullopt;
    for (size_t i = 0; i < proved; ++i) {
        std::string phone;
        if (!in.text(phone) || !in.time(n.provedPhones[phone])) return std::nullopt;
    }
    size_t sent = 0;
    // Sixteen bytes a send bounds the count before the vector is allocated.
    if (!in.size(sent, sizeof(double) + sizeof(uint64_t))) return std::nullopt;
    std::vector<detail::StrangersShare::Send> sends(sent);
    for (auto& send : sends) {
        uint64_t word = 0;
        if (!in.time(send.at) || !in.word(word)) return std::nullopt;
        send.address = word >> 4;
        send.gaveWay = word >> 2 & 3;
        send.tookFromMost = word & 3;
    }
    if (!in.done() || !n.strangerCodes.restore(std::move(sends))) return std::nullopt;
    return n;
}

}  // namespace tovan::service
