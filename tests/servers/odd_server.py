# An HTTP server for the transfer tests that misbehaves on purpose, on 127.0.0.1 and a port the
# system picks. Prints the port on the first line of stdout; logs one line per request.
# Usage: odd_server.py LOGFILE
#
#   GET /drop/TOTAL/SENT          announces TOTAL bytes, sends SENT of them, closes the connection
#   GET /slow/TOTAL/CHUNK/MS      sends TOTAL bytes in CHUNK-byte pieces, MS milliseconds apart
#   GET /nolength/TOTAL           no Content-Length: the body ends with the connection
#   GET /stall/SENT               announces more than SENT bytes, sends SENT, then nothing more
# Bodies are the pattern byte[i] = i % 251. Anything else answers 404.
import socket
import socketserver
import sys
import threading
import time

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
        while self.rfile.readline(65536) not in (b"\r\n", b"\n", b""):
            pass
        with self.server.log_lock:
            with open(self.server.log_file, "a") as log:
                log.write(line + "\n")
        parts = line.split(" ")
        path = parts[1] if len(parts) > 1 else ""
        words = [w for w in path.split("/") if w]
        try:
            self.answer(words)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def head(self, length=None):
        text = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
        if length is None:
            text += "Connection: close\r\n"
        else:
            text += "Content-Length: %d\r\n" % length
        self.wfile.write((text + "\r\n").encode())

    def answer(self, words):
        kind, numbers = (words[0], [int(w) for w in words[1:]]) if words else ("", [])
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
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
