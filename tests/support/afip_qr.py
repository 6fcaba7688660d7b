#!/usr/bin/python3
"""Reads AFIP's QR code from a PNG image, independently of vandrel: zbarimg
(Debian's zbar-tools) decodes the symbol, Python's base64 and json read the
payload.

usage: afip_qr.py IMAGE.png
Prints "url=<the decoded text>", then "json=<the payload>", then one
"<member>=<value as JSON>" line per member of the payload's object, in their
order. Exits 1, saying why, when the image holds no QR code, the text is not
AFIP's URL, or the payload is not strict base64 of one JSON object.
"""
import base64
import binascii
import json
import subprocess
import sys

PREFIX = "https://www.afip.gob.ar/fe/qr/?p="


def fail(why):
    sys.stderr.write(why + "\n")
    sys.exit(1)


scan = subprocess.run(["zbarimg", "--quiet", "--raw", sys.argv[1]],
                      capture_output=True, text=True)
texts = scan.stdout.splitlines()
if scan.returncode != 0 or len(texts) != 1:
    fail("zbarimg found no single code: %r %r" % (scan.stdout, scan.stderr))
url = texts[0]
if not url.startswith(PREFIX):
    fail("not AFIP's URL: " + url)
try:
    payload = base64.b64decode(url[len(PREFIX):], validate=True).decode("ascii")
except (binascii.Error, UnicodeDecodeError) as e:
    fail("payload is not base64 of ASCII text: %s" % e)
members = json.loads(payload, object_pairs_hook=list)
if not isinstance(members, list):
    fail("payload is not a JSON object: " + payload)
print("url=" + url)
print("json=" + payload)
for name, value in members:
    print("%s=%s" % (name, json.dumps(value)))
