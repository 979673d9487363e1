"""A small HTTPS server for the update-service tests, on 127.0.0.1 only.

usage: https_server.py CERT KEY ROOT PORTFILE

Serves the files under ROOT (a query part is ignored). /hang waits without answering, for
time-out tests; /error answers 500. The user agent of every request is appended to
ROOT/../agents.txt. The port chosen is written to PORTFILE once the server listens; the
server ends by itself after two minutes.
"""

import functools
import http.server
import os
import ssl
import sys
import threading
import time

cert, key, root, portfile = sys.argv[1:5]
agents = os.path.join(os.path.dirname(os.path.abspath(root)), "agents.txt")


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        with open(agents, "a", encoding="utf-8") as f:
            f.write(self.headers.get("User-Agent", "") + "\n")
        if self.path.startswith("/hang"):
            time.sleep(30)
            return
        if self.path.startswith("/error"):
            self.send_error(500)
            return
        super().do_GET()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Handler, directory=root))
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(portfile + ".tmp", "w", encoding="ascii") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
threading.Timer(120, server.shutdown).start()
server.serve_forever()
