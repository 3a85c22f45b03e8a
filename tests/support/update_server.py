#!/usr/bin/env python3
"""A small web server on loopback for the update tests.

Usage: update_server.py SERVED_DIR CERT_DIR [ADDRESS]

Makes a throw-away certificate authority and a server certificate for 127.0.0.1 in CERT_DIR
(ca.pem is what a test trusts), serves SERVED_DIR over HTTP and HTTPS on ADDRESS (127.0.0.1
unless given), prints "HTTP <port> HTTPS <port>" and runs until its standard input closes.
With ADDRESS ::1 the same ports are also taken on 127.0.0.1 without listening there, so a
client that tries IPv4 is refused; when ::1 cannot be used it prints "NOBIND <reason>" and
ends. Every request is logged to SERVED_DIR/requests.log as one tab-separated line: method,
path, proxied (0/1), User-Agent, Accept, Cache-Control, version of the request line.

Paths:
  /data/NAME           the file with its length
  /nolength/NAME       the file without a length
  /gone/NAME           HEAD answers with the length, GET with 404
  /status/CODE         that status, no body
  /redirect/N/PATH     a 302 to /redirect/N-1/PATH; at 0, PATH itself
  /slow/MS/NAME        the file in 4096-byte pieces, MS milliseconds apart
  /trickle/MS/NAME     the file with its length, one byte every MS milliseconds
  /slowhead/MS/NAME    the answer's head one byte every MS milliseconds, then the file
  /reason/CODE/TEXT    that status with TEXT (percent-decoded) as its reason phrase, no body
  /hang/NAME           no answer for 20 seconds
  /chunked/NAME        the file in 1000-byte chunks (Transfer-Encoding: chunked), with a chunk
                       extension and a trailer
  /short/NAME          announces 100 bytes more than the file has, sends the file and closes
  /relative/NAME       a 302 to the relative location ../data/NAME
  /to/URL              a 302 to URL (percent-encoded in the path)
  /garbled/N           the N-th of the malformed answers in GARBLED, then the connection closes
A request with an absolute URL (as a proxy receives it) is served by its path. The plain server
is also a tunnelling proxy: "CONNECT 127.0.0.1:PORT" is logged (path host:port, proxied 1),
answered with 200 and then relays bytes both ways; other hosts are refused with 403.
"""
import http.server
import os
import selectors
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

SERVED, CERTS = sys.argv[1], sys.argv[2]
ADDRESS = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"
LOG_LOCK = threading.Lock()

