#!/usr/bin/python3
"""Loopback HTTPS render cloud for the upload tests.

Plays the asset lookup, the storage transfer, the completion and the scene creation, and checks
what arrives: each MD5 against the bytes received, each SHA-256 against the content (gunzipped
when the lookup said so), the bearer token on the cloud's own routes and never on storage, the
scene description's members, order and CRLF lines, and that every content-addressed name in
the scene text names an uploaded asset. Every request is appended as one JSON line to the log,
with the problems found in "problems". The behaviour file (JSON, read at every request) steers
failures: see Behaviour below.

Behaviour keys of the hostile service, for ROUTE lookup, complete or scene: "ROUTE_body" answers
200 with that text as it stands; "ROUTE_hold" logs the request and then sends nothing until the
file BEHAVIOUR.release exists (or for 120 s), then 503; "ROUTE_cut" announces a 100-byte body
and sends 10 bytes of it before it closes; "ROUTE_garbage" answers bytes that are no HTTP."""

import argparse
import gzip
import hashlib
import json
import os
import re
import ssl
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from fake_server import parse_form

SCENE_MEMBERS = ["source", "source_version", "filename", "filesize", "description_asset", "parent_guid",
                 "root_guid", "targets", "assets", "animation"]
NAME_PATTERN = re.compile(r"[0-9a-f]{64}(?:\.[A-Za-z0-9]+)?")


class Cloud:
    def __init__(self):
        self.lock = threading.Lock()
        self.next_id = 100
        self.assets = {}  # id -> record
        self.counters = {}

    def count(self, key):
        with self.lock:
            self.counters[key] = self.counters.get(key, 0) + 1
            return self.counters[key]

    def new_asset(self, form):
        with self.lock:
            self.next_id += 1
            record = {"form": form, "received": False, "completed": False, "ready": False}
            self.assets[self.next_id] = record
            return self.next_id, record


