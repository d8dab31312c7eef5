"""Run inside gdb once the program it runs has stopped or ended. Prints how it
ended and every thread's frames, each with the file its code lies in, which
holds for libraries without symbols too:

    ENDED exit CODE                       the program exited
    ENDED signal NAME THREAD              THREAD stopped on signal NAME
    THREAD NUMBER NAME
    FRAME FILE | FUNCTION
"""

import signal

import gdb


def main():
    inferior = gdb.selected_inferior()
    if not inferior.is_valid() or inferior.pid == 0:
        code = gdb.convenience_variable("_exitcode")
        print("ENDED exit %s" % (int(code) if code is not None else "unknown"))
        return
    stopped = gdb.selected_thread()
    number = int(gdb.parse_and_eval("$_siginfo.si_signo"))
    print("ENDED signal %s %d" % (signal.Signals(number).name, stopped.num))
    program = inferior.progspace.filename
    for thread in inferior.threads():
        thread.switch()
        print("THREAD %d %s" % (thread.num, thread.name))
        frame = gdb.newest_frame()
        while frame is not None:
            pc = frame.pc()
            print("FRAME %s | %s" % (gdb.solib_name(pc) or program, frame.name() or "??"))
            frame = frame.older()


main()
