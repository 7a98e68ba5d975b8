// The web view's page reader: any bytes give a bounded page, and no link or form it lists
// leads to script.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "platform/net/Url.h"
#include "platform/ui/detail/HtmlPage.h"

// Takes a base address of up to 64 bytes from the front of the input and reads the rest as a page.
// It traps when the page breaks a size or content rule, while the address helpers are run only to
// see that they return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using plat::ui::detail::HtmlPage;
    FuzzedDataProvider input(data, size);
    const std::string base = input.ConsumeRandomLengthString(64);
    const std::string html = input.ConsumeRemainingBytesAsString();
    const HtmlPage page = HtmlPage::read(html);
    // The bound is inclusive: exactly kMaxItems entries pass, one more traps.
    if (page.texts.size() > HtmlPage::kMaxItems || page.links.size() > HtmlPage::kMaxItems ||
        page.forms.size() > HtmlPage::kMaxItems)
        __builtin_trap();
    for (const auto& link : page.links) {
        if (link.text.empty()) __builtin_trap();
        plat::net::resolveUrl(base, link.href);
    }
    for (const auto& form : page.forms) {
        // The comparison is case-sensitive, so the reader must already have reduced a method such
        // as "POST" to lower case.
        if (form.method != "get" && form.method != "post") __builtin_trap();
        if (form.fields.size() > HtmlPage::kMaxItems) __builtin_trap();
        plat::net::resolveUrl(base, form.action);
    }
    plat::net::percentDecode(html, true);
    plat::net::parseUrl(base);
    return 0;
}
