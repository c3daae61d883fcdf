#!/usr/bin/python3
"""Writes a copy of an icon font under a family name of its own, keeping only the icons the app names.

Usage: subset_icon_font.py SOURCE.ttf DESTINATION.ttf "NEW FAMILY" SOURCE_FOLDER...

Icons are drawn by ligature name ("home"; "home_outlined" takes the outlined set), and every name the
app shows is written out as a quoted string somewhere in its QML, C++, JavaScript or JSON files (also
names picked at run time: a credential's icon, a suggestion tab's). So the icons kept are those whose
name, or name plus "_outlined", appears as a quoted string under the given folders. The whole font
otherwise sits in the app library and is paged in at its registration, about 340 KB each, for some
two hundred icons of more than two thousand.

The letters and the ligatures of the kept icons stay, so a name still turns into its icon; a name that
is not kept draws blank letters, as an unknown name always did (the screen tests fail on one).

The fonts are bundled under names no installed font can have: the font database keeps one face per
family and style, so a system copy of the same family (Debian ships this one as TTF, WOFF and WOFF2)
could otherwise be drawn in place of the pinned copy, and a WOFF2 one is decompressed at every start.
Only the family, full, unique and PostScript names change.
"""
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE_SUFFIXES = {".qml", ".cpp", ".h", ".js", ".mjs", ".json"}
QUOTED = re.compile(r"[\"']([a-z0-9_]+)[\"']")
OUTLINED = "_outlined"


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


def quoted_names(folders):
    names = set()
    for folder in folders:
        for path in pathlib.Path(folder).rglob("*"):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                for name in QUOTED.findall(path.read_text(encoding="utf-8", errors="replace")):
                    names.add(name[: -len(OUTLINED)] if name.endswith(OUTLINED) else name)
    return names


def ligature_names(font):
    """Each ligature's output glyph by the text that forms it."""
    glyph_chars = {glyph: chr(code) for code, glyph in font.getBestCmap().items()}
    result = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        if lookup.LookupType != 4:
            continue
        for table in lookup.SubTable:
            for first, ligatures in table.ligatures.items():
                for ligature in ligatures:
                    parts = [first, *ligature.Component]
                    if all(part in glyph_chars for part in parts):
                        result["".join(glyph_chars[part] for part in parts)] = ligature.LigGlyph
    return result


def main() -> int:
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    source, destination, family, *folders = sys.argv[1:]
    font = TTFont(source)
    ligatures = ligature_names(font)
    wanted = quoted_names(folders) & ligatures.keys()
    if not wanted:
        print(f"{source}: no icon names found under {' '.join(folders)}", file=sys.stderr)
        return 1
    kept_glyphs = {ligatures[name] for name in wanted}
    # Ligatures of icons that go are dropped first: the subsetter keeps every ligature whose letters stay.
    for lookup in font["GSUB"].table.LookupList.Lookup:
        if lookup.LookupType != 4:
            continue
        for table in lookup.SubTable:
            for first in list(table.ligatures):
                table.ligatures[first] = [lig for lig in table.ligatures[first] if lig.LigGlyph in kept_glyphs]
                if not table.ligatures[first]:
                    del table.ligatures[first]
    letters = {ord(char) for name in wanted for char in name}
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.hinting = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=letters, glyphs=kept_glyphs)
    subsetter.subset(font)
    if not rename(font, family):
        print(f"{source}: the family name could not be set", file=sys.stderr)
        return 1
    font.save(destination)
    return 0


if __name__ == "__main__":
    sys.exit(main())
