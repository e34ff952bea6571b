#!/usr/bin/env python3
"""The update server for the end-to-end test: serves "<www>/oxu/server_recipe.xml"
on 127.0.0.1:80. The file "<www>/mode" says how each request is answered:
"serve" (200 and the file), "404" (an error page whose body is the recipe),
"drop" (the connection is closed without an answer), "trickle" (200 and the
file, one byte a second) or "silent" (no answer at all). Each request is
noted in "<www>/requests.log" as "MODE PATH"; for "trickle" and "silent" the
line "gone MODE SECONDS" follows once the client has closed the connection
(both give up after 120 s)."""
import http.server
import os
import socket
import select
import sys
import time

www = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(www, "mode")) as f:
            mode = f.read().strip()
        with open(os.path.join(www, "requests.log"), "a") as log:
            log.write("%s %s\n" % (mode, self.path))
        if mode in ("trickle", "silent"):
            self.hold(mode)
            return
        if mode == "drop":
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        try:
            with open(os.path.join(www, self.path.lstrip("/")), "rb") as f:
                body = f.read()
        except OSError:
            body = b"not here"
        status = 200 if mode == "serve" else 404
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def hold(self, mode):
        """Answers as slowly as MODE says until the client goes."""
        start = time.monotonic()
        body = b""
        if mode == "trickle":
            with open(os.path.join(www, self.path.lstrip("/")), "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
        self.close_connection = True
        sent = 0
        while time.monotonic() - start < 120:
            # A closed connection reads as end of data.
            readable, _, _ = select.select([self.connection], [], [], 1.0)
            try:
                if readable and not self.connection.recv(1024):
                    break
                if mode == "trickle" and sent < len(body):
                    self.connection.sendall(body[sent:sent + 1])
                    sent += 1
            except OSError:
                break
        with open(os.path.join(www, "requests.log"), "a") as log:
            log.write("gone %s %.1f\n" % (mode, time.monotonic() - start))

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer(("127.0.0.1", 80), Handler).serve_forever()
