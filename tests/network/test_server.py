#!/usr/bin/env python3
# A small HTTP/1.1 server for the network tests: listens on 127.0.0.1 with a free port, prints
# "PORT <n>" on its first line, and behaves by request path (see ROUTES). Every request's raw
# bytes are saved as <record dir>/request-<n>.bin when a record folder is given. It ends when
# its standard input closes (the test ended) or after --lifetime seconds.
import argparse
import os
import socket
import sys
import threading
import time

def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    return head + b"\r\n\r\n" + rest

def respond(conn, status, body, extra=b""):
    reason = {200: b"OK", 204: b"No Content", 302: b"Found", 404: b"Not Found", 500: b"Error"}.get(status, b"X")
    head = b"HTTP/1.1 %d %s\r\n%s" % (status, reason, extra)
    if status != 204:
        head += b"Content-Length: %d\r\n" % len(body)
    conn.sendall(head + b"Connection: close\r\n\r\n" + body)

def pattern(n, block):
    return (block * (n // len(block) + 1))[:n]

def handle(conn, request, args):
    line = request.split(b"\r\n", 1)[0].decode("latin-1")
    path = line.split(" ")[1] if " " in line else "/"
    query = path.partition("?")[2]
    path = path.partition("?")[0]
    if path == "/hello":
        respond(conn, 200, b"hello")
    elif path == "/echo":
        respond(conn, 200, request)
    elif path == "/chunked":
        conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                     b"4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n")
    elif path == "/empty":
        respond(conn, 200, b"")
    elif path == "/nocontent":
        respond(conn, 204, b"")
    elif path == "/missing":
        respond(conn, 404, b"not found")
    elif path == "/redirect":
        respond(conn, 302, b"moved", b"Location: /hello\r\n")
    elif path == "/bigerror":
        respond(conn, 500, pattern(int(query or "0"), b"0123456789abcdef"))
    elif path == "/big":
        respond(conn, 200, pattern(int(query or "0"), b"0123456789abcdef"))
    elif path == "/bin":
        respond(conn, 200, pattern(int(query or "0"), bytes(range(256))))
    elif path == "/close":
        conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end")
    elif path == "/cut":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
    elif path == "/headless":
        # The header never ends: the server closes in the middle of it.
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n")
    elif path == "/headcut":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Le")
    elif path == "/chunkcut":
        # A chunked body that stops inside its second chunk.
        conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                     b"4\r\nWiki\r\n5\r\npe")
    elif path == "/chunkopen":
        # Every chunk arrives, but never the last (zero-sized) one.
        conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                     b"4\r\nWiki\r\n5\r\npedia\r\n")
    elif path == "/trickle":
        # A body that never ends, one byte every `query` seconds (default 2): never idle.
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")
        pause = float(query or "2")
        for i in range(1000000):
            time.sleep(pause)
            conn.sendall(b"x")
    elif path == "/trickleheader":
        # The header itself, one byte every `query` seconds.
        pause = float(query or "2")
        for b in b"HTTP/1.1 200 OK\r\nX-Slow: " + b"y" * 1000000:
            time.sleep(pause)
            conn.sendall(bytes([b]))
    elif path == "/silent":
        time.sleep(args.lifetime)
    elif path == "/slow":
        # Ten pieces, one every 50 ms.
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n")
        for i in range(10):
            time.sleep(0.05)
            conn.sendall(b"%d" % i)
    else:
        respond(conn, 404, b"no route")

def serve(conn, number, args):
    try:
        with conn:
            conn.settimeout(args.lifetime)
            request = read_request(conn)
            if request is None:
                return
            if args.record:
                with open(os.path.join(args.record, "request-%d.bin" % number), "wb") as f:
                    f.write(request)
            handle(conn, request, args)
    except OSError:  # ssl.SSLError is one
        pass

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    context = None
    if args.cert:
        import ssl  # slow to load: only for the TLS tests
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    print("PORT %d" % listener.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)
    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    number = 0
    while True:
        conn, _ = listener.accept()
        if context:
            try:
                conn.settimeout(5)
                conn = context.wrap_socket(conn, server_side=True)
            except OSError:
                conn.close()
                continue
        threading.Thread(target=serve, args=(conn, number, args), daemon=True).start()
        number += 1

if __name__ == "__main__":
    main()
