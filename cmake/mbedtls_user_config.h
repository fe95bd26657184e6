/* Additions to Mbed TLS's default configuration: the library is used from several threads
   (the DTLS worker, HTTPS requests on worker threads, the per-user key store). */
#define MBEDTLS_THREADING_C
#define MBEDTLS_THREADING_PTHREAD

/* The self tests are never run, and their instrumentation counts elliptic-curve operations in plain
   globals that concurrent handshakes would race on. */
#undef MBEDTLS_SELF_TEST
