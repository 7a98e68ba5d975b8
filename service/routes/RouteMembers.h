#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "service/LocalService.h"

namespace tovan::service {

// What each route takes, member by member, with its shape and its largest size, and the one
// check at the door that refuses anything else before a route runs: an undeclared member, a
// member of another shape or beyond its size, a body that is not the JSON object (or form) its
// route reads, nesting deeper than declared. Members are the body's and, for a sealed member,
// its clear text as the service decrypted it (the sealed text itself may be no longer than that
// clear text sealed). Query parameters are members too. "tokenID" and "deviceID" belong to
// every JSON route: the app names its token and phone in any body. A route the table does not
// name takes no members at all (an empty body or "{}", no query).
enum class Shape {
    Id,      // letters, digits and . _ : + / = - (ids, tokens, Base64 of short values)
    Name,    // text of one line: no control characters
    Text,    // text that may hold line breaks and tabs
    Digits,  // a number as people write it: digits with blanks, dots, dashes, "+", "*" and "/"
    Amount,  // an amount or list index: a JSON number, or one line of text the route reads
    Flag,    // true/false, "Y"/"N", "1"/"0" and other short words; a JSON boolean or 0/1
    Base64,  // Base64 of bytes, line breaks allowed (pictures)
    Object,  // a JSON object of the declared members
    List,    // a JSON array, each item of the one declared member (its name unused)
};

struct MemberRule {
    std::string name;
    Shape shape = Shape::Text;
    // Bytes of a text, entries of a list or object.
    size_t largest = 0;
    std::vector<MemberRule> members;  // an object's members; a list's item
};

// How a route's body comes: a JSON object, a form (its parameters), or nothing.
enum class BodyForm { Json, Form, None };

struct RouteRule {
    BodyForm body = BodyForm::Json;
    std::vector<MemberRule> members;  // of the body
    std::vector<MemberRule> query;    // parameters of the address
};

class RouteMembers {
public:
    // The routes' declarations, their endpoint keys resolved by path.
    explicit RouteMembers(const std::function<std::string(const std::string&)>& path);

    // The largest body the route of a path takes: each declared member at its largest, as any
    // client may write it (escaped, or sealed for a sealed member), with room for blanks between
    // them. A path the table does not name takes kNoBodyBytes.
    size_t largestBody(const std::string& path) const;

    // The door's first step, before anything decodes the body: the query's parameters, the
    // body's size and form, and for a JSON route its count of values and depth, all within the
    // declaration; then the body's one JSON tree goes into `body` (null for an empty body or a
    // route that takes none). Why not, in a few words; none when it passes.
    std::optional<std::string> read(const Request& request, plat::Json& body) const;
    // The second step, once the sealed members are decrypted: every member of the tree `read`
    // gave fits its declaration.
    std::optional<std::string> fits(const Request& request, const plat::Json& body) const;
    // The declaration of a path; null when the table names none.
    const RouteRule* rule(const std::string& path) const;

    // The depth of nesting any request may reach (a scalar member is at depth 1).
    static constexpr size_t kDeepest = 6;
    // The body of a route that takes none: empty, blanks or "{}".
    static constexpr size_t kNoBodyBytes = 64;

private:
    struct Declared {
        RouteRule rule;
        size_t largestBody = kNoBodyBytes;
        size_t mostValues = 0;  // of a JSON body, its object and every value in it
        // A JSON body's members: the route's own and those every request may carry.
        std::vector<MemberRule> jsonMembers;
    };
    const Declared& declared(const std::string& path) const;
    std::map<std::string, Declared> rules_;
};

// The refusal of a request that does not fit its route: 400 with the operator's envelope.
Reply badRequest(const std::string& why, bool norwegian);

}  // namespace tovan::service
