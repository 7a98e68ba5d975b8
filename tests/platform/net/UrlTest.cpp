// Reading and resolving the addresses a web page carries.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/Url.h"

namespace {

using plat::net::formEncode;
using plat::net::parseUrl;
using plat::net::percentDecode;
using plat::net::resolveUrl;

// Scheme and host come back in lower case, and the User@ part does not show up in the host. Path,
// query and fragment come back without the separators that introduce them.
TEST(UrlTest, PartsOfAbsoluteAddressesAndWhatIsNoAddress) {
    const auto p = parseUrl("HTTPS://User@Bank.Example:8443/a/b?x=1&y=2#top");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->scheme, "https");
    EXPECT_EQ(p->host, "bank.example");
    EXPECT_EQ(p->port, 8443);
    EXPECT_EQ(p->path, "/a/b");
    EXPECT_EQ(p->query, "x=1&y=2");
    EXPECT_EQ(p->fragment, "top");
    // The address names no port, so 443 comes from its https scheme.
    EXPECT_EQ(parseUrl("https://h/")->effectivePort(), 443);
    // Lowercasing reaches the host's percent escapes as well, so the letter case of a message
    // carried there is lost; read it from the original text instead.
    EXPECT_EQ(parseUrl("js2ios://%7B%7D")->host, "%7b%7d") << "a message is read as an address too";
    // Without // after the colon there is no host, and everything up to a query or fragment is the
    // path.
    EXPECT_EQ(parseUrl("mailto:kari@example.no")->path, "kari@example.no");
    // Ports run from 1 to 65535, so 0 and 65536 both fail, as does a digit followed by a letter.
    // Spaces, control characters and raw non-ASCII bytes must arrive percent-encoded. A backslash
    // is refused because readers disagree on whether it ends the host, which would give one
    // address two different hosts.
    for (const char* bad : {"", "/relative", "1http://h/", "https://h:0/", "https://h:65536/", "https://h:8x/",
                            "https://h/a b", "https://h/\n", "https://evil.example\\@psp.tovan.no/redirect",
                            "https://h\\x/", "https://h|x/", "https://h{x}/", "https://h^/", "https://h\"/",
                            "https://h<x>/", "https://h`/", "https://h\xc3\xa6/"})
        EXPECT_FALSE(parseUrl(bad)) << bad;
}

TEST(UrlTest, WellFormedIsWhatTheUriSyntaxAllows) {
    for (const char* good : {"https://shop.example/paid", "HTTPS://Shop.Example:8443/a/b?x=1&y=a@b/c?d#top",
                             "https://user:pw@shop.example/", "https://@shop.example/", "https://shop.example:/p",
                             "https://shop%2Dx.example/", "https://192.168.0.1/", "https://999.1.1.1/",
                             "https://[::1]/", "https://[2001:db8::7]:443/", "https://[1:2:3:4:5:6:7:8]/",
                             "https://[::ffff:192.0.2.1]/", "https://[1:2:3:4:5:6:1.2.3.4]/", "https://[v1.x:y]/",
                             "https://shop.example", "shop://paid", "shop+app.v2:done", "mailto:a@b.example",
                             "https://shop.example/%C3%A6?q=%20", "https://shop.example/a;b=c/!$'()*+,"})
        EXPECT_TRUE(plat::net::isWellFormedUrl(good)) << good;
    // Bracketed addresses need exactly eight groups unless a single :: fills the gap, so seven or
    // nine fail, and so do two gaps. A group has at most four hex digits, and a dotted part stays
    // within 255 without leading zeros.
    for (const char* bad : {"", "noscheme", "1http://x", "https://shop.example/%zz", "https://shop.example/%4",
                            "https://shop%zz.example/", "https://sh%op.example/", "https://us%zzer@shop.example/",
                            "https://a@b@shop.example/", "https://shop.example@evil.example@x/",
                            "https://us[er@shop.example/", "https://sh[op].example/", "https://shop.example:8x/",
                            "https://shop.example:-1/", "https://shop.example:80:80/", "https://a:b:80/",
                            "https://[::1/", "https://[::1]x/", "https://[]/", "https://[:::1]/", "https://[1::2::3]/",
                            "https://[1:2:3:4:5:6:7:8:9]/", "https://[1:2:3:4:5:6:7]/", "https://[12345::1]/",
                            "https://[::1.2.3.256]/", "https://[::01.2.3.4]/", "https://[::1%25eth0]/",
                            "https://[g::1]/", "https://[v.x]/", "https://[vg.x]/", "https://[127.0.0.1]/",
                            "https://shop.example/a b", "https://shop.example\\@evil.example/",
                            "https://shop.example/\xc3\xa6", "https://shop.example/a#b#c", "https://shop.example/<x>",
                            "https://shop.example/a|b", "https://shop.example/?q={x}"})
        EXPECT_FALSE(plat::net::isWellFormedUrl(bad)) << bad;
}

