#!/usr/bin/env bash
# Installs the build packages and brings JUCE 8 and Mbed TLS 3.6 source trees into .deps/.
# Debian 12 ships only JUCE 7 and Mbed TLS 2, so the sources come from the next Debian release
# through a private apt configuration; the machine's own apt sources are left untouched.
#   scripts/setup.sh --list   prints the Debian packages it installs, one a line
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$here/.deps"
mkdir -p "$deps"

packages=(build-essential cmake ninja-build pkgconf dpkg-dev debian-archive-keyring
          libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
          libxrender-dev libxcomposite-dev libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev
          zlib1g-dev libcurl4-openssl-dev libexpat1-dev libgtest-dev libgmock-dev libbenchmark-dev libpulse-dev
          clang libclang-rt-14-dev xvfb xauth x11-utils xdotool openbox openssl pulseaudio pulseaudio-utils libasound2-plugins iproute2
          imagemagick-6.q16)

# scripts/check-packages.sh compares this list with what the build and the tests use.
if [ "${1:-}" = --list ]; then printf '%s\n' "${packages[@]}"; exit 0; fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    # Only the installation needs root; everything else runs as the user who called this.
    as_root=(env DEBIAN_FRONTEND=noninteractive)
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "setup: these Debian packages are missing; install them as root, then run this again:" >&2
            echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
            exit 1
        fi
        echo "setup: installing the missing Debian packages with sudo (it may ask for your password): ${missing[*]}"
        as_root=(sudo "${as_root[@]}")
    else
        echo "setup: installing ${missing[*]}"
    fi
    echo "setup: this downloads and installs up to 1 GB of packages, which takes a few minutes; apt shows each step."
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

fetch_sources() {
    local apt="$deps/apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
    cat > "$apt/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security trixie-security main
LIST
    local opts=(-o Dir::Etc::sourcelist="$apt/sources.list" -o Dir::Etc::sourceparts=/dev/null
                -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Debug::NoLocking=1)
    [ "$(id -u)" -eq 0 ] && opts+=(-o APT::Sandbox::User=root)
    echo "setup: fetching the JUCE 8 and Mbed TLS 3.6 source packages (about 20 MB) from Debian's archive;"
    echo "  the package index comes first, which takes up to a minute"
    apt-get "${opts[@]}" -q update
    (cd "$deps/src" && rm -rf ./* && apt-get "${opts[@]}" -q source --download-only juce mbedtls)
}

unpack() {
    local name="$1" dest="$2" dsc
    dsc=$(ls "$deps/src/${name}"_*.dsc | head -n 1)
    rm -rf "$dest"
    local out
    if ! out=$(dpkg-source --no-copy -x "$dsc" "$dest" 2>&1); then echo "$out" >&2; exit 1; fi
    basename "$dsc" .dsc > "$dest/.debian-version"
}

if [ ! -f "$deps/juce/.debian-version" ] || [ ! -f "$deps/mbedtls/.debian-version" ]; then
    if ! ls "$deps"/src/juce_*.dsc >/dev/null 2>&1 || ! ls "$deps"/src/mbedtls_*.dsc >/dev/null 2>&1; then
        fetch_sources
    fi
    echo "setup: unpacking the sources into .deps"
    unpack juce "$deps/juce"
    unpack mbedtls "$deps/mbedtls"
fi

juce_version=$(sed 's/^juce_//' "$deps/juce/.debian-version")
mbedtls_version=$(sed 's/^mbedtls_//' "$deps/mbedtls/.debian-version")
case "$juce_version" in 8.*) ;; *) echo "setup: JUCE 8 expected, found $juce_version" >&2; exit 1 ;; esac
case "$mbedtls_version" in 3.6.*) ;; *) echo "setup: Mbed TLS 3.6 expected, found $mbedtls_version" >&2; exit 1 ;; esac
echo "setup: JUCE $juce_version, Mbed TLS $mbedtls_version"
