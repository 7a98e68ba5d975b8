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
// The sends are kept for a day, oldest first: at most 2 P of the day's window. Not thread-safe:
// its owner's lock guards it.
class StrangersShare {
public:
    struct Window {
        double seconds;
        size_t places;
        size_t bound;
    };
    struct Send {
        double at = 0;
        std::string address;
        // Per window (bit 0 the hour's, bit 1 the day's): gave way there, and took its place
        // there from the address holding the most.
        uint8_t gaveWay = 0;
        uint8_t tookFromMost = 0;
    };

    StrangersShare(Window hour, Window day) : windows_{hour, day} {}

    // Whether the address may be sent one now; when it may, the send is counted and the address
    // holding the most of a full window gives way there. When it may not, `retryAt` is the
    // earliest time at which what refused it lifts (a send leaving its window).
    bool admit(const std::string& address, double now, double* retryAt = nullptr);
    // Lets go of the sends past the day's window.
    void drop(double now);
    // When the last send stops counting (a day after it); 0 when none is kept.
    double bindsUntil() const;
    bool empty() const { return sends_.empty(); }
    size_t bytes() const;

    const std::vector<Send>& sends() const { return sends_; }
    // Sends as read back from the store; false (nothing kept) when they are not oldest first or
    // more than the day's bound.
    bool restore(std::vector<Send> sends);

private:
    static constexpr int kWindows = 2;
    Window windows_[kWindows];
    std::vector<Send> sends_;
};

}  // namespace tovan::service::detail
