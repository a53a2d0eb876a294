"""Keeps of a face the characters another face has: the bold face of the
customer's quotation is the Hei face cut down to the Song face's characters
(GB 2312), so the program carries no more of it than it draws."""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: subset_face.py CHARACTERS_OF_FACE FACE OUTPUT")
    characters = set(TTFont(sys.argv[1]).getBestCmap())
    options = subset.Options()
    options.font_number = 0  # the first face of a collection
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = False  # the document is drawn unhinted
    face = subset.load_font(sys.argv[2], options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=characters)
    subsetter.subset(face)
    face.save(sys.argv[3])


main()
