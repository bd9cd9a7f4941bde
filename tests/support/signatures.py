"""Argument names, defaults and docstrings of a registered function, read from
the signature line the binding library writes first into its __doc__ and the
registered docstring (if any) after a blank line."""


def top_level_parts(text):
    """text split at the commas outside brackets (type annotations such as
    tuple[int, float] hold commas of their own)."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        depth += (c == "[") - (c == "]")
        if c == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    return parts + [text[start:].strip()]


def declared(function):
    """(argument names, "name=default" where a default is registered; the
    docstring, or None)."""
    head, _, docstring = function.__doc__.partition("\n\n")
    names = []
    for param in top_level_parts(head[head.index("(") + 1:head.rindex(") -> ")]):
        name, _, rest = param.partition(": ")
        if name != "self":
            _, equals, default = rest.partition(" = ")
            names.append(f"{name}={default}" if equals else name)
    return names, docstring.rstrip("\n") or None
