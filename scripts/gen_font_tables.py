#!/usr/bin/env python3
"""Generates engine/standard_font_tables.cpp, engine/code_page_differences.cpp and
engine/adobe_glyph_names.cpp.

Sources (all installed Debian data, read at development time only):
- widths: the AFM files of the URW base-35 fonts (fonts-urw-base35, installed with
  ghostscript), which are metric-compatible with the 14 standard PDF fonts;
- StandardEncoding codes: the C fields of NimbusSans-Regular.afm (AdobeStandardEncoding);
- MacRomanEncoding codes: Python's mac_roman codec, with 0xDB as currency (the PDF form);
- WinAnsiEncoding codes: ICU's windows-1252 (through uconv); 160 and 173 are not primary codes;
- PDFDocEncoding codes: the engine's PDFDocEncoding table;
- glyph names: the Adobe Glyph List as shipped by ghostscript (gs_agl.ps);
- code pages: ICU's converters (through uconv).

Run from the repository root: python3 scripts/gen_font_tables.py
"""
import glob
import os
import re
import subprocess
import sys

URW = "/usr/share/fonts/type1/urw-base35"
AGL_FILE = glob.glob("/usr/share/ghostscript/*/Resource/Init/gs_agl.ps")[0]

LATIN = """A AE Aacute Acircumflex Adieresis Agrave Aring Atilde B C Ccedilla D E Eacute
Ecircumflex Edieresis Egrave Eth Euro F G H I Iacute Icircumflex Idieresis Igrave J K L Lslash M
N Ntilde O OE Oacute Ocircumflex Odieresis Ograve Oslash Otilde P Q R S Scaron T Thorn U Uacute
Ucircumflex Udieresis Ugrave V W X Y Yacute Ydieresis Z Zcaron a aacute acircumflex acute
adieresis ae agrave ampersand aring asciicircum asciitilde asterisk at atilde b backslash bar
braceleft braceright bracketleft bracketright breve brokenbar bullet c caron ccedilla cedilla cent
circumflex colon comma copyright currency d dagger daggerdbl degree dieresis divide dollar
dotaccent dotlessi e eacute ecircumflex edieresis egrave eight ellipsis emdash endash equal eth
exclam exclamdown f fi five fl florin four fraction g germandbls grave greater guillemotleft
guillemotright guilsinglleft guilsinglright h hungarumlaut hyphen i iacute icircumflex idieresis
igrave j k l less logicalnot lslash m macron minus mu multiply n nine ntilde numbersign o oacute
ocircumflex odieresis oe ogonek ograve one onehalf onequarter onesuperior ordfeminine
ordmasculine oslash otilde p paragraph parenleft parenright percent period periodcentered
perthousand plus plusminus q question questiondown quotedbl quotedblbase quotedblleft
quotedblright quoteleft quoteright quotesinglbase quotesingle r registered ring s scaron section
semicolon seven six slash space sterling t thorn three threequarters threesuperior tilde
trademark two twosuperior u uacute ucircumflex udieresis ugrave underscore v w x y yacute
ydieresis yen z zcaron zero""".split()
assert len(LATIN) == 229, len(LATIN)
assert LATIN == sorted(LATIN)

# Fonts 1..12 in standard-font order; Courier is 600 throughout.
WIDTH_FONTS = [None, None, None, None,
               "NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-BoldItalic", "NimbusSans-Italic",
               "NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic", "NimbusRoman-BoldItalic"]

PDFDOC_EXCEPTIONS = {22: 0x17}
for i, u in enumerate([0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC]):
    PDFDOC_EXCEPTIONS[24 + i] = u
for i, u in enumerate([0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                       0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                       0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                       0x0142, 0x0153, 0x0161, 0x017E]):
    PDFDOC_EXCEPTIONS[128 + i] = u
PDFDOC_EXCEPTIONS[160] = 0x20AC


