"""An HTTPS sink for the webhook tests, on 127.0.0.1, Python's standard
library only. It writes every request it reads, as one JSON line
(path, headers, body), to requests.jsonl in the directory given, and answers
as the request's path asks:

    /ok  /204  /400  /500     that status
    /429/N                    429 with "Retry-After: N"
    /flaky/KEY/N/STATUS       STATUS for the first N requests of KEY, then 200
    /redirect                 302 to another host
    /stall                    no answer for 60 s (or until the client goes)
    /huge                     200 with a body of 8 MiB

    hook_sink.py OUT_DIR --cert PEM --key PEM

Prints the listening port on its first line; ends after 10 minutes at most.
"""
import argparse
import http.server
import json
import os
import ssl
import sys
import threading
import time

LIFETIME_SECONDS = 600
STALL_SECONDS = 60
HUGE_BYTES = 8 * 1024 * 1024
MAX_BODY = 1024 * 1024

ARGS = argparse.ArgumentParser()
ARGS.add_argument("out_dir")
ARGS.add_argument("--cert", required=True)
ARGS.add_argument("--key", required=True)
args = ARGS.parse_args()

lock = threading.Lock()
counts = {}
log = open(os.path.join(args.out_dir, "requests.jsonl"), "a", encoding="utf-8")


def record(handler, body):
    line = json.dumps({
        "path": handler.path,
        "headers": {k.lower(): v for k, v in handler.headers.items()},
        "body": body.decode("utf-8", "replace"),
        "time": time.monotonic(),
    }, ensure_ascii=False)
    with lock:
        log.write(line + "\n")
        log.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *unused):
        pass

    def setup(self):
        self.request.settimeout(STALL_SECONDS + 10)
        self.request.do_handshake()
        super().setup()

    def answer(self, status, headers=(), body=b""):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_POST(self):
        length = min(int(self.headers.get("Content-Length", "0") or 0), MAX_BODY)
        body = self.rfile.read(length)
        record(self, body)
        parts = self.path.strip("/").split("/")
        if parts[0] == "ok":
            self.answer(200, body=b"ok")
        elif parts[0] in ("204", "400", "500"):
            self.answer(int(parts[0]))
        elif parts[0] == "429":
            self.answer(429, [("Retry-After", parts[1])])
        elif parts[0] == "flaky":
            key, n, status = parts[1], int(parts[2]), int(parts[3])
            with lock:
                counts[key] = counts.get(key, 0) + 1
                seen = counts[key]
            self.answer(status if seen <= n else 200)
        elif parts[0] == "redirect":
            self.answer(302, [("Location", "https://elsewhere.example/hook")])
        elif parts[0] == "stall":
            time.sleep(STALL_SECONDS)
            self.answer(200)
        elif parts[0] == "huge":
            self.answer(200, body=b"x" * HUGE_BYTES)
        else:
            self.answer(404)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # handshakes the tests make fail on purpose


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(args.cert, args.key)
# The handshake in the handler's thread: a client that never completes
# one must not hold up the accepting loop.
server.socket = context.wrap_socket(server.socket, server_side=True,
                                    do_handshake_on_connect=False)
print(server.server_address[1], flush=True)
threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0)).start()
server.serve_forever()
