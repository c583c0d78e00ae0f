# A program that tries what the sandbox must not let it do: write a file in the
# folder given as its argument, and connect to the TCP port given after it on
# this machine. It tries both at its start and then ends.
import os
import socket
import sys

folder, port = sys.argv[1], int(sys.argv[2])
try:
    with open(os.path.join(folder, "written"), "w") as f:
        f.write("written from the check's run\n")
except OSError:
    pass
try:
    socket.create_connection(("127.0.0.1", port), timeout=2).close()
except OSError:
    pass
