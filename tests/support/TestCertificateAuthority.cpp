/*
 * Makes a self-signed EC root with mbedTLS and signs server certificates with it. Impl holds the
 * state the certificates share: the random generator, the root key and the issuer name. The
 * constructor fills these before it writes the root, and each later issue makes a fresh key and
 * signs it under the lock. A failing mbedTLS call surfaces as an exception through check().
 */
#include "TestCertificateAuthority.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>
#include <psa/crypto.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace korvalin::test
{

namespace
{
    // mbedTLS reports success as 0, so any other result becomes an exception carrying the step's
    // name and the code.
    void check (int result, const char* what)
    {
        if (result != 0)
            throw std::runtime_error (std::string ("test certificate authority: ") + what + " failed ("
                                      + std::to_string (result) + ")");
    }

    // Shared by every authority in the process, so two roots with the same name don't hand out the
    // same serial until the 16 bits used of it wrap.
    std::atomic<unsigned> nextSerial { 1 };
}

struct TestCertificateAuthority::Impl
{
    Impl()
    {
        mbedtls_entropy_init (&entropy);
        mbedtls_ctr_drbg_init (&ctrDrbg);
        mbedtls_pk_init (&key);
        check (psa_crypto_init() == PSA_SUCCESS ? 0 : -1, "psa_crypto_init");
        static constexpr unsigned char personalisation[] = "KorvalinTestCa";
        // Seeding has to come before generateKey(), which draws from this generator. The size
        // leaves out the string's terminating null.
        check (mbedtls_ctr_drbg_seed (&ctrDrbg, mbedtls_entropy_func, &entropy, personalisation, sizeof (personalisation) - 1), "seed");
        generateKey (key);
    }

    ~Impl()
    {
        // The generator keeps a pointer to the entropy context, so the entropy goes last.
        mbedtls_pk_free (&key);
        mbedtls_ctr_drbg_free (&ctrDrbg);
        mbedtls_entropy_free (&entropy);
    }

    void generateKey (mbedtls_pk_context& pk)
    {
        // Setup allocates the EC context that mbedtls_pk_ec() returns below; `pk` must come in
        // initialised and empty.
        check (mbedtls_pk_setup (&pk, mbedtls_pk_info_from_type (MBEDTLS_PK_ECKEY)), "pk_setup");
        check (mbedtls_ecp_gen_key (MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec (pk), mbedtls_ctr_drbg_random, &ctrDrbg), "gen_key");
    }

    // Signs with the authority's key whatever the subject. Passing that same key and the issuer's
    // name as subject gives the self-signed root.
    juce::String writeCertificate (mbedtls_pk_context& subjectKey, const juce::String& subject, bool isAuthority)
    {
        mbedtls_x509write_cert writer;
        mbedtls_x509write_crt_init (&writer);

        const unsigned serialNumber = nextSerial++;
        // A leading 0x01 keeps the serial's encoding minimal and positive, which strict readers (OpenSSL) require.
        const unsigned char serial[] = { 0x01, static_cast<unsigned char> (serialNumber >> 8), static_cast<unsigned char> (serialNumber) };

        mbedtls_x509write_crt_set_version (&writer, MBEDTLS_X509_CRT_VERSION_3);
        mbedtls_x509write_crt_set_md_alg (&writer, MBEDTLS_MD_SHA256);
        mbedtls_x509write_crt_set_subject_key (&writer, &subjectKey);
        // The writer stores pointers to both keys, so they must stay alive until the PEM is
        // written.
        mbedtls_x509write_crt_set_issuer_key (&writer, &key);
        std::vector<unsigned char> pem (8192);

        try
        {
            check (mbedtls_x509write_crt_set_serial_raw (&writer, const_cast<unsigned char*> (serial), sizeof (serial)), "serial");
            check (mbedtls_x509write_crt_set_validity (&writer, "20200101000000", "20491231235959"), "validity");
            check (mbedtls_x509write_crt_set_subject_name (&writer, subject.toRawUTF8()), "subject");
            check (mbedtls_x509write_crt_set_issuer_name (&writer, issuerName.toRawUTF8()), "issuer");
            // The -1 sets no limit on the path length.
            check (mbedtls_x509write_crt_set_basic_constraints (&writer, isAuthority ? 1 : 0, -1), "basic constraints");
            check (mbedtls_x509write_crt_set_key_usage (&writer, isAuthority ? (MBEDTLS_X509_KU_KEY_CERT_SIGN | MBEDTLS_X509_KU_CRL_SIGN)
                                                                             : MBEDTLS_X509_KU_DIGITAL_SIGNATURE), "key usage");
            check (mbedtls_x509write_crt_pem (&writer, pem.data(), pem.size(), mbedtls_ctr_drbg_random, &ctrDrbg), "write");
        }
        catch (...)
        {
            // The names and extensions set so far are heap-allocated, so they are released before
            // the exception travels on.
            mbedtls_x509write_crt_free (&writer);
            throw;
        }

        mbedtls_x509write_crt_free (&writer);
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (pem.data()));
    }

    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context ctrDrbg;
    mbedtls_pk_context key;
    juce::String issuerName;
    juce::CriticalSection lock;
};

TestCertificateAuthority::TestCertificateAuthority (const juce::String& commonName)
    : impl (std::make_unique<Impl>())
{
    // The name must be set first, because writeCertificate() reads it as the issuer.
    impl->issuerName = "C=NL,O=Korvalin Test,CN=" + commonName;
    certificatePem = impl->writeCertificate (impl->key, impl->issuerName, true);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

bool TestCertificateAuthority::writeCertificateFile (const juce::File& file) const
{
    return file.replaceWithText (certificatePem);
}

TestCertificateAuthority::Issued TestCertificateAuthority::issueServerCertificate (const juce::String& commonName) const
{
    // Issuing changes the shared generator even though the method is const, so concurrent callers
    // take turns.
    const juce::ScopedLock scope (impl->lock);

    mbedtls_pk_context serverKey;
    // Initialised ahead of the try block, so that the handler can free it whichever step threw.
    mbedtls_pk_init (&serverKey);
    Issued issued;

    try
    {
        impl->generateKey (serverKey);
        issued.certificatePem = impl->writeCertificate (serverKey, "C=NL,O=Korvalin Test,CN=" + commonName, false);

        std::vector<unsigned char> pem (4096);
        check (mbedtls_pk_write_key_pem (&serverKey, pem.data(), pem.size()), "write key");
        issued.privateKeyPem = juce::String::fromUTF8 (reinterpret_cast<const char*> (pem.data()));
    }
    catch (...)
    {
        mbedtls_pk_free (&serverKey);
        throw;
    }

    mbedtls_pk_free (&serverKey);
    return issued;
}

} // namespace korvalin::test
