#!/usr/bin/python3
"""End-to-end timings of paraloom on generated contract pairs, beside LibreOffice.

    bench/e2e/run.py BUILD_DIR [--sizes 30,300,3000,10000] [--repeats 3] [--no-office]
                     [--no-native-pdf]

For every pair (sizes x edit profiles "2" and "20" per cent, and the "block" profile: 3,000
paragraphs all slightly edited) it writes alt/neu as DOCX and as TXT (BUILD_DIR/bin/e2e_docx_pair)
and takes the best wall time of REPEATS runs of

  - paraloom --docx, --pdf, --docx --pdf on the DOCX pair (the native Word road, and its PDF);
  - paraloom --docx, --pdf on the TXT pair (the standard writers on the same texts);
  - the floor: unzip and parse both packages, zip the result (BUILD_DIR/bin/e2e_docx_floor);
  - LibreOffice's Compare Document on the DOCX pair through UNO (load the new document,
    compare with the old, store the result as DOCX), when Debian's python3-uno is installed;
    the office is started once beforehand and its start-up is reported on its own.

A paraloom run that takes longer than --limit seconds (default 300) is stopped and shown as
">limit".

It prints one table: seconds, then the DOCX road as a multiple of the floor, --pdf against
--docx, and LibreOffice against paraloom --docx. Run it with Debian's /usr/bin/python3 (the
uno module lives there).
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time


def best_time(argv, repeats, limit):
    """Best wall time of a paraloom run, each into a fresh output folder; None when a run
    takes longer than `limit` seconds (its process group is then killed)."""
    best = None
    for _ in range(repeats):
        out = tempfile.mkdtemp(prefix="paraloom_e2e_out_")
        start = time.perf_counter()
        proc = subprocess.Popen(argv + ["-o", out], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        # A blocking wait ends the moment the process does (a wait with a timeout polls, in
        # steps of up to 50 ms); the limit is a timer that kills the process group.
        expired = threading.Event()

        def kill():
            expired.set()
            os.killpg(proc.pid, signal.SIGKILL)

        timer = threading.Timer(limit, kill)
        timer.start()
        code = proc.wait()
        took = time.perf_counter() - start
        timer.cancel()
        if expired.is_set():
            shutil.rmtree(out, ignore_errors=True)
            return None
        shutil.rmtree(out, ignore_errors=True)
        if code != 0:
            raise RuntimeError("%s failed with status %d" % (" ".join(argv), code))
        best = took if best is None else min(best, took)
    return best


def seconds(value, limit):
    return ">%d" % limit if value is None else "%.3f" % value


def ratio(a, b, digits=2):
    return "-" if a is None or b is None else "%.*f" % (digits, a / b)


class Office:
    """A headless LibreOffice reached through UNO on a local socket."""

    def __init__(self, work):
        import uno  # noqa: F401  (checked by the caller)
        self.work = work
        self.port = self._free_port()
        profile = "file://" + os.path.join(work, "lo-profile")
        start = time.perf_counter()
        self.proc = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore", "--nologo",
             "--nodefault", "-env:UserInstallation=" + profile,
             "--accept=socket,host=127.0.0.1,port=%d;urp;" % self.port],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ctx = self._connect()
        self.startup = time.perf_counter() - start
        smgr = self.ctx.ServiceManager
        self.desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
        self.dispatcher = smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper",
                                                         self.ctx)

    @staticmethod
    def _free_port():
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            return s.getsockname()[1]

    def _connect(self):
        import uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        url = "uno:socket,host=127.0.0.1,port=%d;urp;StarOffice.ComponentContext" % self.port
        deadline = time.time() + 60
        while True:
            try:
                return resolver.resolve(url)
            except Exception:
                if time.time() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("LibreOffice did not answer on its UNO socket")
                time.sleep(0.1)

    @staticmethod
    def _props(**values):
        import uno
        from com.sun.star.beans import PropertyValue
        out = []
        for name, value in values.items():
            p = PropertyValue()
            p.Name = name
            p.Value = value
            out.append(p)
        return tuple(out)

    def compare(self, alt, neu, result):
        import uno
        doc = self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(neu), "_blank", 0,
                                                self._props(Hidden=True))
        try:
            frame = doc.getCurrentController().getFrame()
            self.dispatcher.executeDispatch(
                frame, ".uno:CompareDocuments", "", 0,
                self._props(URL=uno.systemPathToFileUrl(alt), NoAcceptDialog=True))
            doc.storeToURL(uno.systemPathToFileUrl(result),
                           self._props(FilterName="MS Word 2007 XML"))
        finally:
            doc.close(True)

    def best_compare(self, alt, neu, repeats):
        best = None
        for _ in range(repeats):
            result = os.path.join(self.work, "lo-result.docx")
            start = time.perf_counter()
            self.compare(alt, neu, result)
            took = time.perf_counter() - start
            best = took if best is None else min(best, took)
        return best

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def have_uno():
    try:
        import uno  # noqa: F401
        return shutil.which("soffice") is not None
    except ImportError:
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--sizes", default="30,300,3000,10000")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--no-office", action="store_true")
    parser.add_argument("--no-native-pdf", action="store_true",
                        help="leave out --pdf and --docx --pdf on the DOCX pair (printed by "
                             "LibreOffice, the slowest columns)")
    parser.add_argument("--limit", type=int, default=300,
                        help="seconds after which a paraloom run is stopped and shown as >limit")
    args = parser.parse_args()
    binary = os.path.join(args.build, "bin")
    paraloom = os.path.join(binary, "paraloom")
    work = tempfile.mkdtemp(prefix="paraloom_e2e_")
    cases = [(int(n), p) for n in args.sizes.split(",") for p in ("2", "20")]
    cases.append((3000, "block"))
    cases.append((3000, "structured"))

    office = None
    if not args.no_office and have_uno():
        office = Office(work)
        print("LibreOffice start-up (once, not in the figures): %.2f s" % office.startup)
    elif not args.no_office:
        print("LibreOffice through UNO: python3-uno or soffice missing, column left out")

    head = ("pair", "paras", "words", "floor", "docx", "pdf", "docx+pdf", "txt:docx",
            "txt:pdf", "LO", "docx/floor", "pdf/docx", "txt pdf/docx", "LO/docx")
    print(("%-11s %6s %7s" + " %8s" * 7 + " %11s %9s %12s %8s") % head)
    try:
        for n, profile in cases:
            pair = os.path.join(work, "n%d_%s" % (n, profile))
            counts = subprocess.run([os.path.join(binary, "e2e_docx_pair"), pair, str(n),
                                     profile], check=True, capture_output=True,
                                    text=True).stdout.split()
            alt, neu = os.path.join(pair, "alt.docx"), os.path.join(pair, "neu.docx")
            alt_txt, neu_txt = os.path.join(pair, "alt.txt"), os.path.join(pair, "neu.txt")
            floor = float(subprocess.run(
                [os.path.join(binary, "e2e_docx_floor"), alt, neu,
                 os.path.join(pair, "floor.docx"), str(args.repeats)],
                check=True, capture_output=True, text=True).stdout) / 1000.0
            lim = args.limit
            docx = best_time([paraloom, alt, neu, "--docx"], args.repeats, lim)
            pdf = both = None
            if not args.no_native_pdf:
                pdf = best_time([paraloom, alt, neu, "--pdf"], args.repeats, lim)
                both = best_time([paraloom, alt, neu, "--docx", "--pdf"], args.repeats, lim)
            txt_docx = best_time([paraloom, alt_txt, neu_txt, "--docx"], args.repeats, lim)
            txt_pdf = best_time([paraloom, alt_txt, neu_txt, "--pdf"], args.repeats, lim)
            lo = office.best_compare(alt, neu, args.repeats) if office else None
            print(("%-11s %6s %7s %8.3f" + " %8s" * 6 + " %11s %9s %12s %8s") % (
                "%d/%s" % (n, profile), counts[1], counts[3], floor,
                seconds(docx, lim),
                "-" if args.no_native_pdf else seconds(pdf, lim),
                "-" if args.no_native_pdf else seconds(both, lim),
                seconds(txt_docx, lim), seconds(txt_pdf, lim),
                "%.3f" % lo if lo is not None else "-", ratio(docx, floor, 1),
                ratio(pdf, docx), ratio(txt_pdf, txt_docx), ratio(lo, docx, 1)), flush=True)
    finally:
        if office:
            office.close()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
