#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"

namespace tovan {

// The model behind one list type of the paging loader (P2PCommonLazyLoader). The models live
// in later subsystems (people, merchants, purchases); each registers a maker for its list types
// at start-up, and the loader makes the source on its first load and keeps it for its life.
// A source answers each call exactly once, on the main thread.
class P2PLazyListSource {
public:
    using Rows = std::vector<plat::Json>;
    using Extras = std::map<std::string, std::any>;
    using Params = std::map<std::string, std::any>;

    // What one answer does to the loader and to the screen.
    struct Page {
        std::optional<Rows> shown;           // rows for the screen; nothing on failure
        std::optional<Rows> kept;            // the loader's rows become these when given
        std::shared_ptr<ResponseInfo> info;  // the answer's status
        std::optional<Extras> extras;
        std::optional<bool> lastPage;        // the list ended (or not) with this page, when known
    };
    using PageBlock = std::function<void(Page)>;

    virtual ~P2PLazyListSource() = default;

    // The first page.
    virtual void refresh(const std::any& param, PageBlock done) = 0;
    // The page after the rows the loader holds.
    virtual void next(const std::any& param, const Rows& held, PageBlock done) = 0;
    // The model, as std::shared_ptr of its own class.
    virtual std::any model() const = 0;

    // The common answer: on success the rows of the model, shown and kept, with the status;
    // otherwise the status alone.
    static Page rowsPage(const std::shared_ptr<Response>& response, const std::function<Rows()>& rows);
    static std::shared_ptr<ResponseInfo> infoOf(const std::shared_ptr<Response>& response);
    // The parameter as the screens pass it: a Params map, or a text (types 2).
    static Params paramsOf(const std::any& param);
    static std::string textOf(const std::any& param);
};

}  // namespace tovan
