#!/usr/bin/env python3
"""Makes the four static Inter faces (400/500/600/700) from the variable font.

The contextual alternates and other substitutions that map several characters to
one glyph are dropped, so that text drawn with these faces extracts back from a
PDF exactly as it was written."""
import sys
from pathlib import Path

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

FACES = {"Regular": 400, "Medium": 500, "SemiBold": 600, "Bold": 700}
SUBFAMILY = {"Regular": "Regular", "Medium": "Medium", "SemiBold": "SemiBold", "Bold": "Bold"}


def drop_substitutions(font):
    # GSUB only changes glyph shapes (ligatures, contextual forms); without it
    # every glyph keeps its one-to-one mapping back to a character.
    if "GSUB" in font:
        del font["GSUB"]


def set_names(font, face, weight):
    name = font["name"]
    family = "Inter"
    full = f"Inter {face}" if face != "Regular" else "Inter Regular"
    ps = f"Inter-{face}"
    for rec in list(name.names):
        if rec.nameID in (1, 2, 4, 6, 16, 17, 25):
            name.removeNames(nameID=rec.nameID)
    name.setName(family, 1, 3, 1, 0x409)
    name.setName(SUBFAMILY[face] if face in ("Regular", "Bold") else "Regular", 2, 3, 1, 0x409)
    name.setName(full, 4, 3, 1, 0x409)
    name.setName(ps, 6, 3, 1, 0x409)
    name.setName(family, 16, 3, 1, 0x409)
    name.setName(SUBFAMILY[face], 17, 3, 1, 0x409)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    bold = face == "Bold"
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | (0b100000 if bold else 0b1000000)
    font["head"].macStyle = 1 if bold else 0


def main():
    source, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for face, weight in FACES.items():
        font = TTFont(source)
        axes = {a.axisTag: a.defaultValue for a in font["fvar"].axes}
        axes["wght"] = weight
        if "opsz" in axes:
            axes["opsz"] = 14
        static = instancer.instantiateVariableFont(font, axes)
        drop_substitutions(static)
        set_names(static, face, weight)
        static.save(out / f"Inter-{face}.ttf")


if __name__ == "__main__":
    main()
