#!/usr/bin/python3
"""seed.py TARGET CORPUS OUT: writes the seed inputs of one fuzz target into OUT, taken from
the document corpus in CORPUS (read-only; nothing is written beside it).

rtf, txt, zip, docx take the corpus files of their kind; docx_xml the word/document.xml of
the DOCX files; pdf the PDFs, uncompressed with qpdf --qdf when qpdf is installed (Debian
qpdf), which the fuzzer mutates far better; pdf_lexer the decoded content streams of the PDFs
and pdf_cmap their CMaps;
engine a few hand-made pairs (its input is a byte code, see run_engine.cpp)."""
import hashlib
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
import zlib

MAX_SEED = 256 * 1024  # bytes; larger seeds slow every execution


def files(corpus, *suffixes):
    for p in sorted(corpus.rglob("*")):
        if p.is_file() and p.suffix.lower() in suffixes:
            yield p


def pdf_streams(corpus):
    for pdf in files(corpus, ".pdf"):
        data = pdf.read_bytes()
        for m in re.finditer(rb"stream\r?\n", data):
            end = data.find(b"endstream", m.end())
            if end < 0:
                continue
            raw = data[m.end():end]
            try:
                yield zlib.decompressobj().decompress(raw, 4 * MAX_SEED)
            except zlib.error:
                yield raw


def seeds(target, corpus):
    if target == "rtf":
        yield from (p.read_bytes() for p in files(corpus, ".rtf"))
    elif target == "txt":
        yield from (p.read_bytes() for p in files(corpus, ".txt", ".tsv", ".md"))
    elif target in ("zip", "docx"):
        yield from (p.read_bytes() for p in files(corpus, ".docx", ".docm", ".dotx"))
    elif target == "docx_xml":
        for p in files(corpus, ".docx", ".docm", ".dotx"):
            try:
                with zipfile.ZipFile(p) as z:
                    yield z.read("word/document.xml")
            except Exception:
                pass
    elif target == "pdf":
        qpdf = shutil.which("qpdf")
        with tempfile.TemporaryDirectory() as tmp:
            for p in files(corpus, ".pdf"):
                out = pathlib.Path(tmp) / "qdf.pdf"
                if qpdf and subprocess.run(
                        [qpdf, "--qdf", "--object-streams=disable", str(p), str(out)],
                        capture_output=True).returncode in (0, 3):
                    yield out.read_bytes()
                else:
                    yield p.read_bytes()
    elif target == "pdf_lexer":
        for s in pdf_streams(corpus):
            if b"BT" in s or b" re" in s or b"Do" in s:
                yield s
    elif target == "pdf_cmap":
        for s in pdf_streams(corpus):
            if b"begincmap" in s:
                yield s
    elif target == "engine":
        # Byte 0 options; words are byte % 24; 0xFE ends a paragraph, 0xFF starts the new side.
        old = bytes([0, 1, 2, 3, 4, 0xFE, 5, 6, 7, 8, 9, 0xFE, 10, 11, 12, 13])
        yield old + b"\xff" + bytes([1, 2, 3, 4, 0xFE, 10, 11, 12, 13, 0xFE, 5, 6, 7, 9])
        yield bytes([1]) + old[1:] + b"\xff" + old[6:] + b"\xfe" + old[1:6]
        yield bytes([10]) + old[1:] + b"\xff" + bytes(reversed(old[1:]))
    else:
        sys.exit(f"seed.py: unknown target {target}")


def main():
    target, corpus, out = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    count = 0
    if corpus.is_dir() or target == "engine":
        for data in seeds(target, corpus):
            if 0 < len(data) <= MAX_SEED:
                (out / hashlib.sha1(data).hexdigest()).write_bytes(data)
                count += 1
    print(f"seed.py: {count} seeds for {target} in {out}")


main()