def extension(name):
    last = name.rsplit("/", 1)[-1]
    return last[last.rfind("."):].lower() if "." in last else ""


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The reply's header and body go out as separate writes: without this each reply waits
    # for the client's delayed acknowledgement, some 40 ms per request.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def behaviour(self):
        try:
            with open(self.server.behaviour_path) as source:
                return json.load(source)
        except (OSError, ValueError):
            return {}

    def read_body(self, slow=0.0):
        length = int(self.headers.get("Content-Length") or 0)
        chunks = []
        while length > 0:
            chunk = self.rfile.read(min(length, 65536))
            if not chunk:
                break
            chunks.append(chunk)
            length -= len(chunk)
            if slow:
                time.sleep(slow)
        return b"".join(chunks)

    def record(self, entry):
        entry.update({"method": self.command, "path": self.path,
                      "headers": {k: v for k, v in self.headers.items()}})
        with self.server.cloud.lock:
            with open(self.server.log_path, "a") as log:
                log.write(json.dumps(entry) + "\n")

    def reply(self, code, payload):
        data = (json.dumps(payload) if not isinstance(payload, str) else payload).encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def authorised(self, problems):
        if self.headers.get("Authorization") != "Bearer " + self.server.token:
            problems.append("missing or wrong bearer token")

    def base(self):
        return "https://127.0.0.1:%d" % self.server.server_address[1]

    def misbehave(self, behaviour, route, entry):
        """Plays the hostile replies of the route; True when it answered."""
        if route + "_body" in behaviour:
            self.record(entry)
            self.reply(200, behaviour[route + "_body"])
        elif behaviour.get(route + "_hold"):
            self.record(entry)
            release = self.server.behaviour_path + ".release"
            deadline = time.time() + 120
            while not os.path.exists(release) and time.time() < deadline:
                time.sleep(0.02)
            self.reply(503, "held")
        elif behaviour.get(route + "_cut"):
            self.record(entry)
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b'{"id": 101')
            self.wfile.flush()
            self.close_connection = True
        elif behaviour.get(route + "_garbage"):
            self.record(entry)
            self.wfile.write(b"SPAM SPAM SPAM\r\n\r\n")
            self.wfile.flush()
            self.close_connection = True
        else:
            return False
        return True

    def failing(self, behaviour, key):
        limit = behaviour.get(key, 0)
        return limit and self.server.cloud.count(key) <= limit

    def do_POST(self):
        if self.path == "/api/assets":
            self.lookup()
        elif self.path == "/api/scenes":
            self.create_scene()
        else:
            self.read_body()
            self.reply(404, {"error": "no route"})

    def do_PUT(self):
        if self.path.startswith("/storage/"):
            self.store()
        elif self.path.startswith("/api/assets/") and "/complete" in self.path:
            self.complete()
        else:
            self.read_body()
            self.reply(404, {"error": "no route"})

    def lookup(self):
        behaviour = self.behaviour()
        body = self.read_body()
        problems = []
        self.authorised(problems)
        form = parse_form(self.headers.get("Content-Type", ""), body) or {}
        entry = {"route": "lookup", "form": form, "problems": problems}
        if self.misbehave(behaviour, "lookup", entry):
            return
        if self.failing(behaviour, "lookup_failures"):
            self.record(entry)
            self.reply(500, "lookup refused")
            return
        if behaviour.get("lookup_id_zero"):
            self.record(entry)
            self.reply(200, {"id": 0, "state": "ready"})
            return
        asset_id, record = self.server.cloud.new_asset(form)
        entry["id"] = asset_id
        name = form.get("original_name", "")
        if any(name.endswith(ready) for ready in behaviour.get("ready_names", [])):
            record["ready"] = True
            self.record(entry)
            self.reply(200, {"id": asset_id, "state": "READY"})
            return
        headers = {"x-storage-asset": str(asset_id), "Content-Type": "application/octet-stream"}
        headers.update(behaviour.get("extra_headers", {}))
        info = {"url": behaviour.get("upload_base", self.base()) + "/storage/%d?sig=s%d&x=%%2F" % (asset_id, asset_id)}
        if not behaviour.get("omit_headers"):
            info["headers"] = headers
        self.record(entry)
        self.reply(200, {"id": asset_id, "state": "pending", "upload_info": info,
                         "upload_complete_url": behaviour.get("complete_base", self.base()) +
                         "/api/assets/%d/complete?sig=c%d" % (asset_id, asset_id)})

    def store(self):
        behaviour = self.behaviour()
        body = self.read_body(behaviour.get("slow_storage", 0.0))
        problems = []
        asset_id = int(self.path.split("/")[2].split("?")[0])
        entry = {"route": "storage", "id": asset_id, "size": len(body), "problems": problems}
        if not self.path.endswith("?sig=s%d&x=%%2F" % asset_id):
            problems.append("storage address changed: " + self.path)
        if "Authorization" in self.headers:
            problems.append("bearer token sent to storage")
        if "Transfer-Encoding" in self.headers:
            problems.append("chunked transfer")
        if self.failing(behaviour, "storage_failures"):
            self.record(entry)
            self.reply(500, "storage refused")
            return
        record = self.server.cloud.assets.get(asset_id)
        if record is None:
            problems.append("unknown asset")
        else:
            form = record["form"]
            if not behaviour.get("omit_headers") and self.headers.get("x-storage-asset") != str(asset_id):
                problems.append("storage header missing")
            if hashlib.md5(body).hexdigest() != form.get("md5_hash"):
                problems.append("md5 mismatch")
            if str(len(body)) != form.get("size_in_bytes"):
                problems.append("size mismatch")
            content = body
            if form.get("gzipped") == "true":
                try:
                    content = gzip.decompress(body)
                except OSError:
                    problems.append("not gzip")
            if hashlib.sha256(content).hexdigest() != form.get("sha256_hash"):
                problems.append("sha256 mismatch")
            record["content"] = content
            record["received"] = True
            entry["name"] = form.get("original_name")
        self.record(entry)
        self.reply(200, {})

    def complete(self):
        behaviour = self.behaviour()
        self.read_body()
        problems = []
        self.authorised(problems)
        asset_id = int(self.path.split("/")[3])
        entry = {"route": "complete", "id": asset_id, "problems": problems}
        if self.misbehave(behaviour, "complete", entry):
            return
        if not self.path.endswith("?sig=c%d" % asset_id):
            problems.append("completion address changed: " + self.path)
        record = self.server.cloud.assets.get(asset_id)
        if record is None or not record["received"]:
            problems.append("completion before transfer")
        else:
            record["completed"] = True
        self.record(entry)
        self.reply(200, {})

    def create_scene(self):
        behaviour = self.behaviour()
        body = self.read_body()
        problems = []
        self.authorised(problems)
        entry = {"route": "scene", "problems": problems}
        if self.misbehave(behaviour, "scene", entry):
            return
        if self.headers.get("content-type") != "application/json":
            problems.append("content type")
        text = body.decode("utf-8")
        entry["text"] = text
        lines = text.split("\r\n")
        if len(lines) < 3 or any("\n" in line or "\r" in line for line in lines):
            problems.append("lines do not end in CRLF")
        try:
            scene = json.loads(text)
        except ValueError:
            scene = {}
            problems.append("not JSON")
        expected = [member for member in SCENE_MEMBERS if member in scene]
        if list(scene.keys()) != expected:
            problems.append("member order " + ",".join(scene.keys()))
        cloud = self.server.cloud
        stored = lambda i: i in cloud.assets and (cloud.assets[i]["completed"] or cloud.assets[i]["ready"])
        for asset_id in scene.get("assets", []) + [scene.get("description_asset")]:
            if not stored(asset_id):
                problems.append("asset %s not stored" % asset_id)
        description = cloud.assets.get(scene.get("description_asset"), {})
        known = set()
        for asset_id in scene.get("assets", []):
            form = cloud.assets.get(asset_id, {}).get("form", {})
            known.add(form.get("sha256_hash", "") + extension(form.get("original_name", "")))
        scene_text = description.get("content", b"").decode("utf-8", "replace")
        names = sorted(set(NAME_PATTERN.findall(scene_text)))
        entry["names"] = names
        for name in names:
            if name not in known:
                problems.append("scene names unknown file " + name)
        if self.failing(behaviour, "scene_failures"):
            self.record(entry)
            self.reply(500, "scene refused")
            return
        guid = str(uuid.uuid4())
        entry["guid"] = guid
        self.record(entry)
        self.reply(200, {"guid": guid, "parent_guid": scene.get("parent_guid", guid),
                         "root_guid": scene.get("root_guid", guid)})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--behaviour", required=True)
    parser.add_argument("--token", required=True)
    arguments = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.cloud = Cloud()
    server.log_path = arguments.log
    server.behaviour_path = arguments.behaviour
    server.token = arguments.token
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(arguments.cert, arguments.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    open(arguments.log, "a").close()
    with open(arguments.port_file + ".part", "w") as port_file:
        port_file.write(str(server.server_address[1]))
    os.rename(arguments.port_file + ".part", arguments.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
