/*
 * Decides whether a client address may be sent one more, by counting the sends of the last day in
 * each window. Admitting drops what is too old, digests the address and asks judge, which changes
 * nothing itself; only when both windows agree are the sends that give way marked and the new one
 * appended. The retry time comes from the same judgement run at later moments. All of it relies on
 * the sends standing oldest first.
 */
#include "service/world/detail/StrangersShare.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "platform/security/SecureRandom.h"

namespace tovan::service::detail {

namespace {

// The addresses' digests: SipHash-2-4 under a key drawn once a process and kept nowhere else, so
// that no client can steer two addresses into one digest without it.
class AddressDigest {
public:
    AddressDigest() {
        std::array<uint8_t, 16> key{};
        if (auto bytes = plat::secureRandomBytes(key.size()); bytes && bytes->size() == key.size()) {
            std::memcpy(key.data(), bytes->data(), key.size());
        } else {
            std::random_device device;
            for (uint8_t& byte : key) byte = static_cast<uint8_t>(device());
        }
        EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
        keyed_ = mac ? EVP_MAC_CTX_new(mac) : nullptr;
        EVP_MAC_free(mac);
        // SipHash gives 16 bytes unless told otherwise; of() accepts exactly 8, the size of its
        // result.
        size_t size = sizeof(uint64_t);
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size), OSSL_PARAM_END};
        if (!keyed_ || EVP_MAC_init(keyed_, key.data(), key.size(), params) != 1)
            throw std::runtime_error("local service: the addresses' digest cannot be keyed");
        OPENSSL_cleanse(key.data(), key.size());
    }
    ~AddressDigest() { EVP_MAC_CTX_free(keyed_); }
    AddressDigest(const AddressDigest&) = delete;
    AddressDigest& operator=(const AddressDigest&) = delete;

    uint64_t of(const std::string& text) const {
        std::lock_guard lock(mutex_);
        // Each digest works on a copy, so the keyed context stays as the key left it and equal
        // texts get equal digests.
        EVP_MAC_CTX* ctx = EVP_MAC_CTX_dup(keyed_);
        uint8_t out[sizeof(uint64_t)] = {};
        size_t written = 0;
        const bool done = ctx && EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1 &&
                          EVP_MAC_final(ctx, out, &written, sizeof out) == 1 && written == sizeof out;
        EVP_MAC_CTX_free(ctx);
        if (!done) throw std::runtime_error("local service: an address's digest cannot be made");
        uint64_t digest = 0;
        std::memcpy(&digest, out, sizeof digest);
        return digest;
    }

private:
    EVP_MAC_CTX* keyed_ = nullptr;
    mutable std::mutex mutex_;
};

}  // namespace

uint64_t StrangersShare::addressOf(const std::string& address) {
    static const AddressDigest digest;
    // Dropping the low 4 bits leaves the 60 that Send::address can hold; a wider value would be
    // cut when stored and no longer match.
    return digest.of(address) >> 4;
}

bool StrangersShare::judge(uint64_t address, double now, size_t givers[kWindows]) const {
    // Per address holding places of the window: how many, and its oldest held send.
    struct Holding {
        uint64_t address;
        size_t places;
        size_t oldest;
    };
    std::vector<Holding> holdings;
    for (int w = 0; w < kWindows; ++w) {
        givers[w] = kNone;
        const Window& window = windows_[w];
        const uint64_t bit = uint64_t{1} << w;
        size_t sent = 0, own = 0, held = 0, ownHeld = 0;
        bool ownTook = false;
        holdings.clear();
        for (size_t i = 0; i < sends_.size(); ++i) {
            const Send& send = sends_[i];
            if (send.at + window.seconds <= now) continue;
            ++sent;
            const bool mine = send.address == address;
            own += mine;
            ownTook = ownTook || (mine && (send.tookFromMost & bit));
            // A send that gave way is left out of the places only: it has already counted towards
            // the bound and the address's own total, and a take made with it stays used up.
            if (send.gaveWay & bit) continue;
            ++held;
            ownHeld += mine;
            auto h = std::find_if(holdings.begin(), holdings.end(),
                                  [&](const Holding& other) { return other.address == send.address; });
            if (h == holdings.end()) holdings.push_back({send.address, 1, i});
            else ++h->places;
        }
        if (sent >= window.bound || own >= window.places) return false;
        if (held < window.places) continue;
        // The window's places are held: an address holding fewer than the most takes one from it,
        // once in the window.
        const Holding* most = nullptr;
        for (const Holding& h : holdings)
            if (!most || h.places > most->places ||
                (h.places == most->places && sends_[h.oldest].at < sends_[most->oldest].at))
                most = &h;
        // With 3 places, bound 6 and A holding all 3: B takes A's oldest, and is then refused a
        // second take; C takes A's next. With A, B and C at one place each, D takes from A, whose
        // place is oldest. That makes 6 sends, so the next asker fails at the bound.
        if (ownTook || !most || ownHeld >= most->places) return false;
        givers[w] = most->oldest;
    }
    return true;
}

