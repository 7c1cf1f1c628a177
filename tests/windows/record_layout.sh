# The records that ATL.DLL reads, checked at compile time for both Windows targets: the 64-bit
# build checks them as it compiles; here the 32-bit compiler checks the same declarations.
set -euo pipefail
: "${VESPERA_SOURCE_DIR:?the source directory}"
fail() { echo "FAIL: $*" >&2; exit 1; }
compiler=i686-w64-mingw32-g++
command -v "$compiler" >/dev/null || fail "$compiler is missing (package g++-mingw-w64-i686)"
echo '#include "platform/win32/atl_module.h"' \
    | "$compiler" -std=c++20 -fsyntax-only -Werror -I "$VESPERA_SOURCE_DIR" -x c++ - \
    || fail "the module record or the object map entry has the wrong size on 32-bit Windows"
echo "record layout (32-bit): ok"
