#!/usr/bin/env python3
"""A loopback web server for the updater's tests that sends one body fast.

    stream_server.py ROOT PATH SIZE [ANNOUNCED]

Serves the files below ROOT on 127.0.0.1, on a free port that it prints as
its first line; the request for PATH (like /oxu/libx.so) is answered with
SIZE bytes of zeros as fast as the connection takes them, after a
Content-Length of ANNOUNCED when given (without one otherwise: the end is
the connection's). Ends when its standard input closes.
"""
import http.server
import os
import sys
import threading

root, big_path, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
announced = int(sys.argv[4]) if len(sys.argv) > 4 else None
PIECE = b"\0" * (256 * 1024)


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == big_path:
            self.send_response(200)
            if announced is not None:
                self.send_header("Content-Length", str(announced))
            self.send_header("Connection", "close")
            self.end_headers()
            left = size
            try:
                while left > 0:
                    n = min(left, len(PIECE))
                    self.wfile.write(PIECE[:n])
                    left -= n
            except OSError:
                pass
            self.close_connection = True
            return
        try:
            with open(os.path.join(root, self.path.lstrip("/")), "rb") as f:
                body = f.read()
            status = 200
        except OSError:
            body, status = b"not here", 404
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
server.shutdown()
