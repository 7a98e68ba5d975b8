#include "service/front/SessionTickets.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "service/front/Certificate.h"
#include "service/front/HelloRecord.h"
#include "tests/support/ClientHello.h"

namespace tovan::service::detail {
namespace {

// A server context with tickets of its own, on a clock the test moves, whose handshakes are run on
// memory buffers.
class TicketIssuer {
public:
    static constexpr int64_t kLifetime = 600;

    TicketIssuer() : tickets_(kLifetime, [this] { return clock; }) {
        static const KeyPtr key = generateKey(LocalService::KeyType::EcP256);
        static const CertPtr cert = makeCertificate(key.get());
        server_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(server_, cert.get());
        SSL_CTX_use_PrivateKey(server_, key.get());
        tickets_.install(server_);
    }
    ~TicketIssuer() { SSL_CTX_free(server_); }
    TicketIssuer(const TicketIssuer&) = delete;
    TicketIssuer& operator=(const TicketIssuer&) = delete;

    // A handshake of a client of that TLS version, resuming `session` when given; the session the
    // client holds after it (the service's ticket read), and whether it resumed.
    std::pair<SSL_SESSION*, bool> handshake(int version, SSL_SESSION* session = nullptr) {
        SSL_CTX* clientContext = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_max_proto_version(clientContext, version);
        SSL* client = SSL_new(clientContext);
        SSL* server = SSL_new(server_);
        BIO *toServer = nullptr, *toClient = nullptr;
        BIO_new_bio_pair(&toServer, 0, &toClient, 0);
        SSL_set_bio(client, toServer, toServer);
        SSL_set_bio(server, toClient, toClient);
        if (session) SSL_set_session(client, session);
        SSL_set_connect_state(client);
        SSL_set_accept_state(server);
        char byte = 0;
        for (int turn = 0; turn < 20 && (!SSL_is_init_finished(client) || !SSL_is_init_finished(server)); ++turn) {
            SSL_do_handshake(client);
            SSL_do_handshake(server);
        }
        // The service's ticket comes after the handshake, before its first byte.
        SSL_write(server, "x", 1);
        SSL_read(client, &byte, 1);
        const bool resumed = SSL_session_reused(client) == 1;
        // A copy, as a client keeps it: the connection's own is spoilt for resuming when the
        // connection ends without its close_notify.
        SSL_SESSION* own = SSL_get1_session(client);
        SSL_SESSION* held = own ? SSL_SESSION_dup(own) : nullptr;
        SSL_SESSION_free(own);
        SSL_free(client);
        SSL_free(server);
        SSL_CTX_free(clientContext);
        ERR_clear_error();
        return {held, resumed};
    }

    SessionTickets& tickets() { return tickets_; }
    int64_t clock = static_cast<int64_t>(std::time(nullptr));

private:
    SessionTickets tickets_;
    SSL_CTX* server_ = nullptr;
};

// The first record a client of that version sends to resume the session.
std::string resumingHello(int version, SSL_SESSION* session) {
    return test::anOpenSslClientHello([&](SSL* ssl) {
        SSL_set_max_proto_version(ssl, version);
        SSL_set_session(ssl, session);
    });
}

std::string_view ticketIn(const std::string& hello) {
    return helloTicket(reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
}

// Whether the ticket earns the credit now, held for the call only and then given back, as by a
// connection that goes before its handshake is done.
bool earns(SessionTickets& tickets, std::string_view ticket) {
    SessionTickets::Hold held;
    return tickets.credit(ticket, held);
}

// Whether the hello earns the credit, its connection's handshake then resuming (which spends it).
bool resumesCredited(SessionTickets& tickets, const std::string& hello) {
    SessionTickets::Hold held;
    const bool credited = tickets.credit(ticketIn(hello), held);
    held.end(true);
    return credited;
}

// A ClientHello's record taken apart into what comes before its extensions and the extensions,
// and put together again with every length set.
struct HelloParts {
    std::string before;  // from the client's version to the compression methods
    std::vector<std::pair<uint16_t, std::string>> extensions;

    explicit HelloParts(const std::string& record) {
        size_t at = 9 + 2 + 32;
        const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(record[i]); };
        at += 1 + byteAt(at);
        at += 2 + (size_t{byteAt(at)} << 8 | byteAt(at + 1));
        at += 1 + byteAt(at);
        before = record.substr(9, at - 9);
        at += 2;
        while (at + 4 <= record.size()) {
            const auto type = static_cast<uint16_t>(byteAt(at) << 8 | byteAt(at + 1));
            const size_t bytes = size_t{byteAt(at + 2)} << 8 | byteAt(at + 3);
            extensions.emplace_back(type, record.substr(at + 4, bytes));
            at += 4 + bytes;
        }
    }
    std::string record() const {
        const auto two = [](size_t n) { return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xff)}; };
        std::string all;
        for (const auto& [type, body] : extensions) all += two(type) + two(body.size()) + body;
        const std::string hello = before + two(all.size()) + all;
        return std::string("\x16\x03\x01", 3) + two(hello.size() + 4) + '\x01' + '\0' + two(hello.size()) + hello;
    }
    std::string* body(uint16_t type) {
        for (auto& [t, b] : extensions)
            if (t == type) return &b;
        return nullptr;
    }
    void remove(uint16_t type) {
        std::erase_if(extensions, [&](const auto& e) { return e.first == type; });
    }
};

