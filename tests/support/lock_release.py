"""Whether a call releases the interpreter lock, seen from Python: the call
runs on another thread while this one keeps running Python code, which it
could not do while the call held the lock."""

import threading
import time


def longest_stall_while(call):
    """Runs call() on another thread; returns (this thread's longest wait for
    the interpreter lock meanwhile, the call's own duration), in seconds. A
    call that held the lock for its native work stalls this thread for nearly
    all of it."""
    span = {}

    def run():
        span["start"] = time.perf_counter()
        call()
        span["end"] = time.perf_counter()

    thread = threading.Thread(target=run)
    # Measured from before the start: with the lock held, this thread could
    # stall inside start() already.
    longest, last = 0.0, time.perf_counter()
    thread.start()
    while thread.is_alive():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    # The wait that ended with the call, when it held the lock.
    longest = max(longest, time.perf_counter() - last)
    thread.join()
    return longest, span["end"] - span["start"]
