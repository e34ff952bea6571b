#!/usr/bin/env python3
"""A web server for the updater scenario that fails one file on purpose.

    bad_server.py ROOT FILE MODE

Serves the files below ROOT on 127.0.0.1:80; the request for FILE (a path
like /oxu/libx.so) is answered by MODE: "404" (an error page), "reset" (half
the body, then the connection is reset) or "stall" (a little of the body,
then nothing for two minutes). Every request is noted in ROOT/requests.log.
"""
import http.server
import os
import socket
import struct
import sys
import time

root, bad_path, mode = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        try:
            with open(os.path.join(root, self.path.lstrip("/")), "rb") as f:
                body = f.read()
        except OSError:
            body = None
        if body is None or (self.path == bad_path and mode == "404"):
            page = b"<html>not here</html>"
            self.send_response(404)
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.path != bad_path:
            self.wfile.write(body)
            return
        if mode == "reset":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
            return
        if mode == "stall":
            self.wfile.write(body[: len(body) // 4])
            self.wfile.flush()
            time.sleep(120)
            return

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 80), Handler)
server.daemon_threads = True
server.serve_forever()
