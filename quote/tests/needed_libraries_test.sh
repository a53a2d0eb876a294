#!/usr/bin/env bash
# kelvora-quote is a command-line program: the shared libraries (on Windows
# the DLLs) that its binary names hold no widget toolkit, no printing
# module and no OpenGL, and not the toolkit's graphical part either (Qt Gui,
# which brings the fonts and the display's libraries) nor its SQL part: those
# come with the plugins it loads for --pdf and for the register alone. Read from the binary itself, so it
# holds in every build, whatever the linker's defaults.
# The window's binary is read the same way for what it must not name
# either: the SQL part, which comes with the plugin its register loads.
# Usage: needed_libraries_test.sh OBJDUMP PROGRAM [UNWANTED]
#   UNWANTED: an extended regular expression of the names refused (by
#   default all of the above)
set -euo pipefail
objdump=$1 program=$2
refused=${3:-'qt6widgets|qt6printsupport|qt6gui|qt6sql|sqlite|libpq|opengl|glx|fontconfig|freetype|xcb'}

# ELF: "  NEEDED  libQt6Core.so.6"; PE: "	DLL Name: Qt6Core.dll".
mapfile -t needed < <("$objdump" -p "$program" |
  sed -n -e 's/^ *NEEDED *//p' -e 's/^[[:space:]]*DLL Name: *//p')
# The listing was read: the program uses Qt Core, whatever else it names.
printf '%s\n' "${needed[@]}" | grep -qi 'qt6core' ||
  { echo "FAIL: no Qt6Core among what $program needs: ${needed[*]:-nothing}"; exit 1; }
unwanted=$(printf '%s\n' "${needed[@]}" | grep -Ei "$refused" || true)
if [ -n "$unwanted" ]; then
  echo "FAIL: $program needs" $unwanted
  exit 1
fi
echo "PASS: $program needs ${needed[*]}"
