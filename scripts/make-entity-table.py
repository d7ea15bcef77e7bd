#!/usr/bin/env python3
"""Writes engine/core/HtmlEntityTable.cpp: the HTML5 named character references as data.

The table comes from Python's own copy of the HTML5 list (html.entities.html5), so the
program needs no library for it. Each name is kept as the list writes it (with its ";", or
without one for the legacy names that also work without it), sorted by byte order for a
binary search, with the one or two code points it stands for.

Run it again only to refresh the table:  python3 scripts/make-entity-table.py
"""

import html.entities
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "engine" / "core" / "HtmlEntityTable.cpp"


def main():
    table = sorted(html.entities.html5.items(), key=lambda item: item[0].encode("ascii"))
    names = ""
    entries = []
    for name, text in table:
        points = [ord(c) for c in text]
        assert 1 <= len(points) <= 2 and name.isascii() and len(name) <= 32
        entries.append((len(names), len(name), points[0], points[1] if len(points) > 1 else 0))
        names += name
    assert len(names) < 65536

    lines = [
        "// The HTML5 named character references, written by scripts/make-entity-table.py from",
        "// Python's html.entities.html5; not edited by hand.",
        '#include "HtmlEntityTable.h"',
        "",
        "namespace tarvik {",
        "namespace {",
        "",
        "// Every name, back to back, in the order of the entries.",
        "constexpr char Names[] =",
    ]
    for start in range(0, len(names), 90):
        lines.append('    "' + names[start:start + 90] + '"')
    lines[-1] += ";"
    lines += ["", "constexpr HtmlEntity Entries[] = {"]
    row = ""
    for offset, length, first, second in entries:
        item = "{%d, %d, 0x%X, 0x%X}," % (offset, length, first, second)
        if len(row) + len(item) + 1 > 96:
            lines.append("    " + row.rstrip())
            row = ""
        row += item + " "
    if row:
        lines.append("    " + row.rstrip())
    lines += [
        "};",
        "",
        "} // namespace",
        "",
        "std::span<const HtmlEntity> HtmlEntityTable() {",
        "    return Entries;",
        "}",
        "",
        "std::string_view HtmlEntityName(const HtmlEntity& entity) {",
        "    return std::string_view(Names + entity.nameOffset, entity.nameLength);",
        "}",
        "",
        "} // namespace tarvik",
        "",
    ]
    OUTPUT.write_text("\n".join(lines), encoding="ascii")
    print(f"{OUTPUT.relative_to(ROOT)}: {len(entries)} names")


if __name__ == "__main__":
    main()
