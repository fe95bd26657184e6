#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace korvalin::test
{

/** A certificate authority made at run time (EC P-256), issuing server certificates for fake peers. */
class TestCertificateAuthority
{
public:
    explicit TestCertificateAuthority (const juce::String& commonName = "Korvalin Test Root");
    ~TestCertificateAuthority();

    /** A server certificate and its private key, both PEM. */
    struct Issued
    {
        juce::String certificatePem;
        juce::String privateKeyPem;
    };

    /** The authority's own certificate (PEM): the trust anchor for clients of its servers. */
    const juce::String& getCertificatePem() const noexcept { return certificatePem; }

    /** Writes the authority's certificate to a PEM file. */
    bool writeCertificateFile (const juce::File& file) const;

    /** Signs a server certificate whose subject common name is `commonName` (a bridge names itself by its id). */
    Issued issueServerCertificate (const juce::String& commonName) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    juce::String certificatePem;
};

} // namespace korvalin::test