double StrangersShare::nextAdmit(uint64_t address, double from) const {
    size_t givers[kWindows];
    if (judge(address, from, givers)) return from;
    // Nothing changes for the address but a send leaving a window: the first such moment that
    // admits it. By the last of them nothing counts any more.
    std::vector<double> leaving;
    // Each moment is the same sum judge compares, so the send is already out at that moment. Three
    // sends to one address at 0, 10 and 20, with 3 places an hour, refuse it at 30; the first
    // moment tried is 3600, when the send at 0 has left.
    for (const Send& send : sends_)
        for (const Window& window : windows_)
            if (send.at + window.seconds > from) leaving.push_back(send.at + window.seconds);
    std::sort(leaving.begin(), leaving.end());
    for (double at : leaving)
        if (judge(address, at, givers)) return at;
    return leaving.empty() ? from : leaving.back();
}

double StrangersShare::nextAdmit(const std::string& address, double from) const {
    return nextAdmit(addressOf(address), from);
}

bool StrangersShare::admit(const std::string& address, double now, double* retryAt) {
    drop(now);
    const uint64_t key = addressOf(address);
    size_t givers[kWindows];
    if (!judge(key, now, givers)) {
        if (retryAt) *retryAt = nextAdmit(key, now);
        return false;
    }
    Send send;
    send.at = now;
    send.address = key;
    for (int w = 0; w < kWindows; ++w) {
        if (givers[w] == kNone) continue;
        // The windows are marked apart, so a send can give way in the hour and still hold its
        // place in the day.
        sends_[givers[w]].gaveWay |= uint64_t{1} << w;
        send.tookFromMost |= uint64_t{1} << w;
    }
    // Admitted, the day's sends are fewer than its bound: grow towards it, never past it.
    if (sends_.size() == sends_.capacity())
        sends_.reserve(std::max(sends_.size() + 1,
                                std::min(windows_[kWindows - 1].bound, std::max<size_t>(4, 2 * sends_.size()))));
    // Appending keeps the order only while now does not go back between calls.
    sends_.push_back(send);
    return true;
}

void StrangersShare::drop(double now) {
    const double day = windows_[kWindows - 1].seconds;
    // Stopping at the first send that still counts is enough because of the order; the last window
    // must be the longest, or the other would lose sends it needs.
    sends_.erase(sends_.begin(), std::find_if(sends_.begin(), sends_.end(), [&](const Send& s) { return s.at + day > now; }));
    if (sends_.empty()) sends_.shrink_to_fit();
}

double StrangersShare::bindsUntil() const {
    return sends_.empty() ? 0 : sends_.back().at + windows_[kWindows - 1].seconds;
}

// Equal times pass as ordered. A list out of order would mislead drop and bindsUntil, which look
// from one end only.
bool StrangersShare::restore(std::vector<Send> sends) {
    const bool ordered = std::is_sorted(sends.begin(), sends.end(), [](const Send& a, const Send& b) { return a.at < b.at; });
    if (!ordered || sends.size() > windows_[kWindows - 1].bound) return false;
    sends_ = std::move(sends);
    sends_.shrink_to_fit();
    return true;
}

}  // namespace tovan::service::detail
