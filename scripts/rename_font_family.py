#!/usr/bin/python3
"""Writes a copy of a TrueType font under a family name of its own.

Usage: rename_font_family.py SOURCE.ttf DESTINATION.ttf "NEW FAMILY"

The icon fonts are bundled under names no installed font can have: the font database keeps one face
per family and style, so a system copy of the same family (Debian ships this one as TTF, WOFF and
WOFF2) could otherwise be drawn in place of the pinned copy, and a WOFF2 one is decompressed at every
start. Only the family, full, unique and PostScript names change; the glyphs and tables stay.
"""
import sys

from fontTools.ttLib import TTFont


def rename(font: TTFont, family: str) -> bool:
    """Sets the family, full, unique and PostScript names; false if the family name did not take."""
    names = font["name"]
    style = names.getDebugName(2) or "Regular"
    postscript = family.replace(" ", "") + "-" + style.replace(" ", "")
    replacements = {1: family, 3: postscript, 4: f"{family} {style}" if style != "Regular" else family,
                    6: postscript, 16: family}
    for record in names.names:
        if record.nameID in replacements:
            record.string = replacements[record.nameID]
    return names.getDebugName(1) == family


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, destination, family = sys.argv[1:]
    font = TTFont(source)
    if not rename(font, family):
        print(f"{source}: the family name could not be set", file=sys.stderr)
        return 1
    font.save(destination)
    return 0


if __name__ == "__main__":
    sys.exit(main())
