# Sourced by the test wrappers: `need <program> <package>` stops the wrapper with one line naming the
# package to install when the program is missing (scripts/check-packages.sh reads these lines too).
need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    echo "$1 is not installed: apt-get install $2 (scripts/setup.sh installs it)" >&2
    exit 1
}
