"""Sends a 1,000-line results list, quoted-printable like kelmar's report, to
the SMTP server on 127.0.0.1:PORT with Python's smtplib, COUNT times, one
connection each as kelmar makes; prints the mean milliseconds per delivery as
one JSON line."""
import json
import quopri
import smtplib
import sys
import time

port, count = int(sys.argv[1]), int(sys.argv[2])
lines = [f"127.0.{i // 250}.{i % 250 + 1}\t32\t1ms\t64\t" for i in range(1000)]
body = b"".join(quopri.encodestring(line.encode("cp932")).replace(b"\n", b"\r\n") + b"\r\n"
                for line in lines)
header = (b"From: <kelmar@example.jp>\r\nTo: <kanri@example.jp>\r\nSubject: bench\r\n"
          b"MIME-Version: 1.0\r\nContent-Type: text/plain; charset=Shift_JIS\r\n"
          b"Content-Transfer-Encoding: quoted-printable\r\n\r\n")
message = header + body
start = time.perf_counter()
for _ in range(count):
    with smtplib.SMTP("127.0.0.1", port, timeout=60) as smtp:
        smtp.helo("example.jp")
        smtp.sendmail("kelmar@example.jp", ["kanri@example.jp"], message)
print(json.dumps({"smtplib_ms": (time.perf_counter() - start) * 1000 / count}))
