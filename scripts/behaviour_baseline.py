#!/usr/bin/env python3
"""Compares the PDFs that two revisions write for a fixed set of conversions.

    scripts/behaviour_baseline.py OLD_REV [NEW_REV]

Each revision (NEW_REV default: the working tree) is built in release mode in a folder of its
own under /tmp (a revision through a detached git worktree), then every conversion of the set
runs through that build's libkestrane.so, loaded with ctypes in a process of its own. Two
files count as the same when
  - neither encrypted nor Flate-compressed: their bytes match once dates, /ID and generated resource names (a prefix and
    8 hexadecimal digits, hashed from addresses, so of fixed length) are masked, and
  - always: every object, by its own number, matches in qpdf's JSON form (streams decoded and
    decrypted) once dates, /ID, /O, /U are masked and each generated name is replaced by its
    order of first use, or a name no stream uses by the object it stands for (compressed streams
    change with the names, so bytes cannot tell).
Prints one line per differing conversion and exits 1 if any.
"""
import base64
import ctypes
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The whole-export fuzz seeds: one small real file of every format after an option byte.
SEEDS = os.path.join(ROOT, "fuzz", "corpus", "vorlenta_image")

# Vorlenta's arguments after the two file names, by name, with the defaults a caller gives.
DEFAULTS = dict(tiff_page=0, title="", author="", subject="", keywords="", border=0,
                paper="", width=0, height=0, red="", green="", blue="", position=1,
                transparency=0, compress=0, printing=0, copying=0, changing=0, comments=0,
                encryption=0, master="", user="")
ORDER = list(DEFAULTS)


def conversions():
    """(label, source, arguments) for every conversion of the set."""
    seeds = sorted(f for f in os.listdir(SEEDS) if not f.startswith("."))
    for name in seeds:
        yield name, name, {}
        yield name + ":compress", name, dict(compress=1)
    pick = dict(tiff="three-pages.tif", png="rgba8.png", jpeg="a.jpg", emf="oneshot.emf",
                wmf="objects.wmf", gif="two-frames.gif", bmp="file-pal8.bmp")
    yield "every-page", pick["tiff"], dict(tiff_page=99999)
    yield "page-2", pick["tiff"], dict(tiff_page=2)
    yield "whole-tiff", pick["tiff"], dict(tiff_page=-1)
    for kind, name in pick.items():
        yield kind + ":a4-border", name, dict(paper="A4 LANDSCAPE", border=36, position=2)
        yield kind + ":size-colour", name, dict(width=300, height=200, red="0.5", green="0.25",
                                                blue="0", transparency=40, position=0)
    yield "info", pick["png"], dict(title="Größe ünïcödé 图", author="A. Ü", subject="s",
                                    keywords="k1 k2")
    for mode in (1, 2, 3):
        yield "encrypt%d" % mode, pick["emf"], dict(encryption=mode, master="owner", user="",
                                                    printing=1, copying=1, compress=mode == 3)
        yield "encrypt%d-user" % mode, pick["jpeg"], dict(encryption=mode, master="o",
                                                          user="u", changing=1)


def write_sources(folder):
    """The seeds without their leading option byte, as the files the set converts."""
    os.makedirs(folder)
    for name in os.listdir(SEEDS):
        with open(os.path.join(SEEDS, name), "rb") as seed:
            data = seed.read()[1:]
        with open(os.path.join(folder, name), "wb") as source:
            source.write(data)


def run_set(library, sources, out_dir):
    """Runs the set through one library (called in a process of its own)."""
    lib = ctypes.CDLL(library)
    fn = lib.Vorlenta
    fn.restype = ctypes.c_int
    codes = {}
    for label, source, args in conversions():
        values = dict(DEFAULTS, **args)
        target = os.path.join(out_dir, re.sub(r"[^A-Za-z0-9.-]", "_", label) + ".pdf")
        call = [os.path.join(sources, source).encode(), target.encode()]
        for key in ORDER:
            v = values[key]
            call.append(v.encode() if isinstance(v, str) else ctypes.c_int(int(v)))
        codes[label] = fn(*call)
    with open(os.path.join(out_dir, "codes.txt"), "w") as f:
        for label, code in codes.items():
            f.write("%s %d\n" % (label, code))


GENERATED = re.compile(r"(RiruvAZI[A-Za-z]+|cSQDF)[0-9a-fA-F]{8}")
RAW_MASKS = [
    (rb"/(CreationDate|ModDate)\s*\((D:)?[^)]*\)", rb"/\1(DATE)"),
    (rb"<xmp:(\w+Date)>[^<]*<", rb"<xmp:\1>DATE<"),
    (rb"/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\]", rb"/ID[<ID><ID>]"),
    (GENERATED.pattern.encode(), rb"\1NAME____"),
]


# One "/name N G R" entry of a dictionary whose name is generated (once masked).
MASKED_ENTRY = rb"/[A-Za-z]+NAME____\s+\d+\s+\d+\s+R\s*"


def raw_masked(path):
    """The file's bytes with dates, /ID and generated names masked (their lengths are fixed,
    so offsets stay comparable). A dictionary writes its entries in the order of their names,
    random ones too: each run of entries of generated names is sorted."""
    data = open(path, "rb").read()
    for pattern, replacement in RAW_MASKS:
        data = re.sub(pattern, replacement, data)
    return re.sub(rb"(?:" + MASKED_ENTRY + rb")+",
                  lambda m: b"".join(sorted(re.findall(MASKED_ENTRY, m.group(0)))), data)


