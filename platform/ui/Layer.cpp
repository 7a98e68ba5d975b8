#include "platform/ui/Layer.h"

#include <algorithm>

#include "platform/base/RunLoop.h"

namespace plat::ui {

double Animation::totalDuration() const {
    if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
    const double repeats = repeatCount > 0 ? repeatCount : 1;
    return beginTimeOffset + duration * repeats * (autoreverses ? 2 : 1);
}

struct Layer::State {
    struct Entry {
        std::string key;
        Animation animation;
        uint64_t serial = 0;
        uint64_t task = 0;
        bool finished = false;
    };
    std::vector<Entry> entries;
    uint64_t nextSerial = 1;

    std::vector<Entry>::iterator find(const std::string& key) {
        return std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
    }
};

Layer::Layer() : state_(std::make_shared<State>()) {}

Layer::~Layer() {
    for (auto& e : state_->entries)
        if (e.task) RunLoop::main().cancel(e.task);
}

std::string Layer::addAnimationForKey(Animation animation, const std::string& key) {
    std::string k = key.empty() ? "animation-" + std::to_string(state_->nextSerial) : key;
    removeAnimationForKey(k);
    State::Entry entry;
    entry.key = k;
    entry.serial = state_->nextSerial++;
    const double total = animation.totalDuration();
    entry.animation = std::move(animation);
    if (!std::isinf(total)) {
        std::weak_ptr<State> weak = state_;
        const uint64_t serial = entry.serial;
        entry.task = RunLoop::main().postAfter(total, [weak, k, serial] {
            auto state = weak.lock();
            if (!state) return;
            auto it = state->find(k);
            if (it == state->entries.end() || it->serial != serial) return;
            it->task = 0;
            auto completion = it->animation.completion;
            if (it->animation.removedOnCompletion)
                state->entries.erase(it);
            else
                it->finished = true;
            if (completion) completion(true);
        });
    }
    state_->entries.push_back(std::move(entry));
    return k;
}

void Layer::removeAnimationForKey(const std::string& key) {
    auto it = state_->find(key);
    if (it == state_->entries.end()) return;
    if (it->task) RunLoop::main().cancel(it->task);
    auto completion = it->finished ? nullptr : it->animation.completion;
    state_->entries.erase(it);
    if (completion) completion(false);
}

void Layer::removeAllAnimations() {
    for (const auto& key : animationKeys()) removeAnimationForKey(key);
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& e : state_->entries) keys.push_back(e.key);
    return keys;
}

const Animation* Layer::animationForKey(const std::string& key) const {
    auto it = state_->find(key);
    return it == state_->entries.end() ? nullptr : &it->animation;
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    if (!layer || layer->contains(this)) return;
    std::erase(sublayers_, layer);
    sublayers_.push_back(std::move(layer));
}

bool Layer::contains(const Layer* layer) const {
    if (layer == this) return true;
    return std::any_of(sublayers_.begin(), sublayers_.end(),
                       [layer](const std::shared_ptr<Layer>& sub) { return sub->contains(layer); });
}

}  // namespace plat::ui
