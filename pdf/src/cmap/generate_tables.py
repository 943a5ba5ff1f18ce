#!/usr/bin/env python3
"""Generates the built-in character tables of the CMap layer.

    python3 pdf/src/cmap/generate_tables.py [shared data folder]

Writes generated/glyph_list_table.cpp (glyph names to code points) and
generated/korea1_table.cpp (Korea1 CIDs to UCS-2 values) from the Adobe glyph
lists and the Adobe-Korea1-UCS2 text CMap of the shared data folder.
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE / "generated"

# Names of the TeX math-extension and symbol fonts, the underscore ligatures
# and one control name, which PDF producers use but the Adobe lists lack.
EXTRA_GLYPH_NAMES = {
    0x0000: ["controlNULL"],
    0x0028: ["parenleftBig", "parenleftBigg", "parenleftbig", "parenleftbigg"],
    0x0029: ["parenrightBig", "parenrightBigg", "parenrightbig", "parenrightbigg"],
    0x002F: ["slashBig", "slashBigg", "slashbig", "slashbigg"],
    0x005B: ["bracketleftBig", "bracketleftBigg", "bracketleftbig", "bracketleftbigg"],
    0x005D: ["bracketrightBig", "bracketrightBigg", "bracketrightbig", "bracketrightbigg"],
    0x007B: ["braceleftBig", "braceleftBigg", "braceleftbig", "braceleftbigg"],
    0x007D: ["bracerightBig", "bracerightBigg", "bracerightbig", "bracerightbigg"],
    0x00A9: ["circlecopyrt"],
    0x02DC: ["tildewide", "tildewider", "tildewidest"],
    0x0302: ["hatwide", "hatwider", "hatwidest"],
    0x1D40: ["intercal"],
    0x2016: ["bardbl"],
    0x2032: ["prime"],
    0x210F: ["planckover2pi", "planckover2pi1"],
    0x2196: ["arrownorthwest"],
    0x2197: ["arrownortheast"],
    0x2198: ["arrowsoutheast"],
    0x2199: ["arrowsouthwest"],
    0x21A9: ["arrowhookright"],
    0x21AA: ["arrowhookleft"],
    0x21BC: ["arrowlefttophalf"],
    0x21BD: ["arrowleftbothalf"],
    0x21C0: ["arrowrighttophalf"],
    0x21C1: ["arrowrightbothalf"],
    0x220F: ["productdisplay", "producttext"],
    0x2210: ["coproductdisplay", "coproducttext"],
    0x2211: ["summationdisplay", "summationtext"],
    0x2216: ["backslashBig", "backslashBigg", "backslashbig", "backslashbigg"],
    0x221A: ["radicalBig", "radicalBigg", "radicalbig", "radicalbigg", "radicalbt", "radicaltp",
             "radicalvertex"],
    0x2223: ["vextendsingle"],
    0x2225: ["vextenddouble"],
    0x2227: ["logicalanddisplay", "logicalandtext"],
    0x2228: ["logicalordisplay", "logicalortext"],
    0x222B: ["integraldisplay", "integraltext"],
    0x222E: ["contintegraldisplay", "contintegraltext"],
    0x228E: ["unionmultidisplay", "unionmultitext"],
    0x2294: ["unionsqdisplay", "unionsqtext"],
    0x2295: ["circleplusdisplay", "circleplustext"],
    0x2297: ["circlemultiplydisplay", "circlemultiplytext"],
    0x2299: ["circledotdisplay", "circledottext"],
    0x22C2: ["intersectiondisplay", "intersectiontext"],
    0x22C3: ["uniondisplay", "uniontext"],
    0x2308: ["ceilingleftBig", "ceilingleftBigg", "ceilingleftbig", "ceilingleftbigg"],
    0x2309: ["ceilingrightBig", "ceilingrightBigg", "ceilingrightbig", "ceilingrightbigg"],
    0x230A: ["floorleftBig", "floorleftBigg", "floorleftbig", "floorleftbigg"],
    0x230B: ["floorrightBig", "floorrightBigg", "floorrightbig", "floorrightbigg"],
    0x2329: ["angbracketleftBig", "angbracketleftBigg", "angbracketleftbig", "angbracketleftbigg"],
    0x232A: ["angbracketrightBig", "angbracketrightBigg", "angbracketrightbig", "angbracketrightbigg"],
    0x3008: ["angbracketleft"],
    0x3009: ["angbracketright"],
    0xFB00: ["f_f"],
    0xFB01: ["f_i"],
    0xFB02: ["f_l"],
    0xFB03: ["f_f_i"],
    0xFB04: ["f_f_l"],
    0xFE37: ["bracehtipdownleft", "bracehtipdownright"],
    0xFE38: ["bracehtipupleft", "bracehtipupright"],
}

# Names some producers give to comparison and tilde glyphs of old symbol fonts.
LATE_GLYPH_NAMES = {"C21": 0x2265, "C25": 0x2248, "C19": 0x007E, "C24": 0x007E}

# Korea1: values that differ from the published CMap, one CID the CMap leaves
# unmapped, and the CIDs left out (besides multi-code-point destinations and
# everything above KOREA1_LAST_CID).
KOREA1_CHANGED = {
    104: 0x30FB, 113: 0xFF5E, 176: 0x00AB, 177: 0x00BB, 227: 0x25C9, 8239: 0x207A, 8240: 0x207B,
    8248: 0x207C, 8275: 0x02BC, 8320: 0x22EE, 8475: 0x227A, 8476: 0x227B, 8477: 0x22CE,
    8478: 0x22CF, 8594: 0x266F, 8604: 0x273D, 8612: 0x2039, 8613: 0x203A, 8700: 0x3012,
    8717: 0x221F, 8752: 0x22BC, 8779: 0x25BF, 8780: 0x25B5, 8781: 0x25B9, 8782: 0x25C3,
    8791: 0x246F, 8792: 0x2470, 8793: 0x2471, 8794: 0x2472, 8795: 0x2473, 8864: 0x21B2,
    9191: 0x21E2, 9192: 0x21E1, 9322: 0x301E, 9324: 0x2036, 9326: 0x2035, 9330: 0x30FC,
}
KOREA1_ADDED = {8637: 0x2756}
KOREA1_LAST_CID = 18154
KOREA1_LEFT_OUT = """0, 96-100, 8056-8192, 8197-8204, 8213-8214, 8217-8218, 8223-8224, 8227-8232, 8234,
8241-8242, 8244-8247, 8249, 8252-8253, 8256-8261, 8263-8265, 8269, 8272, 8276-8278, 8280-8284,
8289-8294, 8317, 8498, 8504, 8517-8525, 8578-8581, 8589, 8593, 8595-8596, 8600, 8603, 8614-8617,
8661, 8666-8667, 8699, 8702-8705, 8707-8708, 8712, 8716, 8740-8741, 8755, 8767-8774, 8776-8778,
8783-8785, 8806-8813, 8817, 8825, 8837, 8849, 8857, 8861, 8880-8883, 8890-8891, 9178, 9195,
9314-9321, 9325, 9327, 9329, 9331-9332"""

EXPECTED_GLYPH_NAMES = 4532
EXPECTED_KOREA1_PAIRS = 17056


def read_glyph_file(path):
    single, multiple = {}, 0
    for line in path.read_text(encoding="ascii").splitlines():
        if not line or line.startswith("#"):
            continue
        name, values = line.split(";")
        parts = values.split()
        if len(parts) != 1:
            multiple += 1
            continue
        if name in single:
            raise SystemExit(f"duplicate glyph name {name}")
        single[name] = int(parts[0], 16)
    return single, multiple


def glyph_table(data):
    agl, agl_multiple = read_glyph_file(data / "glyphlist" / "glyphlist.txt")
    zapf, _ = read_glyph_file(data / "glyphlist" / "zapfdingbats.txt")
    zapf = {name: value for name, value in zapf.items() if re.fullmatch(r"a[0-9]+", name)}
    assert len(agl) == 4200 and agl_multiple == 81, (len(agl), agl_multiple)
    assert len(zapf) == 201, len(zapf)
    table = dict(agl)
    for group in (zapf, {n: cp for cp, names in EXTRA_GLYPH_NAMES.items() for n in names}):
        for name, value in group.items():
            if name in table:
                raise SystemExit(f"glyph name {name} appears in two groups")
            table[name] = value
    for name, value in LATE_GLYPH_NAMES.items():
        if name in table:
            raise SystemExit(f"glyph name {name} is already listed")
        table[name] = value
    if len(table) != EXPECTED_GLYPH_NAMES:
        raise SystemExit(f"glyph table has {len(table)} names, expected {EXPECTED_GLYPH_NAMES}")
    return sorted(table.items(), key=lambda item: item[0].encode())


def text_cmap_entries(text):
    """CID -> list of UTF-16 units, from the bfchar and bfrange blocks."""
    entries = {}
    for block in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        for source, destination in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
            entries[int(source, 16)] = [int(destination[i:i + 4], 16) for i in range(0, len(destination), 4)]
    for block in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
        for low, high, destination in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
            width = len(destination)
            start = int(destination, 16)
            for offset in range(int(high, 16) - int(low, 16) + 1):
                value = f"{start + offset:0{width}X}"  # whole-number increment, with carry
                entries[int(low, 16) + offset] = [int(value[i:i + 4], 16) for i in range(0, width, 4)]
    return entries


def parse_cid_list(text):
    cids = set()
    for item in text.replace("\n", " ").split(","):
        item = item.strip()
        low, _, high = item.partition("-")
        cids.update(range(int(low), int(high or low) + 1))
    return cids


def korea1_table(data):
    entries = text_cmap_entries((data / "cmap-text" / "Adobe-Korea1-UCS2").read_text(encoding="latin-1"))
    left_out = parse_cid_list(KOREA1_LEFT_OUT)
    assert len(left_out) == 288, len(left_out)
    table = {}
    for cid, units in entries.items():
        if len(units) != 1 or 0xD800 <= units[0] <= 0xDFFF:
            continue
        if cid > KOREA1_LAST_CID or cid in left_out:
            continue
        table[cid] = units[0]
    for cid, value in KOREA1_CHANGED.items():
        assert cid in table, cid
        table[cid] = value
    for cid, value in KOREA1_ADDED.items():
        assert cid not in entries, cid
        table[cid] = value
    if len(table) != EXPECTED_KOREA1_PAIRS:
        raise SystemExit(f"Korea1 table has {len(table)} pairs, expected {EXPECTED_KOREA1_PAIRS}")
    return sorted(table.items())


HEADER = "// Generated by pdf/src/cmap/generate_tables.py; do not edit.\n"


def write_glyph_table(entries):
    lines = [HEADER, '#include "cmap/generated_tables.hpp"\n', "namespace folioscope::generated {\n",
             f"static constexpr GlyphListEntry kGlyphList[{len(entries)}] = {{"]
    lines += [f'    {{"{name}", 0x{value:04X}}},' for name, value in entries]
    lines += ["};\n", "std::span<const GlyphListEntry> glyph_list_entries() { return kGlyphList; }\n",
              "}  // namespace folioscope::generated"]
    (OUT / "glyph_list_table.cpp").write_text("\n".join(lines) + "\n")


def write_korea1_table(pairs):
    lines = [HEADER, '#include "cmap/generated_tables.hpp"\n', "namespace folioscope::generated {\n",
             f"static constexpr CidUcs2Pair kKorea1[{len(pairs)}] = {{"]
    for start in range(0, len(pairs), 6):
        lines.append("    " + " ".join(f"{{{cid}, 0x{value:04X}}}," for cid, value in pairs[start:start + 6]))
    lines += ["};\n", "std::span<const CidUcs2Pair> korea1_ucs2_pairs() { return kKorea1; }\n",
              "}  // namespace folioscope::generated"]
    (OUT / "korea1_table.cpp").write_text("\n".join(lines) + "\n")


def main():
    if len(sys.argv) > 1:
        data = pathlib.Path(sys.argv[1])
    else:
        # The shared data folder sits beside the checkout (or beside its
        # worktree folder).
        repo = HERE.parents[2]
        data = next((c for c in (repo.parent / "shared" / "data", repo.parent.parent / "shared" / "data")
                     if c.is_dir()), None)
        if data is None:
            raise SystemExit("usage: generate_tables.py <shared data folder>")
    OUT.mkdir(exist_ok=True)
    write_glyph_table(glyph_table(data))
    write_korea1_table(korea1_table(data))


if __name__ == "__main__":
    main()
