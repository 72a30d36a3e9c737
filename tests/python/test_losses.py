"""Every loss counted: what the queue dropped for a slow reader (test_flow) and what the
system dropped on the client's own sockets before the module read them."""

import os
import socket

import pytest

import pallux
from pallux import _system

MODES = {"multicast": ([], 2), "unicast": (["--unicast"], 1)}


def inode(sock):
    return os.fstat(sock.fileno()).st_ino


def test_the_systems_drops_are_read_for_the_sockets_asked_about():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as full, \
            socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as other, \
            socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        full.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)  # the system's least
        full.bind(("127.0.0.1", 0))
        other.bind(("127.0.0.1", 0))
        if _system.socket_drops({inode(full)}) is None:
            pytest.skip("the system tells nothing of its sockets here")
        assert inode(full) in _system.socket_inodes()
        sent = 300
        for i in range(sent):  # nobody reads: the buffer fills, the rest is dropped
            sender.sendto(b"x" * 1000, full.getsockname())
            if i % 30 == 0:
                sender.sendto(b"y", other.getsockname())  # a few, which fit
        full.setblocking(False)
        kept = 0
        try:
            while True:
                full.recv(2000)
                kept += 1
        except BlockingIOError:
            pass
        assert 0 < kept < sent
        assert _system.socket_drops({inode(full)}) == sent - kept
        assert _system.socket_drops({inode(other)}) == 0
        assert _system.socket_drops({inode(full), inode(other)}) == sent - kept
        assert _system.socket_drops(set()) == 0


def test_a_table_row_is_matched_by_inode_only():
    table = ("   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt"
             "   uid  timeout inode ref pointer drops\n"
             "  1: 0100007F:1F40 00000000:0000 07 00000000:00000000 00:00000000 00000000"
             "     0        0 12345 2 0000000000000000 17\n"
             "  2: 0100007F:1F41 00000000:0000 07 00000000:00000000 00:00000000 00000000"
             "     0        0 12346 2 0000000000000000 5\n"
             "  3: short row\n")
    assert _system.drops_of(table, {12345}) == {12345: 17}
    assert _system.drops_of(table, {12345, 12346, 99}) == {12345: 17, 12346: 5}
    assert _system.drops_of(table, {17}) == {}


@pytest.mark.parametrize("mode", MODES)
def test_the_client_knows_its_own_sockets(sim, mode):
    flags, sockets = MODES[mode]
    server = sim("--rate", "200", *flags)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as unrelated:
        with pallux.connect(**server.settings()) as client:
            assert client.get_frame(2.0)
            assert len(client._sockets) == sockets
            assert inode(unrelated) not in client._sockets
            dropped = client.system_dropped
    if _system.socket_drops(set()) is None:
        assert dropped is None
    else:
        assert dropped == 0  # a stream of 200 frames a second fits the buffer
