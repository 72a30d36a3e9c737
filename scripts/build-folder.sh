# Sourced by the scripts that build what they run in the README's build folder (build/ unless
# told otherwise).
#
#   configure_build DIR   a release build in DIR with Ninja, made unless it exists; a folder
#                         configured otherwise keeps its own generator and settings

configure_build() {
    if [ -f "$1/CMakeCache.txt" ]; then
        cmake -S . -B "$1" > /dev/null
    else
        cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    fi
}
