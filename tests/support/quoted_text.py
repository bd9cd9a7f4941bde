"""Text as the module's messages quote it, by Python's own decoder: each byte
that is not part of a well-formed UTF-8 sequence written as \\xNN in
lower-case hex (backslashreplace), and NUL too, which would cut the message
short."""


def quoted(raw):
    return raw.decode("utf-8", "backslashreplace").replace("\0", "\\x00")


def first_character(raw):
    """The bytes of the first character as the strict decoder reads it, or the
    first byte when no prefix of up to 4 bytes decodes to one character."""
    for n in (1, 2, 3, 4):
        try:
            if len(raw[:n].decode("utf-8")) == 1:
                return raw[:n]
        except UnicodeDecodeError:
            pass
    return raw[:1]