def canonical(path, password):
    """Every object by its own number, streams decoded and decrypted (qpdf's JSON), with
    dates, /ID, /O, /U masked and each generated name replaced by its order of first use."""
    args = ["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=all"]
    if password:
        args.append("--password=" + password)
    found = subprocess.run(args + [path], capture_output=True, text=True)
    if not found.stdout:
        return "unreadable: " + found.stderr
    objects = json.loads(found.stdout)["qpdf"][1]
    names = {}

    def rename(text):
        return GENERATED.sub(lambda m: names.setdefault(m.group(0), "GEN%d" % len(names)), text)

    def renamed(value):
        if isinstance(value, dict):
            return {rename(k): renamed(v) for k, v in value.items()}
        if isinstance(value, list):
            return [renamed(v) for v in value]
        return rename(value) if isinstance(value, str) else value

    def number(key):
        parts = key.split()
        return (int(parts[0].split(":")[1]), int(parts[1])) if key.startswith("obj:") else (1 << 30, 0)

    # Names take their numbers from their first use in a stream (drawing order, the same from
    # run to run), before the dictionaries, whose keys come sorted by the names themselves.
    for key in sorted(objects, key=number):
        stream = objects[key].get("stream") if isinstance(objects[key], dict) else None
        if stream and "data" in stream:
            rename(base64.b64decode(stream["data"]).decode("latin-1"))

    # A name no stream uses (a font made but never drawn with) is named after the object a
    # dictionary maps it to, not numbered in the order of its random spelling.
    def name_unused(value):
        if isinstance(value, dict):
            for k, v in value.items():
                bare = k.lstrip("/")
                if GENERATED.fullmatch(bare) and bare not in names and isinstance(v, str):
                    names[bare] = "UNUSED(%s)" % v
                name_unused(v)
        elif isinstance(value, list):
            for v in value:
                name_unused(v)

    for key in sorted(objects, key=number):
        name_unused(objects[key])
    lines = []
    for key in sorted(objects, key=number):
        entry = objects[key]
        stream = entry.get("stream") if isinstance(entry, dict) else None
        if stream and "data" in stream:
            data = base64.b64decode(stream["data"]).decode("latin-1")
            stream = dict(stream, data=data)
            entry = dict(entry, stream=stream)
        value = entry.get("value") if isinstance(entry, dict) else None
        if isinstance(value, dict):
            # Run-dependent bytes may hold any character, "]" and '"' too: masked before the text.
            masked = {k: "MASKED" for k in ("/ID", "/O", "/U", "/OE", "/UE", "/Perms") if k in value}
            entry = dict(entry, value=dict(value, **masked))
        text = json.dumps(renamed(entry), sort_keys=True, ensure_ascii=False)
        text = re.sub(r'"/(CreationDate|ModDate)": "[^"]*"', r'"/\1": "DATE"', text)
        text = re.sub(r'"/(ID|O|U|OE|UE|Perms)": (\[[^]]*\]|"[^"]*")', r'"/\1": "MASKED"', text)
        text = re.sub(r"<xmp:(\w+Date)>[^<]*<", r"<xmp:\1>DATE<", text)
        lines.append(key + " " + text)
    return "\n".join(lines)


def same(path_a, path_b, password):
    """True when the two files are the same once run-dependent parts are set aside."""
    plain = all(b"/Encrypt" not in data and b"/FlateDecode" not in data
                for data in (open(p, "rb").read() for p in (path_a, path_b)))
    if plain and raw_masked(path_a) != raw_masked(path_b):
        return False
    return canonical(path_a, password) == canonical(path_b, password)


def build(rev, folder):
    source = ROOT
    if rev != "WORKTREE":
        source = os.path.join(folder, "src")
        if not os.path.isdir(source):
            subprocess.run(["git", "-C", ROOT, "worktree", "add", "-q", "--detach", source, rev],
                           check=True)
    out = os.path.join(folder, "build")
    subprocess.run(["cmake", "-S", source, "-B", out, "-DCMAKE_BUILD_TYPE=Release",
                    "-DKESTRANE_TESTS=OFF", "-DKESTRANE_TESTAPP=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", out, "-j%d" % os.cpu_count()], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(out, "libkestrane.so"), source


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "--run":
        run_set(sys.argv[2], sys.argv[3], sys.argv[4])
        return 0
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    old, new = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "WORKTREE"
    work = tempfile.mkdtemp(prefix="kestrane-baseline-")
    outs, trees = [], []
    sources = os.path.join(work, "sources")
    write_sources(sources)
    for index, rev in enumerate((old, new)):
        folder = os.path.join(work, "rev%d" % index)
        os.makedirs(folder)
        library, source = build(rev, folder)
        if rev != "WORKTREE":
            trees.append(source)
        out = os.path.join(folder, "pdf")
        os.makedirs(out)
        subprocess.run([sys.executable, os.path.abspath(__file__), "--run", library, sources, out],
                       check=True)
        outs.append(out)
    differing = 0
    codes = [open(os.path.join(o, "codes.txt")).read().splitlines() for o in outs]
    for a, b in zip(*codes):
        if a != b:
            print("result code differs:", a, "->", b)
            differing += 1
    passwords = {label: args.get("user") or args.get("master", "")
                 for label, _, args in conversions()}
    count = 0
    for label, _, _ in conversions():
        name = re.sub(r"[^A-Za-z0-9.-]", "_", label) + ".pdf"
        paths = [os.path.join(o, name) for o in outs]
        present = [os.path.exists(p) for p in paths]
        if present != [True, True]:
            if present[0] != present[1]:
                print("written by one revision only:", label)
                differing += 1
            continue
        count += 1
        if not same(paths[0], paths[1], passwords[label]):
            print("differs:", label, " ".join(paths))
            differing += 1
    for tree in trees:
        subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", tree])
    print("%d conversions compared, %d differ (files kept in %s)" % (count, differing, work))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
