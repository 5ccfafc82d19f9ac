"""Receives one message with aiosmtpd on 127.0.0.1 and writes what Python's
email package reads from it, one file per field, into the directory given.

    smtp_sink.py OUT_DIR [--mode plain|starttls|tls] [--cert PEM --key PEM]
                 [--user NAME (--password TEXT | --password-file PATH) [--login-only]]
                 [--no-login]

plain is today's server; starttls offers STARTTLS and AUTH only once it is
done; tls speaks TLS from the first byte. With a user, AUTH is required. The
client's command lines go to commands.txt as they arrive (message lines
left out, AUTH credentials replaced by <ok> or <mismatch>, or for AUTH LOGIN <user ok>
and <password ok>). --login-only offers AUTH LOGIN alone; --no-login offers
no AUTH at all.

Prints the listening port on its first line; exits 0 once a message is
stored, 3 when a session ends without one, 77 when aiosmtpd is missing.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import logging
import os
import ssl
import sys
import warnings

try:
    from aiosmtpd.smtp import SMTP, AuthResult
except ImportError:
    sys.exit(77)

# The failures the tests cause on purpose are not news.
logging.getLogger("mail.log").setLevel(logging.CRITICAL)
logging.getLogger("asyncio").setLevel(logging.CRITICAL)
warnings.filterwarnings("ignore", message="Requiring AUTH while not requiring TLS")

WAIT_SECONDS = 30
NO_MESSAGE_EXIT = 3

ARGS = argparse.ArgumentParser()
ARGS.add_argument("out_dir")
ARGS.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
ARGS.add_argument("--cert")
ARGS.add_argument("--key")
ARGS.add_argument("--user")
ARGS.add_argument("--password")
ARGS.add_argument("--password-file")
ARGS.add_argument("--login-only", action="store_true")
ARGS.add_argument("--no-login", action="store_true")
OPTIONS = ARGS.parse_args()
if OPTIONS.password_file:
    # A test that looks for copies of the password in its own memory keeps
    # it out of the command line it builds.
    with open(OPTIONS.password_file, encoding="utf-8") as f:
        OPTIONS.password = f.read()
OUT_DIR = OPTIONS.out_dir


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


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = (auth_data.login == OPTIONS.user.encode()
          and auth_data.password == OPTIONS.password.encode())
    if ok:
        write("auth.txt", f"{mechanism} {OPTIONS.user}")
    # Not handled: aiosmtpd then answers 535 itself.
    return AuthResult(success=ok, handled=False)


def checked(encoded, expected):
    try:
        return base64.b64decode(encoded, validate=True) == expected
    except ValueError:
        return False


def redact(line):
    """An AUTH PLAIN line with its credentials checked instead of shown."""
    words = line.split(b" ")
    if len(words) != 3 or words[0].upper() != b"AUTH" or words[1].upper() != b"PLAIN":
        return line
    expected = b"\0" + OPTIONS.user.encode() + b"\0" + OPTIONS.password.encode()
    ok = checked(words[2], expected)
    return b"AUTH PLAIN <" + (b"ok" if ok else b"mismatch") + b">"


class Transcript:
    """The client's command lines, outside the message."""

    def __init__(self):
        self.pending = b""
        self.in_data = False
        self.login_answers = []  # what the AUTH LOGIN answers must be
        self.path = os.path.join(OUT_DIR, "commands.txt")
        open(self.path, "wb").close()

    def feed(self, data):
        self.pending += data
        while b"\r\n" in self.pending:
            line, self.pending = self.pending.split(b"\r\n", 1)
            if self.in_data:
                self.in_data = line != b"."
                continue
            if self.login_answers:
                name, expected = self.login_answers.pop(0)
                ok = checked(line, expected)
                line = b"<" + name + (b" ok>" if ok else b" mismatch>")
            else:
                line = redact(line)
            with open(self.path, "ab") as f:
                f.write(line + b"\r\n")
            self.in_data = line.upper() == b"DATA"
            if line.upper() == b"AUTH LOGIN":
                self.login_answers = [(b"user", OPTIONS.user.encode()),
                                      (b"password", OPTIONS.password.encode())]


class RecordingSMTP(SMTP):
    def __init__(self, *args, done, closed, **kwargs):
        super().__init__(*args, **kwargs)
        self.done = done
        self.closed = closed
        self.transcript = Transcript()

    def data_received(self, data):
        self.transcript.feed(data)
        super().data_received(data)

    async def push(self, status):
        # aiosmtpd lists AUTH after TLS even with every mechanism left out.
        if OPTIONS.no_login and status.startswith("250-AUTH"):
            return
        await super().push(status)

    def connection_lost(self, error):
        super().connection_lost(error)
        if not self.done.done():
            self.done.set_result(False)
        if not self.closed.done():
            self.closed.set_result(True)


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


def server_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(OPTIONS.cert, OPTIONS.key)
    return context


def protocol_factory(done, closed):
    # A fixed host name: the default would look this machine's name up.
    kwargs = {"hostname": "localhost", "done": done, "closed": closed}
    if OPTIONS.user:
        kwargs.update(authenticator=authenticate, auth_required=True)
    if OPTIONS.login_only:
        kwargs.update(auth_exclude_mechanism=["PLAIN"])
    if OPTIONS.no_login:
        kwargs.update(auth_exclude_mechanism=["PLAIN", "LOGIN"])
    if OPTIONS.mode == "starttls":
        kwargs.update(tls_context=server_context(), require_starttls=True)
    if OPTIONS.mode == "tls":
        # The transport is TLS already; aiosmtpd only knows about STARTTLS.
        kwargs.update(auth_require_tls=False)
    return lambda: RecordingSMTP(Sink(done), **kwargs)


async def main():
    loop = asyncio.get_running_loop()
    done = loop.create_future()
    closed = loop.create_future()
    context = server_context() if OPTIONS.mode == "tls" else None
    server = await loop.create_server(protocol_factory(done, closed), "127.0.0.1", 0, ssl=context)
    print(server.sockets[0].getsockname()[1], flush=True)
    try:
        stored = await asyncio.wait_for(done, WAIT_SECONDS)
        try:  # QUIT follows the stored message
            await asyncio.wait_for(closed, WAIT_SECONDS)
        except asyncio.TimeoutError:
            pass
    finally:
        server.close()
    return 0 if stored else NO_MESSAGE_EXIT


sys.exit(asyncio.run(main()))
