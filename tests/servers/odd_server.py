# An HTTP server for the transfer tests that misbehaves on purpose, on 127.0.0.1 and a port the
# system picks. Prints the port on the first line of stdout; logs one line per request.
# Usage: odd_server.py LOGFILE
#
#   GET /drop/TOTAL/SENT          announces TOTAL bytes, sends SENT of them, closes the connection
#   GET /slow/TOTAL/CHUNK/MS      sends TOTAL bytes in CHUNK-byte pieces, MS milliseconds apart
#   GET /nolength/TOTAL           no Content-Length: the body ends with the connection
#   GET /stall/SENT               announces more than SENT bytes, sends SENT, then nothing more
#   GET /endless                  no Content-Length and a body that never ends
#   GET /busy/CODE/SECONDS        answers CODE (429 or 503) with "Retry-After: SECONDS"
#   GET /busydate/CODE/SECONDS    the same with Retry-After as the HTTP date SECONDS from now
#   GET /cycle/NAME/CODE/CODE...  answers the CODEs (401, 404, 407) in turn, one per request, the
#                                 turn kept per NAME; 401 and 407 ask for a basic login; words
#                                 after NAME that are not numbers (a file name) are left out
#   GET ftp://HOST:PORT/PATH      as an HTTP proxy for FTP: fetches PATH from that FTP server
#                                 with the login of the Authorization header (basic); answers
#                                 401 when there is none and 502 when the FTP server refuses
# Bodies are the pattern byte[i] = i % 251. Anything else answers 404. The log line of a proxied
# request ends in " auth=yes" or " auth=no".
import base64
import email.utils
import ftplib
import io
import socket
import socketserver
import sys
import threading
import time

CYCLE_ANSWERS = {
    401: ("401 Unauthorized", b"login please\n", 'WWW-Authenticate: Basic realm="odd"\r\n'),
    404: ("404 Not Found", b"not found\n"),
    407: ("407 Proxy Authentication Required", b"proxy login please\n", 'Proxy-Authenticate: Basic realm="odd"\r\n'),
}

PATTERN = bytes(i % 251 for i in range(251 * 1024))


def pattern(start, count):
    out = bytearray()
    while count > 0:
        offset = start % 251
        piece = PATTERN[offset:offset + min(count, len(PATTERN) - offset)]
        out += piece
        start += len(piece)
        count -= len(piece)
    return bytes(out)


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        line = self.rfile.readline(65536).decode("latin-1").rstrip("\r\n")
        login = None
        while True:
            header = self.rfile.readline(65536)
            if header in (b"\r\n", b"\n", b""):
                break
            name, _, value = header.decode("latin-1").partition(":")
            words = value.split()
            if name.strip().lower() == "authorization" and len(words) == 2 and words[0].lower() == "basic":
                login = base64.b64decode(words[1]).decode("latin-1").partition(":")
        parts = line.split(" ")
        path = parts[1] if len(parts) > 1 else ""
        proxied = path.startswith("ftp://")
        with self.server.log_lock:
            with open(self.server.log_file, "a") as log:
                log.write(line + (" auth=" + ("yes" if login else "no") if proxied else "") + "\n")
        try:
            if proxied:
                self.ftp(path, login)
            else:
                self.answer([w for w in path.split("/") if w])
        except (BrokenPipeError, ConnectionResetError):
            pass

    def reply(self, status, body, extra=""):
        self.wfile.write(("HTTP/1.1 %s\r\nContent-Length: %d\r\n%s\r\n" % (status, len(body), extra)).encode()
                         + body)

    def ftp(self, url, login):
        if not login:
            self.reply("401 Unauthorized", b"login please\n", 'WWW-Authenticate: Basic realm="ftp"\r\n')
            return
        address, _, path = url[len("ftp://"):].partition("/")
        host, _, port = address.rpartition(":")
        data = io.BytesIO()
        try:
            with ftplib.FTP() as client:
                client.connect(host, int(port), timeout=10)
                client.login(login[0], login[2])
                client.retrbinary("RETR " + path, data.write)
        except ftplib.Error as e:
            self.reply("502 Bad Gateway", str(e).encode())
            return
        self.reply("200 OK", data.getvalue())

    def head(self, length=None):
        text = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
        if length is None:
            text += "Connection: close\r\n"
        else:
            text += "Content-Length: %d\r\n" % length
        self.wfile.write((text + "\r\n").encode())

    def answer(self, words):
        kind = words[0] if words else ""
        numbers = [int(w) for w in words[1:]] if kind != "cycle" else []
        if kind == "drop" and len(numbers) == 2:
            total, sent = numbers
            self.head(total)
            self.wfile.write(pattern(0, sent))
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
        elif kind == "slow" and len(numbers) == 3:
            total, chunk, ms = numbers
            self.head(total)
            done = 0
            while done < total:
                piece = pattern(done, min(chunk, total - done))
                self.wfile.write(piece)
                self.wfile.flush()
                done += len(piece)
                time.sleep(ms / 1000.0)
        elif kind == "nolength" and len(numbers) == 1:
            self.head(None)
            self.wfile.write(pattern(0, numbers[0]))
        elif kind == "endless" and not numbers:
            self.head(None)
            done = 0
            while True:
                self.wfile.write(pattern(done, 65536))
                done += 65536
        elif kind in ("busy", "busydate") and len(numbers) == 2:
            code, seconds = numbers
            after = str(seconds) if kind == "busy" else email.utils.formatdate(time.time() + seconds, usegmt=True)
            reason = "Too Many Requests" if code == 429 else "Service Unavailable"
            self.reply("%d %s" % (code, reason), b"busy\n", "Retry-After: %s\r\n" % after)
        elif kind == "cycle" and len(words) >= 3:
            with self.server.log_lock:
                turn = self.server.turns.get(words[1], 0)
                self.server.turns[words[1]] = turn + 1
            codes = [int(w) for w in words[2:] if w.isdigit()]
            code = codes[turn % len(codes)]
            self.reply(*CYCLE_ANSWERS[code])
        elif kind == "stall" and len(numbers) == 1:
            self.head(numbers[0] + 1000)
            self.wfile.write(pattern(0, numbers[0]))
            self.wfile.flush()
            self.server.stopped.wait()
        else:
            body = b"not found\n"
            self.wfile.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: %d\r\n\r\n" % len(body) + body)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    server.log_file = sys.argv[1]
    server.log_lock = threading.Lock()
    server.stopped = threading.Event()
    server.turns = {}
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
