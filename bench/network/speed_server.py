#!/usr/bin/env python3
"""A local stand-in for the speed-test service: GET /__down?bytes=N sends N bytes, POST /__up
reads the body and answers 200. HTTP/1.1 with keep-alive, so a client may reuse its connection.

    speed_server.py ADDRESS PORT [--tls CERT KEY] [--ignore-expect] [--upload MODE]

--tls speaks HTTPS with the given certificate chain and key. --ignore-expect never answers
"Expect: 100-continue" (as many servers do), so a client that waits for the interim answer stalls.
--upload sets how POST /__up is met: "fair" (the default) reads the whole body, then answers 200;
the hostile ones answer 200 at once without reading the body, then "never-read" stalls with the
connection open, "reset" closes it with a reset, "close" says "Connection: close" and closes.
"""
import argparse
import socket
import ssl
import struct
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

CHUNK = b"\0" * (256 * 1024)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_expect_100(self):
        if self.server.ignore_expect:
            return True
        return super().handle_expect_100()

    def do_GET(self):
        url = urlparse(self.path)
        if url.path != "/__down":
            self.send_error(404)
            return
        n = int(parse_qs(url.query).get("bytes", ["0"])[0])
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(n))
        self.end_headers()
        while n > 0:
            piece = CHUNK[: min(n, len(CHUNK))]
            self.wfile.write(piece)
            n -= len(piece)

    def do_POST(self):
        mode = self.server.upload
        if mode != "fair":
            self.send_response(200)
            if mode == "close":
                self.send_header("Connection", "close")
            self.send_header("Content-Length", "0")
            self.end_headers()
            self.wfile.flush()
            if mode == "never-read":
                while True:
                    time.sleep(3600)
            if mode == "reset":
                raw = self.connection
                if isinstance(raw, ssl.SSLSocket):
                    raw = socket.socket(fileno=raw.detach())
                raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                raw.close()
            self.close_connection = True
            return
        n = int(self.headers.get("Content-Length", "0"))
        while n > 0:
            got = self.rfile.read(min(n, len(CHUNK)))
            if not got:
                break
            n -= len(got)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(ThreadingHTTPServer):
    tls = None
    ignore_expect = False
    upload = "fair"

    def get_request(self):
        sock, addr = super().get_request()
        if self.tls:
            # The handshake happens on the handler's thread, so a client that only connects
            # (a latency probe) cannot hold up the others.
            sock = self.tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, addr

    def handle_error(self, request, client_address):
        pass  # clients that connect and leave are expected


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("address")
    ap.add_argument("port", type=int)
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    ap.add_argument("--ignore-expect", action="store_true")
    ap.add_argument("--upload", choices=["fair", "never-read", "reset", "close"], default="fair")
    args = ap.parse_args()
    server = Server((args.address, args.port), Handler)
    server.ignore_expect = args.ignore_expect
    server.upload = args.upload
    if args.tls:
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(*args.tls)
    server.serve_forever()
