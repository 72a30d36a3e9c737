#!/usr/bin/env bash
# msvc_link_test.sh BUILD_DIR SOURCE_DIR CMAKE SIM CLANG LLD_LINK LLVM_DLLTOOL TARGET MACHINE
# Linkers other than MinGW's: installs the Windows build into a fresh prefix, compiles
# msvc_client.c with clang for the MSVC target TARGET, links it with lld-link against the
# installed lib/OstraMoCap.lib (with OstraMoCap.def beside it) and nothing of MinGW, and runs it
# beside the installed DLL, through OSTRA_EMULATOR, against pallux-sim on free ports:
# multicast from Halden and unicast from Ostra. MACHINE is lld-link's (x86 or x64).
set -euo pipefail
build=$1 source=$2 cmake=$3 sim=$4 clang=$5 lld_link=$6 dlltool=$7 target=$8 machine=$9

source "$(dirname "$0")/capi_start.sh"
capi_start msvc "$build" "$cmake"
for f in lib/OstraMoCap.lib lib/OstraMoCap.def bin/OstraMoCap.dlu; do
    [ -f "$prefix/$f" ] || { echo "missing from the prefix: $f"; exit 1; }
done
grep -q '^LIBRARY "OstraMoCap.dlu"' "$prefix/lib/OstraMoCap.def" ||
    { echo "OstraMoCap.def does not name the DLL"; exit 1; }
grep -qw PalluxClient_Create "$prefix/lib/OstraMoCap.def" ||
    { echo "OstraMoCap.def lacks the C interface"; exit 1; }

# The system functions the program calls, as an import library of the same format (there is
# no Windows SDK here); on 32-bit Windows they are stdcall, named with their argument bytes.
if [ "$machine" = x86 ]; then
    printf 'LIBRARY kernel32.dll\nEXPORTS\nGetCommandLineA@0\nSleep@4\nExitProcess@4\n' \
        > "$work/kernel32.def"
    "$dlltool" -m i386 -k -d "$work/kernel32.def" -l "$work/kernel32.lib"
else
    printf 'LIBRARY kernel32.dll\nEXPORTS\nGetCommandLineA\nSleep\nExitProcess\n' \
        > "$work/kernel32.def"
    "$dlltool" -m i386:x86-64 -d "$work/kernel32.def" -l "$work/kernel32.lib"
fi

"$clang" --target="$target" -std=c99 -Wall -Wextra -Werror -ffreestanding -fno-builtin \
    -fno-stack-protector -I"$prefix/include/OstraMoCap" -c "$source/msvc_client.c" \
    -o "$work/msvc_client.obj"
# The default checks of lld-link stay on: on 32-bit Windows every object and library member
# must be safe for structured exception handling (/safeseh), which MinGW's import library is
# not.
"$lld_link" /nologo /machine:"$machine" /subsystem:console /entry:Start /nodefaultlib \
    /out:"$prefix/bin/msvc_client.exe" "$work/msvc_client.obj" "$prefix/lib/OstraMoCap.lib" \
    "$work/kernel32.lib"

stream_each "$prefix/bin/msvc_client.exe"
