"""What the system knows of this process's UDP sockets that the module cannot tell: the
datagrams it dropped on them. Read on Linux from /proc (the process's descriptors and the
kernel's UDP table, whose drops column counts a full receive buffer and a bad checksum
alike); elsewhere nothing is known."""

import os

PROC = "/proc"


def socket_inodes(proc=PROC):
    """The inodes of this process's open sockets (an empty set where /proc tells nothing)."""
    inodes = set()
    folder = os.path.join(proc, "self", "fd")
    try:
        names = os.listdir(folder)
    except OSError:
        return inodes
    for name in names:
        try:
            target = os.readlink(os.path.join(folder, name))
        except OSError:
            continue  # closed meanwhile
        if target.startswith("socket:[") and target.endswith("]"):
            inodes.add(int(target[8:-1]))
    return inodes


def drops_of(table, inodes):
    """{inode: drops} of the rows of a kernel UDP table (the text of /proc/net/udp) whose
    inode is in inodes."""
    found = {}
    for line in table.splitlines()[1:]:
        # sl local rem st tx:rx tr:when retrnsmt uid timeout inode ref pointer drops
        fields = line.split()
        if len(fields) >= 13 and fields[9].isdigit() and int(fields[9]) in inodes:
            found[int(fields[9])] = int(fields[12])
    return found


def socket_drops(inodes, proc=PROC):
    """Datagrams the system dropped on those of the sockets still open, summed; None where
    the system does not tell."""
    try:
        with open(os.path.join(proc, "self", "net", "udp")) as table:
            text = table.read()
    except OSError:
        return None
    return sum(drops_of(text, set(inodes)).values())
