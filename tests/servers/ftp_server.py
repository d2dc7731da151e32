# FTP server for the transfer tests: one user whose home is the given folder, read-only,
# on 127.0.0.1 and a port the system picks. Prints the port on the first line of stdout.
# Usage: ftp_server.py ROOT USER PASSWORD LOGFILE
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password, log_file = sys.argv[1:5]
    logging.basicConfig(filename=log_file, level=logging.DEBUG,
                        format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Vellum test FTP server ready."
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
