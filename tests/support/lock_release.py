"""Whether a call releases the interpreter lock, seen from Python through
events, not durations.

The call runs on another thread while this one counts in Python. The switch
interval is made so long that the interpreter never makes a thread hand the
lock over during a check: a thread that holds it keeps it until it blocks or
until native code releases it. So, between the call's start and its return,
this thread can run only while the call's native code has released the lock;
once it runs it keeps the lock and counts to COUNT before the call can take
the lock back. The one condition is that the operating system runs this
thread while the native work lasts: the calls checked here work for a tenth
of a second or more, far longer than a runnable thread waits for a core."""

import sys
import threading

# Longer than any call checked here, even under the sanitizers: no thread is
# asked to hand the lock over while a check runs.
SWITCH_INTERVAL_S = 1e5
COUNT = 10_000


def count_while_running(call):
    """Runs call() on another thread; returns how far this thread counted,
    while the call had not returned, up to COUNT. A call that releases the
    lock for its native work gives COUNT, one that holds it throughout 0.
    call()'s exception, if any, is raised here."""
    outcome = {"inside": False}

    def run():
        # Set and cleared with the lock held: this thread reads them only
        # when the call has released the lock between the two.
        outcome["inside"] = True
        try:
            call()
        except BaseException as error:  # re-raised on the counting thread
            outcome["error"] = error
        outcome["inside"] = False

    previous = sys.getswitchinterval()
    sys.setswitchinterval(SWITCH_INTERVAL_S)
    try:
        thread = threading.Thread(target=run)
        # start() waits until the thread runs; it returns while the call
        # has released the lock, or once the thread has ended.
        thread.start()
        count = 0
        while count < COUNT and outcome["inside"]:
            count += 1
        thread.join()
    finally:
        sys.setswitchinterval(previous)
    if "error" in outcome:
        raise outcome["error"]
    return count
