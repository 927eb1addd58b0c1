#!/usr/bin/env python3
# An online save store for the unison tests, kept in memory: listens on 127.0.0.1 with a free
# port, prints "PORT <n>" on its first line. The store starts from --seed DIR (every file NAME
# there is a stored save whose time is in NAME.time; a NAME.time alone is a copy the store
# claims but cannot deliver). Only the user alice with the password secret is known. Paths:
#   /store   the protocol (mode=info|down in the query, mode=up as a multipart POST)
#   /silent  accepts the request and never answers
#   /trickle answers one byte every 200 ms, without end
# A download of a name starting with "cut" sends half of the file and closes. The users
# "hostile" and "chatty" are answered with NG texts of megabytes, the first with terminal
# escapes, line ends and a NUL at its start. Every request's
# raw bytes are saved as <record dir>/request-<n>.bin. The server ends when its standard input
# closes or after --lifetime seconds.
import argparse
import os
import socket
import sys
import threading
import time
import urllib.parse

from test_server import read_request  # the request's raw bytes, head and body

store = {}  # name -> [time, bytes or None]
lock = threading.Lock()

def respond(conn, status, body):
    reason = {200: b"OK", 404: b"Not Found"}.get(status, b"X")
    conn.sendall(b"HTTP/1.1 %d %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (status, reason, len(body)) + body)

def multipart_fields(head, body):
    boundary = None
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-type" and b"boundary=" in value:
            boundary = value.split(b"boundary=", 1)[1].strip()
    fields = {}
    if not boundary:
        return fields
    for part in body.split(b"--" + boundary)[1:]:
        if part.startswith(b"--"):
            break
        header, _, value = part[2:].partition(b"\r\n\r\n")
        value = value[:-2] if value.endswith(b"\r\n") else value
        name = header.split(b'name="', 1)[1].split(b'"', 1)[0].decode()
        fields[name] = value
    return fields

def handle(conn, head, body, args):
    line = head.split(b"\r\n", 1)[0].decode("latin-1")
    target = line.split(" ")[1]
    path, _, query = target.partition("?")
    if path == "/silent":
        time.sleep(args.lifetime)
        return
    if path == "/trickle":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nOK,")
        while True:
            time.sleep(0.2)
            conn.sendall(b"1")
    if path != "/store":
        return respond(conn, 404, b"no route")
    if line.startswith("POST"):
        fields = multipart_fields(head, body)
        get = lambda key: fields.get(key, b"").decode("utf-8", "replace")
    else:
        params = urllib.parse.parse_qs(query, keep_blank_values=True)
        get = lambda key: params.get(key, [""])[0]
    if get("id") == "hostile":
        return respond(conn, 200, b"NG,\x1b[31mred\x1b[0m\r\nmain.iet(1): forged\x00hidden" + b"x" * 3000000)
    if get("id") == "chatty":
        return respond(conn, 200, b"NG," + "あ".encode() * 1000000)
    if get("id") != "alice" or get("pass") != "secret":
        return respond(conn, 200, "NG,ユーザーかパスワードが違います".encode())
    name = get("filename")
    mode = get("mode")
    with lock:
        entry = store.get(name)
        if mode == "info":
            return respond(conn, 200, b"OK,%d" % (entry[0] if entry else 0))
        if mode == "down":
            if not entry or entry[1] is None:
                return respond(conn, 404, b"missing")
            data = entry[1]
            if name.startswith("cut"):
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data) + data[:len(data) // 2])
                return
            return respond(conn, 200, data)
        if mode == "up":
            store[name] = [int(get("filetime") or "0"), fields.get("file", b"")]
            return respond(conn, 200, b"OK")
    respond(conn, 200, b"NG,unknown mode")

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
            head, _, body = request.partition(b"\r\n\r\n")
            handle(conn, head, body, args)
    except OSError:
        pass

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed")
    parser.add_argument("--record")
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    if args.seed:
        for entry in os.listdir(args.seed):
            if entry.endswith(".time"):
                name = entry[:-5]
                with open(os.path.join(args.seed, entry)) as f:
                    stamp = int(f.read().strip())
                data_path = os.path.join(args.seed, name)
                data = open(data_path, "rb").read() if os.path.exists(data_path) else None
                store[name] = [stamp, data]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT %d" % listener.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)
    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    number = 0
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, number, args), daemon=True).start()
        number += 1

main()
