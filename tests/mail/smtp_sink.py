"""Receives one message with aiosmtpd on 127.0.0.1 and writes what Python's
email package reads from it, one file per field, into the directory given.

Prints the listening port on its first line; exits 77 when aiosmtpd is missing.
"""
import asyncio
import email
import email.policy
import os
import sys

try:
    from aiosmtpd.smtp import SMTP
except ImportError:
    sys.exit(77)

OUT_DIR = sys.argv[1]
WAIT_SECONDS = 30


def write(name, text):
    with open(os.path.join(OUT_DIR, name), "w", encoding="utf-8", newline="") as f:
        f.write(text)


def store(envelope):
    raw = envelope.original_content or envelope.content
    with open(os.path.join(OUT_DIR, "message.eml"), "wb") as f:
        f.write(raw)
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [repr(d) for d in msg.defects]
    for name, value in msg.items():
        defects += [f"{name}: {d!r}" for d in getattr(value, "defects", ())]
    write("mail_from.txt", envelope.mail_from)
    write("rcpt_tos.txt", "\n".join(envelope.rcpt_tos))
    write("subject.txt", str(msg["subject"]))
    write("from.txt", str(msg["from"]))
    write("to.txt", str(msg["to"]))
    write("date.txt", msg["date"].datetime.isoformat())
    write("charset.txt", str(msg.get_content_charset()))
    write("body.txt", msg.get_content())
    write("defects.txt", "\n".join(defects))


class Sink:
    def __init__(self, done):
        self.done = done

    async def handle_DATA(self, server, session, envelope):
        try:
            store(envelope)
        finally:
            if not self.done.done():
                self.done.set_result(True)
        return "250 2.0.0 Ok: stored"


class Session(SMTP):
    """A session that tells when its connection has gone: after QUIT's reply."""

    def __init__(self, handler, closed, **kwargs):
        super().__init__(handler, **kwargs)
        self.closed = closed

    def connection_lost(self, error):
        super().connection_lost(error)
        if not self.closed.done():
            self.closed.set_result(True)


async def main():
    loop = asyncio.get_running_loop()
    done = loop.create_future()
    closed = loop.create_future()
    # A fixed host name: the default would look this machine's name up.
    server = await loop.create_server(
        lambda: Session(Sink(done), closed, hostname="localhost"), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    try:
        await asyncio.wait_for(done, WAIT_SECONDS)
        await asyncio.wait_for(closed, WAIT_SECONDS)  # QUIT follows the stored message
    finally:
        server.close()


asyncio.run(main())
