#!/bin/sh
# build_rig.sh RIG_DIR BUILD_DIR: the emulated PC/XT of RIG_DIR (../shared/emulators/xt-rig)
# built by its build.sh into BUILD_DIR, and beside its vxtrun88 our vxtkeys88: the same
# machine with the 8086's flags and a keyboard fed with scripted key events
# (vxtrun_keys.c), compiled against the libraries build.sh made, as it compiles vxtrun88.
set -e
RIG=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
sh "$RIG/build.sh" "$2"
B=$(cd "$2" && pwd)
SRC=$B/src/virtualxt
MODDEFS="-DVXTU_MODULES -DVXTU_STATIC_MODULES"
for m in chipset bios cga disk ctrl; do MODDEFS="$MODDEFS -DVXTU_MODULE_$(echo $m | tr a-z A-Z)"; done
gcc -std=c11 -O2 -DNDEBUG -Wall -Wextra -Wno-unused-parameter $MODDEFS \
  -I"$SRC/lib/vxt/include" -I"$SRC/front/common" "$HERE/vxtrun_keys.c" -o "$B/vxtkeys88" \
  "$B/libmodules.a" "$B/libvxt88.a" -lm
