"""Cuts the Song face down to the characters of the main window's own texts,
under a family name of its own: the window draws its captions, menus and
default texts from this small face and the rest from the whole Song face,
the same outlines either way, so that a start reads a few pages of faces
rather than pages all over the Song face."""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) < 5:
        sys.exit("usage: cut_labels_face.py FACE OUTPUT FAMILY SOURCE...")
    face_path, output, family = sys.argv[1:4]
    # Every character of the sources beyond ASCII is one of their texts;
    # the printable ASCII characters come too, for figures and signs.
    characters = {ord(c) for c in map(chr, range(0x20, 0x7F))}
    for source in sys.argv[4:]:
        with open(source, encoding="utf-8") as text:
            characters.update(ord(c) for c in text.read() if ord(c) >= 0x80)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = True  # glyph for glyph the Song face, whatever draws it
    face = subset.load_font(face_path, options)
    characters &= set(face.getBestCmap())
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=characters)
    subsetter.subset(face)
    names = face["name"]
    # The Arphic Public License asks a changed face to say that it was changed.
    notice = ("AR PL SungtiL GB, cut to the characters of Kelvora's window and renamed "
              + family + "; its outlines are unchanged.")
    names.setName(notice, 10, 3, 1, 0x409)
    for record in list(names.names):
        if record.nameID in (1, 4, 16):
            names.setName(family, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName(family.replace(" ", ""), 6, record.platformID, record.platEncID,
                          record.langID)
    face.save(output)


main()
