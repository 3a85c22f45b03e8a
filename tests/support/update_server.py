#!/usr/bin/env python3
"""A small web server on 127.0.0.1 for the update tests.

Usage: update_server.py SERVED_DIR CERT_DIR

Makes a throw-away certificate authority and a server certificate for 127.0.0.1 in CERT_DIR
(ca.pem is what a test trusts), serves SERVED_DIR over HTTP and HTTPS, prints
"HTTP <port> HTTPS <port>" and runs until its standard input closes. Every request is logged
to SERVED_DIR/requests.log as one tab-separated line: method, path, proxied (0/1), User-Agent,
Accept, Cache-Control.

Paths:
  /data/NAME           the file with its length
  /nolength/NAME       the file without a length
  /gone/NAME           HEAD answers with the length, GET with 404
  /status/CODE         that status, no body
  /redirect/N/PATH     a 302 to /redirect/N-1/PATH; at 0, PATH itself
  /slow/MS/NAME        the file in 4096-byte pieces, MS milliseconds apart
  /hang/NAME           no answer for 20 seconds
A request with an absolute URL (as a proxy receives it) is served by its path.
"""
import http.server
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

SERVED, CERTS = sys.argv[1], sys.argv[2]
LOG_LOCK = threading.Lock()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_certificates():
    ca_key, ca_pem = os.path.join(CERTS, "ca.key"), os.path.join(CERTS, "ca.pem")
    key, csr, pem = (os.path.join(CERTS, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(CERTS, "server.ext")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_pem,
            "-days", "2", "-subj", "/CN=Sonarium Test Authority",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
            "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n"
                "basicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
            "-out", pem, "-days", "2", "-extfile", ext)
    return key, pem


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.answer(head=True)

    def do_GET(self):
        self.answer(head=False)

    def answer(self, head):
        proxied = int(self.path.startswith("http://") or self.path.startswith("https://"))
        path = urllib.parse.urlsplit(self.path).path
        with LOG_LOCK, open(os.path.join(SERVED, "requests.log"), "a") as log:
            log.write("\t".join([self.command, path, str(proxied),
                                 self.headers.get("User-Agent", ""),
                                 self.headers.get("Accept", ""),
                                 self.headers.get("Cache-Control", "")]) + "\n")
        self.route(path, head)

    def route(self, path, head):
        parts = path.lstrip("/").split("/")
        kind = parts[0]
        if kind == "redirect" and len(parts) >= 3:
            left = int(parts[1])
            rest = "/".join(parts[2:])
            if left > 0:
                self.send_response(302)
                self.send_header("Location", "/redirect/%d/%s" % (left - 1, rest))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            return self.route("/" + rest, head)
        if kind == "status":
            self.send_response(int(parts[1]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if kind == "hang":
            time.sleep(20)
            return
        name = parts[-1]
        file = os.path.join(SERVED, name)
        if not os.path.isfile(file) or (kind == "gone" and not head):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(file, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if kind != "nolength":
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if head:
            return
        if kind == "slow":
            pause = int(parts[1]) / 1000.0
            for at in range(0, len(body), 4096):
                self.wfile.write(body[at:at + 4096])
                self.wfile.flush()
                time.sleep(pause)
        else:
            self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped connections are part of the tests


def main():
    key, pem = make_certificates()
    plain = Server(("127.0.0.1", 0), Handler)
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem, key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("HTTP %d HTTPS %d" % (plain.server_address[1], secure.server_address[1]), flush=True)
    sys.stdin.read()


main()
