#!/usr/bin/python3
"""Raw HTTP client for the network tests: runs a list of steps on one connection and writes
what it saw as a JSON list.

Steps: "send:<text>" (Python escapes such as \\r\\n decoded), "reply" (one reply: head and
Content-Length body, or null when the connection ended first), "eof" ("eof" when the peer
closes, "timeout" when it does not within 20 s), "touch:<path>" (makes that file once the steps
before it are done, so that a test can wait for them)."""

import argparse
import json
import socket
import ssl


def receive_reply(connection, pending):
    data = pending
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(65536)
        if not chunk:
            return None, b""
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = connection.recv(65536)
        if not chunk:
            break
        rest += chunk
    return (head + b"\r\n\r\n" + rest[:length]).decode("latin-1"), rest[length:]


def wait_for_eof(connection):
    try:
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                return "eof"
    except socket.timeout:
        return "timeout"
    except (ConnectionResetError, ssl.SSLError, OSError):
        return "eof"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--cafile")
    parser.add_argument("--out", required=True)
    parser.add_argument("steps", nargs="*")
    args = parser.parse_args()

    connection = socket.create_connection(("127.0.0.1", args.port), timeout=20)
    if args.cafile:
        context = ssl.create_default_context(cafile=args.cafile)
        connection = context.wrap_socket(connection, server_hostname="127.0.0.1")
    results = []
    pending = b""
    for step in args.steps:
        try:
            if step.startswith("send:"):
                text = step[len("send:"):].encode("latin-1").decode("unicode_escape")
                connection.sendall(text.encode("latin-1"))
                results.append("sent")
            elif step == "reply":
                reply, pending = receive_reply(connection, pending)
                results.append(reply)
            elif step == "eof":
                results.append(wait_for_eof(connection))
            elif step.startswith("touch:"):
                open(step[len("touch:"):], "w").close()
                results.append("touched")
        except (ConnectionResetError, BrokenPipeError, ssl.SSLError, OSError) as error:
            results.append("error: %s" % type(error).__name__)
    with open(args.out, "w") as out:
        json.dump(results, out)


if __name__ == "__main__":
    main()
