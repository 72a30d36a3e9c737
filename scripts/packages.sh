# What the project needs on a Debian machine. Sourced by the scripts that build.
ostra_packages=(
    cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    iproute2 python3 python3-pytest python3-venv git binutils
    libcairo2-dev fonts-dejavu-core
)

# The cross builds for 32-bit and 64-bit Windows (the POSIX-threads MinGW-w64 compilers,
# GoogleTest's sources, llvm-dlltool for the import library of MSVC-style linkers) and Wine to
# run them (scripts/test-windows.sh); clang and lld-link build the test program of an
# MSVC-style tool chain. wine32 is an i386 package.
ostra_windows_packages=(
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest llvm clang lld
    wine wine32:i386 wine64 python3 pkg-config util-linux xvfb xauth
)

# Blender (the distribution's own) for the add-on's tests, with Xvfb for its window.
ostra_blender_packages=(blender xvfb xauth python3)

# install_missing_packages PACKAGE...: installs those that are not installed yet.
install_missing_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

ensure_packages() {
    install_missing_packages "${ostra_packages[@]}"
}

ensure_windows_packages() {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo dpkg --add-architecture i386  # the next install updates the package lists
    fi
    install_missing_packages "${ostra_windows_packages[@]}"
}

ensure_blender_packages() {
    install_missing_packages "${ostra_blender_packages[@]}"
}
