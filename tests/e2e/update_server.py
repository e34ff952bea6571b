#!/usr/bin/env python3
"""The update web server of the whole-update scenario.

    update_server.py ROOT

Serves the files below ROOT on 127.0.0.1:80 and notes every request in
ROOT/requests.log. The recipe is answered at once; every other file only
once ROOT/release exists (at most a minute later), so that the scenario
decides when the updater's downloads may finish.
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
        if not self.path.endswith("/server_recipe.xml"):
            for _ in range(600):
                if os.path.exists(os.path.join(root, "release")):
                    break
                time.sleep(0.1)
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


server = http.server.ThreadingHTTPServer(("127.0.0.1", 80), Handler)
server.daemon_threads = True
server.serve_forever()
