#!/usr/bin/python3
"""A small SMTP server on 127.0.0.1 for the mail tests.

Modes: "plain" (no TLS offered), "starttls" (STARTTLS offered with the given certificate) and "implicit"
(TLS from the first byte). With --login and --password it offers AUTH and accepts only that pair; with
--no-auth its EHLO answer names no AUTH at all, as a server without logins says.

It listens on a free port and prints "PORT <n>" once ready. Everything it sees goes to the output folder:
"events.log" (one line per connection, STARTTLS, login attempt and message) and, per message, the raw bytes
("message-NNN.eml") and the decoded parts: ".subject", ".from", ".to", ".headers" (one name per line) and
".body". It stops when its standard input closes, so it never outlives the test.
"""

import argparse
import asyncio
import email
import email.policy
import logging
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def event(self, text):
        with open(os.path.join(self.folder, "events.log"), "a", encoding="utf-8") as f:
            f.write(text + "\n")

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.rename(path + ".tmp", path)

    def handle_STARTTLS(self, server, session, envelope):
        self.event("starttls")
        return True

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = "message-%03d" % self.count
        raw = envelope.content
        # Read as a mail program would store it, with local line ends.
        msg = email.message_from_bytes(raw.replace(b"\r\n", b"\n"), policy=email.policy.default)
        self.write(stem + ".subject", str(msg.get("Subject", "")).encode("utf-8"))
        self.write(stem + ".from", str(msg.get("From", "")).encode("utf-8"))
        self.write(stem + ".to", str(msg.get("To", "")).encode("utf-8"))
        self.write(stem + ".headers", "".join(k + "\n" for k in msg.keys()).encode("utf-8"))
        self.write(stem + ".body", msg.get_content().encode("utf-8"))
        # The raw message last: its presence tells the test that the rest is there.
        self.write(stem + ".eml", raw)
        self.event("message from %s to %s" % (envelope.mail_from, ",".join(envelope.rcpt_tos)))
        return "250 OK"


class NoAuthRecorder(Recorder):
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        return [line for line in responses if not line[4:].upper().startswith("AUTH")]


def main():
    # aiosmtpd logs a warning about its own attribute whenever a login succeeds.
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["plain", "starttls", "implicit"], required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--login")
    parser.add_argument("--password")
    parser.add_argument("--no-auth", action="store_true")
    args = parser.parse_args()

    recorder = (NoAuthRecorder if args.no_auth else Recorder)(args.out)
    context = None
    if args.mode != "plain":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.login
              and auth_data.password.decode() == args.password)
        login = auth_data.login.decode() if isinstance(auth_data, LoginPassword) else "?"
        recorder.event("auth %s %s" % (login, "accepted" if ok else "refused"))
        return AuthResult(success=ok, handled=False)

    def factory():
        recorder.event("connect")
        return SMTP(recorder, hostname="mail.test", decode_data=False,
                    tls_context=context if args.mode == "starttls" else None,
                    authenticator=authenticate if args.login is not None else None,
                    auth_require_tls=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=context if args.mode == "implicit" else None))
    port = server.sockets[0].getsockname()[1]

    def on_stdin():
        if not os.read(sys.stdin.fileno(), 4096):
            loop.stop()

    loop.add_reader(sys.stdin.fileno(), on_stdin)
    print("PORT %d" % port, flush=True)
    loop.run_forever()


if __name__ == "__main__":
    main()
