#!/usr/bin/python3
"""Loopback HTTPS server for the network tests: echoes requests, answers fixed status codes
and XML replies, and plays the account service from a behaviour file.

Every request is appended as one JSON line to the log file. The chosen port is written to the
port file once the server listens."""

import argparse
import email.parser
import email.policy
import json
import os
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

XML_REPLIES = {
    "status3": '<?xml version="1.0"?><RLReply><status value="3"/><body>three body</body></RLReply>',
    "novalue": '<RLReply><status/><body>no value</body></RLReply>',
    "nostatus": '<RLReply><body>nothing</body></RLReply>',
    "otherroot": '<Other><status value="0"/></Other>',
    "broken": '<RLReply><status value="0">',
    "error1": '<RLReply><status value="1"/><error>told off</error></RLReply>',
}

BIG_REPLY_BYTES = 17 * 1024 * 1024


def parse_form(content_type, body):
    if not content_type.startswith("multipart/form-data"):
        return None
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    form = {}
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        form[name] = part.get_payload(decode=True).decode("utf-8", "replace")
    return form


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("latin-1"),
            "form": parse_form(self.headers.get("Content-Type", ""), body),
        }
        with open(self.server.log_path, "a") as log:
            log.write(json.dumps(entry) + "\n")
        return entry

    def reply(self, code, text, content_type="text/plain"):
        data = text.encode("utf-8") if isinstance(text, str) else text
        self.send_response(code)
        if code != 204:
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if code != 204:
            self.wfile.write(data)

    def behaviour(self, route):
        try:
            with open(self.server.behaviour_path) as source:
                return json.load(source).get(route)
        except (OSError, ValueError):
            return None

    def play_account_service(self, route):
        step = self.behaviour(route) or {"status": 404, "body": "no behaviour"}
        if step.get("hold"):
            release = self.server.behaviour_path + ".release"
            deadline = time.time() + 30
            while not os.path.exists(release) and time.time() < deadline:
                time.sleep(0.02)
        body = step.get("body", "")
        text = body if isinstance(body, str) else json.dumps(body)
        self.reply(step.get("status", 200), text, "application/json")

    def handle_any(self):
        body = self.read_body()
        entry = self.record(body)
        route = self.path.split("?", 1)[0]
        if route.startswith("/status/"):
            code = int(route[len("/status/"):])
            self.reply(code, "" if code == 204 else "reply %d" % code)
        elif route.startswith("/xml/"):
            self.reply(200, XML_REPLIES[route[len("/xml/"):]], "text/xml")
        elif route == "/big":
            self.reply(200, b"x" * BIG_REPLY_BYTES, "application/octet-stream")
        elif route in ("/oauth/token", "/api/v1/user.json"):
            self.play_account_service(route)
        else:
            self.reply(200, json.dumps(entry), "application/json")

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--client-ca")
    parser.add_argument("--behaviour", default="")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.log_path = args.log
    server.behaviour_path = args.behaviour
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    if args.client_ca:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(args.client_ca)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    open(args.log, "a").close()
    with open(args.port_file + ".part", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(args.port_file + ".part", args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
