#include "core/net/P2PLazyListSource.h"

namespace tovan {

P2PLazyListSource::Page P2PLazyListSource::rowsPage(const std::shared_ptr<Response>& response,
                                                    const std::function<Rows()>& rows) {
    Page page;
    page.info = infoOf(response);
    if (response && response->isSuccess()) {
        page.kept = rows();
        page.shown = page.kept;
    }
    return page;
}

std::shared_ptr<ResponseInfo> P2PLazyListSource::infoOf(const std::shared_ptr<Response>& response) {
    return response ? response->responseInfo : nullptr;
}

P2PLazyListSource::Params P2PLazyListSource::paramsOf(const std::any& param) {
    if (const auto* map = std::any_cast<Params>(&param)) return *map;
    return {};
}

std::string P2PLazyListSource::textOf(const std::any& param) {
    if (const auto* text = std::any_cast<std::string>(&param)) return *text;
    return {};
}

}  // namespace tovan
