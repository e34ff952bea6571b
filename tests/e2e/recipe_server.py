#!/usr/bin/env python3
"""The update server for the end-to-end test: serves "<www>/oxu/server_recipe.xml"
on 127.0.0.1:80. The file "<www>/mode" says how each request is answered:
"serve" (200 and the file), "404" (an error page whose body is the recipe)
or "drop" (the connection is closed without an answer)."""
import http.server
import os
import socket
import sys

www = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(www, "mode")) as f:
            mode = f.read().strip()
        with open(os.path.join(www, "requests.log"), "a") as log:
            log.write("%s %s\n" % (mode, self.path))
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

    def log_message(self, *args):
        pass


http.server.HTTPServer(("127.0.0.1", 80), Handler).serve_forever()