constexpr uint16_t kSessionTicketType = 35, kPreSharedKeyType = 41, kPskModesType = 45;

// What the front counts a hello for, of the tickets given.
size_t worthOf(SessionTickets& tickets, const std::string& hello, SessionTickets::Hold& held) {
    return helloWorth(reinterpret_cast<const uint8_t*>(hello.data()), hello.size(), tickets, held);
}
size_t worthOf(SessionTickets& tickets, const std::string& hello) {
    SessionTickets::Hold held;
    return worthOf(tickets, hello, held);
}

// A record's size as a client pads its hello: a handshake message of 256 to 511 bytes to 512.
size_t paddedAsSent(size_t record) {
    const size_t message = record - 5;
    return message >= 256 && message < 512 ? 5 + 512 : record;
}

// What a hello whose ticket earns nothing is charged, by the test's own parts: the record put
// together again without its pre_shared_key extension and its session ticket extension's content,
// padded as its client would send it without a session.
size_t chargedWithoutTicket(const std::string& hello) {
    HelloParts parts(hello);
    parts.remove(kPreSharedKeyType);
    if (std::string* ticket = parts.body(kSessionTicketType)) ticket->clear();
    return paddedAsSent(parts.record().size());
}

// Her fresh hello (TLS 1.3, no session) as her client pads it: a replayed resuming hello of the
// same client counts no more than it (the same hello with the ticket's bytes added).
size_t herFreshHelloBytes() { return paddedAsSent(test::anOpenSslClientHello().size()); }

// A ticket the service issued earns the credit once, on TLS 1.3 and on 1.2 alike: the first hello
// that offers it holds it, and its resumption spends it; the same hello again (a copy of it,
// replayed) while it is held or after resumes but earns nothing. What is remembered is a bit a
// ticket issued.
TEST(SessionTicketsTest, ATicketEarnsItsCreditOnceWhateverItsVersion) {
    TicketIssuer issuer;
    for (const int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
        auto [session, resumed] = issuer.handshake(version);
        ASSERT_NE(session, nullptr);
        const std::string hello = resumingHello(version, session);
        ASSERT_FALSE(ticketIn(hello).empty()) << version;
        SessionTickets::Hold held;
        EXPECT_EQ(worthOf(issuer.tickets(), hello, held), SessionTickets::kCreditBytes) << version;
        // A copy replayed counts as its bytes without the copied ticket's: no more than her fresh
        // hello, while the first holds the credit and once its resumption spent it.
        for (int replay = 0; replay < 4; ++replay) {
            if (replay == 2) held.end(true);
            EXPECT_EQ(worthOf(issuer.tickets(), hello), chargedWithoutTicket(hello)) << version;
            EXPECT_LE(chargedWithoutTicket(hello), herFreshHelloBytes()) << version;
        }
        // The copy still resumes, signing nothing.
        auto [again, resumedAgain] = issuer.handshake(version, session);
        EXPECT_TRUE(resumedAgain) << version;
        SSL_SESSION_free(again);
        SSL_SESSION_free(session);
    }
    EXPECT_EQ(issuer.tickets().rememberedBytes(), 8u);  // four tickets issued, of one key
}

