#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovan::service::detail {

// What one number's strangers (the phones that are neither her registered phone nor one that
// proved the number) were sent of one kind (SMS codes, BankID pages), shared by the client
// address that asked, as the front shares its places. Two windows count: the hour and the day,
// each with its places and a hard bound. For a window of P places and bound 2 P:
// - an address is sent at most P in the window, whatever the others do;
// - while fewer than P sends of the window hold places, a send takes a free one;
// - once P hold places, an address holding fewer places than the address holding the most
//   takes one, at most once in the window, and the address holding the most (of those, the one
//   whose oldest place is oldest) gives way: its oldest place stops counting for it. What it
//   was sent stays valid: a code or page that gave way goes on answering, so that her own phone,
//   should it be the one holding the most, keeps the code it is about to type; the strangers'
//   wrong answers are counted apart, per number, whoever holds the places;
// - past 2 P sends in the window nobody of the strangers is sent one.
// So one address alone gets at most P a window, and all addresses together at most 2 P. At any
// moment the window's sends are those holding places (at most P) and those that gave way, each
// to a later take of the window by an address taking at most once in it: with m addresses
// taking that way, at most P + m. An address that holds no place and took none in the window
// (a phone of hers from an address of its own) is refused only at the bound, so only when the
// other addresses number P or more in the window.
// The sends are kept for a day, oldest first: at most 2 P of the day's window, 16 bytes each
// (the address as a keyed digest, never its text). A send leaves its window once the window's
// length has passed since it: at `at + seconds` it no longer counts. Not thread-safe: its
// owner's lock guards it.
class StrangersShare {
public:
    struct Window {
        double seconds;
        size_t places;
        size_t bound;
    };
    // A client address as the share keeps it: 60 bits of a digest of its text under a key drawn
    // for this process, so that no client can pick an address that counts as another's.
    static uint64_t addressOf(const std::string& address);
    struct Send {
        double at = 0;
        uint64_t address : 60 = 0;
        // Per window (bit 0 the hour's, bit 1 the day's): gave way there, and took its place
        // there from the address holding the most.
        uint64_t gaveWay : 2 = 0;
        uint64_t tookFromMost : 2 = 0;
    };

    StrangersShare(Window hour, Window day) : windows_{hour, day} {}

    // Whether the address may be sent one now; when it may, the send is counted and the address
    // holding the most of a full window gives way there. When it may not, `retryAt` is the
    // earliest time at which it would be sent one, should nobody else be sent one meanwhile.
    bool admit(const std::string& address, double now, double* retryAt = nullptr);
    // The earliest time from `from` on at which the address would be sent one, should nobody
    // be sent one meanwhile.
    double nextAdmit(const std::string& address, double from) const;
    // Lets go of the sends past the day's window.
    void drop(double now);
    // When the last send stops counting (a day after it); 0 when none is kept.
    double bindsUntil() const;
    bool empty() const { return sends_.empty(); }
    size_t bytes() const { return sends_.capacity() * sizeof(Send); }

    const std::vector<Send>& sends() const { return sends_; }
    // Sends as read back from the store; false (nothing kept) when they are not oldest first or
    // more than the day's bound.
    bool restore(std::vector<Send> sends);

private:
    static constexpr int kWindows = 2;
    static constexpr size_t kNone = SIZE_MAX;
    // Whether the address may be sent one at `now` (the sends before it being all there are),
    // and, when it may, the send that gives way in each window (kNone where none does).
    bool judge(uint64_t address, double now, size_t givers[kWindows]) const;
    double nextAdmit(uint64_t address, double from) const;

    Window windows_[kWindows];
    std::vector<Send> sends_;
};

static_assert(sizeof(StrangersShare::Send) == 16);

}  // namespace tovan::service::detail