# Answers no server should give; each is sent as it stands and the connection closed.
GARBLED = [
    b"NONSENSE\r\n\r\n",
    b"HTTP/1.0 2x0 OK\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nContent-Length: many\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nNo colon in this line\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nabcdefg",
    b"HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabc",
    b"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n",
    b"HTTP/1.0 200 OK\r\nX-Long: " + b"a" * 100000 + b"\r\n\r\n",
    b"",
    b"HTTP/1.0 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nabc",
    b"HTTP/1.0 302 Found\r\nContent-Length: 0\r\n\r\n",
]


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

    def do_CONNECT(self):
        self.log_request_line(self.path, 1)
        host, _, port = self.path.rpartition(":")
        if host not in ("127.0.0.1", "localhost") or not port.isdigit():
            self.send_response(403)
            self.end_headers()
            return
        try:
            upstream = socket.create_connection((host, int(port)), timeout=10)
        except OSError:
            self.send_response(502)
            self.end_headers()
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        upstream.settimeout(None)
        relay(self.connection, upstream)
        upstream.close()
        self.close_connection = True

    def log_request_line(self, path, proxied):
        with LOG_LOCK, open(os.path.join(SERVED, "requests.log"), "a") as log:
            log.write("\t".join([self.command, path, str(proxied),
                                 self.headers.get("User-Agent", ""),
                                 self.headers.get("Accept", ""),
                                 self.headers.get("Cache-Control", ""),
                                 self.request_version]) + "\n")

    def answer(self, head):
        proxied = int(self.path.startswith("http://") or self.path.startswith("https://"))
        path = urllib.parse.urlsplit(self.path).path
        self.log_request_line(path, proxied)
        self.route(path, head)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def route(self, path, head):
        parts = path.lstrip("/").split("/")
        kind = parts[0]
        if kind == "redirect" and len(parts) >= 3:
            left = int(parts[1])
            rest = "/".join(parts[2:])
            if left > 0:
                return self.redirect("/redirect/%d/%s" % (left - 1, rest))
            return self.route("/" + rest, head)
        if kind == "relative" and len(parts) == 2:
            return self.redirect("../data/" + parts[1])
        if kind == "to":
            return self.redirect(urllib.parse.unquote(path[len("/to/"):]))
        if kind == "garbled":
            self.wfile.write(GARBLED[int(parts[1])])
            self.close_connection = True
            return
        if kind == "status":
            self.send_response(int(parts[1]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if kind == "reason":
            self.wfile.write(b"HTTP/1.0 %s %s\r\nContent-Length: 0\r\n\r\n"
                             % (parts[1].encode(), urllib.parse.unquote_to_bytes(parts[2])))
            self.close_connection = True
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
        if kind == "slowhead":
            lines = b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\nX-Padding: %s\r\n\r\n" % (
                len(body), b"p" * 40)
            for at in range(len(lines)):
                self.wfile.write(lines[at:at + 1])
                self.wfile.flush()
                time.sleep(int(parts[1]) / 1000.0)
            if not head:
                self.wfile.write(body)
            self.close_connection = True
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if kind == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif kind == "short":
            self.send_header("Content-Length", str(len(body) + 100))
        elif kind != "nolength":
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if head:
            return
        if kind == "chunked":
            for at in range(0, len(body), 1000):
                piece = body[at:at + 1000]
                extension = b";piece=%d" % at if at == 0 else b""
                self.wfile.write(b"%x%s\r\n%s\r\n" % (len(piece), extension, piece))
            self.wfile.write(b"0\r\nX-Checked: yes\r\n\r\n")
            return
        if kind == "trickle":
            for at in range(len(body)):
                self.wfile.write(body[at:at + 1])
                self.wfile.flush()
                time.sleep(int(parts[1]) / 1000.0)
            return
        if kind == "slow":
            pause = int(parts[1]) / 1000.0
            for at in range(0, len(body), 4096):
                self.wfile.write(body[at:at + 4096])
                self.wfile.flush()
                time.sleep(pause)
        else:
            self.wfile.write(body)


def relay(one, other):
    with selectors.DefaultSelector() as selector:
        selector.register(one, selectors.EVENT_READ, other)
        selector.register(other, selectors.EVENT_READ, one)
        while True:
            for key, _ in selector.select():
                try:
                    data = key.fileobj.recv(65536)
                    if not data:
                        return
                    key.data.sendall(data)
                except OSError:
                    return


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    address_family = socket.AF_INET6 if ":" in ADDRESS else socket.AF_INET

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped connections are part of the tests


def server_on_ipv6_only():
    """A server on ::1 whose port is also held, not listening, on 127.0.0.1."""
    for _ in range(20):
        server = Server((ADDRESS, 0), Handler)
        held = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            held.bind(("127.0.0.1", server.server_address[1]))
            return server, held
        except OSError:
            held.close()
            server.server_close()
    raise OSError("no port free on both 127.0.0.1 and " + ADDRESS)


def main():
    key, pem = make_certificates()
    if Server.address_family == socket.AF_INET6:
        try:
            (plain, held_plain), (secure, held_secure) = server_on_ipv6_only(), server_on_ipv6_only()
        except OSError as error:
            print("NOBIND %s" % error, flush=True)
            return
    else:
        plain = Server((ADDRESS, 0), Handler)
        secure = Server((ADDRESS, 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem, key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("HTTP %d HTTPS %d" % (plain.server_address[1], secure.server_address[1]), flush=True)
    sys.stdin.read()


main()
