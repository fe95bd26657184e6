/* Additions to Mbed TLS's default configuration: the library is used from several threads
   (the DTLS worker, HTTPS requests on worker threads, the per-user key store). */
#define MBEDTLS_THREADING_C
#define MBEDTLS_THREADING_PTHREAD

/* The self tests are never run, and their instrumentation counts elliptic-curve operations in plain
   globals that concurrent handshakes would race on. */
#undef MBEDTLS_SELF_TEST

/* AES tables as constants: otherwise they are generated on first use without synchronisation, a race
   when two threads (the DTLS worker, an HTTPS request, the key store) first use AES at the same time. */
#define MBEDTLS_AES_ROM_TABLES

/* No AES-NI: its CPU-feature probe caches its answer in unsynchronised globals on first use, the same
   race as above; the software AES is ample for a few kilobytes a second. */
#undef MBEDTLS_AESNI_C