// Tickets that earn nothing, each on a hello whose ticket the service issued and that has earned
// nothing yet: forged (its sealed session, its IV or its HMAC changed), cut short, of another
// service's keys (or of this one's before a restart), of a session that has ended; and hellos TLS
// refuses or resumes nothing by: binders missing or too few, the pre-shared key not the last
// extension, no key exchange modes. After them the hello as it came earns its credit.
TEST(SessionTicketsTest, ForgedShortForeignExpiredAndRefusedTicketsEarnNothing) {
    TicketIssuer issuer;
    auto [session, resumed] = issuer.handshake(TLS1_3_VERSION);
    ASSERT_NE(session, nullptr);
    const std::string hello = resumingHello(TLS1_3_VERSION, session);
    const std::string ticket(ticketIn(hello));
    ASSERT_GT(ticket.size(), 80u);
    const auto changed = [&](size_t at) {
        std::string t = ticket;
        t[at] = static_cast<char>(t[at] ^ 1);
        return t;
    };
    const struct {
        const char* what;
        std::string ticket;
    } tickets[] = {
        {"its key's name changed", changed(0)},
        {"its IV (serial and end) changed", changed(20)},
        {"its sealed session changed", changed(40)},
        {"its HMAC changed", changed(ticket.size() - 1)},
        {"cut short by a byte", ticket.substr(0, ticket.size() - 1)},
        {"its HMAC cut off", ticket.substr(0, ticket.size() - 32)},
        {"only its name and IV", ticket.substr(0, 32)},
        {"nothing", std::string()},
    };
    HelloParts parts(hello);
    ASSERT_NE(parts.body(kPreSharedKeyType), nullptr);
    ASSERT_EQ(parts.record(), hello);
    const std::string psk = *parts.body(kPreSharedKeyType);
    const size_t identities = size_t{static_cast<uint8_t>(psk[0])} << 8 | static_cast<uint8_t>(psk[1]);
    // Each hello offering one of them counts as her hello's bytes without its pre-shared key,
    // whatever the ticket's length: a copied ticket's bytes earn nothing.
    const auto offering = [&](const std::string& t) {
        HelloParts with = parts;
        const auto two = [](size_t n) { return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xff)}; };
        const std::string identity = two(t.size()) + t + psk.substr(4 + ticket.size(), 4);
        *with.body(kPreSharedKeyType) = two(identity.size()) + identity + psk.substr(2 + identities);
        return with.record();
    };
    const size_t charged = chargedWithoutTicket(hello);
    EXPECT_LE(charged, herFreshHelloBytes());
    for (const auto& t : tickets) {
        EXPECT_FALSE(earns(issuer.tickets(), t.ticket)) << t.what;
        EXPECT_EQ(worthOf(issuer.tickets(), offering(t.ticket)), charged) << t.what;
    }

    // Another service's keys, or this one's before a restart, opened none of its tickets.
    TicketIssuer restarted;
    EXPECT_FALSE(earns(restarted.tickets(), ticket));
    EXPECT_EQ(worthOf(restarted.tickets(), hello), charged);
    std::vector<std::pair<const char*, std::string>> refused;
    {
        HelloParts noBinders = parts;
        *noBinders.body(kPreSharedKeyType) = psk.substr(0, 2 + identities);
        refused.emplace_back("binders missing", noBinders.record());
    }
    {
        // Two identities, one binder.
        HelloParts fewer = parts;
        const std::string identity = psk.substr(2, identities);
        const std::string both = identity + identity;
        *fewer.body(kPreSharedKeyType) =
            std::string{static_cast<char>(both.size() >> 8), static_cast<char>(both.size() & 0xff)} + both + psk.substr(2 + identities);
        refused.emplace_back("fewer binders than identities", fewer.record());
    }
    {
        HelloParts notLast = parts;
        std::swap(notLast.extensions.back(), notLast.extensions.front());
        refused.emplace_back("the pre-shared key not the last extension", notLast.record());
    }
    {
        HelloParts noModes = parts;
        noModes.remove(kPskModesType);
        refused.emplace_back("no key exchange modes", noModes.record());
    }
    // Each counts as its bytes without its pre-shared key: the extension is there, TLS refuses it.
    for (const auto& [what, record] : refused) {
        EXPECT_TRUE(ticketIn(record).empty()) << what;
        EXPECT_FALSE(earns(issuer.tickets(), ticketIn(record))) << what;
        EXPECT_EQ(worthOf(issuer.tickets(), record), chargedWithoutTicket(record)) << what;
        EXPECT_LE(chargedWithoutTicket(record), charged) << what;
    }

    // A ticket of a session that has ended earns nothing however fresh it is to the service.
    TicketIssuer later;
    auto [ending, resumedLater] = later.handshake(TLS1_3_VERSION);
    const std::string endingHello = resumingHello(TLS1_3_VERSION, ending);
    later.clock += TicketIssuer::kLifetime;
    EXPECT_FALSE(later.tickets().issuedAndAlive(ticketIn(endingHello)));
    EXPECT_EQ(worthOf(later.tickets(), endingHello), chargedWithoutTicket(endingHello));
    SSL_SESSION_free(ending);

    // The ticket itself was never spent by any of those.
    EXPECT_TRUE(earns(issuer.tickets(), ticketIn(hello)));
    SSL_SESSION_free(session);
}

