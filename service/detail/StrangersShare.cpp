/*
 * Decides whether one more send to an address fits both of its time windows, and keeps the sends
 * that decision rests on. admit lets go of what the longest window no longer counts, then asks
 * judge, which changes no state and only names the places that would give way; the marks are set
 * and the send added only when both windows agree. nextAdmit runs the same judgement at later
 * moments to find when a refusal lifts. The sends must stay ordered by time, because drop,
 * bindsUntil and the choice of an oldest place read them by position.
 */
#include "service/detail/StrangersShare.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "platform/security/SecureRandom.h"

namespace tovan::service::detail {

namespace {

// The process's key for the addresses' digests: drawn once, never kept anywhere else.
std::array<uint64_t, 2> drawAddressKey() {
    std::array<uint64_t, 2> key{};
    // Bytes of the wrong count are treated like none at all, so the copy below never reads past
    // what was drawn.
    if (auto bytes = plat::secureRandomBytes(sizeof key); bytes && bytes->size() == sizeof key) {
        std::memcpy(key.data(), bytes->data(), sizeof key);
    } else {
        std::random_device device;
        for (uint64_t& word : key) word = uint64_t{device()} << 32 | device();
    }
    return key;
}

// `by` must lie within 1 to 63: a shift by 64 is undefined.
uint64_t rotate(uint64_t x, int by) { return x << by | x >> (64 - by); }

// SipHash-2-4: a keyed digest short inputs cannot be steered into colliding without the key.
uint64_t keyedDigest(const std::array<uint64_t, 2>& key, const std::string& text) {
    uint64_t v0 = key[0] ^ 0x736f6d6570736575ull, v1 = key[1] ^ 0x646f72616e646f6dull;
    uint64_t v2 = key[0] ^ 0x6c7967656e657261ull, v3 = key[1] ^ 0x7465646279746573ull;
    auto round = [&] {
        v0 += v1, v1 = rotate(v1, 13), v1 ^= v0, v0 = rotate(v0, 32);
        v2 += v3, v3 = rotate(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotate(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotate(v1, 17), v1 ^= v2, v2 = rotate(v2, 32);
    };
    auto absorb = [&](uint64_t m) {
        v3 ^= m;
        round(), round();
        v0 ^= m;
    };
    // Text of 9 bytes gives one whole block here; its ninth byte goes into the last block together
    // with the length.
    const size_t whole = text.size() / 8 * 8;
    for (size_t at = 0; at < whole; at += 8) {
        uint64_t m = 0;
        // The cast to uint8_t keeps a char above 0x7F from being sign-extended over the other
        // bytes, and the shifts make the result independent of the machine's byte order.
        for (int i = 0; i < 8; ++i) m |= uint64_t{uint8_t(text[at + size_t(i)])} << (8 * i);
        absorb(m);
    }
    uint64_t last = uint64_t{text.size()} << 56;
    for (size_t i = whole; i < text.size(); ++i) last |= uint64_t{uint8_t(text[i])} << (8 * (i - whole));
    absorb(last);
    v2 ^= 0xff;
    round(), round(), round(), round();
    return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace

uint64_t StrangersShare::addressOf(const std::string& address) {
    // The key lives in a function static, so digests can be compared only within one run of the
    // process.
    static const std::array<uint64_t, 2> key = drawAddressKey();
    return keyedDigest(key, address) >> 4;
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
            // A send leaves the window at exactly at + seconds. nextAdmit computes the same sum,
            // so judging at that moment finds the send gone.
            if (send.at + window.seconds <= now) continue;
            ++sent;
            const bool mine = send.address == address;
            // Own sends are counted even where they gave way, so an address that lost a place
            // cannot win it back by asking again.
            own += mine;
            ownTook = ownTook || (mine && (send.tookFromMost & bit));
            if (send.gaveWay & bit) continue;
            ++held;
            ownHeld += mine;
            auto h = std::find_if(holdings.begin(), holdings.end(),
                                  [&](const Holding& other) { return other.address == send.address; });
            // The sends run oldest first, so the first one met for an address is its oldest held.
            if (h == holdings.end()) holdings.push_back({send.address, 1, i});
            else ++h->places;
        }
        // With 2 places and a bound of 4: A is sent 2, B takes A's oldest place, and B's next
        // request is refused because it took already. C finds A and B holding one each and takes
        // A's, the older. That makes 4 sends, so D is refused here.
        if (sent >= window.bound || own >= window.places) return false;
        if (held < window.places) continue;
        // The window's places are held: an address holding fewer than the most takes one from it,
        // once in the window.
        const Holding* most = nullptr;
        for (const Holding& h : holdings)
            if (!most || h.places > most->places ||
                (h.places == most->places && sends_[h.oldest].at < sends_[most->oldest].at))
                most = &h;
        // An address that already holds as many as the top holder gains nothing by taking, so it
        // is refused.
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
    for (const Send& send : sends_)
        for (const Window& window : windows_)
            if (send.at + window.seconds > from) leaving.push_back(send.at + window.seconds);
    std::sort(leaving.begin(), leaving.end());
    // Each moment is judged afresh, since one send leaving may lift the refusal of one window
    // while the other still refuses.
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
    // The giver is marked only in the window that was full; the same send may go on holding its
    // place in the other. The indices in givers stay valid because nothing is added or dropped
    // since judge.
    for (int w = 0; w < kWindows; ++w) {
        if (givers[w] == kNone) continue;
        sends_[givers[w]].gaveWay |= uint64_t{1} << w;
        send.tookFromMost |= uint64_t{1} << w;
    }
    // Admitted, the day's sends are fewer than its bound: grow towards it, never past it.
    if (sends_.size() == sends_.capacity())
        sends_.reserve(std::max(sends_.size() + 1,
                                std::min(windows_[kWindows - 1].bound, std::max<size_t>(4, 2 * sends_.size()))));
    sends_.push_back(send);
    return true;
}

void StrangersShare::drop(double now) {
    const double day = windows_[kWindows - 1].seconds;
    // Stops at the first send still counting, which is enough only because the sends are in time
    // order.
    sends_.erase(sends_.begin(), std::find_if(sends_.begin(), sends_.end(), [&](const Send& s) { return s.at + day > now; }));
    if (sends_.empty()) sends_.shrink_to_fit();
}

double StrangersShare::bindsUntil() const {
    return sends_.empty() ? 0 : sends_.back().at + windows_[kWindows - 1].seconds;
}

bool StrangersShare::restore(std::vector<Send> sends) {
    const bool ordered = std::is_sorted(sends.begin(), sends.end(), [](const Send& a, const Send& b) { return a.at < b.at; });
    // A refused list leaves the sends already held as they were.
    if (!ordered || sends.size() > windows_[kWindows - 1].bound) return false;
    sends_ = std::move(sends);
    sends_.shrink_to_fit();
    return true;
}

}  // namespace tovan::service::detail
