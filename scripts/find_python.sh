#!/bin/sh
# Prints the path of a working CPython 3.10 interpreter: python3.10 on PATH
# when it runs (a pyenv shim may exist without the version behind it), else
# the newest ~/.pyenv/versions/3.10.*.
set -eu

works() {
    "$1" -c 'import sys; sys.exit(0 if sys.version_info[:2] == (3, 10) else 1)' >/dev/null 2>&1
}

if command -v python3.10 >/dev/null 2>&1 && works python3.10; then
    command -v python3.10
    exit 0
fi

pyenv_root=${PYENV_ROOT:-$HOME/.pyenv}
for candidate in $(ls -d "$pyenv_root"/versions/3.10.* 2>/dev/null | sort -t. -k3 -n -r); do
    if works "$candidate/bin/python3.10"; then
        echo "$candidate/bin/python3.10"
        exit 0
    fi
done

echo "error: no CPython 3.10 found (neither a working python3.10 on PATH nor $pyenv_root/versions/3.10.*)" >&2
exit 1
