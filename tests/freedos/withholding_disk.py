"""A disk image served to qemu over NBD (a unix socket) that can cut the power before a
given write: every write is applied to the image before it is answered; once armed, the
n-th write is neither applied nor answered, and `on_cut` runs (it kills qemu). The floppy
controller sends one sector per request and waits for the answer, so the image then holds
exactly the writes before the n-th.

The server speaks the fixed newstyle handshake (NBD_OPT_GO, NBD_OPT_EXPORT_NAME) and the
simple replies of the transmission phase; it refuses every other option.
"""

import os
import select
import socket
import struct
import threading

NBD_MAGIC = 0x4E42444D41474943  # "NBDMAGIC"
OPTION_MAGIC = 0x49484156454F5054  # "IHAVEOPT"
REPLY_MAGIC = 0x3E889045565A9
REQUEST_MAGIC = 0x25609513
SIMPLE_REPLY_MAGIC = 0x67446698

FLAG_FIXED_NEWSTYLE = 1
FLAG_NO_ZEROES = 2
OPTION_EXPORT_NAME = 1
OPTION_ABORT = 2
OPTION_INFO = 6
OPTION_GO = 7
REPLY_ACK = 1
REPLY_INFO = 3
REPLY_ERROR_UNSUPPORTED = (1 << 31) | 1
INFO_EXPORT = 0
TRANSMISSION_HAS_FLAGS = 1
TRANSMISSION_SEND_FLUSH = 4

COMMAND_READ = 0
COMMAND_WRITE = 1
COMMAND_DISCONNECT = 2
COMMAND_FLUSH = 3
ERROR_INVALID = 22


class WithholdingDisk:
    def __init__(self, image, socket_path, cut_at, on_cut):
        self.image = image
        self.socket_path = socket_path
        self.cut_at = cut_at
        self.on_cut = on_cut
        self.size = os.path.getsize(image)
        self.armed = False
        # Writes applied once armed: (offset, data), in order.
        self.applied = []
        # The write held at the cut (offset, data), and requests that came after it.
        self.held = None
        self.after_cut = 0
        self.cut = threading.Event()
        self.error = None
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(socket_path)
        self.listener.listen(1)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def arm(self):
        """Counts the writes from now on."""
        self.armed = True

    def close(self):
        self.listener.close()
        self.thread.join(timeout=10)

    def _serve(self):
        try:
            connection, _ = self.listener.accept()
        except OSError:
            return
        try:
            with connection, open(self.image, "r+b") as disk:
                if self._handshake(connection):
                    self._transmit(connection, disk)
        except (OSError, EOFError) as error:
            if not self.cut.is_set():
                self.error = repr(error)

    @staticmethod
    def _receive(connection, count):
        data = b""
        while len(data) < count:
            chunk = connection.recv(count - len(data))
            if not chunk:
                raise EOFError("connection closed")
            data += chunk
        return data

    def _option_reply(self, connection, option, reply, data=b""):
        connection.sendall(struct.pack(">QIII", REPLY_MAGIC, option, reply, len(data)) + data)

    def _handshake(self, connection):
        connection.sendall(struct.pack(">QQH", NBD_MAGIC, OPTION_MAGIC,
                                       FLAG_FIXED_NEWSTYLE | FLAG_NO_ZEROES))
        client_flags, = struct.unpack(">I", self._receive(connection, 4))
        flags = TRANSMISSION_HAS_FLAGS | TRANSMISSION_SEND_FLUSH
        while True:
            magic, option, length = struct.unpack(">QII", self._receive(connection, 16))
            if magic != OPTION_MAGIC:
                raise EOFError("bad option magic")
            self._receive(connection, length)
            if option == OPTION_EXPORT_NAME:
                zeroes = b"" if client_flags & FLAG_NO_ZEROES else bytes(124)
                connection.sendall(struct.pack(">QH", self.size, flags) + zeroes)
                return True
            if option in (OPTION_GO, OPTION_INFO):
                self._option_reply(connection, option, REPLY_INFO,
                                   struct.pack(">HQH", INFO_EXPORT, self.size, flags))
                self._option_reply(connection, option, REPLY_ACK)
                if option == OPTION_GO:
                    return True
            elif option == OPTION_ABORT:
                self._option_reply(connection, option, REPLY_ACK)
                return False
            else:
                self._option_reply(connection, option, REPLY_ERROR_UNSUPPORTED)

    def _transmit(self, connection, disk):
        writes = 0
        while True:
            try:
                header = self._receive(connection, 28)
            except EOFError:
                return  # qemu has gone: stopped after the batch, or killed

            magic, _, command, handle, offset, length = struct.unpack(">IHHQQI", header)
            if magic != REQUEST_MAGIC:
                raise EOFError("bad request magic")
            reply = struct.pack(">IIQ", SIMPLE_REPLY_MAGIC, 0, handle)
            if command == COMMAND_READ:
                disk.seek(offset)
                connection.sendall(reply + disk.read(length))
            elif command == COMMAND_WRITE:
                data = self._receive(connection, length)
                if self.armed:
                    writes += 1
                    if writes == self.cut_at:
                        self._cut(connection, offset, data)
                        return
                    self.applied.append((offset, data))
                disk.seek(offset)
                disk.write(data)
                disk.flush()
                connection.sendall(reply)
            elif command == COMMAND_FLUSH:
                os.fsync(disk.fileno())
                connection.sendall(reply)
            elif command == COMMAND_DISCONNECT:
                return
            else:
                connection.sendall(struct.pack(">IIQ", SIMPLE_REPLY_MAGIC, ERROR_INVALID,
                                               handle))

    def _cut(self, connection, offset, data):
        self.held = (offset, data)
        # Nothing may follow a held floppy write: watch the link a moment before the cut.
        readable, _, _ = select.select([connection], [], [], 0.2)
        if readable:
            try:
                self.after_cut = len(connection.recv(65536))
            except OSError:
                pass
        self.cut.set()
        self.on_cut()
