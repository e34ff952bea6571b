#!/usr/bin/env python3
"""The update web server of the whole-update scenario.

    update_server.py ROOT

Serves the files below ROOT on 127.0.0.1:80 and notes every request in
ROOT/requests.log. The recipe is answered at once; every other file is sent
a byte a second (for at most five minutes) until ROOT/release exists and
then whole, so that the scenario decides when the updater's downloads may
finish.
"""
import http.server
import os
import sys
import time

root = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        try:
            with open(os.path.join(root, self.path.lstrip("/")), "rb") as f:
                body = f.read()
            status = 200
        except OSError:
            body, status = b"not here", 404
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        sent = 0
        if status == 200 and not self.path.endswith("/server_recipe.xml"):
            # A byte a second keeps the download alive and unfinished until
            # the scenario releases it.
            for _ in range(300):
                if os.path.exists(os.path.join(root, "release")) or sent >= len(body) - 1:
                    break
                self.wfile.write(body[sent:sent + 1])
                self.wfile.flush()
                sent += 1
                time.sleep(1)
            while not os.path.exists(os.path.join(root, "release")):
                time.sleep(0.2)
        self.wfile.write(body[sent:])

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 80), Handler)
server.daemon_threads = True
server.serve_forever()
