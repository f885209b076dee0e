#!/usr/bin/env python3
"""The peer of the remote-control server under wrk: a plain HTTP server on 127.0.0.1 answering every GET with
the same body of a given size (JSON-typed bytes made once), closing each connection after its reply as the
remote-control server does. Prints "listening on <port>" and serves until killed.

    plain_body_server.py <body bytes>
"""
import http.server
import socketserver
import sys


def main():
    size = int(sys.argv[1])
    body = (b'{"padding":"' + b"x" * max(0, size - 14) + b'"}')[:max(size, 0)]

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    # A plain TCP server: HTTPServer would look its host name up first, which can hang without a resolver.
    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True
        request_queue_size = 64

    server = Server(("127.0.0.1", 0), Handler)
    print("listening on %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
