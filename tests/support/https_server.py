#!/usr/bin/env python3
"""A local HTTPS server for the web tests.

At start it makes a certificate authority and a server certificate signed by it (openssl req / x509), so every
run has certificates of its own, and writes into --dir:
  ca.pem          the authority the tests trust through the client's test-only CA setting
  port            the port it listens on (127.0.0.1), written last: its presence means "ready"
  requests.jsonl  one line per request received: method, path and the form fields
It answers from --dir/routes.json, read again for every request, so a test changes the answers without a
restart. Keys are "GET <path>" or "POST <path> <command field>"; values:
  {"status": 200, "body": "text"}       text answer (status defaults to 200)
  {"body_hex": "89504e47..."}           bytes
  {"repeat": "x", "count": 100000}      a long answer
  {"delay": 3}                          seconds to wait before answering
  {"redirect": "https://..."}           302 to that address
Anything else gets 404.
"""
import argparse
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(d, san):
    ca_key, ca_pem = os.path.join(d, "ca.key"), os.path.join(d, "ca.pem.tmp")
    key, csr, pem = os.path.join(d, "server.key"), os.path.join(d, "server.csr"), os.path.join(d, "server.pem")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run(["openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", ca_pem, "-days", "2",
         "-subj", "/CN=Rigsmith test authority",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run(["openssl", "req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=rigsmith-test-server"])
    ext = os.path.join(d, "server.ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=" + san + "\n")
    run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
         "-out", pem, "-days", "2", "-extfile", ext])
    os.replace(ca_pem, os.path.join(d, "ca.pem"))
    return pem, key


class Handler(BaseHTTPRequestHandler):
    directory = "."
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def record(self, form):
        entry = {"method": self.command, "path": urllib.parse.urlsplit(self.path).path, "form": form}
        with Handler.lock, open(os.path.join(self.directory, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")
            f.flush()

    def routes(self):
        try:
            with open(os.path.join(self.directory, "routes.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def answer(self, key):
        spec = self.routes().get(key)
        if spec is None:
            spec = {"status": 404, "body": "not found"}
        if spec.get("delay"):
            time.sleep(float(spec["delay"]))
        if "redirect" in spec:
            self.send_response(302)
            self.send_header("Location", spec["redirect"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if "body_hex" in spec:
            body = bytes.fromhex(spec["body_hex"])
        elif "repeat" in spec:
            body = (spec["repeat"] * int(spec.get("count", 1))).encode()
        else:
            body = spec.get("body", "").encode()
        self.send_response(int(spec.get("status", 200)))
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record({})
        self.answer("GET " + urllib.parse.urlsplit(self.path).path)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        raw = self.rfile.read(length).decode("utf-8", "replace")
        form = {k: v[0] for k, v in urllib.parse.parse_qs(raw, keep_blank_values=True).items()}
        self.record(form)
        self.answer("POST " + urllib.parse.urlsplit(self.path).path + " " + form.get("command", ""))

    def handle(self):
        try:
            super().handle()
        except (ssl.SSLError, ConnectionError, OSError):
            pass  # a client that refused the certificate or gave up waiting


def leave_with_parent():
    # The test that started the server may die without stopping it; the server then goes too.
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.3)
    os._exit(0)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--dir", required=True)
    p.add_argument("--san", default="IP:127.0.0.1,DNS:localhost")
    a = p.parse_args()
    threading.Thread(target=leave_with_parent, daemon=True).start()
    os.makedirs(a.dir, exist_ok=True)
    pem, key = make_certificates(a.dir, a.san)
    Handler.directory = a.dir
    httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    httpd.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(pem, key)
    # The handshake runs in the request's thread, so a client that stalls in it holds up nobody else.
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True, do_handshake_on_connect=False)
    tmp = os.path.join(a.dir, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(httpd.server_address[1]))
    os.replace(tmp, os.path.join(a.dir, "port"))
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
