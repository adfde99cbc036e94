# Sourced by tools/setup.sh and bench/lib.sh.
# need PACKAGE...: installs the Debian packages that are missing (as root),
# or says which apt-get line to run and stops.
need() {
    local missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing:$missing" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq >&2 || true
        apt-get install -y -qq --no-install-recommends $missing >&2
    else
        echo "Missing packages. Run as root:" >&2
        echo "  apt-get install -y$missing" >&2
        exit 1
    fi
}