// Escapes of ordinary characters are decoded before dot segments are removed, so %2e%2E climbs a
// level just as .. does.
TEST(UrlTest, PathsCompareAsTheyResolve) {
    // An escaped slash stays escaped, with its hex digits in upper case, because decoding it would
    // add a segment. Climbing past the root stops at the root, and a final .. leaves a trailing
    // slash.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "/"},
        {"/paid", "/paid"},
        {"/paid/../account", "/account"},
        {"/paid/./done/..", "/paid/"},
        {"/paid/%2e%2E/account", "/account"},
        {"/%70aid/%7e%2f", "/paid/~%2F"},
        {"/a/b/c/./../../g", "/a/g"},
        {"/../../x", "/x"},
    };
    for (const auto& [path, normal] : cases) EXPECT_EQ(plat::net::normalizedPath(path), normal) << path;
}

TEST(UrlTest, ReferencesResolveAgainstThePage) {
    // A relative path replaces the last segment, card. The base's query survives for an empty or
    // fragment-only reference, and its own fragment x is dropped in both.
    const std::string base = "https://h:8443/p2pMobileWebService/pages/card?pspTransactionId=1#x";
    // For ../other, card is dropped first and then pages. References with their own scheme come
    // back untouched, even with capitals in it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"card/submit", "https://h:8443/p2pMobileWebService/pages/card/submit"},
        {"../other", "https://h:8443/p2pMobileWebService/other"},
        {"../../../../up", "https://h:8443/up"},
        {"/root?q=1", "https://h:8443/root?q=1"},
        {"?q=2", "https://h:8443/p2pMobileWebService/pages/card?q=2"},
        {"#frag", "https://h:8443/p2pMobileWebService/pages/card?pspTransactionId=1#frag"},
        {"", "https://h:8443/p2pMobileWebService/pages/card?pspTransactionId=1"},
        {"//other.example/x", "https://other.example/x"},
        {"./a/./b/", "https://h:8443/p2pMobileWebService/pages/a/b/"},
        {"js2ios://%7B%7D", "js2ios://%7B%7D"},
        {"HTTPS://Elsewhere/", "HTTPS://Elsewhere/"},
    };
    for (const auto& [reference, resolved] : cases) EXPECT_EQ(resolveUrl(base, reference), resolved) << reference;
    EXPECT_EQ(resolveUrl("about:blank", "x"), "") << "a base without a host resolves nothing relative";
}

TEST(UrlTest, PercentDecodingRefusesBrokenEscapesAndBrokenText) {
    EXPECT_EQ(percentDecode("%7B%22a%22%7D"), "{\"a\"}");
    EXPECT_EQ(percentDecode("%C3%B8+x"), "ø+x");
    // A plus becomes a space just when the second argument asks for form decoding.
    EXPECT_EQ(percentDecode("%C3%B8+x", true), "ø x");
    // The last two are complete escapes, yet their bytes are not UTF-8: FF never occurs in it, and
    // C3 needs a second byte.
    for (const char* bad : {"%", "%4", "%G0", "a%zz", "%FF", "%C3"}) EXPECT_FALSE(percentDecode(bad)) << bad;
    // A name with an empty value still keeps its equals sign.
    EXPECT_EQ(formEncode({{"card Number", "4571 0000/ø"}, {"e", ""}}), "card+Number=4571+0000%2F%C3%B8&e=");
}

}  // namespace
