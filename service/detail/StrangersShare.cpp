#include "service/detail/StrangersShare.h"

#include <algorithm>
#include <map>

namespace tovan::service::detail {

bool StrangersShare::admit(const std::string& address, double now, double* retryAt) {
    drop(now);
    Send* givers[kWindows] = {};
    bool refused = false;
    double refusedUntil = 0;
    for (int w = 0; w < kWindows; ++w) {
        const Window& window = windows_[w];
        const uint8_t bit = uint8_t(1u << w);
        const Send *oldest = nullptr, *ownOldest = nullptr, *oldestHeld = nullptr;
        size_t sent = 0, own = 0, held = 0, ownHeld = 0;
        bool ownTook = false;
        // Per address: the places it holds and its oldest held send.
        struct Holding {
            size_t places = 0;
            Send* oldest = nullptr;
        };
        std::map<std::string, Holding> holdings;
        for (Send& send : sends_) {
            if (send.at <= now - window.seconds) continue;
            if (!oldest) oldest = &send;
            ++sent;
            const bool mine = send.address == address;
            if (mine && !ownOldest) ownOldest = &send;
            own += mine;
            ownTook = ownTook || (mine && (send.tookFromMost & bit));
            if (send.gaveWay & bit) continue;
            if (!oldestHeld) oldestHeld = &send;
            ++held;
            ownHeld += mine;
            Holding& h = holdings[send.address];
            if (h.places++ == 0) h.oldest = &send;
        }
        // What refuses lifts once the send it waits on leaves the window: the oldest of all at
        // the bound, the address's own oldest at its figure, else the oldest holding a place.
        const Send* waitsOn = nullptr;
        if (sent >= window.bound) waitsOn = oldest;
        else if (own >= window.places) waitsOn = ownOldest;
        else if (held >= window.places) {
            const Holding* most = nullptr;
            for (const auto& [holder, h] : holdings)
                if (!most || h.places > most->places || (h.places == most->places && h.oldest->at < most->oldest->at))
                    most = &h;
            if (ownTook || !most || ownHeld >= most->places) waitsOn = oldestHeld;
            else givers[w] = most->oldest;
        }
        if (!waitsOn) continue;
        refusedUntil = refused ? std::max(refusedUntil, waitsOn->at + window.seconds) : waitsOn->at + window.seconds;
        refused = true;
    }
    if (refused) {
        if (retryAt) *retryAt = refusedUntil;
        return false;
    }
    Send send{now, address, 0, 0};
    for (int w = 0; w < kWindows; ++w) {
        if (!givers[w]) continue;
        givers[w]->gaveWay |= uint8_t(1u << w);
        send.tookFromMost |= uint8_t(1u << w);
    }
    sends_.push_back(std::move(send));
    return true;
}

void StrangersShare::drop(double now) {
    const double since = now - windows_[kWindows - 1].seconds;
    sends_.erase(sends_.begin(), std::find_if(sends_.begin(), sends_.end(), [&](const Send& s) { return s.at > since; }));
}

double StrangersShare::bindsUntil() const {
    return sends_.empty() ? 0 : sends_.back().at + windows_[kWindows - 1].seconds;
}

size_t StrangersShare::bytes() const {
    size_t total = sends_.capacity() * sizeof(Send);
    for (const Send& s : sends_) total += s.address.capacity() > 15 ? s.address.capacity() + 1 : 0;
    return total;
}

bool StrangersShare::restore(std::vector<Send> sends) {
    const bool ordered = std::is_sorted(sends.begin(), sends.end(), [](const Send& a, const Send& b) { return a.at < b.at; });
    if (!ordered || sends.size() > windows_[kWindows - 1].bound) return false;
    sends_ = std::move(sends);
    return true;
}

}  // namespace tovan::service::detail
