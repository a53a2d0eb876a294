#!/usr/bin/env python3
"""An RFC 3161 time-stamp server on the loopback address, for the signing
tests: each POSTed TimeStampReq is answered by `openssl ts -reply` with a
time-stamping certificate made for the test. It makes that certificate in
FOLDER (tsa.pem, tsa.key), writes the URL it listens on to FOLDER/url once
it listens, and serves until it is stopped or for at most LIFETIME seconds.

Usage: test_timestamp_server.py FOLDER [LIFETIME]
"""
import http.server
import os
import subprocess
import sys
import threading

folder = os.path.abspath(sys.argv[1])
lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 600.0
key, cert = os.path.join(folder, "tsa.key"), os.path.join(folder, "tsa.pem")
config = os.path.join(folder, "tsa.cnf")
with open(config, "w", encoding="ascii") as out:
    out.write(f"""[ req ]
distinguished_name = name
[ name ]
[ tsa_ext ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = {folder}/tsa.serial
signer_cert = {cert}
signer_key = {key}
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
""")
with open(os.path.join(folder, "tsa.serial"), "w", encoding="ascii") as out:
    out.write("01\n")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                "-out", cert, "-days", "2", "-subj", "/CN=Kelvora test time stamps",
                "-config", config, "-extensions", "tsa_ext"],
               check=True, capture_output=True)


class Stamp(http.server.BaseHTTPRequestHandler):
    def do_POST(self):  # noqa: N802 (the name http.server calls)
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        query_file = os.path.join(folder, "query.tsq")
        reply_file = os.path.join(folder, "reply.tsr")
        with open(query_file, "wb") as out:
            out.write(query)
        made = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile",
                               query_file, "-out", reply_file], capture_output=True)
        if made.returncode != 0:
            self.send_error(500, made.stderr.decode(errors="replace")[-200:])
            return
        with open(reply_file, "rb") as stamp:
            reply = stamp.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Stamp)
threading.Timer(lifetime, server.shutdown).start()
with open(os.path.join(folder, "url.tmp"), "w", encoding="ascii") as out:
    out.write(f"http://127.0.0.1:{server.server_address[1]}/\n")
os.replace(os.path.join(folder, "url.tmp"), os.path.join(folder, "url"))
server.serve_forever()