// A ticket's credit is held by the one connection whose hello earned it, from its hello until its
// handshake is done: a hello offering it meanwhile earns nothing; the connection going first gives
// it back (the next hello earns it), a full handshake too; a resumption spends it for good. Each
// hold is let go once, however it is moved and ended, and what is held is 8 bytes a connection.
TEST(SessionTicketsTest, ACreditIsHeldUntilItsHandshakeIsDoneAndGivenBackWhenItsConnectionGoes) {
    TicketIssuer issuer;
    SessionTickets& tickets = issuer.tickets();
    auto [session, resumed] = issuer.handshake(TLS1_3_VERSION);
    ASSERT_NE(session, nullptr);
    const std::string hello = resumingHello(TLS1_3_VERSION, session);
    const size_t charged = chargedWithoutTicket(hello), bits = tickets.rememberedBytes();

    auto first = std::make_unique<SessionTickets::Hold>();
    EXPECT_EQ(worthOf(tickets, hello, *first), SessionTickets::kCreditBytes);
    EXPECT_EQ(tickets.creditsHeld(), 1u);
    EXPECT_EQ(tickets.rememberedBytes(), bits + 8);
    SessionTickets::Hold second;
    EXPECT_EQ(worthOf(tickets, hello, second), charged);
    EXPECT_FALSE(second);
    // Its connection goes before its handshake is done (its hold with it): given back.
    first.reset();
    EXPECT_EQ(tickets.creditsHeld(), 0u);
    SessionTickets::Hold third;
    EXPECT_EQ(worthOf(tickets, hello, third), SessionTickets::kCreditBytes);
    // Moved, it is still one hold: the one moved from ends nothing, the copy offered meanwhile
    // earns nothing.
    SessionTickets::Hold moved = std::move(third);
    third.end(true);
    EXPECT_EQ(worthOf(tickets, hello), charged);
    // A full handshake gives it back.
    moved.end(false);
    moved.end(true);
    SessionTickets::Hold fourth;
    EXPECT_EQ(worthOf(tickets, hello, fourth), SessionTickets::kCreditBytes);
    // A hello earning again on the same connection lets its own hold go first, and holds it again.
    EXPECT_EQ(worthOf(tickets, hello, fourth), SessionTickets::kCreditBytes);
    EXPECT_EQ(tickets.creditsHeld(), 1u);
    // Its resumption spends it: no hello earns it again, nor is anything held.
    fourth.end(true);
    EXPECT_EQ(tickets.creditsHeld(), 0u);
    EXPECT_EQ(worthOf(tickets, hello), charged);
    EXPECT_FALSE(earns(tickets, ticketIn(hello)));
    EXPECT_EQ(tickets.rememberedBytes(), bits);
    SSL_SESSION_free(session);
}

// The keys are renewed every session lifetime, the previous one kept for one more: a ticket
// issued just before a renewal still resumes (and is renewed) and earns its credit once after it;
// one issued a lifetime before that earns nothing, its session ended and its key forgotten.
TEST(SessionTicketsTest, KeysAreRenewedEachLifetimeAndThePreviousStillServesItsTickets) {
    TicketIssuer issuer;
    auto [first, resumed] = issuer.handshake(TLS1_3_VERSION);
    const std::string firstHello = resumingHello(TLS1_3_VERSION, first);
    issuer.clock += TicketIssuer::kLifetime - 5;
    auto [beforeRenewal, resumedBefore] = issuer.handshake(TLS1_3_VERSION);
    const std::string beforeHello = resumingHello(TLS1_3_VERSION, beforeRenewal);
    issuer.clock += 10;
    auto [afterRenewal, resumedAfter] = issuer.handshake(TLS1_3_VERSION);
    const std::string afterHello = resumingHello(TLS1_3_VERSION, afterRenewal);
    // Another key's name.
    EXPECT_NE(ticketIn(afterHello).substr(0, 16), ticketIn(beforeHello).substr(0, 16));
    EXPECT_FALSE(resumesCredited(issuer.tickets(), firstHello));
    EXPECT_TRUE(resumesCredited(issuer.tickets(), beforeHello));
    EXPECT_FALSE(resumesCredited(issuer.tickets(), beforeHello));
    auto [renewed, resumedUnderThePrevious] = issuer.handshake(TLS1_3_VERSION, beforeRenewal);
    EXPECT_TRUE(resumedUnderThePrevious);
    EXPECT_EQ(ticketIn(resumingHello(TLS1_3_VERSION, renewed)).substr(0, 16), ticketIn(afterHello).substr(0, 16));
    EXPECT_TRUE(resumesCredited(issuer.tickets(), afterHello));
    // A lifetime on, the key before the current one is forgotten.
    issuer.clock += TicketIssuer::kLifetime + 5;
    auto [latest, resumedLatest] = issuer.handshake(TLS1_3_VERSION);
    issuer.clock += TicketIssuer::kLifetime;
    auto [last, resumedLast] = issuer.handshake(TLS1_3_VERSION);
    EXPECT_FALSE(issuer.tickets().issuedAndAlive(ticketIn(resumingHello(TLS1_3_VERSION, renewed))));
    for (SSL_SESSION* s : {first, beforeRenewal, afterRenewal, renewed, latest, last}) SSL_SESSION_free(s);
}

}  // namespace
}  // namespace tovan::service::detail
