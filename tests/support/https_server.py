#!/usr/bin/python3
"""A small HTTPS server on 127.0.0.1 for the update-check tests.

It serves the routes of a table (--routes): one line per path, tab-separated: the path, the HTTP status,
the Location header ("-" for none; "{port}" in it stands for the server's own port), a file whose bytes are the body ("-" for none) and a number of filler
bytes added to the body. Other paths get 404. TLS comes from --cert and --key.

It listens on a free port and prints "PORT <n>" once ready. Each request adds a line "GET <path> <user
agent>" to "requests.log" in the --out folder. It stops when its standard input closes, so it never
outlives the test.
"""

import argparse
import http.server
import os
import ssl
import sys
import threading


def read_routes(path):
    routes = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            route, status, location, body_file, filler = line.split("\t")
            body = b""
            if body_file != "-":
                with open(body_file, "rb") as b:
                    body = b.read()
            body += b"x" * int(filler)
            routes[route] = (int(status), None if location == "-" else location, body)
    return routes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    routes = read_routes(args.routes)
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *args):
            pass

        def do_GET(self):
            with log_lock:
                with open(os.path.join(args.out, "requests.log"), "a", encoding="utf-8") as f:
                    f.write("GET %s %s\n" % (self.path, self.headers.get("User-Agent", "")))
            status, location, body = routes.get(self.path, (404, None, b"<html>not found</html>"))
            self.send_response(status)
            if location:
                self.send_header("Location", location.replace("{port}", str(self.server.server_address[1])))
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % port, flush=True)
    while os.read(sys.stdin.fileno(), 4096):
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
