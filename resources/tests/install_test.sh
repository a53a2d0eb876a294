#!/usr/bin/env bash
# cmake --install into a temporary prefix installs the programs, the desktop
# entry, the metainfo, the icon, the quotation file type and the manual
# pages, and the desktop tools accept them: a quotation is known by its name
# and by its content.
# Usage: install_test.sh BUILD-DIR APP-ID
set -euo pipefail
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/kelvora bin/kelvora-quote "share/applications/$id.desktop" \
         "share/metainfo/$id.metainfo.xml" "share/icons/hicolor/32x32/apps/$id.png" \
         "share/mime/packages/$id.xml" share/man/man1/kelvora.1.gz share/man/man1/kelvora-quote.1.gz; do
  [ -f "$prefix/$f" ] || { echo "FAIL: $f not installed"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"
grep -qx 'MimeType=application/x-kelvora-quotation;' "$prefix/share/applications/$id.desktop" ||
  { echo "FAIL: the desktop entry opens no quotations"; exit 1; }

update-mime-database "$prefix/share/mime" 2>/dev/null
"$prefix/bin/kelvora-quote" --new --out "$prefix" --format json >/dev/null
cp "$prefix/new.kvq" "$prefix/quotation-without-extension"
for f in new.kvq quotation-without-extension; do
  type=$(XDG_DATA_DIRS="$prefix/share:/usr/share" gio info -a standard::content-type "$prefix/$f" |
    sed -n 's/^ *standard::content-type: //p')
  [ "$type" = application/x-kelvora-quotation ] || { echo "FAIL: $f is '$type'"; exit 1; }
done
echo "PASS: installed and valid; quotations known by name and by content"
