#include "platform/devices/AudioServices.h"

#include "platform/base/ProcessState.h"

namespace plat::devices {

namespace {
ProcessLocal<std::vector<SystemSoundID>> gPlayed;
}  // namespace

void AudioServices::playSystemSound(SystemSoundID sound) {
    std::lock_guard lock(gPlayed.mutex());
    gPlayed.get().push_back(sound);
}

std::vector<SystemSoundID> AudioServices::playedSystemSounds() {
    std::lock_guard lock(gPlayed.mutex());
    return gPlayed.get();
}

}  // namespace plat::devices
