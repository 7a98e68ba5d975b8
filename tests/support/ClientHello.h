#pragma once
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <functional>
#include <string>

namespace tovan::test {

// The ClientHello the client sends, from a handshake begun on memory buffers; the client then
// waits for the service's answer.
inline std::string helloOf(SSL* ssl) {
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, BIO_new(BIO_s_mem()), out);
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl);
    char* data = nullptr;
    const long length = BIO_get_mem_data(out, &data);
    std::string hello(data, data + std::max(length, 0L));
    ERR_clear_error();
    return hello;
}

// The ClientHello an OpenSSL client would send; `configure` may change the client first (the
// session it resumes, the versions it speaks).
inline std::string anOpenSslClientHello(const std::function<void(SSL*)>& configure = {}) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    if (configure) configure(ssl);
    std::string hello = helloOf(ssl);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return hello;
}

}  // namespace tovan::test
