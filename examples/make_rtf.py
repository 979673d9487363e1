#!/usr/bin/env python3
"""Writes alt.rtf and neu.rtf from alt.txt and neu.txt through LibreOffice Writer.

Each line of a text becomes one paragraph of a flat OpenDocument file (the title and the
section headings in heading styles, tabs as tabs), which soffice then saves as RTF.
Usage: python3 make_rtf.py  (needs soffice on PATH)
"""
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="0.12cm" fo:text-align="justify"/>
   <style:text-properties style:font-name="Liberation Serif" fo:font-size="11pt"/>
  </style:style>
  <style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.4cm"/>
   <style:text-properties fo:font-size="16pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph"
   style:parent-style-name="Standard" style:default-outline-level="2">
   <style:paragraph-properties fo:margin-top="0.3cm" fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="12pt" fo:font-weight="bold"/>
  </style:style>
 </office:styles>
 <office:body>
  <office:text>
"""

TAIL = """  </office:text>
 </office:body>
</office:document>
"""


def paragraph(line, first):
    body = "<text:tab/>".join(escape(part) for part in line.split("\t"))
    if first:
        return f'   <text:p text:style-name="Title">{body}</text:p>\n'
    if line.startswith("§ ") or line.startswith("Anlage "):
        return f'   <text:h text:style-name="Heading_20_2" text:outline-level="2">{body}</text:h>\n'
    return f'   <text:p text:style-name="Standard">{body}</text:p>\n'


def main():
    with tempfile.TemporaryDirectory(prefix="paraloom_examples_") as work:
        for name in ("alt", "neu"):
            with open(os.path.join(HERE, name + ".txt"), encoding="utf-8") as f:
                lines = f.read().split("\n")
            while lines and lines[-1] == "":
                lines.pop()
            fodt = os.path.join(work, name + ".fodt")
            with open(fodt, "w", encoding="utf-8") as f:
                f.write(HEAD)
                for i, line in enumerate(lines):
                    f.write(paragraph(line, i == 0))
                f.write(TAIL)
            subprocess.run(["soffice", "--headless",
                            "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                            "--convert-to", "rtf", "--outdir", HERE, fodt],
                           check=True, timeout=180)
    return 0


if __name__ == "__main__":
    sys.exit(main())
