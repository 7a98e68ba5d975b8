#include "core/net/P2PCommonLazyLoader.h"

namespace tovan {

namespace {

std::map<int64_t, P2PCommonLazyLoader::SourceMaker>& sourceMakers() {
    static std::map<int64_t, P2PCommonLazyLoader::SourceMaker> makers;
    return makers;
}

}  // namespace

void P2PCommonLazyLoader::registerListSource(int64_t type, SourceMaker maker) {
    sourceMakers()[type] = std::move(maker);
}

P2PCommonLazyLoader::P2PCommonLazyLoader(int64_t type) : type_(type) {}

std::shared_ptr<P2PCommonLazyLoader> P2PCommonLazyLoader::initWithType(int64_t type) {
    return std::make_shared<P2PCommonLazyLoader>(type);
}

P2PLazyListSource* P2PCommonLazyLoader::source() {
    if (!source_) {
        auto maker = sourceMakers().find(type_);
        if (maker == sourceMakers().end() || !maker->second) return nullptr;
        source_ = maker->second();
    }
    return source_.get();
}

template <class Model>
std::shared_ptr<Model> P2PCommonLazyLoader::modelOf() const {
    if (!source_) return nullptr;
    const std::any model = source_->model();
    const auto* typed = std::any_cast<std::shared_ptr<Model>>(&model);
    return typed ? *typed : nullptr;
}

std::shared_ptr<P2PPaymentBMO> P2PCommonLazyLoader::getPaymentBMO() const { return modelOf<P2PPaymentBMO>(); }

std::shared_ptr<P2PPaymentManager> P2PCommonLazyLoader::p2pPeopleLatestTransaction() const {
    return modelOf<P2PPaymentManager>();
}

std::shared_ptr<PeopleTransctionHistoryBMO> P2PCommonLazyLoader::transactionHistory() const {
    return modelOf<PeopleTransctionHistoryBMO>();
}

bool& P2PCommonLazyLoader::busyFlag() {
    return (type_ == 7 || type_ == 9 || type_ == 10) ? serverCallNotRequiredCheckerFlag : isLoading_;
}

bool P2PCommonLazyLoader::isDroppedAnswer(const std::optional<Extras>& extras) {
    if (!extras) return false;
    auto it = extras->find(kDropped);
    const bool* dropped = it == extras->end() ? nullptr : std::any_cast<bool>(&it->second);
    return dropped && *dropped;
}

bool P2PCommonLazyLoader::beginRequest(const CompletionHandler& completion) {
    bool& busy = busyFlag();
    if (busy) {
        // Answered, never silently ignored: a screen that started a spinner for the call ends it.
        if (completion) completion(std::nullopt, nullptr, Extras{{kDropped, true}});
        return false;
    }
    busy = true;
    return true;
}

void P2PCommonLazyLoader::endRequest() { busyFlag() = false; }

P2PLazyListSource::PageBlock P2PCommonLazyLoader::answer(CompletionHandler completion) {
    return [this, alive = std::weak_ptr<bool>(alive_), completion = std::move(completion)](P2PLazyListSource::Page page) {
        if (alive.expired()) return;
        endRequest();
        if (page.kept) dataArray_ = std::move(*page.kept);
        if (page.lastPage) serverCallNotRequiredCheckerFlag = *page.lastPage;
        if (completion) completion(std::move(page.shown), std::move(page.info), std::move(page.extras));
    };
}

void P2PCommonLazyLoader::refreshTableWithParamAndCompletionHandler(const std::any& param,
                                                                   CompletionHandler completion) {
    if (!source() || !beginRequest(completion)) return;
    source_->refresh(param, answer(std::move(completion)));
}

void P2PCommonLazyLoader::updateTableWithParamAndCompletionHandler(const std::any& param,
                                                                  CompletionHandler completion) {
    if (!source()) return;
    // The purchase list has ended: the answer comes at once, with nothing, and nothing is sent.
    if (type_ == 1 && serverCallNotRequiredCheckerFlag) {
        if (completion) completion(std::nullopt, nullptr, std::nullopt);
        return;
    }
    if (!beginRequest(completion)) return;
    source_->next(param, dataArray_, answer(std::move(completion)));
}

}  // namespace tovan
