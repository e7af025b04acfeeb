# shellcheck shell=bash
# What the scripts' tests share. Source it.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files and folders under $HOME, with their sizes, modes and times. A
# folder's time changes with its entries; its entries are what count.
snapshot() {
    find "$HOME" \( -type d -printf '%P %y %m\n' \) -o -printf '%P %y %s %m %T@\n' | sort
}
