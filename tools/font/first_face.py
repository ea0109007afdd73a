#!/usr/bin/env python3
"""Writes the first face of a TrueType collection (or the face of a single
font) as a plain TrueType file, so that the game's font is what its name says."""
import sys

from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: first_face.py FONT.ttc|FONT.ttf OUT.ttf")
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        collection = f.read(4) == b"ttcf"
    # The modification time stays as the source has it: the same input gives the same bytes.
    options = {"recalcTimestamp": False}
    font = TTFont(source, fontNumber=0, **options) if collection else TTFont(source, **options)
    font.save(target)


if __name__ == "__main__":
    main()