def read_afm(name):
    glyphs = {}
    with open(os.path.join(URW, name + ".afm"), encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = dict(p.strip().split(None, 1) for p in line.split(";") if p.strip())
            glyphs[fields["N"]] = (int(fields["C"]), int(round(float(fields["WX"]))))
    return glyphs


def read_agl():
    name_to_code = {}
    code_to_names = {}
    with open(AGL_FILE, encoding="latin-1") as f:
        for line in f:
            m = re.match(r"^/(\S+)\s+16#([0-9A-Fa-f]{4})\s*$", line)
            if m:
                code = int(m.group(2), 16)
                name_to_code[m.group(1)] = code
                code_to_names.setdefault(code, []).append(m.group(1))
    return name_to_code, code_to_names


def icu_decode(page, byte):
    """The Unicode scalar ICU maps one byte of a code page to, None when unmapped."""
    r = subprocess.run(["uconv", "-f", page, "-t", "UTF-32BE", "--from-callback", "stop"],
                       input=bytes([byte]), capture_output=True)
    if r.returncode != 0 or len(r.stdout) != 4:
        return None
    value = int.from_bytes(r.stdout, "big")
    if value == 0xFFFD or (value == 0x1A and byte != 0x1A) or (byte >= 0x80 and 0x80 <= value <= 0x9F):
        return None  # unmapped, or passed through as a C1 control: the page leaves it undefined
    if 0xE000 <= value <= 0xF8FF:
        return None  # a private-use stand-in (windows-874 at DB..DE, FC..FF): undefined as well
    return value


def c_array(values, per_line=16, indent="  "):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def symbol_characters(agl_names):
    """SymbolFontCharacters (the AGL characters of the Symbol AFM's glyph names) and the lookup."""
    afm = read_afm("StandardSymbolsPS")
    by_code = {c: n for n, (c, w) in afm.items() if c >= 0}
    zero = set(range(127, 160)) | {240}
    chars = [0 if c in zero or c not in by_code else agl_names[by_code[c]] for c in range(32, 255)]
    out = ["const std::array<char16_t, kBuiltInWidthCount> SymbolFontCharacters = {"]
    out.append(c_array(["0x%04X" % u for u in chars], 12))
    out.append("};")
    out.append("")
    out.append("""int SymbolCodeForCharacter(char16_t character) {
  // A few characters have a second Unicode form.
  switch (character) {
    case 0x0394: return 0x44;  // Greek capital delta, the increment sign's twin
    case 0x03A9: return 0x57;  // Greek capital omega, the ohm sign's twin
    case 0x03BC: return 0x6D;  // Greek small mu, the micro sign's twin
    case 0x00A0: return 0x20;  // no-break space
    default: break;
  }
  for (int i = 0; i < kBuiltInWidthCount; ++i) {
    if (SymbolFontCharacters[i] == character && character != 0) return 32 + i;
  }
  return -1;
}""")
    out.append("")
    return out


def gen_standard_tables(agl_names):
    std_afm = read_afm("NimbusSans-Regular")
    win = {}
    for b in range(256):
        u = icu_decode("windows-1252", b)
        if u is not None:
            win.setdefault(u, b)
    mac = {}
    for b in range(256):
        u = ord(bytes([b]).decode("mac_roman"))
        if b == 0xDB:
            u = 0x00A4  # currency in the PDF form of MacRomanEncoding
        mac.setdefault(u, b)
    pdfdoc = {}
    for b in range(256):
        pdfdoc.setdefault(PDFDOC_EXCEPTIONS.get(b, b), b)

    rows = []
    for name in LATIN:
        u = agl_names[name]
        std = std_afm[name][0] if name in std_afm else -1
        rows.append((name, std, mac.get(u, -1), win.get(u, -1), pdfdoc.get(u, -1)))

    widths = []
    for font in WIDTH_FONTS:
        if font is None:
            widths.append([600] * 229)
            continue
        afm = read_afm(font)
        widths.append([afm[n][1] for n in LATIN])

    def builtin(font, zero):
        afm = read_afm(font)
        by_code = {c: w for c, w in afm.values() if c >= 0}
        return [0 if c in zero else by_code.get(c, 0) for c in range(32, 255)]

    symbol = builtin("StandardSymbolsPS", set(range(127, 160)) | {240})
    dingbats = builtin("D050000L", {127, 240} | set(range(142, 161)))
    assert rows[LATIN.index("A")][3] == 65 and widths[4][LATIN.index("A")] == 667
    assert widths[4][LATIN.index("space")] == 278 and symbol[0] == 250

    out = []
    out.append("// Generated by scripts/gen_font_tables.py: do not edit by hand.")
    out.append("// Widths are the AFM widths of the URW base-35 fonts (metric-compatible with the 14")
    out.append("// standard fonts: NimbusMonoPS = Courier, NimbusSans = Helvetica, NimbusRoman = Times,")
    out.append("// StandardSymbolsPS = Symbol, D050000L = ZapfDingbats); glyph codes follow the")
    out.append("// StandardEncoding, MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding of PDF.")
    out.append('#include "engine/standard_font_tables.h"')
    out.append("")
    out.append("namespace kestrane {")
    out.append("")
    out.append("const std::array<const char*, kStandardFontCount> StandardFontNames = {")
    out.append('  "Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",')
    out.append('  "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",')
    out.append('  "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats",')
    out.append("};")
    out.append("")
    out.append("// name, StandardEncoding, MacRomanEncoding, WinAnsiEncoding, PDFDocEncoding")
    out.append("const std::array<TStandardGlyphEncoding, kStandardGlyphCount> StandardGlyphEncodings = {{")
    for r in rows:
        out.append('  {"%s", %d, %d, %d, %d},' % r)
    out.append("}};")
    out.append("")
    out.append("const std::array<std::array<int16_t, kStandardGlyphCount>, kStandardWidthFontCount>")
    out.append("    StandardFontWidths = {{")
    for i, w in enumerate(widths):
        out.append("  {{  // %d" % (i + 1))
        out.append(c_array(w, 16, "    "))
        out.append("  }},")
    out.append("}};")
    out.append("")
    for name, values in (("SymbolFontWidths", symbol), ("ZapfDingbatsFontWidths", dingbats)):
        out.append("const std::array<int16_t, kBuiltInWidthCount> %s = {" % name)
        out.append(c_array(values, 16))
        out.append("};")
        out.append("")
        if name == "SymbolFontWidths":
            out.extend(symbol_characters(agl_names))
    out.append("const std::array<TStandardFontMetric, kStandardFontCount> StandardFontMetrics = {{")
    metrics = [(-28, -250, 628, 805, 629, -157), (-113, -250, 749, 801, 626, -142),
               (-56, -250, 868, 801, 626, -142), (-28, -250, 742, 805, 629, -157),
               (-166, -225, 1000, 931, 718, -207), (-170, -228, 1003, 962, 718, -207),
               (-174, -228, 1114, 962, 718, -207), (-170, -225, 1116, 931, 718, -207),
               (-168, -218, 1000, 898, 683, -217), (-168, -218, 1000, 935, 676, -205),
               (-169, -217, 1010, 883, 683, -205), (-200, -218, 996, 921, 699, -205),
               (-180, -293, 1090, 1010, 699, -205), (-180, -293, 1090, 1010, 699, -205)]
    for m in metrics:
        out.append("  {%d, %d, %d, %d, %d, %d}," % m)
    out.append("}};")
    out.append("")
    out.append("}  // namespace kestrane")
    return "\n".join(out) + "\n"


# --- /Differences texts ---------------------------------------------------------------------

LATIN_SET = set(LATIN)
SCRIPT_SUFFIXES = ("cyrillic", "hebrew", "greek", "arabic", "thai", "small", "monospace",
                   "superior", "inferior", "cmb", "latin", "armenian")
NAME_OVERRIDES = {0x00A0: "space", 0x00AD: "hyphen", 0x0130: "Idotaccent"}


def glyph_name(u, code_to_names):
    if u in NAME_OVERRIDES:
        return NAME_OVERRIDES[u]
    names = code_to_names.get(u, [])
    if not names:
        return "uni%04X" % u

    def rank(n):
        if n in LATIN_SET:
            group = 0
        elif n.startswith("SF") and n[2:].isdigit():
            group = 1
        elif n.startswith("afii"):
            group = 2
        elif n.endswith("comb"):
            group = 3
        elif not n.endswith(SCRIPT_SUFFIXES):
            group = 4
        else:
            group = 5
        return (group, len(n), n)

    return min(names, key=rank)


def differences_text(codes):
    """codes: list of (code, name) in rising code order."""
    parts = ["["]
    expected = None
    for code, name in codes:
        if code != expected:
            parts.append(str(code))
        parts.append("/" + name)
        expected = code + 1
    parts.append("]")
    return " ".join(parts)


def gen_differences(code_to_names):
    def page_map(icu_name):
        return {b: icu_decode(icu_name, b) for b in range(128, 256)}

    cp1252 = page_map("windows-1252")
    old_winansi = dict(cp1252)
    for c in (128, 142, 158):
        old_winansi[c] = None
    always = {149, 153, 160}
    texts = {}
    for page in (437, 850, 852):
        m = page_map("ibm-%d" % page)
        texts[page] = differences_text([(c, glyph_name(m[c], code_to_names))
                                        for c in range(128, 256) if m[c] is not None])
    for page in (874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258):
        m = page_map("windows-%d" % page)
        codes = []
        for c in range(128, 256):
            u = m[c]
            if u is None:
                continue
            if (c == 128 and u == 0x20AC) or (c in always and u == cp1252[c]) or u != old_winansi[c]:
                codes.append((c, glyph_name(u, code_to_names)))
        texts[page] = differences_text(codes)

    given = {
        1252: "[ 128 /Euro 142 /Zcaron 149 /bullet 153 /trademark 158 /zcaron 160 /space ]",
        1254: "[ 128 /Euro 149 /bullet 153 /trademark 160 /space 208 /Gbreve 221 /Idotaccent "
              "/Scedilla 240 /gbreve 253 /dotlessi /scedilla ]",
        1258: "[ 128 /Euro 149 /bullet 153 /trademark 160 /space 195 /Abreve 204 /gravecomb "
              "208 /Dcroat 210 /hookabovecomb 213 /Ohorn 221 /Uhorn /tildecomb 227 /abreve "
              "236 /acutecomb 240 /dcroat 242 /dotbelowcomb 245 /ohorn 253 /uhorn /dong ]",
    }
    for page, text in given.items():
        if texts[page] != text:
            print("note: generated %d differs from the fixed text:\n  %s" % (page, texts[page]),
                  file=sys.stderr)
        texts[page] = text

    out = []
    out.append("// Generated by scripts/gen_font_tables.py: do not edit by hand.")
    out.append("// Each text lists, from code 128 on, the Adobe glyph names of a code page's characters")
    out.append("// (ICU's mapping of the page to Unicode, names from the Adobe Glyph List, uniXXXX where")
    out.append("// the list has none); the OEM pages list all of 128..255, the Windows pages the codes")
    out.append("// that WinAnsiEncoding does not already give them.")
    out.append('#include "engine/code_page_differences.h"')
    out.append("")
    out.append("namespace kestrane {")
    out.append("")
    out.append("std::string_view CodePageDifferences(int code_page) {")
    out.append("  switch (code_page) {")
    for page in sorted(texts):
        out.append("    case %d:" % page)
        text = texts[page]
        # Split long texts into adjacent literals at blanks.
        chunks, line = [], ""
        for word in text.split(" "):
            if len(line) + len(word) + 1 > 84:
                chunks.append(line + " ")
                line = word
            else:
                line = word if not line else line + " " + word
        chunks.append(line)
        out.append("      return " + "\n             ".join('"%s"' % c for c in chunks) + ";")
    out.append("    default:")
    out.append('      return {};')
    out.append("  }")
    out.append("}")
    out.append("")
    out.append("}  // namespace kestrane")
    return "\n".join(out) + "\n"


def gen_glyph_names(code_to_names):
    """Every character the Adobe Glyph List names, with the name the /Differences texts use."""
    out = []
    out.append("// Generated by scripts/gen_font_tables.py: do not edit by hand.")
    out.append("// Every character the Adobe Glyph List names, in rising order, with the one name the code")
    out.append("// pages' /Differences texts would give it.")
    out.append('#include "engine/glyph_names.h"')
    out.append("")
    out.append("namespace kestrane {")
    out.append("")
    codes = sorted(code_to_names)
    out.append("const TAdobeGlyphName kAdobeGlyphNames[] = {")
    for u in codes:
        out.append('  {0x%04X, "%s"},' % (u, glyph_name(u, code_to_names)))
    out.append("};")
    out.append("")
    out.append("const size_t kAdobeGlyphNameCount = sizeof kAdobeGlyphNames / sizeof kAdobeGlyphNames[0];")
    out.append("")
    out.append("}  // namespace kestrane")
    return "\n".join(out) + "\n"


def main():
    name_to_code, code_to_names = read_agl()
    with open("engine/standard_font_tables.cpp", "w") as f:
        f.write(gen_standard_tables(name_to_code))
    with open("engine/code_page_differences.cpp", "w") as f:
        f.write(gen_differences(code_to_names))
    with open("engine/adobe_glyph_names.cpp", "w") as f:
        f.write(gen_glyph_names(code_to_names))


if __name__ == "__main__":
    main()
