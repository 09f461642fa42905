#!/bin/sh
# Regenerates the RTF help pages (Help_*.rtf beside the program) from the HTML sources and
# PNG pictures in sources/help. Needs LibreOffice Writer (soffice) and python3:
#   apt-get install -y --no-install-recommends libreoffice-writer
# The pictures are drawn by make_pictures.py, which this script runs first.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_pictures.py"
cp "$here"/help/*.html "$here"/help/*.png "$work"/
for src in "$work"/*.html; do
    soffice --headless -env:UserInstallation="file://$work/profile" \
        --infilter="HTML (StarWriter)" --convert-to "rtf:Rich Text Format" \
        --outdir "$work" "$src" >/dev/null
done
# Writer stores each picture twice: as PNG (\shppict, \pngblip) and as a large Windows
# metafile for old readers (\nonshppict). Drop the metafile copies.
python3 - "$work" "$data" <<'PY'
import glob, os, sys
work, data = sys.argv[1], sys.argv[2]

def drop_groups(text, opener):
    out, i = bytearray(), 0
    while True:
        j = text.find(opener, i)
        if j < 0:
            return bytes(out + text[i:])
        out += text[i:j]
        depth, k = 0, j
        while k < len(text):
            c = text[k:k + 1]
            if c == b"\\":
                k += 2
                continue
            if c == b"{":
                depth += 1
            elif c == b"}":
                depth -= 1
                if depth == 0:
                    k += 1
                    break
            k += 1
        i = k

for path in sorted(glob.glob(os.path.join(work, "*.rtf"))):
    text = drop_groups(open(path, "rb").read(), b"{\\nonshppict")
    if b"\\pngblip" not in text and b"\\jpegblip" not in text:
        sys.exit("no embedded picture in " + os.path.basename(path))
    with open(os.path.join(data, os.path.basename(path)), "wb") as f:
        f.write(text)
    print(os.path.basename(path), len(text))
PY
